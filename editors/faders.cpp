/*
 * Runs a window of sixteen scroll bars and two combo boxes over one heap record, which is stored
 * in the window's data at creation and freed at its destruction. Scroll messages become a new
 * position, which is sent and stored by the rules, and song notifications change positions in the
 * same record. Both paths end in redraw_values, which compares the stored positions with the ones
 * last shown and touches only the faders that differ. The controls share one subclass procedure,
 * which finds the record through the parent window.
 */
#include "editors/faders.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>

#include "editors/faders_rules.h"
#include "platform/window/draw.h"
#include "platform/window/menu.h"
#include "platform/window/window.h"
#include "shell/orvanta.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/host.h"
#include "song/names.h"

namespace orv {
namespace {

using namespace win;

// The last value cell ends at 8 + 16 * 4 = 72 columns, which leaves five columns of margin.
constexpr int kLayoutColumns = 77;
constexpr int kListLines = 10;
constexpr int kLineStep = 10;  // pixels a line step of the horizontal bar scrolls
constexpr UINT kZoomIn = 309, kZoomOut = 310;

// The window's record and its controls.
struct FaderWindow {
  // Holds both fader_pos, the current positions, and shown_pos, the ones on screen; filling
  // shown_pos with FADER_UNSHOWN forces a full redraw of the values.
  FaderRecord record;
  std::array<HWND, NUM_FADERS> fader_wnd;
  HWND ctrl_box;
  HWND port_box;
  int fader_h = 0;
  int fader_w = 0;
  int hpos = 0;
};

// Works once: the next WM_CREATE reads it and clears it.
bool refuse_record = false;

// Null before the record is stored, after forget and for a window that got none, so callers have
// to check it.
FaderWindow* record_of(HWND hwnd) { return reinterpret_cast<FaderWindow*>(get_window_data(hwnd)); }

// With char_width 8 and no scroll, fader 2 stands at 64 + 64 = 128.
int fader_x(const FaderWindow& f, int i) { return 4 * char_width * i + 8 * char_width - f.hpos; }
int fader_top() { return 3 * line_height + line_height / 2; }
int label_y() { return 2 * line_height + line_height / 2; }
int layout_width() { return kLayoutColumns * char_width; }

// The procedures of the controls before they were subclassed (the layer's own).
WNDPROC scroll_bar_proc = nullptr;
WNDPROC combo_box_proc = nullptr;

// The controls in Tab order: the two boxes, then the faders.
std::array<HWND, NUM_FADERS + 2> tab_order(const FaderWindow& f) {
  std::array<HWND, NUM_FADERS + 2> order{f.ctrl_box, f.port_box};
  std::copy(f.fader_wnd.begin(), f.fader_wnd.end(), order.begin() + 2);
  return order;
}

void focus_next(HWND control, bool backwards) {
  const FaderWindow* f = record_of(get_parent(control));
  if (!f) return;
  const auto order = tab_order(*f);
  const auto at = std::find(order.begin(), order.end(), control);
  if (at == order.end()) return;
  const auto n = static_cast<std::ptrdiff_t>(order.size());
  const std::ptrdiff_t i = at - order.begin();
  // Going back adds n - 1 instead of subtracting 1, so the remainder never sees a negative number.
  // With 18 controls, back from 0 gives 17 % 18, the last fader, and forward from 17 gives 18 %
  // 18, the controller box.
  set_focus(order[static_cast<std::size_t>((i + (backwards ? n - 1 : 1)) % n)]);
}

// Where fader i's channel number stands; the focused fader's is framed.
RECT label_box(const FaderWindow& f, int i) {
  const int x = fader_x(f, i);
  // Room for two digits and a small margin. The paint code frames this same box and a focus change
  // invalidates it, so the frame and the erased area stay equal.
  return {x - 2, label_y() - 1, x + 2 * char_width + 2, label_y() + line_height + 1};
}

// The -1 also serves as the test that a control is one of the boxes and not a fader.
int fader_index(const FaderWindow& f, HWND control) {
  const auto it = std::find(f.fader_wnd.begin(), f.fader_wnd.end(), control);
  return it == f.fader_wnd.end() ? -1 : static_cast<int>(it - f.fader_wnd.begin());
}

// Tab moves round the controls; on a fader, the transport keys work, and
// its channel number shows that it has the focus.
LRESULT FADERCONTROLPROC(HWND control, UINT msg, WPARAM wp, LPARAM lp) {
  // Both the fader losing the focus and the one gaining it come through here, and each has its own
  // label repainted. The message still goes on to the control's own procedure below.
  if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS) {
    const HWND parent = get_parent(control);
    if (const FaderWindow* f = record_of(parent); f && fader_index(*f, control) >= 0) {
      const RECT box = label_box(*f, fader_index(*f, control));
      invalidate_rect(parent, &box, true);
    }
  }
  if (msg == WM_KEYDOWN && wp == VK_TAB) {
    // A negative key state means that Shift is down.
    focus_next(control, get_key_state(VK_SHIFT) < 0);
    return 0;
  }
  // The key press handled above also produces a character message, which must not reach the
  // control either.
  if (msg == WM_CHAR && wp == '\t') return 0;
  const FaderWindow* f = record_of(get_parent(control));
  // Limited to faders, because in a box letters choose entries. A key the transport does not take
  // goes on to the scroll bar, which is how the arrow and page keys move a fader.
  if (msg == WM_KEYDOWN && f && fader_index(*f, control) >= 0 && transport_key_down(static_cast<int>(wp))) return 0;
  const bool scroll_bar = get_class_name(control) == "ScrollBar";
  return call_window_proc(scroll_bar ? scroll_bar_proc : combo_box_proc, control, msg, wp, lp);
}

// Controls start with no size; place_controls gives them their place on WM_SIZE. The class's
// previous procedure is saved anew for each control, which works because new controls of one class
// start with the same procedure.
HWND make_control(HWND parent, const char* cls, UINT style, int id) {
  const HWND c = create_window(cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0, 0, parent, id);
  (std::string(cls) == "ScrollBar" ? scroll_bar_proc : combo_box_proc) = set_window_proc(c, FADERCONTROLPROC);
  return c;
}

void create_controls(HWND hwnd, FaderWindow& f) {
  f.ctrl_box = make_control(hwnd, "ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, ID_FADER_CONTROLLER);
  const ControllerNames& names = controller_names();
  // Entries are added in the order of controller numbers to an unsorted box, so an entry's index
  // is its controller number. The command handler relies on this.
  for (int c = 0; c < FADER_CONTROLLERS; ++c) send_message(f.ctrl_box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[c].c_str()));
  f.port_box = make_control(hwnd, "ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, ID_FADER_PORT);
  for (const std::string& name : fader_port_names())
    send_message(f.port_box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  send_message(f.port_box, CB_SETCURSEL, 0);
  for (int i = 0; i < NUM_FADERS; ++i) {
    f.fader_wnd[i] = make_control(hwnd, "ScrollBar", SBS_VERT, i);
    // A scroll bar's positions grow downwards while a fader's value grows upwards, so the bar
    // holds a position and fader_value turns it round.
    set_scroll_range(f.fader_wnd[i], SB_CTL, FADER_TOP, FADER_BOTTOM);
    set_scroll_pos(f.fader_wnd[i], SB_CTL, FADER_TOP);
  }
  set_focus(f.ctrl_box);
  // Setting the selection by message sends no CBN_SELCHANGE, so the record does not change here.
  send_message(f.ctrl_box, CB_SETCURSEL, static_cast<WPARAM>(f.record.controller));
}

// The boxes and the faders where the horizontal scroll puts them.
void place_controls(FaderWindow& f) {
  // The height given to a drop-down box includes its open list, hence ten lines rather than one.
  move_window(f.ctrl_box, char_width - f.hpos, 0, 23 * char_width, kListLines * line_height);
  move_window(f.port_box, 24 * char_width - f.hpos, 0, 26 * char_width, kListLines * line_height);
  for (int i = 0; i < NUM_FADERS; ++i) move_window(f.fader_wnd[i], fader_x(f, i), fader_top(), f.fader_w, f.fader_h);
}

void resize(HWND hwnd, FaderWindow& f, int height) {
  // A new size always starts again at the left edge, so the offset is cleared before the controls
  // are placed.
  f.hpos = 0;
  f.fader_w = get_system_metrics(SM_CXVSCROLL);
  // With line_height 16 and height 400 the faders are 400 - 80 - 8 = 312 high. They start at 56
  // and end at 368, which leaves two lines below, the first of them for the value.
  f.fader_h = std::max(0, height - 5 * line_height - line_height / 2);
  place_controls(f);
  f.record.shown_pos.fill(FADER_UNSHOWN);
  // The range is only the part of the layout that does not fit, so a window wide enough for all of
  // it gets a range of 0.
  set_scroll_range(hwnd, SB_HORZ, 0, std::max(0, layout_width() - get_client_rect(hwnd).right));
  set_scroll_pos(hwnd, SB_HORZ, 0);
}

void draw_value(HDC dc, const FaderWindow& f, int i) {
  const int x = fader_x(f, i), y = fader_top() + f.fader_h;
  // Four columns is the distance between faders, so the opaque box wipes a longer old value
  // without touching its neighbour.
  const RECT box{x, y, x + 4 * char_width, y + line_height};
  const std::string text = format_text("%-4d ", fader_value(f.record.fader_pos[i]));
  ext_text_out(dc, x, y, ETO_OPAQUE, &box, text);
}

void prepare_dc(HDC dc) {
  select_object(dc, get_stock_font(SYSTEM_FONT));
  set_text_color(dc, rgb(0, 0, 0));
  set_bk_color(dc, rgb(255, 255, 255));
}

// The value texts of the faders whose position changed since they were
// drawn, and their thumbs.
void redraw_values(HDC dc, FaderWindow& f) {
  for (int i = 0; i < NUM_FADERS; ++i) {
    if (f.record.fader_pos[i] == f.record.shown_pos[i]) continue;
    // Recorded before drawing, so a second call without a move in between does nothing.
    f.record.shown_pos[i] = f.record.fader_pos[i];
    draw_value(dc, f, i);
    set_scroll_pos(f.fader_wnd[i], SB_CTL, f.record.fader_pos[i]);
  }
}

// Draws at once on the window instead of waiting for a paint message, for moves and for changes
// from the song.
void redraw_values(HWND hwnd, FaderWindow& f) {
  const WindowDc dc(hwnd);
  prepare_dc(dc.get());
  redraw_values(dc.get(), f);
}

void paint(HWND hwnd, FaderWindow& f) {
  PAINTSTRUCT ps;
  const HDC dc = begin_paint(hwnd, ps);
  prepare_dc(dc);
  for (int i = 0; i < NUM_FADERS; ++i) {
    text_out(dc, fader_x(f, i), label_y(), std::to_string(i + 1));
    if (get_focus() == f.fader_wnd[i]) draw_focus_rect(dc, label_box(f, i));
  }
  // The paint may have erased values that did not change, so all of them are treated as not shown.
  f.record.shown_pos.fill(FADER_UNSHOWN);
  redraw_values(dc, f);
  end_paint(hwnd, ps);
}

FaderScroll fader_scroll(int code) {
  switch (code) {
    case SB_LINEUP: return FaderScroll::LineUp;
    case SB_LINEDOWN: return FaderScroll::LineDown;
    case SB_PAGEUP: return FaderScroll::PageUp;
    case SB_PAGEDOWN: return FaderScroll::PageDown;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return FaderScroll::Thumb;
    // The end of a scroll lands here. The position stays as it is, but fader_moved still passes it
    // on, so the value is sent again.
    default: return FaderScroll::Other;
  }
}

void fader_moved(HWND hwnd, FaderWindow& f, HWND control, int code, int thumb) {
  const int i = fader_index(f, control);
  if (i < 0) return;
  // Starts from the bar's own position, which redraw_values keeps in step with the record. The
  // thumb argument matters only for the two thumb codes.
  const int p = fader_position_after(get_scroll_pos(control, SB_CTL), fader_scroll(code), thumb);
  move_fader(f.record, i, p);
  redraw_values(hwnd, f);
}

// Every code ends with the faders drawn anew where the scroll put them.
void horizontal_scroll(HWND hwnd, FaderWindow& f, int code, int thumb) {
  const int cw = get_client_rect(hwnd).right;
  const int m = std::max(0, layout_width() - cw);
  int shift = 0;  // pixels the contents move right
  bool repaint = false;
  switch (code) {
    case SB_LINELEFT:
      if (f.hpos < kLineStep) repaint = true, f.hpos = 0;
      else f.hpos -= kLineStep, shift = kLineStep;
      break;
    case SB_LINERIGHT:
      if (f.hpos < m - kLineStep) f.hpos += kLineStep, shift = -kLineStep;
      break;
    case SB_PAGELEFT:
      if (f.hpos < cw) repaint = true, f.hpos = 0;
      else f.hpos -= cw, shift = cw;
      break;
    // With a layout of 616 pixels and a client of 400, m is 216. A page right from 0 fails 0 < 216
    // - 400 and goes straight to 216, so the offset cannot pass the end.
    case SB_PAGERIGHT:
      if (f.hpos < m - cw) f.hpos += cw, shift = -cw;
      else repaint = true, f.hpos = m;
      break;
    // Only the release of the thumb is handled; while it is being dragged the contents stay put.
    case SB_THUMBPOSITION: repaint = true, f.hpos = std::clamp(thumb, 0, m); break;
    default: break;
  }
  set_scroll_pos(hwnd, SB_HORZ, f.hpos);
  f.record.shown_pos.fill(FADER_UNSHOWN);
  place_controls(f);
  if (repaint) invalidate_rect(hwnd, nullptr, true);
  else if (shift) scroll_window(hwnd, shift, 0);
}

void grey_zoom_items() {
  const HMENU menu = get_menu(hwnd_frame);
  enable_menu_item(menu, kZoomIn, MF_BYCOMMAND | MF_GRAYED);
  enable_menu_item(menu, kZoomOut, MF_BYCOMMAND | MF_GRAYED);
}

LRESULT command(HWND hwnd, FaderWindow& f, WPARAM wp, LPARAM lp) {
  const int id = loword(wp);
  switch (id) {
    case ID_FADER_CONTROLLER:
    case ID_FADER_PORT:
      if (hiword(wp) == CBN_SELCHANGE) {
        const auto sel = static_cast<int>(send_message(handle_from<HWND>(lp), CB_GETCURSEL));
        // A box without a selection answers with a negative index, and the old choice then stays.
        if (sel >= 0) (id == ID_FADER_CONTROLLER ? f.record.controller : f.record.out_port) = sel;
      }
      return 0;
    case CMD_STREAM_REBUILT:
      // Scans the tracks from their start, whereas the position change below only reads on from
      // where the last scan stopped.
      rebuild_faders(f.record);
      redraw_values(hwnd, f);
      return 0;
    case CMD_POSITION_CHANGED:
      follow_faders(f.record);
      redraw_values(hwnd, f);
      return 0;
    default: return def_mdi_child_proc(hwnd, WM_COMMAND, wp, lp);
  }
}

void forget(HWND hwnd) {
  unregister_window(hwnd);
  // Keeps the frame from handing keys to a window that is gone.
  if (keyboard_window == hwnd) keyboard_window = HWND{};
  delete record_of(hwnd);
  // The children are destroyed after this message, and their last messages look up the parent's
  // record. The zero makes them find none instead of freed memory.
  set_window_data(hwnd, 0);
}

}  // namespace

void refuse_next_fader_record() { refuse_record = true; }

LRESULT FADERSWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CREATE) {
    FaderWindow* f = refuse_record ? nullptr : new (std::nothrow) FaderWindow;
    refuse_record = false;
    if (!f) return 0;  // the window stays, without controls
    // Has to come before the controls are made, since creating and focusing them already runs code
    // that looks up the record.
    set_window_data(hwnd, reinterpret_cast<LPARAM>(f));
    create_controls(hwnd, *f);
    return 0;
  }
  if (msg == WM_DESTROY) {
    forget(hwnd);
    return 0;
  }
  FaderWindow* f = record_of(hwnd);
  if (!f) return def_mdi_child_proc(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_SIZE:
      resize(hwnd, *f, point_y(lp));
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    // Added to the minimum already in the structure, so the ten lines come on top of it.
    case WM_GETMINMAXINFO: reinterpret_cast<MINMAXINFO*>(lp)->min_track.y += kListLines * line_height; return 0;
    case WM_PAINT: paint(hwnd, *f); return 0;
    case WM_VSCROLL:
      // The high word is unsigned, and the cast gives the thumb position its sign back.
      fader_moved(hwnd, *f, handle_from<HWND>(lp), loword(wp), static_cast<std::int16_t>(hiword(wp)));
      return 0;
    case WM_HSCROLL:
      // A non-zero lp names a scroll bar control; only the window's own bar scrolls the layout.
      if (!lp) horizontal_scroll(hwnd, *f, loword(wp), static_cast<std::int16_t>(hiword(wp)));
      return 0;
    case WM_COMMAND: return command(hwnd, *f, wp, lp);
    case WM_MOVE:
      send_message(f->ctrl_box, CB_SHOWDROPDOWN, 0);
      send_message(f->port_box, CB_SHOWDROPDOWN, 0);
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    // Passes the focus on, so the set_focus(hwnd) at activation ends in the controller box.
    case WM_SETFOCUS: set_focus(f->ctrl_box); return 0;
    case WM_MDIACTIVATE:
      if (wp) {
        set_focus(hwnd);
        keyboard_window = hwnd;
        grey_zoom_items();
      }
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_KEYDOWN: transport_key_down(static_cast<int>(wp)); return 0;
    default: return def_mdi_child_proc(hwnd, msg, wp, lp);
  }
}

}  // namespace orv

/*
 * Runs the event list window: one track's events as text lines, with a marker on the selected one.
 * Each window has a record in its window data, and EVLISTWNDPROC locks it around every message,
 * because a dialog opened by a handler can let further messages in, even the one that destroys the
 * window. Keys, clicks and scroll bars change the selected row or curtime; step and press then
 * draw the marker and pass the selection on as the song position, while larger jumps go through
 * position_moved and fill the lines anew. Changes made elsewhere arrive as commands and end in
 * follow_position, rebuild or retitle.
 */
#include "editors/evntlist.h"

#include <new>
#include <string>

#include "engine/port.h"
#include "engine/transport.h"
#include "platform/window/draw.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "shell/eventdlg.h"
#include "shell/messages.h"
#include "shell/orvanta.h"
#include "shell/redraw.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/host.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "views/sysexedit.h"
#include "views/transport.h"

namespace orv {
namespace {

using namespace win;

// The line where the internal error of a window destroyed while in use is
// reported.
constexpr int DESTROYED_IN_USE_LINE = 447;

// The marker in the selected line's first column.
constexpr const char* MARKER = "\xBB";  // Latin-1 right guillemet

// The buttons must stand in the order of EventKind, as the chosen button's index is cast straight
// to that type.
constexpr int FIRST_TYPE_BUTTON = 430;
constexpr int LAST_TYPE_BUTTON = 436;

// A window's record: its lines, and how many of its messages are being
// handled right now.
struct EvListRecord {
  EVLISTWIN w;
  // Handlers nest when one of them runs a dialog, so this can be above 1. The record may be freed
  // only at 0, or an outer handler would go on with freed memory.
  int locks = 0;
  bool destroyed = false;  // freed when the last lock goes
};

// Null before the record is made, when its allocation failed, and after WM_DESTROY has cleared the
// window data.
EvListRecord* record_of(HWND hwnd) { return reinterpret_cast<EvListRecord*>(get_window_data(hwnd)); }

// ---- drawing ----------------------------------------------------------------------------------

int line_top(int row) { return (row + 1) * line_height + line_height / 2; }
int line_width() { return EVLIST_LINE_COLUMNS * char_width; }

// One text in its opaque cell, columns `from` to `to`, clipped there.
void draw_cell(HDC dc, int from, int to, int top, std::string_view text) {
  const RECT cell{from * char_width, top, to * char_width, top + line_height};
  // The opaque cell wipes whatever was there, so a line can be redrawn in place without erasing
  // first, and the clipping keeps a long text out of the next column.
  ext_text_out(dc, cell.left, top, ETO_OPAQUE | ETO_CLIPPED, &cell, text);
}

void use_colours(HDC dc, const LineColours& c) {
  set_text_color(dc, rgb(c.text.r, c.text.g, c.text.b));
  set_bk_color(dc, rgb(c.background.r, c.background.g, c.background.b));
}

void draw_header(HDC dc) {
  set_text_color(dc, rgb(0, 0, 0));
  set_bk_color(dc, rgb(255, 255, 255));
  const int top = line_height / 2;
  draw_cell(dc, COL_MARKER, COL_TEXT, top, " ");
  draw_cell(dc, COL_TEXT, COL_DATA1, top, "Chan  Time          Status");
  draw_cell(dc, COL_DATA1, COL_DATA2, top, "Data 1");
  draw_cell(dc, COL_DATA2, COL_DURATION_HEADER, top, "Data 2");
  draw_cell(dc, COL_DURATION_HEADER, EVLIST_LINE_COLUMNS, top, "Duration");
}

void draw_line(HDC dc, const EVLISTWIN& w, int row) {
  const int top = line_top(row);
  const EVENT* e = line_event(w, row);
  if (!e) {
    set_bk_color(dc, rgb(255, 255, 255));
    // A row past the last event is still painted, in white, so that no text of an earlier event
    // stays behind.
    draw_cell(dc, COL_MARKER, EVLIST_LINE_COLUMNS, top, std::string(70, ' '));
    return;
  }
  const EventLine line = event_line(e);
  use_colours(dc, line_colours(*e));
  draw_cell(dc, COL_MARKER, COL_TEXT, top, row == w.sel_row ? MARKER : " ");
  draw_cell(dc, COL_TEXT, COL_DATA1, top, line.text);
  draw_cell(dc, COL_DATA1, COL_DATA2, top, line.data1);
  draw_cell(dc, COL_DATA2, COL_DURATION, top, line.data2);
  draw_cell(dc, COL_DURATION, EVLIST_LINE_COLUMNS, top, line.duration);
}

// Redraws just the first column, in the event's own colours. A row without an event has no marker
// to draw or wipe, so it is passed over.
void draw_marker_cell(HDC dc, const EVLISTWIN& w, int row, bool marked) {
  const EVENT* e = line_event(w, row);
  if (!e) return;
  use_colours(dc, line_colours(*e));
  draw_cell(dc, COL_MARKER, COL_TEXT, line_top(row), marked ? MARKER : " ");
}

// The list's font and the sideways scroll on a context of the window.
void prepare_dc(HDC dc, const EVLISTWIN& w) {
  select_object(dc, get_stock_font(SYSTEM_FIXED_FONT));
  // Columns are always counted from the line's left edge; moving the origin by -hpos does the
  // sideways scrolling. With hpos 24, a cell at x = 40 appears at 16.
  set_viewport_org(dc, -w.hpos, 0);
}

// Direct drawing, outside WM_PAINT, needs the same font and origin as paint, or its cells would
// not line up with those already on the window.
class ListDc : public WindowDc {
 public:
  ListDc(HWND hwnd, const EVLISTWIN& w) : WindowDc(hwnd) { prepare_dc(get(), w); }
};

void set_vertical_scroll(HWND hwnd, const EVLISTWIN& w) {
  // Range and position are both set in scroll_units, which time_of_scroll_units turns back when
  // the thumb is dropped.
  set_scroll_range(hwnd, SB_VERT, 0, scroll_units(track_length(w.track)));
  set_scroll_pos(hwnd, SB_VERT, scroll_units(curtime));
}

void paint(HWND hwnd, EVLISTWIN& w) {
  PAINTSTRUCT ps;
  const HDC dc = begin_paint(hwnd, ps);
  prepare_dc(dc, w);
  set_vertical_scroll(hwnd, w);
  if (ps.paint.top < line_top(0)) draw_header(dc);
  const int lh = std::max(line_height, 1);
  // With a line height of 16 the first line starts at 24, so an update from y = 60 begins at row
  // (60 - 24) / 16 = 2. An update that starts in the header gives a negative number, held to 0.
  const int first = std::max(0, (ps.paint.top - line_top(0)) / lh);
  int row = first;
  for (; row < w.rows && line_top(row) < ps.paint.bottom; ++row) draw_line(dc, w, row);
  // The marker moves, also on lines outside the update region.
  const auto outside = [&](int r) { return r < first || r >= row; };
  if (w.marked_row != w.sel_row) {
    if (outside(w.marked_row)) draw_marker_cell(dc, w, w.marked_row, false);
    if (outside(w.sel_row)) draw_marker_cell(dc, w, w.sel_row, true);
  }
  w.marked_row = w.sel_row;
  end_paint(hwnd, ps);
}

// The marker leaves the line it was drawn on for the selected one.
void show_marker(HWND hwnd, EVLISTWIN& w) {
  const ListDc dc(hwnd, w);
  if (w.marked_row != w.sel_row) draw_marker_cell(dc.get(), w, w.marked_row, false);
  draw_marker_cell(dc.get(), w, w.sel_row, true);
  // marked_row is where the marker stands on the window, sel_row where it belongs. Both must agree
  // after drawing, so that the next move wipes the right line.
  w.marked_row = w.sel_row;
}

// The lines' picture moved a line up or down; the line that came in is
// drawn at once. With fewer than three lines the window is drawn again.
void show_scrolled(HWND hwnd, EVLISTWIN& w, LineMove move) {
  if (w.rows < 3) {
    invalidate_rect(hwnd, nullptr, false);
    return;
  }
  const RECT list{0, line_top(0), get_client_rect(hwnd).right, line_top(w.rows)};
  const bool up = move == LineMove::ScrolledUp;
  scroll_window(hwnd, 0, up ? -line_height : line_height, &list, &list);
  // After scrolling up the bottom line is the new one, after scrolling down the top line. With 10
  // rows of height 16, the list spans y = 24 to 184 and row 9 fills 168 to 184.
  const int row = up ? w.rows - 1 : 0;
  {
    const ListDc dc(hwnd, w);
    draw_line(dc.get(), w, row);
  }
  const RECT drawn{list.left, line_top(row), list.right, line_top(row + 1)};
  // Scrolling leaves the uncovered strip marked for repainting. It has just been drawn, so it is
  // validated to avoid painting it a second time.
  validate_rect(hwnd, &drawn);
  show_marker(hwnd, w);
}

void retitle(HWND hwnd, const EVLISTWIN& w) {
  set_window_text(hwnd, editor_title("Event List", w.track + 1, track_name(w.track), is_iconic(hwnd)));
}

void rebuild(HWND hwnd, EVLISTWIN& w) {
  retitle(hwnd, w);
  // The row count and track must be set before this, since the lines are filled from the record;
  // the painting itself waits for the next WM_PAINT.
  fill_lines(w);
  invalidate_rect(hwnd, nullptr, true);
}

// ---- the selection -------------------------------------------------------------------------------

// What every move of the selection is followed by: the song position at
// the event, the scroll bar and the position read-outs.
void selection_moved(HWND hwnd, EVLISTWIN& w) {
  // This has to come first: it moves curtime to the selected event, and both the scroll bar and
  // the read-outs show curtime.
  take_selection(w);
  set_scroll_pos(hwnd, SB_VERT, scroll_units(curtime));
  redraw_time_readouts();
}

void step(HWND hwnd, EVLISTWIN& w, LineMove move) {
  // The caller's move_up or move_down has already changed the record by now. None means that there
  // was nowhere to go, so neither sound nor redraw follows.
  if (move == LineMove::None) return;
  if (move == LineMove::Marker) show_marker(hwnd, w);
  else show_scrolled(hwnd, w, move);
  const EVENT* e = line_event(w, w.sel_row);
  // Only a note on is heard, through the port of the listed track.
  if (e && e->is_note_on()) preview_note(w.track, *e, static_cast<std::uint8_t>(trkinfo[w.track].port));
  selection_moved(hwnd, w);
}

bool press(HWND hwnd, EVLISTWIN& w, int y) {
  const std::optional<int> row = row_at(w, y, line_height);
  // A click outside the lines selects nothing, and the false answer keeps a double or right click
  // there from opening a dialog for the old selection.
  if (!row) return false;
  w.sel_row = *row;
  show_marker(hwnd, w);
  selection_moved(hwnd, w);
  return true;
}

void follow_position(HWND hwnd, EVLISTWIN& w) {
  // When the current event is already among the lines, moving the marker is enough and the list
  // stands still; otherwise it is filled again.
  if (const std::optional<int> row = row_of_curevent(w)) {
    w.sel_row = *row;
    show_marker(hwnd, w);
  } else {
    rebuild(hwnd, w);
  }
}

// The song position moved by the window itself: the lines start again there.
void position_moved(HWND hwnd, EVLISTWIN& w) {
  // The play indexes still belong to the old position, so they are brought to the new curtime
  // before the lines are filled.
  reset_play_indices();
  rebuild(hwnd, w);
  redraw_time_readouts();
}

// Page Up and Page Down: to the start of the measure before or after.
void page(HWND hwnd, EVLISTWIN& w, int measures) {
  if (measures < 0) measure_back(-measures);
  else measure_forward(measures);
  position_moved(hwnd, w);
}

// ---- editing ----------------------------------------------------------------------------------------

void edit_selected(HWND hwnd, const EVLISTWIN& w) {
  const EVENT* e = line_event(w, w.sel_row);
  if (!e) return;
  // row_event is read only after line_event has found an event, as an empty row has no index to
  // give.
  const std::uint32_t index = w.row_event[w.sel_row];
  // System exclusive events have an editor of their own. Other events open a dialog only if a
  // template exists for them; for the rest, nothing happens.
  if (e->is_sysex()) edit_sysex_event(hwnd, w.track, index);
  else if (event_dialog_template(*e)) edit_event_dialog(hwnd, w.track, index);
}

void delete_selected(const EVLISTWIN& w) {
  if (!line_event(w, w.sel_row)) return;
  // A delete that was not carried out leaves the views as they are.
  if (!event_delete_command({w.track, w.row_event[w.sel_row]})) return;
  redraw_views();
  redraw_time_readouts();
}

// ---- keys and scroll bars ---------------------------------------------------------------------

void key_down(HWND hwnd, EVLISTWIN& w, int vk) {
  switch (vk) {
    case VK_RETURN:
    case VK_DOWN:
    case VK_UP:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_INSERT:
    case VK_DELETE:
      // While the transport runs, the keys listed above are ignored, because they would move the
      // song position or edit events under it. All other keys still reach transport_key_down.
      if (is_running()) return;
      break;
    default: transport_key_down(vk); return;
  }
  switch (vk) {
    case VK_RETURN: edit_selected(hwnd, w); return;
    case VK_DOWN: step(hwnd, w, move_down(w)); return;
    case VK_UP: step(hwnd, w, move_up(w)); return;
    case VK_PRIOR: page(hwnd, w, -1); return;
    case VK_NEXT: page(hwnd, w, 1); return;
    case VK_HOME:
      go_to_start();
      position_moved(hwnd, w);
      return;
    case VK_INSERT: insert_listed_event(hwnd, w.track); return;
    case VK_DELETE: delete_selected(w); return;
    default: return;
  }
}

void vertical_scroll(HWND hwnd, EVLISTWIN& w, int code, int thumb) {
  if (is_running()) return;
  switch (code) {
    case SB_LINEUP: step(hwnd, w, move_up(w)); return;
    case SB_LINEDOWN: step(hwnd, w, move_down(w)); return;
    case SB_PAGEUP: page(hwnd, w, -1); return;
    case SB_PAGEDOWN: page(hwnd, w, 1); return;
    // The list follows the thumb only when it is released. As curtime is written directly here,
    // mark_dirty has to be called as well.
    case SB_THUMBPOSITION:
      curtime = time_of_scroll_units(thumb);
      mark_dirty();
      position_moved(hwnd, w);
      return;
    default: return;
  }
}

void horizontal_scroll(HWND hwnd, EVLISTWIN& w, int code, int thumb) {
  SideScroll action;
  switch (code) {
    case SB_LINELEFT: action = SideScroll::LineLeft; break;
    case SB_LINERIGHT: action = SideScroll::LineRight; break;
    case SB_PAGELEFT: action = SideScroll::PageLeft; break;
    case SB_PAGERIGHT: action = SideScroll::PageRight; break;
    case SB_THUMBPOSITION:
    // Sideways the picture follows the thumb during the drag too, since only the origin changes
    // and no lines are refilled.
    case SB_THUMBTRACK: action = SideScroll::Thumb; break;
    default: return;
  }
  const SideMove m = side_scroll(action, thumb, w.hpos, get_client_rect(hwnd).right, line_width());
  if (!m.changed) return;
  // Stored before anything is redrawn, because the paint of the uncovered strip takes its origin
  // from hpos.
  w.hpos = m.hpos;
  set_scroll_pos(hwnd, SB_HORZ, w.hpos);
  if (m.repaint) invalidate_rect(hwnd, nullptr, true);
  else scroll_window(hwnd, m.dx, 0);
}

void resize(HWND hwnd, EVLISTWIN& w, int width, int height) {
  w.rows = rows_for_height(height, line_height);
  // A new width changes the sideways range, so the view goes back to the left edge rather than
  // keep an offset that may lie beyond it.
  w.hpos = 0;
  set_scroll_range(hwnd, SB_HORZ, 0, side_range(width, line_width()));
  set_scroll_pos(hwnd, SB_HORZ, 0);
  rebuild(hwnd, w);
}

bool names_this_track(const EVLISTWIN& w, LPARAM lp) {
  // The sign extension turns a low word of 0xFFFF into -1, which addresses the windows of every
  // track; other values are 0-based track numbers.
  const int track = static_cast<std::int16_t>(loword(static_cast<std::uintptr_t>(lp)));
  return track == -1 || track == w.track;
}

void command(HWND hwnd, EVLISTWIN& w, int id, LPARAM lp) {
  switch (id) {
    case CMD_POSITION_CHANGED:
      // Ignored while the transport runs, so the list stands still during playback. A redraw or a
      // new name is taken at any time.
      if (!is_running() && names_this_track(w, lp)) follow_position(hwnd, w);
      return;
    case CMD_REDRAW:
      if (names_this_track(w, lp)) rebuild(hwnd, w);
      return;
    case CMD_TRACK_RENAMED:
      if (names_this_track(w, lp)) retitle(hwnd, w);
      return;
    case CMD_FOLLOW_TRACK:
      // Only the low byte names the track; a number outside the track table leaves the window on
      // the track it has.
      if ((lp & 0xFF) >= MAXTRACKS) return;
      w.track = static_cast<int>(lp & 0xFF);
      rebuild(hwnd, w);
      return;
    default: return;
  }
}

LRESULT handle(HWND hwnd, EvListRecord& r, UINT msg, WPARAM wp, LPARAM lp) {
  EVLISTWIN& w = r.w;
  switch (msg) {
    case WM_SIZE:
      resize(hwnd, w, point_x(lp), point_y(lp));
      // The default procedure must see this message too, since MDI uses it to handle maximized
      // children.
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_GETMINMAXINFO: reinterpret_cast<MINMAXINFO*>(lp)->min_track.y += 4 * line_height; return 0;
    case WM_PAINT: paint(hwnd, w); return 0;
    case WM_MDIACTIVATE:
      if (wp) {
        keyboard_window = hwnd;
        set_focus(hwnd);
      }
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_KEYDOWN: key_down(hwnd, w, static_cast<int>(wp)); return 0;
    case WM_COMMAND: command(hwnd, w, loword(wp), lp); return 0;
    case WM_VSCROLL: vertical_scroll(hwnd, w, loword(wp), static_cast<std::int16_t>(hiword(wp))); return 0;
    case WM_HSCROLL: horizontal_scroll(hwnd, w, loword(wp), static_cast<std::int16_t>(hiword(wp))); return 0;
    case WM_LBUTTONDOWN: press(hwnd, w, point_y(lp)); return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      if (press(hwnd, w, point_y(lp))) edit_selected(hwnd, w);
      return 0;
    case WM_DESTROY:
      unregister_window(hwnd);
      if (keyboard_window == hwnd) keyboard_window = HWND{};
      // From here on, messages for this window find no record and go to the default procedure.
      // Handlers still at work keep their own pointer, which stays valid until the last lock goes.
      set_window_data(hwnd, 0);
      // This message holds one lock; any other is a message still at work.
      if (r.locks > 1) internal_error("evntlist", DESTROYED_IN_USE_LINE);
      r.destroyed = true;
      return 0;
    default: return def_mdi_child_proc(hwnd, msg, wp, lp);
  }
}

LRESULT create(HWND hwnd) {
  auto* r = new (std::nothrow) EvListRecord;
  if (!r) return 0;  // the window keeps no record and does nothing
  // With no current track, which curtrack reports as a negative number, the list opens on the
  // first one. Its lines are filled by the first WM_SIZE.
  r->w.track = curtrack() >= 0 ? curtrack() : 0;
  set_window_data(hwnd, reinterpret_cast<LPARAM>(r));
  set_scroll_range(hwnd, SB_VERT, 0, 100);
  retitle(hwnd, r->w);
  return 0;
}

}  // namespace

LRESULT EVLISTWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CREATE) return create(hwnd);
  EvListRecord* r = record_of(hwnd);
  if (!r) {
    if (msg == WM_DESTROY) unregister_window(hwnd);
    return def_mdi_child_proc(hwnd, msg, wp, lp);
  }
  ++r->locks;
  const LRESULT result = handle(hwnd, *r, msg, wp, lp);
  // If a dialog is open from a double click, locks is 1; a WM_DESTROY arriving then raises it to
  // 2, sets destroyed and drops it back to 1. The record is freed only when the double click's
  // handler returns.
  if (--r->locks == 0 && r->destroyed) delete r;
  return result;
}

const EVLISTWIN* event_list_lines(HWND hwnd) {
  // The class is checked first, because the window data of another kind of window is not an
  // EvListRecord.
  const EvListRecord* r = get_class_name(hwnd) == "EvList" ? record_of(hwnd) : nullptr;
  return r ? &r->w : nullptr;
}

std::optional<EventKind> event_type_dialog(HWND owner) {
  // Kept between calls, so the dialog opens on the type last confirmed. It is updated only after
  // OK, and a cancelled choice is forgotten.
  static int last_choice = 0;  // Note
  int choice = last_choice;
  DLGDESC desc;
  desc.template_name = "EVENTTYPE";
  for (int id = FIRST_TYPE_BUTTON; id <= LAST_TYPE_BUTTON; ++id)
    desc.controls.push_back(dlg_radio(id, &choice, FIRST_TYPE_BUTTON, LAST_TYPE_BUTTON));
  if (run_dialog(desc, owner) != DLG_STORED) return std::nullopt;
  last_choice = choice;
  return static_cast<EventKind>(choice);
}

int insert_listed_event(HWND owner, int trk) {
  const std::optional<EventKind> kind = event_type_dialog(owner);
  // Cancelling the type dialog inserts nothing and gives 0.
  if (!kind) return 0;
  switch (*kind) {
    case EventKind::Note: return insert_note_dialog(owner, trk);
    case EventKind::SystemExclusive: return insert_sysex_dialog(owner, trk);
    default: return insert_event_dialog(owner, trk, event_template(*kind, curtime));
  }
}

}  // namespace orv

/*
 * Runs the track sheet's window: TRKSHEETWNDPROC takes key, mouse, timer and scroll messages and
 * passes them to rule functions, which change `sheet` and the track flags and answer with what to
 * redraw. `show` turns a SheetRedraw into direct drawing of some rows or an invalidation that
 * `paint` serves later. Both ways end in `draw_row`, which records the drawn selection in
 * `win_state.rows` for the next comparison. WM_CREATE has to come first, since row counts, hit
 * tests and drawing depend on the line height and layout it stores in `win_state`.
 */
#include "views/trksheet.h"

#include <algorithm>
#include <vector>

#include "engine/transport.h"
#include "platform/window/draw.h"
#include "platform/window/window.h"
#include "shell/orvanta.h"
#include "shell/registry.h"
#include "views/trackdlgs.h"
#include "views/trksheet_rules.h"

namespace orv {
namespace {

using namespace win;

constexpr UINT TIMER_DRAG_SCROLL = 1;
constexpr UINT DRAG_SCROLL_MS = 100;

// None also means that no scroll timer is running; start_drag_scroll and stop_drag_scroll keep the
// two in step.
enum class DragScroll { None, Up, Down };

// The window's own state; the sheet's rows and columns are in `sheet`.
struct SheetWindow {
  HFONT font;
  int lh = 0;  // text height of the sheet font
  int cw = 0;  // its average character width
  SheetLayout layout;
  RowCache rows;
  bool mouse_down = false;
  DragScroll drag_scroll = DragScroll::None;
  bool drag_shift = false;  // Shift at the last move of the drag
};
SheetWindow win_state;

// Row 0 lies below one header line and a half-line gap: with lh 16 it starts at 24, and row 1 at
// 40.
int row_top(int row) { return (row + 1) * win_state.lh + win_state.lh / 2; }

// The columns are measured in the window's default font, before the sheet
// font is selected.
void measure_columns(HDC dc) {
  win_state.layout = layout_columns(win_state.cw, [dc](std::string_view word) { return get_text_extent(dc, word).cx; });
}

// Draws the cells of one row that meet `area` (client coordinates) and
// records the selection it was drawn with.
void draw_row(HDC dc, int trk, int row, bool selected, const RECT& area) {
  const int top = row_top(row);
  for (int column = COL_NUMBER; column <= COL_EVENTS; ++column) {
    const int x = win_state.layout.column_x(column) - sheet.scroll_x;
    const RECT cell{x, top, x + win_state.layout.column_width(column), top + win_state.lh};
    if (cell.right <= area.left || cell.left >= area.right) continue;
    const bool inverted = selected && column == sheet.cur_column;
    set_text_color(dc, inverted ? rgb(255, 255, 255) : rgb(0, 0, 0));
    set_bk_color(dc, inverted ? rgb(0, 0, 0) : rgb(255, 255, 255));
    // The context's origin is shifted by -scroll_x, so the scroll is added back for output: a
    // column at 200 with scroll_x 50 has client x 150, is drawn at logical 200 and lands on 150.
    const RECT logical{cell.left + sheet.scroll_x, cell.top, cell.right + sheet.scroll_x, cell.bottom};
    ext_text_out(dc, logical.left, top, ETO_OPAQUE | ETO_CLIPPED, &logical, cell_text(column, trk));
  }
  win_state.rows.drawn(row, selected);
}

// A device context for drawing outside a paint: the viewport moved by the
// horizontal scroll, the sheet font selected.
class SheetDc : public WindowDc {
 public:
  explicit SheetDc(HWND hwnd) : WindowDc(hwnd) {
    set_viewport_org(get(), -sheet.scroll_x, 0);
    select_object(get(), win_state.font);
  }
};

// Draws at once, outside WM_PAINT. Row numbers count from the top track and are not checked here,
// so they must be ones like those from changed_rows or selected_rows, which stop at the last
// visible track.
void redraw_rows(HWND hwnd, const std::vector<int>& rows) {
  if (rows.empty() || !win_state.font) return;
  const SheetDc dc(hwnd);
  const RECT all = get_client_rect(hwnd);
  for (const int row : rows) {
    const int trk = sheet.top_track + row;
    draw_row(dc.get(), trk, row, is_track_selected(trk), all);
  }
}

std::vector<int> selected_rows() {
  std::vector<int> rows;
  for (int row = 0; row < sheet.visible_rows && sheet.top_track + row < MAXTRACKS; ++row)
    if (is_track_selected(sheet.top_track + row)) rows.push_back(row);
  return rows;
}

// ChangedRows relies on the row cache, which knows the selection but not the column or the values.
// After a column move or a value step the cache sees no difference, so SelectedRows also draws the
// selected rows again. Whole merely invalidates, and the drawing waits for WM_PAINT.
void show(HWND hwnd, SheetRedraw redraw) {
  switch (redraw) {
    case SheetRedraw::None: return;
    case SheetRedraw::ChangedRows: redraw_rows(hwnd, win_state.rows.changed_rows()); return;
    case SheetRedraw::SelectedRows:
      redraw_rows(hwnd, win_state.rows.changed_rows());
      redraw_rows(hwnd, selected_rows());
      return;
    case SheetRedraw::Whole: invalidate_rect(hwnd, nullptr, true); return;
  }
}

// What follows every move of the current track.
void show_move(HWND hwnd, SheetRedraw redraw, int scroll_flag = 0) {
  if (redraw == SheetRedraw::None) return;
  show(hwnd, redraw);
  refresh_song_editor(scroll_flag);
  set_scroll_pos(hwnd, SB_VERT, sheet.top_track);
}

// visible_rows is set first because the top track and the scroll range depend on it. When a taller
// window would leave blank rows past the last track, the clamp pulls the top back: if there were
// 64 tracks, 20 rows would allow a top of at most 44.
void set_rows(HWND hwnd, int height) {
  sheet.visible_rows = visible_rows_for(height, win_state.lh);
  sheet.top_track = std::clamp(sheet.top_track, 0, MAXTRACKS - sheet.visible_rows);
  set_scroll_range(hwnd, SB_VERT, 0, MAXTRACKS - sheet.visible_rows);
  set_scroll_pos(hwnd, SB_VERT, sheet.top_track);
}

void create_sheet_font(HWND hwnd) {
  const HDC dc = get_dc(hwnd);
  LOGFONT lf;
  lf.height = get_device_caps(dc, LOGPIXELSY) * 160 / 1440;  // 8 points
  lf.weight = FW_NORMAL;
  lf.pitch = VARIABLE_PITCH;
  lf.face = "Helv";
  win_state.font = create_font(lf);
  const HFONT old = select_object(dc, win_state.font);
  const TEXTMETRIC tm = get_text_metrics(dc);
  // The default font must be back before measure_columns, which measures with whatever font is
  // selected.
  select_object(dc, old);
  win_state.lh = tm.height;
  win_state.cw = tm.ave_char_width;
  measure_columns(dc);
  release_dc(hwnd, dc);
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  const HDC dc = begin_paint(hwnd, ps);
  measure_columns(dc);
  const RECT client = get_client_rect(hwnd);
  set_scroll_range(hwnd, SB_HORZ, 0, std::max(0, win_state.layout.sheet_width - client.right));
  set_viewport_org(dc, -sheet.scroll_x, 0);
  const HFONT old = select_object(dc, win_state.font);
  set_text_color(dc, rgb(0, 0, 0));
  set_bk_color(dc, rgb(255, 255, 255));
  if (ps.paint.top < win_state.lh)
    for (int column = COL_NAME; column <= COL_EVENTS; ++column)
      text_out(dc, win_state.layout.column_x(column), 0, column_header(column));
  const int lh = std::max(win_state.lh, 1);
  // The first row that meets the update region: with lh 16 and paint.top 60, (60 - 24) / 16 is 2,
  // the row from 56 to 72. The max covers a region that starts in the header.
  const int first = std::max(0, (ps.paint.top - row_top(0)) / lh);
  for (int row = first; row < sheet.visible_rows && sheet.top_track + row < MAXTRACKS; ++row) {
    if (row_top(row) >= ps.paint.bottom) break;
    const int trk = sheet.top_track + row;
    draw_row(dc, trk, row, is_track_selected(trk), ps.paint);
  }
  select_object(dc, old);
  end_paint(hwnd, ps);
}

// Enter or a double click: the column's dialog, or the Solo column's toggle.
void enter_column(HWND hwnd) {
  if (!open_column_dialog(hwnd, sheet.cur_column)) show(hwnd, column_enter(sheet.cur_column));
}

// Row keys go through show_move, since the current track may change and the song editor must
// follow; column keys need no more than show. Page Up and Home ignore Shift.
void handle_key(HWND hwnd, int vk) {
  const bool shift = get_key_state(VK_SHIFT) < 0;
  switch (vk) {
    case VK_RETURN: enter_column(hwnd); return;
    case VK_UP: show_move(hwnd, key_up(shift)); return;
    case VK_DOWN: show_move(hwnd, key_down(shift)); return;
    case VK_PRIOR: show_move(hwnd, key_page_up()); return;
    case VK_NEXT: show_move(hwnd, key_page_down(shift)); return;
    case VK_HOME: show_move(hwnd, key_home(), 1); return;
    case VK_END: show_move(hwnd, key_end(shift), 1); return;
    case VK_LEFT: show(hwnd, column_left()); return;
    case VK_RIGHT: show(hwnd, column_right()); return;
    case VK_ADD: show(hwnd, step_column(sheet.cur_column, Step::Up, shift)); return;
    case VK_SUBTRACT: show(hwnd, step_column(sheet.cur_column, Step::Down, shift)); return;
    default: transport_key_down(vk); return;
  }
}

// ---- the mouse ----------------------------------------------------------------------------------

void press_at(HWND hwnd, int x, int y, bool shift) {
  const int column = hit_column(win_state.layout, win_state.cw, x + sheet.scroll_x);
  const SheetRedraw redraw = press(hit_row(y, win_state.lh), column, shift);
  if (redraw == SheetRedraw::None) return;
  show(hwnd, redraw);
  set_scroll_pos(hwnd, SB_VERT, sheet.top_track);
}

void drag_scroll_step(HWND hwnd) {
  // A timer message carries no key state, so Shift is the one seen at the last mouse move.
  const bool shift = win_state.drag_shift;
  const bool scrolled = win_state.drag_scroll == DragScroll::Up ? drag_scroll_up(shift) : drag_scroll_down(shift);
  if (!scrolled) return;
  invalidate_rect(hwnd, nullptr, true);
  refresh_song_editor(0);
  set_scroll_pos(hwnd, SB_VERT, sheet.top_track);
}

// Scrolls one line at once, then by timer. A timer already running is left alone, because setting
// it again on each mouse move would restart its interval.
void start_drag_scroll(HWND hwnd, DragScroll direction) {
  const bool running = win_state.drag_scroll != DragScroll::None;
  win_state.drag_scroll = direction;
  drag_scroll_step(hwnd);
  if (!running) set_timer(hwnd, TIMER_DRAG_SCROLL, DRAG_SCROLL_MS);
}

void stop_drag_scroll(HWND hwnd) {
  if (win_state.drag_scroll == DragScroll::None) return;
  kill_timer(hwnd, TIMER_DRAG_SCROLL);
  win_state.drag_scroll = DragScroll::None;
}

// Capture lets the sheet receive moves outside its client area. Above it the drag scrolls up. Over
// a complete row, or over the header, which hit_row counts as row 0, it selects up to that row.
// Over a partly shown last row or further down it scrolls down.
void mouse_move(HWND hwnd, int y, bool shift) {
  if (!win_state.mouse_down || get_capture() != hwnd) return;
  win_state.drag_shift = shift;
  const int row = hit_row(y, win_state.lh);
  if (y < 0) {
    start_drag_scroll(hwnd, DragScroll::Up);
  } else if (row < sheet.visible_rows && y < get_client_rect(hwnd).bottom) {
    stop_drag_scroll(hwnd);
    show(hwnd, drag_to(sheet.top_track + row, shift));
  } else {
    start_drag_scroll(hwnd, DragScroll::Down);
  }
}

// Ends a press or a drag. The echo is routed here because drag_to does not do it. With mouse_down
// cleared, the button-up message that follows a double click does nothing.
void button_up(HWND hwnd) {
  if (!win_state.mouse_down || get_capture() != hwnd) return;
  stop_drag_scroll(hwnd);
  show(hwnd, SheetRedraw::ChangedRows);
  refresh_song_editor(0);
  route_echo();
  win_state.mouse_down = false;
  release_capture();
}

// ---- scrolling ------------------------------------------------------------------------------------

ScrollAction scroll_action(int code) {
  switch (code) {
    case SB_LINEUP: return ScrollAction::LineBack;
    case SB_LINEDOWN: return ScrollAction::LineForward;
    case SB_PAGEUP: return ScrollAction::PageBack;
    case SB_PAGEDOWN: return ScrollAction::PageForward;
    default: return ScrollAction::Thumb;
  }
}

// In the Win32 numbering the line, page and thumb codes are 0 to 5; top, bottom and end of scroll,
// 6 to 8, are ignored.
bool is_scroll_step(int code) { return code <= SB_THUMBTRACK; }

// Moves the view alone: the current track may end up out of sight, and the next arrow or page key
// brings it back.
void vertical_scroll(HWND hwnd, int code, int thumb) {
  if (!is_scroll_step(code) || !scroll_rows(scroll_action(code), thumb)) return;
  // Every cell is opaque, so a line step needs no erasing.
  invalidate_rect(hwnd, nullptr, code != SB_LINEUP && code != SB_LINEDOWN);
  set_scroll_pos(hwnd, SB_VERT, sheet.top_track);
}

void horizontal_scroll(HWND hwnd, int code, int thumb) {
  if (!is_scroll_step(code)) return;
  const HorizontalScroll s =
      scroll_columns(scroll_action(code), thumb, get_client_rect(hwnd).right, win_state.layout.sheet_width);
  if (!s.changed) return;
  // scroll_columns has already stored the new scroll_x, so a paint caused by scroll_window draws
  // the uncovered strip at the new origin.
  set_scroll_pos(hwnd, SB_HORZ, sheet.scroll_x);
  if (s.repaint) invalidate_rect(hwnd, nullptr, true);
  else scroll_window(hwnd, s.dx, 0);
}

}  // namespace

LRESULT TRKSHEETWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: create_sheet_font(hwnd); return 0;
    case WM_SIZE:
      set_rows(hwnd, point_y(lp));
      sheet.scroll_x = 0;
      set_scroll_pos(hwnd, SB_HORZ, 0);
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_GETMINMAXINFO: reinterpret_cast<MINMAXINFO*>(lp)->min_track.y += 4 * win_state.lh; return 0;
    case WM_PAINT: paint(hwnd); return 0;
    case WM_MDIACTIVATE:
      if (wp) {
        keyboard_window = hwnd;
        set_focus(hwnd);
      }
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_KEYDOWN: handle_key(hwnd, static_cast<int>(wp)); return 0;
    case WM_COMMAND:
      if (loword(wp) != CMD_REDRAW) return def_mdi_child_proc(hwnd, msg, wp, lp);
      invalidate_rect(hwnd, nullptr, true);
      return 0;
    case WM_CLOSE: show_window(hwnd, SW_MINIMIZE); return 0;
    case WM_TIMER:
      if (wp == TIMER_DRAG_SCROLL) drag_scroll_step(hwnd);
      return 0;
    case WM_VSCROLL: vertical_scroll(hwnd, loword(wp), static_cast<std::int16_t>(hiword(wp))); return 0;
    case WM_HSCROLL: horizontal_scroll(hwnd, loword(wp), static_cast<std::int16_t>(hiword(wp))); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      set_capture(hwnd);
      win_state.mouse_down = true;
      press_at(hwnd, point_x(lp), point_y(lp), (wp & MK_SHIFT) != 0);
      // Windows sends the double click in place of the second button-down, so it has acted as a
      // press first, which puts the current track and column under the mouse.
      if (msg == WM_LBUTTONDBLCLK) {
        // The press ends here, before a dialog takes the mouse.
        button_up(hwnd);
        enter_column(hwnd);
      }
      return 0;
    case WM_MOUSEMOVE: mouse_move(hwnd, point_y(lp), (wp & MK_SHIFT) != 0); return 0;
    case WM_LBUTTONUP: button_up(hwnd); return 0;
    case WM_DESTROY:
      stop_drag_scroll(hwnd);
      delete_object(win_state.font);
      win_state = SheetWindow{};
      if (keyboard_window == hwnd) keyboard_window = HWND{};
      return 0;
    default: return def_mdi_child_proc(hwnd, msg, wp, lp);
  }
}

void refresh_trksheet() {
  if (is_window(hwnd_trksheet)) invalidate_rect(hwnd_trksheet, nullptr, false);
}

void refresh_song_editor(int scroll_flag) {
  if (is_window(hwnd_songedit) && !is_iconic(hwnd_songedit))
    post_message(hwnd_songedit, WM_COMMAND, CMD_REDRAW, make_lparam(-1, scroll_flag));
}

void track_renamed(int trk) {
  refresh_trksheet();
  notify_track_renamed(trk);
}

// 0 until the sheet is created and again after it is destroyed.
int trksheet_line_height() { return win_state.lh; }
int trksheet_char_width() { return win_state.cw; }

}  // namespace orv

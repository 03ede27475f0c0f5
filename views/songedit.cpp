/*
 * Turns window messages into changes of the view (song_editor), the song position (curtime), the
 * marked regions and the track selection, then draws the result. When the view itself moves,
 * refresh recomputes w.used and invalidates the window, and paint does the drawing. When only
 * marks or selection change, the grid and headers are drawn directly, outside a paint. Both routes
 * go through w.cells, which lets through just the cells whose state differs from what is on
 * screen. A drag runs from press_at through mouse_move and the auto-scroll timer to release, with
 * its progress kept in w.
 */
#include "views/songedit.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "edit/measures.h"
#include "edit/region.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "platform/window/draw.h"
#include "platform/window/window.h"
#include "shell/orvanta.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "views/songedit_rules.h"
#include "views/trackdlgs.h"
#include "views/transport.h"
#include "views/trksheet.h"

namespace orv {
namespace {

using namespace win;

constexpr UINT TIMER_AUTO_SCROLL = 1;
constexpr UINT AUTO_SCROLL_MS = 100;
constexpr COLORREF BLACK = rgb(0, 0, 0);
constexpr COLORREF WHITE = rgb(255, 255, 255);
constexpr COLORREF LIGHT_GRAY = rgb(245, 245, 245);

enum class AutoScroll { None, Right, Left, Up, Down };

// The window's state beside the view of songedit_rules.h.
struct SongWindow {
  HWND hwnd;
  // Indexed by row and column of the view, not by track and measure, so it must be recomputed
  // whenever first_row, first_measure or the view's size changes.
  MeasureUsed used{};
  CellCache cells;
  RowCache rows;
  HBRUSH light_gray;
  // Both rectangles are kept because the old bar has to be painted out at the place where it was
  // really drawn.
  RECT marker{}, drawn_marker{};  // where the marker goes, where it was drawn
  bool marker_drawn = false;
  // The drag.
  bool pressed = false, in_grid = false, shift = false;
  // The anchor is the pressed measure and stays put during the drag; range_first and range_last
  // are the inclusive ends of the marked range.
  int anchor_measure = 1, range_first = 1, range_last = 1;
  int last_column = -1;
  AutoScroll scroll = AutoScroll::None;
};
SongWindow w;

int u() { return char_width; }
int lh() { return line_height; }

// With u = 8 and lh = 16, row 2, column 3 gives x = 32 + 48 = 80 and y = 32 - 4 + 32 = 60, so the
// box is (80, 60, 94, 68). The 2 pixels taken off the width leave the gap between neighbours.
RECT cell_rect(int row, int column) {
  const int x = 4 * u() + 2 * u() * column;
  const int y = 2 * lh() - lh() / 4 + row * lh();
  return {x, y, x + 2 * u() - 2, y + lh() / 2};
}

// Centred on the row's cells: with lh = 16, row 0 spans 24 to 40 here and 28 to 36 in cell_rect,
// both around 32.
RECT header_box(int row) {
  const int top = (row + 1) * lh() + lh() / 2;
  return {u(), top, 3 * u(), top + lh()};
}

// Measures below 1 are raised to 1 before the unsigned cast, which would otherwise turn a negative
// number into a huge bar.
ticks_t first_tick(int measure) { return bar_start(static_cast<std::uint32_t>(std::max(measure, 1))); }
int measure_of(ticks_t t) { return static_cast<int>(time_to_bbt(t).bar); }
bool measure_shown(int m) { return m >= song_editor.first_measure && m < song_editor.first_measure + song_editor.measures; }

void recompute_used() { compute_measure_used(song_editor, w.used); }

// ---- drawing -------------------------------------------------------------------------------

HBRUSH state_brush(CellState state) {
  switch (state) {
    case CELL_USED: return get_stock_brush(GRAY_BRUSH);
    // The one brush here that the window creates and must delete; the others are stock objects.
    case CELL_EMPTY_MARKED: return w.light_gray;
    case CELL_USED_MARKED: return get_stock_brush(BLACK_BRUSH);
    default: return get_stock_brush(WHITE_BRUSH);
  }
}

// Strict comparisons, so rectangles that merely share an edge do not meet.
bool meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The cells whose state changed, of every row or of the selected tracks'
// only, within `area`.
void draw_grid(HDC dc, bool selected_only, const RECT& area) {
  select_object(dc, get_stock_pen(BLACK_PEN));
  for (int row = 0; row < song_editor.rows && song_editor.first_row + row < MAXTRACKS; ++row) {
    const int trk = song_editor.first_row + row;
    const bool selected = is_track_selected(trk);
    if (selected_only && !selected) continue;
    for (int column = 0; column < song_editor.measures; ++column) {
      const RECT r = cell_rect(row, column);
      // Must come before needs(), which records the state as drawn. A cell outside the area would
      // otherwise be remembered in a state that never reached the screen.
      if (!meets(r, area)) continue;
      const bool marked = is_measure_marked(song_editor.first_measure + column);
      const CellState state = cell_state(w.used[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] != 0,
                                         selected, marked);
      if (!w.cells.needs(row, column, state)) continue;
      select_object(dc, state_brush(state));
      rectangle(dc, r.left, r.top, r.right, r.bottom);
    }
  }
}

void draw_header(HDC dc, int row) {
  const int trk = song_editor.first_row + row;
  const bool selected = is_track_selected(trk);
  char text[16];
  // Tracks are counted from 0 in the code and shown from 1.
  std::snprintf(text, sizeof text, "%2d", trk + 1);
  set_text_color(dc, selected ? WHITE : BLACK);
  set_bk_color(dc, selected ? BLACK : WHITE);
  const RECT box = header_box(row);
  // ETO_OPAQUE fills the whole box with the background colour, so a header changes between normal
  // and inverted without being erased first.
  ext_text_out(dc, box.left, box.top, ETO_OPAQUE | ETO_CLIPPED, &box, text);
  // Records the selection just drawn, which changed_rows later compares to find the headers to
  // redraw.
  w.rows.drawn(row, selected);
}

void draw_headers(HDC dc, const std::vector<int>& rows) {
  select_object(dc, get_stock_font(SYSTEM_FIXED_FONT));
  for (const int row : rows) draw_header(dc, row);
}

std::vector<int> shown_rows() {
  std::vector<int> rows;
  for (int row = 0; row < song_editor.rows && song_editor.first_row + row < MAXTRACKS; ++row) rows.push_back(row);
  return rows;
}

void draw_measure_numbers(HDC dc) {
  select_object(dc, get_stock_font(SYSTEM_FIXED_FONT));
  set_text_color(dc, BLACK);
  set_bk_color(dc, WHITE);
  for (int i = 0; i <= song_editor.measures / 4; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%-3d", song_editor.first_measure + 4 * i);
    // Label i stands over column 4i: for i = 1 the box starts at 12u, the same x as cell_rect
    // gives for column 4.
    const RECT box{(8 * i + 4) * u(), 0, (8 * i + 7) * u(), lh()};
    ext_text_out(dc, box.left, 0, ETO_OPAQUE | ETO_CLIPPED, &box, text);
  }
}

// The marker under the measure of the song position; none when it is not
// shown.
void place_marker() {
  const int column = measure_of(curtime) - song_editor.first_measure;
  if (column < 0 || column >= song_editor.measures) {
    // An empty rectangle makes draw_marker remove the old bar and draw no new one.
    w.marker = {};
    return;
  }
  const int x = 4 * u() + 2 * u() * column;
  const int y = lh() + lh() / 2;
  w.marker = {x, y, x + 2 * u() - 2, y + 2};
}

void draw_marker(HDC dc) {
  // Paints out the old bar first, as the new one may be elsewhere. After a background erase
  // marker_drawn is false and there is nothing to remove.
  if (w.marker_drawn) fill_rect(dc, w.drawn_marker, get_stock_brush(WHITE_BRUSH));
  fill_rect(dc, w.marker, get_stock_brush(BLACK_BRUSH));
  w.drawn_marker = w.marker;
  w.marker_drawn = true;
}

// Drawing outside a paint.
void redraw_grid(bool selected_only) {
  const WindowDc dc(w.hwnd);
  draw_grid(dc.get(), selected_only, get_client_rect(w.hwnd));
}

void redraw_changed_headers() {
  const WindowDc dc(w.hwnd);
  draw_headers(dc.get(), w.rows.changed_rows(song_editor_rows()));
}

void show_first_measure() {
  // The horizontal scroll bar is left where it is while the transport runs.
  if (!is_running()) set_scroll_pos(w.hwnd, SB_HORZ, song_editor.first_measure);
}

void paint() {
  PAINTSTRUCT ps;
  const HDC dc = begin_paint(w.hwnd, ps);
  // Done before draw_grid, which asks is_measure_marked for each cell it considers.
  compute_marked_measures();
  // Handled before anything is drawn, because the numbers, marker and cells all depend on
  // first_measure. With the position in measure 57, the view starts at 57 and the marker lands in
  // column 0. w.used still describes the old view at this point, so it is found again.
  if (song_editor.recentre) {
    song_editor.recentre = false;
    song_editor.first_measure = clamped_first_measure(measure_of(curtime));
    show_first_measure();
    recompute_used();
  }
  place_marker();
  draw_measure_numbers(dc);
  draw_marker(dc);
  draw_grid(dc, false, ps.paint);
  draw_headers(dc, shown_rows());
  end_paint(w.hwnd, ps);
}

// Command 2001: the grid found again and painted, the measure of the song
// position shown first when asked.
void refresh(bool recentre) {
  // The flag is only ever set here, so a later refresh(false) does not cancel a recentring that
  // still waits for its paint.
  if (recentre) song_editor.recentre = true;
  recompute_used();
  // No background erase is requested: the cells on screen stay valid and the cell cache can skip
  // the unchanged ones.
  invalidate_rect(w.hwnd, nullptr, false);
}

// The position marker under the measure of the song position, or that
// measure shown when it is not.
void follow_position() {
  if (is_iconic(w.hwnd)) return;
  if (!measure_shown(measure_of(curtime))) {
    // The coming paint places the marker and draws the grid, so nothing more is drawn here.
    refresh(true);
    return;
  }
  place_marker();
  {
    const WindowDc dc(w.hwnd);
    draw_marker(dc.get());
  }
  compute_marked_measures();
  redraw_grid(false);
  show_first_measure();
}

// Posted rather than sent, so the tempo window handles it after the current message is done.
void tempo_map_follows() { post_message(hwnd_tempo, WM_COMMAND, CMD_POSITION_CHANGED, -1); }

// The song position moved by the editor: the stream is rebuilt later and
// the read-outs show it.
void position_moved() {
  mark_dirty();
  redraw_counters();
}

// ---- keys -------------------------------------------------------------------------------------

void measure_step(int by) {
  if (is_running()) return;
  // A step left in measure 1 stays in measure 1 and goes to its start.
  const int next = std::max(measure_of(curtime) + by, 1);
  if (next > SONG_LAST_MEASURE) return;
  curtime = first_tick(next);
  // Stepping right off the edge scrolls by one measure: with 1 to 10 shown, a step to 11 shows 2
  // to 11. Stepping left off the edge goes through follow_position instead, which puts the new
  // measure first in the view.
  if (by > 0 && next == song_editor.first_measure + song_editor.measures) {
    song_editor.first_measure = clamped_first_measure(song_editor.first_measure + 1);
    refresh(false);
  } else {
    follow_position();
  }
  position_moved();
}

// A move of the current track on the editor's own rows.
void rows_moved(SheetRedraw redraw) {
  if (redraw == SheetRedraw::None) return;
  recompute_used();
  invalidate_rect(w.hwnd, nullptr, false);
  set_scroll_pos(w.hwnd, SB_VERT, song_editor.first_row);
  // The track sheet shares the selection and current track, so it is repainted too.
  if (is_window(hwnd_trksheet)) invalidate_rect(hwnd_trksheet, nullptr, true);
}

void home() {
  // Clears the whole selection first, so that track 0 ends up as the only one selected.
  deselect_all();
  song_editor.first_row = 0;
  cursor_track = 0;
  trkinfo[0].selected = 1;
  notify_redraw(HWND{}, -1, true);
  route_echo();
}

void measures_changed() {
  refresh_all_views(-1);
  redraw_counters();
}

void key_down(int vk) {
  // The key state is negative while the key is held down, as its high bit is the sign.
  const bool control = get_key_state(VK_CONTROL) < 0;
  const bool shift = get_key_state(VK_SHIFT) < 0;
  const TrackRows rows = song_editor_rows();
  switch (vk) {
    case VK_RETURN: edit_track_name(w.hwnd); return;
    case VK_LEFT: measure_step(-1); return;
    case VK_RIGHT: measure_step(1); return;
    case VK_UP: rows_moved(key_up(rows, shift)); return;
    case VK_DOWN: rows_moved(key_down(rows, shift)); return;
    case VK_PRIOR:
      // Sent to the window itself so that the keys and the scroll bar share horizontal_scroll,
      // including its refusal while the transport runs.
      if (control) send_message(w.hwnd, WM_HSCROLL, SB_PAGELEFT);
      else rows_moved(key_page_up(rows));
      return;
    case VK_NEXT:
      if (control) send_message(w.hwnd, WM_HSCROLL, SB_PAGERIGHT);
      else rows_moved(key_page_down(rows, shift));
      return;
    case VK_END: rows_moved(key_end(rows, shift)); return;
    case VK_HOME:
      if (control) go_to_start();
      else home();
      return;
    case VK_INSERT:
      // The views are refreshed only when the edit reports that it did something.
      if (!is_running() && insert_measures()) measures_changed();
      return;
    case VK_DELETE:
      if (!is_running() && delete_measures()) measures_changed();
      return;
    default: transport_key_down(vk); return;
  }
}

// ---- the mouse --------------------------------------------------------------------------------

// The region of the dragged measures, [first tick of the range's first
// measure, last tick of its last].
void mark_range() { replace_last_region(first_tick(w.range_first), first_tick(w.range_last + 1) - 1); }

// The marks are recomputed first; redrawing the grid is left to the caller.
void marks_changed() {
  compute_marked_measures();
  tempo_map_follows();
  redraw_counters();
}

void press_at(int x, int y, bool shift) {
  if (is_running()) return;
  // Capture keeps mouse messages coming when the pointer leaves the window, which auto-scroll
  // relies on. mouse_move and release ignore the drag if the window no longer holds it.
  set_capture(w.hwnd);
  w.pressed = true;
  w.shift = shift;
  const GridHit hit = hit_grid(song_editor, u(), lh(), x, y);
  w.in_grid = hit.in_grid;
  if (hit.in_grid) {
    w.anchor_measure = w.range_first = w.range_last = hit.measure;
    w.last_column = hit.measure - song_editor.first_measure;
    // Without Shift the new region replaces all the others; with Shift it joins them. Either way
    // it is the last region, the one that mark_range replaces as the drag goes on, so earlier ones
    // survive.
    if (!shift) clear_regions();
    add_region(first_tick(hit.measure), first_tick(hit.measure + 1) - 1);
    compute_marked_measures();
    // Marks alter the look of cells on selected tracks only, so the other rows can be skipped.
    redraw_grid(true);
    tempo_map_follows();
    redraw_counters();
  }
  if (!shift) deselect_all();
  redraw_changed_headers();
  // hit.row is a track number and may lie outside the view: the line of measure numbers gives
  // first_row - 1, and a point below the grid a row past the last. It must be checked before it
  // indexes trkinfo.
  if (hit.row >= song_editor.first_row && hit.row < song_editor.first_row + song_editor.rows && hit.row < MAXTRACKS) {
    song_editor.anchor_track = cursor_track = hit.row;
    trkinfo[hit.row].selected = 1;
    redraw_changed_headers();
    redraw_grid(false);
    route_echo();
  }
}

void stop_auto_scroll() {
  // Does nothing when no scroll is active, so mouse_move can call it at each move inside the grid.
  if (w.scroll == AutoScroll::None) return;
  kill_timer(w.hwnd, TIMER_AUTO_SCROLL);
  w.scroll = AutoScroll::None;
}

// Makes one step in the current direction, both for the timer and directly from start_auto_scroll.
// At the end of the song, or when the rows cannot move, it returns without redrawing, and the
// timer keeps running.
void auto_scroll_step() {
  switch (w.scroll) {
    case AutoScroll::Right:
      if (song_editor.first_measure >= SONG_LAST_MEASURE || w.range_last >= SONG_LAST_MEASURE) return;
      // View, song position and range end advance together: a range of 3 to 12 becomes 3 to 13 as
      // the view moves one measure on.
      ++song_editor.first_measure;
      curtime = first_tick(std::min(measure_of(curtime) + 1, SONG_LAST_MEASURE));
      ++w.range_last;
      break;
    case AutoScroll::Left:
      if (w.anchor_measure <= 1 || w.range_first <= 1) return;
      song_editor.first_measure = clamped_first_measure(song_editor.first_measure - 1);
      curtime = first_tick(std::max(measure_of(curtime) - 1, 1));
      // The mirror of the step right: the range grows at its start while its end stays.
      --w.range_first;
      break;
    case AutoScroll::Up:
    case AutoScroll::Down:
      if (!(w.scroll == AutoScroll::Up ? drag_scroll_up(song_editor_rows(), w.shift)
                                       : drag_scroll_down(song_editor_rows(), w.shift)))
        return;
      refresh(false);
      refresh_trksheet();
      route_echo();
      return;
    case AutoScroll::None: return;
  }
  // Reached by the sideways steps only. The region is replaced before marks_changed reads it, and
  // refresh comes last to repaint from the new first measure.
  mark_range();
  marks_changed();
  show_first_measure();
  position_moved();
  refresh(false);
}

void start_auto_scroll(AutoScroll direction) {
  // Steps at once on each call, but sets the timer only when no scroll was active. A change of
  // direction therefore keeps the timer already running.
  const bool running = w.scroll != AutoScroll::None;
  w.scroll = direction;
  auto_scroll_step();
  if (!running) set_timer(w.hwnd, TIMER_AUTO_SCROLL, AUTO_SCROLL_MS);
}

void mouse_move(int x, int y, bool shift) {
  if (!w.pressed || get_capture() != w.hwnd) return;
  w.shift = shift;
  const GridHit hit = hit_grid(song_editor, u(), lh(), x, y);
  const int grid_left = 4 * u(), grid_right = grid_left + 2 * u() * song_editor.measures;
  // The sideways tests come first, so a pointer beyond a corner scrolls measures, not rows. They
  // need a press that began in the grid; a drag begun on the headers scrolls only up or down.
  if (w.in_grid && x >= grid_right) {
    start_auto_scroll(AutoScroll::Right);
  } else if (w.in_grid && x < grid_left) {
    start_auto_scroll(AutoScroll::Left);
  } else if (y < 0) {
    start_auto_scroll(AutoScroll::Up);
  } else if (y >= (song_editor.rows + 1) * lh()) {
    start_auto_scroll(AutoScroll::Down);
  } else {
    stop_auto_scroll();
    const int column = hit.measure - song_editor.first_measure;
    // Moves within one column leave the region alone, sparing the recomputation of marks at each
    // mouse message.
    if (w.in_grid && hit.in_grid && column != w.last_column) {
      w.last_column = column;
      // Keeps the range in order whichever way the drag goes: anchor 5 with the pointer at 3 gives
      // 3 to 5.
      w.range_first = std::min(w.anchor_measure, hit.measure);
      w.range_last = std::max(w.anchor_measure, hit.measure);
      mark_range();
      marks_changed();
    }
    // Counting at least one row keeps the upper bound from falling below first_row, which
    // std::clamp requires.
    const int last_row = song_editor.first_row + std::max(song_editor.rows, 1) - 1;
    drag_to(song_editor_rows(), std::clamp(hit.row, song_editor.first_row, last_row), shift);
  }
  redraw_changed_headers();
  redraw_grid(false);
}

void release(bool shift) {
  if (!w.pressed || get_capture() != w.hwnd) return;
  // The timer is stopped first so that no further step can extend the range after the button is
  // up.
  stop_auto_scroll();
  w.pressed = false;
  redraw_changed_headers();
  compute_marked_measures();
  redraw_grid(false);
  if (w.in_grid && !shift) {
    // curtime is set before the play indices and the stream are prepared. If the range's start has
    // scrolled out of view, the position stays where it is.
    if (measure_shown(w.range_first)) curtime = first_tick(w.range_first);
    set_play_indices();
    mark_dirty();
    prepare();
    follow_position();
  }
  tempo_map_follows();
  redraw_counters();
  refresh_trksheet();
  notify_redraw(w.hwnd, -1, false);
  route_echo();
  release_capture();
}

// ---- scrolling -------------------------------------------------------------------------------

void page_to(int measure) {
  // Paging may ask for a measure outside the song: from measure 5 with 10 shown, a page left asks
  // for -5 and gets 1.
  curtime = first_tick(std::clamp(measure, 1, SONG_LAST_MEASURE));
  refresh(true);
  position_moved();
}

void horizontal_scroll(int code, int thumb) {
  if (is_running()) return;
  const int shown = song_editor.measures;
  switch (code) {
    case SB_LINELEFT:
      // A line step moves the view and the song position together, each within its own limit: a
      // view from 4 with the position in 7 becomes 3 and 6.
      if (song_editor.first_measure < 2) return;
      --song_editor.first_measure;
      curtime = first_tick(std::max(measure_of(curtime) - 1, 1));
      break;
    case SB_LINERIGHT:
      if (song_editor.first_measure >= SONG_LAST_MEASURE) return;
      ++song_editor.first_measure;
      curtime = first_tick(std::min(measure_of(curtime) + 1, SONG_LAST_MEASURE));
      break;
    case SB_PAGELEFT: page_to(measure_of(curtime) - shown); return;
    case SB_PAGERIGHT: page_to(measure_of(curtime) + shown); return;
    // Only the final thumb position is handled; tracking messages fall to the default, so the view
    // waits until the thumb is released.
    case SB_THUMBPOSITION:
      curtime = first_tick(std::clamp(thumb, 1, SONG_LAST_MEASURE));
      if (port_is_open()) port_driver().locate(curtime);
      page_to(measure_of(curtime));
      return;
    default: return;
  }
  refresh(false);
  show_first_measure();
  position_moved();
}

void vertical_scroll(int code, int thumb) {
  ScrollAction action = ScrollAction::Thumb;
  switch (code) {
    case SB_LINEUP: action = ScrollAction::LineBack; break;
    case SB_LINEDOWN: action = ScrollAction::LineForward; break;
    case SB_PAGEUP: action = ScrollAction::PageBack; break;
    case SB_PAGEDOWN: action = ScrollAction::PageForward; break;
    // Rows follow the thumb while it is dragged as well as when it is dropped; both use the
    // initial Thumb action.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: break;
    default: return;
  }
  if (!scroll_rows(song_editor_rows(), action, thumb)) return;
  refresh(false);
  set_scroll_pos(w.hwnd, SB_VERT, song_editor.first_row);
}

// ---- the window's life -------------------------------------------------------------------------

void resize(int width, int height) {
  // The row count comes first, since the highest first row and the scroll range derive from it:
  // with 64 tracks and 20 rows shown, first_row can be at most 44.
  song_editor.rows = song_rows_for(height, lh());
  song_editor.measures = song_measures_for(width, u());
  song_editor.first_row = std::clamp(song_editor.first_row, 0, MAXTRACKS - song_editor.rows);
  set_scroll_range(w.hwnd, SB_VERT, 0, MAXTRACKS - song_editor.rows);
  set_scroll_pos(w.hwnd, SB_VERT, song_editor.first_row);
  recompute_used();
}

void create(HWND hwnd) {
  // The reset comes before the brush is created, or its handle would be overwritten. The view has
  // no rows until WM_SIZE calls resize.
  w = SongWindow{};
  w.hwnd = hwnd;
  w.light_gray = create_solid_brush(LIGHT_GRAY);
  song_editor = SongEditorState{};
  set_scroll_range(hwnd, SB_HORZ, 1, SONG_LAST_MEASURE);
}

}  // namespace

LRESULT SONGEDITWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: create(hwnd); return 0;
    case WM_SIZE:
      resize(point_x(lp), point_y(lp));
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_GETMINMAXINFO: reinterpret_cast<MINMAXINFO*>(lp)->min_track.y += 4 * lh(); return 0;
    case WM_ERASEBKGND:
      // The erase wipes cells and marker alike, so the cache must forget them; otherwise the next
      // paint would skip cells that are now blank.
      w.cells.forget();
      w.marker_drawn = false;
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_PAINT: paint(); return 0;
    case WM_MDIACTIVATE:
      if (wp) {
        keyboard_window = hwnd;
        set_focus(hwnd);
      }
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_KEYDOWN: key_down(static_cast<int>(wp)); return 0;
    case WM_COMMAND:
      // A nonzero high word of lParam asks for the measure of the song position to be shown first.
      if (loword(wp) == CMD_REDRAW) refresh(hiword(static_cast<std::uintptr_t>(lp)) != 0);
      else if (loword(wp) == CMD_POSITION_CHANGED) follow_position();
      return 0;
    case WM_CLOSE: show_window(hwnd, SW_MINIMIZE); return 0;
    case WM_TIMER:
      if (wp == TIMER_AUTO_SCROLL) auto_scroll_step();
      return 0;
    case WM_HSCROLL: horizontal_scroll(loword(wp), static_cast<std::int16_t>(hiword(wp))); return 0;
    case WM_VSCROLL: vertical_scroll(loword(wp), static_cast<std::int16_t>(hiword(wp))); return 0;
    case WM_LBUTTONDOWN:
    // Windows sends a double-click message in place of the second press, so it is treated as a
    // press too.
    case WM_LBUTTONDBLCLK: press_at(point_x(lp), point_y(lp), (wp & MK_SHIFT) != 0); return 0;
    case WM_MOUSEMOVE: mouse_move(point_x(lp), point_y(lp), (wp & MK_SHIFT) != 0); return 0;
    case WM_LBUTTONUP: release((wp & MK_SHIFT) != 0); return 0;
    case WM_DESTROY:
      // Both the timer and the brush are reached through w, so they are released before it is
      // reset.
      stop_auto_scroll();
      delete_object(w.light_gray);
      w = SongWindow{};
      if (keyboard_window == hwnd) keyboard_window = HWND{};
      return 0;
    default: return def_mdi_child_proc(hwnd, msg, wp, lp);
  }
}

}  // namespace orv

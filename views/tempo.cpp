/*
 * Draws the song's tempo map as a curve over a few measures and lets the mouse and a tool palette
 * edit it. The state lives in one TempoWindow, held by tw from WM_CREATE to WM_DESTROY. lay_out
 * fits the plot to the window and curtime, paint reads the points for that plot, and the mouse
 * code then works on those points. Edits go through the tempo tools, followed by a repaint and a
 * notice to other views. The position line and the drag lines are drawn by XOR, so each must be
 * drawn again at the same place to vanish.
 */
#include "views/tempo.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "edit/region.h"
#include "edit/tempotools.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "platform/window/dialog.h"
#include "platform/window/draw.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "shell/orvanta.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/host.h"
#include "song/timebase.h"
#include "views/palette.h"
#include "views/timeaxis.h"
#include "views/transport.h"

namespace orv {
namespace {

using namespace win;

constexpr COLORREF BLACK = rgb(0, 0, 0);
constexpr COLORREF WHITE = rgb(255, 255, 255);
constexpr COLORREF CURSOR_COLOUR = rgb(0, 255, 255);
constexpr int LAST_MEASURE = 999;

// The values index TEMPO_TOOLS and TempoWindow::buttons, so all three must keep the same order;
// TOOL_BUTTONS is their count.
enum ToolButton : int { BTN_SELECT, BTN_PENCIL, BTN_LIMIT, BTN_SHIFT, BTN_ERASE, BTN_FIT, TOOL_BUTTONS };
enum ToolMode : int { MODE_NONE = 0, MODE_SHIFT = 1, MODE_LIMIT = 3 };

// The labels are characters of the notation font (resources/fonts/README.md).
constexpr PaletteButton TEMPO_TOOLS[TOOL_BUTTONS] = {{'T'}, {'S'}, {'F', true}, {'D', true}, {'J', true}, {'L', true}};

constexpr const char* NO_TEMPO = "- -";
constexpr const char* NO_TIME = "- - - - - ";

// A Range drag marks a time range or, with a tool dialog open, picks tempos for it. A Point drag
// moves one point of the curve.
enum class Drag { None, Range, Point };

struct Cursors {
  HCURSOR arrow = load_cursor(IDC_ARROW);
  HCURSOR cross = load_cursor(IDC_CROSS);
  HCURSOR pencil = load_cursor("PENCIL");
};
const Cursors& cursors() {
  // Loaded on the first call and kept for later ones.
  static const Cursors c;
  return c;
}

// The window's state; there is one tempo map.
struct TempoWindow final : PaletteOwner {
  HWND hwnd;
  TempoPlot plot;
  // As of the last paint. Hit tests and drags index into it, so it is only as current as the
  // picture on screen.
  std::vector<TempoPoint> points;
  int cursor_x = -1;        // plot pixels, -1 when the song position is not shown
  int drawn_cursor = -1;    // client x of the line drawn, -1 when none
  bool pencil = true;
  int tool_mode = MODE_NONE;
  // Pencil starts pressed, in step with pencil = true above.
  std::array<std::int16_t, TOOL_BUTTONS> buttons{0, 1, 0, 0, 0, 0};
  bool palette_open = false;
  HWND tool_dialog;
  Drag drag = Drag::None;
  // During a drag, last is also where the XOR line or band stands, which is needed to erase it.
  POINT start{}, last{};    // client coordinates
  int dragged = 0;          // the point dragged
  std::string tempo_text = NO_TEMPO, time_text = NO_TIME;

  void button_pressed(int id) override;
  void button_released(int id) override;
  bool keep_open() const override { return is_window(tool_dialog); }
  void palette_closed() override;
};
std::unique_ptr<TempoWindow> tw;

int caption() { return get_system_metrics(SM_CYCAPTION); }
int measures() { return std::clamp(edit_measures, 1, 9); }
int u() { return char_width; }
int lh() { return line_height; }

// ---- the view -----------------------------------------------------------------------------------

int cursor_of(const TempoPlot& plot) {
  // Both ends of the view count as inside it.
  if (curtime < plot.view_start() || curtime > plot.view_end()) return -1;
  return plot.x_of(curtime);
}

// Builds the plot anew around curtime from the client size, less the width of a vertical scroll
// bar. It draws nothing itself.
void lay_out(TempoWindow& t) {
  const RECT client = get_client_rect(t.hwnd);
  t.plot = tempo_plot(client.right - get_system_metrics(SM_CXVSCROLL), client.bottom, u(), lh(), caption(), curtime,
                      measures());
  t.cursor_x = cursor_of(t.plot);
}

// The view from the measure `first` on, the song position where it is.
void lay_out_from(TempoWindow& t, std::uint32_t first) {
  // Only the time axis is replaced; the plot keeps its size and its tempo scale.
  t.plot.time = TimeAxis::from_measure(first, measures(), t.plot.width);
  t.cursor_x = cursor_of(t.plot);
}

// ---- the cursor line ----------------------------------------------------------------------------

void xor_cursor(const TempoWindow& t, int x) {
  // XOR drawing undoes itself when repeated at the same x. On the white ground the pen's 0, 255,
  // 255 turns 255, 255, 255 into 255, 0, 0, a red line, and a second pass brings the white back.
  const WindowDc dc(t.hwnd);
  const HPEN pen = create_pen(PS_SOLID, 1, CURSOR_COLOUR);
  select_object(dc.get(), pen);
  set_rop2(dc.get(), R2_XORPEN);
  move_to(dc.get(), x, t.plot.top);
  line_to(dc.get(), x, t.plot.top + t.plot.height);
  // A pen must not be deleted while a device context has it selected, so a stock pen takes its
  // place first.
  select_object(dc.get(), get_stock_pen(BLACK_PEN));
  delete_object(pen);
}

// Has to run before anything paints over the line, or the second XOR would draw a stray line
// instead of removing one. With no line drawn it does nothing.
void hide_cursor(TempoWindow& t) {
  if (t.drawn_cursor < 0) return;
  xor_cursor(t, t.drawn_cursor);
  t.drawn_cursor = -1;
}

void show_cursor(TempoWindow& t) {
  // A line already there must not be drawn again: that would erase it while drawn_cursor still
  // says it stands.
  if (t.drawn_cursor >= 0 || t.cursor_x < 0 || t.cursor_x >= t.plot.width) return;
  t.drawn_cursor = t.plot.left + t.cursor_x;
  xor_cursor(t, t.drawn_cursor);
}

// ---- painting -----------------------------------------------------------------------------------

int status_y() { return (caption() - lh()) / 2; }

void status_text(HDC dc, int column, const std::string& text) {
  // The opaque white background covers the old characters, so the text needs no erasing first.
  set_bk_mode(dc, OPAQUE);
  set_bk_color(dc, WHITE);
  set_text_color(dc, BLACK);
  text_out(dc, column * u(), status_y(), text);
}

std::string padded(const char* pattern, const std::string& text) {
  char out[32];
  // Padding lets a short text cover a longer one before it: "95" becomes "95 " and hides the last
  // digit of "120".
  std::snprintf(out, sizeof out, pattern, text.c_str());
  return out;
}

void draw_status_fields(HDC dc, const TempoWindow& t) {
  select_object(dc, get_stock_font(SYSTEM_FIXED_FONT));
  status_text(dc, 9, padded("%-3s", t.tempo_text));
  status_text(dc, 26, padded("%-10s", t.time_text));
}

void set_status(TempoWindow& t, std::string tempo, std::string time) {
  // Mouse moves that alter neither text end here, without drawing.
  if (tempo == t.tempo_text && time == t.time_text) return;
  t.tempo_text = std::move(tempo);
  t.time_text = std::move(time);
  const WindowDc dc(t.hwnd);
  draw_status_fields(dc.get(), t);
}

// The caller owns the pen and has to deselect and delete it.
HPEN pen_of(int style) { return create_pen(style, 1, BLACK); }

void vertical_line(HDC dc, const TempoPlot& p, int x) {
  move_to(dc, p.left + x, p.top);
  line_to(dc, p.left + x, p.top + p.height);
}

// The measure lines, dotted, and under each measure its number.
void draw_measures(HDC dc, const TempoPlot& p, int client_bottom) {
  const HPEN dotted = pen_of(PS_DOT);
  select_object(dc, dotted);
  set_bk_mode(dc, TRANSPARENT);
  set_text_align(dc, TA_CENTER | TA_BOTTOM);
  int previous = 0;
  // There is one line more than there are measures, for the end of the last one. A number is
  // written once both its lines are known: with first measure 5, k = 1 is the line of bar 6, and 5
  // goes midway between the two.
  for (int k = 0; k <= p.time.measures(); ++k) {
    const std::uint32_t bar = p.time.first_measure() + static_cast<std::uint32_t>(k);
    // The end of the view would fall just beyond the plot, so it is pulled back to the last
    // column.
    const int x = std::min(p.x_of(bar_start(bar)), p.width - 1);
    vertical_line(dc, p, x);
    if (k >= 1) text_out(dc, p.left + (previous + x) / 2, client_bottom - lh(), std::to_string(bar - 1));
    previous = x;
  }
  // The status texts drawn later in the same paint count on left and top alignment.
  set_text_align(dc, TA_LEFT | TA_TOP);
  select_object(dc, get_stock_pen(BLACK_PEN));
  delete_object(dotted);
}

// The tempo scale beside the plot; false when the plot is too low for one.
bool draw_scale(HDC dc, const TempoPlot& p) {
  // The height in pixels of 10 tempo units. Below 1 there is no scale to draw, and the division
  // that follows would have no usable divisor.
  const int spread = p.y_of(10) - p.y_of(20);
  if (spread < 1) return false;
  // Marks stand at multiples of 20, far enough apart for their labels: a line height of 16 and a
  // spread of 5 give (3 + 1) * 20 = 80, about 40 pixels.
  const int step = (lh() / spread + 1) * 20;
  select_object(dc, get_stock_pen(BLACK_PEN));
  set_bk_mode(dc, OPAQUE);
  set_bk_color(dc, WHITE);
  for (int tempo = step; tempo < p.max_tempo; tempo += step) {
    const int y = p.top + p.y_of(tempo);
    move_to(dc, u(), y);
    line_to(dc, 6 * u() - 1, y);
    char label[16];
    std::snprintf(label, sizeof label, " %3d ", tempo);
    // The label stands above its mark and is left out where it would reach the plot's top.
    if (y - lh() > p.top) text_out(dc, 0, y - lh(), label);
  }
  return true;
}

bool handle_marked(const TempoPlot& p, const TempoPoint& point) {
  // Point times count from the start of the view, so they are shifted before being compared with
  // the marked range, whose two ends are included.
  const ticks_t t = p.view_start() + point.time;
  return region_count() > 0 && t >= marked_start() && t <= marked_end();
}

void draw_curve(HDC dc, const TempoPlot& p, const std::vector<TempoPoint>& points) {
  select_object(dc, get_stock_pen(BLACK_PEN));
  const int base = p.top + p.y_of(0);
  move_to(dc, p.left, base);
  line_to(dc, p.left + p.width, base);
  if (points.empty()) return;
  move_to(dc, p.left + points.front().x, p.top + points.front().y);
  for (std::size_t i = 1; i < points.size(); ++i) line_to(dc, p.left + points[i].x, p.top + points[i].y);
  // The first and last points are only the ends of the line and get no handle. Handles inside the
  // marked range are filled black.
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const TempoHandle& h = points[i].handle;
    select_object(dc, get_stock_brush(handle_marked(p, points[i]) ? BLACK_BRUSH : WHITE_BRUSH));
    rectangle(dc, p.left + h.left, p.top + h.top, p.left + h.right, p.top + h.bottom);
  }
}

// The dash-dot lines at the marked range's ends, where they are in view.
void draw_range(HDC dc, const TempoPlot& p) {
  if (region_count() == 0) return;
  const HPEN pen = pen_of(PS_DASHDOT);
  select_object(dc, pen);
  set_bk_mode(dc, TRANSPARENT);
  // Each end is tested by itself, since a range may begin or end outside the view.
  for (const ticks_t t : {marked_start(), marked_end()})
    if (t >= p.view_start() && t <= p.view_end()) vertical_line(dc, p, p.x_of(t));
  select_object(dc, get_stock_pen(BLACK_PEN));
  delete_object(pen);
}

void paint(TempoWindow& t) {
  // The position line goes first, while the pixels under it are still as it left them, and comes
  // back after end_paint.
  hide_cursor(t);
  PAINTSTRUCT ps;
  const HDC dc = begin_paint(t.hwnd, ps);
  const TempoPlot& p = t.plot;
  const RECT client = get_client_rect(t.hwnd);
  select_object(dc, get_stock_pen(BLACK_PEN));
  move_to(dc, 0, caption());
  line_to(dc, p.left + p.width, caption());
  // Read again on each paint, so a repaint after an edit also brings the points for hit testing up
  // to date.
  t.points = tempo_points(p);
  select_object(dc, get_stock_font(SYSTEM_FIXED_FONT));
  draw_measures(dc, p, client.bottom);
  if (!is_running()) set_scroll_pos(t.hwnd, SB_HORZ, static_cast<int>(p.time.first_measure()));
  // In a plot too low for a scale, the curve and the marked range are left out as well.
  if (draw_scale(dc, p)) {
    draw_curve(dc, p, t.points);
    draw_range(dc, p);
  }
  status_text(dc, 2, "Tempo:");
  status_text(dc, 20, "Time:");
  draw_status_fields(dc, t);
  end_paint(t.hwnd, ps);
  show_cursor(t);
}

void repaint(TempoWindow& t, bool erase = false) {
  invalidate_rect(t.hwnd, nullptr, erase);
  // Makes the window paint before this returns, without waiting for the message queue.
  update_window(t.hwnd);
}

// ---- following the song position ----------------------------------------------------------------

void follow(TempoWindow& t) {
  if (is_iconic(t.hwnd)) return;
  if (curtime >= t.plot.view_start() && curtime <= t.plot.view_end()) {
    // Inside the view only the line moves, and not even that while the position stays on the same
    // pixel.
    const int x = cursor_of(t.plot);
    if (x == t.cursor_x) return;
    hide_cursor(t);
    t.cursor_x = x;
    show_cursor(t);
    return;
  }
  // The position has left the view, so a new view is laid out around it and everything is drawn
  // again.
  lay_out(t);
  repaint(t, true);
}

// ---- the mouse -----------------------------------------------------------------------------------

bool dialog_open(const TempoWindow& t) { return is_window(t.tool_dialog); }

int clamped_tempo(int tempo) { return std::clamp(tempo, int{seqinfo.min_tempo}, int{seqinfo.max_tempo}); }

// Plot pixels of a client point.
POINT in_plot(const TempoWindow& t, int x, int y) { return {x - t.plot.left, y - t.plot.top}; }

void confine(const TempoWindow& t, int left, int right) {
  // The clip rectangle is in screen coordinates, and its right and bottom edges are themselves out
  // of reach.
  const POINT a = client_to_screen(t.hwnd, {t.plot.left + left, t.plot.top});
  const POINT b = client_to_screen(t.hwnd, {t.plot.left + right, t.plot.top + t.plot.height});
  const RECT screen{a.x, a.y, b.x, b.y};
  clip_cursor(&screen);
}

void free_mouse() {
  clip_cursor(nullptr);
  release_capture();
}

// The line of a range drag: across the plot at y while a Shift or Limit
// dialog is open, else down it at x.
void xor_range_line(const TempoWindow& t, POINT at) {
  const WindowDc dc(t.hwnd);
  const HPEN pen = create_pen(PS_DASHDOTDOT, 1, WHITE);
  select_object(dc.get(), pen);
  set_rop2(dc.get(), R2_XORPEN);
  set_bk_mode(dc.get(), TRANSPARENT);
  if (dialog_open(t)) {
    move_to(dc.get(), t.plot.left, at.y);
    line_to(dc.get(), t.plot.left + t.plot.width, at.y);
  } else {
    move_to(dc.get(), at.x, t.plot.top);
    line_to(dc.get(), at.x, t.plot.top + t.plot.height);
  }
  select_object(dc.get(), get_stock_pen(BLACK_PEN));
  delete_object(pen);
}

// The rubber band of a point drag: from the point before through `at` to
// the point after.
void xor_band(const TempoWindow& t, POINT at) {
  // Needs a neighbour on each side, so dragged must be neither the first nor the last index.
  const TempoPoint& before = t.points[static_cast<std::size_t>(t.dragged) - 1];
  const TempoPoint& after = t.points[static_cast<std::size_t>(t.dragged) + 1];
  const WindowDc dc(t.hwnd);
  const HPEN pen = create_pen(PS_DOT, 1, WHITE);
  select_object(dc.get(), pen);
  set_rop2(dc.get(), R2_XORPEN);
  set_bk_mode(dc.get(), TRANSPARENT);
  const POINT band[] = {{t.plot.left + before.x, t.plot.top + before.y}, at,
                        {t.plot.left + after.x, t.plot.top + after.y}};
  polyline(dc.get(), band, 3);
  select_object(dc.get(), get_stock_pen(BLACK_PEN));
  delete_object(pen);
}

// Takes a client y, unlike the plot's own function, and holds the result within 0 and the top of
// the scale.
int tempo_at(const TempoWindow& t, int client_y) { return std::clamp(t.plot.tempo_at(client_y - t.plot.top), 0, t.plot.max_tempo); }

void edited(TempoWindow& t) {
  repaint(t);
  notify_redraw(t.hwnd, -1, false);
}

// With Shift, a press removes the point it hits and does nothing elsewhere. Without Shift, it
// starts dragging the point it hits, or adds a point where there is none. Adding and removing take
// effect at once, a drag only in release.
void pencil_press(TempoWindow& t, int x, int y, bool shift) {
  const POINT p = in_plot(t, x, y);
  const int hit = point_under(t.points, p.x, p.y);
  if (shift) {
    if (hit >= 0 && tempo_point_remove(t.plot.view_start() + t.points[static_cast<std::size_t>(hit)].time)) edited(t);
    return;
  }
  if (hit >= 0) {
    t.drag = Drag::Point;
    t.dragged = hit;
    t.last = {x, y};
    xor_band(t, t.last);
    const int left = t.points[static_cast<std::size_t>(hit) - 1].x + 1;
    // Keeps the point strictly between its neighbours: at 40 and 60 the mouse can reach 41 to 59.
    // With neighbours at 40 and 41 the max still leaves a strip one pixel wide.
    const int right = std::max(left + 1, t.points[static_cast<std::size_t>(hit) + 1].x);
    confine(t, left, right);
    // Mouse messages keep coming to this window until free_mouse, so the release of the button is
    // seen.
    set_capture(t.hwnd);
    return;
  }
  // A press beyond the song's tempo limits adds the point at the nearest limit.
  if (tempo_point_add({t.plot.tick_at(p.x), clamped_tempo(t.plot.tempo_at(p.y))})) edited(t);
}

void press(TempoWindow& t, int x, int y, bool shift) {
  // Nothing is edited while the song runs, and a second press cannot start a drag within a drag.
  if (is_running() || t.drag != Drag::None || !t.plot.contains(x, y)) return;
  // An open tool dialog takes over from the pencil, so that the drag sets the dialog's tempos.
  if (t.pencil && !dialog_open(t)) {
    pencil_press(t, x, y, shift);
    return;
  }
  t.drag = Drag::Range;
  t.start = t.last = {x, y};
  xor_range_line(t, t.last);
  // Up to the pixel after the last, which stands for view_end.
  confine(t, 0, t.plot.width + 1);
  set_capture(t.hwnd);
}

void show_mouse(TempoWindow& t, int x, int y) {
  if (t.plot.view_end() == t.plot.view_start() || !t.plot.contains(x, y)) {
    set_status(t, NO_TEMPO, NO_TIME);
    return;
  }
  const POINT p = in_plot(t, x, y);
  set_status(t, std::to_string(tempo_at(t, y)), format_position(t.plot.tick_at(p.x)));
}

void choose_cursor(const TempoWindow& t, int x, int y) {
  // Follows the same tests as press, so the shape tells what a click would do: arrow for a range,
  // cross for a point to drag, pencil for a new point.
  if (!t.pencil || dialog_open(t) || !t.plot.contains(x, y)) {
    set_cursor(cursors().arrow);
    return;
  }
  const POINT p = in_plot(t, x, y);
  set_cursor(point_under(t.points, p.x, p.y) >= 0 ? cursors().cross : cursors().pencil);
}

void mouse_move(TempoWindow& t, int x, int y) {
  if (is_running()) return;
  choose_cursor(t, x, y);
  if (t.drag == Drag::Range && (x != t.last.x || y != t.last.y)) {
    // The old line has to be erased while last still holds its place.
    xor_range_line(t, t.last);
    t.last = {x, y};
    xor_range_line(t, t.last);
    const int from = tempo_at(t, t.start.y), to = tempo_at(t, y);
    // A drag from tempo 100 to 120 sends 20, and one down to 90 sends -10.
    if (t.tool_mode == MODE_SHIFT) send_message(t.tool_dialog, WM_COMMAND, CMD_SET_SHIFT, to - from);
    // The starting tempo goes in the low word and the present one in the high word. tempo_at gives
    // nothing below 0, so neither word needs a sign.
    if (t.tool_mode == MODE_LIMIT) send_message(t.tool_dialog, WM_COMMAND, CMD_SET_LIMIT, make_lparam(from, to));
  } else if (t.drag == Drag::Point && (x != t.last.x || y != t.last.y)) {
    xor_band(t, t.last);
    t.last = {x, y};
    xor_band(t, t.last);
  }
  show_mouse(t, x, y);
}

void finish_range(TempoWindow& t, int x, bool shift) {
  if (dialog_open(t)) {
    // Takes the tempos from the last mouse move, the same ones the dialog was sent. They and
    // tool_mode are used before close_palette, since palette_closed resets the mode.
    const int from = tempo_at(t, t.start.y), to = tempo_at(t, t.last.y);
    const bool done = t.tool_mode == MODE_SHIFT ? tempo_shift({to - from, {}}) != 0
                                                 : tempo_limit({from, to, {}}) != 0;
    if (done) notify_redraw(t.hwnd, -1, false);
    close_palette();
    repaint(t);
    redraw_counters();
    return;
  }
  ticks_t a = t.plot.tick_at(t.start.x - t.plot.left);
  // The mouse may end one pixel beyond the plot, and the end of the range must not pass the end of
  // the view.
  ticks_t b = std::min(t.plot.tick_at(x - t.plot.left), t.plot.view_end());
  // With Shift, the new range joins those already marked.
  if (!shift) clear_regions();
  // A leftward drag from tick 960 to tick 480 still marks 480 to 960.
  if (a > b) std::swap(a, b);
  add_region(a, b);
  repaint(t);
  notify_redraw(t.hwnd, -1, false);
  redraw_counters();
}

void release(TempoWindow& t, int x, int y, bool shift) {
  if (is_running() || t.drag == Drag::None) return;
  const Drag drag = t.drag;
  // The drag is over before the edit and its repaints begin: the state is cleared and the mouse
  // set free, while the local copy still tells which kind of drag it was.
  t.drag = Drag::None;
  free_mouse();
  if (drag == Drag::Point) {
    // Has to come before the edit, because the band is erased by way of the neighbours in
    // t.points, which a repaint replaces.
    xor_band(t, t.last);
    const TempoPoint& point = t.points[static_cast<std::size_t>(t.dragged)];
    const POINT p = in_plot(t, x, y);
    // The point is found by its old time, counted from the start of the song; its new time and
    // tempo come from where the button was released.
    if (tempo_point_move({t.plot.view_start() + point.time, t.plot.tick_at(p.x), clamped_tempo(t.plot.tempo_at(p.y))}))
      edited(t);
    return;
  }
  xor_range_line(t, t.last);
  finish_range(t, x, shift);
}

// ---- the tools ---------------------------------------------------------------------------------

void set_button(TempoWindow& t, int id, bool down) {
  t.buttons[static_cast<std::size_t>(id)] = down ? 1 : 0;
  redraw_palette_button(id);
}

void toggle_palette(TempoWindow& t, int x, int y) {
  if (t.palette_open) {
    close_palette();
    return;
  }
  PaletteDesc desc;
  desc.button_class = "TempoToolButton";
  desc.buttons = TEMPO_TOOLS;
  desc.columns = 2;
  desc.margin = 2;
  // If the palette cannot be opened the flag stays false, and the next right click tries again.
  t.palette_open = static_cast<bool>(open_palette(t.hwnd, desc, t.buttons, t, client_to_screen(t.hwnd, {x + 1, y + 1})));
}

void open_tool_dialog(TempoWindow& t, int mode) {
  // Shift and Limit share tool_mode and tool_dialog, so only one of them can be open at a time.
  if (dialog_open(t)) {
    message_beep();
    return;
  }
  t.tool_mode = mode;
  t.tool_dialog = create_dialog(mode == MODE_SHIFT ? "SHIFT" : "LIMIT", t.hwnd,
                                mode == MODE_SHIFT ? TEMPOSHIFTDLGPROC : TEMPOLIMITDLGPROC);
  if (t.tool_dialog) add_navigation_dialog(t.tool_dialog);
  else t.tool_mode = MODE_NONE;
}

void close_tool_dialog(TempoWindow& t) {
  // Reached both from palette_closed and from WM_DESTROY; a second call finds no window and ends
  // here.
  if (!dialog_open(t)) return;
  remove_navigation_dialog(t.tool_dialog);
  destroy_window(t.tool_dialog);
  t.tool_dialog = HWND{};
}

// Fit's fields, kept from one use to the next.
struct FitFields {
  int minutes = 0, seconds = 0;
};
FitFields fit_fields;

void fit(TempoWindow& t) {
  // The dialog works on a copy, so the kept values change only when it reports DLG_STORED. They
  // are then kept even if tempo_fit fails.
  FitFields f = fit_fields;
  DLGDESC d;
  d.template_name = "FIT";
  d.controls = {dlg_field(427, DLG_INT, &f.minutes, 0, FIT_MOST_MINUTES), dlg_spin(492, DLG_SPIN_UP),
                dlg_spin(493, DLG_SPIN_DOWN), dlg_field(428, DLG_INT, &f.seconds, 0, 59),
                dlg_spin(495, DLG_SPIN_UP), dlg_spin(496, DLG_SPIN_DOWN)};
  if (run_dialog(d, t.hwnd) != DLG_STORED) return;
  fit_fields = f;
  if (!tempo_fit({f.minutes, f.seconds, {}})) return;
  repaint(t);
  redraw_counters();
  notify_redraw(t.hwnd, -1, false);
}

void TempoWindow::button_pressed(int id) {
  // Select and Pencil work as a pair: pressing one lets the other up. The remaining buttons act on
  // release.
  if (id == BTN_SELECT || id == BTN_PENCIL) {
    pencil = id == BTN_PENCIL;
    set_button(*this, id == BTN_SELECT ? BTN_PENCIL : BTN_SELECT, false);
  }
}

void TempoWindow::button_released(int id) {
  switch (id) {
    case BTN_LIMIT: open_tool_dialog(*this, MODE_LIMIT); break;
    case BTN_SHIFT: open_tool_dialog(*this, MODE_SHIFT); break;
    case BTN_ERASE:
      if (tempo_erase({})) edited(*this);
      break;
    case BTN_FIT: fit(*this); break;
    // Select and Pencil leave here, so that they stay down; the tools that acted are let up below.
    default: return;
  }
  set_button(*this, id, false);
}

void TempoWindow::palette_closed() {
  // The tool dialog lives no longer than the palette. Its Cancel and close box therefore close the
  // palette and leave it to this method to destroy the dialog.
  palette_open = false;
  tool_mode = MODE_NONE;
  close_tool_dialog(*this);
}

// ---- keys and scrolling ------------------------------------------------------------------------

void key_down(TempoWindow& t, int vk) {
  // The first three keys move the song position and go on to follow. Zooming and the transport
  // keys return without it.
  switch (vk) {
    case VK_PRIOR: measure_back(edit_measures); break;
    case VK_NEXT: measure_forward(edit_measures); break;
    case VK_HOME: go_to_start(); break;
    case VK_ADD: zoom_in(); return;
    case VK_SUBTRACT: zoom_out(); return;
    default: transport_key_down(vk); return;
  }
  follow(t);
}

void horizontal_scroll(TempoWindow& t, int code, int thumb) {
  if (is_running()) return;
  const std::uint32_t first = t.plot.time.first_measure();
  switch (code) {
    case SB_LINERIGHT:
      if (first >= LAST_MEASURE) return;
      // Position and view move together by one measure, so the position line keeps its place in
      // the measure.
      curtime = same_place_measures_away(curtime, 1);
      lay_out_from(t, first + 1);
      break;
    case SB_LINELEFT:
      // At the start of the song there is no earlier measure, so first - 1 is not reached.
      if (t.plot.view_start() == 0) return;
      curtime = same_place_measures_away(curtime, -1);
      lay_out_from(t, first - 1);
      notify_redraw(t.hwnd, -1, false);
      break;
    case SB_PAGELEFT:
    case SB_PAGERIGHT:
      if (code == SB_PAGELEFT) measure_back(edit_measures);
      else measure_forward(edit_measures);
      lay_out(t);
      repaint(t, true);
      return;
    case SB_THUMBPOSITION:
      // The thumb's value is a measure number, held to the scroll bar's range of 1 to 999.
      curtime = bar_start(static_cast<std::uint32_t>(std::clamp(thumb, 1, LAST_MEASURE)));
      lay_out(t);
      break;
    // Thumb tracking ends here too, so the view moves only once the thumb is let go.
    default: return;
  }
  repaint(t, true);
  mark_dirty();
  redraw_counters();
}

// ---- the tool dialogs ----------------------------------------------------------------------------

// The number in field `id`, or nothing after "Out of Range." (the field's
// text selected).
std::optional<int> field_value(HWND dlg, int id, int low, int high) {
  bool ok = false;
  const int v = get_dlg_item_int(dlg, id, &ok, true);
  if (ok && v >= low && v <= high) return v;
  message_box(MSG_OUT_OF_RANGE);
  set_focus(get_dlg_item(dlg, id));
  send_dlg_item_message(dlg, id, EM_SETSEL, 0, -1);
  return std::nullopt;
}

// An arrow: one up or down, ten with Shift, within low..high.
void step_field(HWND dlg, int id, int by, int low, int high) {
  bool ok = false;
  const int v = get_dlg_item_int(dlg, id, &ok, true);
  // A negative key state means that Shift is held.
  const int step = get_key_state(VK_SHIFT) < 0 ? 10 * by : by;
  // Text that is no number counts as 0. A step past a limit is cut short: 235 + 10 with a high of
  // 240 gives 240.
  set_dlg_item_int(dlg, id, std::clamp((ok ? v : 0) + step, low, high), true);
}

// A tool dialog's OK once its values are right: the tool, then the window
// shows it and the palette (with the dialog) closes.
void tool_done(bool done) {
  if (!tw) return;
  if (done) notify_redraw(tw->hwnd, -1, false);
  repaint(*tw);
  redraw_counters();
  // Comes last because it takes down the dialog whose procedure is still running; the caller must
  // not use that dialog afterwards.
  close_palette();
}

}  // namespace

LRESULT TEMPOSHIFTDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  constexpr int AMOUNT = 213, UP = 214, DOWN = 215;
  // The amount may lower tempos as well as raise them, so the field runs from -max_tempo to
  // max_tempo.
  const int most = seqinfo.max_tempo;
  switch (msg) {
    case WM_INITDIALOG: set_dlg_item_int(dlg, AMOUNT, 0, true); return 1;
    case WM_CLOSE: close_palette(); return 1;
    case WM_COMMAND:
      switch (loword(wp)) {
        case UP: step_field(dlg, AMOUNT, 1, -most, most); return 1;
        case DOWN: step_field(dlg, AMOUNT, -1, -most, most); return 1;
        // Sent by mouse_move during a range drag, with the signed tempo difference in lp.
        case CMD_SET_SHIFT: set_dlg_item_int(dlg, AMOUNT, static_cast<int>(lp), true); return 1;
        case win::IDOK:
          if (const std::optional<int> amount = field_value(dlg, AMOUNT, -most, most))
            tool_done(tempo_shift({*amount, {}}) != 0);
          return 1;
        case win::IDCANCEL: close_palette(); return 1;
        default: return 0;
      }
    default: return 0;
  }
}

LRESULT TEMPOLIMITDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  constexpr int LOWER = 497, LOWER_UP = 498, LOWER_DOWN = 499, UPPER = 500, UPPER_UP = 501, UPPER_DOWN = 502;
  const int least = seqinfo.min_tempo, most = seqinfo.max_tempo;
  switch (msg) {
    case WM_INITDIALOG:
      set_dlg_item_int(dlg, UPPER, most, false);
      // The arrows stay between the song's least and most tempo, but OK accepts anything from 0
      // up, including this opening value.
      set_dlg_item_int(dlg, LOWER, 0, false);
      return 1;
    case WM_CLOSE: close_palette(); return 1;
    case WM_COMMAND:
      switch (loword(wp)) {
        case UPPER_UP: step_field(dlg, UPPER, 1, least, most); return 1;
        case UPPER_DOWN: step_field(dlg, UPPER, -1, least, most); return 1;
        case LOWER_UP: step_field(dlg, LOWER, 1, least, most); return 1;
        case LOWER_DOWN: step_field(dlg, LOWER, -1, least, most); return 1;
        // Unpacks what mouse_move sent: a drag from tempo 80 to 140 puts 80 in the lower field and
        // 140 in the upper.
        case CMD_SET_LIMIT:
          set_dlg_item_int(dlg, LOWER, loword(static_cast<std::uintptr_t>(lp)), false);
          set_dlg_item_int(dlg, UPPER, hiword(static_cast<std::uintptr_t>(lp)), false);
          return 1;
        case win::IDOK: {
          const std::optional<int> lower = field_value(dlg, LOWER, 0, most);
          // The upper field is checked only once the lower one is good, so a single OK brings up
          // at most one message.
          const std::optional<int> upper = lower ? field_value(dlg, UPPER, 0, most) : std::nullopt;
          if (upper) tool_done(tempo_limit({*lower, *upper, {}}) != 0);
          return 1;
        }
        case win::IDCANCEL: close_palette(); return 1;
        default: return 0;
      }
    default: return 0;
  }
}

LRESULT TEMPOWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CREATE) {
    tw = std::make_unique<TempoWindow>();
    tw->hwnd = hwnd;
    set_scroll_range(hwnd, SB_HORZ, 1, LAST_MEASURE);
    return 0;
  }
  // Messages that come before WM_CREATE, after WM_DESTROY or for another window find no state here
  // and get the default handling.
  if (!tw || tw->hwnd != hwnd) return def_mdi_child_proc(hwnd, msg, wp, lp);
  TempoWindow& t = *tw;
  switch (msg) {
    case WM_SIZE:
      lay_out(t);
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    // Adds to the minimum height already given, making room for the status strip and four lines of
    // text.
    case WM_GETMINMAXINFO: reinterpret_cast<MINMAXINFO*>(lp)->min_track.y += caption() + 4 * lh(); return 0;
    case WM_ERASEBKGND:
      // The fill would wipe the line and leave drawn_cursor saying that it still stands.
      hide_cursor(t);
      fill_rect(HDC{static_cast<std::uint32_t>(wp)}, get_client_rect(hwnd), get_stock_brush(WHITE_BRUSH));
      return 1;
    case WM_PAINT: paint(t); return 0;
    case WM_MDIACTIVATE:
      if (wp) {
        keyboard_window = hwnd;
        set_focus(hwnd);
      }
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_KEYDOWN: key_down(t, static_cast<int>(wp)); return 0;
    case WM_COMMAND:
      if (loword(wp) == CMD_POSITION_CHANGED) follow(t);
      if (loword(wp) == CMD_REDRAW) {
        // A non-zero high word asks for a new layout around curtime; otherwise repainting the
        // present view is enough.
        if (hiword(static_cast<std::uintptr_t>(lp)) != 0) lay_out(t);
        invalidate_rect(hwnd, nullptr, true);
      }
      return 0;
    // Closing only minimises the window, so its state lives on until the window is destroyed.
    case WM_CLOSE: show_window(hwnd, SW_MINIMIZE); return 0;
    case WM_HSCROLL: horizontal_scroll(t, loword(wp), static_cast<std::int16_t>(hiword(wp))); return 0;
    case WM_MOUSEMOVE: mouse_move(t, point_x(lp), point_y(lp)); return 0;
    case WM_LBUTTONDOWN: press(t, point_x(lp), point_y(lp), (wp & MK_SHIFT) != 0); return 0;
    case WM_LBUTTONUP: release(t, point_x(lp), point_y(lp), (wp & MK_SHIFT) != 0); return 0;
    case WM_RBUTTONDOWN:
      if (!is_running()) toggle_palette(t, point_x(lp), point_y(lp));
      return 0;
    case WM_DESTROY:
      // The palette has this state as its owner and reports back to it, so it must close before tw
      // is released. After the reset, t refers to nothing and must not be used.
      if (t.palette_open) close_palette();
      close_tool_dialog(t);
      tw.reset();
      if (keyboard_window == hwnd) keyboard_window = HWND{};
      return 0;
    default: return def_mdi_child_proc(hwnd, msg, wp, lp);
  }
}

bool tempo_map_view(TempoMapView& view) {
  if (!tw) return false;
  // A copy, so the caller's view does not change with the window. Its points are those of the last
  // paint, the same ones the mouse code uses.
  view.plot = tw->plot;
  view.points = tw->points;
  view.pencil = tw->pencil;
  view.tool_mode = tw->tool_mode;
  view.tool_dialog = tw->tool_dialog;
  view.palette_open = tw->palette_open;
  view.cursor_x = tw->cursor_x;
  view.tempo_text = tw->tempo_text;
  view.time_text = tw->time_text;
  return true;
}

}  // namespace orv

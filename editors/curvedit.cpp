/*
 * Runs the curve editor windows for velocity, controllers, after touch and pitch bend through one
 * window procedure, with what differs between them held in KIND_DESCS. A window's state is a
 * CURVEWIN, hung on the window at WM_CREATE and freed at WM_DESTROY. Each paint builds the points
 * anew from the track; pencil strokes, tools and value dialogs call the edit functions, and
 * edited() then drops the cached value, repaints and refreshes the other views. The tools window's
 * button states and the value dialog are shared by all the editors, and a value dialog closes
 * together with the tools window.
 */
#include "editors/curvedit.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "edit/region.h"
#include "editors/editwin.h"
#include "editors/noteedit_rules.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "platform/window/dialog.h"
#include "platform/window/draw.h"
#include "platform/window/window.h"
#include "shell/eventdlg.h"
#include "shell/orvanta.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "shell/trackdlg.h"
#include "song/host.h"
#include "song/names.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "views/palette.h"
#include "views/playcursor.h"
#include "views/transport.h"

namespace orv {

std::array<std::int16_t, CURVE_TOOL_BUTTONS> curve_tool_state{};
// Switches that make an allocation fail on purpose: the points in build(), the pencil's columns in
// pencil_press() and the window's record in create().
CurveAllocationFaults curve_allocation_faults;

namespace {

using namespace win;

constexpr int MANY_MEASURES = 20;  // from this many on, every tenth measure is numbered
constexpr int NAME_FROM = 31, NAME_TO = 54;  // the controller's name field, in char_width

constexpr COLORREF BLACK = rgb(0, 0, 0);
constexpr COLORREF WHITE = rgb(255, 255, 255);

// The value dialogs' controls.
constexpr int AMOUNT_FIELD = 213, AMOUNT_UP = 214, AMOUNT_DOWN = 215;
constexpr int UPPER_FIELD = 500, UPPER_UP = 501, UPPER_DOWN = 502;
constexpr int LOWER_FIELD = 497, LOWER_UP = 498, LOWER_DOWN = 499;
constexpr ValueRange SCALE_SPIN{-1000, 1000};

// The values are also indexes into TEMPLATES and PROCS of open_value_dialog(), so the three must
// keep the same order.
enum ValueDialog : int { NO_DIALOG, SHIFT_DIALOG, SCALE_DIALOG, LIMIT_DIALOG };

enum Action : int { SELECT, PENCIL, TRACK, LIMIT, INVERT, SCALE, SHIFT, CHANNEL, SMOOTH, THIN, DELETE };

// The tools windows' buttons, two to a row; labels of the "Notes" font
// (resources/fonts/README.md). Smooth needs a marked region.
constexpr PaletteButton VELOCITY_BUTTONS[] = {{'T'}, {'S'}, {'N'}, {'F'}, {'E'}, {'I'}, {'D'}};
// Goes in step with the buttons above: a button's id is its place in both lists. SELECT and PENCIL
// must stay at 0 and 1 in every kind, because button_pressed(), toggle_palette() and create() set
// those two ids directly.
constexpr Action VELOCITY_ACTIONS[] = {SELECT, PENCIL, TRACK, LIMIT, INVERT, SCALE, SHIFT};
constexpr PaletteButton CHANNEL_BUTTONS[] = {{'T'}, {'S'}, {'N'}, {'F'}, {'E'}, {'I'},
                                             {'D'}, {'9'}, {'G', true}, {'H'}, {'J'}};
constexpr Action CHANNEL_ACTIONS[] = {SELECT, PENCIL, TRACK, LIMIT, INVERT, SCALE, SHIFT, CHANNEL, SMOOTH, THIN, DELETE};
constexpr PaletteButton BEND_BUTTONS[] = {{'T'}, {'S'}, {'N'}, {'F'}, {'E'}, {'I'}, {'J'}, {'9'}, {'G', true}, {'H'}};
// There is no SHIFT for pitch bend and place 6 holds DELETE, so the same id means different
// actions in different kinds and has to be read through CURVEWIN::action().
constexpr Action BEND_ACTIONS[] = {SELECT, PENCIL, TRACK, LIMIT, INVERT, SCALE, DELETE, CHANNEL, SMOOTH, THIN};

// Where the status strip's fields stand, in char_width.
struct StatusLayout {
  const char* label;
  int value_column, time_label_column, time_column;
  // The width of the value field. A width of 5 also chooses the wider texts in none_value() and
  // show_readouts().
  int value_chars;
};

struct KindDesc {
  CurveKind kind;
  const char* button_class;
  std::span<const PaletteButton> buttons;
  std::span<const Action> actions;
  StatusLayout status;
};

// desc_of() indexes this by the number of the CurveKind, so the rows must stand in the order of
// that enum.
constexpr KindDesc KIND_DESCS[] = {
    {CurveKind::Velocity, "VelToolButton", VELOCITY_BUTTONS, VELOCITY_ACTIONS, {"Velocity:", 13, 20, 26, 3}},
    {CurveKind::Controller, "CCToolButton", CHANNEL_BUTTONS, CHANNEL_ACTIONS, {"Value:", 9, 14, 20, 3}},
    {CurveKind::AfterTouch, "ATToolButton", CHANNEL_BUTTONS, CHANNEL_ACTIONS, {"Value:", 9, 20, 26, 3}},
    {CurveKind::PitchBend, "PbendToolButton", BEND_BUTTONS, BEND_ACTIONS, {"Value:", 9, 20, 26, 5}},
};

const KindDesc& desc_of(CurveKind kind) { return KIND_DESCS[static_cast<int>(kind)]; }

// The view the cache of the value before the view was found for.
struct BeforeKey {
  // Address and count show a stream that moved or changed its length, but not an event changed in
  // place; after such a change drop_cache() has to be called.
  const EVENT* events = nullptr;
  std::uint32_t count = 0;
  ticks_t start = 0;
  int track = 0, channel = 0, controller = 0;
  friend bool operator==(const BeforeKey&, const BeforeKey&) = default;
};

// What the held left button is doing: drawing, marking a span of time, or setting the value of the
// open dialog. release() chooses the edit by it.
enum class Drag { None, Pencil, Region, Value };

// One editor's state, made with the window and freed with it.
struct CURVEWIN final : PaletteOwner {
  HWND hwnd;
  const KindDesc* desc = nullptr;
  CurveTarget target;  // track, edit_chan, controller
  TimeAxis time;       // view_start, view_end
  // The last point only closes the one before it: draw_curve() takes the right edge of each step
  // or stem from the next point.
  std::vector<CURVEPOINT> points;
  bool memory_told = false;  // the out-of-memory message of the points is showing
  RECT graph_area, strip_area, axis_area, status_area;
  int graph_h = 1, graph_w = 0;
  PlayCursor cursor;
  // True while paint() works, which keeps move_cursor() from drawing the line in the middle of it.
  bool painting = false;
  int value_dialog = NO_DIALOG;
  // 0 marks regions, 1 is the pencil. It is kept per window because curve_tool_state is shared and
  // is refilled from here when the tools window opens.
  int tool = 1;
  bool palette_open = false;
  std::string value_text, time_text;
  // Empty when before_value has to be found again.
  std::optional<BeforeKey> before_key;
  std::optional<int> before_value;
  Drag drag = Drag::None;
  std::vector<std::uint32_t> columns;  // the pencil's value fractions
  std::vector<bool> drawn;             // the columns the stroke set
  int last_x = 0, last_y = 0;          // the stroke's last point, graph coordinates
  int press = 0, mark = 0;             // a drag's lines: x (region) or y (value)
  // The curve value where the button went down; the shift, scale and limit gestures compare the
  // value under the mouse with it.
  int pressed_value = 0;
  // Made in create() and deleted in destroy().
  HPEN dash_pen;

  void button_pressed(int id) override;
  void button_released(int id) override;
  bool keep_open() const override { return value_dialog != NO_DIALOG; }
  void palette_closed() override;

  CurveKind kind() const { return target.kind; }
  ValueAxis values() const { return {target.kind, graph_h}; }
  Action action(int id) const { return desc->actions[static_cast<std::size_t>(id)]; }
};

// Null when create() failed or destroy() has already run; curve_window_proc() then falls back to
// the default handling.
CURVEWIN* state_of(HWND hwnd) { return reinterpret_cast<CURVEWIN*>(get_window_data(hwnd)); }

// The value dialog open in the program.
HWND value_dlg;


std::string format(const char* pattern, int value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

const char* none_value(const CURVEWIN& c) { return c.desc->status.value_chars == 5 ? "- - -" : "- -"; }
constexpr const char* NONE_TIME = "- - - - - ";

// A track that forces a channel edits that channel.
bool forces_channel(int trk) { return trkinfo[trk].chan != 0; }

// The target counts channels from 0, the title from 1. A velocity title names no channel.
void retitle(const CURVEWIN& c) {
  if (c.kind() == CurveKind::Velocity) retitle_editor(c.hwnd, c.target.track);
  else retitle_editor(c.hwnd, c.target.track, c.target.channel + 1);
}

// ---- geometry and the time layout ---------------------------------------------------------

PlayCursor::Line cursor_line(const CURVEWIN& c) {
  // A position outside the view, or one whose x falls past the right edge, gives an empty line.
  // The comparison is done in 64 bits, before x is narrowed to an int.
  if (curtime < c.time.start() || curtime > c.time.end()) return {};
  const std::int64_t x = c.time.x_of(curtime);
  if (x >= c.graph_w) return {};
  return {c.graph_area.left + static_cast<int>(x), c.graph_area.top, c.graph_area.top + c.graph_h};
}

void move_cursor(CURVEWIN& c) {
  if (!c.painting) c.cursor.move(c.hwnd, cursor_line(c));
}

void lay_out_time(CURVEWIN& c) {
  c.time = TimeAxis::holding(curtime, shown_measures(), c.graph_w);
  move_cursor(c);
}

void resize(CURVEWIN& c, int width, int height) {
  const int w = char_width, lh = line_height, cap = caption();
  const int right = width - get_system_metrics(SM_CXVSCROLL);
  // One and a half text lines stay free below the graph for the measure numbers: with a height of
  // 300, a caption of 20 and lines of 16 the graph gets 300 - 20 - 16 - 8 = 256. The lower limit
  // of 1 keeps graph_h - 1 a valid last row when the window is very small.
  c.graph_h = std::max(height - cap - lh - lh / 2, 1);
  c.graph_w = std::max(right - 6 * w, 0);
  c.graph_area = {6 * w, cap, right, cap + c.graph_h};
  c.strip_area = {6 * w, cap, right, height};
  c.axis_area = {0, cap, 6 * w - 1, cap + c.graph_h};
  c.status_area = {0, 0, right, cap};
  // Comes last because the time axis is scaled to graph_w.
  lay_out_time(c);
}

// A device context for drawing in an area outside a paint: origin at the
// area's corner, clipped to it.
class AreaDc : public WindowDc {
 public:
  AreaDc(HWND hwnd, const RECT& area) : WindowDc(hwnd) {
    set_viewport_org(get(), area.left, area.top);
    // The rectangle starts at 0, 0 because the origin has already been moved to the area's corner;
    // with the two calls the other way round the clip would lie at the window's corner.
    intersect_clip_rect(get(), RECT{0, 0, area.width(), area.height()});
  }
};

// Lines with both end points drawn.
void vline(HDC dc, int x, int y0, int y1) {
  // line_to leaves out its end point, so the line is taken one pixel further: from 10 to 4 it is
  // drawn towards 3 and the last pixel set is 4.
  move_to(dc, x, std::max(y0, y1));
  line_to(dc, x, std::min(y0, y1) - 1);
}
void hline(HDC dc, int x0, int x1, int y) {
  move_to(dc, std::min(x0, x1), y);
  line_to(dc, std::max(x0, x1) + 1, y);
}

int x_of_offset(const CURVEWIN& c, std::uint32_t offset) {
  // An offset counts ticks from the start of the view. The limit is applied in 64 bits, so a point
  // far past the view lands on the right edge instead of overflowing the int.
  return static_cast<int>(std::min<std::int64_t>(c.time.x_of(c.time.start() + offset), c.graph_w));
}

// ---- the points ----------------------------------------------------------------------------

void drop_cache(CURVEWIN& c) { c.before_key.reset(); }

// The view's points (editors/curvedit_rules.h); false, after the message
// (once), when their block cannot be had.
bool build(CURVEWIN& c) {
  const PATINFO& track = patinfo[c.target.track];
  std::optional<int> before;
  // A stepped curve holds its value from one event to the next, so its left edge needs the value
  // in force before the view. That is looked up again only when the key changed. Velocity belongs
  // to single notes and needs none.
  if (c.kind() != CurveKind::Velocity) {
    const BeforeKey key{track.begaddr(), track.num_events(), c.time.start(), c.target.track, c.target.channel,
                        c.target.controller};
    if (c.before_key != key) {
      c.before_value = value_before(c.target, visible_events(track, c.time).first);
      c.before_key = key;
    }
    before = c.before_value;
  }
  try {
    if (curve_allocation_faults.points) throw std::bad_alloc();
    build_points(c.points, c.target, c.time, before);
  } catch (const std::bad_alloc&) {
    // A partly built list must not stay: painting, the readouts and the pencil all read the points
    // and treat an empty list as nothing to show.
    c.points.clear();
    if (!c.memory_told) {
      // Set before the message, so that a paint the message leads to stays quiet. The next build
      // that succeeds arms it again.
      c.memory_told = true;
      out_of_memory();
    }
    return false;
  }
  c.memory_told = false;
  return true;
}

// ---- painting --------------------------------------------------------------------------------

// Dotted measure lines across the graph and the numbers of the measures
// below it, in the graph's (and the strip's) coordinates.
void draw_measures(HDC dc, const CURVEWIN& c, int client_bottom) {
  const HPEN dotted = create_pen(PS_DOT, 1, BLACK);
  select_object(dc, dotted);
  set_bk_mode(dc, OPAQUE);
  set_bk_color(dc, WHITE);
  const int number_y = client_bottom - line_height - c.graph_area.top;
  int previous_x = 0;
  // Goes one round past the last measure to draw the line that closes it. Each round writes the
  // number of the measure to the left of its line: if the view begins with measure 5, k = 1 draws
  // the line where 6 begins and centres "5" before it.
  for (int k = 0; k <= c.time.measures(); ++k) {
    const ticks_t start = k < c.time.measures() ? c.time.measure(k).start : c.time.end() + 1;
    const int x = static_cast<int>(std::min<std::int64_t>(c.time.x_of(start), c.graph_w));
    vline(dc, x, 0, c.graph_h - 1);
    const int number = static_cast<int>(c.time.first_measure()) + k - 1;
    if (k > 0 && (c.time.measures() < MANY_MEASURES || number % 10 == 0)) {
      const std::string text = std::to_string(number);
      text_out(dc, (previous_x + x - get_text_extent(dc, text).cx) / 2, number_y, text);
    }
    previous_x = x;
  }
  // The dotted pen has to be out of the device context before it can be deleted.
  select_object(dc, get_stock_pen(BLACK_PEN));
  delete_object(dotted);
}

// The value axis's ticks and labels, in the axis's coordinates.
void draw_value_axis(HDC dc, const CURVEWIN& c) {
  const ValueAxis axis = c.values();
  const int step = axis.label_step(line_height);
  // With a step of 0 or less the loops below would not end.
  if (step <= 0) return;
  const ValueRange range = value_range(c.kind());
  // The loop stops short of this value, so the highest bend can still get a label, while the other
  // kinds stop below 127.
  const int top = c.kind() == CurveKind::PitchBend ? range.high + 1 : 127;
  const auto label = [&](int v) {
    const int y = axis.y_of(v);
    hline(dc, char_width, 6 * char_width - 1, y);
    // A label stands above its tick line; where there is no room for a text line over it, the tick
    // is drawn alone.
    if (y > line_height) text_out(dc, 0, y - line_height, format(" %3d ", v));
  };
  for (int v = step; v < top; v += step) label(v);
  if (c.kind() == CurveKind::PitchBend)
    for (int v = -step; v >= -(range.high); v -= step) label(v);
}

// The curve, in the graph's coordinates: velocity stems, or steps.
void draw_curve(HDC dc, const CURVEWIN& c) {
  const ValueAxis axis = c.values();
  const int base = axis.y_of(0);
  select_object(dc, get_stock_pen(BLACK_PEN));
  hline(dc, 0, c.graph_w - 1, base);
  if (c.points.empty()) return;
  const bool velocity = c.kind() == CurveKind::Velocity;
  const HBRUSH fill = get_stock_brush(velocity ? GRAY_BRUSH : BLACK_BRUSH);
  int previous_y = base;
  for (std::size_t i = 0; i + 1 < c.points.size(); ++i) {
    const CURVEPOINT& p = c.points[i];
    const int x = x_of_offset(c, p.time), next_x = x_of_offset(c, c.points[i + 1].time);
    const int y = axis.y_of(p.value);
    const bool marked = in_marked_region(c.time.start() + p.time);
    if (velocity) {
      // Marked stems are filled up to the next point. A rectangle leaves out its bottom row, so y
      // + 1 keeps the fill one pixel high when the value lies on the baseline.
      if (marked) fill_rect(dc, RECT{x, y, next_x, std::max(base, y + 1)}, fill);
      vline(dc, x, base, y);
      continue;
    }
    // A bend can lie on either side of the baseline, so top and bottom are sorted first. The fill
    // comes before the lines, which are drawn over it.
    if (marked) fill_rect(dc, RECT{x, std::min(y, base), next_x, std::max(y, base) + 1}, fill);
    hline(dc, x, next_x, y);
    // The first step has nothing to its left to be joined to.
    if (i > 0) vline(dc, x, previous_y, y);
    previous_y = y;
  }
}


void draw_mouse_fields(HDC dc, const CURVEWIN& c) {
  const StatusLayout& s = c.desc->status;
  // Filled up with blanks to the field's width, so that a short text covers what a longer one left
  // behind. The time below is brought to exactly 10 characters for the same reason.
  status_text(dc, s.value_column, c.value_text + std::string(static_cast<std::size_t>(
                                                     std::max(0, s.value_chars - static_cast<int>(c.value_text.size()))), ' '));
  status_text(dc, s.time_column, (c.time_text + std::string(10, ' ')).substr(0, 10));
}

void draw_status(HDC dc, const CURVEWIN& c) {
  select_object(dc, get_stock_font(SYSTEM_FIXED_FONT));
  const StatusLayout& s = c.desc->status;
  status_text(dc, 2, s.label);
  status_text(dc, s.time_label_column, "Time:");
  draw_mouse_fields(dc, c);
  if (c.kind() != CurveKind::Controller) return;
  select_object(dc, get_stock_pen(BLACK_PEN));
  for (const int column : {NAME_FROM, NAME_TO}) vline(dc, column * char_width, 0, c.status_area.bottom - 1);
  // Lies between the two lines: the left edge steps over the first one, and the right edge of a
  // rectangle is not part of it.
  const RECT field{NAME_FROM * char_width + 1, 0, NAME_TO * char_width, c.status_area.bottom};
  set_bk_color(dc, WHITE);
  ext_text_out(dc, (NAME_FROM + 1) * char_width, status_y(), ETO_OPAQUE | ETO_CLIPPED, &field,
               controller_names()[static_cast<std::size_t>(c.target.controller)]);
}

void paint(CURVEWIN& c) {
  PAINTSTRUCT ps;
  const HDC dc = begin_paint(c.hwnd, ps);
  c.painting = true;
  // The cursor line is taken off before anything is drawn and put back at the end, where the
  // position is by then.
  c.cursor.hide(c.hwnd);
  select_object(dc, get_stock_font(SYSTEM_FIXED_FONT));
  select_object(dc, get_stock_pen(BLACK_PEN));
  hline(dc, 0, c.status_area.right - 1, c.graph_area.top);
  const bool built = build(c);
  if (!is_running()) set_scroll_pos(c.hwnd, SB_HORZ, static_cast<int>(c.time.first_measure()));
  // Without points the graph stays blank, but the status strip below is still drawn.
  if (built) {
    set_viewport_org(dc, c.graph_area.left, c.graph_area.top);
    draw_measures(dc, c, get_client_rect(c.hwnd).bottom);
    draw_curve(dc, c);
    set_viewport_org(dc, c.axis_area.left, c.axis_area.top);
    draw_value_axis(dc, c);
    // draw_status() counts from the window's own corner.
    set_viewport_org(dc, 0, 0);
  }
  draw_status(dc, c);
  c.painting = false;
  c.cursor.move(c.hwnd, cursor_line(c));  // hidden: only where it goes
  c.cursor.show(c.hwnd);
  end_paint(c.hwnd, ps);
}

void erase_background(CURVEWIN& c, HDC dc) {
  // Taken off and put back around the fill, so that what the cursor believes to be on the screen
  // agrees with the window.
  c.cursor.hide(c.hwnd);
  fill_rect(dc, get_client_rect(c.hwnd), get_stock_brush(WHITE_BRUSH));
  c.cursor.show(c.hwnd);
}

void repaint_now(CURVEWIN& c) {
  invalidate_rect(c.hwnd, nullptr, true);
  // Paints before it returns, so a caller may go on to the other views with this window already up
  // to date.
  update_window(c.hwnd);
}

// ---- following the song position --------------------------------------------------------------

void follow(CURVEWIN& c) {
  // Inside the view it is enough to move the line; outside, the view is laid out again around the
  // position and everything is painted.
  if (curtime >= c.time.start() && curtime <= c.time.end()) {
    move_cursor(c);
    return;
  }
  lay_out_time(c);
  repaint_now(c);
}

// The position moved by the editor: the indexes follow it, then the view.
void position_moved(CURVEWIN& c) {
  reset_play_indices();
  mark_dirty();
  follow(c);
  redraw_time_readouts();
}

// ---- the readouts -----------------------------------------------------------------------------

void set_mouse_fields(CURVEWIN& c, std::string value, std::string time) {
  // Called for every mouse move, so unchanged texts are not drawn again.
  if (value == c.value_text && time == c.time_text) return;
  c.value_text = std::move(value);
  c.time_text = std::move(time);
  const WindowDc dc(c.hwnd);
  select_object(dc.get(), get_stock_font(SYSTEM_FIXED_FONT));
  draw_mouse_fields(dc.get(), c);
}

void show_readouts(CURVEWIN& c, int x, int y) {
  if (c.points.empty()) return;
  if (!c.graph_area.contains({x, y})) {
    set_mouse_fields(c, none_value(c), NONE_TIME);
    return;
  }
  const int value = c.values().value_at(y - c.graph_area.top);
  // The last columns can stand for ticks beyond the view, hence the limit at its end.
  const ticks_t t = std::min(c.time.tick_of(x - c.graph_area.left), c.time.end());
  set_mouse_fields(c, format(c.desc->status.value_chars == 5 ? "%-5d" : "%-3d", value), format_position(t));
}

// ---- the tools --------------------------------------------------------------------------------

// After an edit of the editor's track: the window at once, then the others.
void edited(CURVEWIN& c) {
  // The cached value may come from an event the edit has just changed, which the key cannot show,
  // so it goes before the repaint builds the points.
  drop_cache(c);
  repaint_now(c);
  refresh_all_views(c.target.track);
}

bool refuse_while_running() {
  if (!is_running()) return false;
  message_beep();
  return true;
}

void close_value_dialog() {
  const HWND dlg = value_dlg;
  // Cleared before the window is destroyed, so that whatever runs meanwhile finds no dialog.
  value_dlg = {};
  if (!is_window(dlg)) return;
  remove_navigation_dialog(dlg);
  destroy_window(dlg);
}

// A tool from a value dialog or its gesture; the tools window closes after
// it, and the dialog with it.
void apply_value_tool(CURVEWIN& c, int which, int a, int b) {
  if (refuse_while_running()) return;
  switch (which) {
    case SHIFT_DIALOG: curve_shift({c.target, a}); break;
    case SCALE_DIALOG: curve_scale({c.target, a}); break;
    case LIMIT_DIALOG: curve_limit({c.target, a, b}); break;
    default: return;
  }
  edited(c);
  // The value dialog goes with the tools window, so a caller must not use the dialog's handle
  // after this.
  close_palette();
}

void apply_tool(CURVEWIN& c, Action action) {
  if (refuse_while_running()) return;
  switch (action) {
    case INVERT: curve_invert(c.target); break;
    case THIN: curve_thin(c.target); break;
    case DELETE: curve_delete(c.target); break;
    case SMOOTH:
      // Nothing changes with no region, too few events or a Cancel.
      if (curve_smooth(c.target) != SmoothResult::Smoothed) return;
      break;
    default: return;
  }
  edited(c);
}

void open_value_dialog(CURVEWIN& c, int which) {
  // There is one value dialog for the whole program, so a second one is refused even when another
  // editor opened the first.
  if (is_window(value_dlg)) {
    message_beep();
    return;
  }
  static constexpr const char* TEMPLATES[] = {"", "SHIFT", "SCALE", "LIMIT"};
  static constexpr DLGPROC PROCS[] = {nullptr, SHIFTDLGPROC, SCALEDLGPROC, LIMITDLGPROC};
  // Set before the dialog is made, so that keep_open() already answers true during its creation;
  // taken back below if it fails.
  c.value_dialog = which;
  // The editor's address travels as the init parameter, and WM_INITDIALOG stores it in the
  // dialog's window data.
  value_dlg = create_dialog(TEMPLATES[which], c.hwnd, PROCS[which], reinterpret_cast<LPARAM>(&c));
  if (!value_dlg) {
    c.value_dialog = NO_DIALOG;
    return;
  }
  add_navigation_dialog(value_dlg);
}

void set_state(int id, bool down) {
  curve_tool_state[static_cast<std::size_t>(id)] = down ? 1 : 0;
  redraw_palette_button(id);
}

void toggle_palette(CURVEWIN& c, int cx, int cy) {
  // Read before closing, because close_palette() can clear the flag through palette_closed().
  const bool had = c.palette_open;
  close_palette();
  if (had) return;
  // The buttons show this editor's tool.
  curve_tool_state.fill(0);
  curve_tool_state[c.tool == 0 ? 0 : 1] = 1;
  PaletteDesc desc;
  desc.button_class = c.desc->button_class;
  desc.buttons = c.desc->buttons;
  desc.columns = 2;
  desc.margin = 2;
  const POINT at = client_to_screen(c.hwnd, {cx + 1, cy + 1});
  c.palette_open = static_cast<bool>(open_palette(c.hwnd, desc, curve_tool_state, c, at));
}

void choose_track(CURVEWIN& c) {
  move_curve_target(c.target, choose_editor_track(c.hwnd, c.target.track));
  retitle(c);
  drop_cache(c);
  repaint_now(c);
}

void choose_channel(CURVEWIN& c) {
  // The dialog counts channels from 1, the target from 0: channel 0 goes in as 1, and an answer of
  // 10 is stored as 9.
  c.target.channel = channel_dialog(c.hwnd, c.target.channel + 1) - 1;
  retitle(c);
  drop_cache(c);
  repaint_now(c);
}

void choose_controller(CURVEWIN& c) {
  c.target.controller = controller_select_dialog(c.hwnd, c.target.controller);
  drop_cache(c);
  repaint_now(c);
}

// The two modes act on the press: the pressed one stays down and the other is raised. The tools
// that do something act in button_released().
void CURVEWIN::button_pressed(int id) {
  switch (action(id)) {
    case SELECT:
      tool = 0;
      set_state(1, false);
      return;
    case PENCIL:
      tool = 1;
      set_state(0, false);
      return;
    case CHANNEL:
      // A track that forces its channel keeps the editor on it.
      if (forces_channel(target.track)) set_state(id, false);
      return;
    default: return;
  }
}

void CURVEWIN::button_released(int id) {
  switch (action(id)) {
    case SELECT:
    case PENCIL: return;
    case TRACK: choose_track(*this); break;
    case LIMIT: open_value_dialog(*this, LIMIT_DIALOG); break;
    case SCALE: open_value_dialog(*this, SCALE_DIALOG); break;
    case SHIFT: open_value_dialog(*this, SHIFT_DIALOG); break;
    case CHANNEL:
      if (!forces_channel(target.track)) choose_channel(*this);
      break;
    case INVERT:
    case SMOOTH:
    case THIN:
    case DELETE: apply_tool(*this, action(id)); break;
  }
  // The acting tools come up again once they are done; the two modes have returned above and stay
  // down.
  set_state(id, false);
}

// Ends the value dialog too, which gives the mouse back to the editor's own tool. Cancel in the
// dialog calls this directly when no tools window is open.
void CURVEWIN::palette_closed() {
  palette_open = false;
  if (value_dialog != NO_DIALOG) close_value_dialog();
  value_dialog = NO_DIALOG;
}

// ---- the mouse --------------------------------------------------------------------------------

struct Cursors {
  HCURSOR arrow = load_cursor(IDC_ARROW);
  HCURSOR pencil = load_cursor("PENCIL");
};
const Cursors& cursors() {
  static const Cursors c;
  return c;
}

// A drag's XOR line of dashes and double dots across the graph: vertical at
// x (a region's end) or horizontal at y (a value gesture).
void xor_line(const CURVEWIN& c, int at) {
  // Drawing the same line a second time gives back what was under it. The functions below move and
  // remove their lines that way, so a line that was drawn has to be drawn exactly once more to go.
  const AreaDc dc(c.hwnd, c.graph_area);
  select_object(dc.get(), c.dash_pen);
  set_rop2(dc.get(), R2_XORPEN);
  set_bk_mode(dc.get(), TRANSPARENT);
  if (c.drag == Drag::Region) vline(dc.get(), at, 0, c.graph_h - 1);
  else hline(dc.get(), 0, c.graph_w - 1, at);
  select_object(dc.get(), get_stock_pen(BLACK_PEN));
}

// The press line, and the line that follows the mouse where it is not on it.
void start_lines(CURVEWIN& c, Drag drag, int at) {
  // Set before the first line, because xor_line() chooses vertical or horizontal by it.
  c.drag = drag;
  c.press = c.mark = at;
  xor_line(c, at);
}
// The second line is there only while it stands apart from the press line, since two on one place
// would cancel out. With the press at 40, a move to 50 draws a line at 50; a move back to 40
// removes it and draws nothing.
void move_line(CURVEWIN& c, int at) {
  if (at == c.mark) return;
  if (c.mark != c.press) xor_line(c, c.mark);
  c.mark = at;
  if (c.mark != c.press) xor_line(c, c.mark);
}
void end_lines(CURVEWIN& c) {
  if (c.mark != c.press) xor_line(c, c.mark);
  xor_line(c, c.press);
  free_mouse();
  // Cleared last, because xor_line() still needs the direction to take the lines off.
  c.drag = Drag::None;
}

// The gesture's values in the open dialog.
void show_gesture(const CURVEWIN& c) {
  const int pressed = c.pressed_value, under = c.values().value_at(c.mark);
  switch (c.value_dialog) {
    case SHIFT_DIALOG: send_message(value_dlg, WM_COMMAND, CMD_SET_VALUE, shift_gesture(pressed, under)); return;
    case SCALE_DIALOG:
      // A press at value 0 gives no percentage, and the dialog then keeps the one it shows.
      if (const std::optional<int> p = scale_gesture(pressed, under)) send_message(value_dlg, WM_COMMAND, CMD_SET_VALUE, *p);
      return;
    case LIMIT_DIALOG: send_message(value_dlg, WM_COMMAND, CMD_SET_LIMITS, make_lparam(pressed, under)); return;
    default: return;
  }
}

// The columns a stroke set, drawn from the baseline to their value with
// white above.
void draw_columns(CURVEWIN& c, ColumnRange range) {
  const ValueAxis axis = c.values();
  const int base = axis.y_of(0);
  c.cursor.hide(c.hwnd);
  {
    const AreaDc dc(c.hwnd, c.graph_area);
    const HPEN white = create_pen(PS_SOLID, 1, WHITE);
    for (int x = range.first; x <= range.last; ++x) {
      select_object(dc.get(), white);
      vline(dc.get(), x, 0, c.graph_h - 1);
      // Selected again in every round, so the white pen is no longer in use when it is deleted
      // after the loop.
      select_object(dc.get(), get_stock_pen(BLACK_PEN));
      vline(dc.get(), x, base, axis.y_of_fraction(c.columns[static_cast<std::size_t>(x)]));
    }
    delete_object(white);
  }
  c.cursor.show(c.hwnd);
}

void pencil_press(CURVEWIN& c, int x, int y) {
  // The stroke starts from the curve as the track has it now, not from the points of the last
  // paint.
  build(c);
  // Velocity can only be drawn onto notes that are there, so an empty view starts no stroke; the
  // stepped kinds can be drawn into an empty one.
  if (c.graph_w <= 0 || (c.kind() == CurveKind::Velocity && c.points.empty())) return;
  try {
    if (curve_allocation_faults.columns) throw std::bad_alloc();
    c.columns = pencil_columns(c.points, c.kind(), c.time.end() - c.time.start(), c.graph_w);
    c.drawn.assign(c.columns.size(), false);
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return;
  }
  // Set only after both blocks were had, so a failed allocation leaves no drag behind. The press
  // itself sets no column; the first move does.
  c.drag = Drag::Pencil;
  c.last_x = x;
  c.last_y = y;
  set_capture(c.hwnd);
}

void pencil_move(CURVEWIN& c, int x, int y) {
  // Takes the last point as well as the new one, so the columns passed over between two mouse
  // messages are set too. The range that comes back is what has to be redrawn.
  const ColumnRange set = stroke_columns(c.columns, c.values(), c.last_x, c.last_y, x, y);
  for (int i = set.first; i <= set.last; ++i) c.drawn[static_cast<std::size_t>(i)] = true;
  draw_columns(c, set);
  c.last_x = x;
  c.last_y = y;
}

void pencil_release(CURVEWIN& c) {
  release_capture();
  c.drag = Drag::None;
  // Stays 0 when memory runs out, and the plain repaint below then shows the track again in place
  // of the stroke.
  int done = 0;
  try {
    std::vector<int> values(c.columns.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int v = fraction_value(c.kind(), c.columns[i]);
      // Velocity passes on only the columns the stroke touched. The stepped kinds pass a value for
      // each column, which away from the stroke is the one taken from the curve at the press.
      values[i] = c.kind() == CurveKind::Velocity && !c.drawn[i] ? NOT_DRAWN : v;
    }
    if (c.kind() == CurveKind::Velocity) done = velocity_stroke({c.target.track, c.time.start(), c.time.end(), std::move(values)});
    else done = curve_stroke({c.target, c.time.start(), c.time.end(), std::move(values)});
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  c.columns.clear();
  c.drawn.clear();
  if (done) edited(c);
  else repaint_now(c);
}

void region_release(CURVEWIN& c, bool shift) {
  const int first = c.press, second = c.mark;
  end_lines(c);
  ticks_t a = c.time.tick_of(first);
  ticks_t b = std::min(c.time.tick_of(second), c.time.end());
  // With Shift held the new region joins those already marked.
  if (!shift) clear_regions();
  // A drag to the left gives the later time first.
  if (a > b) std::swap(a, b);
  add_region(a, b);
  repaint_now(c);
  notify_redraw(c.hwnd, -1, false);
}

void value_release(CURVEWIN& c) {
  const int pressed = c.pressed_value, under = c.values().value_at(c.mark);
  end_lines(c);
  switch (c.value_dialog) {
    case SHIFT_DIALOG: apply_value_tool(c, SHIFT_DIALOG, shift_gesture(pressed, under), 0); return;
    case SCALE_DIALOG:
      // A gesture from value 0 has no ratio: nothing is applied, the dialog stays.
      if (const std::optional<int> p = scale_gesture(pressed, under)) apply_value_tool(c, SCALE_DIALOG, *p, 0);
      else message_beep();
      return;
    case LIMIT_DIALOG: apply_value_tool(c, LIMIT_DIALOG, pressed, under); return;
    default: return;
  }
}

void press(CURVEWIN& c, int x, int y) {
  if (is_running()) return;
  if (c.kind() == CurveKind::Controller && y < c.status_area.bottom && x >= NAME_FROM * char_width &&
      x < NAME_TO * char_width) {
    choose_controller(c);
    return;
  }
  if (!c.graph_area.contains({x, y})) return;
  const int gx = x - c.graph_area.left, gy = y - c.graph_area.top;
  // An open value dialog takes the mouse from the pencil: a drag then sets the dialog's value,
  // whichever tool is chosen.
  if (c.value_dialog == NO_DIALOG && c.tool == 1) {
    pencil_press(c, gx, gy);
    return;
  }
  // A line drag is held inside the graph until end_lines() frees the mouse. A pencil stroke only
  // captures it and may run out of the graph, where mouse_move() draws nothing.
  set_capture(c.hwnd);
  confine_mouse(c.hwnd, c.graph_area);
  if (c.value_dialog != NO_DIALOG) {
    c.pressed_value = c.values().value_at(gy);
    start_lines(c, Drag::Value, gy);
  } else {
    start_lines(c, Drag::Region, gx);
  }
}

void mouse_move(CURVEWIN& c, int x, int y) {
  set_cursor(c.tool == 1 && c.value_dialog == NO_DIALOG ? cursors().pencil : cursors().arrow);
  show_readouts(c, x, y);
  // Keeps a drag's line on the graph; with no width the column is 0.
  const int gx = std::clamp(x - c.graph_area.left, 0, std::max(c.graph_w - 1, 0));
  const int gy = std::clamp(y - c.graph_area.top, 0, c.graph_h - 1);
  switch (c.drag) {
    case Drag::Region: move_line(c, gx); return;
    case Drag::Value:
      move_line(c, gy);
      // After the line has moved, because the gesture reads its value from c.mark.
      show_gesture(c);
      return;
    case Drag::Pencil:
      if (c.graph_area.contains({x, y})) pencil_move(c, x - c.graph_area.left, y - c.graph_area.top);
      return;
    case Drag::None: return;
  }
}

void release(CURVEWIN& c, WPARAM keys) {
  // A button released without a drag of this window changes nothing.
  if (get_capture() != c.hwnd || c.drag == Drag::None) return;
  if (is_running()) {
    // The transport started during the drag: it ends, changing nothing.
    if (c.drag == Drag::Pencil) release_capture();
    else end_lines(c);
    c.drag = Drag::None;
    repaint_now(c);
    return;
  }
  switch (c.drag) {
    case Drag::Pencil: pencil_release(c); return;
    case Drag::Region: region_release(c, (keys & MK_SHIFT) != 0); return;
    case Drag::Value: value_release(c); return;
    case Drag::None: return;
  }
}

// ---- the keyboard ---------------------------------------------------------------------------

// The event at curevent of the track, when the keys may act on it: of the
// curve's kind and, for velocity and for Delete, starting at the song
// position.
std::optional<std::uint32_t> key_event(const CurveTarget& t, bool at_position) {
  const PATINFO& track = patinfo[t.track];
  const std::uint32_t index = curevent[t.track];
  // Leaves out the last event of the track. The 1 is added on the left because num_events() - 1
  // would wrap to a huge number for an empty track.
  if (index + 1 >= track.num_events()) return std::nullopt;
  const EVENT& e = track.begaddr()[index];
  if (!is_curve_kind_event(t, e)) return std::nullopt;
  if ((at_position || t.kind == CurveKind::Velocity) && e.time != curtime) return std::nullopt;
  return index;
}

void edit_current(CURVEWIN& c) {
  const std::optional<std::uint32_t> index = key_event(c.target, false);
  if (!index) {
    message_beep();
    return;
  }
  // Without a change from the dialog, the song's flag, the cache and the views stay as they are.
  // The -1 refreshes for all tracks.
  if (edit_event_dialog(c.hwnd, c.target.track, *index)) {
    song_changed = true;
    drop_cache(c);
    refresh_all_views(-1);
  }
}

void delete_current(CURVEWIN& c) {
  const std::optional<std::uint32_t> index = key_event(c.target, true);
  // The deletion can refuse an event as well; both cases beep and leave the window as it is.
  if (!index || !delete_curve_event(c.target, *index)) {
    message_beep();
    return;
  }
  edited(c);
}

void step(CURVEWIN& c, bool forward) {
  const std::uint32_t from = curevent[c.target.track];
  const std::optional<std::uint32_t> target =
      forward ? next_curve_event(c.target, from) : previous_curve_event(c.target, from);
  if (!target) return;
  const EVENT e = patinfo[c.target.track].begaddr()[*target];
  curtime = e.time;
  // Several events can share one tick, so the time alone does not say which is meant. Making this
  // index the current one lets the next step go on from exactly here.
  make_index_current(c.target.track, *target);
  if (c.kind() == CurveKind::Velocity)
    preview_note(c.target.track, e, static_cast<std::uint8_t>(trkinfo[c.target.track].port));
  follow(c);
  redraw_time_readouts();
}

void key_down(CURVEWIN& c, int vk) {
  const bool stopped = !is_running();
  switch (vk) {
    case VK_RETURN:
      if (stopped) edit_current(c);
      return;
    case VK_DELETE:
      if (stopped) delete_current(c);
      return;
    case VK_PRIOR:
    case VK_NEXT:
      if (!stopped) return;
      if (vk == VK_PRIOR) measure_back(edit_measures);
      else measure_forward(edit_measures);
      position_moved(c);
      return;
    case VK_HOME:
      // Home is passed on while the song plays too; only when it is stopped does the editor bring
      // the indexes and the view after it.
      go_to_start();
      if (stopped) position_moved(c);
      return;
    case VK_LEFT:
    case VK_RIGHT:
      if (stopped) step(c, vk == VK_RIGHT);
      return;
    case VK_ADD: zoom_in(); return;
    case VK_SUBTRACT: zoom_out(); return;
    default: transport_key_down(vk); return;
  }
}

// ---- scrolling -------------------------------------------------------------------------------

void horizontal_scroll(CURVEWIN& c, int code, int thumb) {
  const ScrollStep step = scroll_song_position(code, thumb, c.time.first_measure());
  if (step.kind == ScrollStep::Line) {
    // Builds the view from the measure the step names, where lay_out_time() would build it around
    // the song position.
    c.time = TimeAxis::from_measure(step.first, shown_measures(), c.graph_w);
    repaint_now(c);
    notify_position(c.hwnd, -1);
    redraw_time_readouts();
  } else if (step.kind == ScrollStep::Moved) {
    lay_out_time(c);
    repaint_now(c);
    position_moved(c);
  }
}

// ---- the value dialogs -----------------------------------------------------------------------

struct Field {
  int id, up, down;
  ValueRange range;
};

// The fields of dialog `which` for an editor of `kind`, with the ranges
// their OK and their spin arrows keep to.
std::vector<Field> fields_of(int which, CurveKind kind) {
  switch (which) {
    case SHIFT_DIALOG: return {{AMOUNT_FIELD, AMOUNT_UP, AMOUNT_DOWN, SHIFT_RANGE}};
    case SCALE_DIALOG: return {{AMOUNT_FIELD, AMOUNT_UP, AMOUNT_DOWN, SCALE_SPIN}};
    case LIMIT_DIALOG:
      // The upper bound comes first, and value_dialog_ok() relies on that order.
      return {{UPPER_FIELD, UPPER_UP, UPPER_DOWN, value_range(kind)}, {LOWER_FIELD, LOWER_UP, LOWER_DOWN, value_range(kind)}};
    default: return {};
  }
}

void init_value_dialog(HWND dlg, int which, CurveKind kind) {
  switch (which) {
    case SHIFT_DIALOG: set_dlg_item_int(dlg, AMOUNT_FIELD, 0); return;
    case SCALE_DIALOG: set_dlg_item_int(dlg, AMOUNT_FIELD, 100); return;
    case LIMIT_DIALOG:
      set_dlg_item_int(dlg, UPPER_FIELD, value_range(kind).high);
      // Velocity's lower bound starts at 0, which its OK refuses: it is raised first.
      set_dlg_item_int(dlg, LOWER_FIELD, kind == CurveKind::Velocity ? 0 : value_range(kind).low);
      return;
    default: return;
  }
}

// OK: the fields checked ("Out of Range.", the dialog staying), then the
// tool, after which the tools window closes and takes the dialog along.
void value_dialog_ok(HWND dlg, CURVEWIN& c, int which) {
  int values[2] = {0, 0};
  const std::vector<Field> fields = fields_of(which, c.kind());
  // All fields are checked before the tool runs. The first one that is wrong gets the focus with
  // its whole text selected, ready to be typed over.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    bool ok = false;
    const int v = get_dlg_item_int(dlg, fields[i].id, &ok);
    // Scale takes any percentage typed; its range is the spin arrows' only.
    const bool checked = which != SCALE_DIALOG;
    if (!ok || (checked && (v < fields[i].range.low || v > fields[i].range.high))) {
      message_box(MSG_OUT_OF_RANGE);
      set_focus(get_dlg_item(dlg, fields[i].id));
      send_dlg_item_message(dlg, fields[i].id, EM_SETSEL, 0, -1);
      return;
    }
    values[i] = v;
  }
  // Limit's fields are upper, then lower.
  if (which == LIMIT_DIALOG) apply_value_tool(c, which, values[1], values[0]);
  else apply_value_tool(c, which, values[0], 0);
}

void spin(HWND dlg, const Field& f, int direction) {
  bool ok = false;
  const int v = get_dlg_item_int(dlg, f.id, &ok);
  // A field that holds no number is left alone.
  if (!ok) return;
  const int by = get_key_state(VK_SHIFT) < 0 ? 10 : 1;
  // Shift steps by 10. A result outside the range is pulled to its end: 995 in Scale goes up to
  // 1000 with Shift, and a typed 1500 also becomes 1000 at the next arrow.
  set_dlg_item_int(dlg, f.id, std::clamp(v + direction * by, f.range.low, f.range.high));
}

LRESULT value_dialog_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp, int which) {
  switch (msg) {
    case WM_INITDIALOG:
      // Stored before the fields are filled, so that a command caused by filling them finds the
      // editor.
      set_window_data(dlg, lp);
      init_value_dialog(dlg, which, reinterpret_cast<CURVEWIN*>(lp)->kind());
      return 1;
    case WM_COMMAND: {
      CURVEWIN* c = reinterpret_cast<CURVEWIN*>(get_window_data(dlg));
      // Commands can arrive before WM_INITDIALOG has stored the editor.
      if (!c) return 0;
      const int id = loword(wp);
      if (id == CMD_SET_VALUE) {
        set_dlg_item_int(dlg, AMOUNT_FIELD, static_cast<int>(lp));
        return 1;
      }
      if (id == CMD_SET_LIMITS) {
        // show_gesture() packs the pressed value into the low word and the one under the mouse
        // into the high word. Each is read back as a signed 16-bit number, since bend values can
        // be negative.
        set_dlg_item_int(dlg, LOWER_FIELD, static_cast<std::int16_t>(loword(static_cast<std::uintptr_t>(lp))));
        set_dlg_item_int(dlg, UPPER_FIELD, static_cast<std::int16_t>(hiword(static_cast<std::uintptr_t>(lp))));
        return 1;
      }
      for (const Field& f : fields_of(which, c->kind())) {
        if (id == f.up || id == f.down) {
          spin(dlg, f, id == f.up ? 1 : -1);
          return 1;
        }
      }
      if (id == win::IDOK) {
        // When the tool has run, the dialog is closed by the time this returns.
        value_dialog_ok(dlg, *c, which);
        return 1;
      }
      if (id == win::IDCANCEL) {
        // The tools window closes, and the dialog with it; nothing changes.
        if (c->palette_open) close_palette();
        else c->palette_closed();
        return 1;
      }
      return 0;
    }
    default: return 0;
  }
}

// ---- the window's life -------------------------------------------------------------------------

bool create(HWND hwnd, CurveKind kind) {
  // A false result leaves no state on the window, and curve_window_proc() then gives it default
  // handling.
  if (curve_allocation_faults.record) return false;
  std::unique_ptr<CURVEWIN> c(new (std::nothrow) CURVEWIN);
  if (!c) return false;
  c->hwnd = hwnd;
  c->desc = &desc_of(kind);
  c->target.kind = kind;
  move_curve_target(c->target, curve_editor_track());
  c->value_text = none_value(*c);
  c->time_text = NONE_TIME;
  c->dash_pen = create_pen(PS_DASHDOTDOT, 1, WHITE);
  curve_tool_state.fill(0);
  // Agrees with CURVEWIN::tool, which starts as the pencil.
  curve_tool_state[1] = 1;
  set_scroll_range(hwnd, SB_HORZ, 1, LAST_MEASURE);
  // The graph has no width yet; resize() lays the time out again when WM_SIZE brings one.
  lay_out_time(*c);
  // The window owns the record from here on, and destroy() deletes it.
  set_window_data(hwnd, reinterpret_cast<LPARAM>(c.release()));
  return true;
}

// The order matters. The tools window calls back into the record when it closes and the value
// dialog holds its address, so both go first; then the window data is cleared, so that a later
// message finds no editor, and only then is the record freed.
void destroy(HWND hwnd, CURVEWIN* c) {
  if (c->palette_open) close_palette();
  if (c->value_dialog != NO_DIALOG) close_value_dialog();
  set_window_data(hwnd, 0);
  delete_object(c->dash_pen);
  delete c;
}

// The refresh commands' rule: for this track or for all (-1).
bool concerns(const CURVEWIN& c, LPARAM value) {
  // The track is the signed low word, so 0xFFFF reads as -1. The high word is kept out because
  // CMD_REDRAW uses it for a flag of its own.
  const int trk = static_cast<std::int16_t>(loword(static_cast<std::uintptr_t>(value)));
  return trk == -1 || trk == c.target.track;
}

void command(CURVEWIN& c, int id, LPARAM value) {
  switch (id) {
    case CMD_POSITION_CHANGED:
      // Here the whole value is the track, unlike the commands that go through concerns().
      if (static_cast<int>(value) == -1 || static_cast<int>(value) == c.target.track) follow(c);
      return;
    case CMD_REDRAW:
      if (!concerns(c, value)) return;
      retitle(c);
      drop_cache(c);
      // A high word other than 0 asks for the time to be laid out again, not just for a repaint.
      if (hiword(static_cast<std::uintptr_t>(value)) != 0) lay_out_time(c);
      invalidate_rect(c.hwnd, nullptr, true);
      return;
    case CMD_TRACK_RENAMED:
      if (concerns(c, value)) retitle(c);
      return;
    // Only the cached value is given up; the next paint looks it up in the new stream.
    case CMD_STREAM_REBUILT: drop_cache(c); return;
    case CMD_FOLLOW_TRACK:
      // The track is the low byte, and a number past the last track is ignored, since it would
      // index outside the track tables.
      if ((value & 0xFF) >= MAXTRACKS) return;
      move_curve_target(c.target, static_cast<int>(value & 0xFF));
      retitle(c);
      drop_cache(c);
      invalidate_rect(c.hwnd, nullptr, true);
      return;
    default: return;
  }
}

LRESULT curve_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, CurveKind kind) {
  if (msg == WM_CREATE) {
    // The window opens even when its record could not be made; it then has no state, and the
    // messages that follow take the default way below.
    if (create(hwnd, kind)) retitle(*state_of(hwnd));
    return 0;
  }
  CURVEWIN* c = state_of(hwnd);
  if (!c) {
    if (msg == WM_DESTROY) unregister_window(hwnd);
    return def_mdi_child_proc(hwnd, msg, wp, lp);
  }
  switch (msg) {
    case WM_SIZE:
      resize(*c, point_x(lp), point_y(lp));
      retitle(*c);
      // The MDI default procedure has to see size changes too, so the message goes on to it.
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(lp)->min_track.y += caption() + 4 * line_height;
      return 0;
    case WM_ERASEBKGND: erase_background(*c, HDC{static_cast<std::uint32_t>(wp)}); return 1;
    case WM_PAINT: paint(*c); return 0;
    case WM_MDIACTIVATE:
      if (wp) {
        keyboard_window = hwnd;
        set_focus(hwnd);
      }
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_KEYDOWN: key_down(*c, static_cast<int>(wp)); return 0;
    case WM_COMMAND: command(*c, loword(wp), lp); return 0;
    case WM_HSCROLL: horizontal_scroll(*c, loword(wp), static_cast<std::int16_t>(hiword(wp))); return 0;
    case WM_LBUTTONDOWN: press(*c, point_x(lp), point_y(lp)); return 0;
    case WM_MOUSEMOVE: mouse_move(*c, point_x(lp), point_y(lp)); return 0;
    case WM_LBUTTONUP: release(*c, wp); return 0;
    case WM_RBUTTONDOWN:
      if (!is_running()) toggle_palette(*c, point_x(lp), point_y(lp));
      return 0;
    case WM_DESTROY:
      // The record is gone after this, so the lines below use the handle alone.
      destroy(hwnd, c);
      unregister_window(hwnd);
      // Another window may have taken the keyboard since, and then it keeps it.
      if (keyboard_window == hwnd) keyboard_window = HWND{};
      return 0;
    default: return def_mdi_child_proc(hwnd, msg, wp, lp);
  }
}

}  // namespace

// Each window class has a procedure of its own, which is how the kind gets in. It is used at
// WM_CREATE; from then on the record holds it.
LRESULT VELOCITYWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return curve_window_proc(hwnd, msg, wp, lp, CurveKind::Velocity);
}
LRESULT CONTROLLERWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return curve_window_proc(hwnd, msg, wp, lp, CurveKind::Controller);
}
LRESULT AFTERTOUCHWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return curve_window_proc(hwnd, msg, wp, lp, CurveKind::AfterTouch);
}
LRESULT PITCHBENDWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return curve_window_proc(hwnd, msg, wp, lp, CurveKind::PitchBend);
}

LRESULT SHIFTDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) { return value_dialog_proc(dlg, msg, wp, lp, SHIFT_DIALOG); }
LRESULT SCALEDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) { return value_dialog_proc(dlg, msg, wp, lp, SCALE_DIALOG); }
LRESULT LIMITDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) { return value_dialog_proc(dlg, msg, wp, lp, LIMIT_DIALOG); }

// The handle can outlast its window, so it is checked before it is handed out.
HWND value_dialog_window() { return is_window(value_dlg) ? value_dlg : HWND{}; }

bool curve_editor_view(HWND hwnd, CurveEditorView& view) {
  // The class is checked before the window data is read, because in a window of another class that
  // data would not be a CURVEWIN.
  const std::string cls = get_class_name(hwnd);
  if (cls != "Velocity" && cls != "Controller" && cls != "AfterTouch" && cls != "PitchBend") return false;
  const CURVEWIN* c = state_of(hwnd);
  if (!c) return false;
  view.target = c->target;
  view.tool = c->tool;
  view.value_dialog = c->value_dialog;
  view.palette_open = c->palette_open;
  view.time = c->time;
  view.values = c->values();
  view.graph = c->graph_area;
  view.points = c->points;
  view.value_text = c->value_text;
  view.time_text = c->time_text;
  // -1 says that the cursor line is not drawn.
  view.cursor_x = c->cursor.drawn() ? c->cursor.line().x : -1;
  return true;
}

}  // namespace orv

/*
 * Runs a piano-roll window that shows one track's notes and lets them be heard, entered, dragged,
 * deleted and stepped through. The window procedure fetches the NOTEWIN stored with the window and
 * hands it to a handler for the message. Handlers edit the track through the insert, move, resize
 * and delete calls, then set curtime and curevent, and follow brings the view after them. Drawing
 * and hit tests work on a cache of note boxes that holds event indexes, so it must be rebuilt
 * after an edit before its indexes are used again. Pixel work is in note-area coordinates, while
 * invalidating and mouse confinement need client coordinates.
 */
#include "editors/noteedit.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "edit/notes.h"
#include "edit/region.h"
#include "editors/editwin.h"
#include "editors/noteedit_rules.h"
#include "engine/port.h"
#include "engine/record.h"
#include "engine/transport.h"
#include "platform/window/draw.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "shell/eventdlg.h"
#include "shell/orvanta.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/names.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "views/palette.h"
#include "views/playcursor.h"
#include "views/timeaxis.h"
#include "views/transport.h"

namespace orv {

// The pressed state of the palette's buttons, shared by the note editors. The settings themselves
// live in each NOTEWIN, and show_settings copies them here just before a palette opens.
std::array<std::int16_t, NOTE_TOOL_BUTTONS> tool_state{};
// While true, create gives up before it allocates, which leaves a window without state.
bool note_editor_fails_allocation = false;

namespace {

using namespace win;

// These two equal BTN_FULL and BTN_HALF_LENGTH (16 and 17), but the code compares articulation
// with these names and never uses it as a button index.
constexpr int FULL_LENGTH = 16;
constexpr int HALF_LENGTH = 17;
constexpr int DRAG_GROWTH = 10;  // pixels around an old rectangle repainted after a drag
constexpr std::uint8_t AUDITION_VELOCITY = 64;

constexpr COLORREF BLACK = rgb(0, 0, 0);
constexpr COLORREF WHITE = rgb(255, 255, 255);
constexpr COLORREF GRAY = rgb(128, 128, 128);

// The order is a contract: a value indexes both NOTE_TOOLS and tool_state. The seven note values
// must stay adjacent and in NoteValue's order, because value_of subtracts BTN_WHOLE: BTN_QUARTER
// is 8, so it gives 8 - 6 = 2.
enum ToolButton : int {
  BTN_SELECT,
  BTN_PENCIL,
  BTN_TRACK,
  BTN_CHANNEL,
  BTN_VELOCITY,
  BTN_SNAP,
  BTN_WHOLE,
  BTN_HALF,
  BTN_QUARTER,
  BTN_EIGHTH,
  BTN_SIXTEENTH,
  BTN_THIRTY_SECOND,
  BTN_SIXTY_FOURTH,
  BTN_STEP,
  BTN_DOTTED,
  BTN_TRIPLET,
  BTN_FULL,
  BTN_HALF_LENGTH,
  BTN_KEEP,
};

// The labels are characters of the notation font (resources/fonts/README.md).
constexpr PaletteButton NOTE_TOOLS[NOTE_TOOL_BUTTONS] = {
    {'T'}, {'S'}, {'N'}, {'9'}, {'8'}, {'0'}, {'6'}, {'5'}, {'1'}, {'2'},
    {'3'}, {'4'}, {'O'}, {'K'}, {'7'}, {'Q'}, {'A'}, {'B'}, {'C'},
};

// One note editor's state, made with the window and freed with it.
struct NOTEWIN final : PaletteOwner {
  HWND hwnd;
  int track = 0;
  // pencil_drag holds from a pencil press to its release, even when the press inserted a note.
  // resizing or moving is set besides it when the press grabbed an existing note.
  bool pencil_drag = false, resizing = false, moving = false, region_drag = false;
  // Entries of boxes that are filled; cached() spans exactly these.
  int box_count = 0;
  bool crowded = false;  // more notes in the view than the cache holds
  PitchAxis pitch;       // key_h, black_h, low_octave, octaves
  // The pencil's velocity and channel are kept per track, so changing the editor's track brings
  // back that track's own pair. The channel is stored as 0..15 and shown as 1..16.
  std::array<std::uint8_t, MAXTRACKS> pencil_vel{};
  std::array<std::uint8_t, MAXTRACKS> pencil_chan{};
  // A place in boxes, not an event index; -1 when the current event has no box in the cache.
  int cur_box = -1;
  // Where the pointer was at the last step of a pencil drag, in note-area coordinates.
  POINT last{-1, -1};
  // The pointer's distance from the grabbed rectangle's left and top edges, fixed at the press so
  // the note does not jump under the pointer.
  int grab_dx = 0, grab_dy = 0;
  std::uint32_t drag_index = 0;  // the note-on being dragged
  HPEN dot_pen;
  std::unique_ptr<NOTEBOX[]> boxes;
  TimeAxis time;          // first_measure, view_start, view_end, scale
  // The fixed end and the moving end of a region drag, in note-area pixels; region_x2 may lie left
  // of region_x1.
  int region_x1 = 0, region_x2 = 0;
  RECT note_area, paint_area, keyboard_area, corner_area, status_area;
  RECT drag_rect;         // the focus rectangle being dragged, note-area coordinates
  RECT drag_from;         // the rectangle of the note when the drag began
  // Measure and beat lengths as draw_grid last drew them, so that the next paint can tell whether
  // the grid lines have moved.
  std::array<ticks_t, MOST_MEASURES> meter_tpm{}, meter_tpb{};
  // erased tells paint that the background is already white, so old notes need no wiping. painting
  // makes move_cursor hold still during a paint.
  bool erased = false, painting = false;
  int tool = 1;
  int length_button = BTN_QUARTER;
  bool snap = true, dotted = false, triplet = false;
  bool palette_open = false;
  int cursor_x = -1;
  PlayCursor cursor;
  std::string mouse_pitch_text = "- - ";
  std::string mouse_time_text = "- - - - - ";
  // The pitch last sounded while a note was dragged, so that a pointer moving within one row does
  // not sound it again.
  int audition_pitch = -1;
  bool step_mode = false;
  // Step-entry keys now down; the song position advances when this falls back to 0.
  int keys_held = 0;
  bool keep_palette = false;
  int articulation = FULL_LENGTH;

  void button_pressed(int id) override;
  void button_released(int id) override;
  bool keep_open() const override { return keep_palette; }
  void palette_closed() override { palette_open = false; }

  int nh() const { return pitch.nh(); }
  int width() const { return note_area.right - note_area.left; }
  std::span<NOTEBOX> cached() { return {boxes.get(), static_cast<std::size_t>(box_count)}; }
};

// Null when create failed, and again once destroy has begun, so a caller must test it first.
NOTEWIN* state_of(HWND hwnd) { return reinterpret_cast<NOTEWIN*>(get_window_data(hwnd)); }


// The buffer bounds the result: a text longer than 31 characters is cut, not overrun.
std::string format(const char* pattern, int value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}
std::string format(const char* pattern, const std::string& value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value.c_str());
  return text;
}

// The cursors, loaded once.
struct Cursors {
  HCURSOR arrow = load_cursor(IDC_ARROW);
  HCURSOR pencil = load_cursor("PENCIL");
  HCURSOR hand = load_cursor("HAND");
  HCURSOR left_arrow = load_cursor("LEFTARROW");
  HCURSOR hotspot = load_cursor("HOTSPOTC");
};
// Loading waits for the first call, through the function's static, instead of happening at program
// start.
const Cursors& cursors() {
  static const Cursors c;
  return c;
}

// ---- geometry and the time layout ----------------------------------------------------------

// Where the play cursor goes: the pixel of curtime, -1 outside the view.
int cursor_position(const TimeAxis& time) { return time.shows(curtime) ? static_cast<int>(time.x_of(curtime)) : -1; }

// The cursor's pixel depends on the scale and start of the view, so it is computed again with
// every new layout made here.
void lay_out_time(NOTEWIN& n) {
  n.time = TimeAxis::holding(curtime, shown_measures(), n.width());
  n.cursor_x = cursor_position(n.time);
}

// The rectangles that follow from the keyboard's height.
void derive_areas(NOTEWIN& n) {
  // The axis comes first because nh() reads it. Both areas then end at the height the axis
  // reports, which may differ from the height passed in.
  n.pitch = PitchAxis::of(n.keyboard_area.bottom - n.keyboard_area.top, n.pitch.octaves, n.pitch.low_octave);
  n.note_area.bottom = n.note_area.top + n.nh();
  n.keyboard_area.bottom = n.note_area.bottom;
  // The extra column holds the last measure line, which clamped_x can put at x = width. The extra
  // rows reach the grid's lowest line at nh + line_height + 3, since a rectangle's bottom is
  // exclusive.
  n.paint_area = {n.note_area.left, n.note_area.top, n.note_area.right + 1, n.note_area.bottom + line_height + 4};
  n.corner_area = {0, n.note_area.bottom + 1, n.note_area.left - 1, n.paint_area.bottom};
  n.status_area = {0, 0, get_client_rect(n.hwnd).right, caption()};
}

// The order matters: the number of octaves limits the lowest one, and both feed derive_areas. The
// time layout comes last because it needs the new width.
void resize(NOTEWIN& n, int width, int height) {
  const int w = char_width;
  n.keyboard_area = {0, caption(), 6 * w, height - line_height - 3};
  n.pitch.octaves = octaves_for(n.keyboard_area.bottom);
  set_scroll_range(n.hwnd, SB_VERT, 0, OCTAVE_COUNT - n.pitch.octaves);
  // A taller window shows more octaves, so the lowest may have to come down to keep the top of the
  // view within OCTAVE_COUNT.
  n.pitch.low_octave = std::min(n.pitch.low_octave, OCTAVE_COUNT - n.pitch.octaves);
  // The bottom passed here is the old one; derive_areas replaces it.
  n.note_area = {6 * w, caption(), width, n.note_area.bottom};
  derive_areas(n);
  lay_out_time(n);
}

// Needed wherever a note-area rectangle goes to invalidate_rect or confine_mouse.
RECT to_client(const NOTEWIN& n, RECT r) {
  return {r.left + n.note_area.left, r.top + n.note_area.top, r.right + n.note_area.left, r.bottom + n.note_area.top};
}

RECT rect_of(const Box& b) { return {b.left, b.top, b.right, b.bottom}; }

// A device context of the window for drawing in the note area outside a
// paint: origin at the note area's corner, clipped to it.
class NoteAreaDc : public WindowDc {
 public:
  // The origin is moved first because the clip rectangle is given in logical coordinates, which
  // the new origin turns into note-area ones.
  explicit NoteAreaDc(const NOTEWIN& n) : WindowDc(n.hwnd) {
    set_viewport_org(get(), n.note_area.left, n.note_area.top);
    intersect_clip_rect(get(), RECT{0, 0, n.width(), n.nh()});
  }
};

// ---- the play cursor -------------------------------------------------------------------------

// The line of the play cursor at cursor_x, none outside the view.
PlayCursor::Line cursor_line(const NOTEWIN& n) {
  if (n.cursor_x < 0 || n.cursor_x >= n.width()) return {};
  return {n.note_area.left + n.cursor_x, n.note_area.top, n.note_area.bottom};
}

// Showing the cursor again draws it where cursor_x and the note area now
// put it: a layout may have moved both while it was hidden.
void show_cursor(NOTEWIN& n) {
  n.cursor.move(n.hwnd, cursor_line(n));
  n.cursor.show(n.hwnd);
}

void hide_cursor(NOTEWIN& n) { n.cursor.hide(n.hwnd); }

void move_cursor(NOTEWIN& n) {
  // paint has the line hidden and draws it again when it is done; moving it in between would draw
  // into a half-finished picture.
  if (n.painting) return;
  n.cursor_x = cursor_position(n.time);
  n.cursor.move(n.hwnd, cursor_line(n));
}

// ---- notes ------------------------------------------------------------------------------------

int box_of_index(const NOTEWIN& n, std::uint32_t index) {
  // Turns an event index into a place in the cache. The result is -1 when that event has no box,
  // as with one outside the view.
  for (int i = 0; i < n.box_count; ++i)
    if (n.boxes[static_cast<std::size_t>(i)].index == index) return i;
  return -1;
}

// The notes of the view; the current one is the box of curevent, as the
// view shows it.
void rebuild_cache(NOTEWIN& n) {
  const NoteCacheFill fill = fill_note_cache({n.boxes.get(), MAXBOXES}, n.track, n.time, n.pitch);
  n.box_count = fill.count;
  n.crowded = fill.crowded;
  n.cur_box = box_of_index(n, curevent[n.track]);
}

// Draws box `i` in note-area coordinates; the current note white.
void draw_box(HDC dc, const NOTEWIN& n, int i, bool current) {
  const Box& b = n.boxes[static_cast<std::size_t>(i)].rect;
  // A box above the area is left out whole, not cut, and so is one that starts beyond the right or
  // bottom edge.
  if (b.left > n.width() || b.top > n.nh() || b.top < 0) return;
  // A note that lasts past the end of the view is cut at the area's right edge.
  const RECT r{b.left, b.top, std::min(b.right, n.width()), b.bottom};
  if (current) {
    select_object(dc, get_stock_pen(BLACK_PEN));
    select_object(dc, get_stock_brush(WHITE_BRUSH));
    rectangle(dc, r.left, r.top, r.right, r.bottom);
    return;
  }
  // The start alone decides the colour: a note that begins before a marked region and sounds on
  // into it stays gray.
  const ticks_t start = n.boxes[static_cast<std::size_t>(i)].event.time;
  fill_rect(dc, r, get_stock_brush(in_marked_region(start) ? BLACK_BRUSH : GRAY_BRUSH));
}

bool is_current(const NOTEWIN& n, int i) { return n.boxes[static_cast<std::size_t>(i)].index == curevent[n.track]; }

void draw_boxes(HDC dc, NOTEWIN& n) {
  for (int i = 0; i < n.box_count; ++i) {
    const bool current = is_current(n, i);
    if (current) n.cur_box = i;
    draw_box(dc, n, i, current);
  }
}

// ---- the status strip --------------------------------------------------------------------------


void draw_labels(HDC dc) {
  status_text(dc, 2, "Note:");
  status_text(dc, 12, "Vel:");
  status_text(dc, 21, "Ch:");
  status_text(dc, 28, "Pos:");
  status_text(dc, 46, "Mouse:");
}

// The padding to a fixed width overwrites a longer text drawn before, so nothing has to be erased
// first.
void draw_mouse_fields(HDC dc, const NOTEWIN& n) {
  status_text(dc, 53, format("%-4s", n.mouse_pitch_text));
  status_text(dc, 58, format("%-10s", n.mouse_time_text));
}

// Labels and values interlock in a fixed-pitch font: "Note:" at 2 is 5 wide, its value at 7 is 5
// wide, and "Vel:" follows at 12. Widening a field means moving those after it. Without a current
// note, blanks of the same widths clear the old values.
void draw_status(HDC dc, const NOTEWIN& n) {
  select_object(dc, get_stock_font(SYSTEM_FIXED_FONT));
  if (n.cur_box >= 0) {
    const EVENT& e = n.boxes[static_cast<std::size_t>(n.cur_box)].event;
    status_text(dc, 7, format("%-5s", note_names()[e.note()]));
    status_text(dc, 17, format("%-4d", e.velocity()));
    status_text(dc, 25, format("%-3d", e.channel() + 1));
    status_text(dc, 33, format_position(e.time) + "  ");
  } else {
    status_text(dc, 7, std::string(5, ' '));
    status_text(dc, 17, std::string(4, ' '));
    status_text(dc, 25, std::string(3, ' '));
    status_text(dc, 33, std::string(12, ' '));
  }
  draw_mouse_fields(dc, n);
  // A view with more notes than the cache: the rest are neither drawn nor
  // hit, which the end of the strip says.
  const int crowded_x = n.status_area.right - 4 * char_width;
  if (crowded_x > 0) {
    set_bk_color(dc, WHITE);
    text_out(dc, crowded_x, status_y(), n.crowded ? "..." : "   ");
  }
}

void redraw_status(const NOTEWIN& n) {
  const WindowDc dc(n.hwnd);
  draw_status(dc.get(), n);
}

void set_mouse_fields(NOTEWIN& n, std::string pitch_text, std::string time_text) {
  // The mouse sends far more moves than there are distinct texts, so an unchanged pair ends here
  // without a device context or drawing.
  if (pitch_text == n.mouse_pitch_text && time_text == n.mouse_time_text) return;
  n.mouse_pitch_text = std::move(pitch_text);
  n.mouse_time_text = std::move(time_text);
  const WindowDc dc(n.hwnd);
  select_object(dc.get(), get_stock_font(SYSTEM_FIXED_FONT));
  draw_mouse_fields(dc.get(), n);
}

void show_mouse_at(NOTEWIN& n, int pitch, ticks_t t) {
  // The clamp keeps the index inside the note name table when the pitch passed in lies outside
  // 0..127.
  set_mouse_fields(n, note_names()[std::clamp(pitch, 0, 127)], format_position(t));
}

// ---- painting -------------------------------------------------------------------------------

void draw_keyboard(HDC dc, const NOTEWIN& n) {
  const RECT& k = n.keyboard_area;
  const int depth = n.nh();
  select_object(dc, get_stock_pen(BLACK_PEN));
  select_object(dc, get_stock_brush(NULL_BRUSH));
  rectangle(dc, k.left, k.top, k.right, k.top + depth);
  const int black_width = (k.right - k.left) * 10 / 18;
  for (int j = 0; j * n.pitch.key_h < depth; ++j) {
    const int y = k.top + j * n.pitch.key_h;
    move_to(dc, k.left, y);
    line_to(dc, k.right, y);
    if (j % 7 == 0 || j % 7 == 4) continue;
    const int top = y - n.pitch.black_h / 2;
    fill_rect(dc, RECT{k.left, top, k.left + black_width, top + n.pitch.black_h}, get_stock_brush(BLACK_BRUSH));
  }
}

// Whether a measure shown has another meter than at the last paint.
bool meters_changed(const NOTEWIN& n) {
  for (int i = 0; i < n.time.measures(); ++i) {
    const TimeAxis::Measure m = n.time.measure(i);
    if (m.length != n.meter_tpm[static_cast<std::size_t>(i)] || m.beat != n.meter_tpb[static_cast<std::size_t>(i)])
      return true;
  }
  return false;
}

// The comparison is made in 64 bits before narrowing, so a tick far to the right ends at the width
// instead of overflowing an int.
int clamped_x(const NOTEWIN& n, ticks_t t) { return static_cast<int>(std::min<std::int64_t>(n.time.x_of(t), n.width())); }

// The grid, in note-area coordinates: beat marks, measure lines, the
// measure numbers, the subdivision dots and the horizontal lines.
void draw_grid(HDC dc, NOTEWIN& n) {
  const int nh = n.nh();
  const int key_h = n.pitch.key_h;
  const int strip = nh + line_height + 2;
  select_object(dc, get_stock_pen(BLACK_PEN));
  move_to(dc, 0, strip);
  line_to(dc, 0, nh);
  // Made once and asked measure by measure, from the left, with each measure's own beat and beat
  // count.
  SubdivisionRule subdivision(edit_measures);
  ticks_t t = n.time.start();
  int previous_x = 0;
  for (int i = 0; i < n.time.measures(); ++i) {
    const TimeAxis::Measure m = n.time.measure(i);
    // Noted while drawing, so that meters_changed compares against what is really on the screen.
    n.meter_tpm[static_cast<std::size_t>(i)] = m.length;
    n.meter_tpb[static_cast<std::size_t>(i)] = m.beat;
    const ticks_t measure_start = t;
    select_object(dc, get_stock_pen(BLACK_PEN));
    // t runs on from beat to beat, so it ends as the start of the next measure. With 4 beats of
    // 120 ticks from 0, the marks fall at 120, 240, 360 and 480, and 480 is also the measure line.
    for (std::uint32_t beat = 0; beat < m.beats; ++beat) {
      t += m.beat;
      const int x = clamped_x(n, t);
      move_to(dc, x, nh);
      line_to(dc, x, nh + key_h / 2 + 1);
    }
    const int x = clamped_x(n, t);
    select_object(dc, n.dot_pen);
    move_to(dc, x, 0);
    line_to(dc, x, nh);
    select_object(dc, get_stock_pen(BLACK_PEN));
    move_to(dc, x, strip);
    line_to(dc, x, nh);
    const std::string number = format("%-2d", static_cast<int>(m.number));
    const RECT box{previous_x + 1, nh + 2, x - 1, nh + 2 + line_height};
    // Centres the number between the two measure lines: from 100 to 200 with a text 16 wide it
    // starts at (100 + 200 - 16) / 2 = 142.
    const int text_x = (previous_x + x - get_text_extent(dc, number).cx) / 2;
    set_bk_mode(dc, OPAQUE);
    set_bk_color(dc, WHITE);
    // The opaque box repaints the space between the lines, so a number left by an earlier view
    // disappears even when the background was not erased. The clipping keeps a long number off the
    // lines.
    ext_text_out(dc, text_x, nh + 2, ETO_OPAQUE | ETO_CLIPPED, &box, number);
    const Subdivision cut = subdivision.next(m.beat, m.beats);
    // Part 0 is the measure's own start, which already has a line, so the dots begin at part 1.
    // They are set where the white key rows meet.
    for (std::uint32_t part = 1; part < cut.parts; ++part) {
      const int dot_x = clamped_x(n, measure_start + part * cut.part);
      for (int row = 0; row < 7 * n.pitch.octaves; ++row) set_pixel(dc, dot_x, row * key_h, BLACK);
    }
    previous_x = x;
  }
  // One line for each octave, at its C and B edge. These lines stop at the last measure line, not
  // at the area's width.
  for (int i = 0; i < n.pitch.octaves; ++i) {
    move_to(dc, 0, 7 * key_h * i);
    line_to(dc, previous_x, 7 * key_h * i);
  }
  for (const int y : {nh, nh + line_height + 3}) {
    move_to(dc, 0, y);
    line_to(dc, previous_x, y);
  }
}

// Redraws in an order that matters: wipe the old notes, draw the grid, rebuild the cache, then
// draw the notes over the grid. The cursor is off the screen throughout.
void paint(NOTEWIN& n) {
  // The meter arrays have MOST_MEASURES entries, so the shared measure count is held to that size.
  if (edit_measures > MOST_MEASURES) edit_measures = MOST_MEASURES;
  PAINTSTRUCT ps;
  const HDC dc = begin_paint(n.hwnd, ps);
  // Read after begin_paint, because that call may send WM_ERASEBKGND and so set erased. The copy
  // is needed since erased may be set again below for the paint area alone, where the status
  // labels are still in place.
  const bool erased_before = n.erased;
  n.painting = true;
  hide_cursor(n);
  select_object(dc, get_stock_font(SYSTEM_FIXED_FONT));
  derive_areas(n);
  draw_keyboard(dc, n);
  // The scroll bars are left alone during playback.
  if (!is_running()) {
    set_scroll_pos(n.hwnd, SB_HORZ, static_cast<int>(n.time.first_measure()));
    // The bar counts from the top while low_octave counts from the bottom, so the highest possible
    // view is position 0.
    set_scroll_pos(n.hwnd, SB_VERT, OCTAVE_COUNT - n.pitch.octaves - n.pitch.low_octave);
  }
  // With another meter the grid lines fall elsewhere, and wiping the note boxes would leave the
  // old lines behind; the whole paint area is cleared instead.
  if (!n.erased && meters_changed(n)) {
    fill_rect(dc, n.paint_area, get_stock_brush(WHITE_BRUSH));
    n.erased = true;
  }
  if (erased_before) draw_labels(dc);
  set_viewport_org(dc, n.note_area.left, n.note_area.top);
  // The cache still describes the notes of the previous drawing here, which is what must be wiped.
  // Rebuilding it earlier would lose those rectangles and leave old notes on the screen.
  if (!n.erased) {
    // Notes above the area are cached but never drawn, so only the part of
    // each rectangle inside the area is erased.
    const RECT area{0, 0, n.width(), n.nh()};
    for (const NOTEBOX& b : n.cached()) {
      const RECT r = rect_of(b.rect);
      fill_rect(dc, RECT{std::max(r.left, area.left), std::max(r.top, area.top), std::min(r.right, area.right),
                         std::min(r.bottom, area.bottom)},
                get_stock_brush(WHITE_BRUSH));
    }
  }
  draw_grid(dc, n);
  rebuild_cache(n);
  draw_boxes(dc, n);
  // The octave label and the status strip are placed in client coordinates.
  set_viewport_org(dc, 0, 0);
  set_bk_mode(dc, OPAQUE);
  set_bk_color(dc, WHITE);
  // Names the lowest C in view, cut to three characters: low_octave 0 gives "C-2", and 7 gives
  // "C5" with one blank to cover a former minus sign.
  text_out(dc, char_width, n.note_area.bottom + 1, format("C%-3d", n.pitch.low_octave - 2).substr(0, 3));
  draw_status(dc, n);
  n.painting = false;
  show_cursor(n);
  n.erased = false;
  end_paint(n.hwnd, ps);
}

// The cursor is taken off before the fill and put back after it, so the fill does not wipe a line
// that still counts as shown.
void erase_background(NOTEWIN& n, HDC dc) {
  hide_cursor(n);
  fill_rect(dc, get_client_rect(n.hwnd), get_stock_brush(WHITE_BRUSH));
  show_cursor(n);
  n.erased = true;
}

void repaint_now(NOTEWIN& n, bool erase) {
  invalidate_rect(n.hwnd, nullptr, erase);
  update_window(n.hwnd);
}

// ---- following the song position --------------------------------------------------------------

void follow(NOTEWIN& n) {
  // Once the position leaves the view, a new layout is made around it and painted at once. Inside
  // the view nothing is laid out again: the cursor moves and, while stopped, the highlight passes
  // from one box to another.
  if (!n.time.shows(curtime)) {
    lay_out_time(n);
    invalidate_rect(n.hwnd, &n.paint_area, false);
    invalidate_rect(n.hwnd, &n.corner_area, false);
    update_window(n.hwnd);
    return;
  }
  if (!is_running()) {
    const int box = box_of_index(n, curevent[n.track]);
    if (box != n.cur_box) {
      hide_cursor(n);
      // The old box must be drawn plain before cur_box changes, since that is the one record of
      // which box is white.
      const NoteAreaDc dc(n);
      if (n.cur_box >= 0) draw_box(dc.get(), n, n.cur_box, false);
      n.cur_box = box;
      if (box >= 0) draw_box(dc.get(), n, box, true);
      show_cursor(n);
    }
    redraw_status(n);
  }
  move_cursor(n);
}

void audition(const NOTEWIN& n, const EVENT& note) { preview_note(n.track, note, static_cast<std::uint8_t>(trkinfo[n.track].port)); }

// A cached note made current: the song position moves to its start.
void make_current(NOTEWIN& n, int box, bool sound) {
  // Changes the song state and may sound the note, but draws nothing; the callers follow and
  // refresh the time readouts themselves.
  const NOTEBOX& b = n.boxes[static_cast<std::size_t>(box)];
  curtime = b.event.time;
  make_index_current(n.track, b.index);
  if (sound) audition(n, b.event);
}

// The position moved by the editor: the indexes follow it, then the view.
void position_moved(NOTEWIN& n) {
  // Used when curtime moved without an event being chosen. The indexes are reset before follow,
  // which looks up the box of curevent.
  reset_play_indices();
  mark_dirty();
  follow(n);
  redraw_time_readouts();
}

// ---- inserting -------------------------------------------------------------------------------

NoteValue value_of(int length_button) { return static_cast<NoteValue>(length_button - BTN_WHOLE); }
// Dotted would win if both were set; the button handlers keep the two from being on together.
Dotting dotting_of(const NOTEWIN& n) { return n.dotted ? Dotting::Dotted : n.triplet ? Dotting::Triplet : Dotting::Plain; }

ticks_t new_note_length(const NOTEWIN& n) {
  return note_length(seqinfo.resolution, value_of(n.length_button),
                     n.articulation == HALF_LENGTH ? Articulation::Half : Articulation::Full, dotting_of(n));
}

ticks_t snapped(const NOTEWIN& n, ticks_t t) { return n.snap ? snap_to_grid(t, snap_grid(seqinfo.resolution)) : t; }

// A new note at `t` (snapped): the pencil's press and step entry.
void insert_note_at(NOTEWIN& n, ticks_t t, int pitch, int velocity, bool sound) {
  NoteInsert insert;
  insert.track = n.track;
  // The status byte is 0x90 with the channel in the low four bits: channel 9 gives 0x99.
  insert.note = make_event(static_cast<std::uint8_t>(0x90 | (n.pencil_chan[static_cast<std::size_t>(n.track)] & 0x0F)),
                           snapped(n, t), static_cast<std::uint8_t>(pitch), static_cast<std::uint8_t>(velocity));
  insert.duration = new_note_length(n);
  const std::optional<std::uint32_t> index = insert_note(insert);
  // A refused insertion ends here with position, cache and song_changed untouched.
  if (!index) return;
  notify_redraw(n.hwnd, n.track, false);
  // The old highlight is cleared while cur_box still fits the old cache; the rebuild below may
  // give that place to another note.
  if (n.cur_box >= 0) {
    const NoteAreaDc dc(n);
    draw_box(dc.get(), n, n.cur_box, false);
  }
  rebuild_cache(n);
  // Taken from the inserted event and not from t, since snapping may have moved it.
  curtime = insert.note.time;
  make_index_current(n.track, *index);
  if (sound) audition(n, insert.note);
  follow(n);
  redraw_time_readouts();
  song_changed = true;
}

// ---- the mouse -------------------------------------------------------------------------------

bool in_note_area(const NOTEWIN& n, int x, int y) { return n.note_area.contains({x, y}); }

// Presses count only while stopped and on a track whose status is TRK_PLAY.
bool takes_presses(const NOTEWIN& n) { return !is_running() && trkinfo[n.track].trkstatus == TRK_PLAY; }

// The region drag's marks, in note-area coordinates: the line at the
// first end, and the three other sides of the region once the ends differ.
void xor_region_marks(const NOTEWIN& n, int x2, bool first_line) {
  // The marks are drawn with an XOR pen, so a second call with the same ends takes them off again.
  // The fixed line is drawn at the press and removed at the release, and the moves in between
  // redraw the other sides alone.
  const NoteAreaDc dc(n);
  // Lifts the clip that NoteAreaDc set; the region's lower side lies at y = nh, one row below it.
  select_clip_rect(dc.get(), nullptr);
  const HPEN pen = create_pen(PS_DASHDOTDOT, 1, WHITE);
  select_object(dc.get(), pen);
  set_rop2(dc.get(), R2_XORPEN);
  set_bk_mode(dc.get(), TRANSPARENT);
  const int nh = n.nh();
  if (first_line) {
    move_to(dc.get(), n.region_x1, 0);
    line_to(dc.get(), n.region_x1, nh);
  }
  if (x2 != n.region_x1) {
    const POINT outline[] = {{n.region_x1, nh}, {x2, nh}, {x2, 0}, {n.region_x1, 0}};
    polyline(dc.get(), outline, 4);
  }
  // The pen has to leave the device context before it can be deleted.
  select_object(dc.get(), get_stock_pen(BLACK_PEN));
  delete_object(pen);
}

// A focus rectangle is also XORed, so each one drawn needs a second call with the same rectangle
// to remove it.
void xor_focus(const NOTEWIN& n, const RECT& r) {
  const NoteAreaDc dc(n);
  select_clip_rect(dc.get(), nullptr);
  draw_focus_rect(dc.get(), r);
}

void select_press(NOTEWIN& n, int x, int y) {
  n.audition_pitch = -1;
  // Refreshes the boxes first, so the hit test sees the events as they are now.
  rebuild_cache(n);
  const int hit = hit_box(n.cached(), x, y);
  if (hit >= 0) {
    make_current(n, hit, true);
    follow(n);
    redraw_time_readouts();
    return;
  }
  // A press on empty space starts a region of no width. Confining the mouse to the note area keeps
  // its moving end within the view.
  n.region_x1 = n.region_x2 = x;
  xor_region_marks(n, x, true);
  n.region_drag = true;
  confine_mouse(n.hwnd, RECT{n.note_area.left, n.note_area.top, n.note_area.right, n.note_area.bottom});
}

void pencil_press(NOTEWIN& n, int x, int y, bool shift) {
  n.pencil_drag = true;
  const int hit = hit_box(n.cached(), x, y);
  // An insertion sets neither resizing nor moving, so holding the button afterwards drags nothing.
  if (hit < 0) {
    insert_note_at(n, n.time.tick_of(x), n.pitch.pitch_at(y), n.pencil_vel[static_cast<std::size_t>(n.track)], true);
    return;
  }
  make_current(n, hit, false);
  follow(n);
  redraw_time_readouts();
  // follow may have laid out the view and rebuilt the cache, in which case hit no longer names the
  // same box; cur_box does.
  const int box = n.cur_box >= 0 ? n.cur_box : hit;
  n.drag_rect = rect_of(n.boxes[static_cast<std::size_t>(box)].rect);
  n.drag_from = n.drag_rect;
  n.drag_index = n.boxes[static_cast<std::size_t>(box)].index;
  n.last = {x, y};
  xor_focus(n, n.drag_rect);
  // The last pixels of a note resize it and the rest moves it. With a right edge at 100, the
  // resize zone starts at x = 96, or at 92 with Shift.
  const int edge = shift ? 8 : 4;
  if (x > n.drag_rect.right - edge - 1) {
    set_cursor(cursors().left_arrow);
    n.resizing = true;
    // The pointer stays right of the note's start, so the rectangle cannot be turned inside out.
    confine_mouse(n.hwnd, RECT{n.note_area.left + n.drag_rect.left + 1, n.note_area.top, n.note_area.right, n.note_area.bottom});
    return;
  }
  set_cursor(cursors().hand);
  n.moving = true;
  n.grab_dx = x - n.drag_rect.left;
  n.grab_dy = y - n.drag_rect.top;
  const int w = n.drag_rect.right - n.drag_rect.left;
  const int h = n.drag_rect.bottom - n.drag_rect.top;
  const int left = n.grab_dx;
  const int top = 1 + n.grab_dy;
  // Limits the pointer so that the rectangle, not just the pointer, stays inside. A note 20 wide
  // grabbed 5 pixels in, in an area 400 wide, lets x run from 5 to 383, so its left edge runs from
  // 0 to 378. The maximum keeps the range from inverting for a note wider than the area.
  const int right = std::max(left, n.width() - 2 - w + n.grab_dx);
  const int bottom = std::max(top, n.nh() - 2 - h + n.grab_dy);
  confine_mouse(n.hwnd, to_client(n, RECT{left, top, right + 1, bottom + 1}));
}

void press(NOTEWIN& n, int cx, int cy, WPARAM keys) {
  if (!takes_presses(n) || !in_note_area(n, cx, cy)) return;
  // With the capture, the release arrives here even when the button goes up outside the window.
  set_capture(n.hwnd);
  const int x = cx - n.note_area.left;
  const int y = cy - n.note_area.top;
  if (n.tool == 0) select_press(n, x, y);
  else pencil_press(n, x, y, (keys & MK_SHIFT) != 0);
}

void hover(NOTEWIN& n, int x, int y, bool inside, bool shift) {
  if (!inside) {
    set_cursor(cursors().arrow);
    set_mouse_fields(n, "- - ", "- - - - - ");
    return;
  }
  show_mouse_at(n, n.pitch.pitch_at(y), n.time.tick_of(x));
  const int hit = hit_box(n.cached(), x, y);
  if (n.tool == 0) {
    set_cursor(hit >= 0 ? cursors().hotspot : cursors().arrow);
    return;
  }
  if (hit < 0) {
    set_cursor(cursors().pencil);
    return;
  }
  const int right = n.boxes[static_cast<std::size_t>(hit)].rect.right;
  // The zone must match the one in pencil_press, so that the cursor promises what a press will do.
  set_cursor(x >= right - (shift ? 8 : 4) ? cursors().left_arrow : cursors().hand);
}

void mouse_move(NOTEWIN& n, int cx, int cy, WPARAM keys) {
  // Playback suspends both drags and hovering.
  if (is_running()) return;
  const int x = cx - n.note_area.left;
  const int y = cy - n.note_area.top;
  if (n.region_drag) {
    if (x != n.region_x2) {
      // Removes the outline at the old end before region_x2 changes; the same call then draws it
      // at the new one.
      xor_region_marks(n, n.region_x2, false);
      n.region_x2 = x;
      xor_region_marks(n, n.region_x2, false);
    }
    return;
  }
  if (n.resizing) {
    if (x != n.last.x) {
      xor_focus(n, n.drag_rect);
      // Resizing shifts the right edge alone, by the pointer's step since the last move.
      n.drag_rect.right += x - n.last.x;
      xor_focus(n, n.drag_rect);
      n.last = {x, y};
    }
    return;
  }
  if (n.moving) {
    if (x == n.last.x && y == n.last.y) return;
    xor_focus(n, n.drag_rect);
    const int w = n.drag_rect.right - n.drag_rect.left;
    const int h = n.drag_rect.bottom - n.drag_rect.top;
    // Computed from the pointer and the grab offset, not added up step by step, so no error builds
    // up.
    n.drag_rect = {x - n.grab_dx, y - n.grab_dy, x - n.grab_dx + w, y - n.grab_dy + h};
    xor_focus(n, n.drag_rect);
    n.last = {x, y};
    const int p = n.pitch.drag_pitch(y, n.drag_rect.top, DragRule::Strict);
    show_mouse_at(n, p, n.time.tick_of(n.drag_rect.left));
    if (p != n.audition_pitch) {
      // This event is for the ear alone: it never enters the track, so its time is 0 and its
      // velocity a fixed one.
      const EVENT note = make_event(static_cast<std::uint8_t>(0x90 | (n.pencil_chan[static_cast<std::size_t>(n.track)] & 0x0F)),
                                    0, static_cast<std::uint8_t>(p), AUDITION_VELOCITY);
      audition(n, note);
      n.audition_pitch = p;
    }
    return;
  }
  // After an insertion the button is still down, and the hover cursor waits for the release.
  if (n.pencil_drag) return;
  hover(n, x, y, in_note_area(n, cx, cy), (keys & MK_SHIFT) != 0);
}

void region_release(NOTEWIN& n, bool shift) {
  // Takes the marks off while the screen still holds them; after the repaint the same XOR would
  // draw them instead.
  xor_region_marks(n, n.region_x2, true);
  ticks_t a = n.time.tick_of(n.region_x1);
  // The moving end is held to the ticks of the view. The first end needs no clamp because the
  // press was inside the note area.
  ticks_t b = std::clamp(n.time.tick_of(n.region_x2), n.time.start(), n.time.end());
  // Shift adds to the marked regions; without it the new one replaces them.
  if (!shift) clear_regions();
  // A drag to the left gives the later tick first.
  if (a > b) std::swap(a, b);
  add_region(a, b);
  n.region_drag = false;
  free_mouse();
  invalidate_rect(n.hwnd, &n.paint_area, false);
  update_window(n.hwnd);
  notify_redraw(n.hwnd, -1, false);
}

// The end of a pencil drag on a note: the note takes the dragged
// rectangle's length, or its place and pitch.
void drag_release(NOTEWIN& n, int y) {
  set_cursor(cursors().pencil);
  xor_focus(n, n.drag_rect);
  free_mouse();
  // A press and release without a move leaves the note alone: the
  // rectangle's pixels would give back its ticks only to the nearest pixel.
  if (!(n.drag_rect == n.drag_from)) {
    std::optional<std::uint32_t> index;
    if (n.resizing) {
      // Computed in 64 bits and capped at MAX_TICKS before it is narrowed to ticks_t. A dragged
      // length is not snapped, unlike a dragged start.
      const std::uint64_t length = n.time.length_of(n.drag_rect.right - n.drag_rect.left);
      index = resize_note({n.track, n.drag_index, static_cast<ticks_t>(std::min<std::uint64_t>(length, MAX_TICKS))});
    } else {
      const int p = n.pitch.drag_pitch(y, n.drag_rect.top, DragRule::AtRelease);
      index = move_note({n.track, n.drag_index, snapped(n, n.time.tick_of(std::max(0, n.drag_rect.left))),
                         static_cast<std::uint8_t>(p)});
    }
    // Without an index the edit did not happen, and neither the position nor the current event is
    // changed.
    if (index) {
      redraw_time_readouts();
      notify_redraw(n.hwnd, n.track, false);
      // The old place is repainted with a margin of 10 pixels and the new place as dragged, both
      // in client coordinates.
      RECT grown = to_client(n, n.drag_from);
      grown = {grown.left - DRAG_GROWTH, grown.top - DRAG_GROWTH, grown.right + DRAG_GROWTH, grown.bottom + DRAG_GROWTH};
      const RECT dragged = to_client(n, n.drag_rect);
      invalidate_rect(n.hwnd, &grown, true);
      invalidate_rect(n.hwnd, &dragged, true);
      rebuild_cache(n);
      // Read back from the track, since the stored start may be a snapped one and the note may
      // have a new index.
      curtime = patinfo[n.track].begaddr()[*index].time;
      make_index_current(n.track, *index);
    }
  }
  n.resizing = n.moving = false;
  follow(n);
  song_changed = true;
}

void release(NOTEWIN& n, int cy, WPARAM keys) {
  // A press that was refused took no capture, so its release is ignored here too.
  if (is_running() || get_capture() != n.hwnd) return;
  const int y = cy - n.note_area.top;
  if (n.region_drag) {
    region_release(n, (keys & MK_SHIFT) != 0);
    return;
  }
  release_capture();
  if (n.pencil_drag) {
    n.pencil_drag = false;
    if (n.resizing || n.moving) drag_release(n, y);
    else song_changed = true;
  }
}

// ---- the keyboard ---------------------------------------------------------------------------

void scroll_octaves(NOTEWIN& n, int by) {
  // A positive step goes up in pitch. At either end the clamp gives the same octave back and
  // nothing is repainted.
  const int low = clamp_low_octave(n.pitch.low_octave + by, n.pitch.octaves);
  if (low == n.pitch.low_octave) return;
  n.pitch.low_octave = low;
  invalidate_rect(n.hwnd, nullptr, false);
}

void open_note_dialog(NOTEWIN& n) {
  if (n.cur_box < 0) {
    message_beep();
    return;
  }
  edit_event_dialog(n.hwnd, n.track, n.boxes[static_cast<std::size_t>(n.cur_box)].index);
}

void delete_current(NOTEWIN& n) {
  // Beeps both when no note is current in the view and when the deletion is refused.
  if (n.cur_box < 0 || !delete_note({n.track, n.boxes[static_cast<std::size_t>(n.cur_box)].index})) {
    message_beep();
    return;
  }
  rebuild_cache(n);
  refresh_all_views(-1);
  song_changed = true;
}

void step_to_note(NOTEWIN& n, bool forward) {
  const std::uint32_t from = curevent[n.track];
  // Going forward also takes the song position into account; going back depends on the current
  // event alone.
  const std::optional<std::uint32_t> target =
      forward ? next_note_target(n.track, from, curtime) : previous_note_target(n.track, from);
  if (!target) return;
  const EVENT e = patinfo[n.track].begaddr()[*target];
  if (e.is_note_on()) audition(n, e);
  curtime = e.time;
  make_index_current(n.track, *target);
  if (e.is_note()) {
    // The target may be an event other than a note; then the octaves stay as they are.
    const int low = low_octave_showing(e.note(), n.pitch.low_octave, n.pitch.octaves);
    if (low != n.pitch.low_octave) {
      n.pitch.low_octave = low;
      // If the target lies outside the time shown, follow lays out and paints the view anyway, so
      // painting here would be wasted.
      if (n.time.shows(curtime)) repaint_now(n, false);
    }
  }
  follow(n);
  redraw_time_readouts();
}

// Scrolling by octaves and zooming work during playback; opening the dialog, stepping and deleting
// need the song stopped. Unlisted keys go to the transport.
void key_down(NOTEWIN& n, int vk) {
  const bool control = get_key_state(VK_CONTROL) < 0;
  const bool stopped = !is_running();
  switch (vk) {
    case VK_RETURN:
      if (stopped) open_note_dialog(n);
      return;
    case VK_PRIOR:
    case VK_NEXT:
      if (!control) {
        // A page is the number of octaves in view, so with 3 shown, C-to-C rows 0..2 give way to
        // 3..5 as far as the range allows.
        scroll_octaves(n, vk == VK_PRIOR ? n.pitch.octaves : -n.pitch.octaves);
        return;
      }
      if (!stopped) return;
      if (vk == VK_PRIOR) measure_back(edit_measures);
      else measure_forward(edit_measures);
      position_moved(n);
      return;
    case VK_HOME:
      go_to_start();
      // Going to the start is permitted during playback, but this window is then not brought along
      // from here.
      if (stopped) position_moved(n);
      return;
    case VK_LEFT:
    case VK_RIGHT:
      if (stopped) step_to_note(n, vk == VK_RIGHT);
      return;
    case VK_UP: scroll_octaves(n, 1); return;
    case VK_DOWN: scroll_octaves(n, -1); return;
    case VK_DELETE:
      if (stopped) delete_current(n);
      return;
    case VK_ADD: zoom_in(); return;
    case VK_SUBTRACT: zoom_out(); return;
    default: transport_key_down(vk); return;
  }
}

// ---- scrolling -------------------------------------------------------------------------------

void vertical_scroll(NOTEWIN& n, int code) {
  switch (code) {
    case SB_LINEUP: scroll_octaves(n, 1); return;
    case SB_LINEDOWN: scroll_octaves(n, -1); return;
    case SB_PAGEUP: scroll_octaves(n, n.pitch.octaves); return;
    case SB_PAGEDOWN: scroll_octaves(n, -n.pitch.octaves); return;
    default: return;
  }
}

void horizontal_scroll(NOTEWIN& n, int code, int thumb) {
  const ScrollStep step = scroll_song_position(code, thumb, n.time.first_measure());
  // A Line step moves the view and leaves the song position, so the cursor may fall outside and
  // get -1. A Moved step changed the position itself, and the view is laid out around it.
  if (step.kind == ScrollStep::Line) {
    n.time = TimeAxis::from_measure(step.first, shown_measures(), n.width());
    n.cursor_x = cursor_position(n.time);
    set_scroll_pos(n.hwnd, SB_HORZ, static_cast<int>(n.time.first_measure()));
    repaint_now(n, false);
    redraw_time_readouts();
  } else if (step.kind == ScrollStep::Moved) {
    lay_out_time(n);
    repaint_now(n, false);
    position_moved(n);
  }
}

// ---- step entry ----------------------------------------------------------------------------

void step_note_on(NOTEWIN& n, LPARAM value) {
  // Keys pressed while another is still held go in at the same position, which makes a chord;
  // step_note_off moves on after the last is let go.
  if (!n.step_mode || is_running()) return;
  ++n.keys_held;
  // The note is in bits 8 to 14 and the velocity in bits 0 to 6: 0x3C64 is note 60 at velocity
  // 100.
  const int note = (value >> 8) & 0x7F;
  const int velocity = value & 0x7F;
  // The velocity is raised to at least 1, because a note-on with velocity 0 means note-off in
  // MIDI.
  insert_note_at(n, curtime, note, std::max(velocity, 1), false);
}

void step_note_off(NOTEWIN& n) {
  // A key already down when step mode was switched on releases without having been counted, and is
  // ignored at 0.
  if (!n.step_mode || n.keys_held == 0) return;
  if (--n.keys_held > 0) return;
  // The articulation has no part in this: a note entered at half length still advances by its full
  // value.
  const ticks_t step = step_length(seqinfo.resolution, value_of(n.length_button), dotting_of(n));
  // Compared by subtraction so that the sum cannot pass MAX_TICKS; near the end the position stops
  // there.
  curtime = curtime > MAX_TICKS - step ? MAX_TICKS : curtime + step;
  post_message(hwnd_trksheet, WM_COMMAND, CMD_REDRAW, 0);
  post_message(hwnd_songedit, WM_COMMAND, CMD_REDRAW, make_lparam(n.track, 0));
  position_moved(n);
}

// ---- the tools window ---------------------------------------------------------------------

void set_state(int id, bool down) {
  tool_state[static_cast<std::size_t>(id)] = down ? 1 : 0;
  redraw_palette_button(id);
}

// The buttons as this editor's settings have them.
void show_settings(const NOTEWIN& n) {
  // Cleared first, so nothing remains from another editor's settings.
  tool_state.fill(0);
  tool_state[n.tool == 0 ? BTN_SELECT : BTN_PENCIL] = 1;
  tool_state[BTN_SNAP] = n.snap;
  tool_state[static_cast<std::size_t>(n.length_button)] = 1;
  tool_state[BTN_STEP] = n.step_mode;
  tool_state[BTN_DOTTED] = n.dotted;
  tool_state[BTN_TRIPLET] = n.triplet;
  tool_state[n.articulation == HALF_LENGTH ? BTN_HALF_LENGTH : BTN_FULL] = 1;
  tool_state[BTN_KEEP] = n.keep_palette;
}

void toggle_palette(NOTEWIN& n, int cx, int cy) {
  // Read before close_palette, which may reset the flag through palette_closed. A palette open for
  // this editor is just closed; otherwise a new one opens at the pointer.
  const bool had = n.palette_open;
  close_palette();
  if (had) return;
  show_settings(n);
  PaletteDesc desc;
  desc.button_class = "NoteToolButton";
  desc.buttons = NOTE_TOOLS;
  desc.columns = 3;
  const POINT at = client_to_screen(n.hwnd, {cx + 1, cy + 1});
  n.palette_open = static_cast<bool>(open_palette(n.hwnd, desc, tool_state, n, at));
}

void choose_track(NOTEWIN& n) {
  n.track = choose_editor_track(n.hwnd, n.track);
  retitle_editor(n.hwnd, n.track);
  repaint_now(n, true);
}

void set_pencil_channel(NOTEWIN& n) {
  // A reference into the per-track array, so the choice affects this track's pencil alone; the
  // dialog counts channels from 1.
  std::uint8_t& chan = n.pencil_chan[static_cast<std::size_t>(n.track)];
  chan = static_cast<std::uint8_t>(channel_dialog(n.hwnd, chan + 1) - 1);
}

void set_pencil_velocity(NOTEWIN& n) {
  std::uint8_t& vel = n.pencil_vel[static_cast<std::size_t>(n.track)];
  // The dialog works on a copy, which is written back only when it reports DLG_STORED, so leaving
  // it otherwise keeps the old velocity.
  int velocity = vel;
  DLGDESC d;
  d.template_name = "VELOCITY";
  d.controls = {dlg_field(197, DLG_VELOCITY, &velocity, 1, 127), dlg_spin(190, DLG_SPIN_UP),
                dlg_spin(191, DLG_SPIN_DOWN)};
  if (run_dialog(d, n.hwnd) == DLG_STORED) vel = static_cast<std::uint8_t>(velocity);
}

// Settings change as the button goes down. The handler puts up the buttons that exclude the
// pressed one and leaves the pressed one's own look to the release handler or the palette.
void NOTEWIN::button_pressed(int id) {
  switch (id) {
    case BTN_SELECT:
      tool = 0;
      set_state(BTN_PENCIL, false);
      return;
    case BTN_PENCIL:
      tool = 1;
      set_state(BTN_SELECT, false);
      return;
    case BTN_SNAP: snap = !snap; return;
    case BTN_STEP:
      step_mode = !step_mode;
      // Starts the count afresh, so keys held across the switch cannot block or trigger an
      // advance.
      keys_held = 0;
      return;
    case BTN_DOTTED:
      dotted = !dotted;
      if (triplet) set_state(BTN_TRIPLET, false);
      triplet = false;
      return;
    case BTN_TRIPLET:
      triplet = !triplet;
      if (dotted) set_state(BTN_DOTTED, false);
      dotted = false;
      return;
    case BTN_FULL:
      articulation = FULL_LENGTH;
      set_state(BTN_HALF_LENGTH, false);
      return;
    case BTN_HALF_LENGTH:
      articulation = HALF_LENGTH;
      set_state(BTN_FULL, false);
      return;
    case BTN_KEEP: keep_palette = !keep_palette; return;
    default:
      if (id < BTN_WHOLE || id > BTN_SIXTY_FOURTH) return;
      // Pressing the length that is already chosen must not put its own button up.
      if (length_button != id) set_state(length_button, false);
      length_button = id;
      return;
  }
}

// Toggles are redrawn from their setting, so they stay down when on. Track, channel and velocity
// run their dialog here and then come up. Tools, lengths and articulations need nothing and keep
// the state the press gave them.
void NOTEWIN::button_released(int id) {
  switch (id) {
    case BTN_TRACK: choose_track(*this); break;
    case BTN_CHANNEL: set_pencil_channel(*this); break;
    case BTN_VELOCITY: set_pencil_velocity(*this); break;
    case BTN_SNAP: set_state(id, snap); return;
    case BTN_STEP: set_state(id, step_mode); return;
    case BTN_DOTTED: set_state(id, dotted); return;
    case BTN_TRIPLET: set_state(id, triplet); return;
    case BTN_KEEP: set_state(id, keep_palette); return;
    default: return;
  }
  set_state(id, false);  // after its dialog
}

// ---- the window's life -------------------------------------------------------------------------

bool create(HWND hwnd) {
  if (note_editor_fails_allocation) return false;
  // The smart pointer frees the state if the box cache cannot be allocated.
  std::unique_ptr<NOTEWIN> n(new (std::nothrow) NOTEWIN);
  if (!n) return false;
  n->boxes.reset(new (std::nothrow) NOTEBOX[MAXBOXES]);
  if (!n->boxes) return false;
  n->hwnd = hwnd;
  // Without a current track the editor opens on track 0.
  n->track = curtrack() >= 0 ? curtrack() : 0;
  n->pencil_vel.fill(64);
  n->dot_pen = create_pen(PS_DOT, 1, BLACK);
  set_scroll_range(hwnd, SB_HORZ, 1, LAST_MEASURE);
  set_scroll_range(hwnd, SB_VERT, 0, OCTAVE_COUNT);
  tool_state.fill(0);
  for (const int id : {BTN_PENCIL, BTN_SNAP, BTN_QUARTER, BTN_FULL}) tool_state[static_cast<std::size_t>(id)] = 1;
  lay_out_time(*n);
  // Ownership passes to the window last, when the state is complete; destroy takes it back.
  set_window_data(hwnd, reinterpret_cast<LPARAM>(n.release()));
  return true;
}

void destroy(HWND hwnd, NOTEWIN* n) {
  // Cleared first, so a message sent to the window during the teardown finds no state.
  set_window_data(hwnd, 0);
  // The palette holds this object as its owner and calls it when closing, so it must go before the
  // delete.
  if (n->palette_open) close_palette();
  delete_object(n->dot_pen);
  delete n;
}

// The refresh commands' rule: for this track or for all (-1).
bool concerns(const NOTEWIN& n, LPARAM value) {
  // The low word is read as signed 16 bits, so 0xFFFF becomes -1, meaning all tracks.
  const int trk = static_cast<std::int16_t>(loword(static_cast<std::uintptr_t>(value)));
  return trk == -1 || trk == n.track;
}

void command(NOTEWIN& n, int id, LPARAM value) {
  switch (id) {
    case CMD_POSITION_CHANGED:
      if (static_cast<int>(value) == -1 || static_cast<int>(value) == n.track) follow(n);
      return;
    case CMD_REDRAW:
      if (!concerns(n, value)) return;
      retitle_editor(n.hwnd, n.track);
      // A non-zero high word asks for a new time layout besides the repaint.
      if (hiword(static_cast<std::uintptr_t>(value)) != 0) lay_out_time(n);
      invalidate_rect(n.hwnd, nullptr, true);
      return;
    case CMD_TRACK_RENAMED:
      if (concerns(n, value)) retitle_editor(n.hwnd, n.track);
      return;
    case CMD_FOLLOW_TRACK:
      // The track number will index per-track arrays, so one beyond MAXTRACKS is refused.
      if ((value & 0xFF) >= MAXTRACKS) return;
      n.track = static_cast<int>(value & 0xFF);
      retitle_editor(n.hwnd, n.track);
      invalidate_rect(n.hwnd, nullptr, true);
      return;
    case CMD_INPUT_NOTE_ON: step_note_on(n, value); return;
    case CMD_INPUT_NOTE_OFF: step_note_off(n); return;
    default: return;
  }
}

}  // namespace

LRESULT NOTEEDITWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CREATE) {
    // A failed creation still returns 0 and the window lives on without state, handled by the
    // default procedure below.
    if (create(hwnd)) retitle_editor(hwnd, state_of(hwnd)->track);
    return 0;
  }
  NOTEWIN* n = state_of(hwnd);
  if (!n) {
    // Such a window was registered all the same and has to be taken off the register.
    if (msg == WM_DESTROY) unregister_window(hwnd);
    return def_mdi_child_proc(hwnd, msg, wp, lp);
  }
  switch (msg) {
    case WM_SIZE:
      resize(*n, point_x(lp), point_y(lp));
      retitle_editor(hwnd, n->track);
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_GETMINMAXINFO: reinterpret_cast<MINMAXINFO*>(lp)->min_track.y += 7 * line_height; return 0;
    case WM_ERASEBKGND: erase_background(*n, HDC{static_cast<std::uint32_t>(wp)}); return 1;
    case WM_PAINT: paint(*n); return 0;
    case WM_MDIACTIVATE:
      if (wp) {
        keyboard_window = hwnd;
        set_focus(hwnd);
      }
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_KEYDOWN: key_down(*n, static_cast<int>(wp)); return 0;
    case WM_COMMAND:
      command(*n, loword(wp), lp);
      return 0;
    case WM_VSCROLL: vertical_scroll(*n, loword(wp)); return 0;
    case WM_HSCROLL: horizontal_scroll(*n, loword(wp), static_cast<std::int16_t>(hiword(wp))); return 0;
    case WM_LBUTTONDOWN: press(*n, point_x(lp), point_y(lp), wp); return 0;
    case WM_LBUTTONDBLCLK:
      if (n->tool == 0) {
        if (!is_running()) open_note_dialog(*n);
      } else {
        // With the pencil, the second of two quick clicks counts as an ordinary press, so fast
        // entry loses no notes.
        press(*n, point_x(lp), point_y(lp), wp);
      }
      return 0;
    case WM_MOUSEMOVE: mouse_move(*n, point_x(lp), point_y(lp), wp); return 0;
    case WM_LBUTTONUP: release(*n, point_y(lp), wp); return 0;
    case WM_RBUTTONDOWN:
      if (!is_running()) toggle_palette(*n, point_x(lp), point_y(lp));
      return 0;
    case WM_DESTROY:
      destroy(hwnd, n);
      unregister_window(hwnd);
      // Keys must not be routed to a window that is gone; another window's claim is left alone.
      if (keyboard_window == hwnd) keyboard_window = HWND{};
      return 0;
    default: return def_mdi_child_proc(hwnd, msg, wp, lp);
  }
}

bool note_editor_view(HWND hwnd, NoteEditorView& view) {
  // The class is checked before the window data is read, because another class's data would not be
  // a NOTEWIN.
  if (get_class_name(hwnd) != "NoteEdit") return false;
  const NOTEWIN* n = state_of(hwnd);
  if (!n) return false;
  view.track = n->track;
  view.tool = n->tool;
  view.time = n->time;
  view.pitch = n->pitch;
  view.note_area = n->note_area;
  view.cur_box = n->cur_box;
  view.box_count = n->box_count;
  view.crowded = n->crowded;
  view.snap = n->snap;
  view.dotted = n->dotted;
  view.triplet = n->triplet;
  view.step_mode = n->step_mode;
  view.keep_palette = n->keep_palette;
  view.length_button = n->length_button;
  view.articulation = n->articulation;
  // The pencil values given are those of the track now shown, out of the per-track arrays.
  view.pencil_vel = n->pencil_vel[static_cast<std::size_t>(n->track)];
  view.pencil_chan = n->pencil_chan[static_cast<std::size_t>(n->track)];
  view.palette_open = n->palette_open;
  return true;
}

}  // namespace orv

/*
 * Draws the transport bar and turns mouse input on it into steps of the song position, meter and
 * tempo or into transport keys. WM_CREATE fills the single `bar` object and WM_DESTROY frees and
 * resets it, so the public redraw calls first check that the window exists. Clicks are looked up
 * in `bar.zones`, whose position and meter parts open only once draw_time and draw_meter have
 * drawn those read-outs. A forced redraw clears the value remembered in `bar`, an unforced one
 * draws only a difference. The Goto functions at the end set `curtime`, and the two dialogs also
 * move the driver when the port is open.
 */
#include "views/transport.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "engine/getdata.h"
#include "engine/port.h"
#include "platform/window/draw.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "shell/optdlg.h"
#include "shell/orvanta.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/host.h"
#include "song/smpte.h"
#include "song/timebase.h"
#include "views/transport_rules.h"

namespace orv {
namespace {

using namespace win;

// One id serves both intervals: setting the timer again with REPEAT_MS replaces the first delay,
// and a single kill_timer ends either.
constexpr UINT TIMER_REPEAT = 1;
constexpr UINT REPEAT_FIRST_MS = 500;
constexpr UINT REPEAT_MS = 100;

constexpr COLORREF BLACK = rgb(0, 0, 0);
constexpr COLORREF LIGHT_GRAY = rgb(192, 192, 192);

// In TransportButtonIndex order, which is also the order of the child control ids.
constexpr const char* BUTTON_NAMES[TRANSPORT_BUTTONS] = {"RECORD", "PLAY", "REWIND", "FF", "STOP"};
// Rewind and Stop need no gray picture because show_transport_state never disables them.
constexpr bool HAS_GRAY[TRANSPORT_BUTTONS] = {true, true, false, true, false};

// What the screen class fixes: the pictures' size word, the meter's
// picture, the meter font and where its two numbers go.
struct ClassArt {
  const char* size_word;
  const char* meter;
  SIZE button;  // when the Record picture is missing
  // A negative height asks for the height of the characters rather than of their cell, as in
  // LOGFONT.
  int meter_font_height, meter_font_width;
  int numerator_y, denominator_y;
};

// Classes 2 and 4 share one set and 5 and 6 another; any other value, 1 and 3 included, gets the
// EGA set.
const ClassArt& class_art(int screen_class) {
  static constexpr ClassArt EGA{"640x350", "EGAMeter", {48, 21}, -9, -7, 3, 13};
  static constexpr ClassArt VGA{"640x480", "VGAMeter", {48, 32}, -13, -7, 4, 18};
  static constexpr ClassArt LARGE{"800x600", "Meter600", {60, 40}, -19, -9, 3, 22};
  switch (screen_class) {
    case 2:
    case 4: return VGA;
    case 5:
    case 6: return LARGE;
    default: return EGA;
  }
}

// Owned by the bar and deleted in destroy_bar. `gray` stays null where HAS_GRAY is false, and blit
// skips a null picture.
struct ButtonArt {
  HBITMAP up, down, gray;
};

// The bar's state; one bar per program.
struct Bar {
  HWND hwnd;
  std::array<HWND, TRANSPORT_BUTTONS> buttons{};
  std::array<ButtonArt, TRANSPORT_BUTTONS> art{};
  TransportButtons state = initial_buttons();
  HFONT digits, meter_font;
  HBITMAP meter;
  HCURSOR incdec;
  COLORREF background = LIGHT_GRAY;
  ZoneLayout zones;
  PositionReadout position;
  SmpteReadout smpte;
  DrawnValue<int> tempo;
  DrawnValue<std::pair<int, int>> meter_values;
  // The press the repeat timer repeats.
  POINT repeat_at;
  bool repeat_lowers = false;
  // True once the timer has gone over from the 500 ms wait to the 100 ms steps.
  bool fast_repeat = false;
};
Bar bar;

// The column unit of every x position drawn here. create_bar copies it into `bar.zones`, so the
// drawing and the click zones agree only while both hold the same value.
int u() { return char_width; }

// The old bitmap goes back in before the memory context is deleted, so the picture is not left
// selected there.
void blit(HDC dc, HBITMAP picture, int x, int y) {
  if (!picture) return;
  const SIZE size = get_bitmap_size(picture);
  const HDC memory = create_compatible_dc(dc);
  const HBITMAP old = select_object(memory, picture);
  bit_blt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  select_object(memory, old);
  delete_dc(memory);
}

// The bar's device context for one read-out.
class BarDc : public WindowDc {
 public:
  BarDc() : WindowDc(bar.hwnd) {}
};

// A closed port counts as speed 0, so the text is then black unless a take is being recorded.
COLORREF time_text_colour() {
  const int speed = port_is_open() ? port_driver().get_parameter(PARAM_SPEED) : 0;
  switch (time_colour(recording, speed)) {
    case ReadoutColour::Red: return rgb(255, 0, 0);
    case ReadoutColour::DarkGreen: return rgb(0, 128, 0);
    case ReadoutColour::Black: return BLACK;
  }
  return BLACK;
}

// Text drawn opaque on the bar's background.
void opaque_text(HDC dc, int x, int y, const std::string& text, COLORREF colour = BLACK) {
  set_bk_mode(dc, OPAQUE);
  set_bk_color(dc, bar.background);
  set_text_color(dc, colour);
  text_out(dc, x, y, text);
}

void draw_sync() {
  const BarDc dc;
  // The box is measured on "Internal Sync" and filled whole by ETO_OPAQUE, so a shorter text such
  // as "MIDI Sync" leaves no rest of a longer one. A text wider than this would need another
  // measure.
  const SIZE box = get_text_extent(dc.get(), "Internal Sync");
  const RECT r{32 * u(), line_height + 2, 32 * u() + box.cx, line_height + 2 + box.cy};
  set_bk_color(dc.get(), bar.background);
  set_text_color(dc.get(), BLACK);
  ext_text_out(dc.get(), r.left, r.top, ETO_OPAQUE, &r, sync_text(driver().get_parameter(PARAM_SYNC)));
}

void draw_tempo(bool forced) {
  if (forced) bar.tempo.clear();
  if (!bar.tempo.update(seqinfo.tempo)) return;
  const BarDc dc;
  // In a fixed pitch font the padding blanks are as wide as the digits they must cover.
  select_object(dc.get(), get_stock_font(SYSTEM_FIXED_FONT));
  opaque_text(dc.get(), 71 * u(), line_height + 2, tempo_text(seqinfo.tempo));
}

void draw_time(bool forced) {
  if (forced) {
    bar.smpte.clear();
    bar.position.clear();
  }
  const bool running = is_running();
  const COLORREF colour = time_text_colour();
  if (const auto text = bar.smpte.next(curtime, running)) {
    const BarDc dc;
    opaque_text(dc.get(), 32 * u(), 3, *text, colour);
  }
  // Without the font the position is neither drawn nor remembered, and its click zones stay
  // closed.
  if (!bar.digits) return;
  if (const auto text = bar.position.next(curtime, running)) {
    const BarDc dc;
    select_object(dc.get(), bar.digits);
    opaque_text(dc.get(), position_x(u()), 3, *text, colour);
    bar.zones.position_shown = true;
  }
}

void draw_meter(bool forced) {
  if (forced) bar.meter_values.clear();
  // Tested before update(), which would otherwise record a meter as drawn that never reached the
  // screen.
  if (!bar.meter || !bar.meter_font) return;
  if (!bar.meter_values.update({seqinfo.meter_num, seqinfo.meter_den})) return;
  const BarDc dc;
  const ClassArt& art = class_art(display_class);
  // The numbers are written transparently, so the area is cleared first; otherwise old digits
  // would show through.
  const RECT area{64 * u(), 0, 70 * u(), transport_height};
  const HBRUSH background = create_solid_brush(bar.background);
  fill_rect(dc.get(), area, background);
  delete_object(background);
  blit(dc.get(), bar.meter, 64 * u(), 2);
  select_object(dc.get(), bar.meter_font);
  set_bk_mode(dc.get(), TRANSPARENT);
  set_text_color(dc.get(), BLACK);
  text_out(dc.get(), 66 * u(), art.numerator_y, std::to_string(unsigned{seqinfo.meter_num}));
  text_out(dc.get(), 66 * u(), art.denominator_y, std::to_string(unsigned{seqinfo.meter_den}));
  bar.zones.meter_shown = true;
}

bool bar_exists() { return is_window(bar.hwnd); }

void draw_button(HWND button, HDC dc) {
  // create_bar passes the button's index as its control id, so the id picks both picture and
  // state.
  const int i = get_dlg_ctrl_id(button);
  if (i < 0 || i >= TRANSPORT_BUTTONS) return;
  const ButtonArt& art = bar.art[static_cast<std::size_t>(i)];
  const ButtonState& s = bar.state[static_cast<std::size_t>(i)];
  // Disabled wins over down: a disabled button shows its gray picture whatever `down` says.
  blit(dc, !s.enabled ? art.gray : s.down ? art.down : art.up, 0, 0);
}

void redraw_button(int i) {
  const HWND button = bar.buttons[static_cast<std::size_t>(i)];
  if (!is_window(button)) return;
  const HDC dc = get_dc(button);
  draw_button(button, dc);
  release_dc(button, dc);
}

void create_bar(HWND hwnd) {
  // Starts from a fresh state with Stop down, so a transport state set before the window existed
  // is not kept.
  bar = Bar{};
  bar.hwnd = hwnd;
  const ClassArt& art = class_art(display_class);
  for (int i = 0; i < TRANSPORT_BUTTONS; ++i) {
    const std::string base = std::string(BUTTON_NAMES[i]) + art.size_word;
    ButtonArt& b = bar.art[static_cast<std::size_t>(i)];
    b.up = load_bitmap(base + "UP");
    b.down = load_bitmap(base + "DOWN");
    if (HAS_GRAY[i]) b.gray = load_bitmap(base + "GRAY");
  }
  // The Record picture sets the size of all five buttons, so the pictures are loaded before the
  // windows are made. With a width of 48 the buttons start at x = 2, 50, 98, 146 and 194.
  const SIZE button = bar.art[BTN_RECORD].up ? get_bitmap_size(bar.art[BTN_RECORD].up) : art.button;
  for (int i = 0; i < TRANSPORT_BUTTONS; ++i)
    bar.buttons[static_cast<std::size_t>(i)] = create_window("TransBtnClass", "", WS_CHILD | WS_VISIBLE,
                                                             2 + i * button.cx, 2, button.cx, button.cy, hwnd, i);
  // The position's characters are 2u wide, so measure, beat and tick stand
  // over their click zones; the digits fill the bar's height.
  LOGFONT lf;
  // Multiplied before dividing to keep the fraction: a bar 39 pixels high gives -(32 * 5 / 4) =
  // -40.
  lf.height = -((transport_height - 7) * 5 / 4);
  lf.width = 2 * u();
  lf.pitch = FIXED_PITCH;
  lf.face = "DIGITAL";
  bar.digits = create_font(lf);
  LOGFONT mf;
  mf.height = art.meter_font_height;
  mf.width = art.meter_font_width;
  mf.pitch = FIXED_PITCH;
  mf.face = "RMN";
  bar.meter_font = create_font(mf);
  bar.meter = load_bitmap(art.meter);
  bar.incdec = load_cursor("INCDEC");
  // A display of the smallest class shows the read-outs on white.
  if (display_class == 1) bar.background = rgb(255, 255, 255);
  bar.zones.u = u();
  bar.zones.meter_split = meter_split(display_class);
  // ZoneLayout starts with both flags true; they are turned off here so that a click before the
  // first drawing hits no field.
  bar.zones.position_shown = bar.zones.meter_shown = false;
}

void destroy_bar() {
  for (ButtonArt& b : bar.art) {
    delete_object(b.up);
    delete_object(b.down);
    delete_object(b.gray);
  }
  delete_object(bar.meter);
  delete_object(bar.digits);
  delete_object(bar.meter_font);
  // Also clears `hwnd`, which makes bar_exists false and stops later redraw calls.
  bar = Bar{};
}

// Only the label is drawn inside the paint bracket. The read-outs follow after end_paint through
// contexts of their own, and forced, because the erased background has taken their old text with
// it.
void paint_bar(HWND hwnd) {
  PAINTSTRUCT ps;
  const HDC dc = begin_paint(hwnd, ps);
  set_bk_mode(dc, TRANSPARENT);
  set_text_color(dc, BLACK);
  text_out(dc, 70 * u(), 2, "Tempo");
  end_paint(hwnd, ps);
  redraw_counters();
}

// A click on a value field steps it and shows what follows from it.
void field_click(POINT at, bool lowers) {
  const TransportZone zone = transport_zone(bar.zones, at.x, at.y);
  // A click beside the fields, or on the position or meter while the transport runs, ends here
  // with nothing redrawn.
  if (!step_field(zone, lowers ? Step::Down : Step::Up)) return;
  switch (zone) {
    case TransportZone::Numerator:
    case TransportZone::Denominator:
      notify_redraw(HWND{}, -1, false);
      draw_meter(true);
      // `curtime` is unchanged, but its measure and beat can read differently under the new meter;
      // unforced, the position would see the same tick and stay as it was.
      draw_time(true);
      break;
    case TransportZone::Tempo:
      post_message(hwnd_tempo, WM_COMMAND, CMD_REDRAW, make_lparam(-1, 0));
      // Needs no force, since a changed tempo differs from the one remembered. The time does,
      // because its tick has not moved.
      draw_tempo(false);
      draw_time(true);
      break;
    default: redraw_counters(); break;
  }
}

// Steps once at once, then captures the mouse so that the button's release arrives even outside
// the bar and stops the timer. Repeats use the point stored here, so moving the mouse does not
// change the field.
void press(HWND hwnd, LPARAM lp, bool lowers) {
  bar.repeat_at = {point_x(lp), point_y(lp)};
  bar.repeat_lowers = lowers;
  field_click(bar.repeat_at, lowers);
  set_capture(hwnd);
  // If the other button goes down during a fast repeat, the 100 ms timer runs on and only the
  // point and direction change.
  if (!bar.fast_repeat) set_timer(hwnd, TIMER_REPEAT, REPEAT_FIRST_MS);
}

// The bar never keeps the keyboard: it goes back to the frame, which hands
// keys on to the editor window.
void release(HWND hwnd) {
  release_capture();
  kill_timer(hwnd, TIMER_REPEAT);
  // The next press gets its 500 ms wait again. This runs for either button, so letting go of one
  // ends the repeat even if the other is still held.
  bar.fast_repeat = false;
  set_focus(hwnd_frame);
}

void repeat(HWND hwnd) {
  // The first tick of the timer shortens it, so the steps come at about 0, 500, 600 and 700 ms.
  if (!bar.fast_repeat) {
    set_timer(hwnd, TIMER_REPEAT, REPEAT_MS);
    bar.fast_repeat = true;
  }
  field_click(bar.repeat_at, bar.repeat_lowers);
}

// Rewind has no key here because TRANSPORTBTNPROC sends it on release, not on press.
std::optional<TransportKey> key_of_button(int i) {
  switch (i) {
    case BTN_RECORD: return TransportKey::Record;
    case BTN_PLAY: return TransportKey::Play;
    case BTN_FAST_FORWARD: return TransportKey::FastForward;
    case BTN_STOP: return TransportKey::Stop;
    default: return std::nullopt;
  }
}

// Counts from the measure holding `curtime`: from 5:3:0, -1 leads to 4:1:0, and 0 would lead to
// 5:1:0.
void step_to_measure(int n) {
  if (is_running()) return;
  curtime = measure_start_from(curtime, n);
  mark_dirty();
  redraw_counters();
}

// The time last accepted in "TIME".
SmpteTime goto_time;

}  // namespace

// An already registered class counts as success, so repeated calls are harmless. Both classes must
// exist before a bar is created, since create_bar makes "TransBtnClass" children.
bool register_transport_classes() {
  const auto once = [](const char* name, WNDPROC proc, UINT style, int brush) {
    if (class_exists(name)) return true;
    WNDCLASS wc;
    wc.name = name;
    wc.proc = proc;
    wc.style = style;
    wc.background = get_stock_brush(brush);
    wc.cursor = load_cursor(IDC_ARROW);
    return register_class(wc);
  };
  return once("Transport", TRANSPORTWNDPROC, CS_OWNDC | CS_HREDRAW | CS_VREDRAW, LTGRAY_BRUSH) &&
         once("TransBtnClass", TRANSPORTBTNPROC, 0, WHITE_BRUSH);
}

LRESULT TRANSPORTWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: create_bar(hwnd); return 0;
    case WM_DESTROY: destroy_bar(); return 0;
    case WM_ERASEBKGND: {
      // Filled by hand because `bar.background` can be white while the class brush is light gray;
      // returning 1 reports the erase as done.
      const HBRUSH background = create_solid_brush(bar.background);
      fill_rect(handle_from<HDC>(static_cast<LPARAM>(wp)), get_client_rect(hwnd), background);
      delete_object(background);
      return 1;
    }
    case WM_PAINT: paint_bar(hwnd); return 0;
    case WM_MOUSEMOVE:
      set_cursor(transport_zone(bar.zones, point_x(lp), point_y(lp)) != TransportZone::None && bar.incdec
                     ? bar.incdec
                     : load_cursor(IDC_ARROW));
      return 0;
    case WM_LBUTTONDOWN: press(hwnd, lp, false); return 0;
    case WM_RBUTTONDOWN: press(hwnd, lp, true); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: release(hwnd); return 0;
    case WM_TIMER:
      if (wp == TIMER_REPEAT) repeat(hwnd);
      return 0;
    default: return def_window_proc(hwnd, msg, wp, lp);
  }
}

// Rewind shows itself down while held and acts on release; the others send their key on the press,
// and their pictures change through set_transport_state.
LRESULT TRANSPORTBTNPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const int i = get_dlg_ctrl_id(hwnd);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = begin_paint(hwnd, ps);
      draw_button(hwnd, dc);
      end_paint(hwnd, ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      set_capture(hwnd);
      if (i == BTN_REWIND) {
        bar.state[BTN_REWIND].down = true;
        redraw_button(BTN_REWIND);
      } else if (const auto key = key_of_button(i)) {
        transport_key(*key);
      }
      return 0;
    case WM_LBUTTONUP:
      // Without the capture the press did not begin on this button, so its release must not
      // rewind. Where the pointer is at release is not tested.
      if (get_capture() != hwnd) return 0;
      if (i == BTN_REWIND) {
        bar.state[BTN_REWIND].down = false;
        redraw_button(BTN_REWIND);
        transport_key(TransportKey::Rewind);
      }
      release_capture();
      set_focus(hwnd_frame);
      return 0;
    default: return def_window_proc(hwnd, msg, wp, lp);
  }
}

// 75 columns is the right edge of the tempo's click zone; a column of 8 pixels gives 600.
int transport_bar_width() { return 75 * char_width; }

void set_transport_state(int state) {
  if (paused) return;
  show_transport_state(bar.state, state);
  // One state can gray or free other buttons, so all are redrawn except Rewind, whose picture
  // follows the mouse. Without a bar redraw_button does nothing.
  for (int i = 0; i < TRANSPORT_BUTTONS; ++i)
    if (i != BTN_REWIND) redraw_button(i);
}

const TransportButtons& transport_button_states() { return bar.state; }

int transport_state_of(TransportButton button) {
  switch (button) {
    case TransportButton::Record: return BTN_RECORD;
    case TransportButton::Play: return BTN_PLAY;
    case TransportButton::FastForward: return BTN_FAST_FORWARD;
    case TransportButton::Stop: return BTN_STOP;
  }
  return BTN_STOP;
}

void redraw_counters() {
  if (!bar_exists()) return;
  draw_sync();
  draw_tempo(true);
  draw_time(true);
  draw_meter(true);
}

void redraw_sync_readout() {
  if (bar_exists()) draw_sync();
}

void redraw_tempo_readout() {
  if (bar_exists()) draw_tempo(true);
}

void redraw_meter_readout() {
  if (bar_exists()) draw_meter(true);
}

void redraw_time_readouts() {
  if (bar_exists()) draw_time(true);
}

// The sync read-out is left out: draw_sync remembers no value and would draw on every call.
void redraw_running_readouts() {
  if (!bar_exists()) return;
  draw_tempo(false);
  draw_time(false);
  draw_meter(false);
}

void show_beat_count(int beat) {
  if (!bar_exists() || !bar.digits) return;
  const BarDc dc;
  select_object(dc.get(), bar.digits);
  // The count is padded to ten characters of 2u, the 20u that the position takes, so it covers the
  // position completely.
  opaque_text(dc.get(), position_x(u()), 3, beat_count_text(beat), time_text_colour());
  // The position takes its place again at the next change.
  bar.position.clear();
}

int position_dialog(HWND owner) {
  if (is_running()) return 0;
  PositionFields f;
  DLGDESC d;
  d.template_name = "POSITION";
  add_position_fields(d, {196, 192, 193}, f);
  if (run_dialog(d, owner) != DLG_STORED) return 0;
  curtime = position_time(f);
  // With the port closed only `curtime` moves.
  if (port_is_open()) port_driver().locate(curtime);
  return 1;
}

int time_dialog(HWND owner) {
  // The dialog edits a copy, so Cancel leaves the remembered time alone.
  SmpteTime t = goto_time;
  DLGDESC d;
  d.template_name = "TIME";
  d.controls = {dlg_field(426, DLG_INT, &t.hours, 0, 23), dlg_field(427, DLG_INT, &t.minutes, 0, 59),
                dlg_field(428, DLG_INT, &t.seconds, 0, 59), dlg_field(429, DLG_INT, &t.frames, 0, 29)};
  if (run_dialog(d, owner) != DLG_STORED) return 0;
  goto_time = t;
  // With the port closed the time is only remembered for the next opening; `curtime` stays, and
  // the result is still 1.
  if (!port_is_open()) return 1;
  port_driver().locate_smpte(static_cast<std::uint32_t>(join_frames(t, smpte_settings.rate).count));
  // Read back after the locate, since the driver turns the SMPTE time into a song position; read
  // earlier it would give the old place.
  curtime = ticks_of_driver_position(static_cast<std::uint64_t>(port_driver().get_parameter(PARAM_POSITION)));
  return 1;
}

void prev_measure() { step_to_measure(-1); }
void next_measure() { step_to_measure(+1); }
void measure_forward(int n) { step_to_measure(n); }
void measure_back(int n) { step_to_measure(-n); }

}  // namespace orv

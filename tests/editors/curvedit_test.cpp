// The continuous-data editors in the running program, on the virtual
// backend with the test clock: opened by their keys, driven by the mouse,
// the keys, the tools window and the value dialogs as a user does, and read
// back through the song, the editor's axes and its backing image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/curves.h"
#include "edit/region.h"
#include "edit/undo.h"
#include "edit/verbs.h"
#include "editors/curvedit.h"
#include "engine/port.h"
#include "engine/record.h"
#include "engine/transport.h"
#include "platform/window/dialog.h"
#include "shell/messages.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "tests/editors/curve_driver.h"
#include "tests/shell/frame_fixture.h"
#include "views/palette.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;
using win::POINT;
using win::WPARAM;

constexpr ticks_t BEAT = 480;
constexpr ticks_t BAR = 4 * BEAT;
constexpr win::COLORREF BLACK = win::rgb(0, 0, 0);
constexpr win::COLORREF WHITE = win::rgb(255, 255, 255);
constexpr win::COLORREF GRAY = win::rgb(128, 128, 128);

enum Button : int { SELECT = 0, PENCIL = 1, TRACK = 2, LIMIT = 3, INVERT = 4, SCALE = 5, SHIFT = 6, CHANNEL = 7,
                    SMOOTH = 8, THIN = 9, DELETE = 10 };
constexpr int BEND_DELETE = 6;

EVENT bend(ticks_t at, int value, int channel = 0) {
  return curve_event({0, CurveKind::PitchBend, channel, 1}, at, value);
}
EVENT pressure(ticks_t at, int value, int channel = 0) {
  return curve_event({0, CurveKind::AfterTouch, channel, 1}, at, value);
}

class CurveEditorTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    start();
  }
  void TearDown() override {
    if (is_running()) transport_key(TransportKey::Stop);
    curve_allocation_faults = {};
    close_palette();
    FrameTest::TearDown();
  }

  CurveDriver open(int command, int trk = 0) { return open_curve_editor(frame_, command, trk); }

  // Track 1: four notes in measure 1, four in measure 2; the modulation
  // wheel, pressure and bends on channel 1 every beat of measures 1..3, and
  // the same kinds on channel 5.
  static void load_performance() {
    std::vector<EVENT> e;
    for (int i = 0; i < 8; ++i) {
      const ticks_t at = static_cast<ticks_t>(i) * BEAT;
      e.push_back(note_on(at, 60 + i, 20 + 12 * i));
      e.push_back(note_off(at + 240, 60 + i));
    }
    for (int i = 0; i < 12; ++i) {
      const ticks_t at = static_cast<ticks_t>(i) * BEAT + 10;
      e.push_back(controller(at, 1, 10 * i));
      e.push_back(controller(at, 1, 100, 4));
      e.push_back(pressure(at, 120 - 10 * i));
      e.push_back(pressure(at, 50, 4));
      e.push_back(bend(at, 1000 * i - 6000));
      e.push_back(bend(at, 333, 4));
    }
    e.push_back(end_marker(4 * BAR));
    patinfo[0].events = e;
    sort_track(0);
    set_play_indices();
  }

  static std::vector<std::pair<ticks_t, int>> curve(const CurveTarget& t) {
    std::vector<std::pair<ticks_t, int>> out;
    for (const EVENT& e : patinfo[0].events)
      if (is_curve_event(t, e)) out.emplace_back(e.time, curve_value(t.kind, e));
    return out;
  }
  static bool in_order(int trk) {
    const std::vector<EVENT>& e = patinfo[trk].events;
    for (std::size_t i = 1; i < e.size(); ++i)
      if (e[i].time < e[i - 1].time) return false;
    return true;
  }
  static int count(HWND hwnd, win::RECT r, win::COLORREF colour) {
    int n = 0;
    for (int x = r.left; x < r.right; ++x)
      for (int y = r.top; y < r.bottom; ++y) n += t::pixel(hwnd, x, y) == colour;
    return n;
  }
  // The note-ons sent on the immediate stream since the last call.
  std::vector<std::vector<std::uint8_t>> previews() {
    backend_->advance(portdrv::Nanos::from_ms(2));
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& s : backend_->sent())
      if ((s.bytes[0] & 0xF0) == 0x90 && s.bytes.size() == 3 && s.bytes[2] != 0) out.push_back(s.bytes);
    backend_->clear_sent();
    return out;
  }
  static void locate(const CurveDriver& c, ticks_t at) {
    curtime = at;
    single_track_index_set = false;
    set_play_indices();
    win::send_message(c.window(), win::WM_COMMAND, CMD_POSITION_CHANGED, -1);
    t::pump();
  }
};

const CurveTarget WHEEL{0, CurveKind::Controller, 0, 1};
const CurveTarget PRESSURE{0, CurveKind::AfterTouch, 0, 1};
const CurveTarget BEND{0, CurveKind::PitchBend, 0, 1};
const CurveTarget VELOCITY{0, CurveKind::Velocity, 0, 1};

TEST_F(CurveEditorTest, EachEditorOpensByItsKeyOnTheCurrentTrack) {
  load_performance();
  patinfo[1].events = patinfo[0].events;
  std::strcpy(trkinfo[1].name, "Lead");
  select_only_track(1);
  struct Case {
    int vk;
    WPARAM modifier;
    const char* cls;
    int flags;
    std::string title;
    std::size_t points;  // the view's events and the closing entry
  };
  const int f11 = win::VK_F1 + 10;
  const Case cases[] = {
      {f11, win::MK_SHIFT, "Velocity", 0x304, editor_title("Velocity", 2, "Lead", false), 8 + 1},
      {win::VK_F12, win::MK_SHIFT, "Controller", 0x103, editor_title("Controllers", 2, 1, "Lead", false), 12 + 1},
      {f11, win::MK_CONTROL, "AfterTouch", 0x102, editor_title("After Touch", 2, 1, "Lead", false), 12 + 1},
      {win::VK_F12, win::MK_CONTROL, "PitchBend", 0x101, editor_title("Pitch Bend", 2, 1, "Lead", false), 12 + 1},
  };
  for (const Case& c : cases) {
    t::mouse(frame_, win::WM_MOUSEMOVE, 0, 0, c.modifier);
    win::MSG key;
    key.hwnd = hwnd_trksheet;
    key.message = win::WM_KEYDOWN;
    key.wparam = static_cast<WPARAM>(c.vk);
    ASSERT_TRUE(win::translate_accelerator(frame_, frame_accel, key)) << c.cls;
    t::pump();
    const HWND editor = win::handle_from<HWND>(win::send_message(hwnd_mdi_client, win::WM_MDIGETACTIVE));
    ASSERT_EQ(win::get_class_name(editor), c.cls);
    EXPECT_EQ(registered_flags(editor), c.flags);
    EXPECT_EQ(win::get_window_text(editor), c.title);
    win::move_window(editor, 0, 0, 760, 360);
    t::pump();
    const CurveDriver d(editor);
    EXPECT_EQ(d.view().target.track, 1);
    EXPECT_EQ(d.view().time.first_measure(), 1u);
    EXPECT_EQ(d.view().time.end(), 3 * BAR - 1);
    // Measures 1..3 shown: every event of channel 1 there.
    EXPECT_EQ(d.view().points.size(), c.points) << c.cls;
    win::send_message(hwnd_mdi_client, win::WM_MDIDESTROY, editor.id);
    t::pump();
  }
}

TEST_F(CurveEditorTest, VelocityStemsAreShadedInTheMarkedRegion) {
  load_performance();
  add_region(BAR, 2 * BAR - 1);
  const CurveDriver d = open(OPEN_VELOCITY);
  const CurveEditorView v = d.view();
  // The note at beat 5 (measure 2, velocity 68) and the one at beat 1 (32).
  const POINT marked = d.at(4 * BEAT, 68), unmarked = d.at(BEAT, 32);
  EXPECT_EQ(t::pixel(d.window(), marked.x, marked.y + 3), BLACK);  // its stem
  EXPECT_EQ(t::pixel(d.window(), marked.x + 3, marked.y + 3), GRAY);  // the block to the next note
  EXPECT_EQ(t::pixel(d.window(), unmarked.x, unmarked.y + 3), BLACK);
  EXPECT_EQ(t::pixel(d.window(), unmarked.x + 3, unmarked.y + 3), WHITE);
  // The play cursor at the song's start: cyan XORed over white is red.
  ASSERT_EQ(v.cursor_x, v.graph.left);
  EXPECT_EQ(t::pixel(d.window(), v.graph.left, v.graph.top + 5), win::rgb(255, 0, 0));
}

TEST_F(CurveEditorTest, ControllerStepsAreFilledInsideTheRegion) {
  load_performance();
  add_region(BAR, 2 * BAR - 1);
  const CurveDriver d = open(OPEN_CONTROLLERS);
  // The step of 50 (beat 6, measure 2) is filled to the baseline; the one of
  // 20 (beat 3, measure 1) only drawn.
  const POINT marked = d.at(5 * BEAT + 100, 50), unmarked = d.at(2 * BEAT + 100, 20);
  EXPECT_EQ(t::pixel(d.window(), marked.x, marked.y), BLACK);
  EXPECT_EQ(t::pixel(d.window(), marked.x, marked.y + 10), BLACK);
  EXPECT_EQ(t::pixel(d.window(), unmarked.x, unmarked.y), BLACK);
  EXPECT_EQ(t::pixel(d.window(), unmarked.x, unmarked.y + 10), WHITE);
  // Channel 5's wheel at 100 is not drawn.
  EXPECT_EQ(t::pixel(d.window(), unmarked.x, d.at(0, 100).y), WHITE);
}

TEST_F(CurveEditorTest, ThePencilRedrawsTheVelocitiesOfTheNotesItCrosses) {
  load_performance();
  const CurveDriver d = open(OPEN_VELOCITY);
  const auto velocities = [] {
    std::vector<int> v;
    for (const EVENT& e : patinfo[0].events)
      if (e.is_note_on()) v.push_back(e.velocity());
    return v;
  };
  ASSERT_TRUE(save_undo("Cut"));
  // A stroke between beats 6 and 7 crosses no note: nothing changes.
  d.drag(d.at(5 * BEAT + 60, 100), d.at(5 * BEAT + 300, 100));
  EXPECT_EQ(undo_menu_name(), "Cut");
  EXPECT_EQ(velocities(), (std::vector<int>{20, 32, 44, 56, 68, 80, 92, 104}));
  // A stroke across beats 2..4 at the row of 100 sets their notes to the
  // value of that row; the notes around them keep theirs.
  const int value = d.view().values.value_at(d.at(0, 100).y - d.view().graph.top);
  d.drag(d.at(BEAT - 40, 100), d.at(3 * BEAT + 40, 100), 0, 12);
  EXPECT_EQ(velocities(), (std::vector<int>{20, value, value, value, 68, 80, 92, 104}));
  EXPECT_EQ(undo_menu_name(), "Edit");
  EXPECT_TRUE(song_changed);
  // A view without notes starts no stroke.
  patinfo[0].events = {note_on(5 * BAR, 60), note_off(5 * BAR + 10, 60), end_marker(6 * BAR)};
  win::invalidate_rect(d.window(), nullptr, true);
  t::pump();
  const std::vector<EVENT> before = patinfo[0].events;
  d.drag(d.at(BEAT, 100), d.at(3 * BEAT, 10));
  EXPECT_EQ(patinfo[0].events, before);
}

TEST_F(CurveEditorTest, APitchBendStrokeInAnEmptyViewStartsAtTheCentre) {
  const CurveDriver d = open(OPEN_PITCH_BEND);
  const CurveEditorView v = d.view();
  const int row = v.values.y_of(4000);
  const int drawn = v.values.value_at(row);
  d.drag({v.graph.left + 100, v.graph.top + row}, {v.graph.left + 200, v.graph.top + row}, 0, 10);
  const std::vector<std::pair<ticks_t, int>> bends = curve(BEND);
  ASSERT_EQ(bends.size(), 3u);
  // The first column holds the centre, the stroke its value, the column
  // after it the centre again.
  const ticks_t span = v.time.end() - v.time.start();
  EXPECT_EQ(bends[0], (std::pair<ticks_t, int>{v.time.start(), 0}));
  EXPECT_EQ(bends[1], (std::pair<ticks_t, int>{column_offset(span, v.time.width(), 100), drawn}));
  EXPECT_EQ(bends[2], (std::pair<ticks_t, int>{column_offset(span, v.time.width(), 201), 0}));
  EXPECT_EQ(undo_menu_name(), "Edit");
  // The top row is 8191, never 8192.
  d.drag({v.graph.left + 300, v.graph.top}, {v.graph.left + 310, v.graph.top}, 0, 2);
  int highest = -8192;
  for (const auto& [at, value] : curve(BEND)) highest = std::max(highest, value);
  EXPECT_EQ(highest, 8191);
}

TEST_F(CurveEditorTest, AStrokeResamplesDenseDataOneEventAColumnAtMost) {
  std::vector<EVENT> e;
  for (ticks_t at = 0; at < 4 * BAR; at += 2) e.push_back(controller(at, 1, static_cast<int>(at / 2 % 128)));
  e.push_back(end_marker(4 * BAR));
  patinfo[0].events = e;
  const CurveDriver d = open(OPEN_CONTROLLERS);
  const CurveEditorView v = d.view();
  d.drag(d.at(BEAT, 64), d.at(2 * BEAT, 100), 0, 8);
  std::size_t in_view = 0, after = 0;
  for (const auto& [at, value] : curve(WHEEL)) {
    in_view += at <= v.time.end();
    after += at > v.time.end();
  }
  EXPECT_LE(in_view, static_cast<std::size_t>(v.time.width()));
  EXPECT_GT(in_view, 0u);
  EXPECT_EQ(after, BAR / 2 - 0);  // measure 4 untouched
  EXPECT_TRUE(in_order(0));
}

TEST_F(CurveEditorTest, TheSelectToolMarksRegions) {
  const CurveDriver d = open(OPEN_AFTER_TOUCH);
  d.use_tool(SELECT);
  EXPECT_EQ(d.view().tool, 0);
  EXPECT_EQ(curve_tool_state[SELECT], 1);
  EXPECT_EQ(curve_tool_state[PENCIL], 0);
  const CurveEditorView v = d.view();
  const int y = v.graph.top + 20;
  d.drag({v.graph.left + 300, y}, {v.graph.left + 100, y});
  ASSERT_EQ(region_count(), 1);
  EXPECT_EQ(region(0), (Region{v.time.tick_of(100), v.time.tick_of(300)}));
  // Shift keeps the first; a drag past the view's end stops at its last tick.
  d.drag({v.graph.left + 400, y}, {v.graph.right + 50, y}, win::MK_SHIFT);
  ASSERT_EQ(region_count(), 2);
  EXPECT_EQ(region(1).end, v.time.tick_of(v.time.width() - 1));
  d.drag({v.graph.left + 10, y}, {v.graph.left + 20, y});
  EXPECT_EQ(region_count(), 1);
}

// Every tool through the window gives what its orvanta-tool verb gives.
TEST_F(CurveEditorTest, TheToolsMatchTheirVerbs) {
  struct Case {
    int command;
    int button;
    std::vector<std::pair<int, std::string>> fields;  // the value dialog's, then OK
    const char* verb;
  };
  const Case cases[] = {
      {OPEN_VELOCITY, INVERT, {}, "velocity-invert"},
      {OPEN_VELOCITY, SHIFT, {{213, "-20"}}, "velocity-shift amount=-20"},
      {OPEN_VELOCITY, SCALE, {{213, "150"}}, "velocity-scale percent=150"},
      {OPEN_VELOCITY, LIMIT, {{500, "90"}, {497, "40"}}, "velocity-limit lower=40 upper=90"},
      {OPEN_CONTROLLERS, INVERT, {}, "controller-invert"},
      {OPEN_CONTROLLERS, SHIFT, {{213, "10"}}, "controller-shift amount=10"},
      {OPEN_CONTROLLERS, SCALE, {{213, "50"}}, "controller-scale percent=50"},
      {OPEN_CONTROLLERS, LIMIT, {{500, "70"}, {497, "30"}}, "controller-limit lower=30 upper=70"},
      {OPEN_CONTROLLERS, SMOOTH, {}, "controller-smooth"},
      {OPEN_CONTROLLERS, THIN, {}, "controller-thin"},
      {OPEN_CONTROLLERS, DELETE, {}, "controller-delete"},
      {OPEN_AFTER_TOUCH, INVERT, {}, "aftertouch-invert"},
      {OPEN_AFTER_TOUCH, SHIFT, {{213, "-30"}}, "aftertouch-shift amount=-30"},
      {OPEN_AFTER_TOUCH, SCALE, {{213, "5000"}}, "aftertouch-scale percent=5000"},
      {OPEN_AFTER_TOUCH, LIMIT, {{500, "127"}, {497, "60"}}, "aftertouch-limit lower=60 upper=127"},
      {OPEN_AFTER_TOUCH, SMOOTH, {}, "aftertouch-smooth"},
      {OPEN_AFTER_TOUCH, THIN, {}, "aftertouch-thin"},
      {OPEN_AFTER_TOUCH, DELETE, {}, "aftertouch-delete"},
      {OPEN_PITCH_BEND, INVERT, {}, "pitchbend-invert"},
      {OPEN_PITCH_BEND, SCALE, {{213, "-80"}}, "pitchbend-scale percent=-80"},
      {OPEN_PITCH_BEND, LIMIT, {{500, "1000"}, {497, "-2500"}}, "pitchbend-limit lower=-2500 upper=1000"},
      {OPEN_PITCH_BEND, SMOOTH, {}, "pitchbend-smooth"},
      {OPEN_PITCH_BEND, THIN, {}, "pitchbend-thin"},
      {OPEN_PITCH_BEND, BEND_DELETE, {}, "pitchbend-delete"},
  };
  load_performance();
  const std::vector<EVENT> start = patinfo[0].events;
  add_region(BEAT, 2 * BAR + BEAT);
  for (const Case& c : cases) {
    patinfo[0].events = start;
    const CurveDriver d = open(c.command);
    d.use_tool(c.button);
    if (!c.fields.empty()) {
      const HWND dlg = value_dialog_window();
      ASSERT_TRUE(dlg) << c.verb;
      for (const auto& [id, text] : c.fields) win::set_dlg_item_text(dlg, id, text);
      t::click(win::get_dlg_item(dlg, win::IDOK));
      EXPECT_FALSE(value_dialog_window()) << c.verb;
    }
    EXPECT_FALSE(palette_window()) << c.verb;
    const std::vector<EVENT> by_window = patinfo[0].events;
    EXPECT_NE(by_window, start) << c.verb;
    EXPECT_TRUE(in_order(0)) << c.verb;
    win::send_message(hwnd_mdi_client, win::WM_MDIDESTROY, d.window().id);
    t::pump();

    patinfo[0].events = start;
    ParsedCommand verb = parse_edit_command(c.verb);
    ASSERT_TRUE(verb.run) << verb.error;
    VerbOutput out;
    ASSERT_TRUE(verb.run(out)) << c.verb;
    EXPECT_EQ(patinfo[0].events, by_window) << c.verb;
  }
}

TEST_F(CurveEditorTest, TheValueDialogsCheckTheirFields) {
  load_performance();
  const std::vector<EVENT> start = patinfo[0].events;
  const CurveDriver d = open(OPEN_VELOCITY);
  // Limit opens with lower 0, which OK refuses for velocities.
  d.use_tool(LIMIT);
  HWND dlg = value_dialog_window();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(win::get_dlg_item_text(dlg, 500), "127");
  EXPECT_EQ(win::get_dlg_item_text(dlg, 497), "0");
  EXPECT_EQ(d.view().value_dialog, 3);
  t::click(win::get_dlg_item(dlg, win::IDOK));
  EXPECT_EQ(box_texts().back(), "Out of Range.");
  EXPECT_TRUE(value_dialog_window());
  EXPECT_EQ(patinfo[0].events, start);
  // A second value dialog beeps; the tools window stays while one is open.
  ASSERT_TRUE(palette_window());
  const int beeps = t::beep_count();
  CurveDriver::tool(SHIFT);
  EXPECT_EQ(t::beep_count(), beeps + 1);
  EXPECT_EQ(value_dialog_window(), dlg);
  // Spin arrows: 1, or 10 with Shift, within the field's range.
  const auto spin = [&](int id, WPARAM keys) {
    const HWND arrow = win::get_dlg_item(dlg, id);
    t::mouse(arrow, win::WM_LBUTTONDOWN, 2, 2, win::MK_LBUTTON | keys);
    t::mouse(arrow, win::WM_LBUTTONUP, 2, 2, keys);
  };
  spin(498, 0);
  EXPECT_EQ(win::get_dlg_item_text(dlg, 497), "1");
  spin(498, win::MK_SHIFT);
  EXPECT_EQ(win::get_dlg_item_text(dlg, 497), "11");
  spin(501, win::MK_SHIFT);
  EXPECT_EQ(win::get_dlg_item_text(dlg, 500), "127");
  // Cancel closes both windows and changes nothing.
  t::click(win::get_dlg_item(dlg, win::IDCANCEL));
  EXPECT_FALSE(value_dialog_window());
  EXPECT_FALSE(palette_window());
  EXPECT_EQ(d.view().value_dialog, 0);
  EXPECT_EQ(patinfo[0].events, start);

  // Shift refuses an amount beyond -127..127 and words.
  d.use_tool(SHIFT);
  dlg = value_dialog_window();
  EXPECT_EQ(win::get_dlg_item_text(dlg, 213), "0");
  for (const char* wrong : {"128", "ten"}) {
    win::set_dlg_item_text(dlg, 213, wrong);
    t::click(win::get_dlg_item(dlg, win::IDOK));
    EXPECT_EQ(box_texts().back(), "Out of Range.") << wrong;
    EXPECT_EQ(value_dialog_window(), dlg);
  }
  win::set_dlg_item_text(dlg, 213, "-120");
  spin(215, win::MK_SHIFT);
  EXPECT_EQ(win::get_dlg_item_text(dlg, 213), "-127");
  t::click(win::get_dlg_item(dlg, win::IDOK));
  for (const EVENT& e : patinfo[0].events) {
    if (e.is_note_on()) {
      EXPECT_EQ(e.velocity(), 1);
    }
  }
  EXPECT_EQ(undo_menu_name(), "Shift");
}

TEST_F(CurveEditorTest, ValueGesturesShowTheirValuesAndApplyOnRelease) {
  load_performance();
  const CurveDriver d = open(OPEN_CONTROLLERS);
  d.use_tool(LIMIT);
  const HWND dlg = value_dialog_window();
  ASSERT_TRUE(dlg);
  const CurveEditorView v = d.view();
  const auto value_of_row = [&](int value) { return v.values.value_at(v.values.y_of(value)); };
  const int lower = value_of_row(20), upper = value_of_row(70);
  const POINT from = d.at(BAR, 20), to = d.at(BAR, 70);
  d.press(from);
  d.move(to);
  // The dialog shows the gesture while it goes on.
  EXPECT_EQ(win::get_dlg_item_text(dlg, 497), std::to_string(lower));
  EXPECT_EQ(win::get_dlg_item_text(dlg, 500), std::to_string(upper));
  d.release(to);
  t::pump();
  EXPECT_FALSE(value_dialog_window());
  EXPECT_FALSE(palette_window());
  for (const auto& [at, value] : curve(WHEEL)) {
    EXPECT_GE(value, lower) << at;
    EXPECT_LE(value, upper) << at;
  }
  EXPECT_EQ(undo_menu_name(), "Limit");

  // Shift shows M - P.
  d.use_tool(SHIFT);
  d.press(d.at(BAR, 40));
  d.move(d.at(BAR, 50));
  EXPECT_EQ(win::get_dlg_item_text(value_dialog_window(), 213),
            std::to_string(value_of_row(50) - value_of_row(40)));
  d.release(d.at(BAR, 50));
  t::pump();
  EXPECT_EQ(undo_menu_name(), "Shift");

  // A Scale gesture from value 0 has no ratio: it applies nothing, and the
  // dialog stays for another try.
  d.use_tool(SCALE);
  const std::vector<EVENT> before = patinfo[0].events;
  const POINT bottom{v.graph.left + 50, v.graph.bottom - 1};
  d.press(bottom);
  d.move({bottom.x, v.graph.top + 10});
  EXPECT_EQ(win::get_dlg_item_text(value_dialog_window(), 213), "100");
  d.release({bottom.x, v.graph.top + 10});
  t::pump();
  EXPECT_EQ(patinfo[0].events, before);
  EXPECT_TRUE(value_dialog_window());
}

TEST_F(CurveEditorTest, TheChannelButtonChoosesTheChannel) {
  load_performance();
  const CurveDriver d = open(OPEN_AFTER_TOUCH);
  on("CHANNEL", [](HWND dlg) {
    type_into(dlg, 210, "5");
    click(dlg, win::IDOK);
  });
  d.use_tool(CHANNEL);
  EXPECT_EQ(d.view().target.channel, 4);
  EXPECT_EQ(win::get_window_text(d.window()), editor_title("After Touch", 1, 5, "", false));
  // Channel 5's pressure, 50 everywhere, is what the view shows now.
  for (std::size_t i = 0; i < d.view().points.size(); ++i) EXPECT_EQ(d.view().points[i].value, 50) << i;
  EXPECT_EQ(curve_tool_state[CHANNEL], 0);
  win::send_message(hwnd_mdi_client, win::WM_MDIDESTROY, d.window().id);
  t::pump();

  // A track that forces its channel opens on it, and the button stays up.
  trkinfo[0].chan = 5;
  const CurveDriver forced = open(OPEN_PITCH_BEND);
  EXPECT_EQ(forced.view().target.channel, 4);
  EXPECT_EQ(win::get_window_text(forced.window()), editor_title("Pitch Bend", 1, 5, "", false));
  forced.use_tool(CHANNEL);
  EXPECT_EQ(forced.view().target.channel, 4);
  EXPECT_TRUE(unexpected_.empty());
  EXPECT_EQ(opened_.size(), 1u);  // only the first Set Channel
}

TEST_F(CurveEditorTest, SmoothIsGrayWithoutARegion) {
  load_performance();
  const CurveDriver d = open(OPEN_CONTROLLERS);
  d.right_click({d.view().graph.left + 100, d.view().graph.top + 10});
  const HWND smooth = win::get_dlg_item(palette_window(), SMOOTH);
  const HWND thin = win::get_dlg_item(palette_window(), THIN);
  const win::RECT r = win::get_client_rect(smooth);
  const win::COLORREF gray_label = win::rgb(127, 127, 127);
  EXPECT_GT(count(smooth, r, gray_label), 0);
  EXPECT_EQ(count(thin, r, gray_label), 0);
  // A region marked: the label turns black.
  add_region(0, BAR);
  t::pump();
  EXPECT_EQ(count(smooth, r, gray_label), 0);
  // Without a region Smooth does nothing.
  clear_regions();
  const std::vector<EVENT> before = patinfo[0].events;
  CurveDriver::tool(SMOOTH);
  EXPECT_EQ(patinfo[0].events, before);
}

TEST_F(CurveEditorTest, TheControllerIsChosenByNameOrLearntFromMidi) {
  load_performance();
  insert_event(0, controller(0, 7, 90), 0);
  const CurveDriver d = open(OPEN_CONTROLLERS);
  on("CONTROL", [](HWND dlg) {
    // A controller moved on the MIDI input selects it.
    midi(dlg, CMD_INPUT_CONTROLLER, 7);
    click(dlg, win::IDOK);
  });
  d.press({40 * char_width, 3});
  d.release({40 * char_width, 3});
  t::pump();
  EXPECT_EQ(opened_, std::vector<std::string>{"CONTROL"});
  EXPECT_EQ(d.view().target.controller, 7);
  ASSERT_EQ(d.view().points.size(), 2u);
  EXPECT_EQ(d.view().points[0].value, 90);
}

TEST_F(CurveEditorTest, KeysStepEditAndDeleteTheEditorsEvents) {
  load_performance();
  const CurveDriver velocity = open(OPEN_VELOCITY);
  previews();
  // Right: the next note, auditioned; Left back.
  velocity.key(win::VK_RIGHT);
  EXPECT_EQ(curtime, BEAT);
  EXPECT_EQ(previews(), (std::vector<std::vector<std::uint8_t>>{{0x90, 61, 32}}));
  velocity.key(win::VK_RIGHT);
  velocity.key(win::VK_LEFT);
  EXPECT_EQ(curtime, BEAT);
  // Enter edits the note at the song position in its dialog.
  on("NOTE", [](HWND dlg) { click(dlg, win::IDCANCEL); });
  velocity.key(win::VK_RETURN);
  EXPECT_EQ(opened_, std::vector<std::string>{"NOTE"});
  // Delete takes the note and its note-off.
  const std::uint32_t events = patinfo[0].num_events();
  velocity.key(win::VK_DELETE);
  EXPECT_EQ(patinfo[0].num_events(), events - 2);
  EXPECT_EQ(undo_menu_name(), "Delete");
  // Away from a note: beeps.
  locate(velocity, BEAT + 5);
  const int beeps = t::beep_count();
  velocity.key(win::VK_DELETE);
  velocity.key(win::VK_RETURN);
  EXPECT_EQ(t::beep_count(), beeps + 2);

  // Pitch bend: Right to the next bend of any channel, without a sound.
  const CurveDriver bends = open(OPEN_PITCH_BEND);
  previews();
  locate(bends, 0);
  bends.key(win::VK_RIGHT);
  EXPECT_EQ(curtime, 10u);
  EXPECT_EQ(patinfo[0].events[curevent[0]].kind(), 0xE0);
  bends.key(win::VK_RIGHT);
  EXPECT_EQ(curtime, 10u);
  EXPECT_EQ(patinfo[0].events[curevent[0]].channel(), 4);
  EXPECT_TRUE(previews().empty());
  on("PITCHBEND", [](HWND dlg) { click(dlg, win::IDCANCEL); });
  bends.key(win::VK_RETURN);
  EXPECT_EQ(opened_.back(), "PITCHBEND");
  bends.key(win::VK_DELETE);
  EXPECT_EQ(curve({0, CurveKind::PitchBend, 4, 1}).size(), 11u);
  // Pages, Home and the keypad's zoom.
  bends.key(win::VK_NEXT);
  EXPECT_EQ(curtime, 3 * BAR);
  EXPECT_EQ(bends.view().time.first_measure(), 4u);
  bends.key(win::VK_PRIOR);
  EXPECT_EQ(curtime, 0u);
  bends.key(win::VK_ADD);
  EXPECT_EQ(edit_measures, 1);
  EXPECT_EQ(bends.view().time.end(), BAR - 1);
  bends.key(win::VK_SUBTRACT);
  EXPECT_EQ(edit_measures, 3);
  locate(bends, BAR + 7);
  bends.key(win::VK_HOME);
  EXPECT_EQ(curtime, 0u);
}

TEST_F(CurveEditorTest, NothingChangesWhileTheTransportRuns) {
  load_performance();
  const std::vector<EVENT> start = patinfo[0].events;
  const CurveDriver d = open(OPEN_CONTROLLERS);
  transport_key(TransportKey::Play);
  t::pump();
  ASSERT_TRUE(is_running());
  d.drag(d.at(BEAT, 100), d.at(2 * BEAT, 0));
  d.key(win::VK_RIGHT);
  d.key(win::VK_DELETE);
  d.right_click({d.view().graph.left + 10, d.view().graph.top + 10});
  EXPECT_FALSE(palette_window());
  transport_key(TransportKey::Stop);
  t::pump();
  EXPECT_EQ(patinfo[0].events, start);
}

TEST_F(CurveEditorTest, MemoryFailuresSayItOnceAndChangeNothing) {
  load_performance();
  const std::vector<EVENT> start = patinfo[0].events;
  const CurveDriver d = open(OPEN_VELOCITY);
  t::reset_records();
  curve_allocation_faults.points = true;
  for (int i = 0; i < 3; ++i) {
    win::invalidate_rect(d.window(), nullptr, true);
    t::pump();
  }
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Out of Memory"});
  curve_allocation_faults.points = false;
  curve_allocation_faults.columns = true;
  win::invalidate_rect(d.window(), nullptr, true);
  t::pump();
  d.drag(d.at(0, 100), d.at(2 * BEAT, 100));
  EXPECT_EQ(box_texts().size(), 2u);
  EXPECT_EQ(patinfo[0].events, start);
  // An editor without its record opens and does nothing.
  curve_allocation_faults.record = true;
  const CurveDriver inert = open(OPEN_PITCH_BEND);
  CurveEditorView v;
  EXPECT_FALSE(curve_editor_view(inert.window(), v));
  inert.drag({100, 100}, {200, 50});
  inert.key(win::VK_DELETE);
  EXPECT_EQ(patinfo[0].events, start);
}

// A rename retitles (2003), a redraw with the scroll flag lays the view out
// again at the song position (2001), and following the current track
// (2007) shows that track on the channel it forces.
TEST_F(CurveEditorTest, TitleLayoutAndTrackFollowTheirNotifications) {
  load_performance();
  patinfo[1].events = patinfo[0].events;
  const CurveDriver d = open(OPEN_CONTROLLERS);
  std::strcpy(trkinfo[0].name, "Bass");
  win::send_message(d.window(), win::WM_COMMAND, CMD_TRACK_RENAMED, 0);
  EXPECT_EQ(win::get_window_text(d.window()), editor_title("Controllers", 1, 1, "Bass", false));

  curtime = 6 * BAR;
  win::send_message(d.window(), win::WM_COMMAND, CMD_REDRAW, win::make_lparam(-1, 0));
  EXPECT_EQ(d.view().time.first_measure(), 1u);  // without the flag the view stays
  win::send_message(d.window(), win::WM_COMMAND, CMD_REDRAW, win::make_lparam(-1, 1));
  EXPECT_EQ(d.view().time.first_measure(), 7u);
  curtime = 0;
  win::send_message(d.window(), win::WM_COMMAND, CMD_REDRAW, win::make_lparam(-1, 1));
  t::pump();

  trkinfo[1].chan = 5;  // track 2 plays on channel 5: its wheel is the one at 100
  win::send_message(d.window(), win::WM_COMMAND, CMD_FOLLOW_TRACK, 1);
  t::pump();
  EXPECT_EQ(d.view().target.track, 1);
  EXPECT_EQ(d.view().target.channel, 4);
  EXPECT_EQ(win::get_window_text(d.window()), editor_title("Controllers", 2, 5, "", false));
  ASSERT_FALSE(d.view().points.empty());
  for (const CURVEPOINT& p : d.view().points) EXPECT_EQ(p.value, 100);
}

TEST_F(CurveEditorTest, TheViewFollowsTheSongPosition) {
  load_performance();
  const CurveDriver d = open(OPEN_AFTER_TOUCH);
  locate(d, BAR);
  EXPECT_EQ(d.view().cursor_x, d.view().graph.left + static_cast<int>(d.view().time.x_of(BAR)));
  EXPECT_EQ(d.view().time.first_measure(), 1u);
  // Past the view: laid out again from the measure of the position.
  locate(d, 4 * BAR + 100);
  EXPECT_EQ(d.view().time.first_measure(), 5u);
  EXPECT_EQ(d.view().cursor_x, d.view().graph.left + static_cast<int>(d.view().time.x_of(4 * BAR + 100)));
  // The scroll bar by a measure, keeping beat and tick.
  win::send_message(d.window(), win::WM_HSCROLL, win::SB_LINELEFT);
  t::pump();
  EXPECT_EQ(curtime, 3 * BAR + 100);
  EXPECT_EQ(d.view().time.first_measure(), 4u);
}

}  // namespace
}  // namespace orv::test

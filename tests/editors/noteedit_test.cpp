// The note editor in the running program, on the virtual backend with the
// test clock: opened with F11, driven by the mouse, the keys, the tools
// window and MIDI input as a user does, and read back through the song,
// the editor's axes and its backing image.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "edit/region.h"
#include "edit/undo.h"
#include "editors/noteedit.h"
#include "engine/port.h"
#include "engine/record.h"
#include "engine/transport.h"
#include "files/loadfile.h"
#include "platform/window/dialog.h"
#include "platform/window/draw.h"
#include "shell/messages.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "tests/editors/note_driver.h"
#include "tests/shell/frame_fixture.h"
#include "views/palette.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;
using win::POINT;
using TrackEvents = std::vector<EVENT>;

constexpr ticks_t BEAT = 480;
constexpr ticks_t BAR = 4 * BEAT;

enum Tool : int {
  SELECT = 0, PENCIL = 1, TRACK = 2, CHANNEL = 3, VELOCITY = 4, SNAP = 5, WHOLE = 6, QUARTER = 8,
  STEP = 13, DOTTED = 14, TRIPLET = 15, FULL = 16, HALF_LENGTH = 17, KEEP = 18,
};

class NoteEditorTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    start();
    // Track 1: C4 (72) and E4 (76) in measure 1, G4 (79) in measure 2,
    // C6 (96) in measure 3.
    load_track(0, {note_on(0, 72), note_off(240, 72), note_on(480, 76, 90), note_off(720, 76), note_on(BAR, 79),
                   note_off(BAR + 480, 79), note_on(2 * BAR, 96), note_off(2 * BAR + 240, 96)},
               3 * BAR);
    set_play_indices();
  }
  void TearDown() override {
    if (is_running()) transport_key(TransportKey::Stop);
    note_editor_fails_allocation = false;
    FrameTest::TearDown();
  }

  // The editor on track `trk`, six octaves from octave 3 (notes 36..107).
  NoteDriver open(int trk = 0) { return open_note_editor(frame_, trk); }

  // The song position moved elsewhere, as a locate tells the windows.
  static void locate(const NoteDriver& note, ticks_t t) {
    curtime = t;
    single_track_index_set = false;
    set_play_indices();
    win::send_message(note.window(), win::WM_COMMAND, CMD_POSITION_CHANGED, -1);
    t::pump();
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

  static std::vector<std::uint8_t> bytes(std::initializer_list<int> b) {
    std::vector<std::uint8_t> out;
    for (int v : b) out.push_back(static_cast<std::uint8_t>(v));
    return out;
  }

  // The note-on of track `trk` at `t` with pitch `note`, or nullptr.
  static const EVENT* note_at(int trk, ticks_t t, int pitch) {
    for (const EVENT& e : patinfo[trk].events)
      if (e.is_note_on() && e.time == t && e.note() == pitch) return &e;
    return nullptr;
  }
  static bool in_order(int trk) {
    const TrackEvents& e = patinfo[trk].events;
    for (std::size_t i = 1; i < e.size(); ++i)
      if (e[i].time < e[i - 1].time) return false;
    return true;
  }
};

TEST_F(NoteEditorTest, F11OpensTheEditorOnTheCurrentTrack) {
  select_only_track(0);
  win::MSG f11;
  f11.hwnd = hwnd_trksheet;
  f11.message = win::WM_KEYDOWN;
  f11.wparam = win::VK_F1 + 10;
  ASSERT_TRUE(win::translate_accelerator(frame_, frame_accel, f11));
  t::pump();
  const HWND editor = win::handle_from<HWND>(win::send_message(hwnd_mdi_client, win::WM_MDIGETACTIVE));
  ASSERT_EQ(win::get_class_name(editor), "NoteEdit");
  EXPECT_EQ(registered_flags(editor), 0x306);
  EXPECT_EQ(win::get_window_text(editor), editor_title("Note Editor", 1, "", false));
  win::move_window(editor, 0, 0, 760, 420);
  t::pump();
  const NoteDriver note(editor);
  note.show_octave(3);
  const NoteEditorView v = note.view();
  EXPECT_EQ(v.track, 0);
  EXPECT_EQ(v.pitch.octaves, 6);
  EXPECT_EQ(v.pitch.low_octave, 3);
  EXPECT_EQ(v.time.first_measure(), 1u);
  EXPECT_EQ(v.time.end(), 3 * BAR - 1);
  EXPECT_EQ(v.box_count, 4);
  // The first note is current (curevent 0): white inside a black outline;
  // the others black.
  const POINT first = note.note_point(0, 72);
  EXPECT_EQ(t::pixel(editor, first.x + 2, first.y), win::rgb(255, 255, 255));
  const NoteEditorView w = note.view();
  EXPECT_EQ(t::pixel(editor, first.x + 2, w.note_area.top + w.pitch.note_top(72)), win::rgb(0, 0, 0));
  const POINT second = note.note_point(480, 76);
  EXPECT_EQ(t::pixel(editor, second.x, second.y), win::rgb(0, 0, 0));
  EXPECT_EQ(v.cur_box, 0);
  // The status strip names the current note's pitch: C4 is drawn there.
  bool drawn = false;
  for (int x = 7 * char_width; x < 12 * char_width; ++x)
    for (int y = 0; y < win::get_system_metrics(win::SM_CYCAPTION); ++y) drawn = drawn || t::pixel(editor, x, y) == 0;
  EXPECT_TRUE(drawn);
}

TEST_F(NoteEditorTest, ThePencilInsertsNotesOfThePalettesLength) {
  const NoteDriver note = open();
  ASSERT_TRUE(save_undo("Cut"));
  struct Case {
    std::vector<int> tools;  // clicked on the palette before the note
    ticks_t at;
    int pitch;
    ticks_t duration;
  };
  const Case cases[] = {
      {{}, BAR + 960, 60, 479},                // a quarter note, full length
      {{HALF_LENGTH}, BAR + 1200, 62, 239},    // half length: 479 / 2
      {{FULL, DOTTED}, 2 * BAR, 64, 719},      // dotted: (3 x 479 + 3) / 2 - 1
      {{TRIPLET}, 2 * BAR + 960, 65, 319},     // triplet (the dot goes): 2 x 480 / 3 - 1
      {{TRIPLET, WHOLE}, 2 * BAR + 1440, 67, 1919},
  };
  for (const Case& c : cases) {
    for (const int tool : c.tools) note.use_tool(tool);
    previews();
    // A little after the tick: the snap takes it back.
    const POINT p{note.at(c.at, 0).x + 2, note.note_point(c.at, c.pitch).y};
    note.click(p);
    const EVENT* e = note_at(0, c.at, c.pitch);
    ASSERT_NE(e, nullptr) << c.at;
    EXPECT_EQ(note_duration(e), static_cast<std::int32_t>(c.duration)) << c.at;
    EXPECT_EQ(e->velocity(), 64);
    EXPECT_EQ(e->status, 0x90);
    // The new note is current, the song position at it, and it sounds.
    const auto index = static_cast<std::uint32_t>(e - patinfo[0].begaddr());
    EXPECT_EQ(curevent[0], index);
    EXPECT_EQ(curtime, c.at);
    EXPECT_GE(note.view().cur_box, 0);
    EXPECT_EQ(previews(), std::vector<std::vector<std::uint8_t>>{bytes({0x90, c.pitch, 64})});
  }
  EXPECT_TRUE(in_order(0));
  EXPECT_TRUE(song_changed);
  // Notes drawn with the pencil take no undo and leave none behind.
  EXPECT_FALSE(undo_available());

  // Without snap the note starts at the tick under the pencil.
  note.use_tool(SNAP);
  const POINT free_point{note.at(BAR + 333, 0).x, note.note_point(BAR, 84).y};
  note.click(free_point);
  const NoteEditorView v = note.view();
  const ticks_t under = v.time.tick_of(free_point.x - v.note_area.left);
  EXPECT_NE(under % 60, 0u);
  EXPECT_NE(note_at(0, under, 84), nullptr);
}

TEST_F(NoteEditorTest, ThePencilsPitchAtTheQuarterLines) {
  const NoteDriver note = open();
  const NoteEditorView v = note.view();
  const int key_h = v.pitch.key_h;
  const int q = key_h / 4;
  // The row of a white key counted from the bottom of the area, and a y
  // `r` pixels above its bottom.
  const auto y_in = [&](int row, int r) { return v.pitch.nh() - row * key_h - r - 1; };
  struct Case {
    int row, r, pitch;
  };
  const Case cases[] = {
      {0, key_h / 2, 36},     // the middle of the lowest C
      {0, key_h - q, 37},     // its top quarter: C#
      {2, key_h - q, 41},     // the top quarter of E: F
      {6, key_h - 1, 48},     // the top of B: the next C
      {7, q, 47},             // the bottom quarter of that C: B
      {3, 0, 40},             // the bottom of F: E
  };
  note.use_tool(10);  // sixteenth notes, so that no click meets the note before it
  ticks_t at = 2 * BAR + 480;
  for (const Case& c : cases) {
    note.click({note.at(at, 0).x + 1, v.note_area.top + y_in(c.row, c.r)});
    EXPECT_NE(note_at(0, at, c.pitch), nullptr) << c.row << " " << c.r;
    at += 240;
  }
}

TEST_F(NoteEditorTest, AMoveSnapsTakesTheNoteOffAlongAndResorts) {
  const NoteDriver note = open();
  previews();
  // E4 at 1:2:0 dragged by about a beat and a half to the right and up to
  // G4, over C6's time row... it lands after G4 in the track.
  const POINT from = note.note_point(480, 76, 4);
  const NoteEditorView v = note.view();
  const int dx = static_cast<int>(v.time.x_of(BAR + 1000) - v.time.x_of(480));
  const int dy = v.pitch.note_top(79) - v.pitch.note_top(76);
  note.drag(from, {from.x + dx, from.y + dy}, 0, 8);
  // BAR + 1000 snaps to BAR + 1020 (by the sixtieth), the pitch follows the
  // rectangle, the velocity and the duration stay.
  const EVENT* moved = note_at(0, BAR + 1020, 79);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->velocity(), 90);
  EXPECT_EQ(note_duration(moved), 240);
  EXPECT_EQ(note_at(0, 480, 76), nullptr);
  EXPECT_EQ(patinfo[0].num_events(), 9u);
  EXPECT_TRUE(in_order(0));
  // The moved note is current; the pitches passed on the way sounded.
  EXPECT_EQ(curevent[0], static_cast<std::uint32_t>(moved - patinfo[0].begaddr()));
  EXPECT_EQ(curtime, BAR + 1020);
  const auto sounded = previews();
  ASSERT_FALSE(sounded.empty());
  EXPECT_EQ(sounded.back(), bytes({0x90, 79, 64}));
  // Undo "Edit" gives the note back.
  EXPECT_EQ(undo_menu_name(), "Edit");
  command(200);
  EXPECT_NE(note_at(0, 480, 76), nullptr);
  EXPECT_EQ(note_at(0, BAR + 1020, 79), nullptr);

  // A press and release on a note without moving changes nothing.
  const TrackEvents before = patinfo[0].events;
  discard_undo();
  note.click(note.note_point(BAR, 79, 3));
  EXPECT_EQ(patinfo[0].events, before);
  EXPECT_FALSE(undo_available());
}

TEST_F(NoteEditorTest, DraggingTheRightEndStretchesTheNote) {
  const NoteDriver note = open();
  const NoteEditorView v = note.view();
  // G4 lasts 480 ticks; its right end is grabbed a pixel inside.
  const int right = v.note_area.left + static_cast<int>(v.time.x_of(BAR) + v.time.width_of(480));
  const int y = note.note_point(BAR, 79).y;
  const int width = right - (v.note_area.left + static_cast<int>(v.time.x_of(BAR)));
  note.drag({right - 1, y}, {right + 39, y});
  const EVENT* e = note_at(0, BAR, 79);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(note_duration(e), static_cast<std::int32_t>(v.time.length_of(width + 40)));
  EXPECT_TRUE(in_order(0));
  EXPECT_EQ(undo_menu_name(), "Edit");
  // The mouse cannot take the right end left of the note's start: it stops
  // a pixel right of it, a pixel left of where the end was grabbed.
  const NoteEditorView w = note.view();
  const int right2 = w.note_area.left + static_cast<int>(w.time.x_of(BAR) + w.time.width_of(
                                                              static_cast<std::uint64_t>(note_duration(note_at(0, BAR, 79)))));
  note.drag({right2 - 1, y}, {0, y});
  EXPECT_EQ(note_duration(note_at(0, BAR, 79)), static_cast<std::int32_t>(v.time.length_of(2)));
}

TEST_F(NoteEditorTest, StepEntryOfAChordFromTheMidiInput) {
  const NoteDriver note = open();
  note.use_tool(STEP);
  ASSERT_TRUE(note.view().step_mode);
  EXPECT_EQ(tool_state[STEP], 1);
  curtime = BAR + 130;  // the chord goes to BAR + 120, the position with it
  const auto midi = [&](std::vector<std::uint8_t> message) {
    backend_->inject(0, std::move(message));
    backend_->advance(portdrv::Nanos::from_ms(5));
    t::pump();
  };
  for (const int pitch : {60, 64, 67}) midi({0x90, static_cast<std::uint8_t>(pitch), 100});
  for (const int pitch : {60, 64}) midi({0x80, static_cast<std::uint8_t>(pitch), 0});
  EXPECT_EQ(curtime, BAR + 120);  // a key is still held
  midi({0x80, 67, 0});
  // Three notes on one tick, a quarter note long; the position moved once,
  // by the full value.
  for (const int pitch : {60, 64, 67}) {
    const EVENT* e = note_at(0, BAR + 120, pitch);
    ASSERT_NE(e, nullptr) << pitch;
    EXPECT_EQ(e->velocity(), 100);
    EXPECT_EQ(note_duration(e), 479);
  }
  EXPECT_EQ(curtime, BAR + 120 + 480);
  // With half length the step stays a whole quarter note.
  note.use_tool(HALF_LENGTH);
  midi({0x90, 72, 80});
  midi({0x80, 72, 0});
  EXPECT_EQ(note_duration(note_at(0, BAR + 600, 72)), 239);
  EXPECT_EQ(curtime, BAR + 120 + 960);
  // Step entry off: MIDI input inserts nothing.
  note.use_tool(STEP);
  const std::size_t count = patinfo[0].events.size();
  midi({0x90, 74, 80});
  EXPECT_EQ(patinfo[0].events.size(), count);
}

TEST_F(NoteEditorTest, DeleteTakesTheCurrentNoteOrBeeps) {
  const NoteDriver note = open();
  note.use_tool(SELECT);
  // No current note: the position at a note-off.
  locate(note, 600);
  const int beeps = t::beep_count();
  note.key(win::VK_DELETE);
  EXPECT_EQ(t::beep_count(), beeps + 1);
  EXPECT_EQ(patinfo[0].num_events(), 9u);

  note.click(note.note_point(480, 76));
  EXPECT_EQ(curevent[0], 2u);
  note.key(win::VK_DELETE);
  EXPECT_EQ(note_at(0, 480, 76), nullptr);
  EXPECT_EQ(patinfo[0].num_events(), 7u);
  EXPECT_EQ(undo_menu_name(), "Delete");
  EXPECT_EQ(t::beep_count(), beeps + 1);
  // The note's place is white again.
  t::pump();
  const POINT gone = note.note_point(480, 76);
  EXPECT_EQ(t::pixel(note.window(), gone.x, gone.y), win::rgb(255, 255, 255));
  // The next note at the position is current now: Delete again takes it,
  // and Undo gives back the last one deleted.
  note.key(win::VK_DELETE);
  EXPECT_EQ(note_at(0, BAR, 79), nullptr);
  EXPECT_EQ(t::beep_count(), beeps + 1);
  command(200);
  EXPECT_NE(note_at(0, BAR, 79), nullptr);
  EXPECT_EQ(note_at(0, 480, 76), nullptr);
}

TEST_F(NoteEditorTest, TheSelectToolMarksRegions) {
  const NoteDriver note = open();
  note.use_tool(SELECT);
  const int y = note.view().pitch.nh() / 2;
  // From the second beat to the end of the first measure.
  note.drag(note.at(480, y), note.at(BAR - 1, y));
  ASSERT_EQ(region_count(), 1);
  const NoteEditorView v = note.view();
  EXPECT_EQ(region(0).start, v.time.tick_of(v.time.x_of(480)));
  EXPECT_EQ(region(0).end, v.time.tick_of(v.time.x_of(BAR - 1)));
  // Inside the region black, outside gray, the current note white.
  const POINT in = note.note_point(480, 76);
  const POINT out = note.note_point(BAR, 79);
  EXPECT_EQ(t::pixel(note.window(), in.x, in.y), win::rgb(0, 0, 0));
  EXPECT_EQ(t::pixel(note.window(), out.x, out.y), win::rgb(128, 128, 128));

  // With Shift a second region joins the first, dragged right to left: the
  // ends come out in order.
  note.drag(note.at(2 * BAR + 100, y), note.at(BAR + 50, y), win::MK_SHIFT);
  ASSERT_EQ(region_count(), 2);
  EXPECT_LT(region(1).start, region(1).end);
  EXPECT_LE(region(1).start, BAR + 50);
  EXPECT_GE(region(1).end, 2 * BAR + 90);
  // Without Shift the table starts again; a drag out past the view stops at
  // its edge.
  const auto column = [&](ticks_t at) {
    std::vector<win::COLORREF> pixels;
    for (int dy = 0; dy < v.pitch.nh(); ++dy) pixels.push_back(t::pixel(note.window(), note.at(at, dy).x, note.at(at, dy).y));
    return pixels;
  };
  const std::vector<win::COLORREF> first_end = column(2 * BAR);
  note.drag(note.at(2 * BAR, y), {v.note_area.right + 300, v.note_area.top + y});
  ASSERT_EQ(region_count(), 1);
  EXPECT_EQ(region(0).start, v.time.tick_of(v.time.x_of(2 * BAR)));
  EXPECT_LE(region(0).end, v.time.end());
  EXPECT_GE(region(0).end, v.time.end() - 20);
  // The marks are gone from the note area: the dash lines were undone.
  EXPECT_EQ(column(2 * BAR), first_end);
}

TEST_F(NoteEditorTest, LeftAndRightStepThroughTheNotesAndScrollToThem) {
  const NoteDriver note = open();
  win::move_window(note.window(), 0, 0, 760, 200);  // two octaves: 36..59 from octave 3
  t::pump();
  ASSERT_EQ(note.view().pitch.octaves, 2);
  previews();
  note.key(win::VK_RIGHT);
  EXPECT_EQ(curtime, 480u);
  EXPECT_EQ(curevent[0], 2u);
  EXPECT_EQ(previews(), std::vector<std::vector<std::uint8_t>>{bytes({0x90, 76, 90})});
  // 76 lies above octaves 3 and 4: the view scrolled up to show it.
  EXPECT_EQ(note.view().pitch.low_octave, 5);
  note.key(win::VK_RIGHT);
  note.key(win::VK_RIGHT);
  EXPECT_EQ(curtime, 2 * BAR);
  EXPECT_EQ(note.view().pitch.low_octave, 7);  // C6 (96) in octave 8... 84..107
  // The last note: Right does nothing more.
  note.key(win::VK_RIGHT);
  EXPECT_EQ(curtime, 2 * BAR);
  note.key(win::VK_LEFT);
  EXPECT_EQ(curtime, BAR);
  EXPECT_EQ(curevent[0], 4u);
  for (int i = 0; i < 3; ++i) note.key(win::VK_LEFT);
  EXPECT_EQ(curtime, 0u);
  EXPECT_EQ(curevent[0], 0u);
}

TEST_F(NoteEditorTest, ScrollingStopsAtItsLimits) {
  const NoteDriver note = open();
  const HWND e = note.window();
  const auto hscroll = [&](int code, int pos = 0) {
    win::send_message(e, win::WM_HSCROLL, win::make_long(static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(pos)));
    t::pump();
  };
  curtime = 480 + 7;
  hscroll(win::SB_LINELEFT);  // at measure 1: nothing
  EXPECT_EQ(note.view().time.first_measure(), 1u);
  EXPECT_EQ(curtime, 487u);
  hscroll(win::SB_LINERIGHT);
  EXPECT_EQ(note.view().time.first_measure(), 2u);
  EXPECT_EQ(curtime, BAR + 487);  // beat and tick kept
  EXPECT_EQ(win::get_scroll_pos(e, win::SB_HORZ), 2);
  hscroll(win::SB_PAGERIGHT);  // three measures on, to the measure's start
  EXPECT_EQ(curtime, 4 * BAR);
  EXPECT_EQ(note.view().time.first_measure(), 5u);
  hscroll(win::SB_THUMBPOSITION, 999);
  EXPECT_EQ(note.view().time.first_measure(), 999u);
  EXPECT_EQ(curtime, bar_start(999));
  hscroll(win::SB_LINERIGHT);  // at measure 999: nothing
  EXPECT_EQ(note.view().time.first_measure(), 999u);
  EXPECT_EQ(curtime, bar_start(999));
  hscroll(win::SB_PAGELEFT);
  EXPECT_EQ(curtime, bar_start(996));

  // Vertically by octaves and pages of octaves, within 0 .. 10 - octaves.
  const auto vscroll = [&](int code) {
    win::send_message(e, win::WM_VSCROLL, static_cast<win::WPARAM>(code));
    t::pump();
    return note.view().pitch.low_octave;
  };
  EXPECT_EQ(vscroll(win::SB_LINEUP), 4);
  EXPECT_EQ(win::get_scroll_pos(e, win::SB_VERT), 10 - 6 - 4);
  EXPECT_EQ(vscroll(win::SB_PAGEUP), 4);  // 4 + 6 is past 10 - 6
  EXPECT_EQ(vscroll(win::SB_PAGEDOWN), 0);
  EXPECT_EQ(vscroll(win::SB_LINEDOWN), 0);
  note.key(win::VK_UP);
  EXPECT_EQ(note.view().pitch.low_octave, 1);
  note.key(win::VK_PRIOR);  // Page Up: a page of octaves
  EXPECT_EQ(note.view().pitch.low_octave, 4);
  note.key(win::VK_NEXT, t::CONTROL);  // Ctrl+Page Down: the song position
  EXPECT_EQ(curtime, bar_start(999));
  note.key(win::VK_PRIOR, t::CONTROL);
  EXPECT_EQ(curtime, bar_start(996));
  EXPECT_EQ(note.view().time.first_measure(), 996u);
  note.key(win::VK_HOME);
  EXPECT_EQ(curtime, 0u);
  EXPECT_EQ(note.view().time.first_measure(), 1u);
}

TEST_F(NoteEditorTest, ZoomShowsOneThreeOrNineMeasures) {
  const NoteDriver note = open();
  curtime = BAR + 10;
  win::send_message(note.window(), win::WM_COMMAND, CMD_POSITION_CHANGED, -1);
  t::pump();
  const auto measures = [&] {
    const NoteEditorView v = note.view();
    return (v.time.end() + 1 - v.time.start()) / BAR;
  };
  EXPECT_EQ(measures(), 3u);
  const std::pair<int, ticks_t> steps[] = {
      {win::VK_ADD, 1}, {win::VK_ADD, 1}, {win::VK_SUBTRACT, 3}, {win::VK_SUBTRACT, 9}, {win::VK_SUBTRACT, 9}};
  for (const auto& [key, shown] : steps) {
    note.key(key);
    EXPECT_EQ(edit_measures, static_cast<int>(shown));
    EXPECT_EQ(measures(), shown);
    // The view starts at the position's measure.
    EXPECT_EQ(note.view().time.first_measure(), 2u);
  }
  edit_measures = 3;
}

TEST_F(NoteEditorTest, NothingChangesWhilePlayingOrOnAMutedTrack) {
  const NoteDriver note = open();
  note.click(note.note_point(480, 76));  // the pencil makes it current
  transport_key(TransportKey::Play);
  ASSERT_TRUE(is_running());
  const TrackEvents before = patinfo[0].events;
  note.click(note.at(BAR + 960, 100));            // the pencil on empty space
  note.drag(note.note_point(BAR, 79), note.at(2 * BAR, 50));
  note.key(win::VK_DELETE);
  note.key(win::VK_RIGHT);
  win::send_message(note.window(), win::WM_HSCROLL, win::SB_LINERIGHT);
  EXPECT_EQ(patinfo[0].events, before);
  EXPECT_EQ(note.view().time.first_measure(), 1u);
  transport_key(TransportKey::Stop);
  t::pump();
  ASSERT_FALSE(is_running());

  trkinfo[0].trkstatus = TRK_MUTE;
  note.click(note.at(BAR + 960, 100));
  EXPECT_EQ(patinfo[0].events, before);
}

TEST_F(NoteEditorTest, SavingStoresExactlyTheEditedNotes) {
  const NoteDriver note = open();
  note.click({note.at(BAR + 960, 0).x + 1, note.note_point(BAR + 960, 62).y});
  const POINT from = note.note_point(0, 72, 3);
  note.drag(from, {from.x, note.note_point(0, 74).y});
  const TrackEvents edited = patinfo[0].events;
  ASSERT_NE(note_at(0, BAR + 960, 62), nullptr);
  ASSERT_NE(note_at(0, 0, 74), nullptr);
  const std::string path = scratch_ + "/EDITED.SNG";
  ASSERT_TRUE(save_song_file(path));
  clear_track(0);
  ASSERT_TRUE(load_song_file(path));
  EXPECT_EQ(patinfo[0].events, edited);
}

TEST_F(NoteEditorTest, TheEditorFollowsTheSongPositionAndTheCommands) {
  const NoteDriver note = open();
  note.use_tool(SELECT);
  note.click(note.note_point(480, 76));
  EXPECT_EQ(note.view().cur_box, 1);
  // Inside the view the current note and the cursor move without a new
  // layout: the cursor is the XOR line at the position, red on white.
  const NoteEditorView v = note.view();
  const int y = v.note_area.top + v.pitch.key_h / 2;  // between the rows' dots
  const auto x_of = [&](ticks_t at) { return v.note_area.left + static_cast<int>(v.time.x_of(at)); };
  EXPECT_EQ(t::pixel(note.window(), x_of(480), y), win::rgb(255, 0, 0));
  locate(note, 1300);
  EXPECT_EQ(note.view().cur_box, 2);  // the next note from the position on
  EXPECT_EQ(t::pixel(note.window(), x_of(480), y), win::rgb(255, 255, 255));
  EXPECT_EQ(t::pixel(note.window(), x_of(1300), y), win::rgb(255, 0, 0));
  // Outside it the view pages to the position's measure.
  curtime = 7 * BAR + 5;
  win::send_message(note.window(), win::WM_COMMAND, CMD_POSITION_CHANGED, 0);
  t::pump();
  EXPECT_EQ(note.view().time.first_measure(), 8u);
  // Another track's news is not for it; 2007 shows another track.
  win::send_message(note.window(), win::WM_COMMAND, CMD_POSITION_CHANGED, 5);
  std::snprintf(trkinfo[3].name, sizeof trkinfo[3].name, "Strings");
  win::send_message(note.window(), win::WM_COMMAND, CMD_FOLLOW_TRACK, 3);
  EXPECT_EQ(note.view().track, 3);
  EXPECT_EQ(win::get_window_text(note.window()), editor_title("Note Editor", 4, "Strings", false));
}

TEST_F(NoteEditorTest, RepaintsLeaveTheStatusStripAlone) {
  // Notes above the area are cached but not drawn; a repaint without erase
  // must not wipe the strip above the area where their rectangles lie.
  const NoteDriver note = open();
  win::move_window(note.window(), 0, 0, 760, 200);  // octaves 3 and 4
  t::pump();
  const HWND e = note.window();
  const int cap = win::get_system_metrics(win::SM_CYCAPTION);
  std::vector<win::COLORREF> strip;
  for (int x = 0; x < 700; ++x)
    for (int y = 0; y < cap; ++y) strip.push_back(t::pixel(e, x, y));
  note.key(win::VK_DOWN);
  note.key(win::VK_UP);
  std::vector<win::COLORREF> again;
  for (int x = 0; x < 700; ++x)
    for (int y = 0; y < cap; ++y) again.push_back(t::pixel(e, x, y));
  EXPECT_EQ(again, strip);
}

TEST_F(NoteEditorTest, ACrowdedViewSaysSoAndTheNoteDialogOpensOnTheCurrentNote) {
  TrackEvents crowd;
  for (int i = 0; i < MAXBOXES + 10; ++i) {
    crowd.push_back(note_on(static_cast<ticks_t>(i), 60 + i % 12));
    crowd.push_back(note_off(static_cast<ticks_t>(i) + 1, 60 + i % 12));
  }
  crowd.push_back(end_marker(BAR));
  patinfo[1].events = crowd;
  const NoteDriver note = open(1);
  EXPECT_TRUE(note.view().crowded);
  EXPECT_EQ(note.view().box_count, MAXBOXES);

  const NoteDriver melody = open(0);
  EXPECT_FALSE(melody.view().crowded);
  // Enter opens the note dialog on the current note; with none, a beep.
  std::vector<std::string> shown;
  on("NOTE", [&](HWND dlg) {
    shown.push_back(win::get_window_text(win::get_dlg_item(dlg, 229)));
    win::end_dialog(dlg, 0);
  });
  melody.key(win::VK_RETURN);
  EXPECT_EQ(shown, std::vector<std::string>{"C4"});
  // A double click with the select tool opens it too.
  melody.use_tool(SELECT);
  const POINT p = melody.note_point(480, 76);
  on("NOTE", [&](HWND dlg) {
    shown.push_back(win::get_window_text(win::get_dlg_item(dlg, 229)));
    win::end_dialog(dlg, 0);
  });
  melody.click(p);
  t::mouse(melody.window(), win::WM_LBUTTONDBLCLK, p.x, p.y, win::MK_LBUTTON);
  t::mouse(melody.window(), win::WM_LBUTTONUP, p.x, p.y, 0);
  t::pump();
  EXPECT_EQ(shown, (std::vector<std::string>{"C4", "E4"}));
  locate(melody, 600);
  const int beeps = t::beep_count();
  melody.key(win::VK_RETURN);
  EXPECT_EQ(t::beep_count(), beeps + 1);
  EXPECT_TRUE(unexpected_.empty());
}

TEST_F(NoteEditorTest, AWindowWithoutItsStateDoesNothing) {
  note_editor_fails_allocation = true;
  const NoteDriver note = open();
  NoteEditorView v;
  EXPECT_FALSE(note_editor_view(note.window(), v));
  const TrackEvents before = patinfo[0].events;
  note.click({200, 100});
  note.right_click({200, 100});
  note.key(win::VK_DELETE);
  win::send_message(note.window(), win::WM_COMMAND, CMD_REDRAW, -1);
  win::send_message(note.window(), win::WM_COMMAND, CMD_INPUT_NOTE_ON, 60 * 256 + 100);
  t::pump();
  EXPECT_EQ(patinfo[0].events, before);
  EXPECT_FALSE(palette_window());
  win::send_message(hwnd_mdi_client, win::WM_MDIDESTROY, note.window().id);
  t::pump();
  EXPECT_EQ(registered_flags(note.window()), 0);
}

}  // namespace
}  // namespace orv::test

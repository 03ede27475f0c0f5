// The transformations on small songs in 4/4 at 480: where notes and their
// note-offs go, what each operation leaves alone, every refusal leaving the
// song and the undo state as they were, and Undo taking each one back.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "edit/filter.h"
#include "edit/region.h"
#include "edit/transform.h"
#include "edit/undo.h"
#include "song/conduct.h"
#include "song/random.h"
#include "song/storage.h"
#include "tests/edit/edit_fixture.h"

namespace orv::test {
namespace {

using Events = std::vector<EVENT>;

EVENT event(std::uint8_t status, ticks_t time, int data1, int data2) {
  return make_event(status, time, static_cast<std::uint8_t>(data1), static_cast<std::uint8_t>(data2));
}

class Transform : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    program_random().state = 1;
  }
  // An undo point of an earlier edit, which a refusal must keep.
  static void earlier_edit() {
    ASSERT_EQ(save_undo("Cut"), 1);
  }
  void expect_refused(int message, const std::string& text = "") {
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports().back().id, message);
    EXPECT_EQ(reports().back().text, text);
    EXPECT_EQ(undo_menu_name(), "Cut");
  }
  static QuantizeOptions grid_8(int strength, QuantizeMethod method = QuantizeMethod::Coherent) {
    QuantizeOptions o;
    o.grid = 4;  // "8": 240 ticks
    o.strength = strength;
    o.method = method;
    return o;
  }
};

TEST_F(Transform, TheGridsAtResolution480) {
  const ticks_t expected[] = {60, 40, 120, 80, 240, 160, 480, 320, 960, 640, 1920};
  for (int i = 0; i < OTHER_GRID; ++i) EXPECT_EQ(quantize_grid(i, 77), expected[i]) << quantize_grid_word(i);
  EXPECT_EQ(quantize_grid(OTHER_GRID, 77), 77u);
}

TEST_F(Transform, QuantizeTimeMovesTowardTheNearestLine) {
  struct Case {
    ticks_t time, grid;
    int strength;
    std::uint64_t expected;
  } cases[] = {
      {130, 240, 100, 240},  // past half of 240: up
      {120, 240, 100, 0},    // exactly half: down
      {100, 240, 100, 0},
      {100, 240, 50, 50},    // halfway from 100 to 0
      {200, 240, 50, 220},   // 240 - (40 x 50) / 100
      {230, 240, 1, 231},    // 240 - (10 x 99) / 100
      {240, 240, 1, 240},    // on a line
      // 4294967295 = 8947848 x 480 + 255, past half: up to 8947849 x 480,
      // past the last tick.
      {4294967295u, 480, 100, 4294967520u},
  };
  for (const Case& c : cases) EXPECT_EQ(quantize_time(c.time, c.grid, c.strength), c.expected) << c.time;
}

TEST_F(Transform, QuantizeMethodsTreatTheNoteOffEachTheirWay) {
  struct Case {
    QuantizeMethod method;
    ticks_t on, off;
    ticks_t new_on, new_off;
  } cases[] = {
      {QuantizeMethod::Coherent, 130, 200, 240, 310},    // moved 110, same length
      {QuantizeMethod::NoteOnOnly, 100, 300, 0, 300},    // the note-off stays
      {QuantizeMethod::NoteOnOnly, 130, 135, 240, 240},  // not left before its note-on
      // 250 rounds to 240, not after 240: 480, minus one.
      {QuantizeMethod::Duration, 230, 250, 240, 479},
      {QuantizeMethod::Duration, 10, 700, 0, 719},  // 700 rounds up to 720
  };
  for (const Case& c : cases) {
    load_track(0, {note_on(c.on, 60), note_off(c.off, 60)}, kBar);
    select({0});
    ASSERT_EQ(quantize_notes(grid_8(100, c.method)), 1);
    EXPECT_EQ(track_events(0), (Events{note_on(c.new_on, 60), note_off(c.new_off, 60), end_marker(kBar)}))
        << c.on << "-" << c.off;
  }
  EXPECT_EQ(undo_menu_name(), "Quantize");
}

TEST_F(Transform, QuantizeMovesNoteOnsOnlyAndSortsTheTrack) {
  // The note at 100 goes to 0, before the controller at 50; the lone
  // note-off inside the region stays, and the note-off past the region's
  // end moves with its note-on. A note without a note-off only moves.
  load_track(0,
             {note_on(20, 64), controller(50, 7, 1), note_on(100, 60), note_off(110, 64), controller(130, 1, 2),
              note_on(130, 62), note_off(150, 60), note_off(900, 62), note_on(1000, 67)},
             kBar);
  select({0});
  add_region(30, 1000);
  ASSERT_EQ(quantize_notes(grid_8(100)), 1);
  // 100 -> 0 (off 150 -> 50); 130 -> 240 (off 900 -> 1010); 1000 -> 960.
  EXPECT_EQ(track_events(0), (Events{note_on(0, 60), note_on(20, 64), controller(50, 7, 1), note_off(50, 60),
                                     note_off(110, 64), controller(130, 1, 2), note_on(240, 62), note_on(960, 67),
                                     note_off(1010, 62), end_marker(kBar)}));
  for (const EVENT& e : patinfo[0].events) EXPECT_FALSE(is_marked_for_removal(e));
}

TEST_F(Transform, QuantizeRefusesAGridOfNothingAndThePastTheLastTick) {
  load_track(0, {note_on(130, 60), note_off(200, 60)}, kBar);
  const Events before = track_events(0);
  select({0});
  earlier_edit();
  QuantizeOptions other = grid_8(100);
  other.grid = OTHER_GRID;
  other.other = 0;
  EXPECT_EQ(quantize_notes(other), 0);
  expect_refused(MSG_OUT_OF_RANGE);
  // The fields as they were entered are kept, as the dialog keeps them.
  EXPECT_EQ(quantize_on_opening().grid, OTHER_GRID);
  EXPECT_EQ(quantize_on_opening().other, 0);
  QuantizeOptions strength = grid_8(0);
  EXPECT_EQ(quantize_notes(strength), 0);
  expect_refused(MSG_OUT_OF_RANGE);

  // 4294967290 = 8947848 x 480 + 250 would go to 8947849 x 480 = 4294967520.
  load_track(1, {note_on(4294967290u, 60), note_off(4294967291u, 60)}, 4294967295u);
  select({0, 1});
  QuantizeOptions quarter = grid_8(100);
  quarter.grid = 6;  // "4": 480
  EXPECT_EQ(quantize_notes(quarter), 0);
  expect_refused(MSG_OUT_OF_RANGE);
  EXPECT_EQ(track_events(0), before);  // no track changed
}

// The rule as the walk over the marked events states it, note-on by
// note-on: find the first free note-off, move it, flag it; clear the flags
// and sort at the end.
void quantize_coherent_step_by_step(int trk, ticks_t grid, int strength) {
  for (EVENT* e = next_selected_event(patinfo[trk].begaddr()); e; e = next_selected_event(e + 1)) {
    if (!e->is_note_on()) continue;
    const ticks_t to = static_cast<ticks_t>(quantize_time(e->time, grid, strength));
    if (EVENT* off = find_note_off(e)) {
      off->time = off->time + to - e->time;
      mark_for_removal(*off);
    }
    e->time = to;
  }
  for (EVENT& e : patinfo[trk].events) unmark(e);
  sort_track(trk);
}

TEST_F(Transform, NoteOffsAreFoundAsTheWalkFindsThemUnderEveryFilter) {
  // Overlapping notes of few pitches, so that note-ons wait for note-offs
  // of their pitch, controllers between, two regions.
  std::mt19937 rng(7);
  const auto below = [&](unsigned n) { return static_cast<ticks_t>(rng() % n); };
  for (int round = 0; round < 20; ++round) {
    Events events;
    ticks_t t = 0;
    for (int n = 0; n < 60; ++n) {
      t += below(50);
      const int pitch = 60 + static_cast<int>(below(3));
      events.push_back(note_on(t, pitch, 1 + static_cast<int>(below(127)), static_cast<int>(below(2))));
      events.push_back(note_off(t + below(400), pitch, static_cast<int>(below(2))));
      if (below(3) == 0) events.push_back(controller(t + 5, 7, n));
    }
    std::stable_sort(events.begin(), events.end(), [](const EVENT& a, const EVENT& b) { return a.time < b.time; });
    clear_regions();
    add_region(300, 900);
    add_region(1200 + below(300), 2000);
    for (const bool by_duration : {false, true}) {
      // Notes of any duration, judged by their note-offs or not.
      event_filter = EventFilter{};
      event_filter.kind = FilterKind::Notes;
      if (by_duration) event_filter.cond_duration = Condition::Inside;
      ASSERT_EQ(filter_reads_other_events(), by_duration);
      patinfo[0].events = events;
      patinfo[0].events.push_back(end_marker(bar(3)));
      patinfo[1].events = patinfo[0].events;
      select({1});
      quantize_coherent_step_by_step(1, 160, 70);
      select({0});
      QuantizeOptions o;
      o.grid = 5;  // "8T": 160
      o.strength = 70;
      ASSERT_EQ(quantize_notes(o), 1);
      ASSERT_EQ(patinfo[0].events, patinfo[1].events) << "round " << round << (by_duration ? ", by duration" : "");
    }
  }
}

TEST_F(Transform, HumanizeDrawsInItsOrderFromTheProgramsGenerator) {
  // From state 1 the draws are 346, 130, 10982, 1090, 11656, 7117, 17595,
  // 6415, 22948.
  load_track(0, {note_on(0, 60), note_off(240, 60), note_on(480, 62), note_on(960, 64), note_off(1200, 64)}, kBar);
  select({0});
  HumanizeOptions o{30, 120, 120};
  ASSERT_EQ(humanize_notes(o), 1);
  // 60: velocity 100 + 30 x 346 / 32768 - 15 = 85; delay 120 x 130 / 32768 = 0;
  //     its note-off 120 x 10982 / 32768 = 40 later.
  // 62: 100 + 0 - 15 = 85; delay 120 x 11656 / 32768 = 42; the duration's draw
  //     (7117) is made, with no note-off to lengthen.
  // 64: 100 + 30 x 17595 / 32768 - 15 = 101; delay 120 x 6415 / 32768 = 23;
  //     its note-off 23 + 120 x 22948 / 32768 = 23 + 84 later.
  EXPECT_EQ(track_events(0), (Events{note_on(0, 60, 85), note_off(280, 60), note_on(522, 62, 85), note_on(983, 64, 101),
                                     note_off(1307, 64), end_marker(kBar)}));
  RandomGenerator after;
  for (int i = 0; i < 9; ++i) after.draw();
  EXPECT_EQ(program_random().state, after.state);
  EXPECT_EQ(undo_menu_name(), "Humanize");
}

TEST_F(Transform, HumanizeKeepsVelocitiesAndDelaysInTheirLimits) {
  Events notes;
  for (int n = 0; n < 200; ++n) notes.push_back(note_on(static_cast<ticks_t>(n) * 20, 60 + n % 2, n % 2 ? 120 : 2));
  patinfo[0].events = notes;
  patinfo[0].events.push_back(end_marker(bar(4)));
  select({0});
  ASSERT_EQ(humanize_notes({30, 10, 0}), 1);
  int lowest_high = 127, highest_low = 1;
  std::vector<int> seen_delays(10, 0);
  for (std::size_t i = 0; i + 1 < patinfo[0].events.size(); ++i) {
    const EVENT& e = patinfo[0].events[i];
    if (e.note() == 61) lowest_high = std::min<int>(lowest_high, e.velocity());
    if (e.note() == 60) highest_low = std::max<int>(highest_low, e.velocity());
    EXPECT_LE(e.velocity(), 127);
    EXPECT_GE(e.velocity(), 1);
    // Notes lie 20 apart, so a delay of 0..9 leaves each in its place.
    const ticks_t delay = e.time - static_cast<ticks_t>(i) * 20;
    ASSERT_LT(delay, 10u) << i;
    ++seen_delays[delay];
  }
  // Every delay 0..9 happens, and velocities both rose and fell.
  for (int d = 0; d < 10; ++d) EXPECT_GT(seen_delays[static_cast<std::size_t>(d)], 0) << d;
  EXPECT_LT(lowest_high, 120);
  EXPECT_GT(highest_low, 2);
}

TEST_F(Transform, ARefusedHumanizeDrawsNothing) {
  load_track(0, {note_on(4294967295u, 60)}, 4294967295u);
  select({0});
  earlier_edit();
  EXPECT_EQ(humanize_notes({0, 120, 0}), 0);  // a delay of 120 x 346 / 32768 = 1 passes the last tick
  expect_refused(MSG_OUT_OF_RANGE);
  EXPECT_EQ(program_random().state, 1u);
  EXPECT_EQ(humanize_on_opening().position, 0);  // the ranges reset on opening
}

TEST_F(Transform, SlideMovesMarkedEventsAndTheirNoteOffs) {
  load_track(0, {controller(0, 7, 1), note_on(480, 60), controller(500, 1, 2), note_off(2400, 60)}, kBar * 2);
  load_track(1, {controller(100, 7, 1)}, kBar);  // not selected
  select({0});
  add_region(400, 1000);
  SlideOptions one_bar;
  one_bar.bars = 1;
  ASSERT_EQ(slide_events(one_bar), 1);
  EXPECT_EQ(track_events(0), (Events{controller(0, 7, 1), note_on(2400, 60), controller(2420, 1, 2),
                                     note_off(4320, 60), end_marker(bar(4))}));
  EXPECT_EQ(track_events(1), (Events{controller(100, 7, 1), end_marker(kBar)}));
  EXPECT_EQ(undo_menu_name(), "Slide");
}

TEST_F(Transform, SlideMeasuresFromTheBarOfTheMarkedStart) {
  meter_map_insert(2, 3, 4);  // bar 2 on: 1440 ticks a bar
  load_track(0, {controller(kBar, 7, 1)}, kBar * 2);
  select({0});
  add_region(kBar, kBar);
  SlideOptions o;
  o.bars = 1;
  o.beats = 1;
  o.ticks = 5;
  EXPECT_EQ(slide_distance(o), 1440 + 480 + 5);
  ASSERT_EQ(slide_events(o), 1);
  EXPECT_EQ(track_events(0).front(), controller(kBar + 1925, 7, 1));
  EXPECT_EQ(slide_on_opening().ticks, 5);  // kept
  o.direction = SlideDirection::Reverse;
  EXPECT_EQ(slide_distance(o), -(1440 + 480 + 5));
}

TEST_F(Transform, ASlideBeforeTheStartOrOfNothingChangesNothing) {
  load_track(0, {controller(2000, 7, 1)}, bar(3));
  load_track(1, {note_on(100, 60), note_off(3000, 60)}, bar(3));
  const Events first = track_events(0), second = track_events(1);
  select({0, 1});
  earlier_edit();
  SlideOptions back;
  back.beats = 1;  // 480
  back.direction = SlideDirection::Reverse;
  EXPECT_EQ(slide_events(back), 0);  // the note of track 2 would start before tick 0
  expect_refused(MSG_CANT_SHIFT_BACK);
  EXPECT_EQ(track_events(0), first);
  EXPECT_EQ(track_events(1), second);
  // Nothing to slide: done, with no undo saved.
  song_changed = false;
  EXPECT_EQ(slide_events(SlideOptions{}), 1);
  EXPECT_EQ(undo_menu_name(), "Cut");
  EXPECT_FALSE(song_changed);
  // Past the last tick: refused.
  load_track(2, {controller(4294967000u, 7, 1)}, 4294967295u);
  select({2});
  SlideOptions forward;
  forward.bars = 1;
  EXPECT_EQ(slide_events(forward), 0);
  expect_refused(MSG_OUT_OF_RANGE);
}

TEST_F(Transform, LengthScalesTimesFromTheStartAndNoteLengthsApart) {
  struct Case {
    int time, duration;
    Events expected;
  } cases[] = {
      {200, 100, {controller(200, 7, 1), note_on(1000, 60), note_off(1100, 60), end_marker(bar(2))}},
      {50, 200, {controller(50, 7, 1), note_on(250, 60), note_off(450, 60), end_marker(bar(2))}},
      // 100 x 33 / 100 = 33; 500 x 33 / 100 = 165; 100 x 0 / 100 = 0.
      {33, 0, {controller(33, 7, 1), note_on(165, 60), note_off(165, 60), end_marker(bar(2))}},
  };
  for (const Case& c : cases) {
    load_track(0, {controller(100, 7, 1), note_on(500, 60), note_off(600, 60)}, kBar);
    select({0});
    ASSERT_EQ(scale_lengths({c.time, c.duration}), 1);
    EXPECT_EQ(track_events(0), c.expected) << c.time << "% " << c.duration << "%";
  }
  EXPECT_EQ(length_on_opening().time, 100);
  load_track(0, {controller(4000000000u, 7, 1)}, 4294967295u);
  earlier_edit();
  EXPECT_EQ(scale_lengths({200, 100}), 0);
  expect_refused(MSG_OUT_OF_RANGE);
  EXPECT_EQ(scale_lengths({1000, 100}), 0);
  expect_refused(MSG_OUT_OF_RANGE);
}

TEST_F(Transform, RechannelChangesChannelMessagesOnly) {
  // A note-on and its note-off on channel 4 (0x93), a system exclusive
  // event, a note-off whose note-on lies before the region.
  load_track(0,
             {note_on(0, 50, 100, 3), event(0x93, 100, 60, 90), event(SYSEX, 120, 0, 0), event(0xE3, 130, 0, 64),
              note_off(150, 50, 3), event(0x83, 900, 60, 0)},
             kBar);
  select({0});
  add_region(50, 200);
  ASSERT_EQ(rechannel_events({5}), 1);
  EXPECT_EQ(track_events(0), (Events{note_on(0, 50, 100, 3), event(0x94, 100, 60, 90), event(SYSEX, 120, 0, 0),
                                     event(0xE4, 130, 0, 64), note_off(150, 50, 3), event(0x84, 900, 60, 0),
                                     end_marker(kBar)}));
  EXPECT_EQ(rechannel_on_opening().channel, 1);
  earlier_edit();
  EXPECT_EQ(rechannel_events({17}), 0);
  expect_refused(MSG_OUT_OF_RANGE);
}

TEST_F(Transform, RetrogradeMirrorsNotesInsideTheirRegions) {
  load_track(0,
             {note_on(1100, 60), note_off(1150, 60), controller(1200, 7, 1), note_on(1500, 62), note_off(2600, 62),
              note_on(3000, 64), note_off(3100, 64)},
             bar(3));
  select({0});
  add_region(1000, 2000);
  ASSERT_EQ(retrograde_notes(), 1);
  // 1100 -> 1900 (+800), 1500 -> 1500; the note at 3000 is in no region.
  EXPECT_EQ(track_events(0), (Events{controller(1200, 7, 1), note_on(1500, 62), note_on(1900, 60), note_off(1950, 60),
                                     note_off(2600, 62), note_on(3000, 64), note_off(3100, 64), end_marker(bar(3))}));
  EXPECT_EQ(undo_menu_name(), "Retrograde");
}

TEST_F(Transform, RetrogradeOfTheWholeSongKeepsItInsideTheSong) {
  // Tracks ending at bar 3 and bar 2: the song's end is bar 3, 3840.
  for (const bool to_end : {false, true}) {
    load_track(0, {note_on(0, 60), note_off(100, 60), note_on(1000, 62), note_off(1100, 62)}, bar(3));
    load_track(1, {note_on(40, 64), note_off(80, 64)}, bar(2));
    select({0, 1});
    clear_regions();
    if (to_end) add_region(0, SONG_END);  // Mark To End at the start: the same
    ASSERT_EQ(retrograde_notes(), 1);
    EXPECT_EQ(track_events(0), (Events{note_on(2840, 62), note_off(2940, 62), note_on(3840, 60), note_off(3940, 60),
                                       end_marker(bar(4))}));
    EXPECT_EQ(track_events(1), (Events{note_on(3800, 64), note_off(3840, 64), end_marker(bar(3))}));
  }
}

TEST_F(Transform, TransposeByAnAmountIsCheckedOverEveryTrackFirst) {
  load_track(0, {note_on(0, 60), note_off(100, 60)}, kBar);
  load_track(1, {note_on(0, 100), note_on(10, 120), note_off(100, 100), note_off(110, 120)}, kBar);
  const Events first = track_events(0), second = track_events(1);
  select({0, 1});
  earlier_edit();
  TransposeOptions up;
  up.amount = 12;
  EXPECT_EQ(transpose_notes(up), 0);
  expect_refused(MSG_NOTE_TOO_HIGH);
  EXPECT_EQ(track_events(0), first);
  EXPECT_EQ(track_events(1), second);
  TransposeOptions down;
  down.amount = -61;
  EXPECT_EQ(transpose_notes(down), 0);
  expect_refused(0, "Found note too low to transpose. Data not affected.");
  // Within the limits, notes and their note-offs move together.
  up.amount = 7;
  ASSERT_EQ(transpose_notes(up), 1);
  EXPECT_EQ(track_events(0), (Events{note_on(0, 67), note_off(100, 67), end_marker(kBar)}));
  EXPECT_EQ(track_events(1),
            (Events{note_on(0, 107), note_on(10, 127), note_off(100, 107), note_off(110, 127), end_marker(kBar)}));
  EXPECT_EQ(transpose_on_opening().amount, 0);  // reset on opening
}

TEST_F(Transform, TransposeFromARangeToARangeIgnoresTheFilter) {
  load_track(0,
             {note_on(0, 60), note_on(10, 66), note_on(20, 72), note_on(30, 73), note_off(40, 60), note_off(50, 66),
              note_off(60, 72), note_off(70, 73)},
             kBar);
  select({0});
  event_filter.kind = FilterKind::Control;  // would pass no note
  TransposeOptions mirror;
  mirror.mode = TransposeMode::Range;
  mirror.from_low = 60;
  mirror.from_high = 72;
  mirror.to_low = 72;
  mirror.to_high = 60;
  ASSERT_EQ(transpose_notes(mirror), 1);
  // 60 <-> 72, 66 stays, 73 lies outside the range.
  EXPECT_EQ(track_events(0), (Events{note_on(0, 72), note_on(10, 66), note_on(20, 60), note_on(30, 73),
                                     note_off(40, 72), note_off(50, 66), note_off(60, 60), note_off(70, 73),
                                     end_marker(kBar)}));
  // The mode and the range are kept; the amount resets.
  EXPECT_EQ(transpose_on_opening().mode, TransposeMode::Range);
  EXPECT_EQ(transpose_on_opening().to_low, 72);
}

TEST_F(Transform, RemapEveryRowOfTheTable) {
  using K = RemapKind;
  struct Case {
    K source, destination;
    EVENT before, after;
  } cases[] = {
      {K::Controller, K::PitchBend, event(0xB2, 0, 1, 0x40), event(0xE2, 0, 0, 0x40)},
      {K::Controller, K::AfterTouch, event(0xB2, 0, 1, 0x40), event(0xD2, 0, 0x40, 0)},
      {K::Controller, K::Controller, event(0xB2, 0, 1, 0x40), event(0xB2, 0, 11, 0x40)},
      {K::Controller, K::PitchBend, event(0xB2, 0, 2, 0x40), event(0xB2, 0, 2, 0x40)},  // not controller 1
      {K::AfterTouch, K::Controller, event(0xD5, 0, 0x33, 0), event(0xB5, 0, 11, 0x33)},
      {K::AfterTouch, K::PitchBend, event(0xD5, 0, 0x33, 0), event(0xE5, 0, 0, 0x33)},
      {K::AfterTouch, K::AfterTouch, event(0xD5, 0, 0x33, 0), event(0xD5, 0, 0x33, 0)},
      {K::AfterTouch, K::PitchBend, event(0xA5, 0, 60, 0x33), event(0xA5, 0, 60, 0x33)},  // key after touch never
      {K::PitchBend, K::Controller, event(0xEF, 0, 0x12, 0x50), event(0xBF, 0, 11, 0x50)},
      {K::PitchBend, K::AfterTouch, event(0xEF, 0, 0x12, 0x50), event(0xDF, 0, 0x50, 0)},
      {K::PitchBend, K::PitchBend, event(0xEF, 0, 0x12, 0x50), event(0xEF, 0, 0x12, 0x50)},
  };
  for (const Case& c : cases) {
    load_track(0, {c.before}, kBar);
    select({0});
    ASSERT_EQ(remap_events({c.source, c.destination, 1, 11}), 1);
    EXPECT_EQ(track_events(0).front(), c.after)
        << static_cast<int>(c.source) << " to " << static_cast<int>(c.destination) << ", status "
        << int{c.before.status};
  }
  EXPECT_EQ(remap_on_opening().source, K::PitchBend);
  EXPECT_EQ(remap_on_opening().source_controller, 0);
  earlier_edit();
  EXPECT_EQ(remap_events({K::Controller, K::Controller, 120, 0}), 0);
  expect_refused(MSG_OUT_OF_RANGE);
}

// Each operation, then Undo: the selected tracks come back byte for byte.
TEST_F(Transform, UndoTakesEachOperationBack) {
  const std::pair<const char*, std::function<int()>> operations[] = {
      {"Quantize", [] { return quantize_notes(QuantizeOptions{}); }},
      {"Humanize", [] { return humanize_notes({30, 120, 120}); }},
      {"Slide", [] { return slide_events({1, 2, 3, SlideDirection::Forward}); }},
      {"Length", [] { return scale_lengths({150, 50}); }},
      {"Rechannel", [] { return rechannel_events({9}); }},
      {"Retrograde", [] { return retrograde_notes(); }},
      {"Transpose", [] { return transpose_notes({TransposeMode::Amount, -5, 0, 127, 0, 127}); }},
      {"Remap", [] { return remap_events({RemapKind::Controller, RemapKind::PitchBend, 7, 0}); }},
  };
  for (const auto& [name, run] : operations) {
    load_track(0,
               {note_on(130, 60), controller(200, 7, 90), note_on(470, 64), event(0xD0, 500, 30, 0),
                note_off(700, 60), note_off(900, 64)},
               kBar);
    load_track(1, {note_on(10, 50), note_off(1000, 50)}, kBar);
    select({0, 1});
    const Events first = track_events(0), second = track_events(1);
    ASSERT_EQ(run(), 1) << name;
    EXPECT_NE(track_events(0), first) << name;
    EXPECT_EQ(undo_menu_name(), name);
    ASSERT_EQ(undo_last(), 1) << name;
    EXPECT_EQ(track_events(0), first) << name;
    EXPECT_EQ(track_events(1), second) << name;
  }
}

}  // namespace
}  // namespace orv::test

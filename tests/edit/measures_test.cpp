// Insert and Delete of whole measures (the song editor's keys) in 4/4 at
// 480: where the events go, which note-offs stay, the undo state, the
// refusals, and shift_events held to its rule written out step by step.
#include <gtest/gtest.h>

#include <random>

#include "edit/measures.h"
#include "edit/region.h"
#include "edit/undo.h"
#include "song/conduct.h"
#include "song/storage.h"
#include "tests/edit/edit_fixture.h"

namespace orv::test {
namespace {

using Events = std::vector<EVENT>;

// shift_events for one track as its rule reads: from the first event at
// or after `from`, every event that is not a note-off moves by `amount`; a
// note-on takes its note-off (Find note-off) along, which is marked so that
// it is not moved twice; then the marks go and Sort track runs.
void shift_by_the_rule(int trk, std::int64_t amount, ticks_t from) {
  std::vector<EVENT>& events = patinfo[trk].events;
  for (std::size_t i = find_index_at_time(events.data(), patinfo[trk].num_events(), from); !events[i].is_end(); ++i) {
    EVENT& e = events[i];
    if (is_marked_for_removal(e) || e.is_note_off()) continue;
    if (e.is_note_on())
      if (EVENT* off = find_note_off(&e)) {
        off->time = static_cast<ticks_t>(off->time + amount);
        mark_for_removal(*off);
      }
    e.time = static_cast<ticks_t>(e.time + amount);
  }
  for (EVENT& e : events) unmark(e);
  sort_track(trk);
}

class Measures : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    select({0});
  }
  // Measure `n` alone marked, as a click on it in the song editor.
  static void mark_bar(int n) {
    clear_regions();
    add_region(bar(n), bar(n + 1) - 1);
  }
};

TEST_F(Measures, InsertOpensAGapAndNotesTakeTheirNoteOffs) {
  struct Case {
    const char* name;
    int marked_bar;
    Events before, after;
  };
  const Case cases[] = {
      // A note at bar 4 moves to bar 5 with its note-off; a note from bar 2
      // to bar 4 keeps its note-off where it was.
      {"bar 3",
       3,
       {note_on(bar(2), 60), note_on(bar(4), 64), note_off(bar(4) + 240, 64), note_off(bar(4) + 480, 60)},
       {note_on(bar(2), 60), note_off(bar(4) + 480, 60), note_on(bar(5), 64), note_off(bar(5) + 240, 64)}},
      // A gap at tick 0: everything moves a bar on.
      {"bar 1",
       1,
       {note_on(0, 60), controller(10, 7, 90), note_off(480, 60)},
       {note_on(bar(2), 60), controller(bar(2) + 10, 7, 90), note_off(bar(2) + 480, 60)}},
      // Two notes of one pitch: the one in the moving part takes the first
      // later note-off, even when the earlier note would have ended there.
      {"stolen note-off",
       2,
       {note_on(bar(1), 60), note_on(bar(2), 60), note_off(bar(2) + 100, 60), note_off(bar(2) + 200, 60)},
       {note_on(bar(1), 60), note_off(bar(2) + 200, 60), note_on(bar(3), 60), note_off(bar(3) + 100, 60)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    patinfo[0].events = c.before;
    patinfo[0].events.push_back(end_marker(bar(6)));
    mark_bar(c.marked_bar);
    ASSERT_EQ(insert_measures(), 1);
    Events expected = c.after;
    BarBeatTick end = time_to_bbt(expected.back().time);
    expected.push_back(end_marker(bbt_to_time({end.beat == 1 && end.tick == 0 ? end.bar : end.bar + 1, 1, 0})));
    EXPECT_EQ(track_events(0), expected);
    EXPECT_EQ(undo_menu_name(), "Insert");
    EXPECT_TRUE(song_changed);
  }
}

TEST_F(Measures, DeleteTakesTheMarkedEventsOutAndClosesTheGap) {
  load_track(0, {note_on(bar(2), 60), note_on(bar(3), 62), controller(bar(3) + 5, 7, 1), note_off(bar(3) + 240, 62),
                 note_off(bar(4) + 480, 60), note_on(bar(5), 64), note_off(bar(5) + 480, 64)},
             bar(6));
  load_track(1, {note_on(bar(5), 70), note_off(bar(5) + 10, 70)}, bar(6));  // not selected
  const Events other = track_events(1);
  mark_bar(3);
  ASSERT_EQ(delete_measures(), 1);
  // The note of bar 2 keeps its note-off (now a bar earlier than the events
  // after it would put it, as the note-off stays); bar 5 comes to bar 4.
  EXPECT_EQ(track_events(0), (Events{note_on(bar(2), 60), note_on(bar(4), 64), note_off(bar(4) + 480, 60),
                                     note_off(bar(4) + 480, 64), end_marker(bar(5))}));
  EXPECT_EQ(track_events(1), other);
  EXPECT_EQ(undo_menu_name(), "Delete");
  ASSERT_EQ(undo_last(), 1);
  EXPECT_EQ(patinfo[0].events.size(), 8u);
}

TEST_F(Measures, RefusalsChangeNothingAndKeepTheUndo) {
  load_track(0, {note_on(bar(2), 60), note_off(bar(2) + 10, 60)}, bar(3));
  const Events before = track_events(0);
  discard_undo();

  // Two regions: Delete would close only the first gap.
  clear_regions();
  add_region(bar(1), bar(2) - 1);
  add_region(bar(3), bar(4) - 1);
  EXPECT_EQ(delete_measures(), 0);
  EXPECT_EQ(message_ids(), std::vector<int>{MSG_HOLE_NEEDS_ONE_REGION});

  // A gap reaching the last tick would push the events round to tick 0.
  clear_regions();
  add_region(bar(2), SONG_END);
  EXPECT_EQ(insert_measures(), 0);
  EXPECT_EQ(message_ids().back(), MSG_OUT_OF_RANGE);
  EXPECT_FALSE(undo_available());

  // Measures outside 1..999.
  EXPECT_EQ(insert_measures({1000, 1}), 0);
  EXPECT_EQ(delete_measures({1, 0}), 0);
  EXPECT_EQ(track_events(0), before);

  // Delete up to the end of the song: there is no gap to close after it
  // (its next tick would be tick 0, and the song would be pulled back
  // past its start).
  load_track(0, {note_on(0, 50), note_off(10, 50), note_on(bar(2), 60), note_off(bar(2) + 10, 60)}, bar(3));
  clear_regions();
  add_region(bar(2), SONG_END);
  ASSERT_EQ(delete_measures(), 1);
  const Events after = track_events(0);
  EXPECT_EQ(Events(after.begin(), after.end() - 1), (Events{note_on(0, 50), note_off(10, 50)}));
}

TEST_F(Measures, WithABarTheMeasuresAreMarkedAloneFirst) {
  load_track(0, {note_on(bar(4), 60), note_off(bar(4) + 10, 60)}, bar(5));
  add_region(0, 10);
  add_region(20, 30);
  ASSERT_EQ(insert_measures({2, 3}), 1);
  EXPECT_EQ(region_count(), 1);
  EXPECT_EQ(region(0), (Region{bar(2), bar(5) - 1}));
  EXPECT_EQ(track_events(0).front().time, bar(7));
  ASSERT_EQ(delete_measures({2, 3}), 1);
  EXPECT_EQ(track_events(0).front().time, bar(4));
}

TEST_F(Measures, ShiftEventsFollowsItsRuleOnRandomTracks) {
  std::mt19937 random(7);
  const auto draw = [&random](std::uint32_t below) { return static_cast<std::uint32_t>(random() % below); };
  for (int round = 0; round < 40; ++round) {
    Events events;
    ticks_t t = 0;
    for (int i = 0; i < 300; ++i) {
      t += draw(200);
      const int note = 60 + static_cast<int>(draw(4));
      const unsigned kind = draw(8);
      if (kind < 4) events.push_back(note_on(t, note));
      else if (kind < 7) events.push_back(note_off(t, note));
      else events.push_back(controller(t, 1, static_cast<int>(draw(128))));
    }
    events.push_back(end_marker(t + 1));
    const ticks_t from = draw(t);
    const std::int64_t amount = round % 2 ? std::int64_t{draw(5000)} : -std::int64_t{draw(from + 1)};
    patinfo[0].events = events;
    patinfo[1].events = events;
    ASSERT_EQ(shift_events(amount, from), 1);
    shift_by_the_rule(1, amount, from);
    ASSERT_EQ(track_events(0), track_events(1)) << "round " << round << " from " << from << " by " << amount;
  }
}

}  // namespace
}  // namespace orv::test

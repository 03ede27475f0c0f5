/*
 * Exercises editing of a track's event array: searching, pairing notes, inserting, deleting,
 * merging and sorting. A typical test loads time-ordered events closed by a DATA_END, makes one
 * edit and compares the whole track, because a misplaced neighbour or end marker matters as much
 * as the edited event. Side effects are watched through shared state: song_changed, the recorded
 * reports and the number of sysex blocks in use. Searching and sorting are also run on random
 * tracks against plain, slow versions written here.
 */
#include "song/storage.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <utility>
#include <vector>

#include "song/host.h"
#include "song/sysex.h"
#include "tests/song/fixture.h"

namespace orv::test {
namespace {

// 4/4 at 480 ticks per quarter note.
constexpr ticks_t kBar = 1920;

// The second form of note-off, status 0x8n with a velocity that is not zero. The fixture's
// note_off uses 0x9n with velocity 0, and the tests mix the two because pairing and walking must
// accept both.
EVENT note_off_8n(ticks_t time, int note, int channel = 0) {
  return make_event(static_cast<std::uint8_t>(0x80 | channel), time,
                    static_cast<std::uint8_t>(note), 64);
}

// The event carries only a reference to its sysex data, so whoever drops the event also has to
// free the chain.
EVENT sysex_event(ticks_t time, std::uint16_t ref) {
  EVENT e = make_event(SYSEX, time);
  e.set_sysex_ref(ref);
  return e;
}

// The length decides how many blocks the chain takes: the tests below count two for 1000 bytes and
// one for 10. The bytes themselves do not matter.
std::uint16_t make_chain(std::size_t bytes) {
  return sysex_create(std::vector<std::uint8_t>(bytes, 0x42));
}

// The plain form of the search: the first event at or after t, or the end marker when there is
// none. The array must contain a DATA_END, since nothing else stops the loop.
std::uint32_t linear_find_index(const std::vector<EVENT>& events, ticks_t t) {
  std::uint32_t i = 0;
  while (!events[i].is_end() && events[i].time < t) ++i;
  return i;
}

using EditTest = SongTest;

// ---------------------------------------------------------------------------
// Finding and walking

TEST_F(EditTest, FindIndexAtTimeMatchesTheLinearScan) {
  load_track(0, {controller(0, 7, 1), controller(10, 7, 2), controller(10, 7, 3),
                 controller(20, 7, 4)},
             kBar);
  // Of the two events at tick 10 the first is wanted, so t = 10 gives 1 and t = 11 gives 3. A time
  // beyond even the end marker still gives the marker's index, 4, and not 5.
  const struct {
    ticks_t t;
    std::uint32_t index;
  } cases[] = {{0, 0}, {5, 1}, {10, 1}, {11, 3}, {20, 3}, {21, 4}, {kBar + 1, 4}};
  for (const auto& c : cases)
    EXPECT_EQ(find_index_at_time(patinfo[0].begaddr(), patinfo[0].num_events(), c.t), c.index)
        << "t = " << c.t;

  // Time-ordered random tracks of many sizes, with runs of equal times.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<EVENT> events;
    ticks_t time = 0;
    // Zero is possible and leaves an array with nothing but its end marker.
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      // The step is 0, 100 or 200 ticks; the zeros produce the runs of equal times.
      time += static_cast<ticks_t>(rng() % 3 * 100);
      events.push_back(controller(time, 1, i & 0x7F));
    }
    events.push_back(end_marker(time + 50));
    // Steps of 50 ask both at the event times and between them, and the last ones lie beyond the
    // end marker at time + 50.
    for (ticks_t t = 0; t <= time + 200; t += 50)
      ASSERT_EQ(find_index_at_time(events.data(), static_cast<std::uint32_t>(events.size()), t),
                linear_find_index(events, t))
          << "n = " << n << ", t = " << t;
  }
}

// A null array must produce one assertion report and index 0, without being read.
TEST_F(EditTest, FindIndexAtTimeReportsANullArray) {
  EXPECT_EQ(find_index_at_time(nullptr, 0, 100), 0u);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].kind, ReportKind::Assertion);
  EXPECT_EQ(reports()[0].expression, "event != 0");
  EXPECT_EQ(reports()[0].module, "edit");
}

TEST_F(EditTest, SetPlayIndicesFollowsCurtimeUnlessOneTrackWasSetByHand) {
  load_track(0, {controller(0, 7, 1), controller(480, 7, 2)}, kBar);
  load_track(5, {controller(100, 7, 1), controller(960, 7, 2), controller(960, 7, 3)}, kBar);
  curtime = 480;
  set_play_indices();
  // An event exactly at curtime is still to be played, so track 0 stands on its event at 480.
  // Track 5 has nothing there and stands on the next one, at 960.
  EXPECT_EQ(curevent[0], 1u);
  EXPECT_EQ(curevent[5], 1u);
  EXPECT_EQ(curevent[9], 0u);  // an empty track sits on its DATA_END

  // While this flag is set the call must leave the indices of all tracks alone, not just the one
  // set by hand. Tick 5000 lies beyond both tracks, so an index that did move would show.
  single_track_index_set = true;
  curevent[5] = 2;
  curtime = 5000;
  set_play_indices();
  EXPECT_EQ(curevent[0], 1u);
  EXPECT_EQ(curevent[5], 2u);
  single_track_index_set = false;

  // With the flag cleared the same curtime takes effect, and both indices go to their track's
  // DATA_END: 2 and 3.
  set_play_indices();
  EXPECT_EQ(curevent[0], 2u);
  EXPECT_EQ(curevent[5], 3u);
}

// The walkers return null in place of the DATA_END, so a loop can end on null without looking at
// the marker. Starting from the marker itself, or from null, gives null too.
TEST_F(EditTest, WalkersStopAtTheEndMarker) {
  load_track(0, {note_off(0, 60), note_off_8n(10, 61), controller(20, 7, 1), note_on(30, 62)},
             kBar);
  EVENT* first = patinfo[0].begaddr();
  EXPECT_EQ(next_event(first), first + 1);
  EXPECT_EQ(next_event(first + 3), nullptr);  // the next one is the DATA_END
  EXPECT_EQ(next_event(first + 4), nullptr);
  EXPECT_EQ(next_event(static_cast<EVENT*>(nullptr)), nullptr);

  EXPECT_EQ(next_note_on(first), first + 3);  // note-offs of both forms are passed over
  EXPECT_EQ(next_note_on(first + 4), nullptr);
  EXPECT_EQ(next_note_on(nullptr), nullptr);
}

// Scope: only events before tick 100 lie in the region, only controllers pass.
class ControllersBefore100 : public EditScope {
 public:
  bool event_in_marked_region(const EVENT& e) const override { return e.time < 100; }
  bool event_passes_filter(const EVENT* e) const override { return e->is_controller(); }
};

// Unlike next_event, this walker may return the very event it is given, so a loop has to step
// forward itself before asking again.
TEST_F(EditTest, NextSelectedEventAsksTheScopeAndSkipsRemovalMarks) {
  load_track(0, {note_on(0, 60), controller(10, 7, 1), controller(20, 7, 2), note_off(30, 60),
                 controller(200, 7, 3)},
             kBar);
  EVENT* first = patinfo[0].begaddr();
  EXPECT_EQ(next_selected_event(first), first);  // the stand-in scope takes everything

  ControllersBefore100 scope;
  // Only the pointer to this local object is handed over, so the scope is taken out again at the
  // end of the test.
  install_edit_scope(&scope);
  EXPECT_EQ(next_selected_event(first), first + 1);
  // Event 1 still satisfies the scope, but its mark alone makes the walker pass over it.
  mark_for_removal(first[1]);
  EXPECT_EQ(next_selected_event(first), first + 2);
  EXPECT_EQ(next_selected_event(first + 3), nullptr);  // tick 200 lies outside the region
  install_edit_scope(nullptr);
}

// ---------------------------------------------------------------------------
// Notes and their note-offs

TEST_F(EditTest, FindNoteOffTakesTheFirstMatchAndDurationNests) {
  // The two functions answer different questions. find_note_off takes the first note-off with the
  // same note and channel, while note_duration counts the notes opened in between. With note-ons
  // at 0 and 100 and note-offs at 200 and 300 the count runs 1, 2, 1, 0, so the duration is 300
  // although the first match is at 200. If the count never reaches 0, the duration is -1, even
  // where find_note_off has a result.
  struct Case {
    const char* what;
    std::vector<EVENT> events;  // the first is the note-on asked about
    int first_off;              // index found by find_note_off, -1 for none
    std::int32_t duration;
  };
  const Case cases[] = {
      {"plain note", {note_on(0, 60), note_off(480, 60)}, 1, 480},
      {"0x8n note-off", {note_on(0, 60), note_off_8n(100, 60)}, 1, 100},
      {"other note and channel pass", {note_on(0, 60), note_off(50, 61), note_off(60, 60, 1),
                                       note_off(70, 60)}, 3, 70},
      // The second note-on opens a nested note that the first note-off closes.
      {"nested same note", {note_on(0, 60), note_on(100, 60, 50), note_off(200, 60),
                            note_off(300, 60)}, 2, 300},
      // A note-on on another channel does not nest.
      {"other channel does not nest", {note_on(0, 60), note_on(100, 60, 90, 1),
                                       note_off(200, 60)}, 2, 200},
      {"no note-off", {note_on(0, 60), controller(10, 7, 1)}, -1, -1},
      {"nested note takes the only note-off", {note_on(0, 60), note_on(10, 60),
                                               note_off(20, 60)}, 2, -1},
  };
  for (const Case& c : cases) {
    std::vector<EVENT> events = c.events;
    events.push_back(end_marker(kBar));
    const EVENT* off = find_note_off(events.data());
    // The result points into the local copy, so the difference is an index; null is turned into
    // -1.
    EXPECT_EQ(off ? off - events.data() : -1, c.first_off) << c.what;
    EXPECT_EQ(note_duration(events.data()), c.duration) << c.what;
  }
  // This event stands alone with no end marker behind it, so the function has to refuse it by its
  // status before walking on.
  const EVENT off = note_off(0, 60);
  EXPECT_EQ(note_duration(&off), -1);
  EXPECT_EQ(note_duration(nullptr), -1);
}

// ---------------------------------------------------------------------------
// Insertion

TEST_F(EditTest, InsertingANoteAddsItsNoteOffAndMovesTheEndToTheNextBar) {
  // The last argument is the note's length: its note-off goes to 100 + 240 = 340. The end marker
  // then moves to the next bar start, 1920.
  ASSERT_EQ(insert_event(0, note_on(100, 60, 90), 240), 1);
  EXPECT_EQ(track_events(0),
            (std::vector<EVENT>{note_on(100, 60, 90), note_off(340, 60), end_marker(kBar)}));
  EXPECT_TRUE(song_changed);
  EXPECT_TRUE(play_dirty);

  // A note-off on a bar start leaves the end marker there.
  ASSERT_EQ(insert_event(1, note_on(kBar, 62), kBar), 1);
  // The note-off falls on 1920 + 1920 = 3840, already a bar start, so no further bar is added.
  EXPECT_EQ(track_length(1), 2 * kBar);
  EXPECT_TRUE(reports().empty());
}

TEST_F(EditTest, InsertedEventsGoBeforeEventsOfTheSameTime) {
  load_track(0, {controller(0, 7, 1), controller(480, 7, 2), note_on(480, 60),
                 note_off(960, 60)},
             kBar);
  // For an event that is not a note nothing is added to it, and the length is passed as 0.
  ASSERT_EQ(insert_event(0, controller(480, 10, 64), 0), 1);
  ASSERT_EQ(insert_event(0, note_on(720, 64), 240), 1);  // its note-off shares tick 960
  EXPECT_EQ(track_events(0),
            (std::vector<EVENT>{controller(0, 7, 1), controller(480, 10, 64),
                                controller(480, 7, 2), note_on(480, 60), note_on(720, 64),
                                note_off(960, 64), note_off(960, 60), end_marker(kBar)}));
}

TEST_F(EditTest, InsertionStopsAtMaxEvents) {
  // 127998 controllers and the end marker: one place is left.
  patinfo[0].events.assign(MAXEVENTS - 2, controller(0, 7, 1));
  patinfo[0].events.push_back(end_marker(kBar));
  // Cleared here so that the check below can tell a refused insertion from a successful one.
  song_changed = false;

  // A note needs two places and only one is left, so neither half goes in. Storing the note-on
  // alone would leave a note that never ends.
  EXPECT_EQ(insert_event(0, note_on(10, 60), 10), 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].kind, ReportKind::Message);
  EXPECT_EQ(reports()[0].id, MSG_TOO_MANY_EVENTS);
  EXPECT_EQ(patinfo[0].num_events(), MAXEVENTS - 1);
  EXPECT_FALSE(song_changed);

  // A single event still fits. The limit counts the end marker and may be reached exactly; the
  // insertion after that is refused with a second report.
  EXPECT_EQ(insert_event(0, controller(10, 7, 2), 0), 1);
  EXPECT_EQ(patinfo[0].num_events(), MAXEVENTS);
  EXPECT_EQ(insert_event(0, controller(10, 7, 3), 0), 0);
  EXPECT_EQ(reports().size(), 2u);
}

TEST_F(EditTest, InsertingANoteAtTheEndOfTimeKeepsItsNoteOffAfterIt) {
  const ticks_t last = 0xFFFFFFF0u;
  // 0xFFFFFFF0 + 100 wraps round to 84 in 32 bits, which would sort the note-off far ahead of its
  // note-on. The time has to stop at the largest tick instead.
  ASSERT_EQ(insert_event(0, note_on(last, 60), 100), 1);
  EXPECT_EQ(patinfo[0].events[1], note_off(0xFFFFFFFFu, 60));
}

// ---------------------------------------------------------------------------
// Deletion

TEST_F(EditTest, DeletingANoteOnTakesItsNestedPartner) {
  // The first note holds from 0 to 300; the note inside it from 100 to 200.
  load_track(0, {note_on(0, 60), note_on(100, 60, 50), note_off(200, 60), note_off(300, 60)},
             kBar);
  song_changed = false;
  // The partner is the note-off at 300, found by nesting. Removing the first match at 200 instead
  // would leave the inner note to end at 300, with a length of 200 and not 100.
  delete_event(0, patinfo[0].begaddr());
  EXPECT_EQ(track_events(0),
            (std::vector<EVENT>{note_on(100, 60, 50), note_off(200, 60), end_marker(kBar)}));
  EXPECT_EQ(note_duration(patinfo[0].begaddr()), 100);
  EXPECT_TRUE(song_changed);
}

// Deletion pairs in one direction only: a note-off goes alone, and its note-on then has no
// duration. The end marker also stays at the second bar, although the last event left is at tick
// 10.
TEST_F(EditTest, DeletingANoteOffLeavesItsNoteOnWithoutPartner) {
  load_track(0, {note_on(0, 60), controller(10, 7, 1), note_off(480, 60)}, 2 * kBar);
  delete_event(0, patinfo[0].begaddr() + 2);
  EXPECT_EQ(track_events(0),
            (std::vector<EVENT>{note_on(0, 60), controller(10, 7, 1), end_marker(2 * kBar)}));
  EXPECT_EQ(note_duration(patinfo[0].begaddr()), -1);
}

TEST_F(EditTest, DeletingASysexEventFreesItsChain) {
  const std::uint16_t ref = make_chain(1000);
  load_track(0, {controller(0, 7, 1), sysex_event(10, ref)}, kBar);
  // The count before the deletion shows that the chain really takes two blocks, so the zero
  // afterwards means they were freed.
  ASSERT_EQ(sysex_blocks_in_use(), 2u);
  delete_event(0, patinfo[0].begaddr() + 1);
  EXPECT_EQ(sysex_blocks_in_use(), 0u);
  EXPECT_EQ(track_events(0), (std::vector<EVENT>{controller(0, 7, 1), end_marker(kBar)}));
}

// All three calls must change nothing. Removing the DATA_END would leave the track without an end
// for the walkers, and an event belongs to a track by its address, not by what it contains.
TEST_F(EditTest, DeleteIgnoresWhatIsNoEventOfTheTrack) {
  load_track(0, {controller(0, 7, 1)}, kBar);
  load_track(1, {controller(0, 7, 2)}, kBar);
  song_changed = false;
  delete_event(0, nullptr);
  delete_event(0, patinfo[0].begaddr() + 1);  // the DATA_END
  delete_event(0, patinfo[1].begaddr());      // an event of another track
  EXPECT_EQ(patinfo[0].num_events(), 2u);
  EXPECT_EQ(patinfo[1].num_events(), 2u);
  EXPECT_FALSE(song_changed);
}

TEST_F(EditTest, RangeDeletionsRemoveOnlyMatchingEventsInsideTheRange) {
  const std::vector<EVENT> track = {
      controller(99, 7, 1),          // 0: before the range
      controller(100, 7, 2),         // 1: on its first tick
      controller(150, 10, 3),        // 2: another controller
      controller(150, 7, 4, 1),      // 3: another channel
      make_event(0xE0, 160, 0, 64),  // 4: pitch bend
      note_on(170, 60),              // 5
      controller(200, 7, 5),         // 6: on its last tick
      controller(201, 7, 6),         // 7: after it
      note_off(210, 60),             // 8
  };
  // Builds the expected track from the indices of the events that stay, closed by the same end
  // marker as the loaded one.
  const auto with = [&](std::initializer_list<int> keep) {
    std::vector<EVENT> out;
    for (int i : keep) out.push_back(track[static_cast<std::size_t>(i)]);
    out.push_back(end_marker(kBar));
    return out;
  };
  // Puts the full track back before each deletion, since the one before has removed events from
  // it.
  const auto load = [&] {
    patinfo[0].events = track;
    patinfo[0].events.push_back(end_marker(kBar));
  };

  load();
  // Both ends of the range count, so the events at 100 and 200 go. The result tells that something
  // was removed, not how many: two events go here and three in the next call, and both return 1.
  EXPECT_EQ(delete_controller_in_range(7, 0, 0, 100, 200), 1);
  EXPECT_EQ(track_events(0), with({0, 2, 3, 4, 5, 7, 8}));

  load();
  // The kind is compared without the controller number, so controller 10 at index 2 goes as well.
  // The event on the other channel stays.
  EXPECT_EQ(delete_kind_in_range(0xB0, 0, 0, 100, 200), 1);
  EXPECT_EQ(track_events(0), with({0, 3, 4, 5, 7, 8}));

  // The note-on goes without its note-off.
  load();
  EXPECT_EQ(delete_kind_in_range(0x90, 0, 0, 100, 200), 1);
  EXPECT_EQ(track_events(0), with({0, 1, 2, 3, 4, 6, 7, 8}));
  EXPECT_TRUE(song_changed);
}

TEST_F(EditTest, DeletingSysexByKindFreesTheChains) {
  load_track(0, {sysex_event(10, make_chain(600)), sysex_event(20, make_chain(10)),
                 sysex_event(5000, make_chain(10))},
             3 * kBar);
  // The chain of 600 bytes takes two blocks and the two short ones take one each.
  ASSERT_EQ(sysex_blocks_in_use(), 4u);
  EXPECT_EQ(delete_kind_in_range(0xF0, 0, 0, 0, 100), 1);
  // The event at 5000 lies outside the range and stays with the end marker, keeping its single
  // block.
  EXPECT_EQ(patinfo[0].num_events(), 2u);
  EXPECT_EQ(sysex_blocks_in_use(), 1u);
}

// ---------------------------------------------------------------------------
// Merging

TEST_F(EditTest, MergePutsTheListFirstOnTiesAndEndsWithTheLaterInput) {
  const std::vector<EVENT> track = {controller(0, 1, 1), controller(100, 1, 2),
                                    controller(300, 1, 3), end_marker(kBar)};
  const EventList list = {controller(100, 2, 1), controller(200, 2, 2), end_marker(500)};
  std::optional<std::vector<EVENT>> merged = merge_events(track, list);
  ASSERT_TRUE(merged);
  // The list runs out first, so the rest of the track follows with its end.
  EXPECT_EQ(*merged, (std::vector<EVENT>{controller(0, 1, 1), controller(100, 2, 1),
                                         controller(100, 1, 2), controller(200, 2, 2),
                                         controller(300, 1, 3), end_marker(kBar)}));

  // Here the track runs out first, after its event at 300, so its own end marker is dropped.
  const EventList late = {controller(400, 2, 1), end_marker(500)};
  merged = merge_events(track, late);
  ASSERT_TRUE(merged);
  // One of the two end markers disappears: 4 + 2 - 1 = 5 events.
  EXPECT_EQ(merged->size(), track.size() + late.size() - 1);
  // The marker comes from the input whose events last longer. The times of the markers are not
  // compared, so 500 wins over the track's 1920.
  EXPECT_EQ(merged->back(), end_marker(500));
  EXPECT_TRUE(reports().empty());
}

// An input without a DATA_END has to be refused with a report before any merging, because the
// marker is what tells where that input stops.
TEST_F(EditTest, MergesRefuseInputsWithoutTheirEndMarker) {
  const std::vector<EVENT> good = {controller(0, 1, 1), end_marker(kBar)};
  const std::vector<EVENT> bad = {controller(0, 1, 1)};
  // The four line values differ, so a report shows which merge refused and which of its two inputs
  // was at fault.
  const struct {
    bool punch;
    bool bad_track;
    int line;
  } cases[] = {{false, true, 366}, {false, false, 370}, {true, true, 428}, {true, false, 432}};
  for (const auto& c : cases) {
    // Each case starts with an empty list, so exactly one report can be demanded of it.
    recorded_reports().reports.clear();
    const auto& track = c.bad_track ? bad : good;
    const auto& list = c.bad_track ? good : bad;
    const auto merged = c.punch ? merge_punch(track, list, 0, 100) : merge_events(track, list);
    EXPECT_FALSE(merged);
    ASSERT_EQ(reports().size(), 1u) << c.line;
    EXPECT_EQ(reports()[0].kind, ReportKind::InternalError);
    EXPECT_EQ(reports()[0].module, "edit");
    EXPECT_EQ(reports()[0].line, c.line);
  }
  // An empty array has no last event to examine, and must be refused without reading one.
  EXPECT_FALSE(merge_events(good, std::vector<EVENT>{}));
}

// The track gives what starts outside the window and the take gives what starts inside it, first
// and last tick included. A note is judged by its note-on alone; its note-off shares its fate
// wherever it falls, so no half notes remain.
TEST_F(EditTest, PunchMergeReplacesTheWindowOnly) {
  // Window from bar 5 to the last tick of bar 8.
  const ticks_t in = 4 * kBar, out = 8 * kBar - 1;  // 7680, 15359
  const std::vector<EVENT> track = {
      note_on(1000, 60),        // starts before the window: stays, note-off inside too
      controller(7680, 7, 100),  // on the first tick of the window: dropped
      note_off(8000, 60),
      note_on(9000, 62),        // starts inside: dropped with its note-off beyond
      note_on(15359, 64),       // on the last tick: dropped with its note-off
      controller(15360, 7, 90),  // after the window: stays
      note_off(15400, 64),
      note_off(16000, 62),
      end_marker(10 * kBar),
  };
  const EventList take = {
      note_on(7000, 65),        // starts before the window: dropped with its note-off
      note_on(7680, 67),        // starts inside: kept with its note-off beyond
      note_off(7700, 65),
      controller(8000, 1, 10),  // inside: kept, ahead of the track's note-off at 8000
      controller(15400, 1, 0),  // after the window: dropped
      note_off(16500, 67),
      end_marker(17000),
  };
  std::optional<std::vector<EVENT>> merged = merge_punch(track, take, in, out);
  ASSERT_TRUE(merged);
  // The track's kept events run out first, so the take's end marker closes.
  EXPECT_EQ(*merged, (std::vector<EVENT>{note_on(1000, 60), note_on(7680, 67),
                                         controller(8000, 1, 10), note_off(8000, 60),
                                         controller(15360, 7, 90), note_off(16500, 67),
                                         end_marker(17000)}));
  EXPECT_TRUE(reports().empty());
}

TEST_F(EditTest, PunchMergeDropsANoteWithItsNestedPartner) {
  // The note at 8000 holds until 16000 and wraps the note 15500..15600,
  // which lies after the window and keeps its own length.
  const std::vector<EVENT> track = {note_on(8000, 60), note_on(15500, 60, 70),
                                    note_off(15600, 60), note_off(16000, 60),
                                    end_marker(9 * kBar)};
  // A take with nothing but its end marker simply empties the window. It also runs out first, so
  // the result closes with the track's marker.
  const EventList take = {end_marker(0)};
  // The dropped partner must be the note-off at 16000. If the one at 15600 went instead, the later
  // note would grow from 100 ticks to 500.
  std::optional<std::vector<EVENT>> merged = merge_punch(track, take, 7680, 15359);
  ASSERT_TRUE(merged);
  EXPECT_EQ(*merged, (std::vector<EVENT>{note_on(15500, 60, 70), note_off(15600, 60),
                                         end_marker(9 * kBar)}));
}

// The merge frees the chains of events it leaves out, from the track and from the take alike.
// Afterwards the references in those dropped events are dead, although the inputs themselves are
// const.
TEST_F(EditTest, PunchMergeFreesTheChainsOfDroppedSysex) {
  const std::uint16_t old_inside = make_chain(700);
  const std::uint16_t old_outside = make_chain(5);
  const std::uint16_t new_inside = make_chain(5);
  const std::uint16_t new_outside = make_chain(5);
  const std::vector<EVENT> track = {sysex_event(50, old_outside), sysex_event(150, old_inside),
                                    end_marker(kBar)};
  const EventList take = {sysex_event(120, new_inside), sysex_event(300, new_outside),
                          end_marker(kBar)};
  std::optional<std::vector<EVENT>> merged = merge_punch(track, take, 100, 200);
  ASSERT_TRUE(merged);
  EXPECT_EQ(*merged, (std::vector<EVENT>{sysex_event(50, old_outside),
                                         sysex_event(120, new_inside), end_marker(kBar)}));
  // Five blocks were in use: two for the 700 bytes and one for each short chain. Two short chains
  // remain.
  EXPECT_EQ(sysex_blocks_in_use(), 2u);
  // The count alone would also be right if the wrong chains had been freed, so the two kept ones
  // are looked up by reference.
  EXPECT_TRUE(sysex_block(old_outside) && sysex_block(new_inside));
  patinfo[0].events = std::move(*merged);  // the track owns the kept chains
}

// ---------------------------------------------------------------------------
// Sorting and the end marker

// The sort in its plain form: bubble passes until none swaps, moving a
// DATA_END toward the end and raising its time to each event it passes;
// the note-on/note-off pass; then the end marker update at 4/4.
std::vector<EVENT> bubble_sort_reference(std::vector<EVENT> v) {
  // The input may hold one DATA_END at most. A marker swaps with whatever follows it, so two side
  // by side would change places forever.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
      EVENT& x = v[i];
      EVENT& y = v[i + 1];
      if (x.is_end()) {
        // Without the raised time the loop would not end. From an event at 100 and a marker at 0,
        // the marker passes the event and, being earlier, would be swapped back in the next pass;
        // at 100 it stays behind.
        if (y.time > x.time) x.time = y.time;
      } else if (!(y.time < x.time)) {
        // Events of equal time are not swapped, so they keep the order they came in.
        continue;
      }
      std::swap(x, y);
      swapped = true;
    }
  }
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    EVENT& x = v[i];
    EVENT& y = v[i + 1];
    // Matches a note-off directly followed by an event with the same tick, note and channel.
    // Exchanging the velocities puts the note-on first, while the other bytes stay where they are.
    if (x.time == y.time && x.status == y.status && (x.status & 0xF0) == 0x90 &&
        x.data1 == y.data1 && x.data2 == 0) {
      x.data2 = y.data2;
      y.data2 = 0;
      // Skips the second event of the pair. Otherwise a note-off followed by two note-ons would be
      // exchanged twice, and the note-off would end up last instead of between them.
      ++i;
    }
  }
  // A track with only its marker keeps the marker's time. Otherwise the last event's time is
  // rounded up to a bar: 1 gives 1920, 1920 stays, and 1921 gives 3840.
  if (v.size() > 1 && v.back().is_end()) {
    const ticks_t last = v[v.size() - 2].time;
    v.back().time = (last + kBar - 1) / kBar * kBar;
  }
  return v;
}

TEST_F(EditTest, SortTrackGivesTheResultOfBubbleSorting) {
  // The few times include repeats and the ticks around a bar start, so that ties and both sides of
  // the rounding come up often.
  const ticks_t times[] = {0, 0, 1, 480, 480, 1919, 1920, 1921, 4000};
  std::mt19937 rng(2024);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const auto byte = [](std::size_t v) { return static_cast<std::uint8_t>(v); };
  for (int round = 0; round < 3000; ++round) {
    std::vector<EVENT> events;
    const std::size_t n = pick(12);
    while (events.size() < n) {
      const ticks_t t = times[pick(std::size(times))];
      const std::size_t ch = pick(2);
      const std::uint8_t on = byte(0x90 + ch);
      const std::uint8_t note = byte(60 + pick(2));
      switch (pick(5)) {
        case 0: events.push_back(make_event(on, t, note, byte(1 + pick(127)))); break;
        case 1: events.push_back(make_event(on, t, note, 0)); break;
        case 2: events.push_back(make_event(byte(0x80 + ch), t, note, 0)); break;
        case 3: events.push_back(make_event(byte(0xB0 + ch), t, 7, byte(pick(128)))); break;
        default:  // a note-off and a note-on of one note on one tick, either order
          events.push_back(make_event(on, t, note, 0));
          // An offset of 0 puts the note-on behind the note-off just added, and 1 puts it in
          // front. This case adds two events, so an array can end up one longer than n.
          events.insert(events.end() - static_cast<std::ptrdiff_t>(pick(2)),
                        make_event(on, t, note, byte(1 + pick(127))));
      }
    }
    // The end marker anywhere, with any time.
    events.insert(events.begin() + static_cast<std::ptrdiff_t>(pick(events.size() + 1)),
                  end_marker(times[pick(std::size(times))]));
    for (std::size_t i = 0; i < events.size(); ++i) events[i].spare = byte(i);  // identity

    patinfo[0].events = events;
    sort_track(0);
    ASSERT_EQ(track_events(0), bubble_sort_reference(events)) << "round " << round;
  }
  // Each of the 3000 sorts must add exactly one to the wait count and leave the depth at zero.
  EXPECT_EQ(recorded_reports().wait_count, 3000);
  EXPECT_EQ(recorded_reports().wait_depth, 0);
}

// Long arrays in the shapes edits leave: in order, each note-off placed
// right after its note-on, long notes under short ones, at random among a
// few bars and over the ticks of 32 bits, and reversed.
TEST_F(EditTest, SortingLongArraysGivesTheResultOfBubbleSorting) {
  std::mt19937 rng(99);
  const auto pick = [&](std::uint32_t n) { return static_cast<ticks_t>(rng() % n); };
  const auto shapes = [&](int shape) {
    std::vector<EVENT> v;
    ticks_t t = 0;
    for (int i = 0; i < 600; ++i) {
      const auto note = static_cast<std::uint8_t>(60 + pick(4));
      switch (shape) {
        case 0: v.push_back(controller(t += pick(50), 7, 1)); break;
        case 1:  // legato: each note ends after the next begins
          t += 100;
          v.push_back(make_event(0x90, t, note, 100));
          // The note-off lies 150 to 152 ticks on and the next note-on only 100, so each note-off
          // has to move past one later note-on.
          v.push_back(make_event(0x90, t + 150 + pick(3), note, 0));
          break;
        case 2:  // a pedal note now and then under short notes
          t += 60;
          v.push_back(make_event(0x90, t, note, 90));
          // Every fiftieth note lasts 5000 ticks, about 83 steps of 60, so its note-off has to
          // travel past well over a hundred events.
          v.push_back(make_event(0x90, t + (i % 50 == 0 ? 5000 : 30), note, 0));
          break;
        case 3: v.push_back(make_event(0x90, pick(3000), note, static_cast<std::uint8_t>(pick(2) * 64))); break;
        default:  // at random over most of the ticks, with equal times among them
          // Every seventh event shares one tick. The other times reach beyond 0x7FFFFFFF, so a
          // comparison of signed values would order them wrongly.
          v.push_back(make_event(0x90, i % 7 ? pick(0xF0000000u) : 0x12345678u, note, 64));
      }
    }
    return v;
  };
  // Shape 5 is shape 0 built again and then reversed, which turns an ordered array into a
  // descending one.
  for (int shape = 0; shape < 6; ++shape) {
    std::vector<EVENT> events = shapes(shape % 5);
    if (shape == 5) std::reverse(events.begin(), events.end());
    // There can be 1200 events, so the numbers start again after 256; neighbours still differ.
    for (std::size_t i = 0; i < events.size(); ++i) events[i].spare = static_cast<std::uint8_t>(i);
    // The marker is added after the reversal and has time 0, earlier than nearly everything before
    // it, yet it must stay last.
    events.push_back(end_marker(0));
    patinfo[0].events = events;
    sort_track(0);
    ASSERT_EQ(track_events(0), bubble_sort_reference(events)) << "shape " << shape;
  }
}

TEST_F(EditTest, SortingMovesAMisplacedEndMarkerLast) {
  patinfo[0].events = {controller(0, 7, 1), end_marker(0), controller(kBar, 7, 2),
                       controller(100, 7, 3)};
  // Besides ordering the controllers, the sort carries the marker past both later ones. The last
  // event sits exactly on a bar start, so the marker's time becomes 1920 and not 3840.
  sort_track(0);
  EXPECT_EQ(track_events(0), (std::vector<EVENT>{controller(0, 7, 1), controller(100, 7, 3),
                                                 controller(kBar, 7, 2), end_marker(kBar)}));
  EXPECT_TRUE(song_changed);
}

TEST_F(EditTest, SortingKeepsOneEndMarker) {
  patinfo[0].events = {end_marker(0), controller(10, 7, 1), end_marker(0)};
  // Two markers must shrink to one, and its time comes from the event at 10, not from either
  // marker.
  sort_track(0);
  EXPECT_EQ(track_events(0), (std::vector<EVENT>{controller(10, 7, 1), end_marker(kBar)}));
}

TEST_F(EditTest, EndMarkerMovesToTheFirstBarStartAtOrAfterTheLastEvent) {
  const struct {
    ticks_t last;
    ticks_t end;
  } cases[] = {{0, 0}, {1, kBar}, {kBar - 1, kBar}, {kBar, kBar}, {kBar + 1, 2 * kBar}};
  for (const auto& c : cases) {
    // The marker starts far beyond every expected result, so the update has to be able to move it
    // back as well as forward.
    load_track(0, {controller(c.last, 7, 1)}, 99 * kBar);
    update_end_marker(0);
    EXPECT_EQ(track_length(0), c.end) << "last event at " << c.last;
  }
  load_track(0, {}, 500);  // only the end marker: left alone
  update_end_marker(0);
  EXPECT_EQ(track_length(0), 500u);
}

TEST_F(EditTest, TrackLengthReportsAMissingEndMarker) {
  load_track(0, {controller(10, 7, 1)}, 3 * kBar);
  EXPECT_EQ(track_length(0), 3 * kBar);
  EXPECT_TRUE(reports().empty());

  patinfo[0].events.pop_back();
  // Without a marker the length falls back to the time of the last event, 10, besides the report.
  EXPECT_EQ(track_length(0), 10u);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].kind, ReportKind::Assertion);
  EXPECT_EQ(reports()[0].expression,
            "patinfo[trk].begaddr[patinfo[trk].num_events-1].status == DATA_END");
  EXPECT_EQ(reports()[0].module, "edit");
  EXPECT_EQ(reports()[0].line, 566);
  // Closes the track again, since the walkers and the other edits depend on its end marker.
  patinfo[0].events.push_back(end_marker(0));
}

TEST_F(EditTest, ClearTrackFreesChainsAndEmptiesTheTrack) {
  load_track(3, {sysex_event(0, make_chain(2000)), note_on(10, 60), sysex_event(20, make_chain(1))},
             kBar);
  // These values differ from the cleared state, so a field that was left alone would be noticed.
  trkinfo[3].trkstatus = TRK_MUTE;
  trkinfo[3].links[1] = 7;
  curevent[3] = 2;
  song_changed = false;

  clear_track(3);
  EXPECT_EQ(sysex_blocks_in_use(), 0u);
  EXPECT_EQ(track_events(3), (std::vector<EVENT>{end_marker(0)}));
  // The old index 2 would point beyond the single event that is left.
  EXPECT_EQ(curevent[3], 0u);
  EXPECT_EQ(trkinfo[3].trkstatus, TRK_PLAY);
  // The first link is zero as well. After a song reset it holds the track's own number instead.
  for (const le_u16& link : trkinfo[3].links) EXPECT_EQ(link, 0);
  EXPECT_TRUE(song_changed);
}

// The value is v1 + (v2 - v1) x (t - t1) / (t2 - t1), with the fraction dropped from the offset
// and not from the sum; that is why falling lines round up. Equal times must be handled before the
// division. In the long span 16383 x 2000000000 / 4000000000 is 8191.5, which gives 8191 and needs
// a product wider than 32 bits.
TEST_F(EditTest, LinearValueRoundsTowardTheFirstValue) {
  const struct {
    ticks_t t1, t2;
    std::int32_t v1, v2;
    ticks_t t;
    std::int32_t value;
  } cases[] = {
      {100, 100, 7, 9, 100, 7},  // a point: the first value
      // 0 + 5 x 3 / 10 = 1.5, rounded down toward 0
      {0, 10, 0, 5, 3, 1},
      // 5 - 5 x 3 / 10 = 3.5, rounded up toward 5
      {0, 10, 5, 0, 3, 4},
      {0, 10, 0, 5, 10, 5},
      // pitch bend over a long span: 16383 x 2e9 overflows 32 bits
      {0, 4000000000u, 0, 16383, 2000000000u, 8191},
      {0, 4000000000u, 8191, -8192, 4000000000u, -8192},
  };
  for (const auto& c : cases)
    EXPECT_EQ(linear_value(c.t1, c.t2, c.v1, c.v2, c.t), c.value)
        << c.t1 << ".." << c.t2 << " at " << c.t;
}

TEST_F(EditTest, CopyEventsHandlesOverlappingRanges) {
  std::array<EVENT, 4> events = {controller(0, 1, 1), controller(1, 1, 2), controller(2, 1, 3),
                                 end_marker(0)};
  // The destination comes first and starts one event after the source. Copying forward one event
  // at a time would overwrite events not yet read and fill the array with the first one. The third
  // event lands on the end marker.
  copy_events(events.data() + 1, events.data(), 3);
  EXPECT_EQ(events[1], controller(0, 1, 1));
  EXPECT_EQ(events[3], controller(2, 1, 3));
}

}  // namespace
}  // namespace orv::test

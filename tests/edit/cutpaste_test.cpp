// Cut, copy, clear, delete and paste on small songs in 4/4 at 480: what is
// taken, where the hole closes, where the copies land, which tracks the
// slots go to, and that every refusal leaves the song as it was.
#include <gtest/gtest.h>

#include <random>

#include "edit/commands.h"
#include "edit/cutpaste.h"
#include "edit/filter.h"
#include "edit/region.h"
#include "edit/undo.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "song/timebase.h"
#include "tests/edit/edit_fixture.h"

namespace orv::test {
namespace {

using Events = std::vector<EVENT>;

// The sort of a slot or a track in its plain form: bubble passes until none
// swaps, then the pass that puts a note-on before the note-off of its note
// at one tick.
Events bubble_sorted(Events v) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
      if (v[i + 1].time < v[i].time) {
        std::swap(v[i], v[i + 1]);
        swapped = true;
      }
  }
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    EVENT& x = v[i];
    EVENT& y = v[i + 1];
    if (x.time == y.time && x.status == y.status && x.kind() == 0x90 && x.data1 == y.data1 && x.data2 == 0) {
      std::swap(x.data2, y.data2);
      ++i;
    }
  }
  return v;
}

class CutPaste : public EditingTest {
 protected:
  static Events slot(int k) {
    const auto s = clipboard_slot(k);
    return Events(s.begin(), s.end());
  }
};

TEST_F(CutPaste, CopyWithoutRegionsTakesEverythingAtItsTime) {
  load_track(0, {note_on(0, 60), controller(100, 7, 90), note_off(480, 60)}, kBar);
  load_track(1, {note_on(10, 62)}, kBar);  // not selected
  select({0});
  ASSERT_EQ(edit_copy(), 1);
  EXPECT_EQ(slot(0), (Events{note_on(0, 60), controller(100, 7, 90), note_off(480, 60)}));
  EXPECT_TRUE(slot(1).empty());
  EXPECT_TRUE(reports().empty());
  EXPECT_FALSE(undo_available());  // copy saves nothing
}

TEST_F(CutPaste, ANoteTakesItsNoteOffButALoneNoteOffStays) {
  load_track(0,
             {note_on(500, 60),    // starts before the region: not taken, nor its note-off
              note_off(1200, 60),  // inside the region, alone
              note_on(1500, 64),   // inside, its note-off after the region end
              controller(1600, 1, 5), note_off(2500, 64)},
             kBar * 2);
  select({0});
  add_region(1000, 1999);
  ASSERT_EQ(edit_copy(), 1);
  // Relative to the marked start, 1000.
  EXPECT_EQ(slot(0), (Events{note_on(500, 64), controller(600, 1, 5), note_off(1500, 64)}));
  // Nothing stays flagged in the track.
  for (const EVENT& e : patinfo[0].events) EXPECT_FALSE(is_marked_for_removal(e));
}

TEST_F(CutPaste, CopyFindingNothingWarnsAndEmptiesTheClipboard) {
  load_track(0, {controller(0, 7, 1)}, kBar);
  select({0});
  ASSERT_EQ(edit_copy(), 1);
  event_filter.kind = FilterKind::Notes;
  EXPECT_EQ(edit_copy(), 1);
  EXPECT_FALSE(clipboard_has_data());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].kind, ReportKind::Message);
  EXPECT_EQ(reports()[0].id, 0);
  EXPECT_EQ(reports()[0].text,
            "Warning, nothing was copied.           Check the Event Filter for proper setting. ");
}

TEST_F(CutPaste, CutThenMergePasteAtTheRegionStartPutsEverythingBack) {
  const Events original{note_on(0, 60), note_on(bar(2), 62), controller(bar(2) + 100, 7, 90),
                        note_off(bar(2) + 900, 62), note_off(bar(3), 60), end_marker(bar(3))};
  patinfo[0].events = original;
  select({0});
  add_region(bar(2), bar(3) - 1);
  ASSERT_EQ(edit_cut(), 1);
  EXPECT_EQ(track_events(0), (Events{note_on(0, 60), note_off(bar(3), 60), end_marker(bar(3))}));
  EXPECT_EQ(undo_menu_name(), "Cut");
  ASSERT_EQ(edit_paste({bar(2), PasteMode::Merge, 1}), 1);
  EXPECT_EQ(track_events(0), original);
  EXPECT_EQ(undo_menu_name(), "Paste");
  EXPECT_EQ(last_paste_mode(), PasteMode::Merge);
}

TEST_F(CutPaste, ClearLeavesTheHoleAndTheClipboard) {
  load_track(0, {controller(0, 7, 1), controller(bar(2), 7, 2), controller(bar(3), 7, 3)}, bar(4));
  load_track(1, {controller(0, 1, 1)}, kBar);
  select({1});
  ASSERT_EQ(edit_copy(), 1);
  select({0});
  add_region(bar(2), bar(3) - 1);
  ASSERT_EQ(edit_clear(), 1);
  EXPECT_EQ(track_events(0), (Events{controller(0, 7, 1), controller(bar(3), 7, 3), end_marker(bar(4))}));
  EXPECT_EQ(slot(1), (Events{controller(0, 1, 1)}));
  EXPECT_EQ(undo_menu_name(), "Clear");
}

TEST_F(CutPaste, DeletingBarThreeClosesTheHole) {
  load_track(0, {controller(bar(2), 7, 1), controller(bar(3) + 10, 7, 2), controller(bar(4), 7, 3)}, bar(5));
  select({0});
  add_region(bar(3), bar(4) - 1);  // exactly bar 3
  ASSERT_EQ(edit_delete(), 1);
  // Bar 4, beat 1, tick 0 moves to bar 3, beat 1, tick 0; so does the end.
  EXPECT_EQ(track_events(0), (Events{controller(bar(2), 7, 1), controller(bar(3), 7, 3), end_marker(bar(4))}));
  EXPECT_EQ(undo_menu_name(), "Delete");
}

TEST_F(CutPaste, DeletingToTheEndMovesNothing) {
  load_track(0, {controller(100, 7, 1), controller(bar(2), 7, 2), controller(bar(3), 7, 3)}, bar(4));
  select({0});
  curtime = bar(2);
  mark_to_end();
  ASSERT_EQ(edit_delete(), 1);
  EXPECT_EQ(track_events(0), (Events{controller(100, 7, 1), end_marker(bar(4))}));
}

TEST_F(CutPaste, EventsTheFilterKeepsInAClosedHoleAreSortedIn) {
  // Only the notes of bar 2 go; the controller stays at its time while the
  // bar after moves back over it.
  load_track(0, {note_on(bar(2), 60), controller(bar(2) + 960, 7, 1), note_off(bar(2) + 100, 60),
                 controller(bar(3), 7, 2)},
             bar(4));
  std::sort(patinfo[0].events.begin(), patinfo[0].events.end() - 1,
            [](const EVENT& a, const EVENT& b) { return a.time < b.time; });
  select({0});
  add_region(bar(2), bar(3) - 1);
  event_filter.kind = FilterKind::Notes;
  ASSERT_EQ(edit_delete(), 1);
  EXPECT_EQ(track_events(0),
            (Events{controller(bar(2), 7, 2), controller(bar(2) + 960, 7, 1), end_marker(bar(3))}));
}

TEST_F(CutPaste, DeletingWithTwoRegionsIsRefusedAndKeepsTheLastUndo) {
  load_track(0, {controller(bar(2), 7, 1)}, bar(3));
  select({0});
  ASSERT_EQ(edit_cut(), 1);  // nothing marked is cut: the whole song
  ASSERT_EQ(edit_undo(), 1);
  ASSERT_EQ(save_undo("Quantize"), 1);
  const Events before = track_events(0);
  add_region(0, 10);
  add_region(bar(2), bar(2) + 10);
  EXPECT_EQ(edit_delete(), 0);
  EXPECT_EQ(message_ids().back(), MSG_HOLE_NEEDS_ONE_REGION);
  EXPECT_EQ(track_events(0), before);
  EXPECT_EQ(undo_menu_name(), "Quantize");
}

TEST_F(CutPaste, RepeatsStartOnTheBarsAfterEachCopy) {
  load_track(0, {controller(0, 7, 1), controller(100, 7, 2)}, kBar);
  select({0});
  add_region(0, 100);
  ASSERT_EQ(edit_copy(), 1);
  load_track(0, {}, 0);
  ASSERT_EQ(edit_paste({bar(5), PasteMode::Insert, 3}), 1);
  // The clip's last event lies at 100, so copies start on bars 5, 6 and 7.
  EXPECT_EQ(track_events(0), (Events{controller(bar(5), 7, 1), controller(bar(5) + 100, 7, 2),
                                     controller(bar(6), 7, 1), controller(bar(6) + 100, 7, 2),
                                     controller(bar(7), 7, 1), controller(bar(7) + 100, 7, 2), end_marker(bar(8))}));
  // A copy ending on a bar's first tick leads straight on to that bar.
  load_track(1, {controller(0, 7, 1), controller(kBar, 7, 2)}, bar(3));
  select({1});
  clear_regions();
  ASSERT_EQ(edit_copy(), 1);
  load_track(1, {}, 0);
  ASSERT_EQ(edit_paste({bar(2), PasteMode::Merge, 2}), 1);
  EXPECT_EQ(track_events(1), (Events{controller(bar(2), 7, 1), controller(bar(3), 7, 2), controller(bar(3), 7, 1),
                                     controller(bar(4), 7, 2), end_marker(bar(4))}));
}

TEST_F(CutPaste, InsertMovesLaterEventsButNotANoteHeldAcrossThePosition) {
  load_track(1, {controller(0, 7, 1), controller(10, 7, 2)}, kBar);
  select({1});
  ASSERT_EQ(edit_copy(), 1);
  load_track(0, {note_on(bar(4), 50),  // held from bar 4 to bar 6
                 note_on(bar(5), 60), note_off(bar(5) + 480, 60), note_off(bar(6), 50)},
             bar(7));
  select({0});
  ASSERT_EQ(edit_paste({bar(5), PasteMode::Insert, 1}), 1);
  // The clip reaches into bar 5, so the pasted length is one bar: the note
  // of bar 5 moves to bar 6, the held note's note-off stays at bar 6 (and
  // comes first there, having been taken along with its note-on).
  EXPECT_EQ(track_events(0),
            (Events{note_on(bar(4), 50), controller(bar(5), 7, 1), controller(bar(5) + 10, 7, 2), note_off(bar(6), 50),
                    note_on(bar(6), 60), note_off(bar(6) + 480, 60), end_marker(bar(7))}));
}

TEST_F(CutPaste, PastingAtOrAfterTheTrackEndMerges) {
  load_track(1, {controller(0, 7, 1)}, kBar);
  select({1});
  ASSERT_EQ(edit_copy(), 1);
  load_track(0, {controller(bar(2), 1, 1)}, bar(3));
  select({0});
  ASSERT_EQ(edit_paste({bar(3), PasteMode::Insert, 1}), 1);
  EXPECT_EQ(track_events(0), (Events{controller(bar(2), 1, 1), controller(bar(3), 7, 1), end_marker(bar(3))}));
}

TEST_F(CutPaste, SlotsGoToTracksAsFarApartAsTheSlotsAre) {
  load_track(2, {controller(0, 7, 3)}, kBar);
  load_track(4, {controller(0, 7, 5)}, kBar);
  select({2, 4});
  ASSERT_EQ(edit_copy(), 1);
  load_track(10, {controller(10, 1, 1)}, kBar);  // track 11 in the program's numbering
  select({9, 13});                               // tracks 10 and 14 selected; 10 is the first
  ASSERT_EQ(edit_paste({0, PasteMode::Merge, 1}), 1);
  EXPECT_EQ(track_events(9), (Events{controller(0, 7, 3), end_marker(0)}));
  EXPECT_EQ(track_events(10), (Events{controller(10, 1, 1), end_marker(kBar)}));  // left alone
  EXPECT_EQ(track_events(11), (Events{controller(0, 7, 5), end_marker(0)}));
  EXPECT_EQ(track_events(13), Events{end_marker(0)});
}

TEST_F(CutPaste, PasteRefusalsChangeNothing) {
  select({0});
  EXPECT_EQ(edit_paste({0, PasteMode::Merge, 1}), 0);
  EXPECT_EQ(message_ids(), std::vector<int>{MSG_NOTHING_TO_PASTE});
  EXPECT_FALSE(undo_available());

  // Two slots; the second target is too full for its paste.
  load_track(0, {controller(0, 7, 1)}, kBar);
  load_track(1, {controller(0, 7, 2), controller(10, 7, 3)}, kBar);
  select({0, 1});
  ASSERT_EQ(edit_copy(), 1);
  load_track(5, {controller(100, 1, 1)}, kBar);
  patinfo[6].events.assign(MAXEVENTS - 2, controller(0, 1, 1));
  patinfo[6].events.push_back(end_marker(kBar));
  const Events five = track_events(5), six = track_events(6);
  select({5});
  EXPECT_EQ(edit_paste({0, PasteMode::Merge, 1}), 0);
  EXPECT_EQ(message_ids().back(), MSG_TOO_MANY_EVENTS);
  EXPECT_EQ(track_events(5), five);  // the first target is not pasted either
  EXPECT_EQ(track_events(6), six);
  // A copy past the last tick.
  load_track(6, {}, 0);
  EXPECT_EQ(edit_paste({SONG_END, PasteMode::Merge, 1}), 0);
  EXPECT_EQ(message_ids().back(), MSG_OUT_OF_RANGE);
  EXPECT_EQ(track_events(5), five);
  EXPECT_FALSE(undo_available());
}

TEST_F(CutPaste, SystemExclusiveChainsAreDuplicatedNeverShared) {
  const std::uint8_t bytes[] = {0x43, 0x10, 0x4C};
  EVENT sx = make_event(SYSEX, 100);
  sx.set_sysex_ref(sysex_create(bytes));
  load_track(0, {sx}, kBar);
  select({0});
  ASSERT_EQ(edit_cut(), 1);
  EXPECT_EQ(track_events(0), Events{end_marker(kBar)});
  ASSERT_EQ(slot(0).size(), 1u);
  EXPECT_EQ(sysex_bytes(slot(0)[0].sysex_ref()), std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
  ASSERT_EQ(edit_paste({0, PasteMode::Merge, 2}), 1);
  const Events pasted = track_events(0);
  ASSERT_EQ(pasted.size(), 3u);
  // Three chains of the same bytes: the clipboard's and one per copy.
  EXPECT_NE(pasted[0].sysex_ref(), pasted[1].sysex_ref());
  EXPECT_NE(pasted[0].sysex_ref(), slot(0)[0].sysex_ref());
  EXPECT_EQ(sysex_bytes(pasted[1].sysex_ref()), sysex_bytes(slot(0)[0].sysex_ref()));
  EXPECT_EQ(sysex_blocks_in_use(), 3u);
  clear_clipboard();
  EXPECT_EQ(sysex_blocks_in_use(), 2u);
}

TEST_F(CutPaste, UnselectedTracksAreLeftAlone) {
  load_track(0, {controller(0, 7, 1)}, kBar);
  load_track(1, {controller(0, 7, 2)}, kBar);
  select({1});
  ASSERT_EQ(edit_cut(), 1);
  EXPECT_EQ(track_events(0), (Events{controller(0, 7, 1), end_marker(kBar)}));
  EXPECT_EQ(track_events(1), Events{end_marker(kBar)});
}

// The slot sort against the plain bubble sort of the copied events:
// overlapping notes of random lengths with controllers between them.
TEST_F(CutPaste, SlotsAreInTheOrderABubbleSortGives) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    Events events;
    for (int i = 0; i < 300; ++i) {
      const ticks_t t = static_cast<ticks_t>(rng() % 4000);
      const int note = 60 + static_cast<int>(rng() % 3);
      if (rng() % 4 == 0) events.push_back(controller(t, 7, static_cast<int>(rng() % 128)));
      else {
        events.push_back(note_on(t, note));
        events.push_back(note_off(t + static_cast<ticks_t>(rng() % 1500), note));
      }
    }
    std::stable_sort(events.begin(), events.end(), [](const EVENT& a, const EVENT& b) { return a.time < b.time; });
    for (std::size_t i = 0; i < events.size(); ++i) events[i].spare = static_cast<std::uint8_t>(i);
    patinfo[0].events = events;
    patinfo[0].events.push_back(end_marker(bar(4)));
    select({0});
    ASSERT_EQ(edit_copy(), 1);
    // What the copy takes, in the order the walk meets it, then bubbled.
    Events expected;
    std::vector<bool> taken(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (taken[i]) continue;
      if (events[i].is_note_on()) {
        expected.push_back(events[i]);
        for (std::size_t j = i + 1; j < events.size(); ++j)
          if (!taken[j] && events[j].is_note_off() && events[j].note() == events[i].note()) {
            expected.push_back(events[j]);
            taken[j] = true;
            break;
          }
      } else if (!events[i].is_note_off()) {
        expected.push_back(events[i]);
      }
    }
    ASSERT_EQ(slot(0), bubble_sorted(expected)) << "round " << round;
  }
}

// A filter that judges notes by their duration makes cut take its events
// step by step; any other works in one pass. With a duration condition
// that every note meets, both must take the same events in the same order
// and leave the same track: notes of one pitch overlapping, notes ending
// where others begin, notes without note-off, 0x8n note-offs, controllers.
TEST_F(CutPaste, TheStepByStepWalkAndTheOnePassAgree) {
  std::mt19937 rng(11);
  const auto pick = [&](std::uint32_t n) { return static_cast<int>(rng() % n); };
  for (int round = 0; round < 200; ++round) {
    Events events;
    for (int i = 0; i < 120; ++i) {
      const auto t = static_cast<ticks_t>(pick(40) * 48);
      const int note = 60 + pick(3), channel = pick(2);
      switch (pick(5)) {
        case 0: events.push_back(controller(t, 7, pick(128), channel)); break;
        case 1: events.push_back(make_event(static_cast<std::uint8_t>(0x80 | channel), t, static_cast<std::uint8_t>(note), 64)); break;
        case 2: events.push_back(note_on(t, note, 90, channel)); break;  // perhaps without note-off
        default:
          events.push_back(note_on(t, note, 100, channel));
          events.push_back(note_off(t + static_cast<ticks_t>(pick(6) * 48), note, channel));
      }
    }
    std::stable_sort(events.begin(), events.end(), [](const EVENT& a, const EVENT& b) { return a.time < b.time; });
    for (std::size_t i = 0; i < events.size(); ++i) events[i].spare = static_cast<std::uint8_t>(i);
    const ticks_t from = static_cast<ticks_t>(pick(20) * 48), to = from + static_cast<ticks_t>(pick(20) * 48);
    const Hole hole = pick(2) ? Hole::Close : Hole::Leave;

    const auto cut = [&](Condition duration) {
      patinfo[0].events = events;
      patinfo[0].events.push_back(end_marker(bar(3)));
      select({0});
      clear_regions();
      add_region(from, to);
      event_filter = EventFilter{};
      event_filter.kind = FilterKind::Notes;
      event_filter.cond_duration = duration;
      event_filter.dur_low = 1;  // Outside 1..0: every duration
      event_filter.dur_high = 0;
      EXPECT_EQ(remove_marked(hole, Clip::Copy), 1);
      return std::pair(slot(0), track_events(0));
    };
    const auto one_pass = cut(Condition::All);
    const auto step_by_step = cut(Condition::Outside);
    ASSERT_EQ(one_pass.first, step_by_step.first) << "round " << round;
    ASSERT_EQ(one_pass.second, step_by_step.second) << "round " << round;
  }
}

// The one pass finds which note-on a note-off ends by looking back, within
// a budget; hundreds of notes of one pitch held at once and ending at one
// tick (with a controller among them) need more, and the pass then follows
// every waiting note-on instead. Either way it must take what the step by
// step walk takes, in the same order, and leave the same track.
TEST_F(CutPaste, NotesOfOnePitchAllEndingAtOneTickGoWhereTheStepByStepWalkPutsThem) {
  Events events;
  for (int i = 0; i < 400; ++i) events.push_back(note_on(static_cast<ticks_t>(i), 60, 1 + i % 100));
  events.push_back(controller(2000, 7, 1));
  for (int i = 0; i < 400; ++i) events.push_back(note_off(2000, 60));
  events.push_back(controller(2000, 7, 2));
  const auto cut = [&](Condition duration) {
    patinfo[0].events = events;
    patinfo[0].events.push_back(end_marker(bar(3)));
    select({0});
    clear_regions();
    add_region(100, 2000);
    event_filter = EventFilter{};
    event_filter.kind = FilterKind::Notes;
    event_filter.cond_duration = duration;
    event_filter.dur_low = 1;  // Outside 1..0: every duration
    event_filter.dur_high = 0;
    EXPECT_EQ(remove_marked(Hole::Leave, Clip::Copy), 1);
    return std::pair(slot(0), track_events(0));
  };
  const auto one_pass = cut(Condition::All);
  const auto step_by_step = cut(Condition::Outside);
  EXPECT_EQ(one_pass.first.size(), 300u * 2);
  EXPECT_EQ(one_pass.first, step_by_step.first);
  EXPECT_EQ(one_pass.second, step_by_step.second);
}

// A slot keeps its room from one copy to the next and the copy writes over
// what it held: a smaller copy leaves nothing of a larger one.
TEST_F(CutPaste, ASmallerCopyLeavesNothingOfTheOneBefore) {
  for (int i = 0; i < 12; ++i) patinfo[0].events.insert(patinfo[0].events.end() - 1, controller(static_cast<ticks_t>(i) * 480, 7, i));
  update_end_marker(0);
  select({0});
  ASSERT_EQ(edit_copy(), 1);
  ASSERT_EQ(slot(0).size(), 12u);
  add_region(960, 1920);
  ASSERT_EQ(edit_copy(), 1);
  EXPECT_EQ(slot(0), (Events{controller(0, 7, 2), controller(480, 7, 3), controller(960, 7, 4)}));
}

// Paste against the steps as they are written out: merge, or (a) the
// events before the position with the note-offs their note-ons take, (b)
// the copies, (c) the rest moved on; then a bubble sort, the note-on and
// note-off pass and the end marker.
Events paste_reference(Events track, const Events& clip, ticks_t t, PasteMode mode, int repeats) {
  std::vector<ticks_t> h{t};
  for (int k = 0; k < repeats; ++k) {
    const ticks_t last = h.back() + clip.back().time;
    const BarBeatTick at = time_to_bbt(last);
    h.push_back(at.beat == 1 && at.tick == 0 ? last : bar_start(at.bar + 1));
  }
  Events placed;
  for (int k = 0; k < repeats; ++k)
    for (EVENT e : clip) {
      e.time = e.time + h[static_cast<std::size_t>(k)];
      placed.push_back(e);
    }
  const EVENT end = track.back();
  track.pop_back();
  Events out;
  if (mode == PasteMode::Merge || t >= end.time) {
    std::merge(track.begin(), track.end(), placed.begin(), placed.end(), std::back_inserter(out),
               [](const EVENT& a, const EVENT& b) { return a.time < b.time; });
  } else {
    std::vector<bool> taken(track.size());
    for (std::size_t i = 0; i < track.size() && track[i].time < t; ++i) {
      if (track[i].is_note_off()) continue;
      out.push_back(track[i]);
      taken[i] = true;
      if (!track[i].is_note_on()) continue;
      for (std::size_t j = i + 1; j < track.size(); ++j)
        if (!taken[j] && track[j].is_note_off() && track[j].note() == track[i].note() &&
            track[j].channel() == track[i].channel()) {
          out.push_back(track[j]);
          taken[j] = true;
          break;
        }
    }
    out.insert(out.end(), placed.begin(), placed.end());
    for (std::size_t i = 0; i < track.size(); ++i)
      if (!taken[i]) {
        EVENT e = track[i];
        e.time = e.time + (h.back() - t);
        out.push_back(e);
      }
  }
  out = bubble_sorted(out);
  EVENT marker = end;
  if (!out.empty()) {
    const ticks_t last = out.back().time;
    const BarBeatTick at = time_to_bbt(last);
    marker.time = at.beat == 1 && at.tick == 0 ? last : bar_start(at.bar + 1);
  }
  out.push_back(marker);
  return out;
}

TEST_F(CutPaste, PasteGivesWhatTheWrittenOutStepsGive) {
  std::mt19937 rng(5);
  const auto pick = [&](std::uint32_t n) { return static_cast<int>(rng() % n); };
  const auto random_events = [&](int n, ticks_t span) {
    Events events;
    while (static_cast<int>(events.size()) < n) {
      const auto t = static_cast<ticks_t>(pick(static_cast<std::uint32_t>(span / 60)) * 60);
      const int note = 60 + pick(3);
      if (pick(4) == 0) events.push_back(controller(t, 7, pick(128)));
      else if (pick(8) == 0) events.push_back(note_off(t, note));  // alone
      else {
        events.push_back(note_on(t, note));
        events.push_back(note_off(t + static_cast<ticks_t>(pick(40) * 60), note));
      }
    }
    std::stable_sort(events.begin(), events.end(), [](const EVENT& a, const EVENT& b) { return a.time < b.time; });
    for (std::size_t i = 0; i < events.size(); ++i) events[i].spare = static_cast<std::uint8_t>(i);
    return events;
  };
  for (int round = 0; round < 300; ++round) {
    Events clip = random_events(1 + pick(12), 2 * kBar);
    for (EVENT& e : clip) e.spare = static_cast<std::uint8_t>(200 + (e.spare % 50));
    Events track = random_events(pick(60), 6 * kBar);
    track.push_back(end_marker(track.empty() ? 0 : bar(8)));
    const auto t = static_cast<ticks_t>(pick(8 * 4) * 480 + (pick(2) ? 0 : 30));
    const PasteMode mode = pick(2) ? PasteMode::Merge : PasteMode::Insert;
    const int repeats = 1 + pick(3);

    patinfo[1].events = clip;
    patinfo[1].events.push_back(end_marker(bar(4)));
    select({1});
    ASSERT_EQ(edit_copy(), 1);
    if (slot(1).empty()) continue;  // only lone note-offs: nothing copied
    patinfo[0].events = track;
    select({0});
    ASSERT_EQ(paste_clipboard(t, mode, repeats), 1);
    ASSERT_EQ(track_events(0), paste_reference(track, slot(1), t, mode, repeats))
        << "round " << round << " at " << t << (mode == PasteMode::Merge ? " merge" : " insert") << " x" << repeats;
  }
}

}  // namespace
}  // namespace orv::test

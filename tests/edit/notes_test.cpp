// Editing one note: the lengths of new notes, the snap, and the insert,
// move, resize and delete of the note editor, with their undo.
#include <gtest/gtest.h>

#include "edit/commands.h"
#include "edit/notes.h"
#include "edit/undo.h"
#include "song/storage.h"
#include "tests/edit/edit_fixture.h"

namespace orv::test {
namespace {

using Events = std::vector<EVENT>;
using Notes = EditingTest;

TEST_F(Notes, LengthsOfNewNotes) {
  struct Case {
    ticks_t resolution;
    NoteValue value;
    Articulation articulation;
    Dotting dotting;
    ticks_t length;
  };
  using enum NoteValue;
  const Case cases[] = {
      {480, Whole, Articulation::Full, Dotting::Plain, 1919},       // 4R - 1
      {480, Half, Articulation::Full, Dotting::Plain, 959},
      {480, Quarter, Articulation::Full, Dotting::Plain, 479},      // R - 1
      {480, Eighth, Articulation::Full, Dotting::Plain, 239},
      {480, SixtyFourth, Articulation::Full, Dotting::Plain, 29},   // 480 / 16 - 1
      {480, Quarter, Articulation::Half, Dotting::Plain, 239},      // 479 / 2
      {480, Quarter, Articulation::Full, Dotting::Dotted, 719},     // (3 x 479 + 3) / 2 - 1
      {480, Quarter, Articulation::Full, Dotting::Triplet, 319},    // 2 x 480 / 3 - 1
      {480, Quarter, Articulation::Half, Dotting::Dotted, 359},     // 239, then (717 + 3) / 2 - 1
      {480, Quarter, Articulation::Half, Dotting::Triplet, 159},    // 239, then 480 / 3 - 1
      {96, ThirtySecond, Articulation::Full, Dotting::Triplet, 7},  // 11, then 24 / 3 - 1
      // Values shorter than a tick give 0 rather than wrapping round.
      {8, SixtyFourth, Articulation::Full, Dotting::Plain, 0},
      {8, SixtyFourth, Articulation::Full, Dotting::Triplet, 0},
      {1, Eighth, Articulation::Half, Dotting::Dotted, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(note_length(c.resolution, c.value, c.articulation, c.dotting), c.length)
        << c.resolution << " " << static_cast<int>(c.value) << " " << static_cast<int>(c.articulation) << " "
        << static_cast<int>(c.dotting);
  // Step entry moves on by the full value: a quarter is 480, whatever the
  // articulation.
  EXPECT_EQ(step_length(480, Quarter, Dotting::Plain), 480u);
  EXPECT_EQ(step_length(480, Quarter, Dotting::Dotted), 720u);
  EXPECT_EQ(step_length(480, Eighth, Dotting::Triplet), 160u);
}

TEST_F(Notes, SnapGoesToTheNearestEighthOfABeat) {
  EXPECT_EQ(snap_grid(480), 60u);
  EXPECT_EQ(snap_grid(4), 1u);
  struct Case {
    ticks_t t, snapped;
  };
  // A remainder above half the grid goes up, up to half goes down.
  const Case cases[] = {{0, 0}, {29, 0}, {30, 0}, {31, 60}, {59, 60}, {60, 60}, {1000, 1020}, {4294967290u, 4294967280u}};
  for (const Case& c : cases) EXPECT_EQ(snap_to_grid(c.t, 60), c.snapped) << c.t;
  EXPECT_EQ(snap_to_grid(77, 0), 77u);
}

TEST_F(Notes, AnInsertedNoteIsFoundAtItsIndexAndTakesNoUndo) {
  load_track(0, {note_on(0, 60), note_off(480, 60), note_on(960, 62), note_off(1440, 62)}, kBar);
  select({0});
  ASSERT_EQ(save_undo("Cut"), 1);
  const EVENT c = note_on(960, 64, 90, 2);
  const std::optional<std::uint32_t> index = insert_note({0, c, 239});
  ASSERT_TRUE(index);
  // Before the events of its tick, its note-off 239 later.
  EXPECT_EQ(*index, 2u);
  EXPECT_EQ(patinfo[0].events[2], c);
  EXPECT_EQ(note_duration(&patinfo[0].events[2]), 239);
  EXPECT_TRUE(song_changed);
  EXPECT_FALSE(undo_available());

  // A full track refuses it, says so once, and changes nothing.
  patinfo[1].events.assign(MAXEVENTS - 1, controller(0, 7, 1));
  patinfo[1].events.push_back(end_marker(0));
  EXPECT_FALSE(insert_note({1, note_on(0, 60), 100}));
  EXPECT_EQ(patinfo[1].num_events(), MAXEVENTS);
  EXPECT_EQ(message_ids(), std::vector<int>{MSG_TOO_MANY_EVENTS});
  clear_track(1);
}

TEST_F(Notes, AMoveTakesTheNoteOffAlongAndSortsTheTrack) {
  // Two notes of pitch 60 nested: the move takes the outer one's own
  // note-off (the later one), not the first that follows.
  load_track(0, {note_on(0, 60), note_on(100, 60, 80), note_off(200, 60), note_off(900, 60), note_on(1000, 65),
                 note_off(1200, 65)},
             kBar);
  select({1});  // the edited track is not selected: its undo is kept anyway
  const Events before = track_events(0);
  const std::optional<std::uint32_t> index = move_note({0, 0, 1500, 67});
  ASSERT_TRUE(index);
  EXPECT_EQ(track_events(0), (Events{note_on(100, 60, 80), note_off(200, 60), note_on(1000, 65), note_off(1200, 65),
                                     note_on(1500, 67), note_off(2400, 67), end_marker(kBar * 2)}));
  EXPECT_EQ(*index, 4u);
  EXPECT_EQ(undo_menu_name(), "Edit");
  ASSERT_EQ(edit_undo(), 1);
  EXPECT_EQ(track_events(0), before);

  // No sounding note-on at the index: refused, nothing changes.
  EXPECT_FALSE(move_note({0, 2, 0, 60}));
  EXPECT_FALSE(move_note({0, 6, 0, 60}));  // the end marker
  EXPECT_FALSE(move_note({0, 0, 0, 128}));
  EXPECT_EQ(track_events(0), before);
}

TEST_F(Notes, AResizeMovesTheNoteOffAndSorts) {
  load_track(0, {note_on(0, 60), note_off(480, 60), note_on(960, 62), note_off(1440, 62)}, kBar);
  select({0});
  const std::optional<std::uint32_t> index = resize_note({0, 0, 1200});
  ASSERT_TRUE(index);
  EXPECT_EQ(*index, 0u);
  EXPECT_EQ(track_events(0), (Events{note_on(0, 60), note_on(960, 62), note_off(1200, 60), note_off(1440, 62),
                                     end_marker(kBar)}));
  EXPECT_EQ(undo_menu_name(), "Edit");
  // A note-on without its note-off cannot be stretched.
  load_track(1, {note_on(0, 60)}, kBar);
  EXPECT_FALSE(resize_note({1, 0, 100}));
}

TEST_F(Notes, DeleteTakesTheNoteAndItsNoteOffOnly) {
  load_track(0, {note_on(0, 60), controller(100, 7, 5), note_off(480, 60)}, kBar);
  select({0});
  curtime = 200;
  EXPECT_EQ(delete_note({0, 1}), 0);  // a controller
  EXPECT_EQ(delete_note({0, 2}), 0);  // a note-off
  EXPECT_EQ(delete_note({0, 3}), 0);  // the end marker
  EXPECT_FALSE(undo_available());
  ASSERT_EQ(delete_note({0, 0}), 1);
  EXPECT_EQ(track_events(0), (Events{controller(100, 7, 5), end_marker(kBar)}));
  EXPECT_EQ(curevent[0], 1u);  // at curtime again: the end marker
  EXPECT_EQ(undo_menu_name(), "Delete");
  ASSERT_EQ(edit_undo(), 1);
  EXPECT_EQ(patinfo[0].num_events(), 4u);
}

}  // namespace
}  // namespace orv::test

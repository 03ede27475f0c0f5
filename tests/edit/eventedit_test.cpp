// Single events inserted and deleted as the event list and orvanta-tool's
// event-insert and event-delete do it: the templates, the undo points, the
// song position after a delete, and what each refuses before it changes
// anything.
#include <gtest/gtest.h>

#include "edit/commands.h"
#include "edit/eventedit.h"
#include "edit/undo.h"
#include "edit/verbs.h"
#include "song/storage.h"
#include "tests/edit/edit_fixture.h"

namespace orv::test {
namespace {

// Adds the song event handler to the editing fixture, and drives the commands as text in two ways:
// run() for those that must parse, error() for those the parser must refuse.
class EventEdit : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    install_song_events(&events_);
  }
  void TearDown() override {
    // Uninstalled before the base teardown, because the pointer is to a member that goes away with
    // the fixture.
    install_song_events(nullptr);
    EditingTest::TearDown();
  }

  // A false result without a failed expectation means that the command parsed but was refused when
  // it ran.
  static bool run(const std::string& command) {
    ParsedCommand parsed = parse_edit_command(command);
    EXPECT_TRUE(parsed.run) << command << ": " << parsed.error;
    VerbOutput output;
    return parsed.run && parsed.run(output);
  }
  // The command is parsed and not run, so these refusals come before the song can be touched.
  static std::string error(const std::string& command) {
    ParsedCommand parsed = parse_edit_command(command);
    EXPECT_FALSE(parsed.run) << command;
    return parsed.error;
  }

  EditingSongEvents events_;
};

TEST_F(EventEdit, EveryKindHasItsTemplate) {
  struct Case {
    EventKind kind;
    EVENT event;
    ticks_t duration;
  };
  // Tick 700 is passed to each template to show that the event takes its time from the caller. A
  // note alone has a duration, 480 ticks or one beat.
  const Case cases[] = {
      {EventKind::Note, make_event(0x90, 700, 60, 64), 480},
      {EventKind::ChanAfterTouch, make_event(0xD0, 700, 0), 0},
      {EventKind::KeyAfterTouch, make_event(0xA0, 700, 60, 64), 0},
      {EventKind::PitchBend, make_event(0xE0, 700, 0, 64), 0},  // 0 + 128 x 64 - 8192 = 0
      {EventKind::ControlChange, make_event(0xB0, 700, 0, 0), 0},
      {EventKind::ProgramChange, make_event(0xC0, 700, 0), 0},
      {EventKind::SystemExclusive, make_event(SYSEX, 700), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(event_template(c.kind, 700), c.event) << static_cast<int>(c.kind);
    EXPECT_EQ(template_duration(c.kind), c.duration) << static_cast<int>(c.kind);
  }
  EXPECT_EQ(event_template(EventKind::PitchBend, 0).pitch_bend(), 0);
}

TEST_F(EventEdit, ANoteIsInsertedWithItsNoteOffAndUndoRestoresItsTrackUnselected) {
  load_track(2, {controller(0, 7, 100)}, kBar);
  select({0});
  // Cleared after loading, so that the flag seen below comes from the insert.
  song_changed = false;
  // Status 0x91 is the second channel, which note_on counts as 1. The note-off falls at 960 + 240
  // = 1200.
  ASSERT_EQ(event_insert_command({2, make_event(0x91, 960, 62, 90), 240}), 1);
  EXPECT_EQ(track_events(2), (std::vector<EVENT>{controller(0, 7, 100), note_on(960, 62, 90, 1),
                                                 note_off(1200, 62, 1), end_marker(kBar)}));
  EXPECT_TRUE(song_changed);
  EXPECT_EQ(undo_menu_name(), "Insert");
  EXPECT_FALSE(is_track_selected(2)) << "the selection is as it was";
  ASSERT_EQ(edit_undo(), 1);
  EXPECT_EQ(track_events(2), (std::vector<EVENT>{controller(0, 7, 100), end_marker(kBar)}));
}

TEST_F(EventEdit, OtherKindsTakeNoUndoPointAndAFullTrackIsRefusedFirst) {
  ASSERT_EQ(event_insert_command({0, make_event(0x90, 0, 60, 64), 480}), 1);
  ASSERT_EQ(event_insert_command({0, make_event(0xB0, 0, 7, 99), 0}), 1);
  // The controller went in second yet stands before the note of the same tick. The end marker is
  // at 1920, the bar line after the note-off at 480.
  EXPECT_EQ(track_events(0), (std::vector<EVENT>{controller(0, 7, 99), note_on(0, 60, 64), note_off(480, 60),
                                                 end_marker(kBar)}));
  EXPECT_EQ(undo_menu_name(), "Insert");

  // One place left: a controller fits, a note (two events) does not, and
  // its refusal keeps the undo point of the insert before.
  patinfo[1].events.assign(MAXEVENTS - 2, controller(0, 1, 1));
  // The end marker counts towards the limit: MAXEVENTS - 2 controllers and the marker make
  // MAXEVENTS - 1 events.
  patinfo[1].events.push_back(end_marker(0));
  discard_undo();
  EXPECT_EQ(event_insert_command({1, make_event(0x90, 0, 60, 64), 480}), 0);
  EXPECT_EQ(message_ids(), std::vector<int>{MSG_TOO_MANY_EVENTS});
  // With the undo discarded beforehand, this shows that the refusal came before an undo point was
  // taken.
  EXPECT_FALSE(undo_available());
  EXPECT_EQ(patinfo[1].num_events(), MAXEVENTS - 1);
  // A program change is one event, so it takes the last place, and the same insert is then
  // refused.
  EXPECT_EQ(event_insert_command({1, make_event(0xC0, 0, 5), 0}), 1);
  EXPECT_EQ(patinfo[1].num_events(), MAXEVENTS);
  EXPECT_EQ(event_insert_command({1, make_event(0xC0, 0, 5), 0}), 0);
  EXPECT_EQ(patinfo[1].num_events(), MAXEVENTS);
}

TEST_F(EventEdit, DeletingANoteTakesItsNoteOffAndMovesTheSongPosition) {
  load_track(0, {note_on(0, 60), controller(100, 7, 1), note_off(480, 60), controller(960, 10, 64)}, kBar);
  load_track(1, {controller(0, 1, 1), controller(500, 1, 2)}, kBar);
  // Nothing is selected, so the delete works from the track and index it is given.
  select({});
  ASSERT_EQ(event_delete_command({0, 0}), 1);
  EXPECT_EQ(track_events(0), (std::vector<EVENT>{controller(100, 7, 1), controller(960, 10, 64), end_marker(kBar)}));
  EXPECT_EQ(undo_menu_name(), "Delete");
  // The event now at index 0 gives the position, and every track follows.
  EXPECT_EQ(curtime, 100u);
  // At tick 100 track 0 stands at its controller, index 0. Track 1 has passed its event at 0 and
  // stands at the one at 500, index 1.
  EXPECT_EQ(curevent[0], 0u);
  EXPECT_EQ(curevent[1], 1u);

  // The end marker stays, though the undo point is taken.
  ASSERT_EQ(event_delete_command({0, 1}), 1);
  discard_undo();
  // The delete before took the controller at 960, so index 1 is now the end marker. The command
  // still returns 1, and the position goes to the marker's time.
  ASSERT_EQ(event_delete_command({0, 1}), 1);
  EXPECT_EQ(track_events(0), (std::vector<EVENT>{controller(100, 7, 1), end_marker(kBar)}));
  EXPECT_TRUE(undo_available());
  EXPECT_EQ(curtime, kBar);

  // Past the end marker nothing is there to take.
  discard_undo();
  EXPECT_EQ(event_delete_command({0, 2}), 0);
  // The message counts tracks from 1 but events from 0, as the command does.
  EXPECT_EQ(reports().back().text, "Track 1 has no event 2: its end is event 1.");
  EXPECT_FALSE(undo_available());
  ASSERT_EQ(edit_undo(), 0);
}

TEST_F(EventEdit, TheVerbsInsertFromTheTemplateAndDelete) {
  // The first insert has no at= and so lands here, at tick 1440.
  curtime = 3 * kBeat;
  ASSERT_TRUE(run("event-insert track=4 kind=control"));
  // Bar 2, beat 1, tick 10 is 1920 + 10 = 1930, and length 60 puts the note-off at 1990. Channel
  // 10 is stored as 9.
  ASSERT_TRUE(run("event-insert track=4 kind=note at=2:1:10 channel=10 data1=36 data2=127 length=60"));
  ASSERT_TRUE(run("event-insert track=4 kind=pitchbend at=1:1:0 data1=127 data2=127"));
  EXPECT_EQ(track_events(3), (std::vector<EVENT>{make_event(0xE0, 0, 127, 127), controller(3 * kBeat, 0, 0),
                                                 note_on(kBar + 10, 36, 127, 9), note_off(kBar + 70, 36, 9),
                                                 end_marker(2 * kBar)}));
  // Event 2 is the note-on, after the pitch bend and the controller. Its note-off goes too,
  // leaving three of five events, and the end marker at index 2 gives the position.
  ASSERT_TRUE(run("event-delete track=4 event=2"));
  EXPECT_EQ(patinfo[3].num_events(), 3u);
  EXPECT_EQ(curtime, 2 * kBar);

  // This one parses: the beat is checked against the meter when the command runs, so the refusal
  // is a reported message and not a parse error.
  EXPECT_FALSE(run("event-insert track=4 kind=program at=1:5:0"));  // 4/4 has four beats
  EXPECT_EQ(message_ids(), std::vector<int>{MSG_OUT_OF_RANGE});
  EXPECT_EQ(error("event-insert track=4 kind=sysex"),
            "event-insert: kind is one of note, aftertouch, keyaftertouch, pitchbend, control, program");
  // Velocity 0 is refused because a MIDI note-on with velocity 0 means a note-off.
  EXPECT_EQ(error("event-insert track=4 kind=note data2=0"), "event-insert: data2 of a note is its velocity 1..127");
  EXPECT_EQ(error("event-delete track=4"), "event-delete: track= and event= are needed");
  // Each command breaks one rule, such as a missing argument, a value just outside its range, or a
  // length for a kind that has none. The wording of the error is left open.
  const char* wrong[] = {"event-insert kind=note", "event-insert track=4", "event-insert track=65 kind=note",
                         "event-insert track=1 kind=note channel=0", "event-insert track=1 kind=control data1=128",
                         "event-insert track=1 kind=control length=5", "event-insert track=1 kind=note at=end",
                         "event-delete track=1 event=-1", "event-delete event=1"};
  for (const char* w : wrong) EXPECT_FALSE(error(w).empty()) << w;
}

}  // namespace
}  // namespace orv::test

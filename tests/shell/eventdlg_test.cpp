// The single-event dialogs driven by control id: what they show, what they
// refuse, and how OK writes the event back into its track.
#include <gtest/gtest.h>

#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "shell/eventdlg.h"
#include "song/names.h"
#include "tests/shell/shell_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

std::string text(HWND dlg, int id) { return win::get_dlg_item_text(dlg, id); }

// A test registers a script with on() before it calls edit_event_dialog or insert_note_dialog,
// because the script's clicks and keys are what end the dialog. The call's result is checked
// afterwards: 1 when the event was stored, 0 when it was not.
class EventDialog : public ShellTest {
 protected:
  // A note at 1:01:000 lasting a quarter note, and a later one that must stay.
  static void two_notes() {
    // Times are absolute ticks, 480 to the quarter and 1920 to a 4/4 bar. The last argument places
    // the end marker, here after two bars, and the marker counts as an event in later comparisons.
    load_track(0, {note_on(0, 60, 100), note_off(480, 60), note_on(1920, 64, 80), note_off(2400, 64)}, 3840);
  }
};

TEST_F(EventDialog, NoteIsDeletedAndInsertedWithItsNewDurationAndPosition) {
  two_notes();
  on("NOTE", [](HWND dlg) {
    EXPECT_EQ(text(dlg, 229), "C3");
    EXPECT_EQ(text(dlg, 197), "100");
    // Positions count bars and beats from 1 but ticks from 0, so tick 0 reads 1, 1, 0.
    EXPECT_EQ((std::vector<std::string>{text(dlg, 131), text(dlg, 132), text(dlg, 133)}),
              (std::vector<std::string>{"1", "1", "0"}));
    // A duration counts all three parts from 0, unlike a position: 480 ticks are 0 bars, 1 beat, 0
    // ticks.
    EXPECT_EQ((std::vector<std::string>{text(dlg, 360), text(dlg, 361), text(dlg, 362)}),
              (std::vector<std::string>{"0", "1", "0"}));
    EXPECT_EQ(focus_id(), 229);  // the first field, its text selected
    EXPECT_EQ(t::selection(win::get_dlg_item(dlg, 229)), std::make_pair(0, 2));
    type_into(dlg, 229, "d3");
    type_into(dlg, 132, "2");   // beat 2: tick 480
    type_into(dlg, 360, "1");   // one bar, two beats and 10 ticks: 1920 + 960 + 10
    type_into(dlg, 361, "2");
    type_into(dlg, 362, "10");
    click(dlg, 211);            // channel 1 -> 2
    // Return must act as OK here, since no button is clicked; the focus is still on an edit field.
    t::key(win::VK_RETURN);
  });
  EXPECT_EQ(edit_event_dialog(HWND{}, 0, 0), 1);
  // The old pair at 0 and 480 is gone. The new note-off falls at 480 + 2890 = 3370, behind the
  // untouched second note, so the list also proves that the pair is inserted by time. The channel
  // shown as 2 is stored as 1.
  EXPECT_EQ(track_events(0), (std::vector<EVENT>{note_on(480, 62, 100, 1), note_on(1920, 64, 80),
                                                 note_off(2400, 64), note_off(3370, 62, 1),
                                                 end_marker(3840)}));
  EXPECT_TRUE(song_changed);
  // Editing reports no undo point, while inserting a note reports one named "Insert".
  EXPECT_TRUE(undo_points_.empty());
  EXPECT_EQ(redraws_, std::vector<int>{0});
}

TEST_F(EventDialog, NoteNamesAreLookedUpIgnoringCaseInTheSpellingInForce) {
  struct Case {
    int flats;
    const char* typed;
    int note;  // -1: "Invalid Entry."
  };
  // Only the spelling in force matches: "db3" is the same key as "c#3", yet with key_flats at 0 it
  // is refused. Case never matters, as the upper and lower case pairs show.
  const Case cases[] = {
      {0, "c#3", 61}, {0, "C#3", 61}, {1, "db3", 61}, {1, "DB3", 61},
      {0, "db3", -1}, {0, "g#?", -1}, {0, "H3", -1},
  };
  for (const Case& c : cases) {
    seqinfo.key_flats = static_cast<std::uint16_t>(c.flats);
    load_track(0, {note_on(0, 60, 100), note_off(480, 60)}, 1920);
    // Reports pile up across the loop, and a refused case expects exactly one id, so each pass
    // starts with an empty list.
    recorded_reports().reports.clear();
    on("NOTE", [&](HWND dlg) {
      type_into(dlg, 229, c.typed);
      click(dlg, win::IDOK);
      if (c.note < 0) {
        // Refused: the dialog stays open with the field selected.
        EXPECT_EQ(message_ids(), std::vector<int>{23}) << c.typed;
        EXPECT_EQ(focus_id(), 229);
        EXPECT_EQ(t::selection(win::get_dlg_item(dlg, 229)),
                  std::make_pair(0, static_cast<int>(std::string(c.typed).size())));
        // The refused OK left the dialog open, so the script has to cancel it for the call to
        // return.
        click(dlg, win::IDCANCEL);
      }
    });
    EXPECT_EQ(edit_event_dialog(HWND{}, 0, 0), c.note < 0 ? 0 : 1) << c.typed;
    // A refused name leaves the stored pitch at 60, the value loaded at the top of the pass.
    EXPECT_EQ(patinfo[0].events[0].data1, c.note < 0 ? 60 : c.note) << c.typed;
  }
}

TEST_F(EventDialog, OutOfRangeKeepsTheDialogOpenWithTheTextSelected) {
  two_notes();
  on("NOTE", [&](HWND dlg) {
    type_into(dlg, 132, "5");  // 4/4 has four beats
    // The focus is moved away from the beat field first. Finding it back on 132 after OK then
    // proves that the refusal itself moved it.
    set_focus(win::get_dlg_item(dlg, 229));
    click(dlg, win::IDOK);
    EXPECT_EQ(message_ids(), std::vector<int>{17});
    EXPECT_EQ(focus_id(), 132);
    EXPECT_EQ(t::selection(win::get_dlg_item(dlg, 132)), std::make_pair(0, 1));
    EXPECT_TRUE(win::is_window(dlg));
    // A text that is no number keeps the value it had.
    type_into(dlg, 132, "x");
    // 479 is the last tick of a 480-tick beat, so this is the highest value the field takes before
    // the next beat.
    type_into(dlg, 133, "479");
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(edit_event_dialog(HWND{}, 0, 0), 1);
  // Beat "x" counted as the event's own beat 1, not as the refused 5: bar 1, beat 1, tick 479
  // gives 0 + 0 + 479.
  EXPECT_EQ(patinfo[0].events[0].time, 479u);
}

TEST_F(EventDialog, SpinArrowsWrapAtBothEnds) {
  // Pitch, velocity and channel all start at their top value, so a single step up is enough to
  // wrap each one. Channel 15 is stored from 0 and shows as 16.
  load_track(0, {note_on(0, 127, 127, 15), note_off(480, 127, 15)}, 1920);
  // Cleared after loading, so that the last check sees only what the dialog did.
  song_changed = false;
  on("NOTE", [](HWND dlg) {
    EXPECT_EQ(text(dlg, 210), "16");
    click(dlg, 211);
    EXPECT_EQ(text(dlg, 210), "1");
    click(dlg, 212);
    EXPECT_EQ(text(dlg, 210), "16");
    click(dlg, 212);
    EXPECT_EQ(text(dlg, 210), "15");
    EXPECT_EQ(text(dlg, 229), "G8");
    // Control 363 steps the pitch up and 364 steps it down. Stepping works on note numbers, not on
    // the text: G8 is 127, and the step above it is 0, shown as C-2.
    click(dlg, 363);
    EXPECT_EQ(text(dlg, 229), "C-2");
    click(dlg, 364);
    EXPECT_EQ(text(dlg, 229), "G8");
    click(dlg, 364);
    EXPECT_EQ(text(dlg, 229), "F#8");
    click(dlg, 190);  // velocity 127 -> 1
    // Velocity wraps to 1 and not to 0, because a MIDI note-on with velocity 0 means note-off.
    EXPECT_EQ(text(dlg, 197), "1");
    // An unknown name does not step.
    type_into(dlg, 229, "zz");
    click(dlg, 363);
    EXPECT_EQ(text(dlg, 229), "zz");
    click(dlg, win::IDCANCEL);
  });
  EXPECT_EQ(edit_event_dialog(HWND{}, 0, 0), 0);
  // The spun values lived in the dialog's fields only, so cancelling leaves the song unmarked.
  EXPECT_FALSE(song_changed);
}

TEST_F(EventDialog, PitchBendIsShownAndStoredAsFourteenBits) {
  struct Case {
    const char* typed;
    int data1, data2;
  };
  // value + 8192 = data1 + 128 x data2
  const Case cases[] = {{"0", 0, 64}, {"-8192", 0, 0}, {"8191", 127, 127}, {"1", 1, 64}, {"-1", 127, 63}};
  // For "-1" the sum is 8191 = 127 + 128 x 63, which stores 127 and 63. For "1" it is 8193 = 1 +
  // 128 x 64.
  for (const Case& c : cases) {
    // Data bytes 0 and 64 make 8192, the centre, shown as "0". The low half of 0xE3 is channel 3
    // counted from 0, shown as "4".
    load_track(0, {make_event(0xE3, 0, 0, 64)}, 1920);
    on("PITCHBEND", [&](HWND dlg) {
      EXPECT_EQ(text(dlg, 100), "0");
      EXPECT_EQ(text(dlg, 210), "4");
      type_into(dlg, 100, c.typed);
      click(dlg, win::IDOK);
    });
    EXPECT_EQ(edit_event_dialog(HWND{}, 0, 0), 1);
    EXPECT_EQ(patinfo[0].events[0], make_event(0xE3, 0, static_cast<std::uint8_t>(c.data1),
                                               static_cast<std::uint8_t>(c.data2))) << c.typed;
  }
  on("PITCHBEND", [this](HWND dlg) {
    // The top of the range is 8191, so this is the first value above it.
    type_into(dlg, 100, "8192");
    click(dlg, win::IDOK);
    EXPECT_EQ(message_ids(), std::vector<int>{17});
    click(dlg, 395);  // 8192 is above the top: the spin wraps to the bottom
    EXPECT_EQ(text(dlg, 100), "-8192");
    click(dlg, win::IDCANCEL);
  });
  EXPECT_EQ(edit_event_dialog(HWND{}, 0, 0), 0);
}

TEST_F(EventDialog, ControllerNamesAreCheckedAfterTheDialog) {
  load_track(0, {controller(0, 10, 64)}, 1920);
  on("CONTCHANGE", [](HWND dlg) {
    EXPECT_EQ(text(dlg, 383), "PAN");
    // The list has one entry for each of the 128 controller numbers.
    EXPECT_EQ(win::send_dlg_item_message(dlg, 383, win::CB_GETCOUNT), 128);
    // The name is matched without regard to case and turned back into its number, 7.
    type_into(dlg, 383, "Volume");
    type_into(dlg, 100, "99");
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(edit_event_dialog(HWND{}, 0, 0), 1);
  EXPECT_EQ(patinfo[0].events[0], controller(0, 7, 99));

  song_changed = false;
  on("CONTCHANGE", [](HWND dlg) {
    // Unlike a wrong note name, a wrong controller name does not hold the dialog open. OK closes
    // it, so the script needs no cancel, and the message comes with a result of 0.
    type_into(dlg, 383, "VOLUME KNOB");
    type_into(dlg, 100, "1");
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(edit_event_dialog(HWND{}, 0, 0), 0);
  EXPECT_EQ(message_ids(), std::vector<int>{39});
  // The typed value 1 is dropped together with the name: nothing of the event is written unless
  // both can be stored.
  EXPECT_EQ(patinfo[0].events[0], controller(0, 7, 99));
  EXPECT_FALSE(song_changed);
}

TEST_F(EventDialog, MidiInputFillsTheFieldThatHasTheFocus) {
  load_track(0, {note_on(0, 60, 100), note_off(480, 60), make_event(0xC0, 960, 5),
                           controller(1000, 1, 0)},
                       1920);
  on("NOTE", [](HWND dlg) {
    // The parameter packs pitch x 256 + velocity. The pitch field takes the 62 and shows D3; the
    // 90 is ignored, so velocity stays at 100.
    midi(dlg, CMD_INPUT_NOTE_ON, 62 * 256 + 90);  // the pitch field has the focus
    EXPECT_EQ(text(dlg, 229), "D3");
    EXPECT_EQ(text(dlg, 197), "100");
    set_focus(win::get_dlg_item(dlg, 197));
    // The same kind of message now fills only the velocity, with its low part 33; the pitch 64 is
    // ignored.
    midi(dlg, CMD_INPUT_NOTE_ON, 64 * 256 + 33);
    EXPECT_EQ(text(dlg, 229), "D3");
    EXPECT_EQ(text(dlg, 197), "33");
    // Another field, or a button, is no target; a program change fills nothing here.
    set_focus(win::get_dlg_item(dlg, 131));
    midi(dlg, CMD_INPUT_NOTE_ON, 70 * 256 + 1);
    midi(dlg, CMD_INPUT_PROGRAM, 9);
    EXPECT_EQ(text(dlg, 131), "1");
    click(dlg, win::IDOK);
  });
  on("PROGCHANGE", [](HWND dlg) {
    // No set_focus comes first here, whereas the controller script has to move to field 383 before
    // its message counts.
    midi(dlg, CMD_INPUT_PROGRAM, 42);
    EXPECT_EQ(text(dlg, 100), "42");
    click(dlg, win::IDOK);
  });
  on("CONTCHANGE", [](HWND dlg) {
    set_focus(win::get_dlg_item(dlg, 383));
    midi(dlg, CMD_INPUT_CONTROLLER, 64);
    EXPECT_EQ(text(dlg, 383), "SUSTAIN PEDAL");
    click(dlg, win::IDOK);
  });
  // None of the three edits changes a time, so the events keep their order and indices 0, 2 and 3
  // stay valid from one call to the next.
  EXPECT_EQ(edit_event_dialog(HWND{}, 0, 0), 1);
  EXPECT_EQ(patinfo[0].events[0], note_on(0, 62, 33));
  EXPECT_EQ(edit_event_dialog(HWND{}, 0, 2), 1);
  EXPECT_EQ(patinfo[0].events[2], make_event(0xC0, 960, 42));
  EXPECT_EQ(edit_event_dialog(HWND{}, 0, 3), 1);
  EXPECT_EQ(patinfo[0].events[3], controller(1000, 64, 0));
}

TEST_F(EventDialog, InsertingANoteStartsFromTheDefaultsAndKeepsAnUndoPoint) {
  // Tick 967 is two full beats and 7 ticks into bar 1. The position fields are expected to take it
  // over as 1, 3, 7.
  curtime = 2 * 480 + 7;  // 1:03:007
  on("NOTE", [](HWND dlg) {
    const int ids[] = {229, 197, 131, 132, 133, 360, 361, 362, 210};
    std::vector<std::string> shown;
    for (int id : ids) shown.push_back(text(dlg, id));
    // The strings follow the order of ids: pitch, velocity, position, duration, channel. The
    // default duration is one beat.
    EXPECT_EQ(shown, (std::vector<std::string>{"C3", "64", "1", "3", "7", "0", "1", "0", "1"}));
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(insert_note_dialog(HWND{}, 5), 1);
  EXPECT_EQ(undo_points_, std::vector<std::string>{"Insert"});
  // The note-off lies one beat on, at 967 + 480 = 1447, and the end marker of the track stands at
  // the end of the bar, 1920.
  EXPECT_EQ(track_events(5), (std::vector<EVENT>{note_on(967, 60, 64), note_off(1447, 60), end_marker(1920)}));
  EXPECT_EQ(redraws_, std::vector<int>{5});

  on("NOTE", [](HWND dlg) { click(dlg, win::IDCANCEL); });
  EXPECT_EQ(insert_note_dialog(HWND{}, 5), 0);
  // The count stays at the one from the first insert: a cancelled dialog must not leave an undo
  // point that undoes nothing.
  EXPECT_EQ(undo_points_.size(), 1u);
  EXPECT_EQ(patinfo[5].num_events(), 3u);
}

TEST_F(EventDialog, OtherEventsAreRewrittenInPlaceAndResorted) {
  load_track(0, {make_event(0xD0, 0, 10), make_event(0xA1, 480, 60, 20), controller(960, 7, 1)}, 1920);
  on("CHANAFTTOUCH", [](HWND dlg) {
    type_into(dlg, 100, "77");
    // Beat 4 of bar 1 is tick 3 x 480 = 1440, behind the events at 480 and 960.
    type_into(dlg, 132, "4");  // after the other two
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(edit_event_dialog(HWND{}, 0, 0), 1);
  on("KEYAFTTOUCH", [](HWND dlg) {
    EXPECT_EQ(text(dlg, 229), "C3");
    type_into(dlg, 229, "a3");
    click(dlg, 366);
    click(dlg, win::IDOK);
  });
  // Index 0 again, but a different event: the first edit moved the channel aftertouch to the end,
  // so the key aftertouch from tick 480 now comes first.
  EXPECT_EQ(edit_event_dialog(HWND{}, 0, 0), 1);
  EXPECT_EQ(track_events(0), (std::vector<EVENT>{make_event(0xA1, 480, 69, 21), controller(960, 7, 1),
                                                 make_event(0xD0, 1440, 77), end_marker(1920)}));
  EXPECT_TRUE(undo_points_.empty());
  // Note-offs and the end marker have no dialog.
  load_track(1, {note_off(0, 60)}, 480);
  EXPECT_EQ(edit_event_dialog(HWND{}, 1, 0), 0);
  EXPECT_EQ(edit_event_dialog(HWND{}, 1, 1), 0);
  // Only the two edits above opened a dialog; the calls for the note-off and the end marker
  // returned 0 without one.
  EXPECT_TRUE(opened_.size() == 2u);
}

}  // namespace
}  // namespace orv::test

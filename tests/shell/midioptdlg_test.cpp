// The options dialogs of MIDI file import ("MIDI_FILE_OPTIONS",
// MIDIOPTIONSPROC) and export ("EXPORT", through DLGHANDLER): what they
// show, how their controls toggle, what Continue stores, and that Escape and
// the caption's close button store nothing.
#include <gtest/gtest.h>

#include "files/midifile.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "shell/midioptdlg.h"
#include "tests/shell/shell_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

// The options are the program's for its whole run: each test starts from
// the defaults and leaves them so.
class MidiOptionsDialog : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Value-initialized options are the defaults the tests below rely on: merge off, tempo and
    // meter kept.
    midi_import_options = MidiImportOptions{};
    midi_export_options = MidiExportOptions{};
  }
  // Resets again on the way out, so that choices stored by Continue do not reach tests that use
  // other fixtures.
  void TearDown() override {
    midi_import_options = MidiImportOptions{};
    midi_export_options = MidiExportOptions{};
    ShellTest::TearDown();
  }
};

// The check boxes hold the choices while the dialog is open, and only Continue copies them to
// midi_import_options and returns 1. Merge goes from off to on, tempo from on to off, and meter is
// clicked twice to end where it began.
TEST_F(MidiOptionsDialog, ImportOpensWithTheOptionsAndContinueStoresTheToggles) {
  on("MIDI_FILE_OPTIONS", [](HWND dlg) {
    EXPECT_EQ(win::get_window_text(dlg), "Options");
    EXPECT_EQ(win::get_window_text(win::get_dlg_item(dlg, win::IDOK)), "Continue");
    // There is no Cancel button, which leaves Escape and the caption's close button as the ways
    // out without storing.
    EXPECT_FALSE(win::get_dlg_item(dlg, win::IDCANCEL));
    EXPECT_FALSE(button_checked(dlg, MIDIOPT_MERGE));
    EXPECT_TRUE(button_checked(dlg, MIDIOPT_KEEP_TEMPO));
    EXPECT_TRUE(button_checked(dlg, MIDIOPT_KEEP_METER));
    EXPECT_EQ(focus_id(), MIDIOPT_MERGE);
    click(dlg, MIDIOPT_MERGE);
    click(dlg, MIDIOPT_KEEP_TEMPO);
    click(dlg, MIDIOPT_KEEP_METER);
    click(dlg, MIDIOPT_KEEP_METER);  // and back
    EXPECT_TRUE(button_checked(dlg, MIDIOPT_MERGE));
    EXPECT_FALSE(button_checked(dlg, MIDIOPT_KEEP_TEMPO));
    EXPECT_TRUE(button_checked(dlg, MIDIOPT_KEEP_METER));
    // Nothing is stored before Continue.
    EXPECT_FALSE(midi_import_options.merge);
    EXPECT_TRUE(midi_import_options.keep_tempo);
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(run_midi_options_dialog(HWND{}), 1);
  EXPECT_TRUE(midi_import_options.merge);
  EXPECT_FALSE(midi_import_options.keep_tempo);
  EXPECT_TRUE(midi_import_options.keep_meter);

  // The next time it shows what was stored.
  on("MIDI_FILE_OPTIONS", [](HWND dlg) {
    EXPECT_TRUE(button_checked(dlg, MIDIOPT_MERGE));
    EXPECT_FALSE(button_checked(dlg, MIDIOPT_KEEP_TEMPO));
    EXPECT_TRUE(button_checked(dlg, MIDIOPT_KEEP_METER));
    // Flips all three boxes from their stored state, so over the two runs each option is stored
    // once as true and once as false.
    click(dlg, MIDIOPT_MERGE);
    click(dlg, MIDIOPT_KEEP_TEMPO);
    click(dlg, MIDIOPT_KEEP_METER);
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(run_midi_options_dialog(HWND{}), 1);
  EXPECT_FALSE(midi_import_options.merge);
  EXPECT_TRUE(midi_import_options.keep_tempo);
  EXPECT_FALSE(midi_import_options.keep_meter);
}

// Toggles each box by a different route: meter by a sent command, merge by Space, tempo by its
// mnemonic. All three end up opposite to their defaults, which the stored values confirm.
TEST_F(MidiOptionsDialog, ImportTogglesOnAnyControlsCommandAndFromTheKeyboard) {
  on("MIDI_FILE_OPTIONS", [](HWND dlg) {
    // A command sent for a control toggles it, as a click does.
    win::send_message(dlg, win::WM_COMMAND, win::make_long(MIDIOPT_KEEP_METER, win::BN_CLICKED),
                      win::handle_param(win::get_dlg_item(dlg, MIDIOPT_KEEP_METER)));
    EXPECT_FALSE(button_checked(dlg, MIDIOPT_KEEP_METER));
    // A command from no control of the dialog (MIDI input) changes nothing
    // and leaves it open.
    win::send_message(dlg, win::WM_COMMAND, static_cast<win::WPARAM>(CMD_INPUT_NOTE_ON), 60 * 256 + 100);
    EXPECT_TRUE(win::is_window(dlg));
    EXPECT_FALSE(button_checked(dlg, MIDIOPT_MERGE));
    EXPECT_TRUE(button_checked(dlg, MIDIOPT_KEEP_TEMPO));
    // Space on the focused box, a mnemonic, then Enter presses Continue.
    t::key(win::VK_SPACE, 0, " ");
    EXPECT_TRUE(button_checked(dlg, MIDIOPT_MERGE));
    // The mnemonic does two things, toggling the box and moving the focus to it. Enter is then
    // pressed with a check box focused and must still press Continue, not toggle that box.
    t::key('T', t::ALT);
    EXPECT_FALSE(button_checked(dlg, MIDIOPT_KEEP_TEMPO));
    EXPECT_EQ(focus_id(), MIDIOPT_KEEP_TEMPO);
    t::key(win::VK_RETURN);
  });
  EXPECT_EQ(run_midi_options_dialog(HWND{}), 1);
  EXPECT_TRUE(midi_import_options.merge);
  EXPECT_FALSE(midi_import_options.keep_tempo);
  EXPECT_FALSE(midi_import_options.keep_meter);
}

// Escape is tried after changing merge and tempo, the close button after changing meter. As the
// two runs touch different options, the checks at the end cover both exits at once.
TEST_F(MidiOptionsDialog, ImportEscapeAndCloseStoreNothing) {
  on("MIDI_FILE_OPTIONS", [](HWND dlg) {
    click(dlg, MIDIOPT_MERGE);
    click(dlg, MIDIOPT_KEEP_TEMPO);
    t::key(win::VK_ESCAPE);
  });
  EXPECT_EQ(run_midi_options_dialog(HWND{}), 0);
  on("MIDI_FILE_OPTIONS", [](HWND dlg) {
    click(dlg, MIDIOPT_KEEP_METER);
    win::send_message(dlg, win::WM_CLOSE);
  });
  EXPECT_EQ(run_midi_options_dialog(HWND{}), 0);
  EXPECT_FALSE(midi_import_options.merge);
  EXPECT_TRUE(midi_import_options.keep_tempo);
  EXPECT_TRUE(midi_import_options.keep_meter);
}

// The track choice is a pair of radio buttons, so clicking one clears the other, while tempo and
// meter toggle on their own. As with import, midi_export_options changes only on Continue. The
// first run stores Selected, tempo off, meter on; the second starts from those and stores the
// opposite of each.
TEST_F(MidiOptionsDialog, ExportShowsAndStoresTheOptionsThroughTheTable) {
  on("EXPORT", [](HWND dlg) {
    EXPECT_EQ(win::get_window_text(dlg), "Options");
    EXPECT_EQ(win::get_window_text(win::get_dlg_item(dlg, win::IDOK)), "Continue");
    EXPECT_FALSE(win::get_dlg_item(dlg, win::IDCANCEL));
    EXPECT_FALSE(button_checked(dlg, EXPORT_SELECTED));
    EXPECT_TRUE(button_checked(dlg, EXPORT_ALL));
    EXPECT_TRUE(button_checked(dlg, EXPORT_SAVE_TEMPO));
    EXPECT_TRUE(button_checked(dlg, EXPORT_SAVE_METER));
    EXPECT_EQ(focus_id(), EXPORT_ALL);  // the group's checked button
    click(dlg, EXPORT_SELECTED);
    EXPECT_TRUE(button_checked(dlg, EXPORT_SELECTED));
    EXPECT_FALSE(button_checked(dlg, EXPORT_ALL));
    click(dlg, EXPORT_SAVE_TEMPO);
    EXPECT_FALSE(button_checked(dlg, EXPORT_SAVE_TEMPO));
    EXPECT_EQ(midi_export_options.tracks, TrackChoice::All);  // not yet
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(run_export_dialog(HWND{}), 1);
  // Meter was never clicked in this run, so it must come through with its default.
  EXPECT_EQ(midi_export_options.tracks, TrackChoice::Selected);
  EXPECT_FALSE(midi_export_options.save_tempo);
  EXPECT_TRUE(midi_export_options.save_meter);

  on("EXPORT", [](HWND dlg) {
    EXPECT_TRUE(button_checked(dlg, EXPORT_SELECTED));
    EXPECT_FALSE(button_checked(dlg, EXPORT_ALL));
    EXPECT_FALSE(button_checked(dlg, EXPORT_SAVE_TEMPO));
    // The focus follows the stored choice: it is now on the other button of the group than in the
    // first run.
    EXPECT_EQ(focus_id(), EXPORT_SELECTED);
    t::key(win::VK_DOWN);  // arrows move through the group and click
    EXPECT_TRUE(button_checked(dlg, EXPORT_ALL));
    // Both mnemonics work while the focus is in the radio group: tempo goes back on and meter goes
    // off.
    t::key('T', t::ALT);
    t::key('M', t::ALT);
    EXPECT_TRUE(button_checked(dlg, EXPORT_SAVE_TEMPO));
    EXPECT_FALSE(button_checked(dlg, EXPORT_SAVE_METER));
    t::key(win::VK_RETURN);
  });
  EXPECT_EQ(run_export_dialog(HWND{}), 1);
  EXPECT_EQ(midi_export_options.tracks, TrackChoice::All);
  EXPECT_TRUE(midi_export_options.save_tempo);
  EXPECT_FALSE(midi_export_options.save_meter);
}

// Every control changed here would show in the options if either exit stored it: tracks and meter
// before Escape, tempo before the close button. Both runs must return 0, the answer that tells the
// caller not to go on as after Continue.
TEST_F(MidiOptionsDialog, ExportEscapeAndCloseStoreNothing) {
  on("EXPORT", [](HWND dlg) {
    click(dlg, EXPORT_SELECTED);
    click(dlg, EXPORT_SAVE_METER);
    t::key(win::VK_ESCAPE);
  });
  EXPECT_EQ(run_export_dialog(HWND{}), 0);
  on("EXPORT", [](HWND dlg) {
    click(dlg, EXPORT_SAVE_TEMPO);
    win::send_message(dlg, win::WM_CLOSE);
  });
  EXPECT_EQ(run_export_dialog(HWND{}), 0);
  EXPECT_EQ(midi_export_options.tracks, TrackChoice::All);
  EXPECT_TRUE(midi_export_options.save_tempo);
  EXPECT_TRUE(midi_export_options.save_meter);
}

}  // namespace
}  // namespace orv::test

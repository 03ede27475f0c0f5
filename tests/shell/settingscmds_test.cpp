// The setup, layout and mute map commands, run from the frame through their
// file dialogs; and what start-up reads from the user's configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/port.h"
#include "files/configdir.h"
#include "files/dialogdirs.h"
#include "files/instruments.h"
#include "files/setupfile.h"
#include "platform/window/dialog.h"
#include "shell/settingscmds.h"
#include "song/conduct.h"
#include "tests/shell/frame_fixture.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
namespace t = win::testing;
using win::HWND;

constexpr int ID_NAME = 490;

// Each test queues a file name with choose(), then runs the menu command whose dialog consumes it.
// The captions and proposed names pile up in order over the whole test, so they can be compared in
// one go at its end.
class SettingsCommandTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    elsewhere_ = scratch_ + "/elsewhere";
    fs::create_directories(elsewhere_);
  }
  void TearDown() override {
    // These directories are globals that outlive the fixture. Left set, they would point the next
    // test's dialogs at this test's scratch directory.
    setup_dir.clear();
    layout_dir.clear();
    mute_dir.clear();
    FrameTest::TearDown();
  }
  // The next file dialog takes `name` and OK; its caption is kept.
  void choose(const std::string& name) {
    // Serves one dialog only, so it must be called again before each command that opens one. The
    // name is captured by value because the driver runs after choose() has returned.
    on("FILEOPEN", [this, name](HWND dlg) {
      captions_.push_back(win::get_window_text(dlg));
      // Read before the edit field is overwritten, so it is the name the dialog proposed and not
      // the one typed.
      offered_.push_back(win::get_dlg_item_text(dlg, ID_NAME));
      win::set_dlg_item_text(dlg, ID_NAME, name);
      click(dlg, win::IDOK);
    });
  }
  static std::uintmax_t size_of(const std::string& path) {
    // With an error code a missing file gives the largest uintmax_t instead of throwing, so the
    // size comparison fails and the test goes on.
    std::error_code ec;
    return fs::file_size(path, ec);
  }

  std::string elsewhere_;
  std::vector<std::string> captions_, offered_;
};

TEST_F(SettingsCommandTest, SaveAndReadSetup) {
  start();
  EXPECT_EQ(setup_dir, user_config_dir());
  EXPECT_FALSE(greyed(108));
  EXPECT_FALSE(greyed(109));
  // The dialog shows another directory: the setup still goes to the
  // program's, and the empty file the dialog made goes again.
  setup_dir = elsewhere_;
  seqinfo.tempo = 90;
  choose("MINE");
  command(108);
  // The typed name had no extension; the save added ".CFG".
  EXPECT_EQ(size_of(config_file("MINE.CFG")), 467u);
  EXPECT_FALSE(fs::exists(elsewhere_ + "/MINE.CFG"));
  EXPECT_EQ(setup_name, "MINE.CFG");

  // Saving over it asks first; No keeps the file, Yes replaces it.
  seqinfo.tempo = 95;
  choose("MINE.CFG");
  // The reply has to be waiting before the command runs, because the box is answered inside it.
  t::script_replies({win::IDNO});
  command(108);
  ASSERT_EQ(box_texts(), std::vector<std::string>{"Replace existing MINE.CFG"});
  // The first save made 90 the default tempo. The refused save must not bring in the 95 now in
  // seqinfo; only the accepted one below does.
  EXPECT_EQ(seqdefault.tempo, 90);
  choose("MINE.CFG");
  t::script_replies({win::IDYES});
  command(108);
  EXPECT_EQ(seqdefault.tempo, 95);

  // Read Setup from the program's directory.
  setup_dir = fs::path(config_file("")).parent_path().string();
  seqinfo.tempo = 120;
  // Both tempos are moved away from 95, so finding 95 afterwards proves that it came from the
  // file.
  seqdefault.tempo = 120;
  choose("MINE.CFG");
  command(109);
  EXPECT_EQ(seqinfo.tempo, 95);
  EXPECT_EQ(seqdefault.tempo, 95);
  EXPECT_EQ(captions_, (std::vector<std::string>{"Write Configuration File", "Write Configuration File",
                                                  "Write Configuration File", "Open Configuration File"}));
  EXPECT_EQ(offered_[0], "ORVANTA.CFG");
  EXPECT_EQ(offered_[1], "MINE.CFG");

  // A setup picked in another directory is not one of the program's.
  std::ofstream(elsewhere_ + "/OTHER.CFG") << "x";
  setup_dir = elsewhere_;
  // Drops the "Replace existing" texts, so that the one box expected below is the one from this
  // read.
  t::reset_records();
  choose("OTHER.CFG");
  command(109);
  ASSERT_EQ(box_texts().size(), 1u);
  // The message names the path in the program's directory, although the file was picked in
  // elsewhere_: only the name of the choice is used, and no such file exists there.
  EXPECT_NE(box_texts()[0].find(config_file("OTHER.CFG")), std::string::npos) << box_texts()[0];
}

TEST_F(SettingsCommandTest, ReadSetupAndLoadMuteMapWaitForTheTransport) {
  start();
  command(150);
  ASSERT_TRUE(is_running());
  // Only the two loading commands are greyed while the transport runs; the saving ones stay
  // available.
  EXPECT_TRUE(greyed(109));
  EXPECT_TRUE(greyed(509));
  EXPECT_FALSE(greyed(108));
  EXPECT_FALSE(greyed(508));
  // Reached anyway (an accelerator), they do nothing: no dialog opens.
  command(109);
  command(509);
  command(152);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(SettingsCommandTest, MuteMapsSaveAndLoadThroughTheirDialogs) {
  start();
  mute_dir = elsewhere_;
  trkinfo[2].trkstatus = TRK_MUTE;
  trkinfo[6].trkstatus = TRK_MUTE;
  choose("TWO");
  command(508);
  EXPECT_EQ(size_of(elsewhere_ + "/TWO.MUT"), 128u);
  // Every track plays again before the load, so a mute found afterwards can only come from the
  // file. The loop below also checks that the other tracks stay unmuted.
  for (TRKINFO& tr : trkinfo) tr.trkstatus = TRK_PLAY;
  song_changed = false;
  choose("TWO.MUT");
  command(509);
  for (int k = 0; k < MAXTRACKS; ++k) EXPECT_EQ(trkinfo[k].trkstatus, k == 2 || k == 6 ? TRK_MUTE : TRK_PLAY);
  EXPECT_TRUE(song_changed);
  EXPECT_EQ(captions_, (std::vector<std::string>{"Save Mute Map", "Open Mute Map File"}));
  EXPECT_EQ(mute_name, "TWO.MUT");
}

TEST_F(SettingsCommandTest, ALayoutReopensExactlyItsEditorWindows) {
  start();
  layout_dir = elsewhere_;
  const HWND note = new_editor_window(KIND_NOTE_EDITOR);
  // Two windows of one kind, to show that duplicates are each saved and reopened, in the order
  // they were created.
  new_editor_window(KIND_VELOCITY);
  new_editor_window(KIND_VELOCITY);
  t::pump();
  win::move_window(note, 30, 40, 300, 200);
  win::move_window(hwnd_trksheet, 5, 6, 400, 250);
  // The song editor is saved open while the tempo window is left as an icon; the checks after the
  // load expect each state back.
  win::show_window(hwnd_songedit, win::SW_RESTORE);
  win::move_window(hwnd_songedit, 50, 60, 350, 150);
  const win::RECT frame_before = win::get_window_rect(frame_);
  const win::RECT note_before = in_client(note);
  const win::RECT sheet_before = in_client(hwnd_trksheet);
  choose("THREE");
  command(1005);
  ASSERT_TRUE(fs::exists(elsewhere_ + "/THREE.LAY"));

  // Other windows open now, and the permanent ones elsewhere.
  command(1003);
  new_editor_window(KIND_EVENT_LIST);
  new_editor_window(KIND_FADERS);
  win::show_window(hwnd_trksheet, win::SW_SHOWMAXIMIZED);
  t::pump();
  choose("THREE.LAY");
  command(1006);
  std::vector<int> kinds;
  std::vector<HWND> editors;
  for (const WindowEntry& e : window_registry)
    if (win::is_window(e.window)) {
      kinds.push_back(e.flags & KIND_MASK);
      editors.push_back(e.window);
    }
  // An exact match shows both that the saved editors came back and that the event list and faders
  // opened since were closed. It has to be an ASSERT because editors[0] is used next.
  ASSERT_EQ(kinds, (std::vector<int>{KIND_NOTE_EDITOR, KIND_VELOCITY, KIND_VELOCITY}));
  const win::RECT note_after = in_client(editors[0]);
  EXPECT_EQ(note_after.left, note_before.left);
  EXPECT_EQ(note_after.top, note_before.top);
  EXPECT_EQ(note_after.right, note_before.right);
  EXPECT_EQ(note_after.bottom, note_before.bottom);
  // The sheet was maximized after the save, so the load has to bring it back to normal before its
  // rectangle can apply.
  EXPECT_FALSE(win::is_zoomed(hwnd_trksheet));
  EXPECT_EQ(in_client(hwnd_trksheet).left, sheet_before.left);
  EXPECT_FALSE(win::is_iconic(hwnd_songedit));
  EXPECT_TRUE(win::is_iconic(hwnd_tempo));
  const win::RECT frame_after = win::get_window_rect(frame_);
  EXPECT_EQ(frame_after.right - frame_after.left, frame_before.right - frame_before.left);
  EXPECT_EQ(frame_after.bottom - frame_after.top, frame_before.bottom - frame_before.top);
  EXPECT_EQ(captions_, (std::vector<std::string>{"Save Screen Layout", "Open Screen Layout File"}));
}

TEST_F(SettingsCommandTest, RestoredRectanglesStayOnTheScreenAndAMaximizedFrameStaysSo) {
  start();
  LayoutImage l = current_layout(frame_);
  // Only the state is given; a maximized frame needs no useful rectangle here.
  l.main = {WINDOW_MAXIMIZED};
  l.permanent[0] = {WINDOW_NORMAL, -500, -400, 3000, 2500};  // larger than the 1024 x 768 screen
  // The faders rectangle is 100 x 100 and lies wholly beyond the right and bottom edges. The
  // checks below want it inside 1024 x 768 and still at least 100 wide, so it must be moved and
  // not squeezed.
  l.editors = {{KIND_FADERS, {WINDOW_NORMAL, 2000, 1500, 2100, 1600}}, {99, {WINDOW_NORMAL, 1, 2, 3, 4}}};
  const std::string path = elsewhere_ + "/ODD.LAY";
  ASSERT_TRUE(save_layout_file(path, l));
  ASSERT_TRUE(restore_layout(frame_, hwnd_mdi_client, path));
  t::pump();
  EXPECT_TRUE(win::is_zoomed(frame_));
  const win::RECT sheet = win::get_window_rect(hwnd_trksheet);
  EXPECT_EQ(sheet.right - sheet.left, 1024);
  EXPECT_EQ(sheet.bottom - sheet.top, 768);
  // A kind outside 1..7 opens nothing; the faders window lands inside.
  std::vector<HWND> open;
  for (const WindowEntry& e : window_registry)
    if (win::is_window(e.window)) open.push_back(e.window);
  ASSERT_EQ(open.size(), 1u);
  const win::RECT faders = win::get_window_rect(open[0]);
  EXPECT_LE(faders.right, 1024);
  EXPECT_LE(faders.bottom, 768);
  EXPECT_GE(faders.right - faders.left, 100);

  // A layout that ends early moves no window at all.
  std::vector<std::uint8_t> cut(10, 0);
  std::ofstream(elsewhere_ + "/CUT.LAY", std::ios::binary).write(reinterpret_cast<const char*>(cut.data()), 10);
  // Takes the frame out of its maximized state first, so that an unwanted move would show in its
  // left edge.
  win::show_window(frame_, win::SW_RESTORE);
  const win::RECT before = win::get_window_rect(frame_);
  t::reset_records();
  EXPECT_FALSE(restore_layout(frame_, hwnd_mdi_client, elsewhere_ + "/CUT.LAY"));
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Problem reading file."});
  EXPECT_EQ(win::get_window_rect(frame_).left, before.left);
  // The faders window from the earlier layout is still open, so a file that cannot be read is
  // refused before any editor is closed.
  EXPECT_TRUE(win::is_window(open[0]));
}

// Start-up reads the user's instrument database and "orvanta.cfg".
TEST_F(SettingsCommandTest, StartUpReadsTheUsersSetupAndDatabase) {
  // The streams below create files but not directories, so the configuration directory must exist
  // first.
  fs::create_directories(fs::path(config_file("x")).parent_path());
  const INSTRUMENT r = make_instrument("Strings", 0, 2, 0, 0);
  // The database is written as raw INSTRUMENT records, here a single one, which is why one list
  // entry is expected later.
  std::ofstream(config_file("band.db"), std::ios::binary).write(reinterpret_cast<const char*>(&r), sizeof r);
  // Starting from the current setup gives the fields this test does not set their ordinary values.
  SETUPFILE s = current_setup();
  s.seqdefault = seqdefault;
  s.seqdefault.tempo = 101;
  std::strcpy(s.instrument_db, "band.db");
  std::strcpy(s.mute_dir, "/mutes");
  std::ofstream(config_file("orvanta.cfg"), std::ios::binary).write(reinterpret_cast<const char*>(&s), sizeof s);
  // Must follow the writing of both files, since they are read during start-up.
  start();
  EXPECT_EQ(seqinfo.tempo, 101);
  EXPECT_EQ(start_tempo(), 101);  // the new song starts at the setup's tempo
  EXPECT_EQ(instrument_db, "band.db");
  EXPECT_EQ(mute_dir, "/mutes");
  ASSERT_EQ(instrument_list.size(), 1u);
  EXPECT_STREQ(instrument_list[0].name, "Strings");
  EXPECT_TRUE(box_texts().empty());
}

}  // namespace
}  // namespace orv::test

// The file dialogs under Qt's offscreen platform, driven through their
// controls as a user would, in a scratch directory; and the File commands
// running them through DialogFileHost.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/dialogdirs.h"
#include "files/filedlg.h"
#include "files/filemenu.h"
#include "files/loadfile.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "song/conduct.h"
#include "song/seq.h"
#include "tests/song/fixture.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
namespace t = win::testing;
using win::HWND;

// Drives the file dialogs as a user would and checks both what they show and what they return.
// Dialogs are modal: a test first queues one step per expected dialog with drive(), then calls the
// dialog function, and the handler runs the next step while that call is still waiting. A step
// types, clicks and reads controls by these ids, and has to end its dialog by a choice or by
// cancelling. Afterwards expect_all_ended() checks that every step was used. The song dialogs
// share the global song_dir, which moves as directories are entered.
constexpr int ID_FILES = 470, ID_DIRS = 471, ID_DIR_TEXT = 472, ID_SONG = 480, ID_MIDI = 481,
              ID_NAME = 490;

// Gives each test an empty directory and an untitled song, and resets the global hooks afterwards,
// so that no test sees the files, the handler or the song_dir of another.
class FileDialogTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    t::init_for_tests();
    // The beep count and the other records are global, so they start afresh here; tests that loop
    // over cases reset them again for each case.
    t::reset_records();
    // mkdtemp writes the final name over the X's in this string, so it needs a buffer it can
    // change.
    std::string templ = (fs::temp_directory_path() / "orvanta-dialogs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    // The dialogs' directory text is compared with this path letter by letter, so links in the
    // temporary path are resolved first.
    dir_ = fs::canonical(templ).string();
    song_dir = dir_;
    make_untitled();
  }
  void TearDown() override {
    // The handler holds a pointer to this fixture and the file host is a local variable of its
    // test, so neither may stay installed for the next one.
    t::set_modal_handler(nullptr);
    install_file_host(nullptr);
    make_untitled();
    song_dir.clear();
    fs::remove_all(dir_);
    SongTest::TearDown();
  }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  void touch(const std::string& name, const std::string& bytes = "x") const {
    std::ofstream(at(name)) << bytes;
  }

  // Each dialog that opens is driven by the next of `steps`; the test
  // fails if one is left open or none is waiting for it.
  void drive(std::vector<std::function<void(HWND)>> steps) {
    // Replaces any steps left over, so drive() can be called once per case in a loop. templates_
    // is not cleared and collects the names of the whole test.
    steps_ = std::move(steps);
    t::set_modal_handler([this](HWND dlg, const std::string& name) {
      templates_.push_back(name);
      ASSERT_FALSE(steps_.empty()) << "unexpected dialog " << name;
      // The step is copied before its entry is erased, so it stays valid while it runs.
      auto step = steps_.front();
      steps_.erase(steps_.begin());
      step(dlg);
    });
  }
  // Call this after the dialog functions have returned: leftover steps mean that an expected
  // dialog never opened.
  void expect_all_ended() const {
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(t::modal_faults(), 0);
  }

  // As the user does it: the name field's text replaced by typing.
  static void type_name(HWND dlg, const std::string& text) {
    win::set_focus(win::get_dlg_item(dlg, ID_NAME));
    // From 0 to -1 selects the whole text, so the first letter typed replaces it. An empty text
    // types nothing, hence the Backspace that deletes the selection.
    win::send_dlg_item_message(dlg, ID_NAME, win::EM_SETSEL, 0, -1);
    if (text.empty()) t::key(win::VK_BACK);
    else t::type(text);
  }
  static void press(HWND dlg, int id) { t::click(win::get_dlg_item(dlg, id)); }
  // Enter presses the default button, OK, so the dialog may have ended when this returns;
  // still_open() tells which.
  static void enter(HWND dlg, const std::string& text) {
    type_name(dlg, text);
    t::key(win::VK_RETURN);
  }
  // An ended dialog is hidden until its handler returns.
  static bool still_open(HWND dlg) { return win::is_window_visible(dlg); }
  static std::string name(HWND dlg) { return win::get_dlg_item_text(dlg, ID_NAME); }
  static std::string shown_dir(HWND dlg) { return win::get_dlg_item_text(dlg, ID_DIR_TEXT); }
  static bool ok_enabled(HWND dlg) { return win::is_window_enabled(win::get_dlg_item(dlg, win::IDOK)); }
  // Selects the entries one after another, since dlg_dir_select reads only the selected one.
  // Directories come back with a trailing "/". Selecting by message does not count as a click, so
  // the name field keeps its text.
  static std::vector<std::string> items(HWND dlg, int id) {
    std::vector<std::string> out;
    const auto n = win::send_dlg_item_message(dlg, id, win::LB_GETCOUNT);
    for (int i = 0; i < n; ++i) {
      win::send_dlg_item_message(dlg, id, win::LB_SETCURSEL, static_cast<win::WPARAM>(i));
      out.push_back(win::dlg_dir_select(dlg, id));
    }
    // An index of -1 removes the selection, so the walk leaves no entry picked.
    win::send_dlg_item_message(dlg, id, win::LB_SETCURSEL, static_cast<win::WPARAM>(-1));
    return out;
  }
  // Compares exactly, case and trailing "/" included. A missing entry fails the test and gives -1.
  static int index_of(HWND dlg, int id, const std::string& entry) {
    const auto all = items(dlg, id);
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i] == entry) return static_cast<int>(i);
    ADD_FAILURE() << "no entry " << entry;
    return -1;
  }
  static void double_click(HWND dlg, int id, const std::string& entry) {
    t::double_click_item(win::get_dlg_item(dlg, id), index_of(dlg, id, entry));
  }
  static void cancel() { t::key(win::VK_ESCAPE); }

  // The scratch directory with links resolved; at() builds its paths from it, and TearDown removes
  // it with all it holds.
  std::string dir_;
  std::vector<std::function<void(HWND)>> steps_;
  // Template names in the order the dialogs opened, the unexpected ones included.
  std::vector<std::string> templates_;
};

TEST_F(FileDialogTest, OkIsEnabledExactlyWhileTheNameFieldHoldsText) {
  drive({[](HWND dlg) {
           EXPECT_EQ(name(dlg), "*.SNG");
           EXPECT_TRUE(ok_enabled(dlg));
           // The button must follow the text at once in both directions, not only when the dialog
           // opens.
           type_name(dlg, "");
           EXPECT_FALSE(ok_enabled(dlg));
           t::key(win::VK_RETURN);  // Enter on the disabled OK does nothing
           EXPECT_TRUE(still_open(dlg));
           type_name(dlg, "a");
           EXPECT_TRUE(ok_enabled(dlg));
           cancel();
         },
         [](HWND dlg) {  // a save dialog for an untitled song starts disabled
           EXPECT_EQ(win::get_window_text(dlg), "Save Song or MIDI File");
           EXPECT_EQ(name(dlg), "");
           EXPECT_FALSE(ok_enabled(dlg));
           cancel();
         }});
  EXPECT_FALSE(song_open_dialog({}));
  EXPECT_FALSE(song_save_dialog({}, ""));
  expect_all_ended();
  // Opening and saving a song use the same template; only the title and the starting name differ.
  EXPECT_EQ(templates_, (std::vector<std::string>{"SONGOPEN", "SONGOPEN"}));
}

TEST_F(FileDialogTest, KeysReachEveryControl) {
  touch("a.mid");
  drive({[](HWND dlg) {
    // Looks up the focus anew on each call, so it can be asked after every key.
    const auto focus = [] { return win::get_dlg_ctrl_id(win::get_focus()); };
    EXPECT_EQ(focus(), ID_NAME);
    t::key(win::VK_TAB);
    EXPECT_EQ(focus(), ID_FILES);
    t::key(win::VK_TAB);
    EXPECT_EQ(focus(), ID_DIRS);
    t::key(win::VK_TAB);
    EXPECT_EQ(focus(), ID_SONG);
    // Switches the default extension to ".MID" as well, without which the "a" typed at the end
    // would not find a.mid.
    t::key('M', t::ALT);
    EXPECT_EQ(win::is_dlg_button_checked(dlg, ID_MIDI), win::BST_CHECKED);
    EXPECT_EQ(name(dlg), "*.MID");
    t::key('F', t::ALT);
    EXPECT_EQ(focus(), ID_FILES);
    t::key('D', t::ALT);
    EXPECT_EQ(focus(), ID_DIRS);
    t::key('N', t::ALT);
    EXPECT_EQ(focus(), ID_NAME);
    type_name(dlg, "a");
    t::key(win::VK_RETURN);  // the default button: OK
  }});
  const auto choice = song_open_dialog({});
  expect_all_ended();
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->name, "a.mid");  // ".MID" in lower case, as the file has it
}

TEST_F(FileDialogTest, AWildcardRefillsTheListAndMayNameADirectory) {
  touch("a.sng");
  touch("b.MID");
  fs::create_directory(at("sub"));
  std::ofstream(at("sub/c.mid")) << "x";
  drive({[&](HWND dlg) {
    // The pattern is "*.SNG" and the file ends in ".sng": matching ignores case.
    EXPECT_EQ(items(dlg, ID_FILES), std::vector<std::string>{"a.sng"});
    enter(dlg, "*.MID");
    EXPECT_TRUE(still_open(dlg));
    EXPECT_EQ(items(dlg, ID_FILES), std::vector<std::string>{"b.MID"});
    EXPECT_EQ(name(dlg), "*.SNG");  // the default pattern again
    EXPECT_EQ(song_dir, dir_);

    // The part before the last "/" is entered as a directory and the rest filters its files, so
    // song_dir moves along with the dialog.
    enter(dlg, "sub/*.mid");
    EXPECT_EQ(shown_dir(dlg), at("sub"));
    EXPECT_EQ(items(dlg, ID_FILES), std::vector<std::string>{"c.mid"});
    EXPECT_EQ(song_dir, at("sub"));

    // Earlier steps may have beeped, so only the difference is checked.
    const int beeps = t::beep_count();
    enter(dlg, "nowhere/*.SNG");  // no such directory: nothing moves
    EXPECT_EQ(t::beep_count(), beeps + 1);
    EXPECT_EQ(shown_dir(dlg), at("sub"));
    // A refused entry stays in the field for the user to correct, whereas an accepted wildcard is
    // replaced by the default pattern.
    EXPECT_EQ(name(dlg), "nowhere/*.SNG");
    EXPECT_EQ(items(dlg, ID_FILES), std::vector<std::string>{"c.mid"});
    cancel();
  }});
  EXPECT_FALSE(song_open_dialog({}));
  expect_all_ended();
}

TEST_F(FileDialogTest, DirectoriesAreEnteredByDoubleClickAndTheStaticFollows) {
  fs::create_directories(at("sub/deeper"));
  std::ofstream(at("sub/in.sng")) << "x";
  touch("top.sng");
  drive({[&](HWND dlg) {
    EXPECT_EQ(shown_dir(dlg), dir_);
    EXPECT_EQ(items(dlg, ID_DIRS), (std::vector<std::string>{"../", "sub/"}));
    // A real click, unlike the selection in items(): it puts the directory and the default pattern
    // in the name field but does not enter the directory.
    t::select_item(win::get_dlg_item(dlg, ID_DIRS), index_of(dlg, ID_DIRS, "sub/"));
    EXPECT_EQ(name(dlg), "sub/*.SNG");  // a click only names it
    EXPECT_EQ(shown_dir(dlg), dir_);

    double_click(dlg, ID_DIRS, "sub/");
    EXPECT_EQ(shown_dir(dlg), at("sub"));
    EXPECT_EQ(items(dlg, ID_DIRS), (std::vector<std::string>{"../", "deeper/"}));
    EXPECT_EQ(items(dlg, ID_FILES), std::vector<std::string>{"in.sng"});
    EXPECT_EQ(name(dlg), "*.SNG");
    // song_dir is already moved while the dialog is open, not when it ends.
    EXPECT_EQ(song_dir, at("sub"));

    double_click(dlg, ID_DIRS, "../");
    EXPECT_EQ(shown_dir(dlg), dir_);
    EXPECT_EQ(items(dlg, ID_FILES), std::vector<std::string>{"top.sng"});
    // Going up with "../" moves song_dir back too.
    EXPECT_EQ(song_dir, dir_);

    // A click on a file names it, a double click takes it.
    t::select_item(win::get_dlg_item(dlg, ID_FILES), 0);
    EXPECT_EQ(name(dlg), "top.sng");
    double_click(dlg, ID_FILES, "top.sng");
  }});
  const auto choice = song_open_dialog({});
  expect_all_ended();
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->name, "top.sng");
  EXPECT_EQ(choice->path, at("top.sng"));
}

// A name is tried as typed, then with the default extension of the chosen format, then with that
// extension in lower case. When none is a file, the dialog beeps and stays open with the text
// unchanged.
TEST_F(FileDialogTest, OpenAppendsTheDefaultExtensionWhenTheNameIsMissing) {
  for (const char* f : {"song.SNG", "tune.MID", "low.sng", "plain", "a.txt"}) touch(f);
  const struct {
    bool midi;          // the MIDI File button pressed first
    const char* typed;
    const char* chosen; // nullptr: beep, the dialog stays open
  } cases[] = {
      {false, "song", "song.SNG"},
      {true, "tune", "tune.MID"},
      {false, "tune", nullptr},      // "tune.SNG" does not exist
      {false, "low", "low.sng"},     // the extension in lower case as well
      {false, "plain", "plain"},     // an existing name is taken as it is
      {false, "a.txt2", nullptr},    // "a.txt2.SNG": a second extension, not there
      {false, "sub", nullptr},
      {false, dir_.c_str(), nullptr}, // a directory is not a file
  };
  for (const auto& c : cases) {
    // Each case expects exactly one beep or none from its own dialog, so the count starts again.
    t::reset_records();
    bool stayed = false;
    drive({[&](HWND dlg) {
      // Has to come before the typing, because the button overwrites the name field with "*.MID".
      if (c.midi) press(dlg, ID_MIDI);
      enter(dlg, c.typed);
      // Must be read here, while the handler is still running; once the call returns, the dialog
      // is gone.
      stayed = still_open(dlg);
      if (stayed) {
        EXPECT_EQ(name(dlg), c.typed);  // the text unchanged
        cancel();
      }
    }});
    const auto choice = song_open_dialog({});
    expect_all_ended();
    if (!c.chosen) {
      EXPECT_TRUE(stayed) << c.typed;
      EXPECT_EQ(t::beep_count(), 1) << c.typed;
      EXPECT_FALSE(choice);
      continue;
    }
    ASSERT_TRUE(choice) << c.typed;
    EXPECT_EQ(choice->name, c.chosen);
    // The name carries the extension that was found, and the path is the full one.
    EXPECT_EQ(choice->path, at(c.chosen));
    EXPECT_TRUE(choice->exists);
  }
}

TEST_F(FileDialogTest, FormatButtonsSwitchThePatternAndTheDefaultExtension) {
  touch("a.sng");
  touch("b.mid");
  touch("new.MID");
  drive({[&](HWND dlg) {
    EXPECT_EQ(win::is_dlg_button_checked(dlg, ID_SONG), win::BST_CHECKED);
    press(dlg, ID_MIDI);
    EXPECT_EQ(win::is_dlg_button_checked(dlg, ID_MIDI), win::BST_CHECKED);
    EXPECT_EQ(win::is_dlg_button_checked(dlg, ID_SONG), win::BST_UNCHECKED);
    EXPECT_EQ(name(dlg), "*.MID");
    EXPECT_EQ(items(dlg, ID_FILES), (std::vector<std::string>{"b.mid", "new.MID"}));
    // The default pattern follows: a directory click now offers "*.MID".
    fs::create_directory(at("d"));
    // The directory was made while the dialog was open. Entering a wildcard reads the disk again,
    // which brings "d/" into the list.
    enter(dlg, "*.MID");
    t::select_item(win::get_dlg_item(dlg, ID_DIRS), index_of(dlg, ID_DIRS, "d/"));
    EXPECT_EQ(name(dlg), "d/*.MID");
    // Switching back restores the pattern and also refills the list.
    press(dlg, ID_SONG);
    EXPECT_EQ(name(dlg), "*.SNG");
    EXPECT_EQ(items(dlg, ID_FILES), std::vector<std::string>{"a.sng"});
    cancel();
  },
         [&](HWND dlg) {  // the save dialog of a MIDI-named song starts on MIDI
           EXPECT_EQ(win::is_dlg_button_checked(dlg, ID_MIDI), win::BST_CHECKED);
           EXPECT_EQ(items(dlg, ID_FILES), (std::vector<std::string>{"b.mid", "new.MID"}));
           EXPECT_EQ(name(dlg), "OLD.MID");
           // The dialog started on MIDI because of the name it was given, so "fresh" becomes
           // fresh.MID although no button was pressed.
           enter(dlg, "fresh");
         }});
  EXPECT_FALSE(song_open_dialog({}));
  const auto choice = song_save_dialog({}, "OLD.MID");
  expect_all_ended();
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->name, "fresh.MID");
  // The dialog has created the file by now; exists tells how things stood before that.
  EXPECT_FALSE(choice->exists);
}

TEST_F(FileDialogTest, SaveSaysWhetherTheFileExistedAndCreatesANewOneEmpty) {
  touch("old.SNG", "keep me");
  fs::create_directory(at("sub"));
  fs::create_directory(at("dir.SNG"));
  const struct {
    const char* typed;
    const char* chosen;  // nullptr: beep, the dialog stays open
    bool existed;
  } cases[] = {
      {"old.SNG", "old.SNG", true},
      {"new", "new.SNG", false},           // the default extension, created at once
      {"sub/deep", "deep.SNG", false},     // the chosen name is the file's own
      {"with.ext", "with.ext", false},     // a name with a "." keeps it
      {"missing/x", nullptr, false},       // no such directory
      {"sub/", nullptr, false},            // no file part
      {"dir.SNG", nullptr, false},         // a directory
  };
  for (const auto& c : cases) {
    t::reset_records();
    drive({[&](HWND dlg) {
      enter(dlg, c.typed);
      // A refused name leaves the dialog open, and it has to be ended for the call to return.
      if (still_open(dlg)) cancel();
    }});
    const auto choice = song_save_dialog({}, "");
    expect_all_ended();
    if (!c.chosen) {
      EXPECT_FALSE(choice) << c.typed;
      EXPECT_EQ(t::beep_count(), 1) << c.typed;
      continue;
    }
    ASSERT_TRUE(choice) << c.typed;
    EXPECT_EQ(choice->name, c.chosen);
    EXPECT_EQ(choice->exists, c.existed) << c.typed;
    EXPECT_TRUE(fs::is_regular_file(choice->path)) << choice->path;
    // "keep me" is 7 bytes. Choosing an existing file must not empty it, since the user may still
    // decline to replace it; a new one has no bytes yet.
    EXPECT_EQ(fs::file_size(choice->path), c.existed ? 7u : 0u);  // "keep me" untouched
  }
  EXPECT_TRUE(fs::exists(at("sub/deep.SNG")));
  // Refusing "missing/x" must not create the directory on the way.
  EXPECT_FALSE(fs::exists(at("missing")));
}

TEST_F(FileDialogTest, AFileThatCannotBeWrittenIsRefused) {
  // Permission bits do not stop root, so the file would be writable and the test could not show a
  // refusal.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes every file";
  touch("locked.SNG");
  // Replaces the whole mode, leaving the owner read access only.
  fs::permissions(at("locked.SNG"), fs::perms::owner_read);
  drive({[&](HWND dlg) {
    enter(dlg, "locked.SNG");
    EXPECT_TRUE(still_open(dlg));
    cancel();
  }});
  EXPECT_FALSE(song_save_dialog({}, ""));
  EXPECT_EQ(t::beep_count(), 1);
}

TEST_F(FileDialogTest, TheStartDirectoryIsKeptBetweenCallsAndEachCallerHasItsOwn) {
  fs::create_directories(at("songs"));
  fs::create_directories(at("setups"));
  std::ofstream(at("songs/a.sng")) << "x";
  // The caller's own directory: the dialog starts there and writes its moves back to this string.
  std::string setup_dir = at("setups");
  drive({[&](HWND dlg) {
           double_click(dlg, ID_DIRS, "songs/");
           cancel();
         },
         [&](HWND dlg) {
           EXPECT_EQ(shown_dir(dlg), at("songs"));
           // The ".." is part of a file name here and is no move, so the next dialog starts in
           // "songs" again.
           enter(dlg, "../songs/a");  // choosing a file moves nothing
         },
         [&](HWND dlg) {
           EXPECT_EQ(shown_dir(dlg), at("songs"));
           cancel();
         },
         [&](HWND dlg) {
           EXPECT_EQ(win::get_window_text(dlg), "Open Configuration File");
           EXPECT_EQ(shown_dir(dlg), at("setups"));
           EXPECT_EQ(name(dlg), "*.CFG");
           double_click(dlg, ID_DIRS, "../");
           cancel();
         }});
  EXPECT_FALSE(song_open_dialog({}));
  EXPECT_EQ(song_dir, at("songs"));  // a cancelled dialog keeps the move
  const auto choice = song_open_dialog({});
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->name, "../songs/a.sng");  // as typed, with its extension
  // The path has the ".." resolved, while the name above stays as it was typed.
  EXPECT_EQ(choice->path, at("songs/a.sng"));
  EXPECT_EQ(song_dir, at("songs"));
  EXPECT_FALSE(song_open_dialog({}));
  EXPECT_FALSE(file_open_dialog({}, "*.CFG", "Open Configuration File", setup_dir));
  expect_all_ended();
  // The last step went up from "setups", which changes this string and leaves song_dir alone.
  EXPECT_EQ(setup_dir, dir_);
  EXPECT_EQ(song_dir, at("songs"));
  // The general dialogs use a template of their own, other than that of the songs.
  EXPECT_EQ(templates_.back(), "FILEOPEN");
}

TEST_F(FileDialogTest, AStartDirectoryThatIsGoneFallsBackToTheWorkingDirectory) {
  // This directory was never created, as if it had been removed since the last dialog.
  song_dir = at("gone");
  drive({[&](HWND dlg) {
    EXPECT_EQ(shown_dir(dlg), fs::current_path().string());
    cancel();
  }});
  EXPECT_FALSE(song_open_dialog({}));
  expect_all_ended();
}

TEST_F(FileDialogTest, NamesWithSpacesAndBeyondAsciiWork) {
  fs::create_directory(at("my songs"));
  std::ofstream(at("my songs/Lied für dich.sng")) << "x";
  drive({[&](HWND dlg) {
           // Entering the directory also sets song_dir, and the save dialog below starts from
           // there without moving.
           double_click(dlg, ID_DIRS, "my songs/");
           EXPECT_EQ(shown_dir(dlg), at("my songs"));
           double_click(dlg, ID_FILES, "Lied für dich.sng");
         },
         [&](HWND dlg) { enter(dlg, "Ünïcode 日本"); }});
  const auto opened = song_open_dialog({});
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->path, at("my songs/Lied für dich.sng"));
  // The default extension comes from the pattern: "*.LAY" adds ".LAY" to the name typed.
  const auto saved = file_save_dialog({}, "*.LAY", "Save Screen Layout", "", song_dir);
  expect_all_ended();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->name, "Ünïcode 日本.LAY");
  EXPECT_EQ(saved->path, at("my songs/Ünïcode 日本.LAY"));
  EXPECT_TRUE(fs::exists(saved->path));
}

// The File commands reach the dialogs through DialogFileHost: Save As
// creates the file, writes the song and retitles it; Open reads it back;
// Save As onto it again asks before replacing.
TEST_F(FileDialogTest, TheFileCommandsRunTheDialogs) {
  DialogFileHost host;
  install_file_host(&host);
  // An unusual tempo marks this song, so that reading it back can be told from leaving the current
  // one in place.
  seqinfo.tempo = 99;
  set_start_tempo(99);
  drive({[](HWND dlg) {
           EXPECT_EQ(win::get_window_text(dlg), "Save Song or MIDI File");
           enter(dlg, "first take");
         },
         [](HWND dlg) { double_click(dlg, ID_FILES, "first take.SNG"); },
         [](HWND dlg) {
           EXPECT_EQ(name(dlg), "first take.SNG");
           t::key(win::VK_RETURN);
         }});
  ASSERT_TRUE(file_save_as());
  EXPECT_EQ(current_song_path, at("first take.SNG"));
  // The name for display is in capitals, while the path keeps the case on disk.
  EXPECT_EQ(current_song_name, "FIRST TAKE.SNG");
  // The dialog creates the file empty, so a size above 0 shows that the command wrote the song
  // into it.
  EXPECT_GT(fs::file_size(at("first take.SNG")), 0u);

  // Differs from what was saved, so a 99 after opening can only come from the file.
  seqinfo.tempo = 120;
  song_changed = false;
  ASSERT_TRUE(file_open());
  EXPECT_EQ(seqinfo.tempo, 99);

  // Clears what the earlier commands may have reported, so the single report below belongs to this
  // save.
  recorded_reports().reports.clear();
  EXPECT_FALSE(file_save_as());  // the recording reporter does not answer Yes
  ASSERT_EQ(recorded_reports().reports.size(), 1u);
  EXPECT_EQ(recorded_reports().reports[0].text, "Replace existing FIRST TAKE.SNG");
  expect_all_ended();
}

}  // namespace
}  // namespace orv::test

// The message helpers and the model's reports shown as message boxes
// (recorded, not blocking), the file error table, the window titles and
// the wait cursor.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "files/loadfile.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/messages.h"
#include "song/storage.h"
#include "song/seq.h"
#include "tests/shell/shell_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::UINT;

// The style expected of the file error and internal error boxes. The ordinary messages are
// expected with plain MB_OK.
constexpr UINT kAlarm = win::MB_OK | win::MB_SYSTEMMODAL | win::MB_ICONEXCLAMATION;

// Routes the model's reports into recorded message boxes for the length of one test, and starts
// and ends each test with an untitled song, since the song's file name is global state that would
// otherwise reach the next test.
class MessagesTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    install_reporter(&boxes_);
    make_untitled();
  }
  // The reporter is uninstalled while boxes_ still exists. Leaving it installed would keep a
  // pointer to a member that dies with the fixture.
  void TearDown() override {
    install_reporter(nullptr);
    make_untitled();
    ShellTest::TearDown();
  }
  // Needs at least one recorded box, because back() on an empty list is undefined. Check the size
  // first where a box might be missing.
  static const t::MessageBoxRecord& last_box() { return t::message_boxes().back(); }

  // Installed by address in SetUp, so it has to live until TearDown uninstalls it.
  BoxReporter boxes_;
};

// Two ways for an open to fail, each giving exactly one box. A regular file used as a directory
// yields ENOTDIR, which the table words as "Path not found"; a plain missing file yields ENOENT
// and its own text.
TEST_F(MessagesTest, AFailedOpenShowsTheFileErrorWithTheFullPath) {
  const std::string path = "/etc/passwd/missing song.SNG";  // a file where a directory should be
  EXPECT_FALSE(load_song_file(path));
  ASSERT_EQ(t::message_boxes().size(), 1u);
  EXPECT_EQ(last_box().text, "Path not found: " + path);
  // Clears the first box so that the size check below counts only the second failure.
  t::reset_records();

  const std::string missing = "/tmp/orvanta-no-such-song.SNG";
  EXPECT_FALSE(load_song_file(missing));
  ASSERT_EQ(t::message_boxes().size(), 1u);
  EXPECT_EQ(last_box().text, "No such file or directory: " + missing);
  EXPECT_EQ(last_box().caption, "File Error");
  EXPECT_EQ(last_box().style, kAlarm);
}

// Every kind of report the model makes, as its box shows it.
TEST_F(MessagesTest, TheModelsReportsShowTheirBoxes) {
  // The two lists differ only in the end marker. The one without it is what makes merge_events
  // refuse and report.
  const std::vector<EVENT> good = {controller(0, 1, 1), end_marker(480)};
  const std::vector<EVENT> bad = {controller(0, 1, 1)};
  EXPECT_FALSE(merge_events(bad, good));  // the model's own check, edit line 366
  internal_error("edit", 414);
  assertion_failed("event != 0", "edit", 312);
  message_box(17);
  out_of_memory();
  Report warning;
  warning.kind = ReportKind::Warning;
  warning.id = 46;
  // Goes through the installed reporter directly, as a Report filled in by hand. Its box differs
  // from the others in having an empty caption and an OK/Cancel pair.
  reporter().show(warning);
  ask_question("Replace existing A.SNG", Buttons::YesNo);
  // The box text is the message, a newline, the path, then a colon and the error's text. When the
  // error is 0 and a track is given, as in the third call, the path is followed by ", track 3"
  // instead.
  file_message_box(MSG_WRITE_FAILED, "/songs/A.SNG", ENOSPC);
  file_message_box(MSG_CANT_OPEN_FILE, "/songs/B.MID", ENOENT);
  file_message_box(MSG_TOO_MANY_EVENTS, "/songs/C.MID", 0, 3);
  // With number 0 the given text is shown by itself.
  message_box(0, "Take continued on tracks 2 and 3.");

  // One row per box, in the order of the calls above. A report added or moved there needs its row
  // added or moved here.
  const struct {
    const char* text;
    const char* caption;
    UINT style;
  } expected[] = {
      {"FILE: edit, LINE: 366", "Orvanta Internal Error", kAlarm},
      {"FILE: edit, LINE: 414", "Orvanta Internal Error", kAlarm},
      {"Exp: event != 0 FILE: edit, LINE: 312", "Orvanta Internal Error", kAlarm},
      {"Out of Range.", "Orvanta", win::MB_OK},
      {"Out of Memory", "Orvanta", win::MB_OK},
      {"Warning... Multiple regions selected. Only editing first region.", "", win::MB_OKCANCEL},
      {"Replace existing A.SNG", "Orvanta", win::MB_YESNO | win::MB_ICONQUESTION},
      {"Problem writing to file. Disk may be full.\n/songs/A.SNG: No space left on device", "Orvanta", win::MB_OK},
      {"Can't Open File\n/songs/B.MID: No such file or directory", "Orvanta", win::MB_OK},
      {"Too many events.\n/songs/C.MID, track 3", "Orvanta", win::MB_OK},
      {"Take continued on tracks 2 and 3.", "Orvanta", win::MB_OK},
  };
  const auto& boxes = t::message_boxes();
  // Must be an ASSERT: the loop runs to boxes.size() and indexes expected with it, so a surplus
  // box would read past the end of the array.
  ASSERT_EQ(boxes.size(), std::size(expected));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].text, expected[i].text);
    EXPECT_EQ(boxes[i].caption, expected[i].caption) << expected[i].text;
    EXPECT_EQ(boxes[i].style, expected[i].style) << expected[i].text;
  }
}

// Entry 20 is longer than 79 characters and is shown whole.
TEST_F(MessagesTest, MessagesByNumberAreShownWhole) {
  EXPECT_EQ(message_text(20),
            "Another program already owns the tempo map. This program's tempo map is being ignored.");
  EXPECT_EQ(message_text(7), "Not a valid song file.");
  // A number without a string gives an empty text rather than an error.
  EXPECT_EQ(message_text(9), "");  // no such string
}

// Yes saves first; a save that fails answers Cancel so the caller keeps
// the song. The save goes to a directory that does not exist.
TEST_F(MessagesTest, TheNamedSaveQuestionCancelsWhenTheSaveFails) {
  const struct {
    int reply;
    const char* song_path;  // empty: untitled, and the save dialog is cancelled
    int result;
  } cases[] = {
      {win::IDYES, "/nonexistent-orvanta/x.SNG", win::IDCANCEL},
      {win::IDYES, "", win::IDCANCEL},
      {win::IDNO, "/nonexistent-orvanta/x.SNG", win::IDNO},
      {win::IDCANCEL, "/nonexistent-orvanta/x.SNG", win::IDCANCEL},
  };
  // Each case clears the records first, so front() is this case's question and the size counts
  // only its boxes.
  for (const auto& c : cases) {
    t::reset_records();
    set_song_file(c.song_path, "X.SNG");
    t::script_replies({c.reply});
    // The first character of song_path tells a named song from an untitled one. An empty path
    // passes an empty name, and the question must then say "(untitled)".
    EXPECT_EQ(ask_save_changes({}, *c.song_path ? "X.SNG" : ""), c.result) << c.reply;
    ASSERT_FALSE(t::message_boxes().empty());
    const auto& question = t::message_boxes().front();
    EXPECT_EQ(question.text, *c.song_path ? "Save current changes: X.SNG" : "Save current changes: (untitled)");
    EXPECT_EQ(question.caption, "Orvanta");
    EXPECT_EQ(question.style, win::MB_YESNOCANCEL | win::MB_ICONQUESTION);
    // Only a Yes tries to save, and the failed save says why.
    EXPECT_EQ(t::message_boxes().size(), c.reply == win::IDYES && *c.song_path ? 2u : 1u);
  }
}

// The counterpart of the failing save: the path is writable, so Yes is passed on to the caller,
// and the single box shows that a successful save reports nothing.
TEST_F(MessagesTest, TheNamedSaveQuestionAnswersYesWhenTheSaveWorks) {
  const std::string path = ::testing::TempDir() + "orvanta-named-save.SNG";
  set_song_file(path, "NAMED-SAVE.SNG");
  // Set beforehand so that finding it false afterwards proves the save cleared it.
  song_changed = true;
  t::script_replies({win::IDYES});
  EXPECT_EQ(ask_save_changes({}, "NAMED-SAVE.SNG"), win::IDYES);
  EXPECT_FALSE(song_changed);
  EXPECT_EQ(t::message_boxes().size(), 1u);
  // The results of both removals are ignored, so a name that is not there does not fail the test.
  std::remove(path.c_str());
  std::remove((::testing::TempDir() + "orvanta-named-save.TXT").c_str());
}

TEST_F(MessagesTest, ConfirmationAsksAreYouSure) {
  t::script_replies({win::IDNO});
  EXPECT_EQ(confirm({}), win::IDNO);
  EXPECT_EQ(last_box().text, "Are You Sure?");
  EXPECT_EQ(last_box().caption, "Warning");
  EXPECT_EQ(last_box().style, win::MB_YESNO | win::MB_ICONQUESTION);
}

// Several system errors share one code: ENOTDIR, ENAMETOOLONG and ELOOP all become 3. An error
// outside the table gets code -1 and the system's wording, so those last rows depend on the
// platform's own text. Zero is no error, yet it still yields a text, "Error 0".
TEST(FileErrors, ErrnoMapsOntoTheTableOrTheSystemsText) {
  const struct {
    int os_error;
    int code;
    const char* text;
  } cases[] = {
      {0, 0, "Error 0"},
      {ENOENT, 2, "No such file or directory"},
      {ENOTDIR, 3, "Path not found"},
      {ENAMETOOLONG, 3, "Path not found"},
      {ELOOP, 3, "Path not found"},
      {EMFILE, 4, "Too many open files"},
      {ENFILE, 4, "Too many open files"},
      {EACCES, 5, "Permission denied"},
      {EPERM, 5, "Permission denied"},
      {EROFS, 5, "Permission denied"},
      {EISDIR, 5, "Permission denied"},
      {EBADF, 6, "Bad file number"},
      {ENOMEM, 8, "Not enough memory"},
      {ENXIO, 15, "No such device"},
      {EINVAL, 19, "Invalid argument"},
      {E2BIG, 20, "Arg list too big"},
      {ENOEXEC, 21, "Exec format error"},
      {EXDEV, 22, "Cross-device link"},
      {ERANGE, 34, "Result too large"},
      {EEXIST, 35, "File already exists"},
      // Beyond the table: the system's own words rather than an empty text.
      {ENOSPC, -1, "No space left on device"},
      {EIO, -1, "Input/output error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_error_code(c.os_error), c.code) << c.text;
    EXPECT_EQ(file_error_text(c.os_error), c.text);
  }
}

// Track and channel numbers are padded to two columns, so track 5 leaves two spaces before the
// colon and channel 1 leaves a trailing one. An empty name drops its " : " as well. With the flag
// true the title shrinks to the editor and track, "Controller:3", without channel or name.
TEST(Titles, EditorTitlesAndTheFrameTitle) {
  const struct {
    std::string title;
    const char* expected;
  } cases[] = {
      {editor_title("Note Editor", 5, "Bass", false), "Note Editor : Trk 5  : Bass"},
      {editor_title("Note Editor", 12, "", false), "Note Editor : Trk 12"},
      {editor_title("Note Editor", 5, "Bass", true), "Note Editor:5"},
      {editor_title("Controller", 3, 10, "Pads", false), "Controller : Trk 3  Ch 10 : Pads"},
      {editor_title("Controller", 64, 1, "", false), "Controller : Trk 64 Ch 1 "},
      {editor_title("Controller", 3, 10, "Pads", true), "Controller:3"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.title, c.expected);
  make_untitled();
  EXPECT_EQ(frame_title(), "Orvanta - (untitled)");
  // The frame title shows the second argument, the bare name, and not the path.
  set_song_file("/x/SONG.SNG", "SONG.SNG");
  EXPECT_EQ(frame_title(), "Orvanta - SONG.SNG");
  // There is no fixture here to reset the song's name, so the test puts it back itself.
  make_untitled();
}

win::LRESULT plain_proc(win::HWND h, UINT msg, win::WPARAM wp, win::LPARAM lp) {
  return win::def_window_proc(h, msg, wp, lp);
}

// The frame must be active before the WaitCursor is made, since that is the window it captures.
// The arrow is set explicitly to give a known cursor to compare with once the wait ends.
TEST_F(MessagesTest, TheWaitCursorNestsAndCapturesTheActiveWindow) {
  win::WNDCLASS cls;
  cls.name = "MessagesTestWindow";
  cls.proc = plain_proc;
  win::register_class(cls);
  const win::HWND frame = win::create_window("MessagesTestWindow", "frame", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE,
                                             0, 0, 200, 100, {});
  win::set_active_window(frame);
  const win::HCURSOR arrow = win::load_cursor(win::IDC_ARROW);
  win::set_cursor(arrow);

  {
    WaitCursor outer;  // as the model brackets a file operation
    EXPECT_EQ(win::get_capture(), frame);
    EXPECT_EQ(win::get_cursor(), win::load_cursor(win::IDC_WAIT));
    // The inner pair takes the depth from 1 to 2 and back to 1. Only the return to 0, when outer
    // leaves its scope, may release the capture and restore the arrow.
    begin_wait_cursor();
    end_wait_cursor();
    EXPECT_EQ(wait_cursor_depth(), 1);
    EXPECT_EQ(win::get_capture(), frame);
    EXPECT_EQ(win::get_cursor(), win::load_cursor(win::IDC_WAIT));
  }
  EXPECT_EQ(wait_cursor_depth(), 0);
  EXPECT_FALSE(win::get_capture());
  EXPECT_EQ(win::get_cursor(), arrow);
  end_wait_cursor();  // unbalanced: nothing happens
  // The depth stops at 0. If it went to -1, the next begin would only bring it back to 0.
  EXPECT_EQ(wait_cursor_depth(), 0);
  win::destroy_window(frame);
}

}  // namespace
}  // namespace orv::test

// Autosave in the running program, on the test clock: when the recovery
// copy is written and removed, and the offer of copies left over at start,
// driven through its dialog.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/port.h"
#include "platform/file/cursor.h"
#include "files/loadfile.h"
#include "files/recovery.h"
#include "platform/window/dialog.h"
#include "shell/autosave.h"
#include "shell/recoverdlg.h"
#include "shell/settings.h"
#include "song/comments.h"
#include "tests/shell/frame_fixture.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
namespace t = win::testing;
using win::HWND;

const std::string DEMO = std::string(ORV_TEST_DIR) + "/../../resources/demo/DEMO.SNG";
constexpr std::uint64_t kMinute = 60 * 1000;

std::vector<std::uint8_t> bytes_of_song() {
  MemorySink sink;
  write_song(sink);
  return sink.bytes;
}

class AutosaveTest : public FrameTest {
 protected:
  // The program on a copy of the demo song.
  void start_on_demo() {
    fs::copy_file(DEMO, scratch("DEMO.SNG"));
    start(scratch("DEMO.SNG"));
  }

  static void change_song() {
    load_track(9, {note_on(0, 38), note_off(60, 38)}, 480);
    mark_song_changed();
  }

  // Moves the clock on, letting every write that starts end before the
  // next tick, which hears of it.
  void advance(std::uint64_t ms) {
    for (std::uint64_t done = 0; done < ms; done += 100) {
      clock_->advance(std::min<std::uint64_t>(100, ms - done));
      recovery_writer().wait();
    }
  }

  std::string copy_of(const std::string& stem) const {
    return scratch("state/orvanta/recovery/" + stem + "-" + std::to_string(::getpid()) + ".recovery");
  }

  // A copy of the song in memory, as a program that has ended (a child
  // that came and went) wrote it `age` seconds ago.
  static std::string write_left_over_copy(std::int64_t age = 0) {
    RecoverySnapshot s;
    EXPECT_TRUE(take_recovery_snapshot(s));
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    s.program.pid = gone;
    s.program.start = 0;
    s.taken -= age;
    const std::string copy = recovery_copy_path(s);
    EXPECT_TRUE(write_recovery_copy(copy, s).ok());
    return copy;
  }

  static std::vector<std::string> list_lines(HWND dlg) {
    std::vector<std::string> lines;
    const auto n = win::send_dlg_item_message(dlg, 100, win::LB_GETCOUNT);
    for (win::LRESULT i = 0; i < n; ++i) {
      char text[512] = {};
      win::send_dlg_item_message(dlg, 100, win::LB_GETTEXT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(text));
      lines.emplace_back(text);
    }
    return lines;
  }

  std::vector<std::string> notices() const {
    std::vector<std::string> texts;
    for (const std::string& text : box_texts())
      if (text.find("recovery copy") != std::string::npos) texts.push_back(text);
    return texts;
  }
};

// An edited song gets its copy one interval after the change, not before;
// the same song is not written again; Save removes the copy.
TEST_F(AutosaveTest, AnEditedSongGetsACopyWithinOneInterval) {
  start_on_demo();
  EXPECT_EQ(autosave_minutes(), 1);
  advance(2 * kMinute);
  EXPECT_FALSE(fs::exists(copy_of("DEMO")));  // nothing changed

  change_song();
  advance(kMinute - 100);
  EXPECT_FALSE(fs::exists(copy_of("DEMO")));
  advance(100);
  ASSERT_TRUE(fs::exists(copy_of("DEMO")));
  const auto copies = list_recovery_copies(WhichCopies::All);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_FALSE(copies[0].damaged);
  EXPECT_EQ(copies[0].song_path, fs::canonical(scratch("DEMO.SNG")).string());

  struct stat first, again;
  ASSERT_EQ(::stat(copy_of("DEMO").c_str(), &first), 0);
  advance(2 * kMinute);
  ASSERT_EQ(::stat(copy_of("DEMO").c_str(), &again), 0);
  EXPECT_EQ(first.st_ino, again.st_ino);
  change_song();
  load_track(10, {note_on(0, 40), note_off(60, 40)}, 480);
  advance(kMinute);
  ASSERT_EQ(::stat(copy_of("DEMO").c_str(), &again), 0);
  EXPECT_NE(first.st_ino, again.st_ino);

  command(102);
  EXPECT_FALSE(song_changed);
  EXPECT_FALSE(fs::exists(copy_of("DEMO")));
  advance(2 * kMinute);
  EXPECT_FALSE(fs::exists(copy_of("DEMO")));
  EXPECT_TRUE(t::message_boxes().empty());
}

// While the transport runs no copy is taken; it comes right after the stop.
TEST_F(AutosaveTest, NoCopyWhilePlayingThenOneRightAfterTheStop) {
  start_on_demo();
  change_song();
  win::set_focus(hwnd_trksheet);
  t::key('P');
  ASSERT_TRUE(is_running());
  advance(3 * kMinute);
  EXPECT_FALSE(fs::exists(copy_of("DEMO")));
  t::key('S');
  ASSERT_FALSE(is_running());
  advance(100);
  EXPECT_TRUE(fs::exists(copy_of("DEMO")));
}

// A copy left by a program that is gone is offered at start with its name,
// time and path; a damaged one shows why and cannot be recovered. Recover
// brings the song back unsaved under its own name; the program's own copy
// of it is written at once and the left-over copy goes.
TEST_F(AutosaveTest, TheOfferAtStartRecoversACopyLeftOver) {
  std::strcpy(trkinfo[0].name, "Lost Melody");
  load_track(0, {note_on(0, 60), note_off(240, 60), note_on(480, 62), note_off(720, 62)}, 1920);
  std::strcpy(comments_buffer, "Bridge after the second chorus.");
  set_song_file(scratch("SONG.SNG"), "SONG.SNG");
  const std::string left = write_left_over_copy();
  const auto bytes = bytes_of_song();
  std::vector<char> broken(fs::file_size(left));
  std::ifstream(left, std::ios::binary).read(broken.data(), static_cast<std::streamsize>(broken.size()));
  broken[broken.size() / 2] ^= 0x10;
  const std::string damaged = scratch("state/orvanta/recovery/BROKEN-1.recovery");
  std::ofstream(damaged, std::ios::binary).write(broken.data(), static_cast<std::streamsize>(broken.size()));

  on("RECOVER", [&](HWND dlg) {
    const std::vector<std::string> lines = list_lines(dlg);
    ASSERT_EQ(lines.size(), 2u);
    // Both written in the same second: in the order of their names.
    EXPECT_TRUE(lines[0].starts_with("SONG.SNG (damaged)\t")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("SONG.SNG\t")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("\t" + scratch("SONG.SNG"))) << lines[1];
    const HWND list = win::get_dlg_item(dlg, 100);
    t::select_item(list, 0);
    EXPECT_FALSE(win::is_window_enabled(win::get_dlg_item(dlg, 101)));
    EXPECT_NE(win::get_dlg_item_text(dlg, 103).find("its checksum does not match"), std::string::npos);
    t::select_item(list, 1);
    EXPECT_TRUE(win::is_window_enabled(win::get_dlg_item(dlg, 101)));
    EXPECT_EQ(win::get_dlg_item_text(dlg, 103), "");
    click(dlg, 101);
  });
  start();
  EXPECT_EQ(opened_, std::vector<std::string>{"RECOVER"});
  EXPECT_EQ(bytes_of_song(), bytes);
  EXPECT_STREQ(comments_buffer, "Bridge after the second chorus.");
  EXPECT_EQ(win::get_window_text(frame_), "Orvanta - SONG.SNG");
  EXPECT_TRUE(song_changed);

  // The copy is written on the writer's thread, which a busy machine may
  // not have finished by the first tick; the tick after the write takes
  // its outcome and lets the left-over copy go.
  advance(200);
  EXPECT_TRUE(fs::exists(copy_of("SONG")));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(damaged));

  // Save writes it where it belongs.
  command(102);
  EXPECT_FALSE(fs::exists(copy_of("SONG")));
  ASSERT_TRUE(load_song_file(scratch("SONG.SNG")));
  EXPECT_EQ(bytes_of_song(), bytes);
}

// Discard asks first and removes the copy; Later keeps the rest for the
// next start and leaves the program with its new song. Without copies left
// over, there is no dialog.
TEST_F(AutosaveTest, DiscardAndLaterInTheOffer) {
  make_untitled();
  const std::string untitled = write_left_over_copy(3600);
  set_song_file(scratch("SONG.SNG"), "SONG.SNG");
  const std::string song = write_left_over_copy(60);
  on("RECOVER", [&](HWND dlg) {
    const std::vector<std::string> lines = list_lines(dlg);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("(untitled)\t")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("\t")) << lines[0];
    t::select_item(win::get_dlg_item(dlg, 100), 1);
    t::script_replies({win::IDNO});
    click(dlg, 102);
    EXPECT_EQ(list_lines(dlg).size(), 2u);
    t::script_replies({win::IDYES});
    click(dlg, 102);
    EXPECT_EQ(list_lines(dlg).size(), 1u);
    click(dlg, win::IDCANCEL);
  });
  start();
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_TRUE(fs::exists(untitled));
  EXPECT_FALSE(fs::exists(song));
  EXPECT_EQ(win::get_window_text(frame_), "Orvanta - (untitled)");
  EXPECT_FALSE(song_changed);
  win::destroy_window(frame_);
  t::pump();

  // The copy kept is offered again; once it is discarded, nothing is.
  on("RECOVER", [&](HWND dlg) {
    ASSERT_EQ(list_lines(dlg).size(), 1u);
    t::script_replies({win::IDYES});
    click(dlg, 102);
  });
  start();
  EXPECT_TRUE(fs::is_empty(scratch("state/orvanta/recovery")));
  win::destroy_window(frame_);
  t::pump();
  start();
  EXPECT_EQ(opened_.size(), 2u);
}

// A copy that cannot be written is said once, not at every try, and the
// song is untouched; once the place takes it again, the next tick writes it.
TEST_F(AutosaveTest, AFailedCopyIsSaidOnceAndTriedAgain) {
  start_on_demo();
  fs::create_directories(scratch("state/orvanta"));
  std::ofstream(scratch("state/orvanta/recovery")) << "in the way";
  change_song();
  const auto bytes = bytes_of_song();
  advance(kMinute + 100);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_NE(notices()[0].find(copy_of("DEMO") + ": Not a directory"), std::string::npos) << notices()[0];
  for (int i = 0; i < 5; ++i) advance(100);
  EXPECT_EQ(notices().size(), 1u);
  EXPECT_EQ(bytes_of_song(), bytes);
  EXPECT_TRUE(song_changed);

  fs::remove(scratch("state/orvanta/recovery"));
  advance(100);
  advance(100);
  EXPECT_TRUE(fs::exists(copy_of("DEMO")));
  EXPECT_EQ(notices().size(), 1u);
}

// Options Autosave sets the interval and keeps it in the settings; off
// removes the copy and writes none. A clean exit removes the copy.
TEST_F(AutosaveTest, TheIntervalIsASettingAndACleanExitRemovesTheCopy) {
  start_on_demo();
  on("AUTOSAVE", [](HWND dlg) {
    EXPECT_TRUE(button_checked(dlg, 102));  // 1 minute
    click(dlg, 104);
    click(dlg, win::IDOK);
  });
  command(611);
  EXPECT_EQ(autosave_minutes(), 5);
  EXPECT_EQ(read_setting("autosave"), "5");
  EXPECT_EQ(settings_path(), scratch("config/orvanta/orvanta.conf"));
  change_song();
  advance(4 * kMinute);
  EXPECT_FALSE(fs::exists(copy_of("DEMO")));
  advance(kMinute);
  EXPECT_TRUE(fs::exists(copy_of("DEMO")));

  on("AUTOSAVE", [](HWND dlg) {
    EXPECT_TRUE(button_checked(dlg, 104));
    click(dlg, 101);
    click(dlg, win::IDOK);
  });
  command(611);
  EXPECT_FALSE(fs::exists(copy_of("DEMO")));
  change_song();
  advance(15 * kMinute);
  EXPECT_FALSE(fs::exists(copy_of("DEMO")));

  // Read again at the next start, and kept beside other settings.
  std::ofstream(scratch("config/orvanta/orvanta.conf"), std::ios::app) << "# mine\nother = x\n";
  ASSERT_TRUE(write_setting("autosave", "2"));
  song_changed = false;
  win::destroy_window(frame_);
  t::pump();
  fs::remove(scratch("DEMO.SNG"));
  start_on_demo();
  EXPECT_EQ(autosave_minutes(), 2);
  EXPECT_EQ(read_setting("other"), "x");
  change_song();
  advance(2 * kMinute);
  ASSERT_TRUE(fs::exists(copy_of("DEMO")));
  t::script_replies({win::IDNO});
  win::send_message(frame_, win::WM_CLOSE);
  t::pump();
  EXPECT_FALSE(win::is_window(frame_));
  EXPECT_FALSE(fs::exists(copy_of("DEMO")));
}

}  // namespace
}  // namespace orv::test

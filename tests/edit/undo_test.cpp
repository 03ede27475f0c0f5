// Undo: what the file restores and what it leaves, once; where the file
// lives and how it is protected; and that a failing disk or a damaged file
// never costs the song or the edit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "edit/commands.h"
#include "edit/region.h"
#include "edit/undo.h"
#include "song/conduct.h"
#include "song/sysex.h"
#include "tests/edit/edit_fixture.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using Events = std::vector<EVENT>;

class Undo : public EditingTest {
 protected:
  std::string file() const { return undo_dir_ + "/" + UNDO_FILE_NAME; }
  static std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(Undo, RestoresTheSelectedTracksAndTheConductorOnce) {
  const std::uint8_t bytes[] = {0x7E, 0x7F, 0x09, 0x01};
  EVENT sx = make_event(SYSEX, 50);
  sx.set_sysex_ref(sysex_create(bytes));
  load_track(0, {sx, controller(100, 7, 1)}, kBar);
  load_track(1, {controller(200, 7, 2)}, kBar);
  load_track(2, {controller(300, 7, 3)}, kBar);
  std::strcpy(trkinfo[0].name, "Lead");
  select({0, 1});
  const Events zero = track_events(0), one = track_events(1);
  const int conductor_entries = num_cond;

  ASSERT_EQ(save_undo("Quantize"), 1);
  EXPECT_EQ(undo_menu_name(), "Quantize");
  // The edit: every track changes, and so do a name and the tempo map.
  for (int k = 0; k < 3; ++k) load_track(k, {controller(900, 1, 1)}, bar(2));
  std::strcpy(trkinfo[0].name, "Changed");
  std::strcpy(trkinfo[2].name, "Also");
  ASSERT_EQ(conductor_insert(bar(2), COND_TEMPO, 90), 1);

  ASSERT_EQ(edit_undo(), 1);
  EXPECT_EQ(track_events(1), one);
  ASSERT_EQ(patinfo[0].num_events(), 3u);
  EXPECT_EQ(sysex_bytes(patinfo[0].events[0].sysex_ref()), std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
  // A new chain with the same bytes; otherwise the same events.
  const auto without_chains = [](Events events) {
    for (EVENT& e : events)
      if (e.is_sysex()) e.set_sysex_ref(0);
    return events;
  };
  EXPECT_EQ(without_chains(track_events(0)), without_chains(zero));
  EXPECT_STREQ(trkinfo[0].name, "Lead");
  // Track 3 was not selected when the state was saved: it keeps the edit.
  EXPECT_EQ(track_events(2), (Events{controller(900, 1, 1), end_marker(bar(2))}));
  EXPECT_STREQ(trkinfo[2].name, "Also");
  EXPECT_EQ(num_cond, conductor_entries);
  EXPECT_TRUE(song_changed);
  // Undo right after Undo does nothing.
  EXPECT_EQ(undo_menu_name(), "");
  EXPECT_EQ(edit_undo(), 0);
  EXPECT_STREQ(trkinfo[2].name, "Also");
}

TEST_F(Undo, TheCurrentTrackStaysCurrent) {
  select({0, 3});
  ASSERT_EQ(save_undo("Cut"), 1);
  select_only_track(5);
  ASSERT_EQ(edit_undo(), 1);
  // Tracks 1 and 4 were restored as selected; track 6, current before the
  // undo, is made current again, which selects it alone.
  EXPECT_EQ(curtrack(), 5);
  for (int k = 0; k < MAXTRACKS; ++k) EXPECT_EQ(is_track_selected(k), k == 5) << k;
}

TEST_F(Undo, AFileFromAnEarlierRunIsNeverRead) {
  fs::create_directories(undo_dir_);
  std::ofstream(file()) << "left from before";
  EXPECT_FALSE(undo_available());
  EXPECT_EQ(edit_undo(), 0);
  EXPECT_TRUE(reports().empty());
}

TEST_F(Undo, TheFileIsPrivateAndALinkAtItsNameIsNotFollowed) {
  fs::create_directories(undo_dir_);
  fs::permissions(undo_dir_, fs::perms::all);  // made 0700 again
  const std::string target = fs::path(undo_dir_).parent_path() / "victim";
  std::ofstream(target) << "precious";
  fs::create_symlink(target, file());
  load_track(0, {controller(10, 7, 1)}, kBar);
  select({0});
  ASSERT_EQ(save_undo("Cut"), 1);
  EXPECT_EQ(read_all(target), "precious");
  struct stat st;
  ASSERT_EQ(::lstat(file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat(undo_dir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // Nothing but the file is left in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(undo_dir_), fs::directory_iterator()), 1);
  load_track(0, {}, 0);
  ASSERT_EQ(edit_undo(), 1);
  EXPECT_EQ(track_events(0), (Events{controller(10, 7, 1), end_marker(kBar)}));
}

TEST_F(Undo, ADirectoryThatIsALinkOrNotADirectoryIsRefused) {
  const fs::path parent = fs::path(undo_dir_).parent_path();
  fs::create_directories(parent / "elsewhere");
  fs::create_directory_symlink(parent / "elsewhere", undo_dir_);
  EXPECT_EQ(save_undo("Cut"), 0);
  EXPECT_FALSE(undo_available());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].kind, ReportKind::FileError);
  EXPECT_EQ(reports()[0].path, file());
  EXPECT_TRUE(fs::is_empty(parent / "elsewhere"));
  fs::remove(undo_dir_);
  std::ofstream(undo_dir_) << "a file";
  EXPECT_EQ(save_undo("Cut"), 0);
  EXPECT_EQ(reports().size(), 2u);
  // A directory of someone else's (only root can make one to try).
  fs::remove(undo_dir_);
  fs::create_directory(undo_dir_);
  if (::chown(undo_dir_.c_str(), ::geteuid() + 1, ::getegid()) == 0) {
    EXPECT_EQ(save_undo("Cut"), 0);
    EXPECT_EQ(reports().size(), 3u);
    EXPECT_TRUE(fs::is_empty(undo_dir_));
  }
}

// Sets an environment variable for the test's length.
class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~Env() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(Undo, TheDefaultDirectoryFollowsTheEnvironment) {
  Env runtime("XDG_RUNTIME_DIR", "/run/user/1000");
  Env state("XDG_STATE_HOME", nullptr);
  Env home("HOME", "/home/me");
  EXPECT_EQ(default_undo_directory(), "/run/user/1000/orvanta");
  unsetenv("XDG_RUNTIME_DIR");
  setenv("XDG_STATE_HOME", "/home/me/.state", 1);
  EXPECT_EQ(default_undo_directory(), "/home/me/.state/orvanta");
  setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(default_undo_directory(), "/home/me/.local/state/orvanta");
}

TEST_F(Undo, ADamagedFileChangesNothing) {
  load_track(0, {controller(10, 7, 1), controller(20, 7, 2)}, kBar);
  select({0});
  ASSERT_EQ(save_undo("Cut"), 1);
  load_track(0, {controller(30, 7, 3)}, kBar);
  const Events edited = track_events(0);
  // Cut short in the middle of the track's events.
  ASSERT_EQ(::truncate(file().c_str(), 12288 + 512 + 8), 0);
  EXPECT_EQ(edit_undo(), 0);
  EXPECT_EQ(message_ids(), std::vector<int>{MSG_READ_PROBLEM});
  EXPECT_EQ(track_events(0), edited);
  EXPECT_FALSE(undo_available());
}

TEST_F(Undo, AnotherProgramsFileAtTheNameIsNotRestored) {
  // What another program running at the same time saved last.
  load_track(0, {controller(99, 7, 9)}, kBar);
  select({0});
  ASSERT_EQ(save_undo("Paste"), 1);
  const std::string other = undo_dir_ + "/other";
  fs::copy_file(file(), other);
  discard_undo();
  // This program saves, then the other one puts its file at the name.
  load_track(0, {controller(10, 7, 1)}, kBar);
  ASSERT_EQ(save_undo("Cut"), 1);
  fs::rename(other, file());
  load_track(0, {}, 0);
  ASSERT_EQ(edit_undo(), 1);
  EXPECT_EQ(track_events(0), (Events{controller(10, 7, 1), end_marker(kBar)}));
}

// A disk that fills up while the undo file is written: the file is
// abandoned with one message, no undo is offered, and the edit still runs.
TEST_F(Undo, AFullDiskLeavesTheSongAndTheEditIntact) {
  std::vector<EVENT> many(50000, controller(0, 7, 1));
  patinfo[0].events = many;
  patinfo[0].events.push_back(end_marker(kBar));
  load_track(1, {controller(500, 7, 2)}, kBar);
  select({0, 1});
  const Events before = track_events(0);
  ASSERT_EQ(save_undo("Clear"), 1);
  ASSERT_EQ(edit_cut(), 1);
  ASSERT_EQ(edit_undo(), 1);
  ASSERT_EQ(track_events(0), before);
  ASSERT_EQ(save_undo("Clear"), 1);

  // Files may not grow past 64 KiB from here on.
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const struct rlimit small = {64 * 1024, old.rlim_max};
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int cut = edit_cut();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(cut, 1);
  EXPECT_EQ(message_ids(), std::vector<int>{MSG_WRITE_FAILED});
  EXPECT_FALSE(undo_available());
  EXPECT_EQ(track_events(0), Events{end_marker(kBar)});
  EXPECT_EQ(track_events(1), Events{end_marker(kBar)});
  EXPECT_EQ(clipboard_slot(0).size(), 50000u);
  // No image in part is left at the name, and the next save writes a whole one.
  EXPECT_EQ(fs::file_size(file()), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(undo_dir_), fs::directory_iterator()), 1);
  load_track(1, {controller(600, 7, 3)}, kBar);
  ASSERT_EQ(save_undo("Clear"), 1);
  load_track(1, {}, 0);
  ASSERT_EQ(edit_undo(), 1);
  EXPECT_EQ(track_events(1), (Events{controller(600, 7, 3), end_marker(kBar)}));
}

// A save writes over the file of the save before it: a smaller image
// leaves nothing of the larger one behind.
TEST_F(Undo, EachSaveWritesOverTheLastFileWhole) {
  patinfo[0].events.assign(20000, controller(0, 7, 1));
  patinfo[0].events.push_back(end_marker(kBar));
  select({0});
  ASSERT_EQ(save_undo("Paste"), 1);
  load_track(0, {controller(10, 7, 5)}, kBar);
  ASSERT_EQ(save_undo("Cut"), 1);
  EXPECT_EQ(undo_menu_name(), "Cut");
  EXPECT_EQ(fs::file_size(file()), 12288u + 512 + 8 * 2 + 2 + 7 * num_cond);
  EXPECT_EQ(std::distance(fs::directory_iterator(undo_dir_), fs::directory_iterator()), 1);
  load_track(0, {}, 0);
  ASSERT_EQ(edit_undo(), 1);
  EXPECT_EQ(track_events(0), (Events{controller(10, 7, 5), end_marker(kBar)}));
}

}  // namespace
}  // namespace orv::test

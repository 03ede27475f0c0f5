// A save never destroys the last good file: a write that fails half-way
// (disk full, file size limit) or a location that cannot take a new file
// leaves the previous file exactly as it was, and no temporary file behind.
#include "files/safesave.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "files/filemenu.h"
#include "files/loadfile.h"
#include "song/comments.h"
#include "tests/files/files_fixture.h"

namespace orv::test {
namespace {

class SafeSaveTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    old_bytes = std::vector<std::uint8_t>(5000, 0x42);
    write_file(path("SONG.SNG"), old_bytes);
  }
  std::vector<std::uint8_t> old_bytes;
};

// The song file written into a file size limit below its size: the write
// fails, message 2 is shown, the old file stays.
TEST_F(SafeSaveTest, AFailedWriteKeepsThePreviousFile) {
  const std::string target = path("SONG.SNG");
  const int status = in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8000, 8000};  // a new song takes 13533 bytes
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 91;
    if (save_song_file(target)) return 1;
    return reporter_.reports.size() == 1 && reporter_.reports[0].kind == ReportKind::Message &&
                   reporter_.reports[0].id == MSG_WRITE_FAILED
               ? 0
               : 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(target), old_bytes);
  EXPECT_EQ(directory_listing(), std::vector<std::string>{"SONG.SNG"});
}

TEST_F(SafeSaveTest, ALocationThatTakesNoNewFileKeepsThePreviousFile) {
  struct Case {
    const char* name;
    mode_t dir_mode, file_mode;
    bool saves;
  };
  const Case cases[] = {
      {"writable", 0777, 0666, true},  // shows that the child can reach the file at all
      {"read-only directory", 0555, 0666, false},
      {"read-only file", 0777, 0444, false},
  };
  ::chmod(path("").c_str(), 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = path(c.name);
    std::filesystem::create_directory(dir);
    const std::string target = dir + "/SONG.SNG";
    write_file(target, old_bytes);
    ::chmod(target.c_str(), c.file_mode);
    ::chmod(dir.c_str(), c.dir_mode);

    const int status = in_child([&] {
      become_unprivileged();
      if (save_song_file(target)) return c.saves ? 0 : 1;
      const auto& r = reporter_.reports;
      return r.size() == 1 && r[0].kind == ReportKind::FileError && r[0].error == EACCES &&
                     r[0].path == target
                 ? 0
                 : 2;
    });
    EXPECT_EQ(status, 0);
    ::chmod(dir.c_str(), 0777);
    if (c.saves) {
      EXPECT_EQ(read_file(target).size(), 13533u);
    } else {
      EXPECT_EQ(read_file(target), old_bytes);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    }
  }
}

TEST_F(SafeSaveTest, TheNewFileTakesTheOldOnesPlaceModeAndLinks) {
  ::chmod(path("SONG.SNG").c_str(), 0640);
  std::filesystem::create_symlink("SONG.SNG", path("LINK.SNG"));
  const auto outcome = save_file_safely(path("LINK.SNG"), [](ByteSink& out) { return out.write("new", 3); });
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(read_file(path("SONG.SNG")), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
  EXPECT_TRUE(std::filesystem::is_symlink(path("LINK.SNG")));
  struct stat st;
  ASSERT_EQ(::stat(path("SONG.SNG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(directory_listing(), (std::vector<std::string>{"LINK.SNG", "SONG.SNG"}));
}

TEST_F(SafeSaveTest, AProducerThatFailsKeepsThePreviousFile) {
  const auto outcome = save_file_safely(path("SONG.SNG"), [](ByteSink& out) {
    out.write("partial", 7);
    return false;
  });
  EXPECT_EQ(outcome.failed, SaveStep::Write);
  EXPECT_EQ(read_file(path("SONG.SNG")), old_bytes);
  EXPECT_EQ(directory_listing(), std::vector<std::string>{"SONG.SNG"});
}

// SIGINT or SIGTERM in the middle of a save ends the program as it always
// did, but takes the temporary file with it; a program that handles the
// signal itself goes on and finishes the save.
TEST_F(SafeSaveTest, ASignalThatEndsASaveTakesItsTemporaryFileAlong) {
  const std::string target = path("SONG.SNG");
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    const int status = in_child([&] {
      save_file_safely(target, [&](ByteSink& out) {
        out.write("half", 4);
        static_cast<FileSink&>(out).flush();
        ::kill(::getpid(), sig);
        return out.write("rest", 4);
      });
      return 0;
    });
    EXPECT_EQ(status, 100 + sig);
    EXPECT_EQ(read_file(target), old_bytes);
    EXPECT_EQ(directory_listing(), std::vector<std::string>{"SONG.SNG"});
  }
  const int status = in_child([&] {
    std::signal(SIGTERM, [](int) {});
    const auto saved = save_file_safely(target, [](ByteSink& out) {
      ::kill(::getpid(), SIGTERM);
      return out.write("new", 3);
    });
    return saved.ok() ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(target), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(directory_listing(), std::vector<std::string>{"SONG.SNG"});
}

// A temporary file that a killed save left behind goes with the next save
// of the same name, once it is older than the program; anything else that
// looks alike stays.
TEST_F(SafeSaveTest, TheNextSaveRemovesAStaleTemporaryFile) {
  const auto age = [&](const std::string& name, std::time_t seconds_from_now) {
    write_file(path(name), {1, 2, 3});
    const timespec times[2] = {{std::time(nullptr) + seconds_from_now, 0}, {std::time(nullptr) + seconds_from_now, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
  };
  age(".SONG.SNG.Ab12Cd", -3600);   // stale: goes
  age(".SONG.SNG.Zz99Yy", 3600);    // newer than the program: another save's
  age(".SONG.SNG.Ab12Cd7", -3600);  // not a temporary file's name
  age(".OTHER.SNG.Ab12Cd", -3600);  // another file's
  ASSERT_TRUE(save_file_safely(path("SONG.SNG"), [](ByteSink& out) { return out.write("x", 1); }).ok());
  EXPECT_EQ(directory_listing(), (std::vector<std::string>{".OTHER.SNG.Ab12Cd", ".SONG.SNG.Ab12Cd7",
                                                           ".SONG.SNG.Zz99Yy", "SONG.SNG"}));
}

// A device has no content to keep and must stay a device: it is written
// straight (a song with no comments beside it), and a full one fails as a
// full disk does.
TEST_F(SafeSaveTest, ADeviceIsWrittenStraightAndStaysADevice) {
  ASSERT_TRUE(save_song_file("/dev/null"));
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_NE(::stat("/dev/null.TXT", &st), 0);
  EXPECT_FALSE(save_song_file("/dev/full"));
  ASSERT_EQ(reporter_.reports.size(), 1u);
  const Report& r = reporter_.reports[0];
  EXPECT_EQ(r.kind, ReportKind::Message);
  EXPECT_EQ(r.id, MSG_WRITE_FAILED);
  EXPECT_EQ(r.path, "/dev/full");
  EXPECT_EQ(r.error, ENOSPC);
}

// The comments belong to the save: when they cannot be written the save
// fails, the song stays changed, and the comments file there stays as it
// was. Cases: the comments file's name is a directory; a disk with room for
// the song only (20 KiB: the old comments take a page of 4 KiB, the new
// song four, and the new comments find none).
TEST_F(SafeSaveTest, ASongWhoseCommentsCannotBeWrittenIsAFailedSave) {
  std::filesystem::create_directory(path("DIR.TXT"));
  set_song_file(path("DIR.SNG"), "DIR.SNG");
  song_changed = true;
  EXPECT_FALSE(file_save());
  EXPECT_TRUE(song_changed);
  ASSERT_EQ(reporter_.reports.size(), 1u);
  EXPECT_EQ(reporter_.reports[0].kind, ReportKind::FileError);
  EXPECT_EQ(reporter_.reports[0].path, path("DIR.TXT"));
  EXPECT_EQ(reporter_.reports[0].error, EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory(path("DIR.TXT")));

  std::filesystem::create_directory(path("disk"));
  const std::string song = path("disk/SONG.SNG"), comments = path("disk/SONG.TXT");
  const int status = on_small_disk(path("disk"), 20 * 1024, [&] {
    const std::vector<std::uint8_t> old_comments(COMMENTS_SIZE, 'c');
    write_file(comments, old_comments);
    std::strcpy(comments_buffer, "new comments");
    set_song_file(song, "SONG.SNG");
    song_changed = true;
    reporter_.reports.clear();
    if (file_save()) return 1;
    if (!song_changed) return 2;
    const auto& r = reporter_.reports;
    if (r.size() != 1 || r[0].kind != ReportKind::Message || r[0].id != MSG_WRITE_FAILED || r[0].path != comments ||
        r[0].error != ENOSPC)
      return 3;
    if (read_file(comments) != old_comments) return 4;
    if (read_file(song).size() != 13533u) return 5;
    std::error_code ignored;
    return std::distance(std::filesystem::directory_iterator(path("disk"), ignored), {}) == 2 ? 0 : 6;
  });
  if (status == kNoMount) GTEST_SKIP() << "no tmpfs can be mounted here; the directory case ran";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace orv::test

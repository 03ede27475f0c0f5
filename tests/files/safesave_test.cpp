// A save never destroys the last good file: a write that fails half-way
// (disk full, file size limit) or a location that cannot take a new file
// leaves the previous file exactly as it was, and no temporary file behind.
#include "files/safesave.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "files/loadfile.h"
#include "tests/files/files_fixture.h"

namespace orv::test {
namespace {

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process and returns its exit status; the child
// gets its own limits and identity without touching the test's.
int in_child(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Root passes every permission check: become nobody to meet them.
void become_unprivileged() {
  if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(90);
}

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

}  // namespace
}  // namespace orv::test

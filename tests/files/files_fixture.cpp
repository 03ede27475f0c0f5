/*
 * Gives a file test a scratch directory, scripted user and known starting state, and runs test
 * bodies in child processes whose changes must not reach the test itself. SetUp installs the
 * scripted reporter and host and points XDG_CONFIG_HOME into the scratch directory; TearDown
 * undoes this, so nothing global refers to a finished test. The child helpers build on in_child:
 * on_small_disk forks first and then mounts inside the child, so the mount goes away with it.
 */
#include "tests/files/files_fixture.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/configdir.h"
#include "platform/file/cursor.h"
#include "files/instruments.h"
#include "files/loadfile.h"
#include "song/comments.h"

namespace orv::test {
namespace {

constexpr uid_t kNobody = 65534;

bool write_text(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// A mount namespace of the calling process's own: as root directly, else
// inside a user namespace where the caller is root.
bool own_mounts() {
  if (::unshare(CLONE_NEWNS) == 0) return true;
  // The ids must be read before the second unshare: inside a new user namespace without a mapping,
  // geteuid and getegid return the overflow id.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  // The order is the kernel's: an unprivileged process may write gid_map only after setgroups has
  // been denied.
  return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && write_text("/proc/self/setgroups", "deny") &&
         write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace

int in_child(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  // _exit skips exit handlers and the flushing of stdio buffers copied from the parent, which
  // would otherwise print pending test output twice.
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A body returning 77 gives 77; a child killed by signal 9 gives 109.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

void become_unprivileged() {
  // The group goes first, since a process that has given up root can no longer change it.
  if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(90);
}

int on_small_disk(const std::string& dir, std::size_t bytes, const std::function<int()>& body) {
  return in_child([&] {
    // Making the mounts private first keeps the tmpfs from propagating back to the parent's
    // namespace.
    if (!own_mounts() || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0)
      return kNoMount;
    return body();
  });
}

void FilesTest::SetUp() {
  SongTest::SetUp();
  comments_clear();
  make_untitled();
  install_reporter(&reporter_);
  install_file_host(&host_);
  std::string templ = (std::filesystem::temp_directory_path() / "orvanta-files-XXXXXX").string();
  // mkdtemp replaces the X's in place, so templ holds the real name only after this call.
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  dir_ = templ;
  if (const char* home = std::getenv("XDG_CONFIG_HOME")) config_home_ = home;
  ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
  program_files_dir.clear();
  free_instruments();
}

void FilesTest::TearDown() {
  free_instruments();
  if (config_home_) ::setenv("XDG_CONFIG_HOME", config_home_->c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
  install_file_host(nullptr);
  install_reporter(nullptr);
  make_untitled();
  std::error_code ignored;
  // A test may have taken away permissions on the directory, and its entries cannot be removed
  // without them.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(dir_, ignored);
  SongTest::TearDown();
}

std::vector<std::uint8_t> FilesTest::read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  return {std::istreambuf_iterator<char>(in), {}};
}

void FilesTest::write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> FilesTest::directory_listing() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> FilesTest::song_bytes() {
  MemorySink sink;
  write_song(sink);
  return sink.bytes;
}

bool FilesTest::song_is_new_and_untitled() {
  // An empty track still holds one event, its end mark.
  for (const PATINFO& p : patinfo)
    if (p.num_events() != 1 || !p.last().is_end()) return false;
  return current_song_path.empty() && frame_title() == "Orvanta - (untitled)" && num_bookmarks == 0 &&
         num_cond == 4 && num_meters == 1;
}

bool FilesTest::reported(ReportKind kind, int id) const {
  return std::any_of(reporter_.reports.begin(), reporter_.reports.end(),
                     [&](const Report& r) { return r.kind == kind && r.id == id; });
}

}  // namespace orv::test

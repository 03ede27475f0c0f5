#include "files/safesave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "song/host.h"

namespace orv {
namespace {

// mkostemp's unique part.
constexpr std::size_t kUniqueLength = 6;

// When the program started, as the clock of file times counts: a temporary
// file older than this belongs to a program that is gone.
const std::timespec program_start = [] {
  std::timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

// The file a save really replaces: the target of a symbolic link, else the
// path itself.
std::string real_target(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      std::string target = resolved;
      std::free(resolved);
      return target;
    }
  }
  return path;
}

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Makes the rename itself durable; a failure here loses nothing.
void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool is_unique_part(const char* s) {
  std::size_t n = 0;
  for (; s[n]; ++n)
    if (!((s[n] >= '0' && s[n] <= '9') || (s[n] >= 'a' && s[n] <= 'z') || (s[n] >= 'A' && s[n] <= 'Z')))
      return false;
  return n == kUniqueLength;
}

bool older_than_program(const struct stat& st) {
  return st.st_mtim.tv_sec < program_start.tv_sec ||
         (st.st_mtim.tv_sec == program_start.tv_sec && st.st_mtim.tv_nsec < program_start.tv_nsec);
}

// Removes the temporary files of earlier saves to `base` in `dir` that a
// killed program left: ours, regular, and older than this program.
void remove_stale_temporaries(const std::string& dir, const std::string& prefix) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const int dir_fd = ::dirfd(d);
  while (const dirent* entry = ::readdir(d)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0 ||
        !is_unique_part(entry->d_name + prefix.size()))
      continue;
    struct stat st;
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid() && older_than_program(st))
      ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(d);
}

// The temporary file of the save in progress, for the signal handler: a
// fixed buffer, since the handler may only read what is already there.
char pending_temp[PATH_MAX];
volatile std::sig_atomic_t temp_pending = 0;

extern "C" void remove_temp_on_signal(int signal) {
  if (temp_pending) ::unlink(pending_temp);
  // The handler was installed to run once: the signal, raised again, now
  // does what it would have done without it.
  ::raise(signal);
}

// While one lives, SIGINT and SIGTERM remove the temporary file before
// they end the program. A signal the program handles itself (or ignores)
// does not end it, so the save goes on and cleans up after itself.
class TempOnSignal {
 public:
  explicit TempOnSignal(const std::string& temp) {
    if (temp.size() >= sizeof pending_temp) return;
    std::memcpy(pending_temp, temp.c_str(), temp.size() + 1);
    temp_pending = 1;
    for (Watched& w : watched_) {
      struct sigaction old{};
      if (::sigaction(w.signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
        continue;
      struct sigaction ours{};
      ours.sa_handler = remove_temp_on_signal;
      ours.sa_flags = SA_RESETHAND;
      sigemptyset(&ours.sa_mask);
      w.installed = ::sigaction(w.signal, &ours, nullptr) == 0;
    }
  }
  ~TempOnSignal() {
    temp_pending = 0;
    for (const Watched& w : watched_) {
      if (!w.installed) continue;
      struct sigaction plain{};
      plain.sa_handler = SIG_DFL;
      sigemptyset(&plain.sa_mask);
      ::sigaction(w.signal, &plain, nullptr);
    }
  }
  TempOnSignal(const TempOnSignal&) = delete;
  TempOnSignal& operator=(const TempOnSignal&) = delete;

 private:
  struct Watched {
    int signal;
    bool installed = false;
  };
  Watched watched_[2] = {{SIGINT}, {SIGTERM}};
};

// A device or a named pipe takes the content as it comes.
SaveOutcome write_straight(const std::string& target, const std::function<bool(ByteSink&)>& produce) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {SaveStep::Create, errno};
  FileSink sink(fd);
  const bool written = produce(sink) && sink.flush();
  const int error = written ? 0 : (sink.ok() ? EIO : sink.error());
  if (::close(fd) != 0 && written) return {SaveStep::Write, errno};
  if (!written) return {SaveStep::Write, error};
  return {};
}

}  // namespace

SaveOutcome save_file_safely(const std::string& path, const std::function<bool(ByteSink&)>& produce, SaveKind kind) {
  const bool private_copy = kind == SaveKind::PrivateCopy;
  const std::string target = private_copy ? path : real_target(path);
  const std::string dir = directory_of(target);

  struct stat old;
  const bool exists = (private_copy ? ::lstat(target.c_str(), &old) : ::stat(target.c_str(), &old)) == 0;
  if (exists && S_ISDIR(old.st_mode)) return {SaveStep::Create, EISDIR};
  // The file a user's save replaces keeps its mode and owner; a private
  // copy takes neither from whatever stood in its place.
  const bool replacing = exists && !private_copy;
  if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return {SaveStep::Create, errno};
  if (replacing && !S_ISREG(old.st_mode)) return write_straight(target, produce);

  const std::string prefix = "." + base_of(target) + ".";
  remove_stale_temporaries(dir, prefix);
  std::string temp_name = dir + "/" + prefix + std::string(kUniqueLength, 'X');
  std::vector<char> temp(temp_name.begin(), temp_name.end());
  temp.push_back('\0');
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return {SaveStep::Create, errno};
  temp_name = temp.data();
  std::optional<TempOnSignal> removed_on_signal;
  if (!private_copy) removed_on_signal.emplace(temp_name);

  auto give_up = [&](SaveStep step, int error) {
    ::close(fd);
    ::unlink(temp_name.c_str());
    return SaveOutcome{step, error};
  };

  FileSink sink(fd);
  if (!produce(sink) || !sink.flush()) return give_up(SaveStep::Write, sink.ok() ? EIO : sink.error());
  if (::fsync(fd) != 0) return give_up(SaveStep::Write, errno);
  // A failure to take over owner or mode leaves the new file private to us,
  // which is safe. Only root may give a file away.
  if (replacing) {
    const int owner_kept = ::fchown(fd, old.st_uid, old.st_gid);
    static_cast<void>(owner_kept);
    ::fchmod(fd, old.st_mode & 07777);
  } else {
    ::fchmod(fd, private_copy ? S_IRUSR | S_IWUSR : new_file_mode());
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp_name.c_str());
    return {SaveStep::Write, error};
  }
  if (::rename(temp_name.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp_name.c_str());
    return {SaveStep::Replace, error};
  }
  sync_directory(dir);
  return {};
}

std::string target_of_temporary(const std::string& name) {
  if (name.size() < kUniqueLength + 3 || name[0] != '.' || name[name.size() - kUniqueLength - 1] != '.' ||
      !is_unique_part(name.c_str() + name.size() - kUniqueLength))
    return {};
  return name.substr(1, name.size() - kUniqueLength - 2);
}

bool report_save_outcome(const SaveOutcome& saved, const std::string& path) {
  switch (saved.failed) {
    case SaveStep::None:
      return true;
    case SaveStep::Write:
      file_message_box(MSG_WRITE_FAILED, path, saved.error);
      return false;
    case SaveStep::Create:
    case SaveStep::Replace:
      file_error_box(saved.error, path);
      return false;
  }
  return false;
}

}  // namespace orv

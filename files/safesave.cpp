#include "files/safesave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "song/host.h"

namespace orv {
namespace {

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

}  // namespace

SaveOutcome save_file_safely(const std::string& path, const std::function<bool(ByteSink&)>& produce) {
  const std::string target = real_target(path);
  const std::string dir = directory_of(target);

  struct stat old;
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return {SaveStep::Create, EISDIR};
  if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return {SaveStep::Create, errno};

  std::string temp_name = dir + "/." + base_of(target) + ".XXXXXX";
  std::vector<char> temp(temp_name.begin(), temp_name.end());
  temp.push_back('\0');
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return {SaveStep::Create, errno};
  temp_name = temp.data();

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
    ::fchmod(fd, new_file_mode());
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

bool report_save(const SaveOutcome& outcome, const std::string& path) {
  switch (outcome.failed) {
    case SaveStep::None: return true;
    case SaveStep::Write: message_box(MSG_WRITE_FAILED); return false;
    case SaveStep::Create:
    case SaveStep::Replace: file_error_box(outcome.error, path); return false;
  }
  return false;
}

}  // namespace orv

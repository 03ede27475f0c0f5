/*
 * Replaces a file through a temporary one: create() opens it, the caller writes to fd(), and
 * commit() renames it into place. The destructor, fail() and a new create() all clean up through
 * discard(), so fd_, dir_fd_ and temp_ must tell at each moment what is still held. The free
 * functions write whole blocks and prepare modes and directories.
 */
#include "platform/atomicfile/atomicfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace orv {
namespace {

std::string random_suffix() {
  static std::mt19937 generator{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Both bounds are included and the array ends in a zero byte: of its 63 bytes, indexes 0 to 61
  // are letters and digits.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string s(6, 'x');
  for (char& c : s) c = kLetters[pick(generator)];
  return s;
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::create(int dir_fd, const std::string& name) {
  discard();
  error_ = 0;
  dir_fd_ = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (dir_fd_ < 0) return fail();
  name_ = name;
  for (int attempt = 0; attempt < 64; ++attempt) {
    temp_ = "." + name + "." + random_suffix();
    fd_ = ::openat(dir_fd_, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) return true;
    if (errno != EEXIST) break;
  }
  // No file was created, and the last name tried may belong to somebody else; with temp_ empty,
  // discard() does not remove it.
  temp_.clear();
  return fail();
}

bool AtomicFile::commit(const Finish& finish) {
  if (fd_ < 0) {
    error_ = EBADF;
    return false;
  }
  if (::fchmod(fd_, finish.mode & 07777) != 0) return fail();
  if (finish.mtime) {
    const timespec times[2] = {{0, UTIME_NOW}, *finish.mtime};
    if (::futimens(fd_, times) != 0) return fail();
  }
  if (finish.sync && ::fsync(fd_) != 0) return fail();
  const int fd = fd_;
  // Given up before close(), so that discard() does not close the same number again after a
  // failure.
  fd_ = -1;
  if (::close(fd) != 0) return fail();
  if (::renameat(dir_fd_, temp_.c_str(), dir_fd_, name_.c_str()) != 0) return fail();
  temp_.clear();
  // Makes the rename itself durable; the new file is in place either way.
  if (finish.sync) ::fsync(dir_fd_);
  discard();
  return true;
}

void AtomicFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty() && dir_fd_ >= 0) ::unlinkat(dir_fd_, temp_.c_str(), 0);
  temp_.clear();
  if (dir_fd_ >= 0) ::close(dir_fd_);
  dir_fd_ = -1;
}

// Takes errno first, because the calls in discard() can overwrite it.
bool AtomicFile::fail() {
  error_ = errno;
  discard();
  return false;
}

bool write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

mode_t new_file_mode() {
  // The mask can only be read by setting it, so the old one is put back at once. A mask of 022
  // gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool make_directories(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) == 0) return true;
  if (errno == EEXIST) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  if (errno != ENOENT) return false;
  // Only a missing parent leads here. For a/b/c with nothing there, the recursion makes a, then
  // a/b, and c last.
  const std::string parent = directory_of(dir);
  if (parent == dir || !make_directories(parent)) return false;
  // The folder may have appeared since the first try, which is as good as making it.
  return ::mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace orv

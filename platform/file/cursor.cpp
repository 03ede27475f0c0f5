/*
 * Moves bytes between files or memory and the code that reads and writes records. A ReadCursor
 * serves reads from window_, which is the unread rest of the block for memory and of buffer_ for a
 * file; when a file's window runs dry, read() refills it or fetches a large rest directly. offset_
 * counts the bytes handed out, while the fetching position runs ahead of it by the window's size.
 * For writing, ByteSink::write() keeps the first error and each sink's put() stores the bytes; a
 * FileSink needs a final flush().
 */
#include "platform/file/cursor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "song/host.h"

namespace orv {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// A read of this much or more goes from the file straight to its
// destination: a copy through the buffer would cost more than the call it
// saves.
constexpr std::size_t kReadThrough = kBufferSize / 4;

// Reads until `n` bytes or the end of the file, from the offset `at` or,
// when it is -1, from the file's own offset; the count read, or -1.
std::ptrdiff_t read_fully(int fd, std::uint8_t* dest, std::size_t n, std::int64_t at) {
  // A count below `n` is no error here: the file ended first, and the callers compare the count
  // with what they need.
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = at < 0 ? ::read(fd, dest + got, n - got)
                             : ::pread(fd, dest + got, n - got, static_cast<off_t>(at + static_cast<std::int64_t>(got)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<std::ptrdiff_t>(got);
}

}  // namespace

ReadCursor::ReadCursor(std::span<const std::uint8_t> bytes) : size_(bytes.size()), window_(bytes) {}

ReadCursor::ReadCursor(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

ReadCursor::ReadCursor(int fd, std::uint64_t size, std::int64_t at) : fd_(fd), at_(at), size_(size) {}

ReadCursor ReadCursor::ahead(std::uint64_t n) const {
  if (n > remaining()) return ReadCursor(std::span<const std::uint8_t>{});
  if (fd_ < 0) return ReadCursor(window_.subspan(static_cast<std::size_t>(n)));
  // The window's bytes are fetched but not yet read, so the reading position lies that far back.
  // After a 100-byte read at the start of a large file, 65536 bytes are fetched and 65436 wait:
  // ahead(1000) starts at 65536 - 65436 + 1000 = 1100.
  const std::int64_t fetched_to = at_ >= 0 ? at_ : ::lseek(fd_, 0, SEEK_CUR);
  if (fetched_to < 0) return ReadCursor(std::span<const std::uint8_t>{});
  return ReadCursor(fd_, remaining() - n,
                    fetched_to - static_cast<std::int64_t>(window_.size()) + static_cast<std::int64_t>(n));
}

std::ptrdiff_t ReadCursor::fetch(std::uint8_t* dest, std::size_t n) {
  const std::ptrdiff_t got = read_fully(fd_, dest, n, at_);
  if (at_ >= 0 && got > 0) at_ += got;
  return got;
}

// Overwrites buffer_, so window_ must be used up before the call. It asks for no more than
// remaining(), which keeps reads within the size given at the start, and a short delivery is
// accepted if it holds `at_least` bytes.
bool ReadCursor::refill(std::size_t at_least) {
  if (fd_ < 0) return false;
  buffer_.resize(kBufferSize);
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, remaining()));
  const std::ptrdiff_t got = fetch(buffer_.data(), want);
  if (got < static_cast<std::ptrdiff_t>(at_least)) return false;
  window_ = {buffer_.data(), static_cast<std::size_t>(got)};
  return true;
}

bool ReadCursor::read(void* dest, std::size_t n) {
  if (n > remaining()) return false;
  auto* out = static_cast<std::uint8_t*>(dest);
  const std::size_t first = std::min(n, window_.size());
  // An empty window may have a null pointer, which memcpy must not get even for zero bytes.
  if (first) std::memcpy(out, window_.data(), first);
  window_ = window_.subspan(first);
  offset_ += first;
  const std::size_t rest = n - first;
  if (rest == 0) return true;
  // Only a file gets here: a block of memory is all in the window.
  if (rest >= kReadThrough) {
    // The window is empty by now, so the next bytes of the file follow directly on those copied.
    // With 1000 bytes in the window, a read of 20000 leaves 19000, above the limit of 16384, and
    // comes this way.
    if (fd_ < 0 || fetch(out + first, rest) != static_cast<std::ptrdiff_t>(rest)) return false;
  } else {
    if (!refill(rest)) return false;
    std::memcpy(out + first, window_.data(), rest);
    window_ = window_.subspan(rest);
  }
  offset_ += rest;
  return true;
}

// Reads the bytes and drops them instead of seeking, so a file that ends early is noticed here and
// memory and files take the same path.
bool ReadCursor::skip(std::uint64_t n) {
  if (n > remaining()) return false;
  std::uint8_t scratch[4096];
  while (n > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof scratch));
    if (!read(scratch, piece)) return false;
    n -= piece;
  }
  return true;
}

InputFile::InputFile(const std::string& path) {
  // O_NONBLOCK serves the open alone; it is taken off again below, so that later reads wait for
  // data as usual.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0) error_ = errno;
  else if (S_ISDIR(st.st_mode)) error_ = EISDIR;
  if (error_) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  size_ = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ByteSink::write(const void* bytes, std::size_t n) {
  if (ok() && n > 0) set_error(put(bytes, n));
  return ok();
}

int MemorySink::put(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  try {
    bytes.insert(bytes.end(), p, p + n);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  return 0;
}

FileSink::FileSink(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }

int FileSink::write_all(const std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd_, data, std::min<std::size_t>(n, std::numeric_limits<ssize_t>::max()));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (w == 0) return EIO;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

int FileSink::put(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // A piece that fits is only buffered. Otherwise the buffer goes out first, to keep the order:
  // with 60000 bytes held, a piece of 10000 sends those and is then buffered itself, while one of
  // 65536 or more is written directly.
  if (buffer_.size() + n <= kBufferSize) {
    buffer_.insert(buffer_.end(), p, p + n);
    return 0;
  }
  if (const int e = write_all(buffer_.data(), buffer_.size())) return e;
  buffer_.clear();
  if (n >= kBufferSize) return write_all(p, n);
  buffer_.insert(buffer_.end(), p, p + n);
  return 0;
}

bool FileSink::flush() {
  // After an earlier failure the buffer is not written, since bytes that belong before it may be
  // missing from the file.
  if (ok() && !buffer_.empty()) {
    const int e = write_all(buffer_.data(), buffer_.size());
    buffer_.clear();
    set_error(e);
  }
  return ok();
}

}  // namespace orv

/*
 * Copies files through numbered handles, expanding SZDD-compressed sources on the way and passing
 * other content through unchanged. A copy looks up both handles, picks expansion or a plain copy
 * from the first eight bytes, and marks the destination as finished only on success; closing a
 * finished destination commits it. For expansion, libmspack calls back into the stream functions,
 * which work on the handles' descriptors. The handle table, the two buffers and the error text are
 * shared without a lock, so callers must make one call at a time.
 */
#include "platform/lzexpand/lzexpand.h"

#include <fcntl.h>
#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "platform/atomicfile/atomicfile.h"

namespace orv::lz {
namespace {

constexpr unsigned char kSignature[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr unsigned char kVariantSignature[8] = {'S', 'Z', ' ', 0x88, 0xF0, 0x27, 0x33, 0xD1};
constexpr std::size_t kBufferSize = 256 * 1024;

// One table entry, a source or a destination as is_source tells. It owns its descriptor, so an
// early return while opening needs no cleanup of its own.
struct Handle {
  bool is_source = false;
  // A source.
  int fd = -1;
  struct stat st{};
  // A destination, and what a successful copy into it leaves for closing.
  AtomicFile file;
  bool copied = false;
  mode_t mode = 0;
  timespec mtime{};
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
};

std::map<int, std::unique_ptr<Handle>> g_handles;
// Counts up and is not wound back on closing, so a stale number does not reach a handle opened
// later.
int g_next_handle = 0;
std::string g_error;

int failure(int code, std::string text) {
  g_error = std::move(text);
  return code;
}
int system_failure(int code, int error) { return failure(code, std::strerror(error)); }

// Null for an unknown number and also for a handle of the other kind. The table keeps ownership;
// the pointer is good until the handle is closed.
Handle* handle_of(int h, bool source) {
  const auto it = g_handles.find(h);
  return it != g_handles.end() && it->second->is_source == source ? it->second.get() : nullptr;
}

int add(std::unique_ptr<Handle> h) {
  const int id = g_next_handle++;
  g_handles[id] = std::move(h);
  return id;
}

// The two buffers of a copy, made at the first one and kept, so that a
// distribution of many small files does not pay for fresh pages each time.
struct Buffers {
  std::unique_ptr<char[]> in, out;
};
Buffers* buffers() {
  static Buffers b;
  if (!b.in) b.in.reset(new (std::nothrow) char[kBufferSize]);
  if (!b.out) b.out.reset(new (std::nothrow) char[kBufferSize]);
  return b.in && b.out ? &b : nullptr;
}

// ---- the streams libmspack reads and writes ---------------------------------------
// libmspack names its files by the string it is given; we give it the
// address of one of these, so it reads and writes our descriptors.

struct SourceStream {
  int fd = -1;
  char* buf = nullptr;
  std::size_t pos = 0, end = 0;
  int error = 0;
};

// The expanded bytes, counted against the length the header gives: `room`
// is what the buffer may take before it is flushed or the length reached.
struct SinkStream {
  SinkStream(int fd_, char* buf_, std::int64_t limit_) : fd(fd_), buf(buf_), limit(limit_) { make_room(); }
  int fd;
  char* buf;
  std::int64_t limit;
  std::size_t fill = 0, room = 0;
  std::int64_t flushed = 0;
  bool beyond_limit = false;
  int error = 0;
  std::int64_t written() const { return flushed + static_cast<std::int64_t>(fill); }
  // With a limit of 300000 the first room is 262144 bytes, and after one full flush 300000 -
  // 262144 = 37856. One comparison with room thus covers both a full buffer and the end of the
  // length.
  void make_room() { room = static_cast<std::size_t>(std::min<std::int64_t>(kBufferSize, limit - flushed)); }
  // Keeps errno on failure, since libmspack hands back only a code of its own and expand() needs
  // the system's reason.
  bool flush() {
    if (fill > 0 && !write_all(fd, buf, fill)) {
      error = errno;
      return false;
    }
    flushed += static_cast<std::int64_t>(fill);
    fill = 0;
    make_room();
    return true;
  }
};

struct Stream {
  SourceStream* source = nullptr;
  SinkStream* sink = nullptr;
};

// Each Stream that expand() makes has one side set, so opening the input for writing or the output
// for reading gives null, which libmspack takes as a failed open.
mspack_file* stream_open(mspack_system*, const char* name, int mode) {
  auto* s = reinterpret_cast<Stream*>(const_cast<char*>(name));
  const bool wanted = mode == MSPACK_SYS_OPEN_READ ? s->source != nullptr
                      : mode == MSPACK_SYS_OPEN_WRITE ? s->sink != nullptr
                                                       : false;
  return wanted ? reinterpret_cast<mspack_file*>(s) : nullptr;
}

void stream_close(mspack_file*) {}

int stream_read(mspack_file* f, void* out, int bytes) {
  SourceStream* s = reinterpret_cast<Stream*>(f)->source;
  if (!s || bytes < 0) return -1;
  // Refills only when everything buffered has been taken. At the end of the file pos and end both
  // become 0, and the caller gets 0 bytes.
  if (s->pos == s->end) {
    ssize_t n;
    do n = ::read(s->fd, s->buf, kBufferSize);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      s->error = errno;
      return -1;
    }
    s->pos = 0;
    s->end = static_cast<std::size_t>(n);
  }
  const std::size_t take = std::min(static_cast<std::size_t>(bytes), s->end - s->pos);
  std::memcpy(out, s->buf + s->pos, take);
  s->pos += take;
  return static_cast<int>(take);
}

// The decompressor hands on its output a byte at a time, so one byte is
// the case to make fast.
int stream_write(mspack_file* f, void* in, int bytes) {
  SinkStream* s = reinterpret_cast<Stream*>(f)->sink;
  // When fill equals room, the general path below sorts out which bound was met: with a limit of
  // 300000, byte 262145 flushes and goes on, while byte 300001 is refused.
  if (bytes == 1 && s && s->fill < s->room) {
    s->buf[s->fill++] = *static_cast<const char*>(in);
    return 1;
  }
  if (!s || bytes < 0) return -1;
  if (s->written() + bytes > s->limit) {
    s->beyond_limit = true;
    return -1;
  }
  const char* p = static_cast<const char*>(in);
  std::size_t left = static_cast<std::size_t>(bytes);
  while (left > 0) {
    if (s->fill == kBufferSize && !s->flush()) return -1;
    const std::size_t take = std::min(left, kBufferSize - s->fill);
    std::memcpy(s->buf + s->fill, p, take);
    s->fill += take;
    p += take;
    left -= take;
  }
  return bytes;
}

int stream_seek(mspack_file* f, off_t offset, int mode) {
  SourceStream* s = reinterpret_cast<Stream*>(f)->source;
  if (!s) return -1;
  const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
  // A relative seek counts from what the reader has taken, not from what
  // the buffer holds.
  if (whence == SEEK_CUR) offset -= static_cast<off_t>(s->end - s->pos);
  if (::lseek(s->fd, offset, whence) < 0) return -1;
  // What was buffered belongs to the old position, so the next read must go to the descriptor.
  s->pos = s->end = 0;
  return 0;
}

off_t stream_tell(mspack_file* f) {
  SourceStream* s = reinterpret_cast<Stream*>(f)->source;
  if (!s) return -1;
  // The descriptor stands at the end of what was buffered: after 262144 bytes read and 14 taken,
  // the answer is 262144 - 262130 = 14.
  const off_t at = ::lseek(s->fd, 0, SEEK_CUR);
  return at < 0 ? at : at - static_cast<off_t>(s->end - s->pos);
}

void stream_message(mspack_file*, const char*, ...) {}
void* stream_alloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }
void stream_free(void* p) { std::free(p); }
// libmspack passes the source first, while memmove wants the destination first.
void stream_copy(void* src, void* dst, size_t bytes) { std::memmove(dst, src, bytes); }

mspack_system g_system = {stream_open, stream_close, stream_read,  stream_write, stream_seek, stream_tell,
                          stream_message, stream_alloc, stream_free, stream_copy, nullptr};

int copy_unchanged(Handle& src, Handle& dst, char* buf, std::int64_t& total) {
  // An earlier copy from the same source leaves the descriptor at its end, so each copy rewinds.
  if (::lseek(src.fd, 0, SEEK_SET) < 0) return system_failure(LZERROR_READ, errno);
  for (;;) {
    const ssize_t n = ::read(src.fd, buf, kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_failure(LZERROR_READ, errno);
    if (n == 0) return 0;
    if (!write_all(dst.file.fd(), buf, static_cast<std::size_t>(n))) return system_failure(LZERROR_WRITE, errno);
    total += n;
  }
}

int expand(Handle& src, Handle& dst, char* in_buf, char* out_buf, std::int64_t& total) {
  // Runs once, at the first expansion, and checks that the library was built with the same type
  // sizes as this program, off_t above all; a mismatch would garble the callbacks' arguments.
  static const int selftest = [] {
    int result = MSPACK_ERR_OK;
    MSPACK_SYS_SELFTEST(result);
    return result;
  }();
  if (selftest != MSPACK_ERR_OK) return failure(LZERROR_GLOBALLOC, "the expansion library does not match this program");
  msszdd_decompressor* d = mspack_create_szdd_decompressor(&g_system);
  if (!d) return failure(LZERROR_GLOBALLOC, "no memory for the expansion");
  if (::lseek(src.fd, 0, SEEK_SET) < 0) {
    mspack_destroy_szdd_decompressor(d);
    return system_failure(LZERROR_READ, errno);
  }
  // This and the Stream below must outlive the header: the library keeps the input open until
  // d->close and reads the data through it in extract.
  SourceStream source{src.fd, in_buf};
  Stream in{&source, nullptr};
  int result = 0;
  msszddd_header* header = d->open(d, reinterpret_cast<const char*>(&in));
  if (!header) {
    const int e = d->last_error(d);
    result = e == MSPACK_ERR_NOMEMORY   ? failure(LZERROR_GLOBALLOC, "no memory for the expansion")
             : e == MSPACK_ERR_DATAFORMAT ? failure(LZERROR_UNKNOWNALG, "it is compressed by an unknown method")
             : source.error             ? system_failure(LZERROR_READ, source.error)
                                        : failure(LZERROR_READ, "the file ends inside its header");
  } else {
    SinkStream sink(dst.file.fd(), out_buf, header->length);
    Stream out{nullptr, &sink};
    const int e = d->extract(d, header, reinterpret_cast<const char*>(&out));
    d->close(d, header);
    const bool flushed = e == MSPACK_ERR_OK && sink.flush();
    // The order matters: a refused byte and a failed write look the same to the library, so the
    // sink's own notes are looked at before the library's code.
    if (sink.beyond_limit) {
      result = failure(LZERROR_READ, "its data expands beyond the " + std::to_string(sink.limit) +
                                         " bytes its header gives");
    } else if (sink.error) {
      result = system_failure(LZERROR_WRITE, sink.error);
    } else if (e == MSPACK_ERR_NOMEMORY) {
      result = failure(LZERROR_GLOBALLOC, "no memory for the expansion");
    } else if (e != MSPACK_ERR_OK || !flushed) {
      result = source.error ? system_failure(LZERROR_READ, source.error) : failure(LZERROR_READ, "its data cannot be read");
    } else if (sink.written() < sink.limit) {
      // Success from the library is not enough: with 1000 bytes promised and 988 written, this
      // reports 12 missing.
      result = failure(LZERROR_READ, "its data ends " + std::to_string(sink.limit - sink.written()) +
                                         " bytes before the length its header gives");
    } else {
      total = sink.written();
    }
  }
  mspack_destroy_szdd_decompressor(d);
  return result;
}

}  // namespace

int lz_open_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    return e == ELOOP ? failure(LZERROR_BADVALUE, "it is a symbolic link") : system_failure(LZERROR_BADINHANDLE, e);
  }
  auto h = std::make_unique<Handle>();
  h->is_source = true;
  h->fd = fd;
  // Asks about the open descriptor rather than the path, so the answer holds for the very file
  // that will be read. lz_copy later takes the mode and time from it.
  if (::fstat(fd, &h->st) != 0) return system_failure(LZERROR_BADINHANDLE, errno);
  if (!S_ISREG(h->st.st_mode)) return failure(LZERROR_BADVALUE, "it is not a regular file");
  // Reads block from here on; only the open must not wait on a pipe.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return add(std::move(h));
}

int lz_create_file(int dir_fd, const std::string& name) {
  auto h = std::make_unique<Handle>();
  if (!h->file.create(dir_fd, name)) return system_failure(LZERROR_BADOUTHANDLE, h->file.error());
  return add(std::move(h));
}

std::int64_t lz_copy(int source, int destination) {
  Handle* src = handle_of(source, true);
  Handle* dst = handle_of(destination, false);
  if (!src) return failure(LZERROR_BADINHANDLE, "no source is open");
  if (!dst || dst->copied) return failure(LZERROR_BADOUTHANDLE, "no destination is open");
  Buffers* b = buffers();
  if (!b) return failure(LZERROR_GLOBALLOC, "no memory for the copy");

  unsigned char head[8] = {};
  ssize_t got;
  // A file shorter than eight bytes leaves got below 8 and is copied unchanged.
  do got = ::pread(src->fd, head, sizeof head, 0);
  while (got < 0 && errno == EINTR);
  if (got < 0) return system_failure(LZERROR_READ, errno);
  const bool compressed = got == sizeof head && (std::memcmp(head, kSignature, sizeof head) == 0 ||
                                                 std::memcmp(head, kVariantSignature, sizeof head) == 0);
  std::int64_t total = 0;
  const int result = compressed ? expand(*src, *dst, b->in.get(), b->out.get(), total)
                                : copy_unchanged(*src, *dst, b->in.get(), total);
  if (result < 0) {
    // Drops what was written so far; copied stays false, so closing cannot put a partial file in
    // place.
    dst->file.discard();
    return result;
  }
  dst->copied = true;
  // Keeps only the permission bits: 04755 becomes 0755, without set-user-ID.
  dst->mode = src->st.st_mode & 0777;
  dst->mtime = src->st.st_mtim;
  return total;
}

int lz_close(int handle) {
  const auto it = g_handles.find(handle);
  if (it == g_handles.end()) return failure(LZERROR_BADINHANDLE, "no such handle");
  // Leaves the table before the commit, so the number is gone even if the commit fails, while h
  // lives long enough to give its error.
  const std::unique_ptr<Handle> h = std::move(it->second);
  g_handles.erase(it);
  if (h->is_source || !h->copied) return 0;  // an unfinished destination goes away with its handle
  if (!h->file.commit(AtomicFile::Finish{h->mode, &h->mtime, false})) return system_failure(LZERROR_WRITE, h->file.error());
  return 0;
}

const std::string& lz_error_text() { return g_error; }

}  // namespace orv::lz

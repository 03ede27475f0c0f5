// Reading and writing byte images of records.
//
// A ReadCursor is the one way the file readers take bytes from a file or a
// block of memory. It knows how many bytes are left before it reads, so a
// reader asks "is there room for this?" before it allocates or copies, and
// a read that would pass the end fails. For a file the size is taken once,
// when the cursor is made; a file that then delivers fewer bytes (shrunk,
// unreadable) fails the read that meets the shortfall, and bytes past that
// size are never read. After a failed read the cursor is spent.
//
// A ByteSink takes the bytes a writer produces: an open file (buffered, with
// large pieces written straight through) or a growing block of memory.
// A sink that fails once refuses everything after, and keeps the errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace orv {

class ReadCursor {
 public:
  explicit ReadCursor(std::span<const std::uint8_t> bytes);
  // Reads `size` bytes of the open file `fd` from its current offset.
  ReadCursor(int fd, std::uint64_t size);
  ReadCursor(const ReadCursor&) = delete;
  ReadCursor& operator=(const ReadCursor&) = delete;

  std::uint64_t remaining() const { return size_ - offset_; }
  std::uint64_t offset() const { return offset_; }

  // Copies the next `n` bytes to `dest`; false when fewer remain.
  bool read(void* dest, std::size_t n);
  template <typename T>
  bool read(T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    return read(&record, sizeof record);
  }
  // Passes over the next `n` bytes; false when fewer remain.
  bool skip(std::uint64_t n);

  // A cursor over this one's bytes from `n` bytes past its position to its
  // end, which reads them without moving this one: a reader can look at a
  // later section before it takes the bytes in between. Over nothing when
  // fewer than `n` bytes remain or the file cannot be read at an offset.
  ReadCursor ahead(std::uint64_t n) const;

 private:
  // Reads `size` bytes of `fd` from the offset `at`, leaving the file's
  // own offset where it is.
  ReadCursor(int fd, std::uint64_t size, std::int64_t at);
  bool refill(std::size_t at_least);
  // Reads until `n` bytes or the end of the file; the count read, or -1.
  std::ptrdiff_t fetch(std::uint8_t* dest, std::size_t n);

  int fd_ = -1;
  std::int64_t at_ = -1;  // the offset of the next byte to fetch; -1: the file's own offset
  std::uint64_t size_ = 0;
  std::uint64_t offset_ = 0;
  std::span<const std::uint8_t> window_;  // bytes taken from the source, not yet read
  std::vector<std::uint8_t> buffer_;     // files only
};

// A file opened for reading from its first byte: without waiting (a FIFO
// with no writer is not waited for) and never a directory. `size` is a
// regular file's size and 0 for anything else, so a cursor over it reads
// nothing from a device or a pipe.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int error() const { return error_; }  // the errno of a failed open
  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  std::uint64_t size_ = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False once anything could not be stored.
  bool write(const void* bytes, std::size_t n);
  template <typename T>
  bool write_record(const T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    return write(&record, sizeof record);
  }
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }

 protected:
  // Stores all of `n` bytes, or returns an errno.
  virtual int put(const void* bytes, std::size_t n) = 0;
  void set_error(int error) { if (error_ == 0) error_ = error; }

 private:
  int error_ = 0;
};

class MemorySink : public ByteSink {
 public:
  std::vector<std::uint8_t> bytes;

 protected:
  int put(const void* data, std::size_t n) override;
};

// Writes through a buffer; flush() (and nothing else) empties it.
class FileSink : public ByteSink {
 public:
  explicit FileSink(int fd);
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  // Writes what the buffer holds; false if anything failed so far.
  bool flush();

 protected:
  int put(const void* data, std::size_t n) override;

 private:
  int write_all(const std::uint8_t* data, std::size_t n);

  int fd_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace orv

// A new version of a file, written under a temporary name beside it and put
// in its place by one rename, so that a reader sees the old file whole or
// the new one whole and a failed write leaves the old file as it was.
//
// The temporary file is "." + name + "." + six random characters in the
// same directory, created exclusively and private to the user (mode 0600,
// never through a link). commit() gives it its final permission bits and,
// when asked, a modification time, flushes it to the disk when asked, and
// renames it over the name; a link standing under that name is replaced,
// never followed. Until commit() succeeds the old file is untouched;
// whatever fails, and whenever the object goes away uncommitted, the
// temporary file is removed.
//
// The directory is named by an open descriptor, which the object keeps a
// duplicate of, so a caller that walked to it without following links
// stays there.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstddef>
#include <string>

namespace orv {

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file for `name` in the directory `dir_fd`.
  bool create(int dir_fd, const std::string& name);
  int fd() const { return fd_; }

  struct Finish {
    mode_t mode = 0644;
    const timespec* mtime = nullptr;  // nullptr: the time of writing
    bool sync = false;                // fsync the file and the directory
  };
  bool commit(const Finish& finish);
  void discard();

  // The errno of the step that failed.
  int error() const { return error_; }

 private:
  bool fail();
  int dir_fd_ = -1;
  int fd_ = -1;
  std::string name_, temp_;
  int error_ = 0;
};

// Writes all of the bytes, through short writes and interruptions; false
// with errno set when the system refuses.
bool write_all(int fd, const void* data, std::size_t size);

// The permission bits a new file gets under the process's umask.
mode_t new_file_mode();

// The directory part of a path: "." without a "/", "/" for a file at the
// root.
std::string directory_of(const std::string& path);
// Creates the directory and its missing parents; false with errno set.
bool make_directories(const std::string& dir);

}  // namespace orv

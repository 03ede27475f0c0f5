// The free space, the directory tree and the copy loop.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <utility>

#include "install/setup.h"
#include "platform/atomicfile/atomicfile.h"
#include "platform/lzexpand/lzexpand.h"

namespace orv::install {
namespace {

// An open directory, closed when it goes.
class DirFd {
 public:
  explicit DirFd(int fd = -1) : fd_(fd) {}
  // A negative number means no folder is held, so a moved-from or failed DirFd closes nothing.
  ~DirFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  DirFd(DirFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  // The swap hands the old descriptor to the source object, which closes it when it dies. In
  // open_dir that source is a temporary, so each step down closes the folder above it.
  DirFd& operator=(DirFd&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Either `dir` is open and both texts are empty, or `dir` is empty and the texts say where and why
// the walk stopped.
struct Opened {
  DirFd dir;
  std::string failed;  // the folder that could not be reached
  std::string reason;
};

// Where the walk to a directory starts: the install path, or the windows
// folder (the system folder is one of its folders).
std::string walk_start(const Paths& paths, Base base) {
  return base == Base::Install ? paths.install_path : paths.windows_dir;
}

// The start of a walk, the install path made one level deep when asked,
// the windows folder with its parents.
DirFd open_base(const Paths& paths, Base base, bool create) {
  const std::string folder = walk_start(paths, base);
  // There is no O_NOFOLLOW here: the base itself may be reached through a link, and only the
  // folders below it are held to the stricter rule in open_dir.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && create) {
    const bool made = base == Base::Install ? ::mkdir(folder.c_str(), 0777) == 0 : make_directories(folder);
    if (made) fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  return DirFd(fd);
}

std::string reason_of(int error) { return error == ELOOP ? "it is a symbolic link" : std::strerror(error); }

// Walks from the base to the directory without following a link, making
// the folders that are missing when asked.
Opened open_dir(const Paths& paths, const Dir& d, bool create) {
  Opened o;
  o.dir = open_base(paths, d.base, create);
  std::string at = walk_start(paths, d.base);
  if (!o.dir) {
    o.failed = at;
    o.reason = std::strerror(errno);
    return o;
  }
  std::vector<std::string> parts = d.parts;
  // The system folder is walked as the first part below the windows folder, so it gets the same
  // link check and is made when missing like any other part.
  if (d.base == Base::System) parts.insert(parts.begin(), SYSTEM_FOLDER);
  for (const std::string& part : parts) {
    at = joined(at, part);
    // Each part is opened relative to the descriptor of its parent, not by the full path, so a
    // folder already passed cannot be swapped for another during the walk. `at` serves only for
    // messages.
    int fd = ::openat(o.dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // When mkdirat fails, errno is its own, so the reason below tells why the folder could not be
    // made.
    if (fd < 0 && errno == ENOENT && create && ::mkdirat(o.dir.get(), part.c_str(), 0777) == 0)
      fd = ::openat(o.dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      o.failed = at;
      o.reason = reason_of(errno);
      o.dir = DirFd();
      return o;
    }
    o.dir = DirFd(fd);
  }
  return o;
}

bool confirm_cancel(Host& host) { return host.show(Message{MSG_CANCEL, {}}, Buttons::YesNo) == Reply::Yes; }

// Whether the second date is earlier than the first, by the calendar day
// alone.
bool day_earlier(std::time_t newer, std::time_t older) {
  std::tm a{}, b{};
  localtime_r(&newer, &a);
  localtime_r(&older, &b);
  // The year is compared first, then the day of that year, in local time. 31 December 2024 gives
  // (124, 365) and 1 January 2025 gives (125, 0), so the former is earlier; two times on one day
  // are never earlier than each other.
  return std::make_pair(b.tm_year, b.tm_yday) < std::make_pair(a.tm_year, a.tm_yday);
}

// `code` picks the message in copy_file; a skipped file carries no path or reason because it
// counts as done.
struct Attempt {
  enum Kind { Copied, Skipped, Failed } kind = Failed;
  int code = 0;
  std::string path, reason;  // what failed, and why
};

class Copier {
 public:
  explicit Copier(Installer& in) : in_(in), host_(*in.host) {}
  bool copy_file(const FileEntry& f, const Dir& d);

 private:
  bool find_source(const FileEntry& f, std::string& source);
  Attempt attempt(const std::string& source, const FileEntry& f, const Dir& d);
  bool is_a_source(const struct stat& st);

  Installer& in_;
  Host& host_;
  std::string sources_of_;  // the folder `sources_` was taken from
  // Device and inode numbers, so that a distribution file is recognised under another path or hard
  // link too.
  std::set<std::pair<dev_t, ino_t>> sources_;
};

// Loops until the source is there, and returns false only when the host gives back no folder. The
// folder entered replaces source_dir for the files that follow as well.
bool Copier::find_source(const FileEntry& f, std::string& source) {
  for (;;) {
    source = joined(in_.paths.source_dir, compressed_name(f.source));
    struct stat st;
    // Errors other than a missing file count as found; opening the file in attempt then reports
    // them.
    if (::lstat(source.c_str(), &st) == 0 || errno != ENOENT) return true;
    const Disk* disk = in_.script.disk(f.disk);
    const auto entered = host_.insert_disk(disk ? disk->label : std::string(), in_.paths.source_dir);
    if (!entered) return false;
    in_.paths.source_dir = folder_path(*entered);
  }
}

// Whether the file is one of the distribution's own files, which an
// install must never write over.
bool Copier::is_a_source(const struct stat& st) {
  // The set is built once for each source folder and rebuilt after find_source has changed it.
  if (sources_of_ != in_.paths.source_dir) {
    sources_of_ = in_.paths.source_dir;
    sources_.clear();
    for (const FileEntry& f : in_.script.files) {
      struct stat s;
      if (::stat(joined(sources_of_, compressed_name(f.source)).c_str(), &s) == 0) sources_.emplace(s.st_dev, s.st_ino);
    }
  }
  return sources_.count({st.st_dev, st.st_ino}) > 0;
}

Attempt Copier::attempt(const std::string& source, const FileEntry& f, const Dir& d) {
  const std::string dest = joined(dir_path(in_.paths, d), f.destination);
  // Nothing is created here, so the folders must exist already, as create_tree leaves them.
  const Opened o = open_dir(in_.paths, d, false);
  if (!o.dir) return Attempt{Attempt::Failed, lz::LZERROR_BADOUTHANDLE, o.failed, o.reason};
  struct stat old;
  // The existing entry is looked at without following a link, so that a link is refused rather
  // than its target judged.
  if (::fstatat(o.dir.get(), f.destination.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(old.st_mode))
      return Attempt{Attempt::Failed, lz::LZERROR_BADVALUE, dest,
                     S_ISLNK(old.st_mode) ? "it is a symbolic link" : "it is not a regular file"};
    if (is_a_source(old))
      return Attempt{Attempt::Failed, lz::LZERROR_BADVALUE, dest, "it is one of the distribution's own files"};
    struct stat src;
    // Asks when the existing file's day is the same as or later than the source's; an older file
    // is replaced without a question.
    if (::stat(source.c_str(), &src) == 0 && !day_earlier(src.st_mtime, old.st_mtime) &&
        host_.show(Message{MSG_NEWER, {dest}}, Buttons::YesNo) == Reply::No)
      return Attempt{Attempt::Skipped, 0, {}, {}};
  }
  const int from = lz::lz_open_file(source);
  if (from < 0) return Attempt{Attempt::Failed, from, source, lz::lz_error_text()};
  const int to = lz::lz_create_file(o.dir.get(), f.destination);
  if (to < 0) {
    lz::lz_close(from);
    return Attempt{Attempt::Failed, to, dest, lz::lz_error_text()};
  }
  const std::int64_t copied = lz::lz_copy(from, to);
  // Taken before the closes, so that they cannot alter the text that explains a failed copy.
  const std::string copy_error = lz::lz_error_text();
  lz::lz_close(from);
  // Closing the output is checked too, since a write error may show only then.
  const int closed = lz::lz_close(to);
  if (copied < 0) {
    const bool reading = copied == lz::LZERROR_READ || copied == lz::LZERROR_UNKNOWNALG;
    return Attempt{Attempt::Failed, static_cast<int>(copied), reading ? source : dest, copy_error};
  }
  if (closed < 0) return Attempt{Attempt::Failed, closed, dest, lz::lz_error_text()};
  return Attempt{Attempt::Copied, 0, {}, {}};
}

bool Copier::copy_file(const FileEntry& f, const Dir& d) {
  // Set once per file and not cleared by Retry, so later read failures go straight to the message.
  bool retried = false;  // a source that cannot be read is tried once more at once
  for (;;) {
    if (host_.cancelled()) return false;
    std::string source;
    if (!find_source(f, source)) {
      // Answering No to the cancel question brings the request for the disk back.
      if (confirm_cancel(host_)) return false;
      continue;
    }
    const Attempt a = attempt(source, f, d);
    if (a.kind != Attempt::Failed) return true;
    Message m;
    if (a.code == lz::LZERROR_GLOBALLOC) {
      m = Message{MSG_NO_MEMORY, {}};
    } else if (a.code == lz::LZERROR_WRITE || a.code == lz::LZERROR_BADOUTHANDLE) {
      m = Message{MSG_NO_DESTINATION, {a.path, a.reason}};
    } else if (a.code == lz::LZERROR_BADVALUE) {
      m = Message{MSG_REFUSED, {a.path, a.reason}};
    } else if (!retried) {
      retried = true;
      continue;
    } else {
      m = Message{MSG_DAMAGED, {a.path, a.reason}};
    }
    // Cancel without confirmation also tries the file again, so a failing file is left only by
    // success, a skip or a cancelled install.
    if (host_.show(m, Buttons::RetryCancel) == Reply::Retry) continue;
    if (confirm_cancel(host_)) return false;
  }
}

}  // namespace

std::uint64_t free_kilobytes(const std::string& path) {
  std::string at = path;
  struct statvfs fs;
  // A folder not made yet has no file system to ask, so the nearest parent that answers is used; 0
  // if none does.
  while (::statvfs(at.c_str(), &fs) != 0) {
    if (at == "/" || at.empty()) return 0;
    at = directory_of(at);
  }
  // Widened before multiplying to avoid overflow: 1,000 free blocks of 4,096 bytes give 4,000.
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize / 1024;
}

bool create_tree(Installer& in) {
  Host& host = *in.host;
  host.step("Creating destination directory tree...");
  // One part more than the table, for the install path itself: three folders make four parts.
  host.parts(static_cast<int>(in.script.dirs.size()) + 1);
  host.completed(0);
  host.item(in.paths.install_path);
  if (!open_base(in.paths, Base::Install, true)) {
    host.log(in.paths.install_path + ": " + std::strerror(errno));
    host.show(Message{MSG_NO_DIRECTORY, {in.paths.install_path}}, Buttons::Ok);
    return false;
  }
  host.completed(1);
  int done = 1;
  for (const Dir& d : in.script.dirs) {
    // Folders made before a cancel or a failure stay in place.
    if (host.cancelled()) return false;
    host.item(dir_path(in.paths, d));
    const Opened o = open_dir(in.paths, d, true);
    if (!o.dir) {
      host.log(o.failed + ": " + o.reason);
      host.show(Message{MSG_NO_DIRECTORY, {o.failed}}, Buttons::Ok);
      return false;
    }
    host.completed(++done);
  }
  return true;
}

bool copy_files(Installer& in) {
  Host& host = *in.host;
  host.step("Copying files...");
  host.parts(static_cast<int>(in.script.files.size()));
  host.completed(0);
  // One Copier serves the whole run, which keeps its set of source files between entries.
  Copier copier(in);
  int done = 0;
  for (const FileEntry& f : in.script.files) {
    host.item(f.source);
    // Every file's directory is in the table: the script was refused
    // otherwise.
    if (!copier.copy_file(f, *in.script.dir(f.dir))) return false;
    host.completed(++done);
  }
  return true;
}

}  // namespace orv::install

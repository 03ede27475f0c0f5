// A recovery copy, byte by byte:
//
//   the journal line: text ending in "\n", at most 16 KiB, words parted by
//   one space, in this order:
//     ORVANTA-RECOVERY 1 pid=P start=S boot=B written=T song=N comments=C
//     name=X path=Y check=H
//   P, S, T, N and C in decimal, H in sixteen hex digits; in B, X and Y
//   every byte below 0x21, "%" and 0x7F is written as "%XX". P, S and B
//   name the program (ProgramIdentity), T is when the song was taken
//   (seconds since the epoch), X the song's name as the title shows it and
//   Y the song file it belongs at (both empty while untitled).
//   then N bytes     the song file, as Save writes it
//   then C bytes     the comments file (C is 1024)
//
// H is the XXH64 of the journal line up to " check=", seeded with the XXH64
// of the N + C bytes after the line. A copy whose line does not read, whose
// length is not the line's and the two sizes, whose checksum differs or
// whose song does not read is damaged: it is listed, never loaded.
#include "files/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <new>
#include <span>
#include <string_view>
#include <system_error>

#include "files/checksum.h"
#include "files/filehost.h"
#include "files/filemenu.h"
#include "files/loadfile.h"
#include "files/takefile.h"
#include "song/comments.h"
#include "song/host.h"

namespace orv {
namespace {

constexpr std::string_view kMagic = "ORVANTA-RECOVERY 1";
constexpr std::string_view kCopySuffix = ".recovery";
constexpr std::string_view kCheckKey = " check=";
constexpr std::size_t kMostLine = 16 * 1024;
// More than any song file can hold (64 full tracks and every sysex block).
constexpr std::uint64_t kMostSong = 256u << 20;
// A song's name in a copy's file name is cut to this many bytes.
constexpr std::size_t kMostStem = 60;
// What a song file holds besides its events, but for system exclusive
// data: the header, the conductor, meter map and bookmarks, the comments.
constexpr std::size_t kSnapshotSlack = 128 * 1024;
// Copies of one song name and process id that can stand side by side.
constexpr int kMostSameNames = 100;

// ---- the program ------------------------------------------------------------------------

std::string first_line_of(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Field 22 of /proc/PID/stat; 0 when it cannot be read. The command name
// before it, in parentheses, may hold anything, so counting starts after
// its last ')'.
std::uint64_t start_time_of(std::int64_t pid) {
  const std::string stat = first_line_of(("/proc/" + std::to_string(pid) + "/stat").c_str());
  const auto paren = stat.rfind(')');
  if (paren == std::string::npos) return 0;
  std::string_view rest = std::string_view(stat).substr(paren + 1);
  // Fields 3..21 come before it.
  for (int field = 3; field < 22; ++field) {
    const auto space = rest.find(' ', 1);
    if (space == std::string_view::npos) return 0;
    rest.remove_prefix(space);
  }
  rest.remove_prefix(1);
  std::uint64_t start = 0;
  std::from_chars(rest.data(), rest.data() + rest.size(), start);
  return start;
}

bool process_exists(std::int64_t pid) {
  if (pid <= 0 || pid != static_cast<pid_t>(pid)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// ---- the directory ----------------------------------------------------------------------

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Makes the recovery directory if need be; 0 when it is a directory of the
// user's own and private, else the errno that stops its use.
int private_directory(const std::string& dir) {
  if (dir.empty()) return ENOENT;
  if (!make_private_directories(dir)) return errno;
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (st.st_uid != ::geteuid()) return EPERM;
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return errno;
  return 0;
}

// The song's name as a file name takes it: only letters, digits, non-ASCII
// bytes and "-_+,=()"; no more than kMostStem bytes, not cutting a
// character in two.
std::string copy_stem(const RecoverySnapshot& s) {
  std::string name = s.song_path.empty() ? s.song_name : s.song_path;
  name = name.substr(name.rfind('/') + 1);
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  for (char& c : name) {
    const auto u = static_cast<unsigned char>(c);
    const bool kept = u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                      std::string_view("-_+,=()").find(c) != std::string_view::npos;
    if (!kept) c = '_';
  }
  if (name.size() > kMostStem) {
    std::size_t cut = kMostStem;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name.empty() ? "untitled" : name;
}

// ---- the journal line -------------------------------------------------------------------

std::string escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == '%' || u == 0x7F) {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    unsigned value = 0;
    if (i + 2 >= text.size()) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
    if (error != std::errc() || end != text.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

std::string hex16(std::uint64_t value) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

// The line up to " check=".
std::string journal_prefix(const RecoverySnapshot& s) {
  return std::string(kMagic) + " pid=" + std::to_string(s.program.pid) + " start=" + std::to_string(s.program.start) +
         " boot=" + escaped(s.program.boot) + " written=" + std::to_string(s.taken) +
         " song=" + std::to_string(s.song_size) + " comments=" + std::to_string(s.payload.size() - s.song_size) +
         " name=" + escaped(s.song_name) + " path=" + escaped(s.song_path);
}

std::uint64_t copy_checksum(std::string_view prefix, std::uint64_t payload_checksum) {
  return xxh64({reinterpret_cast<const std::uint8_t*>(prefix.data()), prefix.size()}, payload_checksum);
}

template <typename T>
bool parse_number(std::string_view text, T& value, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

struct Journal {
  RecoveryCopy copy;
  std::uint64_t song_size = 0, comments_size = 0, check = 0;
  std::string_view prefix;
};

// Reads the journal line `line` (without its "\n"); what is wrong with it.
std::optional<std::string> read_journal(std::string_view line, Journal& j) {
  const auto check_at = line.rfind(kCheckKey);
  if (!line.starts_with(std::string(kMagic) + " ") || check_at == std::string_view::npos)
    return "its journal line is not one of a recovery copy";
  j.prefix = line.substr(0, check_at);
  if (j.prefix.size() <= kMagic.size()) return "its journal line has nothing but its checksum";
  if (!parse_number(line.substr(check_at + kCheckKey.size()), j.check, 16)) return "its checksum does not read";
  static constexpr std::string_view kKeys[] = {"pid", "start", "boot", "written", "song", "comments", "name", "path"};
  std::string_view rest = j.prefix.substr(kMagic.size() + 1);
  for (const std::string_view key : kKeys) {
    const auto space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    if (!word.starts_with(key) || word.size() <= key.size() || word[key.size()] != '=')
      return "its journal line has no " + std::string(key);
    const std::string_view value = word.substr(key.size() + 1);
    bool ok = true;
    if (key == "pid") ok = parse_number(value, j.copy.program.pid);
    else if (key == "start") ok = parse_number(value, j.copy.program.start);
    else if (key == "written") ok = parse_number(value, j.copy.written);
    else if (key == "song") ok = parse_number(value, j.song_size);
    else if (key == "comments") ok = parse_number(value, j.comments_size);
    else {
      const std::optional<std::string> text = unescaped(value);
      ok = text.has_value();
      if (ok) (key == "boot" ? j.copy.program.boot : key == "name" ? j.copy.song_name : j.copy.song_path) = *text;
    }
    if (!ok) return "its journal line has a " + std::string(key) + " that does not read";
  }
  if (!rest.empty()) return "its journal line says more than a copy's";
  if (j.song_size > kMostSong || j.comments_size != COMMENTS_SIZE) return "its journal line gives sizes no copy has";
  return std::nullopt;
}

// ---- reading copies ---------------------------------------------------------------------

bool read_at(int fd, std::uint8_t* dest, std::size_t n, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, dest + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// A copy opened for reading: its journal at once, the rest on request.
class CopyFile {
 public:
  // A file that is not a regular file of this user (a link, a directory,
  // someone else's file) is not ours and is left alone.
  explicit CopyFile(const std::string& path) {
    info_.copy = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
    ours_ = true;
    size_ = static_cast<std::uint64_t>(st.st_size);
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kMostLine)), '\0');
    if (!read_at(fd_, reinterpret_cast<std::uint8_t*>(head.data()), head.size(), 0)) {
      damage("it cannot be read");
      return;
    }
    const auto newline = head.find('\n');
    if (newline == std::string::npos) {
      damage("its journal line does not end");
      return;
    }
    Journal journal;
    if (const auto why = read_journal(std::string_view(head).substr(0, newline), journal)) {
      damage(*why);
      return;
    }
    prefix_ = journal.prefix;
    check_ = journal.check;
    song_size_ = journal.song_size;
    payload_at_ = newline + 1;
    payload_size_ = journal.song_size + journal.comments_size;
    journal.copy.copy = path;
    info_ = std::move(journal.copy);
  }
  ~CopyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  CopyFile(const CopyFile&) = delete;
  CopyFile& operator=(const CopyFile&) = delete;

  bool ours() const { return ours_; }
  RecoveryCopy& info() { return info_; }

  // Reads the rest and checks it through: sizes, checksum, the song. The
  // song is read into `song`, the comments' bytes stay in `bytes`.
  bool check(std::vector<std::uint8_t>& bytes, std::span<const std::uint8_t>& comments, SongImage& song) {
    if (info_.damaged) return false;
    if (size_ != payload_at_ + payload_size_)
      return damage("it has " + std::to_string(size_) + " bytes where its journal line gives " +
                    std::to_string(payload_at_ + payload_size_));
    try {
      bytes.resize(static_cast<std::size_t>(payload_size_));
    } catch (const std::bad_alloc&) {
      return damage("there is no memory to read it");
    }
    if (!read_at(fd_, bytes.data(), bytes.size(), payload_at_)) return damage("it cannot be read");
    if (copy_checksum(prefix_, xxh64(bytes)) != check_) return damage("its checksum does not match");
    const std::span<const std::uint8_t> whole(bytes);
    comments = whole.subspan(static_cast<std::size_t>(song_size_));
    ReadCursor in(whole.first(static_cast<std::size_t>(song_size_)));
    if (const auto error = read_song(in, song)) return damage("its song does not read: " + error->what);
    return true;
  }
  bool check() {
    std::vector<std::uint8_t> bytes;
    std::span<const std::uint8_t> comments;
    SongImage song;
    return check(bytes, comments, song);
  }

 private:
  bool damage(std::string why) {
    info_.damaged = true;
    info_.why = std::move(why);
    return false;
  }

  int fd_ = -1;
  bool ours_ = false;
  RecoveryCopy info_;
  std::uint64_t size_ = 0, song_size_ = 0, payload_at_ = 0, payload_size_ = 0, check_ = 0;
  std::string prefix_;
};

bool left_over(const RecoveryCopy& c) { return !program_is_running(c.program); }

// A temporary file of a copy whose program is gone ("." STEM-PID[.n]
// ".recovery.xxxxxx"): what a signal or a kill during a write left. The
// stem holds no dot.
bool is_stale_temporary(const std::string& name) {
  const std::string target = target_of_temporary(name);
  if (!target.ends_with(kCopySuffix)) return false;
  std::string_view rest = std::string_view(target).substr(0, target.size() - kCopySuffix.size());
  rest = rest.substr(0, rest.find('.'));
  const auto dash = rest.rfind('-');
  std::int64_t pid = 0;
  return dash != std::string_view::npos && parse_number(rest.substr(dash + 1), pid) && !process_exists(pid);
}

SaveOutcome write_copy(const std::string& copy, const RecoverySnapshot& s, std::uint64_t payload_checksum) {
  if (const int error = private_directory(directory_of(copy)); error != 0) return {SaveStep::Create, error};
  const std::string prefix = journal_prefix(s);
  const std::string line = prefix + std::string(kCheckKey) + hex16(copy_checksum(prefix, payload_checksum)) + "\n";
  return save_file_safely(
      copy, [&](ByteSink& out) { return out.write(line.data(), line.size()) && out.write(s.payload.data(), s.payload.size()); },
      SaveKind::PrivateCopy);
}

}  // namespace

std::string recovery_directory() {
  const std::string state = state_directory();
  return state.empty() ? std::string() : state + "/recovery";
}

ProgramIdentity this_program() {
  static const ProgramIdentity me{::getpid(), start_time_of(::getpid()), first_line_of("/proc/sys/kernel/random/boot_id")};
  return me;
}

bool program_is_running(const ProgramIdentity& program) {
  const ProgramIdentity& me = this_program();
  if (!program.boot.empty() && !me.boot.empty() && program.boot != me.boot) return false;
  if (!process_exists(program.pid)) return false;
  if (program.start == 0) return true;
  const std::uint64_t start = start_time_of(program.pid);
  return start == 0 || start == program.start;
}

bool take_recovery_snapshot(RecoverySnapshot& s) {
  s.program = this_program();
  s.taken = static_cast<std::int64_t>(std::time(nullptr));
  s.song_name = current_song_name;
  s.song_path = current_song_path;
  MemorySink sink;
  sink.bytes.swap(s.payload);
  sink.bytes.clear();
  // Room for the events at once, rather than growing through copies.
  std::size_t events = 0;
  for (const PATINFO& p : patinfo) events += p.num_events();
  try {
    sink.bytes.reserve(events * sizeof(EVENT) + kSnapshotSlack);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const bool song_written = write_song(sink);
  s.song_size = sink.bytes.size();
  const bool taken = song_written && sink.write(comments_buffer, COMMENTS_SIZE);
  s.payload.swap(sink.bytes);
  return taken;
}

std::string recovery_copy_path(const RecoverySnapshot& s, int n) {
  const std::string dir = recovery_directory();
  if (dir.empty()) return {};
  return dir + "/" + copy_stem(s) + "-" + std::to_string(s.program.pid) + (n > 1 ? "." + std::to_string(n) : "") +
         std::string(kCopySuffix);
}

SaveOutcome write_recovery_copy(const std::string& copy, const RecoverySnapshot& s) {
  return write_copy(copy, s, xxh64(s.payload));
}

std::vector<RecoveryCopy> list_recovery_copies(WhichCopies which) {
  std::vector<RecoveryCopy> copies;
  const std::string dir = recovery_directory();
  DIR* d = dir.empty() ? nullptr : ::opendir(dir.c_str());
  if (!d) return copies;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(d)) names.emplace_back(entry->d_name);
  ::closedir(d);
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    if (name.starts_with(".")) {
      struct stat st;
      if (is_stale_temporary(name) && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          st.st_uid == ::geteuid())
        ::unlink(path.c_str());
      continue;
    }
    if (!name.ends_with(kCopySuffix)) continue;
    CopyFile file(path);
    if (!file.ours()) continue;
    // A copy whose journal does not read names no program, so it is left over.
    if (which == WhichCopies::LeftOver && !left_over(file.info())) continue;
    file.check();
    copies.push_back(std::move(file.info()));
  }
  std::sort(copies.begin(), copies.end(), [](const RecoveryCopy& a, const RecoveryCopy& b) {
    return a.written != b.written ? a.written < b.written : a.copy < b.copy;
  });
  return copies;
}

bool recover_song(const std::string& copy, RecoveryCopy& read) {
  if (file_host().transport_running()) {
    read.why = "the transport is running";
    return false;
  }
  CopyFile file(copy);
  std::vector<std::uint8_t> bytes;
  std::span<const std::uint8_t> comments;
  SongImage song;
  const bool whole = file.ours() && file.check(bytes, comments, song);
  read = file.info();
  if (!file.ours()) {
    read.damaged = true;
    read.why = "it is gone, or is no file of this user's";
  }
  if (!whole) return false;
  WaitCursor wait;
  file_host().song_load_starting();
  if (auto error = install_song(song)) {
    comments_clear();
    song_was_replaced(SongFileName{}, false);
    out_of_memory();
    read.why = error->what;
    return false;
  }
  comments_clear();
  std::copy(comments.begin(), comments.end(), comments_buffer);
  song_was_replaced(SongFileName{read.song_path, read.song_name}, true);
  return true;
}

bool discard_recovery_copy(const std::string& copy) { return ::unlink(copy.c_str()) == 0 || errno == ENOENT; }

// ---- the program's copy -----------------------------------------------------------------

// The copy's name, unless a file of another program has it, such as the
// copy of one that ran under the same process id before a restart and
// waits to be offered. What is no regular file (a link) is replaced.
std::string RecoveryWriter::free_copy_path() const {
  for (int n = 1; n <= kMostSameNames; ++n) {
    const std::string path = recovery_copy_path(snapshot_, n);
    struct stat st;
    if (path == copy_ || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return path;
    CopyFile file(path);
    if (file.ours() && file.info().program == snapshot_.program) return path;
  }
  return {};
}

bool RecoveryWriter::start() {
  collect();
  if (busy()) return false;
  if (!take_recovery_snapshot(snapshot_)) {
    last_ = Outcome{recovery_copy_path(snapshot_), {SaveStep::Write, ENOMEM}};
    return true;
  }
  const std::string copy = free_copy_path();
  const bool same_copy = copy == copy_ && snapshot_.song_name == copy_name_ && snapshot_.song_path == copy_path_;
  const std::uint64_t copy_checksum = copy_checksum_;
  auto write = [this, copy, same_copy, copy_checksum] {
    Outcome outcome;
    outcome.copy = copy;
    outcome.checksum = xxh64(snapshot_.payload);
    if (same_copy && outcome.checksum == copy_checksum) return outcome;
    outcome.saved = copy.empty() ? SaveOutcome{SaveStep::Create, ENOENT} : write_copy(copy, snapshot_, outcome.checksum);
    outcome.written = outcome.saved.ok();
    return outcome;
  };
  try {
    pending_ = std::async(std::launch::async, write);
  } catch (const std::system_error&) {
    // No thread to be had: the write runs when it is collected.
    pending_ = std::async(std::launch::deferred, write);
  }
  return true;
}

void RecoveryWriter::collect() {
  if (!pending_.valid() || pending_.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) return;
  Outcome outcome = pending_.get();
  if (outcome.written) {
    if (!copy_.empty() && copy_ != outcome.copy) ::unlink(copy_.c_str());
    copy_ = outcome.copy;
    copy_checksum_ = outcome.checksum;
    copy_name_ = snapshot_.song_name;
    copy_path_ = snapshot_.song_path;
  }
  last_ = std::move(outcome);
}

std::optional<RecoveryWriter::Outcome> RecoveryWriter::finished() {
  collect();
  return std::exchange(last_, std::nullopt);
}

void RecoveryWriter::wait() {
  if (pending_.valid()) pending_.wait();
  collect();
}

void RecoveryWriter::remove_copy() {
  wait();
  if (copy_.empty()) return;
  ::unlink(copy_.c_str());
  copy_.clear();
  copy_checksum_ = 0;
  copy_name_.clear();
  copy_path_.clear();
}

RecoveryWriter& recovery_writer() {
  static RecoveryWriter writer;
  return writer;
}

}  // namespace orv

#include "edit/undo.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "platform/file/cursor.h"
#include "song/conduct.h"
#include "song/host.h"
#include "song/seq.h"
#include "song/storage.h"
#include "song/sysex.h"

namespace orv {
namespace {

struct UndoTrackEntry {
  le_u32 address;
  le_u32 num_events;
};
static_assert(sizeof(UndoTrackEntry) == 8);

struct UndoState {
  bool available = false;
  std::string name;
  int fd = -1;  // the file written last, kept open for its undo
  std::string directory;  // empty: the default
};

UndoState& state() {
  static UndoState s;
  return s;
}

// The event arrays the last undo replaced, kept to read the next undo
// into: arrays that have their pages already cost no page faults and no
// clearing, which for a large song are most of an undo's time. They hold
// at most one song's events and are given back by discard_undo. (Made
// before main, so that they outlive whatever discards the undo at exit.)
std::array<std::vector<EVENT>, MAXTRACKS> spare_tracks;

void forget_file() {
  UndoState& s = state();
  s.available = false;
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
}

// Makes every missing directory of `path` mode 0700.
void make_directories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    ::mkdir(prefix.c_str(), 0700);
    if (slash == std::string::npos) return;
  }
}

// The undo directory opened, or -1 with errno set: made mode 0700 when
// missing; refused unless it is a real directory (no link) owned by us.
int open_private_directory(const std::string& dir) {
  make_directories(dir);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// A name of our own for the file being written.
std::string temporary_name() {
  static std::atomic<unsigned> serial{0};
  return std::string(".") + UNDO_FILE_NAME + "." + std::to_string(::getpid()) + "." + std::to_string(serial++);
}

bool write_undo_image(ByteSink& out) {
  out.write_record(trkinfo);
  for (const PATINFO& p : patinfo) out.write_record(UndoTrackEntry{0, p.num_events()});
  const PutBytes put = [&out](const void* bytes, std::size_t n) { return out.write(bytes, n); };
  for (int k = 0; k < MAXTRACKS; ++k)
    if (is_track_selected(k)) write_track_image(patinfo[k].events, put);
  out.write_record(le_u16(static_cast<std::uint16_t>(num_cond)));
  out.write(conductor(), static_cast<std::size_t>(num_cond) * sizeof(COND));
  return out.ok();
}

// ---- reading it back -----------------------------------------------------------

struct HeldSysex {
  std::uint32_t event;
  std::vector<std::uint8_t> bytes;
};

// The file's content, read and checked, not yet in the song.
struct UndoImage {
  std::array<TRKINFO, MAXTRACKS> trkinfo;
  std::array<UndoTrackEntry, MAXTRACKS> entries;
  std::array<bool, MAXTRACKS> restores{};
  std::array<std::vector<EVENT>, MAXTRACKS> tracks;
  std::array<std::vector<HeldSysex>, MAXTRACKS> sysex;
  std::vector<COND> conductor;
};

bool read_track(ReadCursor& in, std::uint32_t count, std::vector<EVENT>& events, std::vector<HeldSysex>& sysex) {
  if (count == 0 || count > MAXEVENTS || std::uint64_t{count} * sizeof(EVENT) > in.remaining()) return false;
  events.resize(count);
  // In pieces, each looked through for system exclusive events while it is
  // still in the cache.
  constexpr std::uint32_t kPiece = 8192;
  std::vector<std::uint32_t> sysex_events;
  for (std::uint32_t at = 0; at < count; at += kPiece) {
    const std::uint32_t n = std::min(kPiece, count - at);
    if (!in.read(events.data() + at, std::size_t{n} * sizeof(EVENT))) return false;
    const std::span<const EVENT> piece(events.data(), at + n);
    for (std::size_t i = next_sysex(piece, at); i < piece.size(); i = next_sysex(piece, i + 1))
      sysex_events.push_back(static_cast<std::uint32_t>(i));
  }
  if (!events.back().is_end()) return false;
  for (const std::uint32_t i : sysex_events) {
    le_u32 length;
    if (!in.read(length) || length > in.remaining()) return false;
    HeldSysex held{i, std::vector<std::uint8_t>(length)};
    if (!in.read(held.bytes.data(), held.bytes.size())) return false;
    sysex.push_back(std::move(held));
  }
  return true;
}

bool read_undo_image(ReadCursor& in, UndoImage& image) {
  if (!in.read(image.trkinfo) || !in.read(image.entries)) return false;
  for (int k = 0; k < MAXTRACKS; ++k) {
    image.restores[k] = image.trkinfo[k].selected != 0 && image.entries[k].num_events != 0;
    if (!image.restores[k]) continue;
    image.tracks[k].swap(spare_tracks[k]);
    if (!read_track(in, image.entries[k].num_events, image.tracks[k], image.sysex[k])) return false;
  }
  le_u16 count;
  if (!in.read(count) || std::uint64_t{count} * sizeof(COND) != in.remaining()) return false;
  image.conductor.resize(count);
  return in.read(image.conductor.data(), image.conductor.size() * sizeof(COND)) &&
         is_valid_conductor(image.conductor);
}

// Chains for every payload; false, with none left behind, when the blocks
// run out.
bool make_chains(UndoImage& image) {
  for (int k = 0; k < MAXTRACKS; ++k) {
    for (const HeldSysex& s : image.sysex[k]) image.tracks[k][s.event].set_sysex_ref(0);
    for (const HeldSysex& s : image.sysex[k]) {
      if (s.bytes.empty()) continue;
      const std::uint16_t ref = sysex_create(s.bytes);
      if (ref == 0) {
        for (int j = 0; j <= k; ++j)
          for (const HeldSysex& made : image.sysex[j]) sysex_free(image.tracks[j][made.event].sysex_ref());
        return false;
      }
      image.tracks[k][s.event].set_sysex_ref(ref);
    }
  }
  return true;
}

void install_undo_image(UndoImage& image) {
  for (int k = 0; k < MAXTRACKS; ++k) {
    if (!image.restores[k]) continue;
    if (sysex_blocks_in_use() != 0) free_sysex_chains(patinfo[k].events);
    patinfo[k].events.swap(image.tracks[k]);
    spare_tracks[k].swap(image.tracks[k]);
    trkinfo[k] = image.trkinfo[k];
  }
  conductor_replace(image.conductor);
  // The song's tempo is its start tempo (the first tempo point), as a song
  // file keeps both.
  const COND* const end = conductor() + num_cond;
  const COND* start = std::find_if(conductor(), end, [](const COND& c) { return c.kind == COND_TEMPO; });
  if (start != end) set_tempo(start->value);
  set_play_indices();
  mark_song_changed();
}

}  // namespace

int save_undo(const char* name) {
  WaitCursor wait;
  UndoState& s = state();
  forget_file();
  const std::string dir = s.directory.empty() ? default_undo_directory() : s.directory;
  const std::string path = dir + "/" + UNDO_FILE_NAME;
  const int dir_fd = open_private_directory(dir);
  if (dir_fd < 0) {
    file_error_box(errno, path);
    return 0;
  }
  const std::string temp = temporary_name();
  const int fd = ::openat(dir_fd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    file_error_box(errno, path);
    ::close(dir_fd);
    return 0;
  }
  FileSink sink(fd);
  bool written = false;
  try {
    written = write_undo_image(sink) && sink.flush();
  } catch (const std::bad_alloc&) {
    written = false;
  }
  const bool placed = written && ::renameat(dir_fd, temp.c_str(), dir_fd, UNDO_FILE_NAME) == 0;
  const int error = errno;
  if (!placed) {
    ::unlinkat(dir_fd, temp.c_str(), 0);
    ::close(fd);
    ::close(dir_fd);
    if (written) file_error_box(error, path);
    else message_box(MSG_WRITE_FAILED);
    return 0;
  }
  ::close(dir_fd);
  s.fd = fd;
  s.available = true;
  s.name = std::string(name ? name : "").substr(0, UNDO_NAME_LENGTH);
  return 1;
}

int save_undo_for_track(const char* name, int trk) {
  if (trk < 0 || trk >= MAXTRACKS) return save_undo(name);
  const std::uint16_t selected = trkinfo[trk].selected;
  trkinfo[trk].selected = 1;
  const int saved = save_undo(name);
  trkinfo[trk].selected = selected;
  return saved;
}

int undo_last() {
  UndoState& s = state();
  if (!s.available) return 0;
  WaitCursor wait;
  const int current = curtrack();
  struct stat st;
  std::optional<UndoImage> image;
  bool read = false;
  try {
    image.emplace();
    if (::fstat(s.fd, &st) == 0 && ::lseek(s.fd, 0, SEEK_SET) == 0) {
      ReadCursor in(s.fd, static_cast<std::uint64_t>(st.st_size));
      read = read_undo_image(in, *image);
    }
  } catch (const std::bad_alloc&) {
    forget_file();
    out_of_memory();
    return 0;
  }
  forget_file();
  if (!read) {
    message_box(MSG_READ_PROBLEM);
    return 0;
  }
  if (!make_chains(*image)) {
    out_of_memory();
    return 0;
  }
  install_undo_image(*image);
  if (current >= 0) select_only_track(current);
  return 1;
}

void discard_undo() {
  forget_file();
  for (std::vector<EVENT>& spare : spare_tracks) std::vector<EVENT>().swap(spare);
}

bool undo_available() { return state().available; }

std::string undo_menu_name() { return state().available ? state().name : std::string(); }

std::string default_undo_directory() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
    return std::string(runtime) + "/orvanta";
  if (const char* state_home = std::getenv("XDG_STATE_HOME"); state_home && *state_home == '/')
    return std::string(state_home) + "/orvanta";
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') {
    const struct passwd* user = ::getpwuid(::geteuid());
    home = user && user->pw_dir ? user->pw_dir : "/tmp";
  }
  return std::string(home) + "/.local/state/orvanta";
}

void set_undo_directory(const std::string& directory) { state().directory = directory; }

std::string undo_file_path() {
  const std::string& dir = state().directory;
  return (dir.empty() ? default_undo_directory() : dir) + "/" + UNDO_FILE_NAME;
}

}  // namespace orv

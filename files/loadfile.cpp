// The song file, byte by byte (little-endian, nothing padded):
//
//   offset  size      content
//   0       2         magic "WC" (0x57 0x43)
//   2       2         format version; written as 100, not looked at
//   4       164       SEQINFO
//   168     12288     64 TRKINFO of 192 bytes, track 1 first
//   12456   512       64 x { 4 bytes: an address in memory, written as 0 and
//                     ignored; u32 num_events, the track's DATA_END included }
//   12968   ...       64 track blocks, track 1 first:
//                       num_events x 8-byte EVENT, in storage order; an 0xF0
//                       event's data1/data2 (its chain reference in memory)
//                       are written as 0 and ignored;
//                       then for every 0xF0 event, in order: u32 N and the N
//                       bytes between the message's 0xF0 and 0xF7
//   then    2 + 7n    conductor: u16 n, n COND entries, the last the end entry
//   then    2 + 6m    meter map: u16 m, m METER entries
//   then    2 + 25b   bookmarks: u16 b, b BOOKMARK records
//   then    13        instrument database name, NUL-terminated in the field;
//                     a file may end before it
//
// What the reader refuses (as "Not a valid song file."):
//   malformed       fewer bytes than a count or field needs; a track of 0
//                   events; a conductor of 0 entries, or one whose only end
//                   entry is not its last, or out of time order; a meter map
//                   of 0 entries, not starting at bar 1, or out of bar order
//   beyond limits   more than MAXEVENTS events in a track, more than 9100
//                   conductor entries, 100 meters or 100 bookmarks; more
//                   system exclusive data than the block chains can hold
// What it mends: names cut to 20 characters; sysex bytes with bit 7 set are
// dropped; a track whose last event is not DATA_END is cut after its first
// event with a status below 0x80, or else has its last event made DATA_END.
#include "files/loadfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "files/filehost.h"
#include "files/oldfile.h"
#include "files/safesave.h"
#include "song/comments.h"
#include "song/storage.h"
#include "song/host.h"
#include "song/sysex.h"
#include "song/timebase.h"

namespace orv {

std::string current_song_path;
std::string current_song_name;

namespace {

// Chains are addressed by 16-bit references, so no more blocks than this
// exist at once; a file asking for more cannot be held.
constexpr std::uint64_t kMaxSysexBlocks = std::numeric_limits<std::uint16_t>::max();

struct PATENTRY {
  le_u32 address;
  le_u32 num_events;
};
static_assert(sizeof(PATENTRY) == 8);

SongReadError malformed(std::string what) { return {SongFault::Malformed, std::move(what)}; }
SongReadError beyond(std::string what) { return {SongFault::BeyondLimits, std::move(what)}; }
SongReadError no_memory(std::string what) { return {SongFault::NoMemory, std::move(what)}; }

std::string track_label(int k) { return "track " + std::to_string(k + 1); }

// Reads a u16 count and `count` records of T, within `limit`.
template <typename T>
std::optional<SongReadError> read_counted(ReadCursor& in, std::vector<T>& out, std::size_t limit,
                                          const char* what) {
  le_u16 count;
  if (!in.read(count)) return malformed(std::string("file ends before the ") + what);
  if (count > limit)
    return beyond(std::string(what) + " holds " + std::to_string(count) + " entries, at most " +
                  std::to_string(limit) + " fit");
  if (std::uint64_t{count} * sizeof(T) > in.remaining())
    return malformed(std::string(what) + " of " + std::to_string(count) + " entries is cut short");
  out.resize(count);
  if (!in.read(out.data(), out.size() * sizeof(T)))
    return malformed(std::string("file ends in the ") + what);
  return std::nullopt;
}

// The payloads of the track's 0xF0 events, then the end marker repair.
std::optional<SongReadError> read_track_tail(ReadCursor& in, int k, SongImage& song,
                                             std::uint64_t& sysex_blocks) {
  std::vector<EVENT>& events = song.tracks[k];
  for (std::uint32_t i = 0; i < events.size(); ++i) {
    if (!events[i].is_sysex()) continue;
    le_u32 length;
    if (!in.read(length)) return malformed(track_label(k) + ": file ends in its system exclusive data");
    if (length > in.remaining())
      return malformed(track_label(k) + ": system exclusive message of " + std::to_string(length) +
                       " bytes runs past the end of the file");
    sysex_blocks += (std::uint64_t{length} + SYSEX_BLOCK_DATA - 1) / SYSEX_BLOCK_DATA;
    if (sysex_blocks > kMaxSysexBlocks)
      return beyond(track_label(k) + ": more system exclusive data than can be held");
    std::vector<std::uint8_t> bytes(length);
    if (!in.read(bytes.data(), bytes.size()))
      return malformed(track_label(k) + ": file ends in its system exclusive data");
    std::erase_if(bytes, [](std::uint8_t b) { return b >= 0x80; });
    song.sysex[k].push_back({i, std::move(bytes)});
  }
  if (!events.back().is_end()) {
    const auto cut = std::find_if(events.begin(), events.end(),
                                  [](const EVENT& e) { return e.status < 0x80; });
    if (cut != events.end()) {
      events.erase(cut + 1, events.end());
      std::erase_if(song.sysex[k], [&](const SongImage::Sysex& s) { return s.event >= events.size(); });
    }
    events.back().status = DATA_END;
    if (!song.sysex[k].empty() && song.sysex[k].back().event == events.size() - 1)
      song.sysex[k].pop_back();
  }
  return std::nullopt;
}

}  // namespace

std::optional<SongReadError> check_conductor(const std::vector<COND>& cond) {
  if (cond.empty()) return malformed("the conductor is empty");
  for (std::size_t i = 0; i + 1 < cond.size(); ++i) {
    if (cond[i].kind == COND_END) return malformed("the conductor ends before its last entry");
    if (cond[i].time > cond[i + 1].time) return malformed("the conductor is out of time order");
  }
  if (cond.back().kind != COND_END) return malformed("the conductor has no end entry");
  return std::nullopt;
}

std::optional<SongReadError> check_meters(const std::vector<METER>& meters) {
  if (meters.empty()) return malformed("the meter map is empty");
  if (meters[0].bar != 1) return malformed("the meter map does not start at bar 1");
  for (std::size_t i = 1; i < meters.size(); ++i)
    if (meters[i].bar <= meters[i - 1].bar) return malformed("the meter map is out of bar order");
  return std::nullopt;
}

namespace {

// The value of the conductor's first entry of `kind` at tick 0.
std::optional<std::uint16_t> conductor_start(std::uint8_t kind) {
  for (int i = 0; i < num_cond && conductor()[i].time == 0; ++i)
    if (conductor()[i].kind == kind) return conductor()[i].value;
  return std::nullopt;
}

bool conductor_holds(std::uint8_t kind, std::uint16_t value) { return conductor_start(kind) == value; }

// The settings a song reset pushes: to the driver, then the conductor's
// start tempo and start meter. A conductor that already starts so is left
// exactly as the file had it.
void push_song_settings() {
  // A file whose settings hold no usable meter keeps the one its meter map
  // starts with, so that the conductor and the settings agree.
  if (!is_valid_meter(seqinfo.meter_num, seqinfo.meter_den) && is_valid_meter(metermap[0].num, metermap[0].den)) {
    seqinfo.meter_num = metermap[0].num;
    seqinfo.meter_den = metermap[0].den;
  }
  push_driver_settings();
  if (!conductor_holds(COND_TEMPO, seqinfo.tempo)) set_start_tempo(seqinfo.tempo);
  if (metermap[0].num != seqinfo.meter_num || metermap[0].den != seqinfo.meter_den ||
      !conductor_holds(COND_METER_NUM, seqinfo.meter_num) ||
      !conductor_holds(COND_BEAT_LENGTH, beat_length_1920(seqinfo.meter_den)))
    set_start_meter(seqinfo.meter_num, seqinfo.meter_den);
}

// The reader's failure: a new untitled song, and the message for the fault.
void refuse(const SongReadError& error) {
  song_reset();
  comments_clear();
  make_untitled();
  if (error.fault == SongFault::NoMemory)
    out_of_memory();
  else if (error.fault == SongFault::ReadProblem)
    message_box(MSG_READ_PROBLEM);
  else
    message_box(MSG_NOT_A_SONG_FILE);
}

std::optional<SongReadError> read_song_parts(ReadCursor& in, SongImage& song) {
  char magic[2];
  if (!in.read(magic)) return malformed("file ends before its magic");
  if (magic[0] != 'W' || magic[1] != 'C') return SongReadError{SongFault::NotSongFile, "no \"WC\" magic"};
  le_u16 version;
  if (!in.read(version) || !in.read(song.seqinfo)) return malformed("file ends in the song settings");
  if (!in.read(song.trkinfo)) return malformed("file ends in the track settings");
  for (TRKINFO& t : song.trkinfo) {
    t.name[TRACK_NAME_SIZE - 1] = '\0';
    t.instrument[TRACK_NAME_SIZE - 1] = '\0';
  }

  std::array<PATENTRY, MAXTRACKS> table;
  if (!in.read(table)) return malformed("file ends in the track table");
  std::uint64_t event_bytes = 0;
  for (int k = 0; k < MAXTRACKS; ++k) {
    const std::uint32_t n = table[k].num_events;
    if (n == 0) return malformed(track_label(k) + " has no events, not even its end marker");
    if (n > MAXEVENTS)
      return beyond(track_label(k) + " holds " + std::to_string(n) + " events, at most " +
                    std::to_string(MAXEVENTS) + " fit");
    event_bytes += std::uint64_t{n} * sizeof(EVENT);
  }
  if (event_bytes > in.remaining())
    return malformed("the tracks need " + std::to_string(event_bytes) + " bytes, the file has " +
                     std::to_string(in.remaining()) + " left");

  std::uint64_t sysex_blocks = 0;
  for (int k = 0; k < MAXTRACKS; ++k) {
    std::vector<EVENT>& events = song.tracks[k];
    const std::uint32_t n = table[k].num_events;
    if (events.capacity() > 2 * std::size_t{n}) std::vector<EVENT>().swap(events);
    events.resize(n);
    if (!in.read(events.data(), events.size() * sizeof(EVENT)))
      return malformed(track_label(k) + ": file ends in its events");
    if (auto error = read_track_tail(in, k, song, sysex_blocks)) return error;
  }

  if (auto error = read_counted(in, song.conductor, MAXCOND, "conductor")) return error;
  if (auto error = check_conductor(song.conductor)) return error;
  if (auto error = read_counted(in, song.meters, MAXMETERS, "meter map")) return error;
  if (auto error = check_meters(song.meters)) return error;
  if (auto error = read_counted(in, song.bookmarks, MAXBOOKMARKS, "bookmark list")) return error;
  for (BOOKMARK& b : song.bookmarks) b.name[BOOKMARK_NAME_SIZE - 1] = '\0';

  char name[INSTRUMENT_DB_FIELD];
  if (in.read(name)) song.instrument_db = std::string(name, strnlen(name, sizeof name));
  return std::nullopt;
}

}  // namespace

std::optional<SongReadError> read_song(ReadCursor& in, SongImage& song) {
  try {
    return read_song_parts(in, song);
  } catch (const std::bad_alloc&) {
    return no_memory("no memory for the song");
  }
}

std::optional<SongReadError> install_song(SongImage& song) {
  for (int k = 0; k < MAXTRACKS; ++k) clear_track(k);
  // Fresh chains for every payload; an 0xF0 event without one (an empty
  // message) refers to none, as every one of an older file already does.
  if (song.format == SongFormat::Song)
    for (std::vector<EVENT>& events : song.tracks)
      for (EVENT& e : events)
        if (e.is_sysex()) e.set_sysex_ref(0);
  for (int k = 0; k < MAXTRACKS; ++k) {
    for (const SongImage::Sysex& s : song.sysex[k]) {
      if (s.bytes.empty()) continue;
      const std::uint16_t ref = sysex_create(s.bytes);
      if (ref == 0) {
        for (std::vector<EVENT>& events : song.tracks) free_sysex_chains(events);
        song_reset();
        return no_memory(track_label(k) + ": no blocks left for its system exclusive data");
      }
      song.tracks[k][s.event].set_sysex_ref(ref);
    }
  }
  for (int k = 0; k < MAXTRACKS; ++k) {
    patinfo[k].events.swap(song.tracks[k]);
    curevent[k] = 0;
  }
  trkinfo = song.trkinfo;
  curtime = 0;

  conductor_replace(song.conductor);  // checked by the reader
  std::copy(song.meters.begin(), song.meters.end(), metermap);
  num_meters = static_cast<int>(song.meters.size());
  cursor_track = 0;
  take_song_settings(song.seqinfo);
  if (song.format == SongFormat::Song) {
    bookmarks_clear();
    std::copy(song.bookmarks.begin(), song.bookmarks.end(), bookmarks);
    num_bookmarks = static_cast<int>(song.bookmarks.size());
    if (song.instrument_db) instrument_db = *song.instrument_db;
    file_host().load_instrument_database(instrument_db);
    push_song_settings();
  } else {
    // The older format keeps its meters in the meter map only: the first
    // goes to time 0 when the conductor has none there, and setting the
    // start meter puts the later ones in.
    conductor_insert(0, COND_METER_NUM, metermap[0].num);
    conductor_insert(0, COND_BEAT_LENGTH, beat_length_1920(metermap[0].den));
    if (driver().is_open()) {
      push_driver_settings();
      set_start_tempo(seqinfo.tempo);
      set_start_meter(seqinfo.meter_num, seqinfo.meter_den);
    }
  }
  file_host().send_track_settings();
  song_changed = false;
  return std::nullopt;
}

// The song settings as the file keeps them. Playback moves the tempo and
// meter settings with the read-outs, to wherever the song stands; the file
// keeps the song's own start, which the conductor and the meter map hold,
// since reading a song makes its settings the start of its conductor.
SEQINFO settings_to_save() {
  SEQINFO saved = seqinfo;
  saved.tempo = conductor_start(COND_TEMPO).value_or(seqinfo.tempo);
  if (num_meters > 0) {
    saved.meter_num = metermap[0].num;
    saved.meter_den = metermap[0].den;
  }
  return saved;
}

bool write_song(ByteSink& out) {
  out.write("WC", 2);
  out.write_record(le_u16(SONG_FILE_VERSION));
  out.write_record(settings_to_save());
  out.write_record(trkinfo);
  for (const PATINFO& p : patinfo) out.write_record(PATENTRY{0, p.num_events()});

  const PutBytes put = [&out](const void* bytes, std::size_t n) { return out.write(bytes, n); };
  for (const PATINFO& p : patinfo) write_track_image(p.events, put);

  out.write_record(le_u16(static_cast<std::uint16_t>(num_cond)));
  out.write(conductor(), static_cast<std::size_t>(num_cond) * sizeof(COND));
  out.write_record(le_u16(static_cast<std::uint16_t>(num_meters)));
  out.write(metermap, static_cast<std::size_t>(num_meters) * sizeof(METER));
  out.write_record(le_u16(static_cast<std::uint16_t>(num_bookmarks)));
  out.write(bookmarks, static_cast<std::size_t>(num_bookmarks) * sizeof(BOOKMARK));
  char name[INSTRUMENT_DB_FIELD] = {};
  instrument_db.copy(name, sizeof name - 1);
  return out.write(name, sizeof name);
}

bool load_song_file(const std::string& path, SongReadError* why) {
  if (file_host().transport_running()) return false;
  WaitCursor wait;
  InputFile file(path);
  if (!file.is_open()) {
    file_error_box(file.error(), path);
    if (why) *why = {SongFault::CannotOpen, std::strerror(file.error())};
    return false;
  }
  file_host().song_load_starting();

  // From here on the current song is replaced whatever the file holds: its
  // events go now, and their blocks are taken over for the new ones (when
  // no block is in use there is nothing to look for).
  SongImage song;
  const bool chains = sysex_blocks_in_use() != 0;
  for (int k = 0; k < MAXTRACKS; ++k) {
    if (chains) free_sysex_chains(patinfo[k].events);
    song.tracks[k].swap(patinfo[k].events);
    patinfo[k].events.assign(1, EVENT{});
    curevent[k] = 0;
  }
  std::optional<SongReadError> error;
  {
    ReadCursor in(file.fd(), file.size());
    error = read_song(in, song);
  }
  if (error && error->fault == SongFault::NotSongFile) {
    // The older format has no magic: it is read from the start again.
    if (::lseek(file.fd(), 0, SEEK_SET) == 0) {
      ReadCursor in(file.fd(), file.size());
      error = read_older_song(in, song);
    } else {
      error = SongReadError{SongFault::ReadProblem, std::strerror(errno)};
    }
  }
  if (!error) error = install_song(song);
  if (!error) return true;
  if (why) *why = *error;
  refuse(*error);
  return false;
}

// A song written to a device (/dev/stdout) has no folder for comments.
bool save_song_file(const std::string& path) {
  WaitCursor wait;
  if (!report_save_outcome(save_file_safely(path, write_song), path)) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return true;
  return write_song_comments(path);
}

std::string comments_path(const std::string& song_path) {
  const auto slash = song_path.rfind('/');
  const auto dot = song_path.rfind('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string base = has_extension ? song_path.substr(0, dot) : song_path;
  const bool lower_case =
      has_extension && std::any_of(song_path.begin() + static_cast<std::ptrdiff_t>(dot), song_path.end(),
                                   [](char c) { return c >= 'a' && c <= 'z'; });
  return base + (lower_case ? ".txt" : ".TXT");
}

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The comments file to read beside `song_path`: the documented name when
// it is there, else a name that differs from it in case only. Of several,
// the one that keeps the song's own base name wins, then the first in byte
// order, so the choice does not depend on the order the directory lists.
std::string comments_path_to_read(const std::string& song_path) {
  const std::string documented = comments_path(song_path);
  struct stat st;
  if (::stat(documented.c_str(), &st) == 0) return documented;
  const auto slash = documented.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : documented.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? documented : documented.substr(slash + 1);
  const std::string_view base = std::string_view(name).substr(0, name.size() - 4);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return documented;
  std::string best;
  int best_rank = 0;
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view found = entry->d_name;
    if (!same_ignoring_case(found, name)) continue;
    const int rank = found.starts_with(base) ? 1 : 2;
    if (best.empty() || rank < best_rank || (rank == best_rank && found < best)) {
      best = found;
      best_rank = rank;
    }
  }
  ::closedir(d);
  return best.empty() ? documented : (slash == std::string::npos ? best : dir + best);
}

}  // namespace

void read_song_comments() {
  if (current_song_path.empty()) return;
  comments_clear();
  const std::string path = comments_path_to_read(current_song_path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) file_error_box(errno, path);
    return;
  }
  WaitCursor wait;
  std::size_t got = 0;
  while (got < COMMENTS_SIZE) {
    const ssize_t r = ::read(fd, comments_buffer + got, COMMENTS_SIZE - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
}

bool write_song_comments(const std::string& song_path) {
  const std::string path = comments_path(song_path);
  return report_save_outcome(
      save_file_safely(path, [](ByteSink& out) { return out.write(comments_buffer, COMMENTS_SIZE); }), path);
}

std::string frame_title() {
  return "Orvanta - " + (current_song_name.empty() ? std::string("(untitled)") : current_song_name);
}

void set_song_file(std::string path, std::string name) {
  current_song_path = std::move(path);
  current_song_name = std::move(name);
  file_host().title_changed(frame_title());
}

void make_untitled() { set_song_file({}, {}); }

}  // namespace orv

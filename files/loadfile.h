// The song file: the whole song in one file, and its comments beside it.
//
// A song file is a straight little-endian image of the model's records
// (layout at the top of loadfile.cpp). Reading goes in two stages: the bytes
// are checked and gathered into a SongImage without touching the model, then
// the image is installed, replacing the song. Nothing a file says is trusted:
// every count is checked against the place it fills and against the bytes
// left, before anything is allocated.
//
// The song-level file state lives here too: the current song path (the full
// path the song was last opened from or saved to, empty while untitled) and
// the name the frame title shows for it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file/cursor.h"
#include "song/bookmarks.h"
#include "song/conduct.h"
#include "song/seq.h"

namespace orv {

inline constexpr std::uint16_t SONG_FILE_VERSION = 100;
inline constexpr std::size_t INSTRUMENT_DB_FIELD = 13;  // an 8.3 name and its NUL

// Why a file could not be read. Malformed and BeyondLimits both reach the
// user as "Not a valid song file.", ReadProblem as "Problem reading file.",
// NoMemory as "Out of Memory"; `what` says where, for orvanta-tool and for
// tests.
enum class SongFault {
  CannotOpen,    // the file could not be opened (the file error box said why)
  NotSongFile,   // no "WC" magic: left to the older-format reader
  Malformed,     // too few bytes, or bytes that contradict the format
  BeyondLimits,  // a count larger than the place it is read into
  ReadProblem,   // an older song file that ends early or lacks an end marker
  NoMemory,      // a place for the song could not be had
};

struct SongReadError {
  SongFault fault;
  std::string what;
};

static_assert(sizeof(std::array<TRKINFO, MAXTRACKS>) == 12288);

// Which reader filled a SongImage. An older song file (files/oldfile.h)
// holds no bookmarks and names no instrument database, so the song keeps
// its own and no database is read; its meters go into the conductor and
// its settings are pushed whole, as a song reset pushes them.
enum class SongFormat { Song, Older };

// A song file's content, checked but not yet in the model.
struct SongImage {
  SongFormat format = SongFormat::Song;
  struct Sysex {
    std::uint32_t event;  // index of its 0xF0 event in the track
    std::vector<std::uint8_t> bytes;
  };
  SEQINFO seqinfo;
  std::array<TRKINFO, MAXTRACKS> trkinfo;
  std::array<std::vector<EVENT>, MAXTRACKS> tracks;
  std::array<std::vector<Sysex>, MAXTRACKS> sysex;
  std::vector<COND> conductor;
  std::vector<METER> meters;
  std::vector<BOOKMARK> bookmarks;
  std::optional<std::string> instrument_db;  // none when the file ends before it
};

std::optional<SongReadError> read_song(ReadCursor& in, SongImage& song);
// Replaces the song by the image: events with fresh sysex chains, track and
// song settings (punch off, tempo limits 1..300, pushed to the driver and
// the conductor), conductor, meter map, bookmarks, instrument database.
// A file without the "WC" magic is read by read_older_song (files/oldfile.h)
// into the same image.
// Fails only for want of sysex blocks, after which the song is reset.
std::optional<SongReadError> install_song(SongImage& song);
// The checks every conductor and meter map read from a file passes: a
// conductor in time order with one end entry, its last; a meter map from
// bar 1 in ascending bars.
std::optional<SongReadError> check_conductor(const std::vector<COND>& cond);
std::optional<SongReadError> check_meters(const std::vector<METER>& meters);
// Writes the model as a song file; false when the sink failed.
bool write_song(ByteSink& out);

// Both show their own messages. A song that a failed load replaced is a new,
// untitled song. `why`, when given, receives the reason of a failed load.
bool load_song_file(const std::string& path, SongReadError* why = nullptr);
// The song, then its comments beside it (not beside a device the song went
// to); either failing fails the save.
bool save_song_file(const std::string& path);

// The comments file of a song file: the same directory and base name, the
// extension ".TXT" (".txt" when the song's extension is lower case). It is
// written under this name; reading also finds it under a name that differs
// in case only ("SONG.TXT" or "song.TXT" beside "song.sng"), preferring
// this one where several are there.
std::string comments_path(const std::string& song_path);
// Reads the comments of the current song into the emptied comments buffer;
// a missing file leaves it empty without a word.
void read_song_comments();
// Saves the comments buffer safely beside the song; false, after saying
// why, when it could not (the comments file there stays as it was).
bool write_song_comments(const std::string& song_path);

extern std::string current_song_path;
extern std::string current_song_name;  // what the title shows; empty while untitled
// "Orvanta - %s" with the song's name, or "(untitled)".
std::string frame_title();
void set_song_file(std::string path, std::string name);
// Empty path and name; the title says "(untitled)".
void make_untitled();

}  // namespace orv

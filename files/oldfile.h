// Song files of the program's older format: read, never written.
//
// An older song file has no "WC" magic. It holds the same song in older
// records (7-byte events, 170-byte track settings, 9-byte conductor
// entries) at its own resolution of 120, 192 or 240 ticks per quarter
// note; the reader converts every time to 480. load_song_file
// (files/loadfile.h) hands every file without the magic here and installs
// the image as it installs a song file's, so the song is touched only once
// the whole file has been read and checked. The layout stands at the top of
// oldfile.cpp.
//
// What the song keeps through such a load: its bookmarks and the name of
// its instrument database. Settings the older file does not hold come from
// seqdefault.
#pragma once

#include <optional>

#include "platform/file/cursor.h"
#include "files/loadfile.h"

namespace orv {

// Largest event count of an older track, its end marker included.
inline constexpr int OLDER_MAX_EVENTS = 9200;

// Reads an older song file from its first byte into `song` (format Older).
// A file that ends early or a track without its end marker is a
// ReadProblem; counts and values the format cannot hold are Malformed or
// BeyondLimits.
std::optional<SongReadError> read_older_song(ReadCursor& in, SongImage& song);

}  // namespace orv

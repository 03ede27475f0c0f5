// Standard MIDI Files: import into the song and export from it.
//
// Import reads formats 0 and 1 with a metrical division (ticks per quarter
// note). Every channel message becomes one EVENT, with its time converted
// from the file's division to the song's resolution by rounding
// t x resolution / division to the nearest tick. Chunk 0 of a format 1 file
// is the conductor chunk: its tempo and time signature events go to the
// conductor and the meter map, its channel messages are dropped. Chunk i >= 1
// fills song track base + i - 1, where base is the first selected track
// (track 1 when none is); every chunk of a format 0 file fills the base
// track. A system exclusive message becomes an 0xF0 event owning a chain of
// its bytes, continuation packets joined.
//
// Export writes format 1 at the song's resolution: a conductor chunk with
// the tempo and meter changes, then one chunk per exported track with its
// name, instrument, channel settings and events. A Link track is written as
// the concatenation of the tracks it links.
//
// Both show their own messages (song/host.h). An import that showed any
// message is not loaded even though the song keeps everything it read:
// something in the file did not make it into the song, so the caller leaves
// the song untitled and a later Save cannot overwrite the file with less
// than it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/seq.h"

namespace orv {

struct MidiImportOptions {
  bool merge = false;       // into the current song instead of a new one
  bool keep_tempo = true;   // Set Tempo events become tempo points
  bool keep_meter = true;   // Time Signature events become meter changes
};

enum class TrackChoice : std::uint16_t { Selected = 0, All = 1 };

struct MidiExportOptions {
  // Selected: the selected tracks. All: every track holding events, and
  // every selected track as well.
  TrackChoice tracks = TrackChoice::All;
  bool save_tempo = true;
  bool save_meter = true;
};

// The options in force, kept for the whole run of the program (not stored in
// any file); the MIDI options and export dialogs change them.
extern MidiImportOptions midi_import_options;
extern MidiExportOptions midi_export_options;

// What an import dropped, as allowed, without a message: Set Tempo events
// of 0 microseconds per quarter note, and time signatures the song cannot
// hold (a denominator beyond 32, a numerator outside 1..32, a bar beyond
// the meter map's numbers). Counted only while the option that imports
// them is on.
struct MidiImportDrops {
  std::uint32_t zero_tempos = 0;
  std::uint32_t unusable_meters = 0;
};

// What an import did to the song.
enum class MidiImport {
  Untouched,  // not read at all (the file could not be opened or read)
  NotLoaded,  // read in part: the song holds what was read
  Loaded,
};

// Reads the file; "Can't Open File" and an untouched song when it cannot.
// Messages about the file name it (and, for "Too many events.", the track).
MidiImport import_midi_file(const std::string& path, const MidiImportOptions& options,
                            MidiImportDrops* drops = nullptr);
// The same for a file already in memory: 1 loaded, 0 not.
int import_midi_data(std::span<const std::uint8_t> bytes, const MidiImportOptions& options,
                     MidiImportDrops* drops = nullptr);

// Saves through a temporary file; 1 for success, 0 for failure, so a failed export leaves any file of
// that name as it was. A failure is said as for a song file: the file error
// box when the file cannot be created or put in place, "Problem writing to
// file. Disk may be full." with the file and the reason when writing fails.
int export_midi_file(const std::string& path, const MidiExportOptions& options);
// The file's bytes; nothing (reported as "Out of Memory") when there is no
// room for them.
std::optional<std::vector<std::uint8_t>> export_midi_data(const MidiExportOptions& options);
// The bytes of a file of the song's conductor and `tracks`, which stand
// outside the song (a take kept aside), each written as a song's track is.
std::optional<std::vector<std::uint8_t>> midi_data_of_tracks(std::span<const TrackImage> tracks);

}  // namespace orv

// The File commands for songs: New, Open, Save, Save As and the start-up
// open.
//
// Each command is a function that runs the whole flow: the questions go
// through the Reporter (song/host.h), the dialogs and what follows a load
// through the FileHost (files/filehost.h). A dialog that the user has
// closed with OK can also hand its choice straight to the second half of
// Open and Save As. A name containing ".MID" anywhere (in any case) is a
// Standard MIDI File and goes to the MIDI importer or exporter.
//
// song_changed is cleared by New, a successful Open and a successful save,
// and set by a failed save. A successful save removes the song's recovery
// copy (files/recovery.h).
//
// Whatever replaces the song in memory (New, Open of either kind, the
// start-up file) ends in song_was_replaced, so that the title, the song
// path, the changed flag and the windows never disagree about which song
// is shown: a Save after it writes to the file the title names, or asks.
#pragma once

#include <optional>
#include <string>

#include "files/filehost.h"

namespace orv {

// The name a command shows and tests: upper case.
std::string display_name(const std::string& name);
bool is_midi_file_name(const std::string& name);

// The song dialogs' patterns and the save dialog's caption.
inline constexpr const char* SONG_PATTERN = "*.SNG";
inline constexpr const char* MIDI_PATTERN = "*.MID";
inline constexpr const char* SAVE_CAPTION = "Save Song or MIDI File";
// The pattern the save dialog offers for a song called `name`.
inline const char* save_pattern_for(const std::string& name) {
  return is_midi_file_name(name) ? MIDI_PATTERN : SONG_PATTERN;
}

// The name and path a replaced song takes on; an empty path is untitled.
struct SongFileName {
  std::string path;
  std::string name;
};

// After the song in memory was replaced: playback back at the song start,
// every window redrawn and told, the transport redrawn, no undo across it;
// the song takes on `file` (nothing: it keeps its name and path) and
// `changed` becomes song_changed. A song that takes on a file is another
// song, so the recovery copy of the one it replaced is removed.
void song_was_replaced(const std::optional<SongFileName>& file, bool changed);

// "Save current changes?" when song_changed is set. Yes saves; true when
// the command may go on (No, or Yes and the save succeeded).
bool ask_to_save();

// Command 100.
void file_new();
// Command 101: ask to save, the open dialog, then open_chosen_song.
bool file_open();
bool open_chosen_song(const FileChoice& choice);
// The MIDI half of an open: import, then the song named after `file`.
bool open_midi_file(const SongFileName& file);
// Command 102: Save As while untitled.
bool file_save();
// Command 103: the save dialog, then save_as_chosen.
bool file_save_as();
bool save_as_chosen(const FileChoice& choice);
// The file named on the command line, when it names an existing file: a
// MIDI file goes through the MIDI import as File Open takes it, any other
// file is loaded as a song and titled as the command line names it. The
// file's first bytes tell which it is ("MThd", or the song file's magic
// "WC"); a file that starts with neither goes by its name.
bool open_startup_file(const std::string& argument);

}  // namespace orv

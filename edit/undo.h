// Undo: what an edit may destroy, saved to the undo file before the edit
// changes anything, and restored once.
//
// Every operation that changes the song calls save_undo with its name
// ("Cut", "Paste", "Quantize", ...) first. The file holds the settings of
// all 64 tracks, the events of the tracks selected at that moment and the
// whole conductor, so Undo restores exactly those: the selected tracks'
// events and settings, and the tempo map. The undo state is a flag and the
// name; a successful save sets them, Undo itself, a failed save, a
// successful Open and discard_undo clear the flag.
//
// The file, little-endian, the same record images as the song file:
//
//   size        content
//   12288       64 TRKINFO, as they were
//   512         64 x { u32 an address in memory, written as 0; u32 num_events }
//   variable    for each track, first to last, whose saved `selected` is set
//               and num_events is not 0: its events, each 0xF0 event's
//               reference written as 0, then per 0xF0 event in order a u32
//               count and its bytes
//   2 + 7n      u16 n, the n conductor entries
//
// Where it lives: "orvanta.und" in a directory "orvanta" under the user's
// runtime directory ($XDG_RUNTIME_DIR), else under the state directory
// ($XDG_STATE_HOME, default ~/.local/state). The directory is made mode 0700
// and used only when it is a real directory owned by the user (never
// through a symbolic link). The file is written as a new file, mode 0600,
// created exclusively in that directory, and renamed over "orvanta.und"
// only once it is complete, so no half-written file is ever found there,
// and a link planted at the name is replaced, not followed. The program
// keeps the file it wrote open and reads it back through that descriptor,
// so two programs running at once never restore each other's edits.
//
// Undo reads and checks the whole file before it changes anything: a short
// or damaged file says "Problem reading file." and leaves the song exactly
// as it was.
#pragma once

#include <string>

namespace orv {

inline constexpr std::size_t UNDO_NAME_LENGTH = 39;
inline constexpr const char* UNDO_FILE_NAME = "orvanta.und";

// 1 when the file was written; 0 after saying why it was not, with no undo
// available. The caller's edit goes on either way; the song is untouched.
int save_undo(const char* name);
// save_undo with track `trk` saved too, as if it were selected, for an
// editor's edit of the one track it shows: Undo gives that track back
// whatever the selection was (the track is then among the selected ones).
int save_undo_for_track(const char* name, int trk);
// Restores the saved state once: 1 done, 0 when there was nothing to undo
// or the file failed. Makes the track that was current again current when
// at most one track was selected. The caller redraws the windows.
int undo_last();
void discard_undo();
bool undo_available();
// The undo name, or empty when no undo is available.
std::string undo_menu_name();

// The directory for the undo file as the environment names it.
std::string default_undo_directory();
// Another directory instead (orvanta-tool keeps one for its run); empty
// returns to the default.
void set_undo_directory(const std::string& directory);
std::string undo_file_path();

}  // namespace orv

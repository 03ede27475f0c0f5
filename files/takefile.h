// A take that did not fit the song, kept as a Standard MIDI File of its own.
//
// The file lies beside the song file and is named after it: the takes of
// "SONG.SNG" go to "SONG-take1.MID", "SONG-take2.MID", ..., the first name
// not yet in use (".mid" when the song's extension is lower case). An
// untitled song's takes go to the user's state directory,
// $XDG_STATE_HOME/orvanta (~/.local/state/orvanta when that is not set), as
// "untitled-take1.MID", ...; so do those of a song whose folder takes no
// new file, under the song's name. The file holds the song's conductor and the take's tracks, so it
// plays in time and imports back into the song.
#pragma once

#include <span>
#include <string>

#include "song/seq.h"

namespace orv {

// The user's state directory for Orvanta; empty when there is no home.
std::string state_directory();
// Makes `dir` and its parents, private to the user (0700) where they are
// new; false, with errno set, when one cannot be made.
bool make_private_directories(const std::string& dir);

// Saves `tracks` beside the song at `song_path` (empty while untitled), or
// else in the state directory. The file's full path; empty when no file
// could be written, after saying why the last place refused it.
std::string save_take_file(const std::string& song_path, std::span<const TrackImage> tracks);

}  // namespace orv

// The name tables that dialogs, editors and filters show for MIDI numbers.
//
// Note names come in two spellings of 140 entries each, one with sharps and
// one with flats; `key_flats` of the song settings chooses the one in force.
// Entries 0..127 name the note numbers with their octave, note 60 being
// "C3" (so note 0 is "C-2" and note 127 "G8"); entries 128..139 go on
// through the pitch classes from G# with "?" in place of the octave.
//
// Controller names are upper case, indexed by controller number; numbers
// without a name of their own read "CONTROL CHANGE" followed by three
// blanks and the number.
//
// Names are looked up ignoring case.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace orv {

inline constexpr int NOTE_NAME_COUNT = 140;
inline constexpr int CONTROLLER_COUNT = 128;

using NoteNames = std::array<std::string, NOTE_NAME_COUNT>;
using ControllerNames = std::array<std::string, CONTROLLER_COUNT>;

enum class Spelling { Sharps, Flats };

const NoteNames& note_names(Spelling spelling);
// The spelling chosen by seqinfo.key_flats.
const NoteNames& note_names();
const ControllerNames& controller_names();

// Index of the entry among names[0..max_index] equal to `text` ignoring
// case, or -1.
int find_name(std::span<const std::string> names, int max_index, std::string_view text);

}  // namespace orv

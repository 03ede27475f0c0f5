// The directories the file dialogs start in and remember between calls.
//
// Each dialog opens in the directory its caller keeps and writes back the
// directory the user last moved to in it. An empty directory means the
// program's current working directory. The song and MIDI file dialogs share
// song_dir; the other dialogs keep their directories with their callers.
#pragma once

#include <string>

namespace orv {

extern std::string song_dir;

}  // namespace orv

// The directories the file dialogs start in and remember between calls.
//
// Each dialog opens in the directory its caller keeps and writes back the
// directory the user last moved to in it. An empty directory means the
// program's current working directory. The song and MIDI file dialogs share
// song_dir; the setup, layout and mute map dialogs have one each. The
// setup file keeps song_dir, layout_dir and mute_dir (files/setupfile.h).
//
// The names the setup, layout and mute map dialogs offer are the ones they
// returned last (a file's own name); the setup name starts as
// "ORVANTA.CFG", the others empty.
#pragma once

#include <string>

namespace orv {

extern std::string song_dir;
extern std::string setup_dir;
extern std::string layout_dir;
extern std::string mute_dir;

extern std::string setup_name;
extern std::string layout_name;
extern std::string mute_name;

}  // namespace orv

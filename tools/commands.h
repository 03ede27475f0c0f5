// The orvanta-tool subcommands that live in files of their own, and what
// they share with the tool's main file. Each takes main()'s arguments
// (argv[1] is the subcommand) and returns the exit status: 0 done, 1 a file
// or the driver failed, 2 a wrong command line.
#pragma once

#include <string>

namespace orv::tool {

// Reads a song or MIDI file into the model as dump and convert do; false
// when it could not (and what went wrong has been said).
bool load_song_or_midi(const std::string& path);
// Writes the song as convert does: a song or MIDI file by OUT's name, the
// comments (read with a song file IN) beside a song file OUT. False when
// it could not (and what went wrong has been said).
bool save_song_or_midi(const std::string& out);
// The reports of the song model name this before their text
// ("orvanta-tool: paste: Nothing to Paste."); empty for none.
void set_report_context(const std::string& context);

int play_command(int argc, char** argv);
int render_command(int argc, char** argv);
int record_command(int argc, char** argv);
int edit_command(int argc, char** argv);
int recover_command(int argc, char** argv);

}  // namespace orv::tool

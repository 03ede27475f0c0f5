// orvanta-tool recover --list
// orvanta-tool recover FILE OUT
//
// The recovery copies the program keeps of songs with unsaved changes
// (files/recovery.h), for scripted rescue. --list prints each copy, one a
// line, its fields parted by tabs:
//
//   COPY  SONG  BELONGS-AT  WRITTEN  STATE
//
// SONG is the name the title showed ("(untitled)"), BELONGS-AT the song
// file it came from (empty while untitled), WRITTEN the local time
// "YYYY-MM-DD HH:MM:SS", STATE "ok", "ok, in use" while the program that
// keeps it still runs, or "damaged: " and what is wrong with it. With FILE
// and OUT it writes the song kept in the copy FILE to OUT, a song file with
// its comments beside it or, for a name containing ".MID", a MIDI file; a
// damaged copy is refused. The copy itself stays where it is.
#include <cstdio>
#include <ctime>
#include <string>

#include "files/filemenu.h"
#include "files/loadfile.h"
#include "files/midifile.h"
#include "files/recovery.h"
#include "tools/commands.h"

namespace orv::tool {
namespace {

std::string local_time(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[32] = "?";
  if (::localtime_r(&t, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

int list_copies() {
  for (const RecoveryCopy& c : list_recovery_copies(WhichCopies::All)) {
    const std::string state = c.damaged                       ? "damaged: " + c.why
                              : program_is_running(c.program) ? "ok, in use"
                                                              : "ok";
    std::printf("%s\t%s\t%s\t%s\t%s\n", c.copy.c_str(), c.song_name.empty() ? "(untitled)" : c.song_name.c_str(),
                c.song_path.c_str(), local_time(c.written).c_str(), state.c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int write_recovered(const std::string& copy, const std::string& out) {
  RecoveryCopy read;
  if (!recover_song(copy, read)) {
    if (read.damaged) std::fprintf(stderr, "orvanta-tool: %s: the copy cannot be recovered: %s\n", copy.c_str(), read.why.c_str());
    return 1;
  }
  const bool written = is_midi_file_name(out) ? export_midi_file(out, {}) : save_song_file(out);
  return written ? 0 : 1;
}

}  // namespace

int recover_command(int argc, char** argv) {
  if (argc == 3 && std::string(argv[2]) == "--list") return list_copies();
  if (argc == 4 && !std::string(argv[2]).starts_with("--") && !std::string(argv[3]).starts_with("--"))
    return write_recovered(argv[2], argv[3]);
  std::fprintf(stderr, "usage: orvanta-tool recover --list | recover FILE OUT\n");
  return 2;
}

}  // namespace orv::tool

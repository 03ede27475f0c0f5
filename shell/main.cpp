// The program's entry: the command line, then start-up and the message loop,
// or, without a display to open windows on, a note on how to run it.
//
//   orvanta [--verbose] [FILE]
//
// --verbose shows what the MIDI and audio libraries under the driver say
// (docs/portdrv.md).
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/portdrv/log.h"
#include "platform/window/window.h"
#include "shell/orvanta.h"

namespace {

// Printed as it stands by --help, so the options named here have to match those main() compares
// against.
constexpr const char* USAGE =
    "Usage: orvanta [--verbose] [FILE]\n"
    "       orvanta --help | --version\n"
    "\n"
    "Orvanta, a MIDI sequencer. Opens FILE at start: a song file (.sng) or a\n"
    "Standard MIDI File (.mid); without FILE it starts with a new song.\n"
    "\n"
    "  --verbose   show what the MIDI and audio libraries say\n"
    "  --help      print this help and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "The MIDI ports are set up with orvanta-pdsetup; songs are played, rendered\n"
    "and converted without a window by orvanta-tool. See orvanta(1).\n";

// A variable that is set but empty counts as absent. QT_QPA_PLATFORM is accepted too because it
// can name a platform that needs no display, such as "offscreen".
bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

int usage_error(const char* what, std::string_view arg) {
  // The precision prints exactly arg.size() characters, so the view need not end in a null. Status
  // 2 marks a wrong command line; main() itself uses 1 for other failures.
  std::fprintf(stderr, "orvanta: %s: %.*s\nTry 'orvanta --help'.\n", what, static_cast<int>(arg.size()),
               arg.data());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  orv::StartOptions options;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Arguments are acted on in order, ahead of the display test, so help works on a terminal
    // alone. In "a.mid b.mid --help" the second file is refused before --help is reached.
    if (!options_done && arg == "--help") return std::fputs(USAGE, stdout) < 0 ? 1 : 0;
    if (!options_done && arg == "--version") return std::puts("orvanta " ORVANTA_VERSION) < 0 ? 1 : 0;
    if (!options_done && arg == "--verbose") {
      orv::portdrv::set_verbose(true);
    } else if (!options_done && arg == "--") {
      // Every later argument is taken as a file name: "-- -x.mid" opens "-x.mid".
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      // A lone "-" has size 1, so it does not get here and is taken as a file name.
      return usage_error("unknown option", arg);
    } else if (!options.song.empty()) {
      // An empty argument leaves options.song empty and so does not count as the one file.
      return usage_error("one file at a time; also given", arg);
    } else {
      options.song = arg;
    }
  }
  if (!has_display()) {
    std::fputs(
        "Orvanta is a desktop program and found no display to open its window on\n"
        "(neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
        "Run it from a graphical session, for example:  make run\n"
        "or on a virtual X display:  xvfb-run -a build/bin/orvanta [SONG.SNG]\n"
        "For playing and rendering songs without a window, see orvanta-tool (docs/orvanta-tool.md).\n",
        stderr);
    return 1;
  }
  orv::win::set_desktop_entry("org.orvanta.Orvanta");
  // An empty handle means no frame was made. If the driver did not open, a frame is still returned
  // with a quit message already posted, and the program ends in the message loop instead.
  if (!orv::start_orvanta(std::move(options))) return 1;
  return orv::run_orvanta();
}

// The program's entry: start-up and the message loop, or, without a
// display to open windows on, a note on how to run it.
//
//   orvanta [--verbose] [SONG]
//
// --verbose shows what the MIDI and audio libraries under the driver say
// (docs/portdrv.md).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/portdrv/log.h"
#include "shell/orvanta.h"

namespace {

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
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
  orv::StartOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--verbose") orv::portdrv::set_verbose(true);
    else if (options.song.empty()) options.song = argv[i];
  }
  if (!orv::start_orvanta(std::move(options))) return 0;
  return orv::run_orvanta();
}

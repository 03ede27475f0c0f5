// orvanta-pdsetup [CONFIG]: the port driver's setup program. Edits the
// driver's configuration file (by default the one the driver reads) in
// the PDSETUP dialog; exits 0 when saved, 1 when cancelled, 2 for a wrong
// command line.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/portdrv/config.h"
#include "platform/portdrv/setup/setupdlg.h"
#include "platform/window/window.h"

namespace {

constexpr const char* USAGE =
    "Usage: orvanta-pdsetup [CONFIG]\n"
    "       orvanta-pdsetup --help | --version\n"
    "\n"
    "Sets up Orvanta's MIDI port driver: the backends in the order they are\n"
    "tried, the driver's outputs and inputs, and the ports of other programs\n"
    "they link to. Edits CONFIG, by default the driver's own configuration\n"
    "file. Exits 0 when saved, 1 when cancelled.\n"
    "\n"
    "  --help      print this help and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "See orvanta-pdsetup(1).\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view arg = argc > 1 ? argv[1] : "";
  if (arg == "--help") return std::fputs(USAGE, stdout) < 0 ? 1 : 0;
  if (arg == "--version") return std::puts("orvanta-pdsetup " ORVANTA_VERSION) < 0 ? 1 : 0;
  if (argc > 2 || (arg.size() > 1 && arg[0] == '-')) {
    std::fputs("Usage: orvanta-pdsetup [CONFIG]\nTry 'orvanta-pdsetup --help'.\n", stderr);
    return 2;
  }
  orv::win::set_desktop_entry("org.orvanta.Orvanta.PdSetup");
  orv::win::init_window_layer();
  const std::string path = argc == 2 ? argv[1] : orv::portdrv::default_config_path();
  return orv::portdrv::run_setup_dialog(path) ? 0 : 1;
}

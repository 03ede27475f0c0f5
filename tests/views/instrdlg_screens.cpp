// orv-views-screens OUT_DIR: pictures of the "Instrument Name" dialog over
// a small database, empty and with a preset picked, for the documentation.
// orv-views-screens --show: the same dialog on the display, to try it by
// keyboard and mouse (under xvfb-run with xdotool, for instance).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/configdir.h"
#include "files/instruments.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "song/host.h"
#include "song/seq.h"
#include "views/instrdlg.h"

namespace {

namespace fs = std::filesystem;
using namespace orv;

// A private configuration directory with two databases, the song's track 2
// current and named "Bass".
void prepare(const fs::path& config) {
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  build_seqdefault();
  song_reset();
  instrument_list = {make_instrument("Fretless Bass", 0, 2, 36, 0), make_instrument("Grand Piano", 0, 1, 1, 1),
                     make_instrument("Strings", 1, 5, 49, 0), make_instrument("Nylon Guitar", 0, 3, 25, 0),
                     make_instrument("Organ", 0, 4, 17, 0)};
  write_instruments();
  free_instruments();
  read_instruments();
  std::vector<INSTRUMENT> drums{make_instrument("Standard Kit", 0, 10, 1, 0)};
  instrument_db = "drums.db";
  instrument_list = drums;
  write_instruments();
  instrument_db = DEFAULT_INSTRUMENT_DB;
  free_instruments();
  read_instruments();
  select_only_track(1);
  std::strcpy(trkinfo[1].name, "Bass");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-views-screens OUT_DIR | --show\n");
    return 2;
  }
  const fs::path config = fs::temp_directory_path() / "orvanta-views-screens";
  std::error_code ec;
  fs::remove_all(config, ec);
  prepare(config);
  driver_defaults().set_parameter(PARAM_OUTPUTS, 4);

  if (std::string(argv[1]) == "--show") {
    win::init_window_layer();
    const int result = instrument_dialog({});
    std::printf("result %d, track 2: instrument \"%s\" port %u chan %u bank %u patch %u\n", result,
                trkinfo[1].instrument, unsigned{trkinfo[1].port}, unsigned{trkinfo[1].chan},
                unsigned{trkinfo[1].bank}, unsigned{trkinfo[1].patch});
    fs::remove_all(config, ec);
    return 0;
  }

  const std::string out_dir = argv[1];
  win::testing::init_for_tests();
  bool ok = true;
  const auto shoot = [&](win::HWND dlg, const std::string& name) {
    win::testing::pump();
    const std::string path = out_dir + "/" + name + ".png";
    if (!win::render_to_png(dlg, path)) {
      std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
      ok = false;
    }
  };
  win::testing::set_modal_handler([&](win::HWND dlg, const std::string&) {
    shoot(dlg, "TRKINSTRUMENT");
    win::testing::select_item(win::get_dlg_item(dlg, 543), 1);
    shoot(dlg, "TRKINSTRUMENT-selected");
    win::end_dialog(dlg, 0);
  });
  instrument_dialog({});
  fs::remove_all(config, ec);
  return ok ? 0 : 1;
}

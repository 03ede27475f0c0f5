// orv-pdsetup-screen OUT_DIR: a picture of the port driver's setup dialog
// on a configuration with two outputs, one of them linked, for the
// documentation.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/portdrv/config.h"
#include "platform/portdrv/setup/setupdlg.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"

int main(int argc, char** argv) {
  using namespace orv;
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-pdsetup-screen OUT_DIR\n");
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/PDSETUP.png";
  win::testing::init_for_tests();
  // The dialog takes its configuration from a file, so one is written for it and removed
  // afterwards.
  const std::string conf = (std::filesystem::temp_directory_path() / "orv-pdsetup-screen.conf").string();
  portdrv::Config config;
  config.setup.outputs.push_back({"Orvanta Out 2", {}});
  // Links the first output only, so the picture shows one with a connection and one without.
  config.setup.outputs[0].connect = {"fluidsynth:midi_00"};
  portdrv::write_config(conf, config);
  bool ok = true;
  // Called while run_setup_dialog has the dialog open. The selection is pumped through before the
  // picture is taken so that the controls show it, and end_dialog lets run_setup_dialog return.
  win::testing::set_modal_handler([&](win::HWND dlg, const std::string&) {
    win::testing::select_item(win::get_dlg_item(dlg, portdrv::SETUP_DRIVER), 1);
    win::testing::pump();
    ok = win::render_to_png(dlg, out);
    win::end_dialog(dlg, 0);
  });
  portdrv::run_setup_dialog(conf);
  std::filesystem::remove(conf);
  if (!ok) std::fprintf(stderr, "%s: cannot be written\n", out.c_str());
  return ok ? 0 : 1;
}

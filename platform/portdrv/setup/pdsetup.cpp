// orvanta-pdsetup [CONFIG]: the port driver's setup program. Edits the
// driver's configuration file (by default the one the driver reads) in
// the PDSETUP dialog; exits 0 when saved, 1 when cancelled.
#include <string>

#include "platform/portdrv/config.h"
#include "platform/portdrv/setup/setupdlg.h"
#include "platform/window/window.h"

int main(int argc, char** argv) {
  if (argc > 2) return 2;
  orv::win::init_window_layer();
  const std::string path = argc == 2 ? argv[1] : orv::portdrv::default_config_path();
  return orv::portdrv::run_setup_dialog(path) ? 0 : 1;
}

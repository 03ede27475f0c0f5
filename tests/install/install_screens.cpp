// orv-install-screens OUT_DIR: pictures of the installer's three dialogs
// as an install of Orvanta fills them, for the documentation:
// INSTALL_DESTINATION.png, INSTALL_DISK.png and INSTALL_STATUS.png.
#include <cstdio>
#include <string>

#include "install/dialogs.h"
#include "install/resources.h"
#include "platform/window/dialog.h"
#include "platform/window/resource.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"

// Parses the installer's resources, installs them as the ones the dialogs read, then drives a
// WindowHost through the calls an install makes. The two modal dialogs are pictured and cancelled
// from the handler, so it is set before the first of them opens; the status window is pictured
// here once its fields are filled. A failed parse or picture makes the exit code 1.
int main(int argc, char** argv) {
  using namespace orv;
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-install-screens OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  win::testing::init_for_tests();
  win::Resources own;
  std::string error;
  if (!own.parse(install::install_resources(), "install.rc", "", error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  win::resources() = own;
  install::WindowHost host("Orvanta", [](const std::string&) {});
  bool ok = true;
  // save_picture stands left of && so that a failed picture does not stop the later ones from
  // being taken.
  auto shoot = [&](win::HWND window, const char* name) { ok = win::testing::save_picture(window, dir + "/" + name) && ok; };
  win::testing::set_modal_handler([&](win::HWND dlg, const std::string& name) {
    shoot(dlg, name == "1" ? "INSTALL_DESTINATION.png" : "INSTALL_DISK.png");
    win::end_dialog(dlg, win::IDCANCEL);
  });
  host.destination("~/ORVANTA");
  host.status(true);
  host.step("Copying files...");
  host.item("orvanta.html");
  host.parts(18);
  host.completed(7);
  shoot(host.status_window(), "INSTALL_STATUS.png");
  host.insert_disk("Orvanta Disk 2", "/media/cdrom/");
  return ok ? 0 : 1;
}

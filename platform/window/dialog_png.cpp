// orv-dialog-png TEMPLATE OUT.png [SCRIPT.rc]: shows a dialog template with
// its controls as the template leaves them and saves a picture of it.
#include <cstdio>
#include <string>

#include "platform/window/dialog.h"
#include "platform/window/resource.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"

namespace {

// Draws one dialog template into a PNG file. main sets up the offscreen window layer, loads an
// optional script, opens the template as a modeless dialog and renders it. The exit code is 2 for
// wrong usage and 1 for any other failure.
orv::win::LRESULT quiet_proc(orv::win::HWND, orv::win::UINT msg, orv::win::WPARAM, orv::win::LPARAM) {
  return msg == orv::win::WM_INITDIALOG ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orv::win;
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: orv-dialog-png TEMPLATE OUT.png [SCRIPT.rc]\n");
    return 2;
  }
  // Has to come before the resources are loaded or a window is made.
  testing::init_for_tests();
  if (argc == 4) {
    std::string error;
    if (!resources().load_file(argv[3], error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  const DialogTemplate* t = resources().dialog(argv[1]);
  if (!t) {
    std::fprintf(stderr, "no dialog template \"%s\"\n", argv[1]);
    return 1;
  }
  DialogTemplate shown = *t;
  // Changed on a copy: a modeless dialog is shown only if its template has WS_VISIBLE.
  shown.style |= WS_VISIBLE;
  const HWND dlg = create_dialog_indirect(shown, HWND{}, quiet_proc);
  // Lets pending messages run first, so the controls have painted themselves before the picture is
  // taken.
  testing::pump();
  if (!dlg || !render_to_png(dlg, argv[2])) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}

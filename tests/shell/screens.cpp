// orv-dialog-screens OUT_DIR: pictures of the dialogs as their procedures
// fill them on a small song, one PNG per template, for the documentation.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/conductdlg.h"
#include "shell/eventdlg.h"
#include "shell/midioptdlg.h"
#include "shell/trackdlg.h"
#include "song/conduct.h"
#include "song/storage.h"
#include "song/seq.h"

int main(int argc, char** argv) {
  using namespace orv;
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-dialog-screens OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  win::testing::init_for_tests();
  build_seqdefault();
  song_reset();
  insert_event(0, make_event(0x92, 1440, 64, 96), 720);
  insert_event(0, make_event(0xB2, 1920, 7, 100), 0);
  meter_map_insert(9, 3, 4);
  meter_map_insert(17, 6, 8);
  std::strcpy(trkinfo[0].name, "Piano");

  bool ok = true;
  win::testing::set_modal_handler([&](win::HWND dlg, const std::string& name) {
    const std::string path = dir + "/" + name + ".png";
    win::testing::pump();  // the spin arrows paint themselves
    if (!win::render_to_png(dlg, path)) {
      std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
      ok = false;
    }
    win::end_dialog(dlg, win::IDCANCEL);
  });
  edit_event_dialog(win::HWND{}, 0, 0);
  edit_event_dialog(win::HWND{}, 0, 1);
  meter_map_dialog(win::HWND{});
  run_midi_options_dialog(win::HWND{});
  run_export_dialog(win::HWND{});
  return ok ? 0 : 1;
}

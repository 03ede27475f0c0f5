// orv-track-screens OUT_DIR: pictures of the track property dialogs, the
// track list of Track Select and the question Erase asks, as their
// procedures fill them on a small song, for the documentation. Message
// boxes are the window layer's real ones here, so the question is pictured
// as the user sees it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/port.h"
#include "platform/portdrv/virtual/virtual.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "song/seq.h"
#include "views/trackdlgs.h"

namespace {

using namespace orv;
namespace t = win::testing;

struct NoNotifications : portdrv::NotificationSink {
  void post(unsigned, std::uintptr_t, std::intptr_t) override {}
};

void name_track(int trk, const char* name, int chan, int patch) {
  std::strcpy(trkinfo[trk].name, name);
  trkinfo[trk].chan = static_cast<std::uint16_t>(chan);
  trkinfo[trk].patch = static_cast<std::uint16_t>(patch);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-track-screens OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("ORV_SCREEN_SIZE", "1024x768", 0);
  win::init_window_layer();
  // A driver of three outputs, for the Port list.
  portdrv::DriverOptions options;
  options.backend = std::make_unique<portdrv::VirtualBackend>();
  options.config.setup.outputs = {{"Orvanta Out 1", {}}, {"Orvanta Out 2", {}}, {"Orvanta Out 3", {}}};
  portdrv::Driver driver(std::move(options));
  NoNotifications sink;
  if (!port_open(driver, sink)) return 1;
  build_seqdefault();
  song_reset();
  name_track(0, "Piano", 1, 1);
  name_track(1, "Fretless Bass", 2, 36);
  name_track(2, "Strings", 3, 49);
  name_track(3, "Drums", 10, 0);
  trkinfo[1].pitch = -12;
  trkinfo[1].pan = 44;
  trkinfo[1].port = 1;
  trkinfo[1].bank = 3;
  trkinfo[1].vol = 101;
  trkinfo[1].mode = MODE_LOOP;
  select_only_track(1);

  bool ok = true;
  // The Patch dialog is pictured on a track without a patch: Enable off.
  t::set_modal_handler([&](win::HWND dlg, const std::string& name) {
    t::pump();  // the spin arrows paint themselves
    const std::string file = name == "message box" ? "erase-question" : name;
    const std::string path = dir + "/" + file + ".png";
    if (!win::render_to_png(dlg, path)) {
      std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
      ok = false;
    }
    win::end_dialog(dlg, name == "message box" ? win::IDNO : win::IDCANCEL);
  });
  for (int (*open)(win::HWND) : {edit_track_name, edit_track_status, edit_track_mode, edit_track_pitch,
                                  edit_track_pan, edit_track_port, edit_track_chan, edit_track_bank,
                                  edit_track_volume})
    open({});
  select_only_track(3);
  edit_track_patch({});
  select_track_command({});
  erase_tracks_command({});
  port_close();
  return ok ? 0 : 1;
}

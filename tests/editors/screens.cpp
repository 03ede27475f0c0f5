// orv-evlist-screens OUT_DIR: pictures of the event list's dialogs as their
// procedures fill them, for the documentation: the Event Type dialog of
// Insert, and the dialogs of an existing event of each kind that has one
// of its own here (event-type.png, chan-aftertouch.png, key-aftertouch.png,
// control-change.png, program-change.png, pitch-bend-event.png).
#include <cstdio>
#include <string>

#include "editors/evntlist.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/eventdlg.h"
#include "song/seq.h"
#include "song/storage.h"

int main(int argc, char** argv) {
  using namespace orv;
  namespace t = win::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-evlist-screens OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  t::init_for_tests();
  build_seqdefault();
  song_reset();
  // Bar 3 of a track on channel 2: after touch, a bend up, the volume and a
  // program change.
  const ticks_t bar3 = 2 * 1920;
  insert_event(0, make_event(0xD1, bar3, 72), 0);
  insert_event(0, make_event(0xA1, bar3 + 240, 64, 90), 0);
  insert_event(0, make_event(0xE1, bar3 + 480, 0, 80), 0);  // 0 + 128 x 80 - 8192 = 2048
  insert_event(0, make_event(0xB1, bar3 + 960, 7, 100), 0);
  insert_event(0, make_event(0xC1, bar3 + 1440, 24), 0);

  bool ok = true;
  std::string picture;
  t::set_modal_handler([&](win::HWND dlg, const std::string& name) {
    if (name == "EVENTTYPE") win::send_message(dlg, win::WM_COMMAND, 433);  // Pitch Bend
    t::pump();  // the spin arrows paint themselves
    const std::string path = dir + "/" + picture + ".png";
    if (!win::render_to_png(dlg, path)) {
      std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
      ok = false;
    }
    win::end_dialog(dlg, 0);
  });
  picture = "event-type";
  event_type_dialog({});
  const char* pictures[] = {"chan-aftertouch", "key-aftertouch", "pitch-bend-event", "control-change", "program-change"};
  for (std::uint32_t i = 0; i < 5; ++i) {
    picture = pictures[i];
    edit_event_dialog({}, 0, i);
  }
  for (int k = 0; k < MAXTRACKS; ++k) clear_track(k);
  return ok ? 0 : 1;
}

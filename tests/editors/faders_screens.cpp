// orv-editors-screens OUT_DIR: pictures for the documentation, from the
// program started in-process on the virtual backend:
//   faders.png  the faders window, maximized, while a song plays: its
//               values moved by the song (volume rides on channels 1 to 8),
//               fader 3 reached with Tab
//   TAP.png     the Tap Tempo dialog as the Conductor menu opens it
#include <cstdio>
#include <string>

#include "editors/faders.h"
#include "engine/transport.h"
#include "platform/portdrv/virtual/virtual.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/orvanta.h"
#include "shell/registry.h"
#include "song/seq.h"
#include "tests/shell/picture_program.h"

namespace {

using namespace orv;
namespace t = win::testing;

using test::shoot;

// Eight tracks, one per channel, each riding the volume up and down at its
// own pace over a held note.
void riding_song() {
  for (int k = 0; k < 8; ++k) {
    std::vector<EVENT>& events = patinfo[k].events;
    events.clear();
    events.push_back(make_event(static_cast<std::uint8_t>(0x90 | k), 0, static_cast<std::uint8_t>(48 + 4 * k), 90));
    for (ticks_t t = 0; t < 16 * 1920; t += 40) {
      const int period = 1920 + 480 * k;
      const int phase = static_cast<int>(t % static_cast<ticks_t>(period));
      const int up = phase < period / 2 ? phase : period - phase;
      const auto value = static_cast<std::uint8_t>(20 + up * 100 / (period / 2));
      events.push_back(make_event(static_cast<std::uint8_t>(0xB0 | k), t, 7, value));
    }
    events.push_back(make_event(static_cast<std::uint8_t>(0x90 | k), 16 * 1920, static_cast<std::uint8_t>(48 + 4 * k), 0));
    events.push_back(make_event(DATA_END, 16 * 1920));
    trkinfo[k].chan = 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-editors-screens OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  t::init_for_tests();
  t::TestClock clock;
  StartOptions options;
  auto backend = std::make_unique<portdrv::VirtualBackend>();
  portdrv::VirtualBackend* virt = backend.get();
  options.backend = std::move(backend);
  const win::HWND frame = start_orvanta(std::move(options));
  if (!frame) return 1;
  t::pump();
  riding_song();
  song_changed = false;

  win::move_window(frame, 0, 0, 1000, 720);
  win::send_message(frame, win::WM_COMMAND, 1116);
  t::pump();
  const win::HWND faders = win::handle_from<win::HWND>(win::send_message(hwnd_mdi_client, win::WM_MDIGETACTIVE));
  win::show_window(faders, win::SW_SHOWMAXIMIZED);
  t::pump();
  // Tab to fader 3 and play for a few seconds of the song.
  for (int i = 0; i < 4; ++i) t::key(win::VK_TAB);
  transport_key(TransportKey::Play);
  for (int step = 0; step < 700; ++step) {
    virt->advance(portdrv::Nanos::from_ms(5));
    t::pump();
  }
  shoot(faders, dir + "/faders.png");
  transport_key(TransportKey::Stop);
  t::pump();

  t::set_modal_handler([&](win::HWND dlg, const std::string& name) {
    shoot(dlg, dir + "/" + name + ".png");
    win::end_dialog(dlg, 0);
  });
  select_only_track(4);
  win::send_message(frame, win::WM_COMMAND, 404);
  t::pump();
  song_changed = false;
  win::destroy_window(frame);
  t::pump();
  return test::all_pictures_saved ? 0 : 1;
}

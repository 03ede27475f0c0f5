// orv-song-views-screens SONG OUT_DIR: pictures of the song editor and the
// tempo map for the documentation, taken in the running program (virtual
// backend) driven by the mouse and the keyboard as a user does: the song
// editor with measures 3 to 6 marked over tracks 2 to 4 (song-editor.png);
// the tempo map over nine measures with a ramp, its handles and a marked
// range (tempo-map.png); its tools palette (tempo-tools.png); and the
// Shift, Limit and Fit dialogs (tempo-shift.png, tempo-limit.png, tempo-fit.png). Run it
// under a real X server or Qt's offscreen platform (scripts/screens.sh
// runs it on the demo song).
#include <cstdio>
#include <memory>
#include <string>

#include "edit/region.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/registry.h"
#include "song/timebase.h"
#include "tests/shell/picture_program.h"
#include "tests/views/song_views.h"
#include "views/palette.h"

namespace {

using namespace orv;
namespace t = win::testing;

using test::shoot;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orv-song-views-screens SONG OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[2];
  const win::HWND frame = test::start_program(argv[1], 1000, 720);
  if (!frame) return 1;

  // Measures 3 to 6 of tracks 2 to 4 marked by one drag across them.
  test::show_permanent(hwnd_songedit, 960, 300);
  test::mouse_drag(hwnd_songedit, test::cell_point(1, 2), test::cell_point(3, 5));
  shoot(hwnd_songedit, dir + "/song-editor.png");

  // The tempo map over nine measures: the ramp of measure 4 with its
  // handles, and measures 4 and 5 marked by a drag with the select tool.
  test::show_permanent(hwnd_tempo, 820, 420);
  test::key_in(hwnd_tempo, win::VK_SUBTRACT);
  test::key_in(hwnd_tempo, win::VK_HOME);
  const win::POINT corner = test::tempo_point(bar_start(7), 40);
  win::testing::mouse(hwnd_tempo, win::WM_RBUTTONDOWN, corner.x, corner.y, win::MK_RBUTTON);
  t::pump();
  const win::HWND palette = palette_window();
  win::testing::mouse(win::get_dlg_item(palette, 0), win::WM_LBUTTONDOWN, 5, 5, win::MK_LBUTTON);
  win::testing::mouse(win::get_dlg_item(palette, 0), win::WM_LBUTTONUP, 5, 5);
  t::pump();
  test::mouse_drag(hwnd_tempo, test::tempo_point(bar_start(4), 60), test::tempo_point(bar_start(6) - 1, 60));
  test::mouse_move(hwnd_tempo, test::tempo_point(bar_start(5) + 960, 150), 0);
  shoot(hwnd_tempo, dir + "/tempo-map.png");

  win::testing::mouse(hwnd_tempo, win::WM_RBUTTONDOWN, corner.x, corner.y, win::MK_RBUTTON);
  t::pump();
  shoot(palette_window(), dir + "/tempo-tools.png");
  for (const int id : {3, 2}) {
    const win::HWND button = win::get_dlg_item(palette_window(), id);
    win::testing::mouse(button, win::WM_LBUTTONDOWN, 5, 5, win::MK_LBUTTON);
    win::testing::mouse(button, win::WM_LBUTTONUP, 5, 5);
    t::pump();
    shoot(test::tempo_view().tool_dialog, dir + (id == 3 ? "/tempo-shift.png" : "/tempo-limit.png"));
    close_palette();
    t::pump();
    win::testing::mouse(hwnd_tempo, win::WM_RBUTTONDOWN, corner.x, corner.y, win::MK_RBUTTON);
    t::pump();
  }
  t::set_modal_handler([&](win::HWND dlg, const std::string&) {
    shoot(dlg, dir + "/tempo-fit.png");
    win::end_dialog(dlg, 0);
  });
  const win::HWND fit = win::get_dlg_item(palette_window(), 5);
  win::testing::mouse(fit, win::WM_LBUTTONDOWN, 5, 5, win::MK_LBUTTON);
  win::testing::mouse(fit, win::WM_LBUTTONUP, 5, 5);
  t::pump();

  song_changed = false;
  win::destroy_window(frame);
  t::pump();
  return test::all_pictures_saved ? 0 : 1;
}

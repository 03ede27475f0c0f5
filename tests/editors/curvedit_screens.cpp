// orv-curvedit-screens SONG OUT_DIR: pictures of the continuous-data
// editors for the documentation, taken in the running program (virtual
// backend) and driven by the mouse and the keyboard as a user does. The
// first track of SONG (the demo's melody) is given a performance: accented
// velocities, a modulation wheel that rises and falls, channel pressure
// swelling into each long note and pitch bends with vibrato. Each editor
// marks measure 2 with the select tool (velocity.png, controllers.png,
// after-touch.png, pitch-bend.png); then the tools windows
// (velocity-tools.png, controller-tools.png), the value dialogs (shift.png,
// scale.png, limit.png) and "Select Controller" (select-controller.png).
// Run it under a real X server (scripts/curvedit-screens.sh) or Qt's
// offscreen platform.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "edit/curves.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/seq.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "tests/editors/curve_driver.h"
#include "tests/shell/picture_program.h"
#include "views/palette.h"

namespace {

using namespace orv;
namespace t = win::testing;

using test::shoot;

constexpr double PI = 3.14159265358979;

// The melody's performance over its first eight bars.
void perform(int trk) {
  std::vector<EVENT>& events = patinfo[trk].events;
  // Accents on the beats, softer between, rising through each phrase.
  for (EVENT& e : events) {
    if (!e.is_note_on()) continue;
    const ticks_t in_bar = e.time % 1920;
    const int accent = in_bar % 480 == 0 ? 18 : 0;
    const int phrase = static_cast<int>(30 * std::sin(PI * static_cast<double>(e.time % 7680) / 7680.0));
    e.data2 = static_cast<std::uint8_t>(std::clamp(60 + accent + phrase, 1, 127));
  }
  const CurveTarget wheel{trk, CurveKind::Controller, 0, 1};
  const CurveTarget pressure{trk, CurveKind::AfterTouch, 0, 1};
  const CurveTarget bend{trk, CurveKind::PitchBend, 0, 1};
  std::vector<EVENT> added;
  for (ticks_t at = 0; at < 8 * 1920; at += 60) {
    const double phase = static_cast<double>(at) / (8 * 1920);
    added.push_back(curve_event(wheel, at, static_cast<int>(100 * std::sin(PI * phase) * std::sin(PI * phase))));
    // Pressure swells over each half bar and falls away.
    const double swell = static_cast<double>(at % 960) / 960;
    added.push_back(curve_event(pressure, at, static_cast<int>(110 * swell * (1.2 - swell))));
    // A bend up into bar 2, a vibrato in bar 3, a dip in bar 5.
    int cents = 0;
    if (at >= 1920 && at < 3840) cents = static_cast<int>(3000 * std::sin(PI * static_cast<double>(at - 1920) / 1920));
    else if (at >= 3840 && at < 5760) cents = static_cast<int>(1200 * std::sin(2 * PI * static_cast<double>(at) / 240));
    else if (at >= 7680 && at < 9600) cents = -static_cast<int>(5000 * std::sin(PI * static_cast<double>(at - 7680) / 1920));
    added.push_back(curve_event(bend, at, cents));
  }
  for (const EVENT& e : added) insert_event(trk, e, 0);
}

// Opens an editor by its command, marks measure 2 with the select tool and
// takes its picture.
test::CurveDriver editor_picture(win::HWND frame, int command, const std::string& path) {
  curtime = 0;
  single_track_index_set = false;
  set_play_indices();
  const test::CurveDriver editor = test::open_curve_editor(frame, command, 0, 900, 330);
  editor.use_tool(0);
  const int mid = editor.view().values.height / 2;
  const CurveEditorView v = editor.view();
  editor.drag({v.graph.left + static_cast<int>(v.time.x_of(bar_start(2))), v.graph.top + mid},
              {v.graph.left + static_cast<int>(v.time.x_of(bar_start(3) - 1)), v.graph.top + mid});
  // The play cursor in measure 3, the mouse over the curve.
  curtime = bar_start(3) + 720;
  win::send_message(editor.window(), win::WM_COMMAND, CMD_POSITION_CHANGED, -1);
  editor.move({v.graph.left + static_cast<int>(v.time.x_of(bar_start(1) + 960)), v.graph.top + mid}, 0);
  shoot(editor.window(), path);
  return editor;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orv-curvedit-screens SONG OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[2];
  const win::HWND frame = test::start_program(argv[1], 960, 720);
  if (!frame) return 1;
  perform(0);
  song_changed = false;

  const test::CurveDriver velocity = editor_picture(frame, test::OPEN_VELOCITY, dir + "/velocity.png");
  velocity.right_click({velocity.view().graph.left + 300, velocity.view().graph.top + 20});
  shoot(palette_window(), dir + "/velocity-tools.png");
  velocity.tool(6);  // Shift
  shoot(value_dialog_window(), dir + "/shift.png");
  velocity.right_click({velocity.view().graph.left + 300, velocity.view().graph.top + 20});  // closes both

  const test::CurveDriver controllers = editor_picture(frame, test::OPEN_CONTROLLERS, dir + "/controllers.png");
  controllers.right_click({controllers.view().graph.left + 300, controllers.view().graph.top + 20});
  shoot(palette_window(), dir + "/controller-tools.png");
  controllers.tool(5);  // Scale
  shoot(value_dialog_window(), dir + "/scale.png");
  controllers.right_click({controllers.view().graph.left + 300, controllers.view().graph.top + 20});
  controllers.use_tool(3);  // Limit
  shoot(value_dialog_window(), dir + "/limit.png");
  controllers.right_click({controllers.view().graph.left + 300, controllers.view().graph.top + 20});
  t::set_modal_handler([&](win::HWND dlg, const std::string&) {
    shoot(dlg, dir + "/select-controller.png");
    win::end_dialog(dlg, 1);
  });
  const int name_x = 40 * char_width;  // inside the controller's name field
  controllers.press({name_x, 4});
  controllers.release({name_x, 4});
  t::pump();
  t::set_modal_handler(nullptr);

  editor_picture(frame, test::OPEN_AFTER_TOUCH, dir + "/after-touch.png");
  editor_picture(frame, test::OPEN_PITCH_BEND, dir + "/pitch-bend.png");
  song_changed = false;
  win::destroy_window(frame);
  t::pump();
  return test::all_pictures_saved ? 0 : 1;
}

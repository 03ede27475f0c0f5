// Driving a continuous-data editor as the user does, shared by its tests
// and the program that takes its pictures: the client point of a tick and
// a value, and the tools window opened on the graph; the rest as every
// editor (tests/editors/editor_driver.h).
#pragma once

#include <cstdint>

#include "editors/curvedit.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/registry.h"
#include "song/seq.h"
#include "tests/editors/editor_driver.h"
#include "views/palette.h"

namespace orv::test {

// The Window menu's commands of the four editors.
inline constexpr int OPEN_VELOCITY = 1112, OPEN_AFTER_TOUCH = 1113, OPEN_PITCH_BEND = 1114, OPEN_CONTROLLERS = 1115;

class CurveDriver : public EditorDriver {
 public:
  using EditorDriver::EditorDriver;

  CurveEditorView view() const {
    CurveEditorView v;
    curve_editor_view(window(), v);
    return v;
  }

  // The client point of tick `t` at the row of `value`.
  win::POINT at(ticks_t t, int value) const {
    const CurveEditorView v = view();
    return {v.graph.left + static_cast<int>(v.time.x_of(t)), v.graph.top + v.values.y_of(value)};
  }

  // Opens the tools window when it is not, then clicks `id`.
  void use_tool(int id) const {
    if (!palette_window()) right_click({view().graph.left + 4, view().graph.top + 4});
    tool(id);
  }
};

// Window > `command` on track `trk` from the frame, the editor sized to
// width x height.
inline CurveDriver open_curve_editor(win::HWND frame, int command, int trk, int width = 760, int height = 360) {
  select_only_track(trk);
  win::send_message(frame, win::WM_COMMAND, static_cast<win::WPARAM>(command));
  win::testing::pump();
  const win::HWND editor = win::handle_from<win::HWND>(win::send_message(hwnd_mdi_client, win::WM_MDIGETACTIVE));
  win::move_window(editor, 0, 0, width, height);
  win::testing::pump();
  return CurveDriver(editor);
}

}  // namespace orv::test

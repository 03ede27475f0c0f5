// Driving a continuous-data editor as the user does, shared by its tests
// and the program that takes its pictures: the client point of a tick and
// a value, clicks and drags through the window layer's input, the tools
// window's buttons.
#pragma once

#include <cstdint>

#include "editors/curvedit.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/registry.h"
#include "song/seq.h"
#include "views/palette.h"

namespace orv::test {

// The Window menu's commands of the four editors.
inline constexpr int OPEN_VELOCITY = 1112, OPEN_AFTER_TOUCH = 1113, OPEN_PITCH_BEND = 1114, OPEN_CONTROLLERS = 1115;

class CurveDriver {
 public:
  explicit CurveDriver(win::HWND editor) : editor_(editor) {}

  win::HWND window() const { return editor_; }
  CurveEditorView view() const {
    CurveEditorView v;
    curve_editor_view(editor_, v);
    return v;
  }

  // The client point of tick `t` at the row of `value`.
  win::POINT at(ticks_t t, int value) const {
    const CurveEditorView v = view();
    return {v.graph.left + static_cast<int>(v.time.x_of(t)), v.graph.top + v.values.y_of(value)};
  }

  void press(win::POINT p, win::WPARAM keys = 0) const {
    win::testing::mouse(editor_, win::WM_LBUTTONDOWN, p.x, p.y, keys | win::MK_LBUTTON);
  }
  void move(win::POINT p, win::WPARAM keys = win::MK_LBUTTON) const {
    win::testing::mouse(editor_, win::WM_MOUSEMOVE, p.x, p.y, keys);
  }
  void release(win::POINT p, win::WPARAM keys = 0) const {
    win::testing::mouse(editor_, win::WM_LBUTTONUP, p.x, p.y, keys);
  }
  // Press at `from`, move in `steps` steps to `to`, release there.
  void drag(win::POINT from, win::POINT to, win::WPARAM keys = 0, int steps = 4) const {
    press(from, keys);
    for (int i = 1; i <= steps; ++i)
      move({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}, keys | win::MK_LBUTTON);
    release(to, keys);
    win::testing::pump();
  }
  void key(int vk, unsigned modifiers = 0) const {
    win::set_focus(editor_);
    win::testing::key(vk, modifiers);
    win::testing::pump();
  }
  // A right click at the client point: opens (or closes) the tools window.
  void right_click(win::POINT p) const {
    win::testing::mouse(editor_, win::WM_RBUTTONDOWN, p.x, p.y, win::MK_RBUTTON);
    win::testing::mouse(editor_, win::WM_RBUTTONUP, p.x, p.y, 0);
    win::testing::pump();
  }
  // The tools window's button `id`, clicked with the left button.
  static void tool(int id) {
    const win::HWND button = win::get_dlg_item(palette_window(), id);
    win::testing::mouse(button, win::WM_LBUTTONDOWN, 3, 3, win::MK_LBUTTON);
    win::testing::mouse(button, win::WM_LBUTTONUP, 3, 3, 0);
    win::testing::pump();
  }
  // Opens the tools window when it is not, then clicks `id`.
  void use_tool(int id) const {
    if (!palette_window()) right_click({view().graph.left + 4, view().graph.top + 4});
    tool(id);
  }

 private:
  win::HWND editor_;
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

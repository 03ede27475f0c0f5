// Driving an editor window as the user does, the part every editor's
// driver shares: clicks, drags and keys through the window layer's input,
// and the tools window's buttons.
#pragma once

#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "views/palette.h"

namespace orv::test {

class EditorDriver {
 public:
  explicit EditorDriver(win::HWND editor) : editor_(editor) {}

  win::HWND window() const { return editor_; }

  void press(win::POINT p, win::WPARAM keys = 0) const {
    win::testing::mouse(editor_, win::WM_LBUTTONDOWN, p.x, p.y, keys | win::MK_LBUTTON);
  }
  void move(win::POINT p, win::WPARAM keys = win::MK_LBUTTON) const {
    win::testing::mouse(editor_, win::WM_MOUSEMOVE, p.x, p.y, keys);
  }
  void release(win::POINT p, win::WPARAM keys = 0) const {
    win::testing::mouse(editor_, win::WM_LBUTTONUP, p.x, p.y, keys);
  }
  void click(win::POINT p, win::WPARAM keys = 0) const {
    press(p, keys);
    release(p, keys);
    win::testing::pump();
  }
  // Press at `from`, move in `steps` steps to `to`, release there.
  void drag(win::POINT from, win::POINT to, win::WPARAM keys = 0, int steps = 4) const {
    press(from, keys);
    win::testing::pump();
    for (int i = 1; i <= steps; ++i)
      move({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}, keys | win::MK_LBUTTON);
    win::testing::pump();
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

 private:
  win::HWND editor_;
};

}  // namespace orv::test

// Driving a note editor as the user does, shared by its tests and the
// program that takes its pictures: the client point of a note or of a
// tick and pitch, clicks and drags through the window layer's input, the
// tools window's buttons.
#pragma once

#include <cstdint>

#include "editors/noteedit.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/registry.h"
#include "song/seq.h"
#include "views/palette.h"

namespace orv::test {

class NoteDriver;
// Window > Note Editor on track `trk` from the frame, the editor sized to
// width x height and scrolled to octave 3 at the bottom.
NoteDriver open_note_editor(win::HWND frame, int trk, int width = 760, int height = 420);

class NoteDriver {
 public:
  explicit NoteDriver(win::HWND editor) : editor_(editor) {}

  win::HWND window() const { return editor_; }
  NoteEditorView view() const {
    NoteEditorView v;
    note_editor_view(editor_, v);
    return v;
  }

  // The client point over the middle of the rectangle a note at `start`
  // with pitch `note` has (the left part, `dx` pixels in).
  win::POINT note_point(ticks_t start, int note, int dx = 2) const {
    const NoteEditorView v = view();
    const int top = v.pitch.note_top(note);
    return {v.note_area.left + static_cast<int>(v.time.x_of(start)) + dx,
            v.note_area.top + (top + v.pitch.note_bottom(note)) / 2};
  }
  // The client point of a tick at note-area height y.
  win::POINT at(ticks_t t, int y) const {
    const NoteEditorView v = view();
    return {v.note_area.left + static_cast<int>(v.time.x_of(t)), v.note_area.top + y};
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

  // Scrolls (by the Up and Down keys) until octave `low` is the lowest.
  void show_octave(int low) const {
    for (int guard = 0; guard < 10 && view().pitch.low_octave < low; ++guard) key(win::VK_UP);
    for (int guard = 0; guard < 10 && view().pitch.low_octave > low; ++guard) key(win::VK_DOWN);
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
  // Opens the tools window, clicks `id`; the window closes after it unless
  // kept open.
  void use_tool(int id) const {
    if (!palette_window()) right_click({view().note_area.left + 4, view().note_area.top + 4});
    tool(id);
  }

 private:
  win::HWND editor_;
};

inline NoteDriver open_note_editor(win::HWND frame, int trk, int width, int height) {
  select_only_track(trk);
  win::send_message(frame, win::WM_COMMAND, 1110);
  win::testing::pump();
  const win::HWND editor = win::handle_from<win::HWND>(win::send_message(hwnd_mdi_client, win::WM_MDIGETACTIVE));
  win::move_window(editor, 0, 0, width, height);
  win::testing::pump();
  const NoteDriver note(editor);
  note.show_octave(3);
  return note;
}

}  // namespace orv::test

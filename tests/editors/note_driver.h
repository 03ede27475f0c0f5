// Driving a note editor as the user does, shared by its tests and the
// program that takes its pictures: the client point of a note or of a
// tick and pitch, the octaves shown and the tools window opened on the
// notes; the rest as every editor (tests/editors/editor_driver.h).
#pragma once

#include <cstdint>

#include "editors/noteedit.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/registry.h"
#include "song/seq.h"
#include "tests/editors/editor_driver.h"
#include "views/palette.h"

namespace orv::test {

class NoteDriver;
// Window > Note Editor on track `trk` from the frame, the editor sized to
// width x height and scrolled to octave 3 at the bottom.
NoteDriver open_note_editor(win::HWND frame, int trk, int width = 760, int height = 420);

class NoteDriver : public EditorDriver {
 public:
  using EditorDriver::EditorDriver;

  NoteEditorView view() const {
    NoteEditorView v;
    note_editor_view(window(), v);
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

  // Scrolls (by the Up and Down keys) until octave `low` is the lowest.
  void show_octave(int low) const {
    for (int guard = 0; guard < 10 && view().pitch.low_octave < low; ++guard) key(win::VK_UP);
    for (int guard = 0; guard < 10 && view().pitch.low_octave > low; ++guard) key(win::VK_DOWN);
  }

  // Opens the tools window, clicks `id`; the window closes after it unless
  // kept open.
  void use_tool(int id) const {
    if (!palette_window()) right_click({view().note_area.left + 4, view().note_area.top + 4});
    tool(id);
  }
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

// The note editor ("NoteEdit", Window > Note Editor, F11): one track's notes
// as a piano roll, drawn, moved, stretched, deleted and auditioned with the
// mouse and the keyboard, and entered chord by chord from a MIDI keyboard.
//
// The window shows `edit_measures` whole measures (shell/registry.h) from
// the measure that held the song position when the view was last laid out,
// along a TimeAxis (views/timeaxis.h), and `octaves` octaves from
// `low_octave` up along a PitchAxis (editors/noteedit_rules.h): a keyboard
// strip on the left, the note area beside it with a strip of measure numbers
// below, the octave label in the corner and a status strip on top ("Note:",
// "Vel:", "Ch:", "Pos:", "Mouse:"). Each window keeps its state in one
// block made at its creation and freed at its destruction, with the cache of
// the notes it shows (at most 1000): hit tests and highlight changes never
// walk the track, and a paint visits only the events inside the view.
//
// Tools: the pencil (a press on empty space inserts a note, a drag on a note
// moves it, a drag at its right end stretches it) and the select tool (a
// click makes a note current and sounds it, a drag marks a time region). A
// right click opens the note tools window ("Tools", views/palette.h): the
// tools, the track, the pencil's channel and velocity, snap, the length of
// new notes, step entry, dotted and triplet, full and half length, keep
// open. The edits themselves are the functions of edit/notes.h.
//
// The play cursor is an XOR line moved without a repaint; a paint erases
// only the rectangles of the notes it drew last unless the background was
// erased or the meter of a measure shown changed, so playback never flickers.
#pragma once

#include <array>
#include <cstdint>

#include "editors/noteedit_rules.h"
#include "platform/window/defs.h"
#include "views/timeaxis.h"

namespace orv {

inline constexpr int NOTE_TOOL_BUTTONS = 19;

// The palette's button states, one for the program (only one tools window
// is ever open): 1 = drawn down. A new note editor sets buttons 1, 5, 8 and
// 16 down and the rest up.
extern std::array<std::int16_t, NOTE_TOOL_BUTTONS> tool_state;

win::LRESULT NOTEEDITWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

// What a test reads of an editor's state: its axes place every note and
// every point of the note area (note-area coordinates, from its top-left).
struct NoteEditorView {
  int track = 0;
  int tool = 1;  // 0 select, 1 pencil
  TimeAxis time;
  PitchAxis pitch;
  win::RECT note_area;  // client coordinates
  int cur_box = -1;
  int box_count = 0;
  bool crowded = false;
  bool snap = true, dotted = false, triplet = false, step_mode = false, keep_palette = false;
  int length_button = 8;
  int articulation = 16;
  int pencil_vel = 64, pencil_chan = 0;  // of the track shown
  bool palette_open = false;
};
// False for a window without a state block (or not a note editor).
bool note_editor_view(win::HWND hwnd, NoteEditorView& view);
// While set, a note editor being created gets no state block, as when the
// memory runs out: the window opens and does nothing.
extern bool note_editor_fails_allocation;

}  // namespace orv

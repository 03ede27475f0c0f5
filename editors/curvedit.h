// The continuous-data editors: one track's velocities ("Velocity",
// Shift+F11), one controller's curve on one channel ("Controller",
// Shift+F12), its channel pressure ("AfterTouch", Ctrl+F11) and its pitch
// bend ("PitchBend", Ctrl+F12), each a graph over time redrawn with a
// pencil or changed over the marked regions by the tools of edit/curves.h.
// One design serves the four windows; the kind of a window decides which
// events it shows, how it draws them and which tools its tools window has.
//
// The window shows `edit_measures` whole measures (shell/registry.h) from
// the measure that held the song position when the view was last laid out,
// along a TimeAxis (views/timeaxis.h), over a graph of the curve's values
// (editors/curvedit_rules.h): a status strip on top (the value and time
// under the mouse; the controller's name), the value axis on the left, the
// graph beside it with the measure numbers below. Velocities are stems
// standing on value 0, shaded gray to the next note where the note starts
// in a marked region; the other curves are steps holding each value until
// the next event, filled black down to their baseline (value 0, pitch bend
// its centre) inside the marked regions. A paint finds the first event of
// the view by binary search and visits only the view's events.
//
// Mouse: the pencil (velocity: the notes under the stroke take the values
// drawn; the others: the view's events are replaced by one event per column
// whose value changed), the select tool (a drag marks a time region, Shift
// keeping the others), and with a value dialog open a vertical drag that
// sets the dialog's values live and applies its tool on release. A right
// click opens the tools window ("Tools", views/palette.h); the Shift, Scale
// and Limit dialogs are modeless, one at a time in the program.
//
// Each window keeps its state in one block made at its creation and freed
// at its destruction; the play cursor is an XOR line (views/playcursor.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "edit/curves.h"
#include "editors/curvedit_rules.h"
#include "platform/window/defs.h"
#include "views/timeaxis.h"

namespace orv {

win::LRESULT VELOCITYWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT CONTROLLERWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT AFTERTOUCHWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT PITCHBENDWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

// The value dialogs ("SHIFT", "SCALE", "LIMIT"), modeless, their parameter
// the editor that opened them. Besides OK, Cancel and the spin arrows (by
// 1, by 10 with Shift held) they take the commands the value gesture
// sends: 503 sets Shift's amount or Scale's percentage to lParam, 504 sets
// Limit's lower value to the low word and the upper to the high word
// (signed).
win::LRESULT SHIFTDLGPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT SCALEDLGPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT LIMITDLGPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
inline constexpr int CMD_SET_VALUE = 503;
inline constexpr int CMD_SET_LIMITS = 504;

// The tools window's button states, one for the program (only one tools
// window is ever open): 1 = drawn down. A new editor sets the pencil down.
inline constexpr int CURVE_TOOL_BUTTONS = 11;
extern std::array<std::int16_t, CURVE_TOOL_BUTTONS> curve_tool_state;

// The value dialog open in the program, or none.
win::HWND value_dialog_window();

// What a test reads of an editor's state.
struct CurveEditorView {
  CurveTarget target;
  int tool = 1;          // 0 select, 1 pencil
  int value_dialog = 0;  // 0 none, 1 Shift, 2 Scale, 3 Limit
  bool palette_open = false;
  TimeAxis time;
  ValueAxis values;
  win::RECT graph;       // client coordinates
  std::vector<CURVEPOINT> points;
  std::string value_text, time_text;
  int cursor_x = -1;     // client x of the play cursor, -1 when none
};
// False for a window without a state block (or not such an editor).
bool curve_editor_view(win::HWND hwnd, CurveEditorView& view);

// While set, the allocation named fails as when memory runs out: the
// editor's record (the window opens and does nothing), the point block of
// a paint, the pencil's columns.
struct CurveAllocationFaults {
  bool record = false, points = false, columns = false;
};
extern CurveAllocationFaults curve_allocation_faults;

}  // namespace orv

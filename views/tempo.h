// The tempo map window ("Tempo", "Tempo Map"): the song's tempo over
// edit_measures measures from the measure of the song position, drawn as
// the line that joins its tempo points (views/tempo_rules.h has the plot,
// its scales and the points), with a status strip of the tempo and the
// time under the mouse, a tempo scale on the left and the measures below.
//
// Tools: the pencil (a click adds a tempo point, Shift+click on a handle
// removes one, a drag on a handle moves it between its neighbours) and the
// select tool (a drag marks a time range). A right click opens the tools
// palette ("Tools", buttons of class "TempoToolButton", views/palette.h):
// select, pencil, and the range tools Limit, Shift, Erase and Fit, which
// need a marked region (gray and inert without one). Limit and Shift open
// modeless dialogs ("LIMIT", "SHIFT") that stay open with the palette; a
// drag across the plot while one is open sets its values (the start and
// end tempos for Limit, their difference for Shift) and applies it. Fit
// asks for the time in "FIT". The tools' work is edit/tempotools.h.
//
// The song position is an XOR cyan line moved without a repaint. The mouse
// does nothing while the transport runs. The window is permanent: created
// minimised, closing minimises it. Command 2001 repaints it (with its high
// word set, from the measure of the song position); command 2000 follows
// the song position, moving only the line while the position stays in
// view. Keys: Page Up and Page Down page by the measures shown, Home goes
// to the start, keypad + and - zoom; the rest go to the transport keys.
#pragma once

#include <string>
#include <vector>

#include "platform/window/defs.h"
#include "views/tempo_rules.h"

namespace orv {

win::LRESULT TEMPOWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT TEMPOSHIFTDLGPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT TEMPOLIMITDLGPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

// The commands the window sends its open Shift and Limit dialogs while a
// drag sets their values: the amount (lParam, signed), and Lower and Upper
// (lParam's low and high words).
inline constexpr int CMD_SET_SHIFT = 503;
inline constexpr int CMD_SET_LIMIT = 504;

// What a test reads of the window.
struct TempoMapView {
  TempoPlot plot;
  std::vector<TempoPoint> points;
  bool pencil = true;
  int tool_mode = 0;  // 0 none, 1 Shift, 3 Limit
  win::HWND tool_dialog;
  bool palette_open = false;
  int cursor_x = -1;  // the song position's line, plot pixels; -1 when not shown
  std::string tempo_text, time_text;  // the status strip's fields
};
// False before the window exists.
bool tempo_map_view(TempoMapView& view);

}  // namespace orv

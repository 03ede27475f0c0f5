// The two list dialogs with procedures of their own.
//
// "TRKSELECT" (TRACKDLG) lists the 64 tracks as "%2d: %s" of number and
// name with the given track selected. "CONTROL" (CONTROLDLGPROC) lists the
// 128 controller names with the given controller selected; a double click
// acts as OK, and a controller moved on a MIDI keyboard (CMD_INPUT_CONTROLLER)
// selects it. Both return the selection on OK and the given value on Cancel.
#pragma once

#include "platform/window/defs.h"

namespace orv {

// `track` is 1-based, and so is the result.
int track_select_dialog(win::HWND owner, int track);
int controller_select_dialog(win::HWND owner, int controller);

win::LRESULT TRACKDLG(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT CONTROLDLGPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

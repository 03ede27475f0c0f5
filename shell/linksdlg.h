// The "LINKS" dialog: the pattern list of a Link track. Its lines and rules
// live in engine/links.h; this procedure shows them and forwards the buttons.
//
// Edit 100 takes a track number. "&Add" (12, the default button, so Enter in
// the edit adds) inserts it before the selected line of list 101 and gives
// the focus back to the edit with its text selected; "&Delete" (9) removes
// the selected line. A refused add or delete beeps. The statics 201..210
// number the ten visible lines and follow the list whenever it scrolls or
// takes a key. OK stores the lines in the track's links; Cancel stores
// nothing.
#pragma once

#include "platform/window/defs.h"

namespace orv {

// The links of track `trk` (0-based). 1 when OK stored them.
int links_dialog(win::HWND owner, int trk);

win::LRESULT LINKSDLGPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

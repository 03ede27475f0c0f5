// The song editor ("SongEdit", "Song Editor"): the whole song at a glance,
// one row per track and one column per measure, a box in each cell that
// shows whether the track starts a note in that measure
// (views/songedit_rules.h has the grid, its states and its layout).
//
// Clicking a cell marks that measure (Shift adds a region) and makes its
// track current; dragging extends the measures and the tracks, and out of
// the grid scrolls every 100 ms in each of the four directions. The
// release moves the song position to the start of what was marked. Insert
// and Delete open and close a gap of the marked measures in the selected
// tracks (edit/measures.h). The selection and the current track are the
// track sheet's.
//
// The window is permanent: created minimised, closing minimises it. It
// keeps, per cell, the state it drew it in and, per row, the selection it
// drew the row's header with, so a redraw draws only what changed. Command
// 2001 recomputes the grid (and with its high word set shows the measure
// of the song position first); command 2000 moves the position marker, or
// shows that measure when it is not in view. Keys it does not use go to
// the transport keys.
#pragma once

#include "platform/window/defs.h"

namespace orv {

win::LRESULT SONGEDITWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

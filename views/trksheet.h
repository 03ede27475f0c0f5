// The track sheet window ("TrkSheet", "Track Sheet"): one row per track
// with its settings in columns, where the current and selected tracks are
// chosen, a track is soloed and settings are stepped from the keyboard.
//
// The window draws what views/trksheet_rules.h decides: a header line, then
// from half a line below it the rows of the visible tracks, each cell an
// opaque text box, inverted in the current column of a selected track. It
// keeps, per row, the selection it was drawn with, so a change of the
// selection redraws only the rows that changed (those that lost it first).
// A paint draws only the cells inside the update region.
//
// The sheet is permanent: closing it minimises it. Every change of the
// current track or the selection asks the song editor to redraw (unless it
// is minimised); keys the sheet does not use go to the transport keys.
#pragma once

#include "platform/window/defs.h"

namespace orv {

// The procedure of "TrkSheet" (double clicks, white), which the window
// registry registers with the other editor classes.
win::LRESULT TRKSHEETWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

// Redraws every visible row; nothing before the sheet exists. Called by
// everything that changes a track's settings.
void refresh_trksheet();
// A track was renamed: its row is redrawn and the editors showing it
// retitle themselves (command 2003).
void track_renamed(int trk);
// Asks the song editor to redraw (command 2001), unless it is minimised;
// `scroll_flag` 1 after Home and End.
void refresh_song_editor(int scroll_flag = 0);

// The sheet's font metrics: the line height and the average character width.
int trksheet_line_height();
int trksheet_char_width();

}  // namespace orv

// The faders window ("Faders", window kind 7, from "&Faders" and from a
// restored layout): sixteen vertical faders, one per MIDI channel, ridden
// for one controller on one output port while the song plays
// (editors/faders_rules.h holds what they do).
//
// Layout, in the layout units w = char_width and lh = line_height, every x
// reduced by the horizontal scroll: the controller box at (w, 0), 23w
// wide, listing controllers 0..119 by name; the port box at (24w, 0), 26w
// wide, listing the driver's outputs; fader i at x = 4w i + 8w from
// 3lh + lh/2 down to 5lh above the bottom (the system's scroll bar
// width), its channel number above it at 2lh + lh/2 and its value ("%-4d
// ") below it. The layout is 77w wide and scrolls sideways in a narrower
// window; the window is never less than 10 lines high.
//
// A fader moves by mouse (arrows, page clicks, the thumb) and by keyboard:
// Tab and Shift+Tab go round the two boxes and the sixteen faders, Up and
// Down act as the arrows and Page Up and Page Down as the page steps.
// Every move, and the end of every scroll, sends the fader's value. The
// transport keys (p, r, s, w, f, space) work on a fader and on the window
// itself; in a box, letters pick entries. A change in a box sets the
// controller or the port and neither sends nor rescans. Only faders whose
// value changed are redrawn.
//
// Activation gives the controller box the focus, makes the window the
// frame's keyboard window and greys the zoom items (the faders have no
// time axis); moving the window closes both drop-down lists. A window
// whose record could not be had shows nothing and ignores its messages.
#pragma once

#include "platform/window/defs.h"

namespace orv {

// Child ids: the faders are 0..15.
inline constexpr int ID_FADER_CONTROLLER = 100;
inline constexpr int ID_FADER_PORT = 101;

// The procedure of "Faders", which the window registry registers.
win::LRESULT FADERSWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

// Tests: the next faders window gets no record, as when memory ran out.
void refuse_next_fader_record();

}  // namespace orv

// Autosave: while the song has unsaved changes, the program keeps a
// recovery copy of it (files/recovery.h), and at start it offers the
// copies that programs which did not end cleanly left behind.
//
// The frame's 100 ms timer drives it. The first copy of a changed song is
// written one interval after the change was first seen, then at most once
// an interval, and only when the song differs from the copy. While the
// transport runs nothing is taken, as taking the snapshot would hold up the
// feeding of the driver; a copy that fell due then is written at the first
// tick after the stop. A copy that cannot be written is said once, in a
// message, and tried again at the next tick; the song in memory and the
// copy before stay as they were.
//
// The interval is a setting (shell/settings.h, "autosave", in minutes):
// off, 1, 2, 5 or 10 minutes, 1 by default, chosen in Options Autosave.
// ORV_AUTOSAVE_SECONDS, when set, gives it in seconds instead (scripts and
// tests that cannot wait a minute).
#pragma once

#include <array>
#include <string>

#include "platform/window/defs.h"

namespace orv {

inline constexpr std::array AUTOSAVE_MINUTES{0, 1, 2, 5, 10};
inline constexpr int DEFAULT_AUTOSAVE_MINUTES = 1;

// The interval in force, in minutes; 0 is off.
int autosave_minutes();
// Stores the interval in the settings; false, after saying why, when they
// could not be written (the interval is in force all the same). Off
// removes this program's copy.
bool set_autosave_minutes(int minutes);
// Reads the interval from the settings; done at start.
void read_autosave_setting();

// Each tick of the frame's 100 ms timer.
void autosave_tick();
// A clean exit: this program's copy goes.
void end_autosave();

// "AUTOSAVE", the Options menu's choice of the interval.
void autosave_dialog(win::HWND owner);

// After a song was taken from the left-over copy `copy`: this program
// writes its own copy of the song at once (unless autosave is off), and
// `copy` goes once that copy is written or the song is left.
void take_over_copy(const std::string& copy);

}  // namespace orv

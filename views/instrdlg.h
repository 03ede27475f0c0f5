// The "Instrument Name" dialog (template "TRKINSTRUMENT"): picks a preset
// of the instrument database for the selected tracks, and keeps the
// database.
//
// The dialog shows the database's names in a sorted list, the preset's
// port, channel, bank and patch (each of the last three with a check box:
// off means none, and disables its field and spin arrows), and the
// database files of the program's directory in a combo box whose text is
// the song's database name. It opens with the current track's values, or
// with none when two or more tracks are selected.
//
// Typing a name selects the first entry that begins with it, ignoring
// case; picking an entry shows its preset. Delete marks the entry's record
// deleted (Cancel forgets that; OK drops it). Picking another file reads
// that database instead. OK with an empty name takes the instrument off
// the selected tracks, writes the database as it was and says "No
// instrument was selected". OK with a name checks the values ("Out of
// Range." on the first field out of range, which keeps the focus), gives
// them to the selected tracks (assign_instrument, files/instruments.h),
// routes MIDI thru from the current track, names the song's database after
// the combo box (at most 11 characters), adds the preset at the front of
// the database or, when a preset of that name ignoring case holds other
// values, asks "Modify Existing Instrument?": Yes changes it, No keeps it
// and the dialog open. The database is written and the track sheet redrawn
// either way.
#pragma once

#include "platform/window/defs.h"

namespace orv {

// Runs the dialog; 1 when it closed with OK. Nothing while the transport
// runs.
int instrument_dialog(win::HWND owner);

win::LRESULT INSTRUMENTDLG(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

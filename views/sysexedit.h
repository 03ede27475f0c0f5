// The system exclusive editor: one 0xF0 event's data bytes as a grid of
// 8 rows of 16 hexadecimal fields that scrolls over the whole message, and
// its time as bar, beat and tick.
//
// The editor works on a copy of the event's chain, made when it opens;
// the event changes only on OK, and only when something was changed: an
// undo point "Edit", then the time from the bar, beat and tick fields and
// the copy as the event's chain. Cancel, Escape and No to "Save Changes?"
// (asked when the dialog is closed after a change) release the copy.
//
// Typing a hexadecimal byte into a field writes it at that field's place
// in the message; past the message's end the message grows to end there.
// Text that is no hexadecimal byte changes nothing. Trim ends the message
// just before the byte field that last had the focus. Export and Import
// exchange the bytes with a ".sxd" text file (files/sysexfile.h). Page Up
// and Page Down scroll a page, the arrow keys Up and Down move a row and
// scroll at the grid's edge.
//
// Bytes with bit 7 set may be typed; the caller sorts the track after an
// OK, since the time may have moved.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/defs.h"
#include "song/seq.h"

namespace orv {

// 1 when closed with OK, 0 otherwise. For a new event the caller passes
// an event whose chain is one empty block and inserts it only on 1.
int edit_sysex(win::HWND parent, EVENT& event);

// The event list's two ways in. Editing event `index` of track `trk` (a
// 0xF0 event) sorts the track after OK and redraws its views; a new event
// at curtime is inserted on OK (every view redrawn) and freed otherwise.
// Each returns what edit_sysex returned.
int edit_sysex_event(win::HWND owner, int trk, std::uint32_t index);
int insert_sysex_dialog(win::HWND owner, int trk);

win::LRESULT SYSEXEDITWNDPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

// The directory Export and Import start in; they write back where the
// user moved to.
extern std::string sysex_dir;

}  // namespace orv

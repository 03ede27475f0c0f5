// The event list window ("EvList", opened by Window > Event List and F12):
// every event of one track as a line of text, from the song position on,
// where a musician steps through the track, edits any event in the dialog
// of its kind, inserts an event of any kind at the position and deletes
// events one at a time.
//
// The window draws what editors/evntlist_rules.h decides: a header line,
// then up to 50 event lines, the selected one with a marker in its first
// column. A paint draws only the lines inside the update region; a move of
// the selection redraws only the marker cells it leaves and reaches, and
// stepping past the first or last line moves the lines' picture by one
// line and draws the one line that came in.
//
// Keys (with the transport stopped): Down and Up step the selection,
// auditioning the notes they reach; Page Up and Page Down go to the start
// of the previous or next measure; Home rewinds; Enter edits, Insert
// inserts, Delete deletes. While the transport runs those keys and the
// vertical scroll bar do nothing, but a click still selects and a double
// click or a right click still edits. Other keys are the transport's.
//
// Each window keeps its EVLISTWIN in one record, held for the length of
// every message it handles; a window destroyed while a message of its own
// is still being handled says so (an internal error of "evntlist") and
// frees the record when that message is done.
#pragma once

#include <optional>

#include "edit/eventedit.h"
#include "editors/evntlist_rules.h"
#include "platform/window/defs.h"

namespace orv {

// The procedure of "EvList", which the window registry registers.
win::LRESULT EVLISTWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

// The lines of an event list window, for tests and benchmarks; nullptr for
// any other window.
const EVLISTWIN* event_list_lines(win::HWND hwnd);

// "EVENTTYPE": the kind of a new event, the choice kept for the next time
// (Note the first time); nothing on Cancel.
std::optional<EventKind> event_type_dialog(win::HWND owner);

// Insert as the key does it: the kind, then the new event at the song
// position in the dialog of its kind, inserted on OK. 1 when inserted.
int insert_listed_event(win::HWND owner, int trk);

}  // namespace orv

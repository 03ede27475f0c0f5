// The "EVTFILTER" dialog (EVTFILTERDLGPROC, caption "Event Filter"): the
// event filter of edit/filter.h, which holds its settings, the kinds' labels
// and default bounds and the checks of OK; the dialog shows a FilterForm
// and hands it back.
//
// 101 chooses the kind. Each row has a label (117..120), a condition combo
// (102..105), a low and a high field (106/107, 108/109, 110/111, 112/113)
// and spin arrows (201..204, 301..304, 401..404, 501..504, up then down for
// the low field, then for the high one). Choosing a kind sets the labels,
// shows the rows it uses and hides the others, and puts its default bounds
// into the Data fields; a condition enables the fields it uses (none for
// All, the low field for Equal to Greater Than, both for Inside and
// Outside). The arrows step by one and wrap: Data 1 of notes and key after
// touch through the 140 note names in force, pitch bend amounts through
// -8192..8191, Data 2 through 0..127 (1..127 for notes), durations through
// 0..65535, channels through 1..16. "Beat" (121) enables From, To and
// Window (114..116). "&New" (13) resets the settings at once. OK checks the
// form and on a refused entry says why and puts the focus on it, storing
// nothing; Cancel stores nothing (but what New already did).
#pragma once

#include "platform/window/defs.h"

namespace orv {

// 1 when OK stored the settings.
int event_filter_dialog(win::HWND owner);

win::LRESULT EVTFILTERDLGPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

// The Edit menu's transformations: each command's dialog, then its
// operation (edit/transform.h, where every rule lives). The dialogs are
// tables run by DLGHANDLER, which checks each field's range on OK; they
// open with the options the operation keeps (edit/transform.h says which
// fields reset each time). Cancel changes nothing.
//
// "QUANTIZE": "&Resolution" radios 140-151 ("32" ... "1", "&Other") with
//   the "&Other" ticks 160 (0..999), "&Strength:" 505 (1..100), "Method"
//   radios 180-182.
// "HUMANIZE": "&Velocity Range" 197 (0..30), "&Position Range" 196 and
//   "&Duration Range" 182 (0..120).
// "SLIDE": bars 131 (0..999), beats 132 (0 to the starting numerator),
//   ticks 133 (within its beat); "&Forward" 200 or "&Reverse" 201.
// "LENGTH": "&Time:" 196 and "&Duration:" 182, percent (0..999).
// "RECHANNEL": "Channel:" 210 (1..16), arrows 211 and 212.
// "TRANSPOSE": "&Amount:" 440 with 213 (-127..127, arrows 214, 215), or
//   "&From" 441 with the note names 456..450 and "&To" 459..453, each with
//   its arrows (the two ids after it).
// "REMAP" ("Controller Remap", REMAPDLGPROC): the source, controller 350
//   with the combo box 358, "After touch" 351 or "Pitch Bend" 352; the
//   destination, 354 with 359, 355 or 356. The combo boxes list the first
//   120 controller names and open at the first; the focus on one checks
//   its radio button; OK while either holds no controller's name beeps and
//   the dialog stays open.
#pragma once

#include "platform/window/defs.h"

namespace orv {

// Commands 207-213 and 216.
bool is_transform_command(int command);
// Runs the command's dialog (Retrograde has none) and its operation; true
// when the song changed, for the caller to refresh the views.
bool transform_command(win::HWND owner, int command);

win::LRESULT REMAPDLGPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

// The Edit menu's dialogs for regions and pasting. What they edit and every
// rule they follow live in edit/ (region.h, cutpaste.h, commands.h); these
// gather the values and call it.
//
// "REGIONS" (EDITREGIONSDLG, caption "Region Edit") lists one line per
// region in table order in list 387, its start and its end as positions
// ("%3u:%02d:%03d", "888:88:888" from bar 1000 on) with a tab between.
// "&Add" (12) opens "EDIT_REGION" at 1:01:000 twice and adds the region on
// OK; "&Edit" (10) opens it on the selected region and stores the two
// positions as entered, the line staying selected; "&Delete" (9) removes the
// selected region and selects the line that takes its place. Add with a
// full table, and Edit and Delete without a selection, only beep. Each
// button changes the table at once, so there is nothing to cancel: OK,
// Escape and closing all end it with 1.
//
// "EDIT_REGION" (DLGHANDLER): From bar 108, beat 109, tick 116; To bar 113,
// beat 114, tick 115; the limits of the song's starting meter.
//
// "PASTE" (DLGHANDLER): "&Merge" (134) as the last paste left it, "&Repeats:"
// (130, 1..999) at 1, "&At:" bar 131, beat 132, tick 133 at the song
// position. A bar or beat of 0, which would lie before the song's start, is
// refused as "Out of Range." like any other value out of its limits.
#pragma once

#include <optional>

#include "edit/commands.h"
#include "platform/window/defs.h"

namespace orv {

// 1 when closed (the table may have changed); the caller redraws.
int region_edit_dialog(win::HWND owner);
// The Paste dialog's choice, or nothing when it was cancelled.
std::optional<PasteOptions> paste_dialog(win::HWND owner);

win::LRESULT EDITREGIONSDLG(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

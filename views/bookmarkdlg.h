// The bookmark list ("Edit Book Marks") and the dialog that edits one
// bookmark ("Edit Bookmark").
//
// The list shows the bookmarks in stored order, one line each: the name
// and the position (song/bookmarks.h). Add, Edit and Delete change the
// store at once through the bookmark commands; Edit moves the edited
// bookmark to the end. Goto (or a double click on a line) locates the
// driver at the bookmark and closes the list. Buttons that need a line
// beep without one; Add does nothing when 100 bookmarks exist. There is no
// Cancel: OK closes, Escape does not; closing the window counts as OK.
// Every view is redrawn when the list closes.
//
// The edit dialog is run by DLGHANDLER: a name of at most 20 characters,
// bar 1..999, and beat and tick limits from the meter of the bar it opens
// at. A name is kept up to 20 bytes, ending on a whole character.
#pragma once

#include <string>

#include "platform/window/defs.h"
#include "song/timebase.h"

namespace orv {

// 1 when the list was closed by Goto, 0 by OK.
int bookmark_dialog(win::HWND owner);

// 1 when OK stored the name and position.
int edit_bookmark_dialog(win::HWND owner, std::string& name, BarBeatTick& at);

win::LRESULT EDITBOOKMARKSDLG(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

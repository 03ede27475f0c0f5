// The song's comments in a window of their own ("Comments").
//
// A pop-up window owned by the frame, a quarter of the screen in from its
// top left corner and half the screen wide and high, with a caption, a
// system menu and a sizing border. Its client area is one multi-line edit
// with both scroll bars that follows the window's size; it shows the text
// of comments_buffer and takes at most 1024 bytes, so typing stops at the
// limit with a beep and nothing typed is cut off later.
//
// Closing the window after a change asks "Save Changes?"; Yes stores the
// text in comments_buffer (and counts as a change of the song, which saves
// the comments with it), No leaves the buffer as it was. One window edits
// the comments at a time: the command activates the open one. It always
// edits the song in memory: when another song replaces it, the window shows
// that song's comments.
#pragma once

#include "platform/window/defs.h"

namespace orv {

// Opens the comments window, or activates it when it is open.
void open_comments_window(win::HWND owner);
// After the song was replaced: an open window shows the new song's
// comments, unchanged; what was typed for the old song is dropped.
void reload_comments_window();
// The open comments window, or none.
win::HWND comments_window();

win::LRESULT NOTEPADWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

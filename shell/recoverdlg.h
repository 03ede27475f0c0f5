// The offer at start: the recovery copies left by programs that did not
// end cleanly (files/recovery.h), in the dialog "RECOVER", one line each
// with the song's name, when its copy was written and the file it belongs
// at. Recover opens the chosen copy as an unsaved song under its own name,
// so that Save writes it where it belongs; Discard removes a copy after
// asking; Later closes the dialog and keeps every copy for the next start.
// A damaged copy says what is wrong with it and can only be discarded or
// kept.
#pragma once

#include <string>

#include "files/recovery.h"
#include "platform/window/defs.h"

namespace orv {

// Shows the dialog when there are left-over copies; nothing otherwise.
void offer_recovery(win::HWND owner);

// "SONG.SNG<tab>2024-05-01 14:03<tab>/home/me/SONG.SNG": the last part of
// the song's name; an untitled song is "(untitled)" with no file, a
// damaged copy's name says "(damaged)".
std::string recovery_list_line(const RecoveryCopy& copy);

win::LRESULT RECOVERDLGPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

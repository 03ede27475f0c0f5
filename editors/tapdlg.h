// Tap Tempo (Conductor menu, command 404): the "TAP" dialog asks for the
// track that holds the taps (1..64, the current track when there is one,
// else the one of the last run) and the note value of a tap ("1" .. "32",
// "4" every time), then edit/tap.h does the work. Only while stopped.
#pragma once

#include "platform/window/defs.h"

namespace orv {

void tap_tempo_command(win::HWND owner);

}  // namespace orv

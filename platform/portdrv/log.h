// What the driver says on the terminal.
//
// The libraries under the backends (JACK, ALSA, FluidSynth) have much to
// say about servers and devices that are not there. Their messages come
// here through the libraries' own hooks (set by each backend module) and are
// shown only when the program runs verbose (its --verbose option), each
// line as "PROGRAM: LIBRARY: TEXT" on standard error. The driver's own few
// lines (which backend plays, and where to) are always shown, as
// "PROGRAM: TEXT". Both may be called from any thread.
#pragma once

#include <string>

namespace orv::portdrv {

void set_verbose(bool on);
bool verbose();

// A library's message; shown only when verbose.
void library_message(const char* library, const char* text);
// A line of the program's own.
void announce(const std::string& text);

}  // namespace orv::portdrv

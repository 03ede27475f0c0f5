// Inside a backend module: the libraries' own messages handed to the host.
//
// JACK, ALSA and FluidSynth print to standard error unless given a hook of
// ours. Each module routes the libraries it links through the host's
// library_message (module.h), which shows them only when the program runs
// verbose. Built into each module with the libraries that module links
// (ORV_HAVE_JACK, ORV_HAVE_ALSA, ORV_HAVE_FLUIDSYNTH).
#pragma once

#include "platform/portdrv/module.h"

namespace orv::portdrv {

// Routes every library this module links; called from the module's entry.
void route_library_messages(const ModuleHost* host);

}  // namespace orv::portdrv

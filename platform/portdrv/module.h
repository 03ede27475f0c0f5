// Backends built as modules of their own.
//
// The synth, jack and alsa backends each live in a shared module beside the
// programs ("orvanta-backend-jack.so" in the program directory), and only
// the module links its backend's libraries (FluidSynth, JACK, ALSA). The
// driver loads a module the first time its backend is asked for, so a
// program that never opens one (orvanta-tool dump) never loads those
// libraries. A module stays loaded until the program ends: backends it made
// may live that long.
//
// A module exports one C function, `orv_backend_module`, which hands over
// the module's table. It is given the host's hooks first: the libraries'
// own messages go to the host's log through them (log.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/portdrv/backend.h"
#include "platform/portdrv/ports.h"
#include "platform/portdrv/synth/render.h"

namespace orv::portdrv {

// What a module may call in the program that loaded it.
struct ModuleHost {
  // One message of a library under the backend (`library` = "libjack",
  // "alsa-lib" or "fluidsynth").
  void (*library_message)(const char* library, const char* text);
};

struct BackendModule {
  int version;
  std::unique_ptr<Backend> (*make)();
  // The ports of other programs (ports.h); null when the backend has none.
  PortList (*other_ports)(const BackendSetup& setup);
  // Offline rendering (synth/render.h); null but for the synth module.
  std::string (*render_wav)(const std::vector<TimedMessage>& messages, Nanos length, const std::string& sound_font,
                            const std::string& path);
};

inline constexpr int MODULE_VERSION = 1;
inline constexpr const char* MODULE_ENTRY = "orv_backend_module";
using ModuleEntry = const BackendModule* (*)(const ModuleHost* host);

// The module of backend `name`, loaded on first use; null, with what went
// wrong in `why`, when it cannot be loaded. Called on the program's thread.
const BackendModule* load_backend_module(std::string_view name, std::string* why);

}  // namespace orv::portdrv

// Defined by each module.
extern "C" const orv::portdrv::BackendModule* orv_backend_module(const orv::portdrv::ModuleHost* host);

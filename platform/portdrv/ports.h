// The ports of other programs a backend can link the driver's outputs and
// inputs to, as the setup program offers them. Names are in the form the
// configuration's "connect" settings take: "client:port" for JACK, and
// "client name:port number" for the ALSA sequencer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/portdrv/backend.h"

namespace orv::portdrv {

struct PortList {
  std::vector<std::string> destinations;  // where an output can go
  std::vector<std::string> sources;       // what an input can hear
  std::string problem;                    // why nothing could be listed, if so
};

// Asks the backend's server now (JACK's named in `setup.server`); the
// backends that have no ports of others to link give empty lists.
PortList list_ports(std::string_view backend, const BackendSetup& setup);

}  // namespace orv::portdrv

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

// " to A, B" for a port linked to A and B, " not linked" for one linked to
// none: how output_description() tells the user where a port goes.
inline std::string links_text(const std::vector<std::string>& links) {
  if (links.empty()) return " not linked";
  std::string text = " to ";
  for (std::size_t i = 0; i < links.size(); ++i) text += (i ? ", " : "") + links[i];
  return text;
}

// Asks the backend's server now (JACK's named in `setup.server`); the
// backends that have no ports of others to link give empty lists.
PortList list_ports(std::string_view backend, const BackendSetup& setup);

}  // namespace orv::portdrv

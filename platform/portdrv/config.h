// The driver's own configuration: which backends to try, in which order,
// and the outputs and inputs it offers with the ports they link to.
//
// The file is plain text, one setting a line, "#" starts a comment:
//
//   backend = synth jack alsa null     # tried in this order
//   outputs = 2                        # driver outputs 1..n
//   inputs = 1
//   output 1 name = Orvanta Out 1      # the port others see
//   output 1 connect = fluidsynth:midi_00, other:port
//   input 1 connect = a2j:keyboard
//   sound font = /usr/share/sounds/sf2/TimGM6mb.sf2
//   jack server = default              # a named JACK server
//   mtc rate = 30                      # 24, 25 or 30 frames per second
//   capture = /tmp/sent.tsv            # every message sent, appended as text
//
// The null backend is always tried last, whether listed or not. A missing
// file gives the defaults; docs/portdrv.md has the whole format.
#pragma once

#include <string>
#include <vector>

#include "platform/portdrv/backend.h"

namespace orv::portdrv {

struct Config {
  std::vector<std::string> backends{"synth", "jack", "alsa", "null"};
  BackendSetup setup{"Orvanta", {PortSpec{"Orvanta Out 1", {}}}, {PortSpec{"Orvanta In 1", {}}}, {}, {}};
  int mtc_rate = 30;
  std::string capture;  // empty: nothing is captured (capture.h)
};

// Reads `path`; a missing file gives the defaults. A line that cannot be
// read is skipped and named in `problems` ("line 3: ...").
Config read_config(const std::string& path, std::vector<std::string>* problems = nullptr);
// Writes the configuration back in the same format. False if it cannot.
bool write_config(const std::string& path, const Config& config);
// $XDG_CONFIG_HOME/orvanta/portdrv.conf, or ~/.config/orvanta/portdrv.conf.
std::string default_config_path();

}  // namespace orv::portdrv

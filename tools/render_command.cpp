// orvanta-tool render FILE OUT.wav
//
// Plays a song or MIDI file on the virtual backend, as fast as the machine
// allows, and renders what it sent through the built-in synthesizer into a
// WAV file: the song's length, and long enough for the last notes to die
// away.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/portdrv/config.h"
#include "platform/portdrv/synth/render.h"
#include "tools/commands.h"
#include "tools/headless.h"

namespace orv::tool {

int render_command(int argc, char** argv) {
  if (argc != 4 || std::string(argv[2]).starts_with("--") || std::string(argv[3]).starts_with("--")) {
    std::fprintf(stderr, "usage: orvanta-tool render FILE OUT.wav\n");
    return 2;
  }
  if (!load_song_or_midi(argv[2])) return 1;

  portdrv::Config config = portdrv::read_config(portdrv::default_config_path());
  // Every port a track may name reaches the one synthesizer.
  config.setup.outputs.resize(16);
  const auto run = play_headless(config, {"virtual"}, Announce::Nothing);
  if (!run) return 1;

  std::vector<portdrv::TimedMessage> messages;
  messages.reserve(run->messages.size());
  for (const auto& m : run->messages) messages.push_back({m.when, m.bytes});
  if (const std::string why = portdrv::render_wav(messages, run->length, config.setup.sound_font, argv[3]);
      !why.empty()) {
    std::fprintf(stderr, "orvanta-tool: %s: %s\n", argv[3], why.c_str());
    return 1;
  }
  return 0;
}

}  // namespace orv::tool

// Rendering timed MIDI messages through the built-in synthesizer into a WAV
// file, as fast as the machine renders, for batch work.
//
// The messages play in order, each at the sample of its time; the file is
// 16-bit stereo at 44100 Hz and lasts `length`, or up to the last message
// plus two seconds of release when `length` is shorter. The synth module
// (module.h) does the rendering; it is loaded on the first call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/portdrv/backend.h"

namespace orv::portdrv {

struct TimedMessage {
  Nanos when;
  std::vector<std::uint8_t> bytes;
};

// The sound font the synthesizer uses when none is configured.
inline constexpr const char* DEFAULT_SOUND_FONT = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Empty on success, else what went wrong in words.
std::string render_wav(const std::vector<TimedMessage>& messages, Nanos length, const std::string& sound_font,
                       const std::string& path);

}  // namespace orv::portdrv

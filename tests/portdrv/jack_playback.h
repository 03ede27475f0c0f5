// Plays a song with tempo changes and ramps through the jack backend on a
// `jackd -d dummy` server of its own, into a client that records the frame
// of every event, and compares each with the frame the conductor gives.
// Shared by the end-to-end test and the benchmark that measures short
// periods.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orv::portdrv::test {

struct JackPlayback {
  bool ran = false;  // false: JACK cannot run here, and `why` says why
  std::string why;   // empty when every event arrived
  std::size_t events = 0;
  std::int64_t worst = 0;  // largest distance from the ideal frame, in frames
  std::int64_t dropped = 0;  // periods the server skipped
};

JackPlayback play_through_jack(std::uint32_t period);

}  // namespace orv::portdrv::test

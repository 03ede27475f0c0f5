// End to end through a real JACK server: every event of a song with tempo
// changes and ramps arrives at the frame the conductor gives it.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/portdrv/jack_playback.h"

namespace orv::portdrv::test {
namespace {

// A run in which the dummy server itself skipped periods (a machine too
// busy to serve it) says nothing of where the backend places events: it is
// played again, up to three times in all.
JackPlayback play_with_server_on_time(std::uint32_t period) {
  JackPlayback o = play_through_jack(period);
  for (int attempt = 1; attempt < 3 && o.ran && o.dropped > 0; ++attempt) o = play_through_jack(period);
  return o;
}

TEST(Jack, EveryEventAtItsIdealFrame) {
  for (std::uint32_t period : {256u, 1024u, 2048u}) {
    SCOPED_TRACE(testing::Message() << "period " << period);
    const JackPlayback o = play_with_server_on_time(period);
    if (!o.ran) GTEST_SKIP() << "JACK cannot run here: " << o.why;
    EXPECT_EQ(o.why, "");
    EXPECT_EQ(o.worst, 0) << o.events << " events, " << o.dropped << " periods dropped";
    std::printf("period %u: %zu events, worst deviation %lld frames, %lld periods dropped\n", period, o.events,
                static_cast<long long>(o.worst), static_cast<long long>(o.dropped));
  }
}

}  // namespace
}  // namespace orv::portdrv::test

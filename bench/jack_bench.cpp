// Playback through a dummy JACK server at short periods, where the server
// itself may drop periods on a busy machine: how far the worst event lands
// from its ideal frame, and how many periods were dropped.
#include <benchmark/benchmark.h>

#include "tests/portdrv/jack_playback.h"

namespace {

void BM_JackPlaybackDeviation(benchmark::State& state) {
  const auto period = static_cast<std::uint32_t>(state.range(0));
  orv::portdrv::test::JackPlayback o;
  for (auto _ : state) o = orv::portdrv::test::play_through_jack(period);
  if (!o.ran) {
    state.SkipWithError(("JACK cannot run here: " + o.why).c_str());
    return;
  }
  if (!o.why.empty()) state.SkipWithError(o.why.c_str());
  state.counters["events"] = static_cast<double>(o.events);
  state.counters["worst_deviation_frames"] = static_cast<double>(o.worst);
  state.counters["periods_dropped"] = static_cast<double>(o.dropped);
}
BENCHMARK(BM_JackPlaybackDeviation)->Arg(64)->Arg(128)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

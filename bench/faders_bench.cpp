// The faders following the song (editors/faders_rules.h), on 64 tracks of
// 100,000 events each (notes with volume and pan changes among them, one
// event every 10 ticks): a rebuild scan at the middle of the song against
// the follow scan after one position notification's step (a MIDI clock, 20
// ticks) from there. The follow looks only at the events passed since the
// last scan, so it must cost at most 1/100 of the rebuild.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/fastest.h"
#include "editors/faders_rules.h"
#include "engine/getdata.h"
#include "song/seq.h"

namespace {

using namespace orv;

constexpr std::uint32_t kEvents = 100000;
constexpr ticks_t kSpacing = 10;
constexpr ticks_t kMiddle = kEvents / 2 * kSpacing;
constexpr ticks_t kStep = 20;

void big_song() {
  static bool made = false;
  if (made) return;
  made = true;
  song_reset();
  for (int k = 0; k < MAXTRACKS; ++k) {
    std::vector<EVENT>& events = patinfo[k].events;
    events.clear();
    events.reserve(kEvents);
    for (std::uint32_t i = 0; i + 1 < kEvents; ++i) {
      const auto channel = static_cast<std::uint8_t>((k + i) % 16);
      const auto value = static_cast<std::uint8_t>(i % 128);
      switch (i % 4) {
        case 0: events.push_back(make_event(0x90 | channel, i * kSpacing, 60, 100)); break;
        case 1: events.push_back(make_event(0xB0 | channel, i * kSpacing, 7, value)); break;
        case 2: events.push_back(make_event(0x90 | channel, i * kSpacing, 60, 0)); break;
        default: events.push_back(make_event(0xB0 | channel, i * kSpacing, 10, value)); break;
      }
    }
    events.push_back(make_event(DATA_END, kEvents * kSpacing));
    trkinfo[k].chan = k % 2 ? 0 : static_cast<std::uint16_t>(k % 16 + 1);
  }
  last_active = MAXTRACKS - 1;
}

void BM_RebuildScan(benchmark::State& state) {
  big_song();
  FaderRecord r;
  curtime = kMiddle;
  for (auto _ : state) {
    rebuild_faders(r);
    benchmark::DoNotOptimize(r.fader_pos);
  }
}
BENCHMARK(BM_RebuildScan)->Unit(benchmark::kMillisecond)->Repetitions(orv::bench::kRepetitions);

void BM_FollowScan(benchmark::State& state) {
  big_song();
  FaderRecord kept;
  curtime = kMiddle;
  rebuild_faders(kept);
  curtime = kMiddle + kStep;
  for (auto _ : state) {
    FaderRecord r = kept;
    follow_faders(r);
    benchmark::DoNotOptimize(r.fader_pos);
  }
}
BENCHMARK(BM_FollowScan)->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  orv::bench::FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double rebuild = reporter.seconds("BM_RebuildScan"), follow = reporter.seconds("BM_FollowScan");
  if (rebuild > 0 && follow > 0)
    std::printf("\nfaders, 64 tracks of 100,000 events: follow after a 20-tick step %.2f us / rebuild at the middle "
                "%.2f ms = 1/%.0f (target: at most 1/100)\n",
                follow * 1e6, rebuild * 1e3, rebuild / follow);
  benchmark::Shutdown();
  return 0;
}

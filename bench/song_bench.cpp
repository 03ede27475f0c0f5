// Storage primitives on full-size tracks.
//
// Sorting a shuffled track should grow as n log n: from 16,000 to 128,000
// events that is a factor of about 10 (a bubble sort would take 64). After
// the runs the factor between their fastest repetitions is printed. Find
// index at time runs on a track of 128,000 events.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/fastest.h"
#include "song/storage.h"
#include "song/seq.h"

namespace {

using namespace orv;

// Notes with their note-offs and controllers, in time order, with the end marker.
std::vector<EVENT> ordered_track(std::size_t count) {
  std::mt19937 rng(1);
  std::vector<EVENT> events;
  events.reserve(count);
  ticks_t time = 0;
  while (events.size() + 1 < count) {
    time += static_cast<ticks_t>(rng() % 120);
    const auto note = static_cast<std::uint8_t>(36 + rng() % 48);
    events.push_back(make_event(0x90, time, note, 100));
    events.push_back(make_event(0x90, time + 60, note, 0));
    events.push_back(make_event(0xB0, time, 7, static_cast<std::uint8_t>(rng() % 128)));
  }
  events.resize(count - 1);
  std::stable_sort(events.begin(), events.end(),
                   [](const EVENT& a, const EVENT& b) { return a.time < b.time; });
  events.push_back(make_event(DATA_END, time + 1920));
  return events;
}

void BM_SortShuffledTrack(benchmark::State& state) {
  std::vector<EVENT> shuffled = ordered_track(static_cast<std::size_t>(state.range(0)));
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(2));
  for (auto _ : state) {
    state.PauseTiming();
    patinfo[0].events = shuffled;
    state.ResumeTiming();
    sort_track(0);
    benchmark::DoNotOptimize(patinfo[0].events.data());
  }
}
BENCHMARK(BM_SortShuffledTrack)
    ->Arg(16000)
    ->Arg(128000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->Repetitions(orv::bench::kRepetitions);

void BM_FindIndexAtTime(benchmark::State& state) {
  const std::vector<EVENT> events = ordered_track(128000);
  const auto count = static_cast<std::uint32_t>(events.size());
  const ticks_t span = events.back().time;
  std::mt19937 rng(3);
  for (auto _ : state) {
    const auto t = static_cast<ticks_t>(rng() % span);
    benchmark::DoNotOptimize(find_index_at_time(events.data(), count, t));
  }
}
BENCHMARK(BM_FindIndexAtTime)->MinTime(0.3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  build_seqdefault();  // a song in 4/4 for the end marker updates
  song_reset();
  orv::bench::FastestReporter reporter(isatty(fileno(stdout)) ? orv::bench::FastestReporter::OO_Defaults
                                                              : orv::bench::FastestReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double small = reporter.seconds("BM_SortShuffledTrack/16000");
  const double large = reporter.seconds("BM_SortShuffledTrack/128000");
  if (small > 0 && large > 0)
    std::printf("sort time ratio 128k/16k: %.1f (n log n: about 10, quadratic: 64)\n",
                large / small);
  benchmark::Shutdown();
  return 0;
}

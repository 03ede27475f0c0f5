// The transformations of the Edit menu on full songs: 64 tracks, every one
// selected, no region (everything marked), each track of notes with
// controllers between them and, every 64th note, one held for 40,000 ticks
// (about twenty bars), so that a search for note-offs note by note would
// cost as much as the notes are long.
//
// Each operation, its undo state saved as in the program, runs on songs of
// 16,000, 100,000 and 128,000 events a track. Printed last, from the fastest
// repetition of each: the events per second at 100,000, and the cost of
// 128,000 against 16,000 events a track, 8x for work that grows with the
// song and 64x for work that grows with its square; the target is at most
// 10x.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/fastest.h"
#include "edit/region.h"
#include "edit/scope.h"
#include "edit/transform.h"
#include "edit/undo.h"
#include "song/host.h"
#include "song/seq.h"

namespace {

using namespace orv;

constexpr int kSmall = 16000, kMain = 100000, kLarge = 128000;  // events a track, the end marker included
constexpr double kTargetRatio = 10.0;

class Quiet : public Reporter {
 public:
  int show(const Report&) override { return IDOK; }
};

// Notes 60 to 420 ticks long, every 64th held for 40,000; a controller
// after every fourth note; in time order with the end marker.
std::vector<EVENT> make_track(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<EVENT> events;
  events.reserve(size + 3);
  ticks_t time = 0;
  for (int n = 0; events.size() + 1 < size; ++n) {
    time += 40 + static_cast<ticks_t>(rng() % 80);
    const auto note = static_cast<std::uint8_t>(36 + rng() % 48);
    const ticks_t length = n % 64 == 0 ? 40000 : 60 + static_cast<ticks_t>(rng() % 360);
    events.push_back(make_event(0x90, time, note, static_cast<std::uint8_t>(1 + rng() % 127)));
    events.push_back(make_event(0x90, time + length, note, 0));
    if (n % 4 == 0) events.push_back(make_event(0xB0, time + 10, 7, static_cast<std::uint8_t>(rng() % 128)));
  }
  std::stable_sort(events.begin(), events.end(), [](const EVENT& a, const EVENT& b) { return a.time < b.time; });
  events.resize(size - 1);
  events.push_back(make_event(DATA_END, events.back().time + 1920));
  return events;
}

using Song = std::vector<std::vector<EVENT>>;

const Song& song_of(int size) {
  static std::map<int, Song> songs;
  Song& s = songs[size];
  if (s.empty())
    for (int k = 0; k < MAXTRACKS; ++k) s.push_back(make_track(static_cast<std::size_t>(size), static_cast<unsigned>(k + 1)));
  return s;
}

void restore(const Song& s) {
  for (int k = 0; k < MAXTRACKS; ++k) patinfo[k].events = s[static_cast<std::size_t>(k)];
}

struct Operation {
  const char* name;
  std::function<int()> run;
};

const std::vector<Operation>& operations() {
  static const std::vector<Operation> all = {
      {"Quantize", [] { return quantize_notes({2, 60, 100, QuantizeMethod::Coherent}); }},
      {"Humanize", [] { return humanize_notes({30, 20, 20}); }},
      {"Slide", [] { return slide_events({1, 0, 0, SlideDirection::Forward}); }},
      {"Length", [] { return scale_lengths({150, 80}); }},
      {"Rechannel", [] { return rechannel_events({5}); }},
      {"Retrograde", [] { return retrograde_notes(); }},
      {"Transpose", [] { return transpose_notes({TransposeMode::Amount, 1, 0, 127, 0, 127}); }},
      {"Remap", [] { return remap_events({RemapKind::Controller, RemapKind::PitchBend, 7, 0}); }},
  };
  return all;
}

void BM_Transform(benchmark::State& state) {
  const Operation& op = operations()[static_cast<std::size_t>(state.range(0))];
  const Song& s = song_of(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    restore(s);
    state.ResumeTiming();
    if (!op.run()) state.SkipWithError("refused");
  }
  state.SetLabel(op.name);
}

std::string undo_dir;

void prepare() {
  static Quiet quiet;
  install_reporter(&quiet);
  install_edit_scope(&marked_scope());
  build_seqdefault();
  song_reset();
  clear_regions();
  for (TRKINFO& t : trkinfo) t.selected = 1;
  undo_dir = (std::filesystem::temp_directory_path() / "orvanta-transform-bench-XXXXXX").string();
  if (!::mkdtemp(undo_dir.data())) std::abort();
  set_undo_directory(undo_dir + "/orvanta");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  prepare();
  const auto count = static_cast<std::int64_t>(operations().size());
  for (std::int64_t i = 0; i < count; ++i)
    for (const int size : {kSmall, kMain, kLarge})
      benchmark::RegisterBenchmark("BM_Transform", BM_Transform)
          ->Args({i, size})
          ->Unit(benchmark::kMillisecond)
          ->Iterations(2)
          ->Repetitions(orv::bench::kRepetitions);
  orv::bench::FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-11s %16s %24s\n", "operation", "events/s (100k)", "128k / 16k a track");
  bool met = true;
  for (std::int64_t i = 0; i < count; ++i) {
    const auto seconds = [&](int size) {
      return reporter.seconds("BM_Transform/" + std::to_string(i) + "/" + std::to_string(size));
    };
    const double main_s = seconds(kMain), small_s = seconds(kSmall), large_s = seconds(kLarge);
    if (main_s <= 0 && small_s <= 0 && large_s <= 0) continue;  // left out by --benchmark_filter
    if (main_s <= 0 || small_s <= 0 || large_s <= 0) {
      std::printf("%-11s did not run\n", operations()[static_cast<std::size_t>(i)].name);
      met = false;
      continue;
    }
    const double ratio = large_s / small_s;
    met = met && ratio <= kTargetRatio;
    std::printf("%-11s %13.1f M %20.1fx %s\n", operations()[static_cast<std::size_t>(i)].name,
                64.0 * kMain / main_s / 1e6, ratio, ratio <= kTargetRatio ? "" : "(over the target of 10x)");
  }
  std::printf("(events: 64 tracks x 100,000; the cost ratio would be 8x for linear work, 64x for quadratic)\n");
  discard_undo();
  set_undo_directory("");
  std::filesystem::remove_all(undo_dir);
  return met ? 0 : 1;
}

// MIDI file import and export on a generated format 1 file: a conductor
// chunk and 16 tracks of 100,000 channel messages each, about 6 MB.
//
// Targets: import at 160 MB/s or more and within twice the cost of a bare
// scan of the same bytes (a walk over the events that stores nothing);
// export at least as fast as import. After the runs the figures of each
// benchmark's fastest repetition are printed side by side.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "bench/fastest.h"
#include "bench/midi_sample.h"
#include "files/midifile.h"
#include "song/host.h"
#include "song/seq.h"

namespace {

using namespace orv;
using bench::Bytes;
using bench::generated_file;

const Bytes& file() {
  static const Bytes f = generated_file();
  return f;
}

// The least any reader does: walk every chunk's events (deltas, running
// status, data bytes, meta and system exclusive lengths), storing nothing.
std::size_t scan(const Bytes& bytes) {
  const std::uint8_t* p = bytes.data() + 14;
  const std::uint8_t* const end = bytes.data() + bytes.size();
  std::size_t events = 0;
  const auto vlq = [&](const std::uint8_t* limit) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && p < limit; ++i) {
      const std::uint8_t b = *p++;
      v = v << 7 | (b & 0x7Fu);
      if (b < 0x80) break;
    }
    return v;
  };
  while (end - p >= 8) {
    const std::uint32_t length = std::uint32_t{p[4]} << 24 | std::uint32_t{p[5]} << 16 | std::uint32_t{p[6]} << 8 | p[7];
    p += 8;
    const std::uint8_t* const chunk_end = p + std::min<std::size_t>(length, static_cast<std::size_t>(end - p));
    std::uint8_t running = 0;
    while (p < chunk_end) {
      vlq(chunk_end);
      if (p >= chunk_end) break;
      std::uint8_t b = *p;
      if (b >= 0xF0) {
        p += b == 0xFF ? 2 : 1;
        p += std::min<std::size_t>(vlq(chunk_end), static_cast<std::size_t>(std::max(chunk_end - p, std::ptrdiff_t{0})));
        continue;
      }
      if (b >= 0x80) {
        running = b;
        ++p;
      }
      p += (running & 0xE0) == 0xC0 ? 1 : 2;
      ++events;
    }
    p = chunk_end;
  }
  return events;
}

void BM_Scan(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(scan(file()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file().size()));
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(orv::bench::kRepetitions);

// Into a new song: freeing the song before is not the import's work.
void BM_Import(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    song_reset();
    state.ResumeTiming();
    benchmark::DoNotOptimize(import_midi_data(file(), {}));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file().size()));
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(orv::bench::kRepetitions);

std::size_t exported_bytes = 0;  // of the last export, for the figures

void BM_Export(benchmark::State& state) {
  import_midi_data(file(), {});
  std::size_t size = 0;
  for (auto _ : state) {
    const auto bytes = export_midi_data({});
    size = bytes ? bytes->size() : 0;
    benchmark::DoNotOptimize(size);
  }
  exported_bytes = size;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(orv::bench::kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Freed memory stays with the program, as a long-running program's heap
  // does after its first song: the figures are the reader's own work, not
  // the kernel's first touch of fresh pages.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  bench::start_quiet_song();
  orv::bench::FastestReporter reporter(isatty(fileno(stdout)) ? orv::bench::FastestReporter::OO_Defaults
                                                              : orv::bench::FastestReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto mb_per_s = [&](const char* name, std::size_t bytes) {
    const double seconds = reporter.seconds(name);
    return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0.0;
  };
  const double scan_rate = mb_per_s("BM_Scan", file().size()), import_rate = mb_per_s("BM_Import", file().size()),
               export_rate = mb_per_s("BM_Export", exported_bytes);
  std::printf("file %.1f MB: import %.0f MB/s (target 160), export %.0f MB/s (target: import's), "
              "scan %.0f MB/s; import costs %.2f scans (target 2)\n",
              static_cast<double>(file().size()) / 1e6, import_rate, export_rate, scan_rate,
              import_rate > 0 ? scan_rate / import_rate : 0.0);
  install_reporter(nullptr);
  benchmark::Shutdown();
  return 0;
}

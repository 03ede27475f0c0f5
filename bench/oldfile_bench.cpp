// Loading an older song file of 64 tracks x 9000 events (about 4 MB)
// against a plain read() of the same bytes in the same run. The load reads
// the whole file, converts every event and time to 480 ticks per quarter
// note and installs the song. The ratio is printed last; the target is a
// load within 2x of the plain read, each taken at its fastest repetition.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/fastest.h"
#include "files/loadfile.h"
#include "song/host.h"
#include "song/seq.h"
#include "tests/files/older_song.h"

namespace {

using namespace orv;

constexpr std::uint32_t kEvents = 9000;

struct Scratch {
  Scratch() {
    std::string templ = (std::filesystem::temp_directory_path() / "orvanta-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    dir = templ;
    song = dir + "/OLDER.SNG";
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string dir, song;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

class Quiet : public Reporter {
 public:
  int show(const Report&) override { return IDNO; }
};

void write_older_song() {
  static Quiet quiet;
  install_reporter(&quiet);
  build_seqdefault();
  song_reset();
  test::OlderSong song;
  song.resolution = 192;
  for (test::OlderTrack& t : song.tracks) {
    t.events.clear();
    for (std::uint32_t i = 0; i + 1 < kEvents; ++i)
      t.events.push_back({i * 24, 0x90, static_cast<std::uint8_t>(40 + i % 48), static_cast<std::uint8_t>(i % 2 ? 0 : 100)});
    t.events.push_back({kEvents * 24, 0xFC, 0, 0});
  }
  const std::vector<std::uint8_t> bytes = song.build().bytes;
  std::ofstream(scratch().song, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::size_t song_size() { return std::filesystem::file_size(scratch().song); }

void BM_LoadOlderSong(benchmark::State& state) {
  for (auto _ : state)
    if (!load_song_file(scratch().song)) state.SkipWithError("load failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song_size()));
}

void BM_PlainRead(benchmark::State& state) {
  std::vector<char> bytes(song_size());
  for (auto _ : state) {
    const int fd = ::open(scratch().song.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      state.SkipWithError("read failed");
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void whole_file_runs(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(orv::bench::kRepetitions);
}
BENCHMARK(BM_LoadOlderSong)->Apply(whole_file_runs);
BENCHMARK(BM_PlainRead)->Apply(whole_file_runs);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  write_older_song();
  orv::bench::FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double load = reporter.seconds("BM_LoadOlderSong"), plain = reporter.seconds("BM_PlainRead");
  std::printf("\nolder song of %zu bytes (target: within 2x)\n", song_size());
  if (load > 0 && plain > 0) std::printf("%-16s / %-12s = %.2fx\n", "BM_LoadOlderSong", "BM_PlainRead", load / plain);
  benchmark::Shutdown();
  return 0;
}

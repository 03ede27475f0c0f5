// Loading and saving a song of 64 tracks x 100,000 events (about 51 MB),
// against plain read() and write() of the same number of bytes. The save
// flushes its file to the disk before renaming it into place, so it is also
// set against a plain write followed by fsync. The ratios are printed last;
// the target is a load and a save within 3x of the plain calls, each taken
// at its fastest repetition.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/fastest.h"
#include "files/loadfile.h"
#include "song/host.h"
#include "song/seq.h"

namespace {

using namespace orv;

constexpr std::uint32_t kEvents = 100000;

struct Scratch {
  Scratch() {
    std::string templ = (std::filesystem::temp_directory_path() / "orvanta-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    dir = templ;
    song = dir + "/BIG.SNG";
    plain = dir + "/PLAIN.BIN";
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string dir, song, plain;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

class Quiet : public Reporter {
 public:
  int show(const Report&) override { return IDNO; }
};

void build_big_song() {
  static Quiet quiet;
  install_reporter(&quiet);
  build_seqdefault();
  song_reset();
  for (int k = 0; k < MAXTRACKS; ++k) {
    std::vector<EVENT>& events = patinfo[k].events;
    events.clear();
    for (std::uint32_t i = 0; i + 1 < kEvents; ++i)
      events.push_back(make_event(0x90, i * 60, static_cast<std::uint8_t>(40 + i % 48),
                                  i % 2 ? 0 : 100));
    events.push_back(make_event(DATA_END, kEvents * 60));
  }
  if (!save_song_file(scratch().song)) std::abort();
}

std::size_t song_size() { return std::filesystem::file_size(scratch().song); }

void BM_SaveSong(benchmark::State& state) {
  for (auto _ : state)
    if (!save_song_file(scratch().song)) state.SkipWithError("save failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song_size()));
}

void BM_LoadSong(benchmark::State& state) {
  for (auto _ : state)
    if (!load_song_file(scratch().song)) state.SkipWithError("load failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song_size()));
}

void plain_write(benchmark::State& state, bool sync) {
  const std::vector<char> bytes(song_size(), 'x');
  for (auto _ : state) {
    const int fd = ::open(scratch().plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      state.SkipWithError("write failed");
    if (sync) ::fsync(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_PlainWrite(benchmark::State& state) { plain_write(state, false); }
void BM_PlainWriteFsync(benchmark::State& state) { plain_write(state, true); }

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

// A few whole saves or loads per repetition.
void whole_file_runs(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(orv::bench::kRepetitions);
}
BENCHMARK(BM_SaveSong)->Apply(whole_file_runs);
BENCHMARK(BM_PlainWrite)->Apply(whole_file_runs);
BENCHMARK(BM_PlainWriteFsync)->Apply(whole_file_runs);
BENCHMARK(BM_LoadSong)->Apply(whole_file_runs);
BENCHMARK(BM_PlainRead)->Apply(whole_file_runs);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  build_big_song();
  orv::bench::FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b) {
    const double x = reporter.seconds(a), y = reporter.seconds(b);
    if (x > 0 && y > 0) std::printf("%-12s / %-20s = %.2fx\n", a, b, x / y);
  };
  std::printf("\nsong of %zu bytes (target: within 3x)\n", song_size());
  ratio("BM_LoadSong", "BM_PlainRead");
  ratio("BM_SaveSong", "BM_PlainWrite");
  ratio("BM_SaveSong", "BM_PlainWriteFsync");
  benchmark::Shutdown();
  return 0;
}

// Loading and saving a song of 64 tracks x 100,000 events (about 51 MB),
// against plain read() and write() of the same number of bytes. The save
// flushes its file to the disk before renaming it into place, so it is also
// set against a plain write followed by fsync. The ratios are printed last;
// the target is a load and a save within 3x of the plain calls, each taken
// at its fastest repetition.
//
// Loading an older song file of 64 tracks x 9000 events (about 4 MB),
// which reads the whole file, converts every event and time to 480 ticks
// per quarter note and installs the song, against a plain read() of the
// same bytes; the target is within 2x.
//
// The recovery copy of the same song, as the program's writer makes it
// (snapshot, checksum, temporary file, fsync, rename), is set against the
// same plain writes (the copy is 1.3 KB longer, its journal line and the
// comments); the target is 1.3x. The main thread's pause is the writer's
// start: the snapshot taken and the writing thread started (report it; at
// most 16 ms, a frame's time).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/fastest.h"
#include "files/loadfile.h"
#include "files/recovery.h"
#include "song/host.h"
#include "song/seq.h"
#include "tests/files/older_song.h"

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
    older = dir + "/OLDER.SNG";
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string dir, song, plain, older;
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

constexpr std::uint32_t kOlderEvents = 9000;

void write_older_song() {
  test::OlderSong song;
  song.resolution = 192;
  for (test::OlderTrack& t : song.tracks) {
    t.events.clear();
    for (std::uint32_t i = 0; i + 1 < kOlderEvents; ++i)
      t.events.push_back({i * 24, 0x90, static_cast<std::uint8_t>(40 + i % 48), static_cast<std::uint8_t>(i % 2 ? 0 : 100)});
    t.events.push_back({kOlderEvents * 24, 0xFC, 0, 0});
  }
  const std::vector<std::uint8_t> bytes = song.build().bytes;
  std::ofstream(scratch().older, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::size_t song_size() { return std::filesystem::file_size(scratch().song); }
std::size_t older_size() { return std::filesystem::file_size(scratch().older); }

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

// Each run changes one event, so that the writer has a new song to write.
void change_the_song() { patinfo[0].events[0].data1 ^= 1; }

bool copy_written() {
  recovery_writer().wait();
  const auto outcome = recovery_writer().finished();
  return outcome && outcome->written;
}

void BM_RecoveryCopy(benchmark::State& state) {
  for (auto _ : state) {
    change_the_song();
    if (!recovery_writer().start() || !copy_written()) state.SkipWithError("the copy was not written");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song_size()));
}

void BM_RecoveryPause(benchmark::State& state) {
  for (auto _ : state) {
    change_the_song();
    const bool started = recovery_writer().start();
    state.PauseTiming();
    if (!started || !copy_written()) state.SkipWithError("the copy was not written");
    state.ResumeTiming();
  }
}

void BM_LoadOlderSong(benchmark::State& state) {
  for (auto _ : state)
    if (!load_song_file(scratch().older)) state.SkipWithError("load failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * older_size()));
}

void plain_read(benchmark::State& state, const std::string& path) {
  std::vector<char> bytes(std::filesystem::file_size(path));
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      state.SkipWithError("read failed");
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_PlainRead(benchmark::State& state) { plain_read(state, scratch().song); }
void BM_PlainReadOlder(benchmark::State& state) { plain_read(state, scratch().older); }

// A few whole saves or loads per repetition.
void whole_file_runs(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(orv::bench::kRepetitions);
}
BENCHMARK(BM_SaveSong)->Apply(whole_file_runs);
BENCHMARK(BM_PlainWrite)->Apply(whole_file_runs);
BENCHMARK(BM_PlainWriteFsync)->Apply(whole_file_runs);
BENCHMARK(BM_LoadSong)->Apply(whole_file_runs);
BENCHMARK(BM_PlainRead)->Apply(whole_file_runs);
// The older song is small: more loads per repetition.
void older_file_runs(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(orv::bench::kRepetitions);
}
BENCHMARK(BM_LoadOlderSong)->Apply(older_file_runs);
BENCHMARK(BM_PlainReadOlder)->Apply(older_file_runs);
BENCHMARK(BM_RecoveryCopy)->Apply(whole_file_runs);
BENCHMARK(BM_RecoveryPause)->Apply(whole_file_runs);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ::setenv("XDG_STATE_HOME", scratch().dir.c_str(), 1);
  build_big_song();
  write_older_song();
  // The first copy's pause is longer: its buffer is new to the process.
  const auto first_start = std::chrono::steady_clock::now();
  recovery_writer().start();
  const std::chrono::duration<double, std::milli> first_pause = std::chrono::steady_clock::now() - first_start;
  if (!copy_written()) std::abort();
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
  std::printf("\nolder song of %zu bytes (target: within 2x)\n", older_size());
  ratio("BM_LoadOlderSong", "BM_PlainReadOlder");
  std::printf("\nrecovery copy (target: within 1.3x; main thread's pause at most 16 ms)\n");
  ratio("BM_RecoveryCopy", "BM_PlainWrite");
  ratio("BM_RecoveryCopy", "BM_PlainWriteFsync");
  if (const double pause = reporter.seconds("BM_RecoveryPause"); pause > 0)
    std::printf("main thread's pause while it writes: %.2f ms (the first copy's: %.2f ms)\n", pause * 1000,
                first_pause.count());
  recovery_writer().remove_copy();
  benchmark::Shutdown();
  return 0;
}

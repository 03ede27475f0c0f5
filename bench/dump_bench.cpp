// `orvanta-tool dump` against midicsv on the same MIDI file (the one the
// import benchmark reads, 1.6 million channel messages), in the same run:
// each program is started whole, reads the file and writes its text to
// /dev/null. The dump's text writer alone, on the song imported in this
// process, is measured too. Target: the dump in at most a third of
// midicsv's time, taken at the fastest repetition of each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/fastest.h"
#include "bench/midi_sample.h"
#include "files/midifile.h"
#include "song/host.h"
#include "song/seq.h"
#include "tools/songdump.h"

extern char** environ;

namespace {

using namespace orv;

constexpr std::size_t kEvents = std::size_t{bench::kTracks} * bench::kEventsPerTrack;

struct Sample {
  Sample() {
    std::string templ = (std::filesystem::temp_directory_path() / "orvanta-dump-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    dir = templ;
    file = dir + "/SAMPLE.MID";
    const bench::Bytes bytes = bench::generated_file();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  ~Sample() { std::filesystem::remove_all(dir); }
  std::string dir, file;
};

const Sample& sample() {
  static const Sample s;
  return s;
}

// Runs the program with its output to /dev/null; true when it exited 0.
bool run(std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ToolDump(benchmark::State& state) {
  for (auto _ : state)
    if (!run({ORV_TOOL, "dump", sample().file})) state.SkipWithError("orvanta-tool dump failed");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEvents));
}
BENCHMARK(BM_ToolDump)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(orv::bench::kRepetitions);

void BM_Midicsv(benchmark::State& state) {
  for (auto _ : state)
    if (!run({"midicsv", sample().file})) state.SkipWithError("midicsv is not installed or failed");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEvents));
}
BENCHMARK(BM_Midicsv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(orv::bench::kRepetitions);

// The text writer alone, its output dropped.
void BM_DumpText(benchmark::State& state) {
  if (import_midi_file(sample().file, {}) != MidiImport::Loaded) state.SkipWithError("import failed");
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    dump_song([&](std::string_view piece) {
      bytes += piece.size();
      return true;
    });
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEvents));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_DumpText)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(orv::bench::kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::start_quiet_song();
  orv::bench::FastestReporter reporter(isatty(fileno(stdout)) ? orv::bench::FastestReporter::OO_Defaults
                                                              : orv::bench::FastestReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto millions_per_s = [&](const char* name) {
    const double seconds = reporter.seconds(name);
    return seconds > 0 ? static_cast<double>(kEvents) / seconds / 1e6 : 0.0;
  };
  const double tool = millions_per_s("BM_ToolDump"), midicsv = millions_per_s("BM_Midicsv");
  std::printf("%zu events: orvanta-tool dump %.2f M events/s, midicsv %.2f M events/s, "
              "dump %.2fx midicsv (target 3); the text writer alone %.1f M events/s\n",
              kEvents, tool, midicsv, midicsv > 0 ? tool / midicsv : 0.0, millions_per_s("BM_DumpText"));
  install_reporter(nullptr);
  benchmark::Shutdown();
  return 0;
}

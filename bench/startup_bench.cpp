// The start-up of orvanta-tool: `orvanta-tool dump` of an empty song (a
// new song saved with nothing in it) against `cat` of the same file, each
// run as a program of its own from start to exit, in the same run. The
// tool loads no backend library for dump (module.h), so it should start
// within 2 ms; the figures and the ratio are printed last, each taken at
// its fastest repetition.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/fastest.h"
#include "files/loadfile.h"
#include "song/seq.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace orv;

struct Scratch {
  Scratch() {
    std::string templ = (fs::temp_directory_path() / "orvanta-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    dir = templ;
    song = dir + "/EMPTY.SNG";
  }
  ~Scratch() { fs::remove_all(dir); }
  std::string dir, song;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// orvanta-tool beside this program, in the build's program directory.
std::string tool_path() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) std::abort();
  return (fs::path(std::string(path, static_cast<std::size_t>(n))).parent_path() / "orvanta-tool").string();
}

void save_empty_song() {
  build_seqdefault();
  song_reset();
  if (!save_song_file(scratch().song)) std::abort();
}

// Runs the program to its end with its output to /dev/null; false when it
// could not start or did not exit 0.
bool run(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  return started == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ToolDump(benchmark::State& state) {
  const std::string tool = tool_path();
  for (auto _ : state)
    if (!run({tool, "dump", scratch().song})) state.SkipWithError("orvanta-tool dump failed");
}

void BM_Cat(benchmark::State& state) {
  for (auto _ : state)
    if (!run({"cat", scratch().song})) state.SkipWithError("cat failed");
}

void start_ups(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(orv::bench::kRepetitions);
}
BENCHMARK(BM_ToolDump)->Apply(start_ups);
BENCHMARK(BM_Cat)->Apply(start_ups);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  save_empty_song();
  orv::bench::FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double tool = reporter.seconds("BM_ToolDump"), cat = reporter.seconds("BM_Cat");
  if (tool > 0 && cat > 0) {
    std::printf("\nstart to exit, fastest repetition (target: dump within 2 ms)\n");
    std::printf("orvanta-tool dump  %.3f ms\n", tool * 1e3);
    std::printf("cat                %.3f ms\n", cat * 1e3);
    std::printf("dump / cat         %.2fx\n", tool / cat);
  }
  benchmark::Shutdown();
  return 0;
}

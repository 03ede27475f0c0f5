// The port driver's speed: how much faster than real time the virtual
// backend plays, and how much CPU the timing thread takes for a dense
// stream played in real time. After the runs the virtual backend's speed
// at its fastest repetition is printed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/fastest.h"
#include "platform/portdrv/driver.h"
#include "platform/portdrv/virtual/virtual.h"

namespace orv::portdrv {
namespace {

struct QuietSink : NotificationSink {
  std::atomic<int> positions{0};
  void post(unsigned msg, std::uintptr_t, std::intptr_t) override {
    if (msg == NOTIFY_POSITION) ++positions;
  }
};

// A dense song as a feeder writes it: 64 tracks, a note-on and a note-off
// on each every 32nd note (60 ticks), which is 2048 events a second at 120.
struct DenseFeed {
  ticks_t next = 0;
  int track = 0;
  bool off = false;
  void feed(Driver& driver, Handle seq) {
    for (;;) {
      const EVENT e = make_event(static_cast<std::uint8_t>((off ? 0x80 : 0x90) | (track % 16)), next + (off ? 30 : 0),
                                 static_cast<std::uint8_t>(36 + track), 90);
      if (!driver.send(seq, e, track % 2)) return;
      if (off) {
        off = false;
        if (++track == 64) {
          track = 0;
          next += 60;
        }
      } else {
        off = true;
      }
    }
  }
};

DriverOptions two_outputs(std::unique_ptr<Backend> backend, std::vector<std::string> backends = {}) {
  DriverOptions options;
  options.config.setup.outputs.resize(2);
  options.backend = std::move(backend);
  if (!backends.empty()) options.config.backends = std::move(backends);
  return options;
}

// Simulated time per iteration: the program feeds on position news every
// 10 ms.
constexpr std::int64_t kVirtualStepMs = 10;

// Simulated seconds of the dense song per wall second (x_realtime); the
// target is 1000.
void BM_VirtualBackendSpeed(benchmark::State& state) {
  auto backend = std::make_unique<VirtualBackend>();
  VirtualBackend& clock = *backend;
  QuietSink sink;
  Driver driver(two_outputs(std::move(backend)));
  OutputBuffer out;
  const Handle seq = driver.open(sink, StreamMode::Sequencer, nullptr, &out);
  DenseFeed feed;
  feed.feed(driver, seq);
  driver.start();
  std::int64_t simulated = 0;
  for (auto _ : state) {
    clock.advance(Nanos::from_ms(kVirtualStepMs));
    driver.position_acknowledged(seq);
    feed.feed(driver, seq);
    clock.clear_sent();
    simulated += kVirtualStepMs;
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(simulated) / 1000.0, benchmark::Counter::kIsRate);
  state.counters["events_per_s"] = benchmark::Counter(static_cast<double>(simulated) * 2.048, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VirtualBackendSpeed)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The dense song played in real time through the null backend for two
// seconds, fed every 10 ms: the process's CPU time over the wall time, which
// is the timing thread's share and the little feeding.
void BM_TimingThreadCpuDenseSong(benchmark::State& state) {
  for (auto _ : state) {
    QuietSink sink;
    Driver driver(two_outputs(nullptr, {"null"}));
    OutputBuffer out;
    const Handle seq = driver.open(sink, StreamMode::Sequencer, nullptr, &out);
    DenseFeed feed;
    feed.feed(driver, seq);
    const double cpu0 = cpu_seconds();
    const auto wall0 = std::chrono::steady_clock::now();
    driver.start();
    while (std::chrono::steady_clock::now() - wall0 < std::chrono::seconds(2)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      driver.position_acknowledged(seq);
      feed.feed(driver, seq);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    state.counters["cpu_percent"] = 100.0 * (cpu_seconds() - cpu0) / wall;
    state.counters["positions"] = sink.positions.load();
    driver.close(seq);
  }
}
BENCHMARK(BM_TimingThreadCpuDenseSong)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orv::portdrv

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  orv::bench::FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const double seconds = reporter.seconds("BM_VirtualBackendSpeed"); seconds > 0)
    std::printf("virtual backend: %.0fx real time (target 1000)\n", static_cast<double>(orv::portdrv::kVirtualStepMs) / 1000 / seconds);
  benchmark::Shutdown();
  return 0;
}

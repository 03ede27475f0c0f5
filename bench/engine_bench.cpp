// Feed throughput: events merged from a dense 64-track song and written
// into the sequencer ring, per second.
//
// The driver is open on the virtual backend but stays stopped, so nothing
// reads the ring; the benchmark plays the reader and empties it after each
// feed, as the driver's thread would. Every ring entry here is a note
// event of 8 bytes.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/getdata.h"
#include "engine/port.h"
#include "platform/portdrv/virtual/virtual.h"
#include "song/storage.h"

namespace {

using namespace orv;

class Sink : public portdrv::NotificationSink {
 public:
  void post(unsigned, std::uintptr_t, std::intptr_t) override {}
};

// 64 tracks of 4000 events: a note every 24 ticks, staggered by track.
void dense_song() {
  for (int k = 0; k < MAXTRACKS; ++k) {
    auto& ev = patinfo[k].events;
    ev.clear();
    for (int i = 0; i < 2000; ++i) {
      const auto t = static_cast<ticks_t>(24 * i + k % 24);
      const auto note = static_cast<std::uint8_t>(36 + (i + k) % 48);
      ev.push_back(make_event(0x90, t, note, 100));
      ev.push_back(make_event(0x90, t + 12, note, 0));
    }
    ev.push_back(make_event(DATA_END, 24 * 2000 + 24));
    trkinfo[k].pitch = static_cast<std::int16_t>(k % 3);
    trkinfo[k].chan = static_cast<std::uint16_t>(k % 17);
  }
}

void BM_FeedIntoRing(benchmark::State& state) {
  build_seqdefault();
  portdrv::DriverOptions options;
  options.backend = std::make_unique<portdrv::VirtualBackend>();
  Sink sink;
  portdrv::Driver driver(std::move(options));
  if (!port_open(driver, sink)) {
    state.SkipWithError("the driver did not open");
    return;
  }
  dense_song();
  curtime = 0;
  prime();
  portdrv::Ring ring(seq_output());
  std::int64_t events = 0;
  for (auto _ : state) {
    feed();
    events += static_cast<std::int64_t>(ring.readable() / 8);
    ring.skip_all();
    if (feed_done) {
      state.PauseTiming();
      prime();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(events);
  port_close();
}
BENCHMARK(BM_FeedIntoRing);

}  // namespace

BENCHMARK_MAIN();

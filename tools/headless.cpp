#include "tools/headless.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <tuple>

#include "engine/getdata.h"
#include "engine/notify.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "platform/portdrv/driver.h"
#include "platform/portdrv/virtual/virtual.h"

namespace orv::tool {
namespace {

using portdrv::Nanos;


// Steps of the simulated clock: half the shortest time between two
// position notifications, so the ring is fed as often as in real time.
constexpr Nanos kVirtualStep = Nanos::from_ms(5);
constexpr std::chrono::milliseconds kRealWait{20};

// Plays the song on an open engine: false when the driver did not start.
// `tick0` and `stop_time` are backend times.
bool run(portdrv::TapBackend& tap, NotificationQueue& queue, const std::atomic<bool>& interrupt, Nanos& tick0,
         Nanos& stop_time) {
  auto* virt = dynamic_cast<portdrv::VirtualBackend*>(&tap.inner());
  queue.pump();
  curtime = 0;
  mark_dirty();
  const bool started = start_playback();
  // The driver starts the song clock one hand-over lead after its start;
  // the virtual clock stands still meanwhile, so there this is exact.
  tick0 = tap.current_time().after(tap.handover_lead());
  stop_time = tick0;
  if (!started) return false;
  std::int64_t drained_at = -1;
  bool stopping = false;
  for (;;) {
    if (virt) virt->advance(kVirtualStep);
    else queue.wait(kRealWait);
    if (queue.pump() || !is_running()) break;
    if (stopping) continue;
    if (interrupt) {
      stop_playback();
      stopping = true;
      continue;
    }
    // Nothing left to feed and the driver has taken it all: only a song
    // that ends in a loop gets here without the driver stopping itself.
    if (feed_done && portdrv::Ring(seq_output()).readable() == 0) {
      if (drained_at < 0) drained_at = curtime;
      else if (curtime >= drained_at + seqinfo.resolution) {
        stop_playback();
        stopping = true;
      }
    }
  }
  stop_time = tap.current_time();
  return true;
}

}  // namespace

std::unique_ptr<portdrv::Driver> open_driver(std::unique_ptr<portdrv::Backend> backend,
                                             const portdrv::Config& config, NotificationQueue& queue) {
  portdrv::DriverOptions options;
  options.config = config;
  options.backend = std::move(backend);
  options.resolution = seqinfo.resolution;
  auto driver = std::make_unique<portdrv::Driver>(std::move(options));
  if (port_open(*driver, queue)) return driver;
  for (const portdrv::BackendFailure& f : driver->backend_failures())
    std::fprintf(stderr, "orvanta-tool: %s: %s\n", f.backend.c_str(), f.reason.c_str());
  return nullptr;
}

std::optional<HeadlessRun> play_headless(const portdrv::Config& config, const std::vector<std::string>& backends,
                                         const std::atomic<bool>& interrupt) {
  program_ready = true;
  // Rewinding after the end would send the settings once more.
  seqinfo.auto_rewind = 0;
  for (const std::string& name : backends) {
    std::unique_ptr<portdrv::Backend> backend = portdrv::make_backend(name);
    if (!backend) {
      std::fprintf(stderr, "orvanta-tool: no backend called %s in this build\n", name.c_str());
      continue;
    }
    auto owned = std::make_unique<portdrv::TapBackend>(std::move(backend));
    portdrv::TapBackend& tap = *owned;
    NotificationQueue queue;
    const std::unique_ptr<portdrv::Driver> driver = open_driver(std::move(owned), config, queue);
    if (!driver) continue;
    Nanos tick0, stop_time;
    const bool played = run(tap, queue, interrupt, tick0, stop_time);
    port_close();
    if (!played) {
      std::fprintf(stderr, "orvanta-tool: %s: the transport did not start\n", name.c_str());
      break;
    }
    HeadlessRun result;
    result.backend = name;
    result.length = Nanos{std::max<std::int64_t>(stop_time.ns - tick0.ns, 0)};
    result.messages = tap.tapped();
    for (auto& m : result.messages) m.when = Nanos{std::max<std::int64_t>(m.when.ns - tick0.ns, 0)};
    program_ready = false;
    return result;
  }
  program_ready = false;
  return std::nullopt;
}

std::string capture_line(const portdrv::TapBackend::Tapped& message) {
  std::string line = std::to_string((message.when.ns + 500) / 1000) + '\t' + std::to_string(message.output + 1) + '\t';
  static constexpr char digits[] = "0123456789abcdef";
  for (std::uint8_t b : message.bytes) {
    line += digits[b >> 4];
    line += digits[b & 15];
  }
  return line;
}

}  // namespace orv::tool

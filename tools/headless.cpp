#include "tools/headless.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

#include "engine/getdata.h"
#include "engine/notify.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "platform/portdrv/driver.h"

namespace orv::tool {
namespace {

using portdrv::Nanos;

// Steps of the simulated clock: half the shortest time between two
// position notifications, so the ring is fed as often as in real time.
constexpr Nanos kVirtualStep = Nanos::from_ms(5);
// The longest real-time wait for a notification before the loop looks
// again at what else may end it.
constexpr std::chrono::milliseconds kRealWait{5};

std::atomic<bool> interrupt_flag{false};
extern "C" void on_interrupt(int) { interrupt_flag = true; }

// Plays the song on an open engine: false when the driver did not start.
// `tick0` and `stop_time` are backend times.
bool run(portdrv::TapBackend& tap, NotificationQueue& queue, Nanos& tick0, Nanos& stop_time) {
  Loop loop(queue, tap.inner());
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
    if (loop.step() || !is_running()) break;
    if (stopping) continue;
    if (interrupted()) {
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
  // What came with the stop: the news that the backend was lost comes
  // just before it.
  queue.pump();
  stop_time = tap.current_time();
  return true;
}

}  // namespace

portdrv::Config read_tool_config() {
  const std::string path = portdrv::default_config_path();
  std::vector<std::string> problems;
  portdrv::Config config = portdrv::read_config(path, &problems);
  for (const std::string& p : problems) std::fprintf(stderr, "orvanta-tool: %s: %s\n", path.c_str(), p.c_str());
  return config;
}

bool is_built_backend(const std::string& name) {
  const auto names = portdrv::backend_names();
  if (std::find(names.begin(), names.end(), name) != names.end()) return true;
  std::fprintf(stderr, "orvanta-tool: no backend called %s in this build\n", name.c_str());
  return false;
}

std::unique_ptr<portdrv::Backend> make_tool_backend(const std::string& name) {
  std::string why;
  std::unique_ptr<portdrv::Backend> backend = portdrv::make_backend(name, &why);
  if (!backend) std::fprintf(stderr, "orvanta-tool: %s: %s\n", name.c_str(), why.c_str());
  return backend;
}

std::vector<std::string> backends_to_try(const portdrv::Config& config, const std::string& named) {
  if (!named.empty()) return {named};
  std::vector<std::string> backends = config.backends;
  if (std::find(backends.begin(), backends.end(), "null") == backends.end()) backends.push_back("null");
  return backends;
}

CatchInterrupts::CatchInterrupts() {
  interrupt_flag = false;
  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
}

CatchInterrupts::~CatchInterrupts() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

const std::atomic<bool>& interrupted() { return interrupt_flag; }

Loop::Loop(NotificationQueue& queue, portdrv::Backend& backend)
    : queue_(queue), virt_(dynamic_cast<portdrv::VirtualBackend*>(&backend)) {}

bool Loop::step() {
  if (virt_) virt_->advance(kVirtualStep);
  else queue_.wait(kRealWait);
  return queue_.pump();
}

std::int64_t Loop::now() const {
  if (virt_) return virt_->clock().ns;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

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
                                         Announce announce) {
  program_ready = true;
  // Rewinding after the end would send the settings once more.
  seqinfo.auto_rewind = 0;
  for (const std::string& name : backends) {
    if (!is_built_backend(name)) continue;
    std::unique_ptr<portdrv::Backend> backend = make_tool_backend(name);
    if (!backend) continue;
    auto owned = std::make_unique<portdrv::TapBackend>(std::move(backend));
    portdrv::TapBackend& tap = *owned;
    NotificationQueue queue;
    const std::unique_ptr<portdrv::Driver> driver = open_driver(std::move(owned), config, queue);
    if (!driver) continue;
    if (announce == Announce::Backend) announce_backend();
    Nanos tick0, stop_time;
    const bool played = run(tap, queue, tick0, stop_time);
    const bool lost = driver->lost().has_value();
    port_close();
    if (!played) {
      std::fprintf(stderr, "orvanta-tool: %s: the transport did not start\n", name.c_str());
      break;
    }
    HeadlessRun result;
    result.backend = name;
    result.lost = lost;
    result.length = Nanos{std::max<std::int64_t>(stop_time.ns - tick0.ns, 0)};
    result.messages = tap.tapped();
    for (auto& m : result.messages) m.when = Nanos{std::max<std::int64_t>(m.when.ns - tick0.ns, 0)};
    program_ready = false;
    return result;
  }
  program_ready = false;
  return std::nullopt;
}

}  // namespace orv::tool

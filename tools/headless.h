// The song in memory played headless from tick 0 to its end through the
// port driver and the engine. The driver's notifications are queued
// (engine/notify) and handed on this thread to the engine's one routing,
// handle_notification, which the program's frame window calls too; the
// engine keeps the sequencer ring fed from its position handler.
//
// The run ends when the driver stops: at the song's end marker, at the
// song's stop time, or on an interrupt. A song whose last track to finish
// loops sends no end marker; it is stopped one quarter note after the
// driver has taken the last event of the stream. The virtual backend runs
// its simulated clock as fast as the machine allows; every other backend
// plays in real time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/notify.h"
#include "platform/portdrv/config.h"
#include "platform/portdrv/driver.h"
#include "platform/portdrv/tap.h"
#include "platform/portdrv/virtual/virtual.h"

namespace orv::tool {

// The driver's configuration file, each problem in it said on standard
// error.
portdrv::Config read_tool_config();

// True when the build has a backend called `name`; else says so.
bool is_built_backend(const std::string& name);

// The backend called `name`; null after saying on standard error why it
// cannot be had (its module does not load).
std::unique_ptr<portdrv::Backend> make_tool_backend(const std::string& name);

// The backends to try in order: the one the command line named, or the
// configured ones with the null backend last.
std::vector<std::string> backends_to_try(const portdrv::Config& config, const std::string& named);

// While one lives, SIGINT and SIGTERM set `interrupted()` instead of
// ending the program.
class CatchInterrupts {
 public:
  CatchInterrupts();
  ~CatchInterrupts();
  CatchInterrupts(const CatchInterrupts&) = delete;
  CatchInterrupts& operator=(const CatchInterrupts&) = delete;
};
const std::atomic<bool>& interrupted();

// The tool's message loop on an open driver: real time, or the virtual
// backend's clock moved on step by step as fast as the machine allows.
class Loop {
 public:
  Loop(NotificationQueue& queue, portdrv::Backend& backend);
  // One step, then the notifications it brought to the engine; true when
  // the transport stopped among them.
  bool step();
  // Steps until `done` or `seconds` have passed on the loop's clock.
  template <typename Done>
  void run_for(double seconds, Done done) {
    const auto length = static_cast<std::int64_t>(seconds * 1e9);
    const std::int64_t start = now();
    while (!done() && now() - start < length) step();
  }

 private:
  std::int64_t now() const;

  NotificationQueue& queue_;
  portdrv::VirtualBackend* virt_;
};

// A driver on `backend` with the song's resolution, opened as the engine's
// port with `queue` as its sink; null when it did not open, after saying
// on standard error why each backend failed.
std::unique_ptr<portdrv::Driver> open_driver(std::unique_ptr<portdrv::Backend> backend,
                                             const portdrv::Config& config, NotificationQueue& queue);

struct HeadlessRun {
  std::string backend;  // the backend that played
  bool lost = false;    // it went away while playing (said on standard error)
  // Every message handed to the backend, in order, `when` counted from
  // tick 0 of the song (messages sent before the clock started count 0).
  std::vector<portdrv::TapBackend::Tapped> messages;
  portdrv::Nanos length;  // from tick 0 to the stop
};

// Whether a run names the backend that plays on standard error.
enum class Announce { Backend, Nothing };

// Tries the backends named, in order, until one opens; each that cannot
// is reported with the driver's message and its reason. Nothing when none
// opened. An interrupt (under CatchInterrupts) stops the run, and so does
// the loss of the backend.
std::optional<HeadlessRun> play_headless(const portdrv::Config& config, const std::vector<std::string>& backends,
                                         Announce announce);

}  // namespace orv::tool

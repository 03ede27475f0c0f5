// The song in memory played headless from tick 0 to its end through the
// port driver and the engine, the way the program's frame window drives
// them: the driver's notifications go to the engine's handlers on this
// thread, and the engine keeps the sequencer ring fed from its position
// handler.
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

namespace orv::tool {

// A driver on `backend` with the song's resolution, opened as the engine's
// port with `queue` as its sink; null when it did not open, after saying
// on standard error why each backend failed.
std::unique_ptr<portdrv::Driver> open_driver(std::unique_ptr<portdrv::Backend> backend,
                                             const portdrv::Config& config, NotificationQueue& queue);

struct HeadlessRun {
  std::string backend;  // the backend that played
  // Every message handed to the backend, in order, `when` counted from
  // tick 0 of the song (messages sent before the clock started count 0).
  std::vector<portdrv::TapBackend::Tapped> messages;
  portdrv::Nanos length;  // from tick 0 to the stop
};

// Tries the backends named, in order, until one opens; each that cannot
// is reported with the driver's message and its reason. Nothing when none
// opened. Setting `interrupt` stops the run.
std::optional<HeadlessRun> play_headless(const portdrv::Config& config, const std::vector<std::string>& backends,
                                         const std::atomic<bool>& interrupt);

// One capture line: microseconds since tick 0, the 1-based output, the
// bytes in lower-case hex.
std::string capture_line(const portdrv::TapBackend::Tapped& message);

}  // namespace orv::tool

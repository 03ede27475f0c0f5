// A clock for backends that play in real time.
//
// Backend time counts from the backend's start on the system's monotonic
// clock. The timing thread sleeps on a semaphore with a deadline, so a
// wake() from any thread cuts the sleep short without a lock; the sleep
// does not spin.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/portdrv/backend.h"

namespace orv::portdrv {

class SteadyClock {
 public:
  SteadyClock() {
    sem_init(&wake_, 0, 0);
    restart();
  }
  ~SteadyClock() { sem_destroy(&wake_); }
  SteadyClock(const SteadyClock&) = delete;
  SteadyClock& operator=(const SteadyClock&) = delete;

  void restart() { origin_ = monotonic(); }
  Nanos now() const { return {monotonic() - origin_}; }
  // Sleeps `length` of real time, or less after wake().
  void wait_for(Nanos length) {
    const std::int64_t at = monotonic() + (length.ns > 0 ? length.ns : 0);
    const timespec deadline{static_cast<std::time_t>(at / 1000000000), static_cast<long>(at % 1000000000)};
    while (sem_clockwait(&wake_, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {
    }
    woken_.store(false);
  }
  void wait_until(Nanos deadline) { wait_for(distance(now(), deadline)); }
  void wake() {
    if (!woken_.exchange(true)) sem_post(&wake_);
  }

 private:
  static std::int64_t monotonic() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  }

  std::int64_t origin_ = 0;
  sem_t wake_{};
  std::atomic<bool> woken_{false};
};

// A backend that plays in real time on a SteadyClock.
class SteadyBackend : public Backend {
 protected:
  Nanos now() override { return clock_.now(); }
  void wait_until(Nanos deadline) override { clock_.wait_for(distance(now(), deadline)); }
  void wake() override { clock_.wake(); }

  SteadyClock clock_;
};

}  // namespace orv::portdrv

// The driver's notifications, queued from its threads and handed to the
// engine's handlers on the thread that pumps them: how a program without
// the window layer's message loop (orvanta-tool, tests) meets the driver.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/portdrv/driver.h"

namespace orv {

class NotificationQueue : public portdrv::NotificationSink {
 public:
  void post(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) override;
  // Waits until something is queued, at most `most`.
  void wait(std::chrono::milliseconds most);
  // Hands every queued notification to handle_notification; true when the
  // transport stopped among them.
  bool pump();

 private:
  struct Notification {
    unsigned msg;
    std::uintptr_t wparam;
    std::intptr_t lparam;
  };
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Notification> queue_;
};

}  // namespace orv

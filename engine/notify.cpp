/*
 * Carries notifications from the posting threads through a locked queue to whichever thread calls
 * pump().
 */
#include "engine/notify.h"

#include "engine/transport.h"

namespace orv {

void NotificationQueue::post(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back({msg, wparam, lparam});
  }
  cv_.notify_one();
}

void NotificationQueue::wait(std::chrono::milliseconds most) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, most, [&] { return !queue_.empty(); });
}

bool NotificationQueue::pump() {
  bool stopped = false;
  for (;;) {
    Notification n;
    {
      // The lock covers only the removal, so a handler may itself cause a post() without deadlock
      // on this mutex.
      std::lock_guard lock(mu_);
      if (queue_.empty()) return stopped;
      n = queue_.front();
      queue_.pop_front();
    }
    handle_notification(n.msg, n.wparam, n.lparam);
    stopped |= n.msg == portdrv::NOTIFY_STOPPED;
  }
}

}  // namespace orv

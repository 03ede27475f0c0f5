/*
 * Records each delivered message under a lock, released before the inner backend gets it; tapped()
 * copies the record under the same lock.
 */
#include "platform/portdrv/tap.h"

namespace orv::portdrv {

std::vector<TapBackend::Tapped> TapBackend::tapped() const {
  std::lock_guard lock(mu_);
  return tapped_;
}

void TapBackend::deliver(int output, std::span<const std::uint8_t> message, Nanos when) {
  {
    std::lock_guard lock(mu_);
    tapped_.push_back({output, {message.begin(), message.end()}, when});
  }
  inner_->deliver(output, message, when);
}

}  // namespace orv::portdrv

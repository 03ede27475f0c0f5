/*
 * Passes control back and forth between the thread in advance() and the timing thread in
 * wait_until(), with one mutex over the clock, the flags and the records. advance() raises target_
 * and sets woken_, then blocks until waiting_ shows that the timing thread's next stop lies past
 * the target. wait_until() moves now_ itself, one stop at a time, so input and deadlines are met
 * in time order.
 */
#include "platform/portdrv/virtual/virtual.h"

#include <algorithm>
#include <thread>

namespace orv::portdrv {

std::string VirtualBackend::port_name(int output) const {
  std::lock_guard lock(mu_);
  if (output >= 0 && output < static_cast<int>(setup_.outputs.size())) return setup_.outputs[output].name;
  return {};
}

std::string VirtualBackend::start(const BackendSetup& setup, InputHandler& input) {
  std::lock_guard lock(mu_);
  setup_ = setup;
  input_ = &input;
  running_ = true;
  woken_ = false;
  // Only the reason for the loss is cleared: the clock, the pending input and the records carry on
  // across a restart.
  lost_.clear();
  return {};
}

void VirtualBackend::stop() {
  std::lock_guard lock(mu_);
  running_ = false;
  // Cleared under the lock that deliver_input_due() runs with, so the old handler gets no call
  // once stop() has returned.
  input_ = nullptr;
  signal();
}

Nanos VirtualBackend::clock() const {
  std::lock_guard lock(mu_);
  return now_;
}

void VirtualBackend::signal() {
  epoch_.fetch_add(1, std::memory_order_release);
  cv_.notify_all();
}

// The other thread usually answers within microseconds: spin a little on
// the change counter before sleeping on the condition.
template <typename Ready>
void VirtualBackend::await(std::unique_lock<std::mutex>& lock, Ready ready) {
  if (ready()) return;
  // Read while the lock is still held, so a change made right after the unlock differs from it and
  // ends the spin. The wait below tests ready() again under the lock, so an unrelated change does
  // no harm.
  const std::uint64_t seen = epoch_.load(std::memory_order_acquire);
  lock.unlock();
  for (int i = 0; i < 4000 && epoch_.load(std::memory_order_acquire) == seen; ++i) std::this_thread::yield();
  lock.lock();
  cv_.wait(lock, ready);
}

void VirtualBackend::advance(Nanos length) {
  std::unique_lock lock(mu_);
  target_ = now_.after(length);
  // A waiting_ left over from the previous round would end the wait below at once, before the
  // timing thread had done the work now due.
  waiting_ = false;
  woken_ = true;
  signal();
  // Done when the timing thread sleeps past the target, or there is none.
  await(lock, [&] { return !running_ || (waiting_ && !woken_); });
  // Covers the stretch after the last stop: with a target of 10 ms and a last stop at 7 ms, the
  // clock still has 3 ms to go.
  now_ = std::max(now_, target_);
}

void VirtualBackend::inject_at(int input, std::vector<std::uint8_t> message, Nanos when) {
  std::lock_guard lock(mu_);
  // After everything due at the same time or earlier: a flood of input
  // stays in order without sorting it again and again.
  const auto at = std::upper_bound(pending_.begin(), pending_.end(), when,
                                   [](Nanos t, const Pending& p) { return t < p.when; });
  // Keeps pending_ sorted by time, which deliver_input_due() and the look at front() in
  // wait_until() depend on.
  pending_.insert(at, {input, std::move(message), when});
  if (when <= now_) {
    woken_ = true;
    signal();
  }
}

void VirtualBackend::deliver_input_due() {
  auto it = pending_.begin();
  // The handler runs with mu_ held, so it must not call a method that locks mu_ again, such as
  // clock() or wake().
  for (; it != pending_.end() && it->when <= now_; ++it)
    if (input_) input_->received(it->input, it->message, it->when);
  pending_.erase(pending_.begin(), it);
}

void VirtualBackend::wait_until(Nanos deadline) {
  std::unique_lock lock(mu_);
  for (;;) {
    deliver_input_due();
    if (woken_ || !running_) {
      // One return uses up the flag, however many wakes came before it, and the clock has not
      // moved.
      woken_ = false;
      return;
    }
    // The clock stops at the deadline, or earlier at the next input.
    Nanos stop_at = deadline;
    if (!pending_.empty()) stop_at = std::min(stop_at, pending_.front().when);
    if (stop_at <= target_) {
      // With a target of 10 ms, a deadline of 8 and input at 5, this call returns at 5 and the
      // next one with that deadline at 8. The max keeps a deadline already past from turning the
      // clock back.
      now_ = std::max(now_, stop_at);
      deliver_input_due();
      return;
    }
    waiting_ = true;
    signal();
    await(lock, [&] { return woken_ || !running_ || !waiting_; });
    waiting_ = false;
  }
}

void VirtualBackend::wake() {
  std::lock_guard lock(mu_);
  woken_ = true;
  signal();
}

void VirtualBackend::lose(std::string why) {
  std::lock_guard lock(mu_);
  lost_ = std::move(why);
  woken_ = true;
  signal();
}

std::string VirtualBackend::lost() const {
  std::lock_guard lock(mu_);
  return lost_;
}

void VirtualBackend::deliver(int output, std::span<const std::uint8_t> message, Nanos when) {
  std::lock_guard lock(mu_);
  sent_.push_back({output, std::vector<std::uint8_t>(message.begin(), message.end()), when, now_});
}

void VirtualBackend::speaker_click(bool accent, Nanos when) {
  std::lock_guard lock(mu_);
  clicks_.push_back({accent, when});
}

std::vector<VirtualBackend::Sent> VirtualBackend::sent() const {
  std::lock_guard lock(mu_);
  return sent_;
}

std::vector<VirtualBackend::Click> VirtualBackend::clicks() const {
  std::lock_guard lock(mu_);
  return clicks_;
}

void VirtualBackend::clear_sent() {
  std::lock_guard lock(mu_);
  sent_.clear();
  clicks_.clear();
}

}  // namespace orv::portdrv

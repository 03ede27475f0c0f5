// A single-producer, single-consumer queue of timed MIDI messages.
//
// Used where two threads of the driver hand messages on without a lock:
// backend input threads to the timing thread, and the timing thread to a
// backend's own audio thread. Each record is a header (time, port, length)
// and the message bytes, stored in a byte array of fixed capacity; the
// producer publishes its write index with release, the consumer its read
// index, so a record is seen whole or not at all. A message that does not
// fit is refused.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/portdrv/backend.h"

namespace orv::portdrv {

class MessageFifo {
 public:
  struct Header {
    std::int64_t when_ns;
    std::int32_t port;
    std::uint32_t length;
  };

  explicit MessageFifo(std::size_t capacity) : bytes_(capacity) {}

  bool push(int port, Nanos when, std::span<const std::uint8_t> message) {
    const std::size_t need = sizeof(Header) + message.size();
    const std::size_t w = write_.load(std::memory_order_relaxed);
    const std::size_t r = read_.load(std::memory_order_acquire);
    if (bytes_.size() - (w - r) < need) return false;
    const Header h{when.ns, port, static_cast<std::uint32_t>(message.size())};
    copy_in(w, &h, sizeof h);
    copy_in(w + sizeof h, message.data(), message.size());
    write_.store(w + need, std::memory_order_release);
    return true;
  }

  // The next record's header, or false when empty.
  bool front(Header& header) const {
    const std::size_t r = read_.load(std::memory_order_relaxed);
    if (write_.load(std::memory_order_acquire) == r) return false;
    copy_out(r, &header, sizeof header);
    return true;
  }
  // Copies the front record's bytes into `out` (sized from front()) and drops it.
  void pop(std::span<std::uint8_t> out) {
    const std::size_t r = read_.load(std::memory_order_relaxed);
    copy_out(r + sizeof(Header), out.data(), out.size());
    read_.store(r + sizeof(Header) + out.size(), std::memory_order_release);
  }

  bool empty() const { return write_.load(std::memory_order_acquire) == read_.load(std::memory_order_relaxed); }

 private:
  void copy_in(std::size_t at, const void* src, std::size_t n) {
    const auto* s = static_cast<const std::uint8_t*>(src);
    for (std::size_t i = 0; i < n; ++i) bytes_[(at + i) % bytes_.size()] = s[i];
  }
  void copy_out(std::size_t at, void* dst, std::size_t n) const {
    auto* d = static_cast<std::uint8_t*>(dst);
    for (std::size_t i = 0; i < n; ++i) d[i] = bytes_[(at + i) % bytes_.size()];
  }

  std::vector<std::uint8_t> bytes_;
  std::atomic<std::size_t> write_{0};
  std::atomic<std::size_t> read_{0};
};

}  // namespace orv::portdrv

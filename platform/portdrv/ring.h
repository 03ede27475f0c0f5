// The byte rings the program shares with the port driver.
//
// Each ring is a 14-byte header (size, head, tail, 8 bytes left alone)
// followed by `size` data bytes. The writer owns the head and the reader
// the tail: each side stores only its own index (release) and loads the
// other's (acquire), so the bytes between them are handed over whole. An
// index equal to size wraps to 0. The ring is empty when head == tail and
// full when head + 1 (wrapping) == tail, so it holds at most size - 1 bytes.
//
// Entries are a status byte, a port (output rings) or input number (input
// rings), a 32-bit little-endian time in ticks (not on the immediate output
// stream), then the data bytes the status needs: two for 0x8n, 0x9n, 0xAn,
// 0xBn, 0xEn and 0xF2; one for 0xCn, 0xDn, 0xF1 and 0xF3; none for the rest.
// A system exclusive message is an 0xF0 entry followed by its data bytes
// (no status bit set) and an 0xF7 entry whose time is zero on output. A
// writer publishes ordinary entries whole; only the data bytes of a system
// exclusive message may trickle in, and the reader waits for the rest.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orv::portdrv {

inline constexpr std::uint16_t INPUT_RING_SIZE = 800;
inline constexpr std::uint16_t OUTPUT_RING_SIZE = 16384;

struct RingHeader {
  std::uint16_t size = 0;
  std::atomic<std::uint16_t> head{0};  // written only by the writer
  std::atomic<std::uint16_t> tail{0};  // written only by the reader
  std::uint8_t reserved[8]{};
};
static_assert(sizeof(RingHeader) == 14);
static_assert(std::atomic<std::uint16_t>::is_always_lock_free);

template <std::uint16_t N>
struct RingBuffer {
  RingHeader header{N};
  std::uint8_t data[N]{};
};
using InputBuffer = RingBuffer<INPUT_RING_SIZE>;
using OutputBuffer = RingBuffer<OUTPUT_RING_SIZE>;
static_assert(sizeof(InputBuffer) == 814 && sizeof(OutputBuffer) == 16398);

// Data bytes that follow the header of an entry with `status`.
constexpr int midi_data_length(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    case 0xF0:
      return status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
    default:
      return 2;
  }
}

// Header bytes of an entry: status, port or input, and the time if timed.
constexpr int entry_header_length(bool timed) { return timed ? 6 : 2; }

// A view of one ring from one side. Views are cheap; make one where needed.
class Ring {
 public:
  Ring(RingHeader& header, std::uint8_t* data) : h_(&header), data_(data) {}
  template <std::uint16_t N>
  explicit Ring(RingBuffer<N>& buffer) : Ring(buffer.header, buffer.data) {}

  std::uint16_t size() const { return h_->size; }

  // Writer side.
  std::size_t free_space() const {
    const unsigned head = h_->head.load(std::memory_order_relaxed);
    const unsigned tail = h_->tail.load(std::memory_order_acquire);
    return (tail + size() - head - 1) % size();
  }
  // All or nothing: false (and nothing written) when the bytes do not fit.
  bool write(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > free_space()) return false;
    put(bytes);
    return true;
  }
  // Writes as many bytes as fit and returns their count.
  std::size_t write_some(std::span<const std::uint8_t> bytes) {
    const std::size_t n = std::min(bytes.size(), free_space());
    put(bytes.first(n));
    return n;
  }

  // Reader side.
  std::size_t readable() const {
    const unsigned head = h_->head.load(std::memory_order_acquire);
    const unsigned tail = h_->tail.load(std::memory_order_relaxed);
    return (head + size() - tail) % size();
  }
  // The byte `offset` places past the tail; offset < readable().
  std::uint8_t peek(std::size_t offset = 0) const {
    return data_[(h_->tail.load(std::memory_order_relaxed) + offset) % size()];
  }
  // The little-endian 32-bit number `offset` places past the tail.
  std::uint32_t peek_le32(std::size_t offset) const {
    return static_cast<std::uint32_t>(peek(offset)) | static_cast<std::uint32_t>(peek(offset + 1)) << 8 |
           static_cast<std::uint32_t>(peek(offset + 2)) << 16 | static_cast<std::uint32_t>(peek(offset + 3)) << 24;
  }
  void consume(std::size_t n) {
    const unsigned tail = h_->tail.load(std::memory_order_relaxed);
    h_->tail.store(static_cast<std::uint16_t>((tail + n) % size()), std::memory_order_release);
  }
  // Drops everything written so far (reader side: tail = head).
  void skip_all() { h_->tail.store(h_->head.load(std::memory_order_acquire), std::memory_order_release); }

  // head = tail = 0. Only while the other side leaves the ring alone (the
  // driver reads the sequencer output ring only while the transport runs).
  void reset() {
    h_->head.store(0, std::memory_order_release);
    h_->tail.store(0, std::memory_order_release);
  }

 private:
  void put(std::span<const std::uint8_t> bytes) {
    unsigned head = h_->head.load(std::memory_order_relaxed);
    for (std::uint8_t b : bytes) {
      data_[head] = b;
      head = (head + 1) % size();
    }
    h_->head.store(static_cast<std::uint16_t>(head), std::memory_order_release);
  }

  RingHeader* h_;
  std::uint8_t* data_;
};

}  // namespace orv::portdrv

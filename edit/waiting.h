// The note-ons of a walk that still wait for their note-off, found for a
// whole track in one pass.
//
// A walk over a track's marked events lets each marked note-on take the
// first later note-off of its channel and note that no earlier note-on of
// the walk has taken. Searching forward note-on by note-on costs as much as
// the notes are long; going through the track once and handing each
// note-off, in order, to the earliest note-on still waiting on its note
// gives the same pairs in one pass, whatever the notes' lengths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "song/seq.h"

namespace orv {

// The note-ons of a walk still waiting for their note-off, per channel and
// note, earliest first. Each note-off, in order, goes to the earliest one
// waiting on its note, which is what taking the first free note-off
// note-on by note-on gives. `links` holds one entry per event of the track
// and two more: one that is never written, read when there is nothing to
// follow, and one that is never read, written when there is nothing to
// link, so that no step waits for the one before through them.
class WaitingNotes {
 public:
  WaitingNotes(std::vector<std::uint32_t>& links, std::size_t track_events)
      : links_(links), nothing_(static_cast<std::uint32_t>(track_events)), nowhere_(nothing_ + 1) {
    links_[nothing_] = 0;
  }
  // Event `index` passes: a note-off takes the earliest note-on waiting on
  // its note, a note-on that is `selected` starts to wait. Its key in the
  // taking order (2 x its index; for a note-off taken, 2 x its note-on's
  // index + 1), or -1 when it is not taken: a note-off no note-on waits
  // for, or an event not selected. Free of branches on what the event is,
  // since in a track that comes at random.
  [[gnu::always_inline]] std::int64_t step(const EVENT& e, std::size_t index, bool selected) {
    // Truths as 0 or 1, combined without branching.
    const unsigned kind = e.status & 0xF0u;
    const unsigned note = unsigned{kind == 0x90};
    const unsigned off = unsigned{kind == 0x80} | (note & unsigned{e.data2 == 0});
    const unsigned on = note & unsigned{e.data2 != 0} & unsigned{selected};
    const std::size_t k = std::size_t{e.status & 0x0Fu} * 128 + (e.data1 & 0x7Fu);
    const auto i = static_cast<std::uint32_t>(index);
    const std::uint32_t head = first_[k], tail = last_[k];
    const unsigned take = off & unsigned{head != 0};
    const std::uint32_t taken_on = pick(take, head - 1, nothing_);
    const std::uint32_t next = links_[taken_on];
    // A note-on joins the end of its note's list.
    links_[pick(on & unsigned{tail != 0}, tail - 1, nowhere_)] = i + 1;
    links_[pick(on, i, nowhere_)] = 0;
    first_[k] = pick(take, next, pick(on & unsigned{tail == 0}, i + 1, head));
    last_[k] = pick(take, pick(unsigned{next != 0}, tail, 0), pick(on, i + 1, tail));
    waiting_ = waiting_ + on - take;
    const std::int64_t main = pick64((off ^ 1u) & unsigned{selected}, 2 * std::int64_t{i}, -1);
    return pick64(take, 2 * std::int64_t{taken_on} + 1, main);
  }
  bool empty() const { return waiting_ == 0; }
  std::size_t waiting() const { return waiting_; }

 private:
  // a when c is 1, b when it is 0, computed without a branch.
  static std::uint32_t pick(unsigned c, std::uint32_t a, std::uint32_t b) {
    const std::uint32_t mask = 0u - c;
    return (a & mask) | (b & ~mask);
  }
  static std::int64_t pick64(unsigned c, std::int64_t a, std::int64_t b) {
    const std::int64_t mask = -static_cast<std::int64_t>(c);
    return (a & mask) | (b & ~mask);
  }

  std::array<std::uint32_t, 16 * 128> first_{}, last_{};  // index + 1, 0 for none
  std::vector<std::uint32_t>& links_;
  std::uint32_t nothing_, nowhere_;
  std::size_t waiting_ = 0;
};

}  // namespace orv

/*
 * Keeps message bytes in chains of fixed-size blocks drawn from one pool shared by the whole
 * program, and builds, copies, edits and writes out those chains. A chain is followed by looking
 * up each next reference in the pool until the lookup gives null. Functions that take blocks ask
 * available() first, because take() does not check the limit itself. They hold pointers to earlier
 * blocks while taking new ones, which works only because growing the pool never moves a block.
 */
#include "song/sysex.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <new>

namespace orv {
namespace {

// Blocks are kept in a deque so that their addresses stay put as the pool
// grows. Slot i holds reference i + 1; freed slots are reused first.
struct Slot {
  SYSEX_BLOCK block;
  bool used;
};

// Slots are never removed, so the pool stays at its largest size and freed blocks wait in
// free_refs for reuse.
struct BlockPool {
  std::deque<Slot> slots;
  std::vector<std::uint16_t> free_refs;
  std::size_t in_use = 0;

  static constexpr std::size_t kMaxBlocks = SYSEX_MAX_BLOCKS;
  // Slot i has reference i + 1, so the last slot has reference 65535; one more would wrap to 0,
  // which means no chain.
  static_assert(kMaxBlocks == std::numeric_limits<std::uint16_t>::max());

  // Freed slots plus those not yet created: with 10 slots made and 3 of them freed, 3 + 65525 =
  // 65528.
  std::size_t available() const { return free_refs.size() + (kMaxBlocks - slots.size()); }

  // Needs available() > 0. If growing the deque throws, nothing has been counted or handed out
  // yet.
  std::uint16_t take() {
    std::uint16_t ref;
    if (!free_refs.empty()) {
      ref = free_refs.back();
      free_refs.pop_back();
    } else {
      slots.emplace_back();
      ref = static_cast<std::uint16_t>(slots.size());
    }
    Slot& s = slots[ref - 1u];
    // A reused slot still holds its old message; clearing it gives count 0, next 0 and zero data,
    // so the new block already ends a chain.
    s.block = SYSEX_BLOCK{};
    s.used = true;
    ++in_use;
    return ref;
  }

  void give_back(std::uint16_t ref) {
    slots[ref - 1u].used = false;
    free_refs.push_back(ref);
    --in_use;
  }

  // Null for 0, for a reference beyond the slots made and for a freed one. Chain walks rely on
  // this to stop at next == 0.
  SYSEX_BLOCK* get(std::uint16_t ref) {
    if (ref == 0 || ref > slots.size() || !slots[ref - 1u].used) return nullptr;
    return &slots[ref - 1u].block;
  }
};

BlockPool& pool() {
  static BlockPool p;
  return p;
}

std::size_t blocks_for(std::size_t bytes) {
  // Rounds up, with at least one block so that an empty message still has a reference: 0 gives 1,
  // 512 gives 1, 513 gives 2.
  return std::max<std::size_t>(1, (bytes + SYSEX_BLOCK_DATA - 1) / SYSEX_BLOCK_DATA);
}

}  // namespace

std::uint16_t sysex_create(std::span<const std::uint8_t> bytes) {
  BlockPool& p = pool();
  const std::size_t n = blocks_for(bytes.size());
  // Checking the whole need first means that the loop can fail only through lack of memory. 1000
  // bytes need two blocks, holding 512 and 488.
  if (n > p.available()) return 0;
  std::uint16_t first = 0;
  try {
    SYSEX_BLOCK* prev = nullptr;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint16_t ref = p.take();
      SYSEX_BLOCK* b = p.get(ref);
      const std::size_t chunk = std::min(SYSEX_BLOCK_DATA, bytes.size() - offset);
      // An empty span may have a null data pointer, which memcpy must not be given even for zero
      // bytes.
      if (chunk) std::memcpy(b->data, bytes.data() + offset, chunk);
      b->count = static_cast<std::uint16_t>(chunk);
      offset += chunk;
      // Each block is linked as soon as it is filled, so after a failure freeing from `first`
      // reaches all blocks taken so far.
      if (prev) prev->next = ref; else first = ref;
      prev = b;
    }
    return first;
  } catch (const std::bad_alloc&) {
    sysex_free(first);
    return 0;
  }
}

std::uint16_t sysex_duplicate(std::uint16_t ref) {
  BlockPool& p = pool();
  std::size_t n = 0;
  // Counting first also catches a reference without a chain: n stays 0 and the result is 0.
  for (const SYSEX_BLOCK* b = p.get(ref); b; b = p.get(b->next)) ++n;
  if (n == 0 || n > p.available()) return 0;
  std::uint16_t first = 0;
  try {
    SYSEX_BLOCK* prev = nullptr;
    for (const SYSEX_BLOCK* src = p.get(ref); src; src = p.get(src->next)) {
      const std::uint16_t copy = p.take();
      SYSEX_BLOCK& b = p.slots[copy - 1u].block;
      // Copies all 512 bytes, not just the used ones, so bytes kept past the count survive in the
      // copy too.
      std::memcpy(b.data, src->data, SYSEX_BLOCK_DATA);
      b.count = src->count;
      if (prev) prev->next = copy; else first = copy;
      prev = &b;
    }
    return first;
  } catch (const std::bad_alloc&) {
    sysex_free(first);
    return 0;
  }
}

void sysex_free(std::uint16_t ref) {
  BlockPool& p = pool();
  while (SYSEX_BLOCK* b = p.get(ref)) {
    // The next reference must be read before the block goes back, since the slot may be cleared
    // and reused afterwards.
    const std::uint16_t next = b->next;
    p.give_back(ref);
    ref = next;
  }
}

const SYSEX_BLOCK* sysex_block(std::uint16_t ref) { return pool().get(ref); }
SYSEX_BLOCK* sysex_block_mut(std::uint16_t ref) { return pool().get(ref); }

std::size_t sysex_length(std::uint16_t ref) {
  std::size_t n = 0;
  for (const SYSEX_BLOCK* b = sysex_block(ref); b; b = sysex_block(b->next)) n += b->count;
  return n;
}

std::vector<std::uint8_t> sysex_bytes(std::uint16_t ref) {
  std::vector<std::uint8_t> out;
  out.reserve(sysex_length(ref));
  for (const SYSEX_BLOCK* b = sysex_block(ref); b; b = sysex_block(b->next)) {
    // The count is a 16-bit field that could hold more than 512; the limit keeps the read inside
    // the block's data.
    const std::size_t count = std::min<std::size_t>(b->count, SYSEX_BLOCK_DATA);
    out.insert(out.end(), b->data, b->data + count);
  }
  return out;
}

std::size_t sysex_blocks_in_use() { return pool().in_use; }
std::size_t sysex_blocks_free() { return pool().available(); }

namespace {

// The block that holds byte `pos`, by the 512-per-block addressing.
SYSEX_BLOCK* block_of(std::uint16_t ref, std::size_t pos) {
  // Follows pos / 512 links; null when the chain is shorter than that.
  SYSEX_BLOCK* b = sysex_block_mut(ref);
  for (std::size_t k = pos / SYSEX_BLOCK_DATA; b && k > 0; --k) b = sysex_block_mut(b->next);
  return b;
}

std::size_t used(const SYSEX_BLOCK& b) { return std::min<std::size_t>(b.count, SYSEX_BLOCK_DATA); }

}  // namespace

std::size_t sysex_read(std::uint16_t ref, std::size_t pos, std::span<std::uint8_t> out) {
  std::size_t n = 0;
  // Only the first block is entered part way; later ones start at 0. With 600 bytes, pos 500 and
  // room for 200, the first block gives 12 bytes and the second 88, so 100 is returned.
  std::size_t at = pos % SYSEX_BLOCK_DATA;
  for (const SYSEX_BLOCK* b = block_of(ref, pos); b && n < out.size(); b = sysex_block(b->next)) {
    const std::size_t count = used(*b);
    if (at >= count) break;
    const std::size_t chunk = std::min(count - at, out.size() - n);
    std::memcpy(out.data() + n, b->data + at, chunk);
    n += chunk;
    if (count < SYSEX_BLOCK_DATA) break;  // a short block ends the message
    at = 0;
  }
  return n;
}

bool sysex_set_byte(std::uint16_t ref, std::size_t pos, std::uint8_t value) {
  SYSEX_BLOCK* b = block_of(ref, pos);
  if (!b) return false;
  const std::size_t at = pos % SYSEX_BLOCK_DATA;
  b->data[at] = value;
  // Growing takes in the bytes between the old end and `at` as they stand: with count 10, writing
  // byte 20 makes the count 21 and bytes 10 to 19 part of the message.
  if (at >= b->count) b->count = static_cast<std::uint16_t>(at + 1);
  return true;
}

bool sysex_trim(std::uint16_t ref, std::size_t pos) {
  SYSEX_BLOCK* b = block_of(ref, pos);
  // A position on a block boundary keeps that block, now empty: 1000 bytes trimmed at 512 leave a
  // full block and one with count 0. Trimming at 0 likewise keeps the first block, so the event's
  // reference stays valid.
  const std::size_t at = pos % SYSEX_BLOCK_DATA;
  if (!b || at >= used(*b)) return false;
  b->count = static_cast<std::uint16_t>(at);
  std::fill(b->data + at, b->data + SYSEX_BLOCK_DATA, std::uint8_t{0});
  sysex_free(b->next);
  // The freed reference may soon belong to another chain, so the link to it must go.
  b->next = 0;
  return true;
}

bool sysex_make_room(std::uint16_t ref, std::size_t end) {
  SYSEX_BLOCK* last = sysex_block_mut(ref);
  if (!last) return false;
  std::size_t blocks = 1;
  while (SYSEX_BLOCK* next = sysex_block_mut(last->next)) {
    last = next;
    ++blocks;
  }
  // `end` is one past the last byte wanted: for a single full block, 512 needs nothing and 513
  // adds a block. At most one block is added per call.
  if (last->count < SYSEX_BLOCK_DATA || end <= blocks * SYSEX_BLOCK_DATA) return true;
  BlockPool& p = pool();
  if (p.available() == 0) return false;
  try {
    last->next = p.take();
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool write_track_image(std::span<const EVENT> events, const PutBytes& put) {
  // Runs of events go out as they are, each 0xF0 event on its own.
  const EVENT* run = events.data();
  const EVENT* const end = run + events.size();
  for (const EVENT* e = run; e != end; ++e) {
    if (!e->is_sysex()) continue;
    // The reference is cleared in a copy, so the track in memory keeps its chain.
    EVENT bare = *e;
    bare.set_sysex_ref(0);
    // The run before the event may be empty, as when two 0xF0 events are adjacent, so `put` must
    // accept a size of 0.
    if (!put(run, static_cast<std::size_t>(e - run) * sizeof(EVENT)) || !put(&bare, sizeof bare)) return false;
    run = e + 1;
  }
  if (!put(run, static_cast<std::size_t>(end - run) * sizeof(EVENT))) return false;
  // Payloads follow all the events, so a reader can match them to the 0xF0 events by order alone.
  for (const EVENT& e : events) {
    if (!e.is_sysex()) continue;
    const le_u32 length(static_cast<std::uint32_t>(sysex_length(e.sysex_ref())));
    if (!put(&length, sizeof length)) return false;
    for (const SYSEX_BLOCK* b = sysex_block(e.sysex_ref()); b; b = sysex_block(b->next))
      if (!put(b->data, std::min<std::size_t>(b->count, SYSEX_BLOCK_DATA))) return false;
  }
  return true;
}

}  // namespace orv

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

struct BlockPool {
  std::deque<Slot> slots;
  std::vector<std::uint16_t> free_refs;
  std::size_t in_use = 0;

  static constexpr std::size_t kMaxBlocks = std::numeric_limits<std::uint16_t>::max();

  std::size_t available() const { return free_refs.size() + (kMaxBlocks - slots.size()); }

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
  return std::max<std::size_t>(1, (bytes + SYSEX_BLOCK_DATA - 1) / SYSEX_BLOCK_DATA);
}

}  // namespace

std::uint16_t sysex_create(std::span<const std::uint8_t> bytes) {
  BlockPool& p = pool();
  const std::size_t n = blocks_for(bytes.size());
  if (n > p.available()) return 0;
  std::uint16_t first = 0;
  try {
    SYSEX_BLOCK* prev = nullptr;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint16_t ref = p.take();
      SYSEX_BLOCK* b = p.get(ref);
      const std::size_t chunk = std::min(SYSEX_BLOCK_DATA, bytes.size() - offset);
      if (chunk) std::memcpy(b->data, bytes.data() + offset, chunk);
      b->count = static_cast<std::uint16_t>(chunk);
      offset += chunk;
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
  for (const SYSEX_BLOCK* b = p.get(ref); b; b = p.get(b->next)) ++n;
  if (n == 0 || n > p.available()) return 0;
  std::uint16_t first = 0;
  try {
    SYSEX_BLOCK* prev = nullptr;
    for (const SYSEX_BLOCK* src = p.get(ref); src; src = p.get(src->next)) {
      const std::uint16_t copy = p.take();
      SYSEX_BLOCK& b = p.slots[copy - 1u].block;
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
    const std::size_t count = std::min<std::size_t>(b->count, SYSEX_BLOCK_DATA);
    out.insert(out.end(), b->data, b->data + count);
  }
  return out;
}

std::size_t sysex_blocks_in_use() { return pool().in_use; }

bool write_track_image(std::span<const EVENT> events, const PutBytes& put) {
  // Runs of events go out as they are, each 0xF0 event on its own.
  const EVENT* run = events.data();
  const EVENT* const end = run + events.size();
  for (const EVENT* e = run; e != end; ++e) {
    if (!e->is_sysex()) continue;
    EVENT bare = *e;
    bare.set_sysex_ref(0);
    if (!put(run, static_cast<std::size_t>(e - run) * sizeof(EVENT)) || !put(&bare, sizeof bare)) return false;
    run = e + 1;
  }
  if (!put(run, static_cast<std::size_t>(end - run) * sizeof(EVENT))) return false;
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

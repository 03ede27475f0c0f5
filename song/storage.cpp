#include "song/storage.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "song/host.h"
#include "song/sysex.h"
#include "song/timebase.h"

namespace orv {

bool single_track_index_set = false;

namespace {

// Consistency reports name this module by its historical name, which the
// messages of the program have always shown.
constexpr const char* kModule = "edit";

// Fixed line numbers of the consistency reports of this module.
constexpr int kLineNullArray = 312;
constexpr int kLineMergeTrackEnd = 366;
constexpr int kLineMergeListEnd = 370;
constexpr int kLineMergeOverrun = 414;
constexpr int kLinePunchTrackEnd = 428;
constexpr int kLinePunchListEnd = 432;
constexpr int kLineTrackLength = 566;

bool ends_with_data_end(std::span<const EVENT> events) {
  return !events.empty() && events.back().is_end();
}

enum class Pairing { FirstNoteOff, Nested };

// The note-off that ends `note_on`, searched up to the DATA_END.
const EVENT* note_off_for(const EVENT* note_on, Pairing pairing) {
  if (!note_on || !note_on->is_note_on()) return nullptr;
  const std::uint8_t channel = note_on->channel();
  const std::uint8_t note = note_on->note();
  int open = 0;
  for (const EVENT* e = note_on + 1; !e->is_end(); ++e) {
    if (e->note() != note || e->channel() != channel) continue;
    if (e->is_note_off()) {
      if (open == 0) return e;
      --open;
    } else if (pairing == Pairing::Nested && e->is_note_on() && e->status == note_on->status) {
      ++open;
    }
  }
  return nullptr;
}

EVENT* note_off_for(EVENT* note_on, Pairing pairing) {
  return const_cast<EVENT*>(note_off_for(static_cast<const EVENT*>(note_on), pairing));
}

// A block with room for `count` events, or nothing (reported).
std::optional<std::vector<EVENT>> allocate_events(std::size_t count) {
  try {
    std::vector<EVENT> block;
    block.reserve(count);
    return block;
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return std::nullopt;
  }
}

// Merges a and b, each ending with its DATA_END, into `out`, which has room
// for both. On equal times the event of b goes first.
bool merge_into(std::span<const EVENT> a, std::span<const EVENT> b, std::vector<EVENT>& out) {
  const std::size_t room = a.size() + b.size();
  std::size_t i = 0, j = 0;
  while (out.size() < room) {
    if (b[j].is_end()) {
      out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
      return true;
    }
    if (a[i].is_end()) {
      out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
      return true;
    }
    out.push_back(b[j].time <= a[i].time ? b[j++] : a[i++]);
  }
  internal_error(kModule, kLineMergeOverrun);
  return false;
}

// Marks for removal every event before the DATA_END that `drop` chooses by
// its time, except note-offs; a marked note-on marks its partner too.
template <typename Drop>
void mark_notes(std::span<EVENT> events, Drop drop) {
  for (EVENT* e = events.data(); !e->is_end(); ++e) {
    if (is_marked_for_removal(*e) || e->is_note_off() || !drop(ticks_t{e->time})) continue;
    if (EVENT* off = note_off_for(e, Pairing::Nested)) mark_for_removal(*off);
    mark_for_removal(*e);
  }
}

// Moves the events marked for removal behind the others, keeping the order
// of both, and returns how many are kept.
std::size_t sort_out_marked(std::span<EVENT> events) {
  const auto dropped = std::stable_partition(events.begin(), events.end(), [](const EVENT& e) {
    return !is_marked_for_removal(e);
  });
  return static_cast<std::size_t>(dropped - events.begin());
}

// Marks every event with from <= time <= to that `match` chooses, frees the
// chains of those that are system exclusive, and compacts the track.
template <typename Match>
int delete_in_range(int trk, ticks_t from, ticks_t to, Match match) {
  mark_song_changed();
  std::vector<EVENT>& events = patinfo[trk].events;
  for (std::size_t i = find_index_at_time(events.data(), patinfo[trk].num_events(), from);
       !events[i].is_end() && events[i].time <= to; ++i) {
    EVENT& e = events[i];
    if (!match(e)) continue;
    if (e.is_sysex()) sysex_free(e.sysex_ref());
    mark_for_removal(e);
  }
  events.resize(sort_out_marked(events));
  return 1;
}

void erase_event(std::vector<EVENT>& events, const EVENT* e) {
  events.erase(events.begin() + (e - events.data()));
}

bool is_in_track(const std::vector<EVENT>& events, const EVENT* e) {
  const std::less<const EVENT*> before;
  return e && !before(e, events.data()) && before(e, events.data() + events.size());
}

// An event's place in the order: its time, then where it stood. The keys
// are unique, so any sort of them is stable for the events.
struct SortKey {
  ticks_t time;
  std::uint32_t index;
  friend bool operator<(const SortKey& a, const SortKey& b) {
    return a.time < b.time || (a.time == b.time && a.index < b.index);
  }
};

// Working memory of the sort, kept from sort to sort: long tracks would
// otherwise take fresh pages from the system (and give them back) at
// every sort.
struct SortScratch {
  std::vector<SortKey> keys, spare;
  std::vector<EVENT> ordered;
};

// Orders keys that stand in the order of their indexes by time, keeping
// that order on equal times: three counting passes over 11 bits of the
// time each, so the cost grows with the count alone. `spare` is room to
// pass the keys through.
void radix_order(std::vector<SortKey>& keys, std::vector<SortKey>& spare) {
  constexpr unsigned kBits = 11, kDigits = 1u << kBits;
  spare.resize(keys.size());
  for (unsigned shift = 0; shift < 32; shift += kBits) {
    std::array<std::size_t, kDigits + 1> start{};
    for (const SortKey& k : keys) ++start[((k.time >> shift) & (kDigits - 1)) + 1];
    if (std::find(start.begin(), start.end(), keys.size()) != start.end()) continue;  // one digit for all
    for (unsigned d = 1; d <= kDigits; ++d) start[d] += start[d - 1];
    for (const SortKey& k : keys) spare[start[(k.time >> shift) & (kDigits - 1)]++] = k;
    keys.swap(spare);
  }
}

// Says, key by key from the last, whether a key is no later than every
// key after it.
struct Settles {
  ticks_t earliest_after = std::numeric_limits<ticks_t>::max();
  bool operator()(const SortKey& k) {
    if (k.time > earliest_after) return false;
    earliest_after = k.time;
    return true;
  }
};

// Orders the keys. Those no later than every key after them are in order
// already; the rest (in a track, mostly note-offs placed early) are ordered
// the same way and merged in. When the rest is the larger part, a radix
// sort does it, so the worst case stays linear.
void order_keys(std::vector<SortKey>& keys, std::vector<SortKey>& spare) {
  if (std::is_sorted(keys.begin(), keys.end())) return;
  Settles counting;
  std::size_t rest_count = 0;
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) rest_count += counting(*k) ? 0 : 1;
  if (rest_count * 2 > keys.size()) {
    radix_order(keys, spare);
    return;
  }
  std::vector<SortKey> settled, rest;
  settled.reserve(keys.size() - rest_count);
  rest.reserve(rest_count);
  Settles splitting;
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) (splitting(*k) ? settled : rest).push_back(*k);
  std::reverse(settled.begin(), settled.end());
  std::reverse(rest.begin(), rest.end());
  order_keys(rest, spare);
  std::merge(settled.begin(), settled.end(), rest.begin(), rest.end(), keys.begin());
}

// A stable sort by time. Without memory for the keys, the library's stable
// sort does it, which gets by without.
void order_by_time(std::span<EVENT> events) {
  const auto by_time = [](const EVENT& x, const EVENT& y) { return x.time < y.time; };
  if (std::is_sorted(events.begin(), events.end(), by_time)) return;
  try {
    thread_local SortScratch s;
    s.keys.resize(events.size());
    for (std::uint32_t i = 0; i < s.keys.size(); ++i) s.keys[i] = {events[i].time, i};
    order_keys(s.keys, s.spare);
    s.ordered.resize(events.size());
    for (std::size_t i = 0; i < s.keys.size(); ++i) s.ordered[i] = events[s.keys[i].index];
    std::copy(s.ordered.begin(), s.ordered.end(), events.begin());
  } catch (const std::bad_alloc&) {
    std::stable_sort(events.begin(), events.end(), by_time);
  }
}

}  // namespace

std::uint32_t find_index_at_time(const EVENT* events, std::uint32_t count, ticks_t t) {
  if (!events) {
    assertion_failed("event != 0", kModule, kLineNullArray);
    return 0;
  }
  if (count == 0) return 0;
  // The DATA_END is last, so the answer lies among the events before it or
  // is the DATA_END itself.
  const EVENT* found =
      std::partition_point(events, events + count - 1, [t](const EVENT& e) { return e.time < t; });
  return static_cast<std::uint32_t>(found - events);
}

void set_play_indices() {
  if (single_track_index_set) return;
  for (int k = 0; k < MAXTRACKS; ++k)
    curevent[k] = find_index_at_time(patinfo[k].begaddr(), patinfo[k].num_events(), curtime);
}

void reset_play_indices() {
  single_track_index_set = false;
  set_play_indices();
}

const EVENT* next_event(const EVENT* e) {
  if (!e || e->is_end()) return nullptr;
  ++e;
  return e->is_end() ? nullptr : e;
}

EVENT* next_event(EVENT* e) {
  return const_cast<EVENT*>(next_event(static_cast<const EVENT*>(e)));
}

const EVENT* next_selected_event(const EVENT* e) {
  const EditScope& scope = edit_scope();
  for (; e && !e->is_end(); ++e) {
    if (!is_marked_for_removal(*e) && scope.event_in_marked_region(*e) &&
        scope.event_passes_filter(e))
      return e;
  }
  return nullptr;
}

EVENT* next_selected_event(EVENT* e) {
  return const_cast<EVENT*>(next_selected_event(static_cast<const EVENT*>(e)));
}

EVENT* next_note_on(EVENT* e) {
  for (; e && !e->is_end(); ++e)
    if (e->is_note_on()) return e;
  return nullptr;
}

EVENT* find_note_off(EVENT* note_on) { return note_off_for(note_on, Pairing::FirstNoteOff); }
const EVENT* find_note_off(const EVENT* note_on) {
  return note_off_for(note_on, Pairing::FirstNoteOff);
}
EVENT* note_partner(EVENT* note_on) { return note_off_for(note_on, Pairing::Nested); }

std::int32_t note_duration(const EVENT* note_on) {
  const EVENT* off = note_off_for(note_on, Pairing::Nested);
  if (!off) return -1;
  return static_cast<std::int32_t>(off->time - note_on->time);
}

int insert_event(int trk, const EVENT& e, ticks_t duration) {
  PATINFO& track = patinfo[trk];
  const bool note = e.is_note_on();
  if (track.num_events() + (note ? 2u : 1u) > MAXEVENTS) {
    message_box(MSG_TOO_MANY_EVENTS);
    return 0;
  }
  std::array<EVENT, 3> list = {e, EVENT{}, EVENT{}};
  std::size_t listed = 2;
  if (note) {
    // The note-off never wraps round to before its note-on.
    constexpr ticks_t latest = std::numeric_limits<ticks_t>::max();
    list[1] = e;
    list[1].time = e.time > latest - duration ? latest : e.time + duration;
    list[1].data2 = 0;
    listed = 3;
  }
  std::optional<std::vector<EVENT>> merged =
      merge_events(track.events, std::span(list.data(), listed));
  if (!merged) return 0;
  track.events = std::move(*merged);
  mark_song_changed();
  update_end_marker(trk);
  return 1;
}

void delete_event(int trk, EVENT* e) {
  std::vector<EVENT>& events = patinfo[trk].events;
  if (!is_in_track(events, e) || e->is_end()) return;
  mark_song_changed();
  if (e->is_sysex()) sysex_free(e->sysex_ref());
  // The partner lies after e, so erasing it first leaves e where it is.
  if (const EVENT* off = note_off_for(e, Pairing::Nested)) erase_event(events, off);
  erase_event(events, e);
}

int delete_kind_in_range(std::uint8_t kind, int channel, int trk, ticks_t from, ticks_t to) {
  return delete_in_range(trk, from, to, [&](const EVENT& e) {
    return e.kind() == (kind & 0xF0) && e.channel() == channel;
  });
}

int delete_controller_in_range(int controller, int channel, int trk, ticks_t from, ticks_t to) {
  return delete_in_range(trk, from, to, [&](const EVENT& e) {
    return e.is_controller() && e.channel() == channel && e.controller() == controller;
  });
}

std::optional<std::vector<EVENT>> merge_events(std::span<const EVENT> track,
                                               std::span<const EVENT> list) {
  if (!ends_with_data_end(track)) {
    internal_error(kModule, kLineMergeTrackEnd);
    return std::nullopt;
  }
  if (!ends_with_data_end(list)) {
    internal_error(kModule, kLineMergeListEnd);
    return std::nullopt;
  }
  std::optional<std::vector<EVENT>> merged = allocate_events(track.size() + list.size());
  if (merged && !merge_into(track, list, *merged)) merged.reset();
  return merged;
}

std::optional<std::vector<EVENT>> merge_punch(std::span<const EVENT> track,
                                              std::span<const EVENT> list, ticks_t in,
                                              ticks_t out) {
  if (!ends_with_data_end(track)) {
    internal_error(kModule, kLinePunchTrackEnd);
    return std::nullopt;
  }
  if (!ends_with_data_end(list)) {
    internal_error(kModule, kLinePunchListEnd);
    return std::nullopt;
  }
  // The marks go on working copies, so that a failure leaves both inputs
  // as they were.
  std::vector<EVENT> a, b, merged;
  try {
    a.assign(track.begin(), track.end());
    b.assign(list.begin(), list.end());
    merged.reserve(a.size() + b.size());
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return std::nullopt;
  }
  const std::size_t kept_a = sort_out_punched(a, PunchSide::Track, in, out);
  const std::size_t kept_b = sort_out_punched(b, PunchSide::Take, in, out);
  if (!merge_into(std::span(a).first(kept_a), std::span(b).first(kept_b), merged))
    return std::nullopt;
  free_dropped_chains(std::span(a).subspan(kept_a));
  free_dropped_chains(std::span(b).subspan(kept_b));
  return merged;
}

std::size_t sort_out_punched(std::span<EVENT> events, PunchSide side, ticks_t in, ticks_t out) {
  if (side == PunchSide::Track)
    mark_notes(events, [in, out](ticks_t t) { return in <= t && t <= out; });
  else
    mark_notes(events, [in, out](ticks_t t) { return t < in || t > out; });
  return sort_out_marked(events);
}

void free_dropped_chains(std::span<const EVENT> dropped) {
  for (const EVENT& e : dropped)
    if ((e.status | REMOVAL_BIT) == SYSEX) sysex_free(e.sysex_ref());
}

void copy_events(EVENT* dest, const EVENT* src, std::uint32_t count) {
  if (count) std::memmove(dest, src, std::size_t{count} * sizeof(EVENT));
}

void sort_events(std::span<EVENT> events) {
  order_by_time(events);
  pair_note_velocities(events);
}

void pair_note_velocities(std::span<EVENT> events) {
  // At one tick, a note-off and a note-on of the same note sound as a
  // repeated note only if the note-on comes first. Such a pair has the
  // same status, time and note, the first six bytes of both events, which
  // are rarely the same: four events at a time, as whole words in a vector
  // (the compiler's vector extension), are passed over while no two
  // neighbours among them share those bytes.
  static_assert(offsetof(EVENT, data1) + 1 == 6 && sizeof(EVENT) == sizeof(std::uint64_t));
  using Words = std::uint64_t __attribute__((vector_size(2 * sizeof(EVENT))));
  constexpr std::uint8_t kSameBytes[sizeof(EVENT)] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
  std::uint64_t same;
  std::memcpy(&same, kSameBytes, sizeof same);
  const std::size_t n = events.size();
  std::size_t i = 0;
  while (i + 1 < n) {
    if (i + 5 <= n) {
      Words a, b, c, d;
      std::memcpy(&a, &events[i], sizeof a);
      std::memcpy(&b, &events[i + 1], sizeof b);
      std::memcpy(&c, &events[i + 2], sizeof c);
      std::memcpy(&d, &events[i + 3], sizeof d);
      const Words ab = (a ^ b) & same, cd = (c ^ d) & same;
      if ((ab[0] != 0) & (ab[1] != 0) & (cd[0] != 0) & (cd[1] != 0)) {
        i += 4;
        continue;
      }
    }
    EVENT& x = events[i];
    EVENT& y = events[i + 1];
    if (std::memcmp(&x, &y, 6) == 0 && x.data2 == 0 && x.kind() == 0x90) {
      x.data2 = y.data2;
      y.data2 = 0;
      i += 2;
    } else {
      ++i;
    }
  }
}

void sort_track(int trk) {
  WaitCursor wait;
  mark_song_changed();
  std::vector<EVENT>& events = patinfo[trk].events;

  // The end marker is taken out, the rest ordered, and the marker put back
  // last: its time is set below from the last event.
  const auto end = std::find_if(events.begin(), events.end(),
                                [](const EVENT& e) { return e.is_end(); });
  const bool has_end = end != events.end();
  const EVENT end_marker = has_end ? *end : EVENT{};
  std::erase_if(events, [](const EVENT& e) { return e.is_end(); });
  sort_events(events);
  if (has_end) events.push_back(end_marker);  // within the old capacity
  update_end_marker(trk);
}

void update_end_marker(int trk) {
  std::vector<EVENT>& events = patinfo[trk].events;
  if (events.size() < 2 || !events.back().is_end()) return;
  BarBeatTick at = time_to_bbt(events[events.size() - 2].time);
  if (at.beat != 1 || at.tick != 0) at = {at.bar + 1, 1, 0};
  const ticks_t length = bbt_to_time(at);
  if (events.back().time == length) return;
  events.back().time = length;
  mark_song_changed();
}

ticks_t track_length(int trk) {
  const PATINFO& track = patinfo[trk];
  if (!track.last().is_end())
    assertion_failed("patinfo[trk].begaddr[patinfo[trk].num_events-1].status == DATA_END",
                     kModule, kLineTrackLength);
  return track.last().time;
}

std::size_t next_sysex(std::span<const EVENT> events, std::size_t from) {
  // Eight statuses at a time, in four vectors (the compiler's vector
  // extension) of two events each: XOR with SYSEX leaves a status byte 0
  // only for a system exclusive event, and the other bytes are set to
  // 0xFF, so a byte that compares equal to 0 is one.
  using Bytes = std::uint8_t __attribute__((vector_size(2 * sizeof(EVENT))));
  static_assert(offsetof(EVENT, status) == 0);
  constexpr Bytes kSysex = {SYSEX, 0, 0, 0, 0, 0, 0, 0, SYSEX, 0, 0, 0, 0, 0, 0, 0};
  constexpr Bytes kOthers = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const std::size_t n = events.size();
  std::size_t i = from;
  for (; i + 8 <= n; i += 8) {
    Bytes a, b, c, d;
    std::memcpy(&a, &events[i], sizeof a);
    std::memcpy(&b, &events[i + 2], sizeof b);
    std::memcpy(&c, &events[i + 4], sizeof c);
    std::memcpy(&d, &events[i + 6], sizeof d);
    const auto found = (((a ^ kSysex) | kOthers) == 0) | (((b ^ kSysex) | kOthers) == 0) |
                       (((c ^ kSysex) | kOthers) == 0) | (((d ^ kSysex) | kOthers) == 0);
    std::uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    if ((halves[0] | halves[1]) != 0) break;
  }
  for (; i < n; ++i)
    if (events[i].is_sysex()) return i;
  return n;
}

void free_sysex_chains(std::span<EVENT> events) {
  for (EVENT& e : events)
    if (e.is_sysex()) {
      sysex_free(e.sysex_ref());
      e.set_sysex_ref(0);
    }
}

void clear_track(int trk) {
  mark_song_changed();
  std::vector<EVENT>& events = patinfo[trk].events;
  free_sysex_chains(events);
  // Release the block; should even one event not be had, keep the old one.
  try {
    std::vector<EVENT>(1).swap(events);
  } catch (const std::bad_alloc&) {
    events.assign(1, EVENT{});
  }
  curevent[trk] = 0;
  trkinfo[trk].trkstatus = TRK_PLAY;
  for (le_u16& link : trkinfo[trk].links) link = 0;
}

std::int32_t linear_value(ticks_t t1, ticks_t t2, std::int32_t v1, std::int32_t v2, ticks_t t) {
  if (t2 == t1) return v1;
  const std::int64_t elapsed = std::int64_t{t} - t1;
  const std::int64_t span = std::int64_t{t2} - t1;
  if (v2 < v1) return static_cast<std::int32_t>(v1 - (std::int64_t{v1} - v2) * elapsed / span);
  return static_cast<std::int32_t>(v1 + (std::int64_t{v2} - v1) * elapsed / span);
}

}  // namespace orv

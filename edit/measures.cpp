#include "edit/measures.h"

#include <algorithm>
#include <array>
#include <vector>

#include "edit/cutpaste.h"
#include "edit/region.h"
#include "edit/undo.h"
#include "song/host.h"
#include "song/storage.h"
#include "song/timebase.h"

namespace orv {
namespace {

constexpr std::uint32_t MOST_MEASURES = 999;

// The index of the first event at or after `t` in track `trk`.
std::size_t index_at(int trk, ticks_t t) {
  return find_index_at_time(patinfo[trk].begaddr(), patinfo[trk].num_events(), t);
}

// Whether moving the events of `trk` from `from` on by `amount` keeps
// every time within 0 .. MAX_TICKS. The events from `from` on lie between
// the first and the last of them, so those two decide.
bool stays_in_range(int trk, std::int64_t amount, ticks_t from) {
  const std::vector<EVENT>& events = patinfo[trk].events;
  const std::size_t end = events.size() - 1;
  const std::size_t first = index_at(trk, from);
  if (first >= end) return true;
  const std::int64_t earliest = std::int64_t{events[first].time} + amount;
  const std::int64_t latest = std::int64_t{events[end - 1].time} + amount;
  return earliest >= 0 && latest <= std::int64_t{MAX_TICKS};
}

// The same for every selected track; "Out of Range." when one would not.
bool shift_allowed(std::int64_t amount, ticks_t from) {
  for (int trk = 0; trk < MAXTRACKS; ++trk) {
    if (is_track_selected(trk) && !stays_in_range(trk, amount, from)) {
      message_box(MSG_OUT_OF_RANGE);
      return false;
    }
  }
  return true;
}

// Room for the events that stay where they are while others move past
// them, kept from one track to the next.
std::vector<EVENT>& staying_scratch() {
  thread_local std::vector<EVENT> staying;
  return staying;
}

// One track of shift_events. From `from` on, each note-on joins the ones
// of its channel and note waiting for a note-off, and each note-off goes
// with one of them if any waits: that is the note-off a search note-on by
// note-on would have given it (taking the first later note-off that no
// earlier note-on took), found in one pass whatever the notes' lengths.
// Events that move are moved and packed in place; those that stay (the
// note-offs no moving note-on took, and, when moving back, the earlier
// events the moved ones land among) are set aside and merged back. On
// equal times the merge keeps the order the events had in the track,
// which is Sort track's order: moved events first when moving later (they
// came from earlier), staying ones first when moving back. The pass is
// written without branches on what an event is, since in a track that
// comes at random.
void shift_track(int trk, std::int64_t amount, ticks_t from) {
  std::vector<EVENT>& events = patinfo[trk].events;
  const std::size_t end = events.size() - 1;  // the DATA_END
  const std::size_t first = index_at(trk, from);
  if (first >= end) return;
  const std::size_t low = amount < 0 ? index_at(trk, static_cast<ticks_t>(std::max<std::int64_t>(from + amount, 0))) : first;
  std::vector<EVENT>& staying = staying_scratch();
  staying.resize(end - low);
  std::copy(events.begin() + static_cast<std::ptrdiff_t>(low), events.begin() + static_cast<std::ptrdiff_t>(first),
            staying.begin());
  std::size_t stay = first - low, packed = low;
  const auto by = static_cast<ticks_t>(amount);  // modulo 2^32, as the times' sum is in range
  std::array<std::uint32_t, 16 * 128> waiting{};
  for (std::size_t i = first; i < end; ++i) {
    EVENT e = events[i];
    const unsigned kind = e.status & 0xF0u;
    const unsigned note = unsigned{kind == 0x90};
    const unsigned off = unsigned{kind == 0x80} | (note & unsigned{e.data2 == 0});
    const unsigned on = note & unsigned{e.data2 != 0};
    std::uint32_t& notes = waiting[std::size_t{e.status & 0x0Fu} * 128 + (e.data1 & 0x7Fu)];
    const unsigned taken = off & unsigned{notes != 0};
    notes = notes + on - taken;
    const unsigned moves = (off ^ 1u) | taken;
    e.time = static_cast<ticks_t>(e.time + by * moves);
    events[packed] = e;
    staying[stay] = e;
    packed += moves;
    stay += moves ^ 1u;
  }
  // The staying events go back from the last: the moved events after each
  // move up behind it in one block.
  const bool moved_first_on_ties = amount > 0;
  const auto time_less = [](const EVENT& x, const EVENT& y) { return x.time < y.time; };
  std::size_t out = end, moved = packed;
  while (stay > 0) {
    const EVENT& s = staying[--stay];
    const auto begin = events.begin() + static_cast<std::ptrdiff_t>(low);
    const auto top = events.begin() + static_cast<std::ptrdiff_t>(moved);
    const auto after = moved_first_on_ties ? std::upper_bound(begin, top, s, time_less)
                                           : std::lower_bound(begin, top, s, time_less);
    std::copy_backward(after, top, events.begin() + static_cast<std::ptrdiff_t>(out));
    out -= static_cast<std::size_t>(top - after);
    moved = static_cast<std::size_t>(after - events.begin());
    events[--out] = s;
  }
  pair_note_velocities({events.data(), end});
  update_end_marker(trk);
}

// Measures bar .. bar + count - 1 marked alone; "Out of Range." for a bar
// or a count outside 1..999.
bool mark_measures(const MeasureOptions& options) {
  if (!options.bar) return true;
  const std::uint32_t bar = *options.bar;
  if (bar < 1 || bar > MOST_MEASURES || options.count < 1 || options.count > MOST_MEASURES) {
    message_box(MSG_OUT_OF_RANGE);
    return false;
  }
  clear_regions();
  add_region(bar_start(bar), bar_start(bar + options.count) - 1);
  return true;
}

// The marked span's length, both ends included, in 32 bits: the whole
// song (nothing marked) wraps to 0.
ticks_t marked_length() { return static_cast<ticks_t>(marked_end() - marked_start() + 1); }

}  // namespace

int shift_events(std::int64_t amount, ticks_t from) {
  if (amount == 0) return 1;
  if (!shift_allowed(amount, from)) return 0;
  for (int trk = 0; trk < MAXTRACKS; ++trk) {
    if (!is_track_selected(trk)) continue;
    mark_song_changed();
    shift_track(trk, amount, from);
  }
  return 1;
}

int insert_measures(const MeasureOptions& options) {
  if (!mark_measures(options)) return 0;
  const ticks_t length = marked_length();
  const ticks_t from = marked_start();
  if (length == 0) return 1;
  if (!shift_allowed(length, from)) return 0;
  save_undo("Insert");
  return shift_events(length, from);
}

int delete_measures(const MeasureOptions& options) {
  if (!mark_measures(options)) return 0;
  if (region_count() > 1) {
    message_box(MSG_HOLE_NEEDS_ONE_REGION);
    return 0;
  }
  const ticks_t length = marked_length();
  const ticks_t end = marked_end();
  if (!remove_marked(Hole::Leave, Clip::Skip, [] { save_undo("Delete"); })) return 0;
  if (end == MAX_TICKS) return 1;
  return shift_events(-std::int64_t{length}, end + 1);
}

}  // namespace orv

#include "edit/cutpaste.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "edit/region.h"
#include "edit/scope.h"
#include "song/host.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "song/timebase.h"

namespace orv {
namespace {

constexpr const char* kNothingCopied = "Warning, nothing was copied.           Check the Event Filter for proper setting. ";

std::array<std::vector<EVENT>, MAXTRACKS> clipboard;

// The lowest and highest index an operation marked for removal, so that
// unmarking touches only that range.
struct MarkedRange {
  std::size_t low = std::numeric_limits<std::size_t>::max();
  std::size_t high = 0;
  void mark(std::vector<EVENT>& events, EVENT& e) {
    const auto i = static_cast<std::size_t>(&e - events.data());
    low = std::min(low, i);
    high = std::max(high, i);
    mark_for_removal(e);
  }
  bool empty() const { return low > high; }
  void unmark_all(std::vector<EVENT>& events) const {
    for (std::size_t i = low; i <= high && i < events.size(); ++i) unmark(events[i]);
  }
};

std::size_t marked_span_size(const std::vector<EVENT>& events) {
  std::size_t n = 0;
  for (const IndexSpan& s : marked_spans(events)) n += s.last - s.first;
  return n;
}

// The marked events of one track, each note-on followed by its note-off,
// in the order the walk meets them; the note-offs taken are left marked in
// `taken`. Throws std::bad_alloc.
std::vector<EVENT> take_marked(std::vector<EVENT>& events, MarkedRange& taken) {
  std::vector<EVENT> out;
  out.reserve(marked_span_size(events));
  for_each_marked_event(events, [&](EVENT& e) {
    if (e.is_note_on()) {
      out.push_back(e);
      if (EVENT* off = find_note_off(&e)) {
        out.push_back(*off);
        taken.mark(events, *off);
      }
    } else if (!e.is_note_off()) {
      out.push_back(e);
    }
  });
  return out;
}

// Fills slot k from track k; false (the track as it was) for want of memory.
bool copy_track(int k, ticks_t reference) {
  std::vector<EVENT>& events = patinfo[k].events;
  MarkedRange taken;
  std::vector<EVENT> slot;
  try {
    slot = take_marked(events, taken);
  } catch (const std::bad_alloc&) {
    taken.unmark_all(events);
    return false;
  }
  taken.unmark_all(events);
  for (EVENT& e : slot) {
    e.time = e.time - reference;
    if (e.is_sysex()) e.set_sysex_ref(sysex_duplicate(e.sysex_ref()));
  }
  sort_events(slot);
  clipboard[k] = std::move(slot);
  return true;
}

int first_selected_track() {
  for (int k = 0; k < MAXTRACKS; ++k)
    if (is_track_selected(k)) return k;
  return -1;
}

// Marks the marked events of the track for removal, each note-on with its
// note-off, and records the range it marked.
MarkedRange mark_for_cut(std::vector<EVENT>& events) {
  MarkedRange marked;
  for_each_marked_event(events, [&](EVENT& e) {
    if (e.is_note_on())
      if (EVENT* off = find_note_off(&e)) marked.mark(events, *off);
    if (!e.is_note_off() && !is_marked_for_removal(e)) marked.mark(events, e);
  });
  return marked;
}

// Drops the events marked for removal (freeing their chains) and, when the
// hole closes, moves the events after `end` back by `length`. Compacts in
// place, so it cannot fail. Starts where the first change is.
void compact_track(std::vector<EVENT>& events, const MarkedRange& marked, bool close, ticks_t end,
                   ticks_t length) {
  std::size_t from = marked.empty() ? events.size() : marked.low;
  if (close)
    from = std::min<std::size_t>(from, find_index_at_time(events.data(), static_cast<std::uint32_t>(events.size()),
                                                          end == SONG_END ? end : end + 1));
  std::size_t kept = from;
  for (std::size_t i = from; i < events.size(); ++i) {
    EVENT e = events[i];
    if (is_marked_for_removal(e)) {
      if ((e.status | REMOVAL_BIT) == SYSEX) sysex_free(e.sysex_ref());
      continue;
    }
    if (close && e.time > end) e.time = e.time - length;
    events[kept++] = e;
  }
  events.resize(kept);
}

bool in_time_order(const std::vector<EVENT>& events) {
  return std::is_sorted(events.begin(), events.end(),
                        [](const EVENT& a, const EVENT& b) { return a.time < b.time; });
}

// ---- paste ------------------------------------------------------------------------------

// One slot going into one track.
struct PasteTarget {
  int slot;
  int track;
  PasteMode mode;
  std::vector<ticks_t> offsets;  // copy k starts at offsets[k]; offsets[repeats] follows the last copy
  std::vector<EVENT> result;     // the new array, allocated before anything changes
  std::vector<std::uint16_t> chains;  // duplicates for the slot's sysex events, copy by copy
};

// The first tick of the bar after `time`, or `time` itself on a bar's
// first tick.
std::uint64_t next_bar_from(std::uint64_t time) {
  const BarBeatTick at = time_to_bbt(static_cast<ticks_t>(time));
  if (at.beat == 1 && at.tick == 0) return time;
  return bar_start(at.bar + 1);
}

// Where each copy starts; nothing when a copy would pass the last tick.
std::optional<std::vector<ticks_t>> copy_offsets(ticks_t time, ticks_t last_relative, int repeats) {
  std::vector<ticks_t> offsets;
  std::uint64_t h = time;
  for (int k = 0; k < repeats; ++k) {
    offsets.push_back(static_cast<ticks_t>(h));
    const std::uint64_t last = h + last_relative;
    if (last > MAX_TICKS) return std::nullopt;
    h = next_bar_from(last);
  }
  offsets.push_back(static_cast<ticks_t>(h));
  return offsets;
}

// The latest time in the track, its DATA_END included.
ticks_t latest_time(const std::vector<EVENT>& events) {
  ticks_t latest = events.back().time;
  if (events.size() > 1) latest = std::max<ticks_t>(latest, events[events.size() - 2].time);
  return latest;
}

void free_chains(const std::vector<PasteTarget>& targets) {
  for (const PasteTarget& t : targets)
    for (std::uint16_t ref : t.chains) sysex_free(ref);
}

// The slot's sysex events get a chain of their own for every copy.
bool duplicate_chains(PasteTarget& target, int repeats) {
  const std::vector<EVENT>& slot = clipboard[target.slot];
  for (int k = 0; k < repeats; ++k) {
    for (const EVENT& e : slot) {
      if (!e.is_sysex()) continue;
      const std::uint16_t copy = sysex_duplicate(e.sysex_ref());
      if (copy == 0 && e.sysex_ref() != 0) return false;
      target.chains.push_back(copy);
    }
  }
  return true;
}

// The placed copies in order, each event moved to its copy's offset.
class PlacedCopies {
 public:
  PlacedCopies(const PasteTarget& target, int repeats)
      : slot_(clipboard[target.slot]), target_(target), repeats_(repeats) {}
  bool done() const { return copy_ == repeats_; }
  ticks_t time() const { return slot_[index_].time + target_.offsets[copy_]; }
  EVENT next() {
    EVENT e = slot_[index_];
    e.time = time();
    if (e.is_sysex()) e.set_sysex_ref(target_.chains[chain_++]);
    if (++index_ == slot_.size()) {
      index_ = 0;
      ++copy_;
    }
    return e;
  }

 private:
  const std::vector<EVENT>& slot_;
  const PasteTarget& target_;
  int repeats_;
  int copy_ = 0;
  std::size_t index_ = 0;
  std::size_t chain_ = 0;
};

// The track's events and the copies merged by time, the track's first on
// equal times, then the end marker at the later of the two ends.
void build_merged(PasteTarget& t, int repeats) {
  const std::vector<EVENT>& events = patinfo[t.track].events;
  PlacedCopies placed(t, repeats);
  ticks_t last_placed = 0;
  std::size_t i = 0;
  const std::size_t before_end = events.size() - 1;
  while (i < before_end || !placed.done()) {
    if (!placed.done() && (i == before_end || placed.time() < events[i].time)) {
      t.result.push_back(placed.next());
      last_placed = t.result.back().time;
    } else {
      t.result.push_back(events[i++]);
    }
  }
  EVENT end = events.back();
  end.time = std::max(ticks_t{end.time}, last_placed);
  t.result.push_back(end);
}

// The track's events before the paste position, each note-on with its
// note-off; the copies; then every other event moved on by the pasted
// length.
void build_inserted(PasteTarget& t, ticks_t time, int repeats) {
  std::vector<EVENT>& events = patinfo[t.track].events;
  const std::size_t before_end = events.size() - 1;
  for (std::size_t i = 0; i < before_end && events[i].time < time; ++i) {
    EVENT& e = events[i];
    if (e.is_note_off() || is_marked_for_removal(e)) continue;
    t.result.push_back(e);
    if (e.is_note_on())
      if (EVENT* off = find_note_off(&e)) {
        t.result.push_back(*off);
        mark_for_removal(*off);
      }
  }
  for (PlacedCopies placed(t, repeats); !placed.done();) t.result.push_back(placed.next());
  const ticks_t length = t.offsets[repeats] - time;
  for (std::size_t i = 0; i < events.size(); ++i) {
    EVENT e = events[i];
    if (is_marked_for_removal(e) || (i < before_end && e.time < time && !e.is_note_off())) continue;
    e.time = e.time + length;
    t.result.push_back(e);
  }
}

}  // namespace

std::span<const EVENT> clipboard_slot(int k) { return clipboard[k]; }

bool clipboard_has_data() {
  return std::any_of(clipboard.begin(), clipboard.end(), [](const std::vector<EVENT>& s) { return !s.empty(); });
}

void clear_clipboard() {
  for (std::vector<EVENT>& slot : clipboard) {
    free_sysex_chains(slot);
    std::vector<EVENT>().swap(slot);
  }
}

int copy_marked() {
  WaitCursor wait;
  const ticks_t reference = marked_start();
  clear_clipboard();
  for (int k = 0; k < MAXTRACKS; ++k) {
    if (!is_track_selected(k)) continue;
    if (!copy_track(k, reference)) {
      out_of_memory();
      return 0;
    }
  }
  if (!clipboard_has_data()) notice_box(kNothingCopied);
  return 1;
}

int remove_marked(Hole hole, Clip clip, const BeforeChange& before_change) {
  const bool close = hole == Hole::Close;
  if (close && region_count() > 1) {
    message_box(MSG_HOLE_NEEDS_ONE_REGION);
    return 0;
  }
  const ticks_t end = marked_end();
  const ticks_t length = end - marked_start() + 1;  // both ends included, modulo 2^32
  if (clip == Clip::Copy && !copy_marked()) return 0;
  if (before_change) before_change();
  mark_song_changed();
  WaitCursor wait;
  for (int k = 0; k < MAXTRACKS; ++k) {
    if (!is_track_selected(k)) continue;
    std::vector<EVENT>& events = patinfo[k].events;
    compact_track(events, mark_for_cut(events), close, end, length);
    // Events the filter kept inside a closed hole stay where they were,
    // so the later ones may now come before them.
    if (close && !in_time_order(events)) sort_track(k);
  }
  return 1;
}

int paste_clipboard(ticks_t time, PasteMode mode, int repeats, const BeforeChange& before_change) {
  WaitCursor wait;
  const auto first_slot = std::find_if(clipboard.begin(), clipboard.end(),
                                       [](const std::vector<EVENT>& s) { return !s.empty(); });
  if (first_slot == clipboard.end()) {
    message_box(MSG_NOTHING_TO_PASTE);
    return 0;
  }
  if (repeats < 1 || repeats > MAXREPEATS) {
    message_box(MSG_OUT_OF_RANGE);
    return 0;
  }
  const int first_track = first_selected_track();
  if (first_track < 0) return 1;

  // Every target is checked and given its array and chains before any
  // track changes.
  std::vector<PasteTarget> targets;
  const int f = static_cast<int>(first_slot - clipboard.begin());
  for (int c = f, d = first_track; c < MAXTRACKS && d < MAXTRACKS; ++c, ++d) {
    const std::vector<EVENT>& slot = clipboard[c];
    if (slot.empty()) continue;
    const std::vector<EVENT>& events = patinfo[d].events;
    PasteTarget t{c, d, time < track_length(d) ? mode : PasteMode::Merge, {}, {}, {}};
    const std::uint64_t count = events.size() + std::uint64_t{slot.size()} * static_cast<std::uint64_t>(repeats);
    if (count > MAXEVENTS) {
      message_box(MSG_TOO_MANY_EVENTS);
      return 0;
    }
    std::optional<std::vector<ticks_t>> offsets = copy_offsets(time, slot.back().time, repeats);
    if (offsets && t.mode == PasteMode::Insert &&
        std::uint64_t{latest_time(events)} + (offsets->back() - time) > MAX_TICKS)
      offsets.reset();
    if (!offsets) {
      message_box(MSG_OUT_OF_RANGE);
      return 0;
    }
    t.offsets = std::move(*offsets);
    targets.push_back(std::move(t));
  }
  try {
    for (PasteTarget& t : targets) t.result.reserve(patinfo[t.track].events.size() + clipboard[t.slot].size() * static_cast<std::size_t>(repeats));
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return 0;
  }
  for (PasteTarget& t : targets) {
    if (!duplicate_chains(t, repeats)) {
      free_chains(targets);
      out_of_memory();
      return 0;
    }
  }

  if (before_change) before_change();
  mark_song_changed();
  for (PasteTarget& t : targets) {
    if (t.mode == PasteMode::Merge) build_merged(t, repeats);
    else build_inserted(t, time, repeats);
    // The track's own events keep their chains in the new array.
    patinfo[t.track].events.swap(t.result);
    std::vector<EVENT>().swap(t.result);
    sort_track(t.track);
  }
  return 1;
}

}  // namespace orv

#include "edit/cutpaste.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <vector>

#include "edit/region.h"
#include "edit/scope.h"
#include "edit/waiting.h"
#include "song/host.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "song/timebase.h"

namespace orv {
namespace {

constexpr const char* kNothingCopied = "Warning, nothing was copied.           Check the Event Filter for proper setting. ";

std::array<std::vector<EVENT>, MAXTRACKS> clipboard;

int first_selected_track() {
  for (int k = 0; k < MAXTRACKS; ++k)
    if (is_track_selected(k)) return k;
  return -1;
}

bool in_time_order(std::span<const EVENT> events) {
  return std::is_sorted(events.begin(), events.end(), [](const EVENT& a, const EVENT& b) { return a.time < b.time; });
}

// ---- what the passes share ----------------------------------------------------------

// Working memory reused from track to track and operation to operation, so
// that a pass that has begun to change a track allocates nothing.
struct Scratch {
  std::vector<std::uint32_t> links;   // per event of a track: waiting note-ons
  std::vector<std::uint32_t> places;  // per event of a track, or of a result
  std::vector<std::uint32_t> keys;    // per event of a result

  // Throws std::bad_alloc.
  void make_room(std::size_t track_events, std::size_t result_events) {
    if (links.size() < track_events + 2) links.resize(track_events + 2);
    if (places.size() < track_events) places.resize(track_events);
    if (keys.size() < result_events) keys.resize(result_events);
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// Events written in time order, where events of one time are put in the
// order of their keys. An event's key is its place in the order a walk
// takes events (2 x its index, and a note-off taken by a note-on right
// after it: 2 x the note-on's index + 1), so the result is a stable sort
// by time of what the walk took.
class TakingOrder {
 public:
  // Writes into `out` and `keys`, which have room for everything put.
  TakingOrder(EVENT* out, std::uint32_t* keys) : out_(out), keys_(keys) {}
  void put(const EVENT& e, std::uint32_t key) {
    std::size_t p = size_++;
    out_[p] = e;
    keys_[p] = key;
    if (p == 0 || out_[p - 1].time != e.time) {
      group_ = p;
      return;
    }
    for (; p > group_ && keys_[p - 1] > key; --p) {
      std::swap(out_[p - 1], out_[p]);
      std::swap(keys_[p - 1], keys_[p]);
    }
  }
  // An event that comes after every one put so far.
  void append(const EVENT& e) {
    out_[size_++] = e;
    group_ = size_;
  }
  std::size_t size() const { return size_; }

 private:
  EVENT* out_;
  std::uint32_t* keys_;
  std::size_t size_ = 0;
  std::size_t group_ = 0;
};

// ---- copy, cut, clear, delete ---------------------------------------------------------

// What a pass over a track does with the events it takes: the marked
// events, and the note-off each marked note-on takes along.
struct Taking {
  std::vector<EVENT>* slot = nullptr;  // they go into this slot, `reference` earlier
  ticks_t reference = 0;
  bool remove = false;       // and leave the track
  bool close = false;        // the events after `end` then move back by `length`
  ticks_t end = 0;
  ticks_t length = 0;
};

// Where the pass over a track begins: at the first marked event, or where
// the events start that move back.
std::size_t first_index(const std::vector<EVENT>& events, const std::vector<IndexSpan>& spans, const Taking& how) {
  std::size_t from = spans.empty() ? events.size() - 1 : spans.front().first;
  if (how.close && how.end != SONG_END)
    from = std::min<std::size_t>(from, find_index_at_time(events.data(), static_cast<std::uint32_t>(events.size()),
                                                          how.end + 1));
  return from;
}

// The most events a pass can take from the track.
std::size_t most_taken(const std::vector<EVENT>& events) {
  const std::vector<IndexSpan> spans = marked_spans(events);
  return spans.empty() ? 0 : events.size() - 1 - spans.front().first;
}

EVENT for_slot(const EVENT& e, const Taking& how) {
  EVENT s = e;
  s.time = e.time - how.reference;
  // A chain the track gives up moves; otherwise the slot gets a duplicate
  // (none when the blocks run out).
  if (s.is_sysex() && !how.remove) s.set_sysex_ref(sysex_duplicate(e.sysex_ref()));
  return s;
}

// Keeps event `e` at `w`, moved back when the hole closes.
void keep(std::vector<EVENT>& events, std::size_t& w, EVENT e, const Taking& how) {
  if (how.close && e.time > how.end) e.time = e.time - how.length;
  events[w++] = e;
}

// The pass in one go from the first marked event, deciding each event when
// it comes: a marked event is taken (a note-on then waits for its
// note-off), a note-off goes to the earliest note-on waiting on its note,
// anything else stays. Taken events reach the slot in time order; the
// track is compacted behind the pass. Only for a filter that judges each
// event by itself.
void take_in_one_pass(std::vector<EVENT>& events, const Taking& how) {
  const std::vector<IndexSpan> spans = marked_spans(events);
  const std::size_t from = first_index(events, spans, how), before_end = events.size() - 1;
  const bool every_event = filter_passes_everything();
  Scratch& s = scratch();
  WaitingNotes waiting(s.links, events.size());
  // The slot was given room for all the pass can take.
  std::optional<TakingOrder> slot;
  if (how.slot) slot.emplace(how.slot->data(), s.keys.data());
  std::size_t w = from;
  const std::size_t spans_end = spans.empty() ? from : spans.back().last;
  auto span = spans.begin();
  std::size_t i = from;
  // Up to the last span, then while note-ons wait for their note-offs.
  for (; i < before_end && (i < spans_end || !waiting.empty()); ++i) {
    if (span != spans.end() && i == span->last) ++span;
    const EVENT& e = events[i];
    const bool in_span = span != spans.end() && i >= span->first;
    const bool selected = in_span && (every_event || event_passes_filter(&e));
    const std::int64_t key = waiting.step(e, i, selected);
    if (key < 0) {
      if (how.remove) keep(events, w, e, how);
    } else if (slot) {
      slot->put(for_slot(e, how), static_cast<std::uint32_t>(key));
    } else if (how.remove && e.is_sysex()) {
      sysex_free(e.sysex_ref());
    }
  }
  if (slot) how.slot->resize(slot->size());
  if (!how.remove) return;
  if (how.close) {
    for (; i < events.size(); ++i) keep(events, w, events[i], how);
  } else {
    copy_events(events.data() + w, events.data() + i, static_cast<std::uint32_t>(events.size() - i));
    w += events.size() - i;
  }
  events.resize(w);
}

// The same, step by step as the walk over the marked events goes, for a
// filter that judges notes by their note-offs: it then sees the marks of
// the note-offs already taken.
void take_step_by_step(std::vector<EVENT>& events, const Taking& how) {
  MarkedRange marks;
  std::vector<EVENT>* slot = how.slot;
  if (slot) slot->clear();  // keeps the room made for it
  for_each_marked_taking_note_offs(events, marks, [&](EVENT& e, EVENT* off) {
    if (slot) {
      // In the order taken, which sort_events below turns into time order.
      slot->push_back(for_slot(e, how));
      if (off) slot->push_back(for_slot(*off, how));
    }
    if (how.remove) marks.mark(events, e);
  });
  if (!how.remove) {
    marks.unmark_all(events);
  } else {
    std::size_t w = 0;
    for (const EVENT& e : events) {
      if (!is_marked_for_removal(e)) {
        keep(events, w, e, how);
      } else if ((e.status | REMOVAL_BIT) == SYSEX && !slot) {
        sysex_free(e.sysex_ref());
      }
    }
    events.resize(w);
  }
  if (slot) sort_events(*slot);
}

void take_from_track(int k, const Taking& how) {
  std::vector<EVENT>& events = patinfo[k].events;
  if (filter_reads_other_events()) {
    take_step_by_step(events, how);
  } else {
    take_in_one_pass(events, how);
    if (how.slot) pair_note_velocities(*how.slot);  // the rest of the slot's sort
  }
  // Events the filter kept inside a closed hole stay where they were, so
  // the later ones may now come before them.
  if (how.close && !in_time_order(events)) sort_track(k);
}

// Empty slots with room for what the selected tracks can give, and the
// working memory for it; false (the clipboard empty) for want of memory.
bool make_slots() {
  // The slots keep their room from the last copy: most copies are alike.
  for (std::vector<EVENT>& slot : clipboard) {
    free_sysex_chains(slot);
    slot.clear();
  }
  try {
    std::size_t longest = 0, most = 0;
    for (int k = 0; k < MAXTRACKS; ++k) {
      if (!is_track_selected(k)) continue;
      const std::size_t taken = most_taken(patinfo[k].events);
      clipboard[k].resize(taken);  // room to write into; cut to what is taken
      longest = std::max<std::size_t>(longest, patinfo[k].num_events());
      most = std::max(most, taken);
    }
    scratch().make_room(longest, most);
  } catch (const std::bad_alloc&) {
    clear_clipboard();
    return false;
  }
  return true;
}

// Gives back the room slots did not use, when it is much.
void trim_slots() {
  constexpr std::size_t kSmall = 4096;
  for (std::vector<EVENT>& slot : clipboard) {
    if (slot.capacity() <= 2 * slot.size() + kSmall) continue;
    try {
      slot.shrink_to_fit();
    } catch (const std::bad_alloc&) {
    }
  }
}

// ---- paste --------------------------------------------------------------------------

// One slot going into one track.
struct PasteTarget {
  int slot;
  int track;
  PasteMode mode;
  std::vector<ticks_t> offsets;       // copy k starts at offsets[k]; offsets[repeats] follows the last copy
  std::vector<EVENT> result;          // insert: the new array, allocated before anything changes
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

// A cursor over the placed copies, event by event: the slot's events at
// each copy's offset, with the chains made for them.
class PlacedCopies {
 public:
  // At the first event, or past the last one (`at_end`), from where it
  // steps back.
  PlacedCopies(const PasteTarget& target, int repeats, bool at_end = false)
      : slot_(clipboard[target.slot]), target_(target), repeats_(repeats) {
    if (at_end) {
      copy_ = repeats;
      chain_ = target.chains.size();
    }
  }
  std::size_t size() const { return slot_.size() * static_cast<std::size_t>(repeats_); }
  bool at_end() const { return copy_ == repeats_; }
  bool at_start() const { return copy_ == 0 && index_ == 0; }
  ticks_t time() const { return slot_[index_].time + target_.offsets[static_cast<std::size_t>(copy_)]; }
  // The event at the cursor, then a step forward.
  EVENT take() {
    const EVENT e = current();
    if (e.is_sysex()) ++chain_;
    if (++index_ == slot_.size()) {
      index_ = 0;
      ++copy_;
    }
    return e;
  }
  // A step back, then the event there.
  EVENT take_back() {
    if (index_ == 0) {
      index_ = slot_.size();
      --copy_;
    }
    --index_;
    if (slot_[index_].is_sysex()) --chain_;
    return current();
  }
  // The time of the event before the cursor.
  ticks_t time_before() const {
    return index_ == 0 ? slot_.back().time + target_.offsets[static_cast<std::size_t>(copy_ - 1)]
                       : slot_[index_ - 1].time + target_.offsets[static_cast<std::size_t>(copy_)];
  }

 private:
  EVENT current() const {
    EVENT e = slot_[index_];
    e.time = e.time + target_.offsets[static_cast<std::size_t>(copy_)];
    if (e.is_sysex()) e.set_sysex_ref(target_.chains[chain_]);
    return e;
  }

  const std::vector<EVENT>& slot_;
  const PasteTarget& target_;
  int repeats_;
  int copy_ = 0;
  std::size_t index_ = 0;
  std::size_t chain_ = 0;
};

// Merge: the track's events and the copies by time, the track's first on
// equal times, then the end marker at the later of the two ends. Built in
// place from the back, in the room made before.
void merge_in_place(PasteTarget& t, int repeats) {
  std::vector<EVENT>& events = patinfo[t.track].events;
  PlacedCopies placed(t, repeats, true);
  const std::size_t n = events.size() - 1, m = placed.size();  // events before the end marker, and placed
  EVENT end = events.back();
  if (m) end.time = std::max<ticks_t>(end.time, placed.time_before());
  events.resize(n + m + 1);
  events[n + m] = end;
  std::size_t i = n;
  for (std::size_t w = n + m; w-- > 0;) {
    if (!placed.at_start() && (i == 0 || placed.time_before() >= events[i - 1].time)) events[w] = placed.take_back();
    else events[w] = events[--i];
  }
}

// Insert: the track's events before the paste position (a note-off only
// with its note-on), the note-offs those note-ons take wherever they lie,
// the copies, then every other event moved on by the pasted length; as
// one merge by time in that order of precedence.
void build_inserted(PasteTarget& t, ticks_t time, int repeats) {
  const std::vector<EVENT>& events = patinfo[t.track].events;
  const std::size_t before_end = events.size() - 1;
  Scratch& s = scratch();
  // places[i]: 0 the event goes after the copies, else 1 + its key in the
  // taking order of the events before them.
  std::vector<std::uint32_t>& places = s.places;
  WaitingNotes waiting(s.links, events.size());
  std::size_t early_end = before_end;  // from here on, every event goes after the copies
  for (std::size_t i = 0; i < before_end; ++i) {
    const EVENT& e = events[i];
    if (e.time >= time && waiting.empty()) {
      early_end = i;
      break;
    }
    places[i] = static_cast<std::uint32_t>(waiting.step(e, i, e.time < time) + 1);
  }
  const auto early = [&](std::size_t i) { return i < early_end && places[i] != 0; };
  const ticks_t length = t.offsets[repeats] - time;
  PlacedCopies placed(t, repeats);
  TakingOrder out(t.result.data(), s.keys.data());
  std::size_t a = 0, c = 0;
  const auto skip = [&] {
    while (a < early_end && !early(a)) ++a;
    while (c < before_end && early(c)) ++c;
  };
  for (skip(); a < early_end || !placed.at_end() || c < before_end; skip()) {
    const std::uint64_t ta = a < early_end ? std::uint64_t{events[a].time} : ~std::uint64_t{0};
    const std::uint64_t tb = !placed.at_end() ? std::uint64_t{placed.time()} : ~std::uint64_t{0};
    const std::uint64_t tc = c < before_end ? std::uint64_t{events[c].time} + length : ~std::uint64_t{0};
    if (ta <= tb && ta <= tc) {
      out.put(events[a], places[a] - 1);
      ++a;
    } else if (tb <= tc) {
      out.append(placed.take());
    } else {
      EVENT e = events[c++];
      e.time = e.time + length;
      out.append(e);
    }
  }
  EVENT end = events.back();
  end.time = end.time + length;
  out.append(end);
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
  if (!make_slots()) {
    out_of_memory();
    return 0;
  }
  Taking how;
  how.reference = marked_start();
  for (int k = 0; k < MAXTRACKS; ++k) {
    if (!is_track_selected(k)) continue;
    how.slot = &clipboard[k];
    take_from_track(k, how);
  }
  trim_slots();
  if (!clipboard_has_data()) message_box(0, kNothingCopied);
  return 1;
}

int remove_marked(Hole hole, Clip clip, const BeforeChange& before_change) {
  Taking how;
  how.remove = true;
  how.close = hole == Hole::Close;
  if (how.close && region_count() > 1) {
    message_box(MSG_HOLE_NEEDS_ONE_REGION);
    return 0;
  }
  WaitCursor wait;
  how.reference = marked_start();
  how.end = marked_end();
  how.length = how.end - how.reference + 1;  // both ends included, modulo 2^32
  const bool copying = clip == Clip::Copy;
  if (copying && !make_slots()) {
    out_of_memory();
    return 0;
  }
  if (!copying) {
    try {
      std::size_t longest = 0;
      for (const PATINFO& p : patinfo) longest = std::max<std::size_t>(longest, p.num_events());
      scratch().make_room(longest, 0);
    } catch (const std::bad_alloc&) {
      out_of_memory();
      return 0;
    }
  }
  if (before_change) before_change();
  mark_song_changed();
  for (int k = 0; k < MAXTRACKS; ++k) {
    if (!is_track_selected(k)) continue;
    how.slot = copying ? &clipboard[k] : nullptr;
    take_from_track(k, how);
  }
  if (copying) {
    trim_slots();
    if (!clipboard_has_data()) message_box(0, kNothingCopied);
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

  // Every target is checked and given its room and chains before any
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
    std::size_t longest = 0, most = 0;
    for (PasteTarget& t : targets) {
      std::vector<EVENT>& events = patinfo[t.track].events;
      const std::size_t count = events.size() + clipboard[t.slot].size() * static_cast<std::size_t>(repeats);
      if (t.mode == PasteMode::Merge) {
        events.reserve(count);
      } else {
        t.result.resize(count);  // room to write into
        longest = std::max(longest, events.size());
        most = std::max(most, count);
      }
    }
    scratch().make_room(longest, most);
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
    if (t.mode == PasteMode::Merge) {
      merge_in_place(t, repeats);
    } else {
      build_inserted(t, time, repeats);
      // The track's own events keep their chains in the new array.
      patinfo[t.track].events.swap(t.result);
      std::vector<EVENT>().swap(t.result);
    }
    // Both are in time order: of Sort track only the note-on/note-off pass
    // and the end marker remain.
    pair_note_velocities(patinfo[t.track].events);
    update_end_marker(t.track);
  }
  return 1;
}

}  // namespace orv

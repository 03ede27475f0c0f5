#include "edit/cutpaste.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <new>
#include <numeric>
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

// ---- the walk ------------------------------------------------------------------------

// Every operation here walks a track and takes events: the events it
// selects, except note-offs, and for each selected note-on the note-off
// that ends it. A note-off goes to the earliest selected note-on waiting
// on its channel and note (data1 & 0x7F), which is what taking the first
// free note-off note-on by note-on gives; a note-off no note-on waits for
// stays. The events taken come out in time order, and where several have
// one time, in the order the walk takes them: an event's key is twice its
// index, a note-off's twice its note-on's index plus one.
//
// Which note-on a note-off ends matters only for that order, and only
// where two events taken have one time, which is rare. So the walk counts
// the note-ons waiting on each note, and finds the one a note-off ends
// only there, by looking back over the track, which the walk leaves as it
// is. Looking back has a budget: a track that needs more (many notes of
// one pitch held at once, ending at one time) is walked again, following
// every waiting note-on in a list per note, which costs more per event
// but never more in all.

// Working memory reused from track to track and operation to operation, so
// that a walk that has begun to change a track allocates nothing.
struct Scratch {
  std::vector<std::uint32_t> kept;    // per event of a track: where the events not taken stand
  std::vector<std::uint32_t> keys;    // per event of a track: keys of the events taken
  std::vector<std::uint32_t> links;   // per event of a track and two more: waiting note-ons
  std::vector<std::uint32_t> groups;  // where events of one time begin among those taken
  std::vector<EVENT> events;          // per event of a track: events on their way

  // Throws std::bad_alloc.
  void make_room(std::size_t track_events) {
    if (kept.size() < track_events) kept.resize(track_events);
    if (keys.size() < track_events) keys.resize(track_events);
    if (links.size() < track_events + 2) links.resize(track_events + 2);
    if (events.size() < track_events) events.resize(track_events);
    groups.reserve(track_events);
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// Room to walk any track; false (reported) for want of memory.
bool make_walk_room() {
  try {
    std::size_t longest = 0;
    for (const PATINFO& p : patinfo) longest = std::max<std::size_t>(longest, p.num_events());
    scratch().make_room(longest);
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return false;
  }
  return true;
}

// An event's bytes as one little-endian word (status in bits 0 to 7, the
// time in bits 8 to 39, data1 and data2 above), and back: one load or
// store where the host is little-endian.
inline std::uint64_t event_word(const EVENT& e) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, &e, sizeof word);
  } else {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&e);
    for (unsigned b = 0; b < sizeof word; ++b) word |= std::uint64_t{bytes[b]} << (8 * b);
  }
  return word;
}
inline void set_event_word(EVENT& e, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(static_cast<void*>(&e), &word, sizeof word);
  } else {
    auto* bytes = reinterpret_cast<std::uint8_t*>(&e);
    for (unsigned b = 0; b < sizeof word; ++b) bytes[b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
}

// A note's place in the tables of a walk: channel and note (data1 & 0x7F).
// The walk reads an event's bytes one by one, which costs fewer
// instructions than taking them out of its word.
inline std::size_t note_slot(const EVENT& e) { return (e.status & 0x0Fu) | ((e.data1 & 0x7Fu) << 4); }

// Which events a walk selects: those of the spans, each passing the event
// filter when `ask_filter`. Past the last span it goes on while note-ons
// wait for their note-offs.
struct Selection {
  const std::vector<IndexSpan>& spans;
  bool ask_filter = false;
};

// What a walk over [from, end) decided, in the scratch memory: the indices
// of the events it did not take (Scratch::kept), and where among those it
// took events of one time begin (Scratch::groups), with the keys of those
// events at their places (Scratch::keys). The events taken are the others,
// in track order but for the groups, each of which is to be ordered by the
// keys (order_groups).
struct Walk {
  std::size_t from = 0;
  std::size_t end = 0;
  std::size_t taken = 0;
  std::size_t kept = 0;
  std::size_t first_moved = 0;  // among those taken, the first that ordering a group moves
};

// What an event does to the count of note-ons waiting on its note, by its
// status (high byte) and velocity: 1 for a note-on, -1 for a note-off.
constexpr std::array<std::int8_t, 0x10000> kNoteChange = [] {
  std::array<std::int8_t, 0x10000> change{};
  for (unsigned status = 0x80; status < 0xA0; ++status)
    for (unsigned velocity = 0; velocity < 0x100; ++velocity)
      change[status << 8 | velocity] = status >= 0x90 && velocity != 0 ? 1 : -1;
  return change;
}();
inline int note_change(const EVENT& e) { return kNoteChange[(unsigned{e.status} << 8) | e.data2]; }

enum class Way { Counting, Listing };

// One walk over a track from `from`, in one of the two ways the head of
// this part describes; it only reads the track.
template <Way kWay>
class Walker {
 public:
  Walker(const std::vector<EVENT>& events, std::size_t from, const Selection& selection)
      : ev_(events.data()), from_(from), before_end_(events.size() - 1), selection_(selection),
        s_(scratch()), listed_(s_.links, events.size()), budget_(8 * (before_end_ - from) + 1024) {}

  // False when looking back ran out of budget.
  bool run(Walk& walk) {
    s_.groups.clear();
    std::size_t i = from_;
    for (const IndexSpan& span : selection_.spans) {
      if (span.last <= i) continue;
      if (!walk_over<Select::None>(i, std::max(i, span.first))) return false;
      if (!(selection_.ask_filter ? walk_over<Select::Filter>(i, span.last) : walk_over<Select::All>(i, span.last)))
        return false;
    }
    if (!walk_over<Select::WhileWaiting>(i, before_end_)) return false;
    walk.from = from_;
    walk.end = i;
    walk.taken = taken_;
    walk.kept = kept_;
    walk.first_moved = std::min(first_moved_, taken_);
    return true;
  }

 private:
  enum class Select { None, All, Filter, WhileWaiting };

  // Walks [i, end) (only while note-ons wait, for WhileWaiting). The walk's
  // state is held in locals here, which the compiler keeps in registers,
  // and given back to the members around a group.
  template <Select kSelect>
  bool walk_over(std::size_t& i, std::size_t end) {
    const EVENT* const ev = ev_;
    std::uint32_t* const kept = s_.kept.data();
    std::uint32_t* const keys = s_.keys.data();
    std::uint32_t* const counts = counts_.data();
    // Every event walked is either taken or kept: those taken before event
    // i are i - from_ - n_kept.
    const std::size_t from = from_;
    std::size_t n_kept = kept_;
    std::uint64_t last_time = last_time_;
    if constexpr (kSelect == Select::WhileWaiting) {
      if (kWay == Way::Counting) waiting_ = std::accumulate(counts_.begin(), counts_.end(), std::size_t{0});
      else waiting_ = listed_.waiting();
    }
    for (; i < end; ++i) {
      if constexpr (kSelect == Select::WhileWaiting) {
        if (waiting_ == 0) break;
      }
      const EVENT& e = ev[i];
      unsigned selected = unsigned{kSelect == Select::All};
      if constexpr (kSelect == Select::Filter) selected = unsigned{event_passes_filter(&e)};
      unsigned took;
      int change = 0;
      std::uint32_t waiting_on_note = 0, waiting_after = 0;
      std::size_t note = 0;
      if constexpr (kWay == Way::Listing) {
        const std::int64_t key = listed_.step(e, i, selected != 0);
        took = unsigned{key >= 0};
        keys[i - from - n_kept] = static_cast<std::uint32_t>(key);
        if constexpr (kSelect == Select::WhileWaiting) waiting_ = listed_.waiting();
      } else {
        // A note-off is taken when a note-on waits on its note, any other
        // event when selected. The count after a note-off no note-on waits
        // for would be -1, all ones as unsigned, and no other event's is:
        // where every event is selected, that alone decides. Truths as 0
        // or 1, combined without branching: in a track the kinds of event
        // come at random.
        change = note_change(e);
        note = note_slot(e);
        waiting_on_note = counts[note];
        waiting_after = waiting_on_note + static_cast<std::uint32_t>(change);
        took = unsigned{waiting_after != ~std::uint32_t{0}};
        if constexpr (kSelect != Select::All) took &= selected | (static_cast<unsigned>(change) >> 31);
      }
      if (took == 0) {
        kept[n_kept++] = static_cast<std::uint32_t>(i);
        continue;  // nor does it change a count
      }
      const std::uint64_t time = e.time;
      if (time == last_time) [[unlikely]] {
        taken_ = i - from - n_kept;
        kept_ = n_kept;
        if (!join_group(i, time, waiting_on_note)) return false;
      }
      if constexpr (kWay == Way::Counting) {
        if constexpr (kSelect == Select::WhileWaiting) waiting_ += static_cast<std::size_t>(change);
        counts[note] = waiting_after;
      }
      last_time = time;
    }
    taken_ = i - from - n_kept;
    kept_ = n_kept;
    last_time_ = last_time;
    return true;
  }

  // Event i is taken (at place taken_) at `time`, the time of the one taken
  // before it, while `waiting` note-ons waited on its note: both get their
  // keys, the group of that time its start.
  bool join_group(std::size_t i, std::uint64_t time, std::uint32_t waiting) {
    std::uint32_t* const keys = s_.keys.data();
    const std::size_t p = taken_;
    if (group_time_ != time) {
      group_time_ = time;
      s_.groups.push_back(static_cast<std::uint32_t>(p - 1));
      // Nothing walked since the one before changed a count: its note has
      // as many waiting as it left.
      if constexpr (kWay == Way::Counting) {
        const std::size_t last = last_taken_before(i);
        if (!key_of(last, counts_[note_slot(ev_[last])] + 1, keys[p - 1])) return false;
      }
    }
    if constexpr (kWay == Way::Counting) {
      if (!key_of(i, waiting, keys[p])) return false;
    }
    if (keys[p] < keys[p - 1]) first_moved_ = std::min<std::size_t>(first_moved_, s_.groups.back());
    return true;
  }

  // The index of the last event taken before event i: the one before it
  // but for the events not taken, which the walk lists in order.
  std::size_t last_taken_before(std::size_t i) const {
    const std::uint32_t* const kept = s_.kept.data();
    std::size_t last = i - 1;
    for (std::size_t k = kept_; k > 0 && kept[k - 1] == last; --k) --last;
    return last;
  }

  // The key of event i, taken while `waiting` note-ons waited on its note:
  // a note-off ends the earliest of them, which is the `waiting`-th latest
  // note-on of its note the walk selected, since the later ones are the
  // ones still waiting.
  bool key_of(std::size_t i, std::uint32_t waiting, std::uint32_t& key) {
    const EVENT& e = ev_[i];
    if (!e.is_note_off()) {
      key = static_cast<std::uint32_t>(2 * i);
      return true;
    }
    // A note-on of the note: status 0x9n of its channel, data1 & 0x7F its
    // note, a velocity; looked for by the first two as one word.
    const std::uint64_t mask = 0xFF | std::uint64_t{0x7F} << 40;
    const std::uint64_t on = (0x90 | std::uint64_t{e.channel()}) | (event_word(e) & std::uint64_t{0x7F} << 40);
    const std::size_t lowest = i - std::min(i - from_, budget_);
    for (std::size_t j = i; j-- > lowest;) {
      const std::uint64_t x = event_word(ev_[j]);
      if (((x ^ on) & mask) != 0 || ((x >> 48) & 0xFF) == 0 || !selected(j)) continue;
      if (--waiting == 0) {
        budget_ -= i - j;
        key = static_cast<std::uint32_t>(2 * j + 1);
        return true;
      }
    }
    return false;  // out of budget: the note-on was counted, so it is there
  }

  bool selected(std::size_t j) const {
    const std::vector<IndexSpan>& spans = selection_.spans;
    const auto after = std::upper_bound(spans.begin(), spans.end(), j,
                                        [](std::size_t x, const IndexSpan& span) { return x < span.first; });
    if (after == spans.begin() || j >= std::prev(after)->last) return false;
    return !selection_.ask_filter || event_passes_filter(&ev_[j]);
  }

  const EVENT* ev_;
  std::size_t from_, before_end_;
  const Selection& selection_;
  Scratch& s_;
  WaitingNotes listed_;
  std::array<std::uint32_t, 16 * 128> counts_{};
  std::size_t waiting_ = 0;
  std::size_t taken_ = 0, kept_ = 0;
  std::uint64_t last_time_ = std::uint64_t{1} << 32;  // no event's time
  std::uint64_t group_time_ = std::uint64_t{1} << 32;
  std::size_t first_moved_ = ~std::size_t{0};
  std::size_t budget_;
};

// The walk over a track, counting, or when that runs out of budget, listing.
Walk walk_track(const std::vector<EVENT>& events, std::size_t from, const Selection& selection) {
  Walk walk;
  if (Walker<Way::Counting>(events, from, selection).run(walk)) return walk;
  Walker<Way::Listing>(events, from, selection).run(walk);
  return walk;
}

// Hands the events the walk took from `events`, from the `skip`-th on, to
// `put` run by run (the runs between those it did not take), in track
// order: each group of one time is then to be ordered (order_groups).
template <typename Put>
void gather_taken(const std::vector<EVENT>& events, const Walk& walk, std::size_t skip, Put put) {
  const Scratch& s = scratch();
  std::size_t at = walk.from, placed = 0;
  const auto run_to = [&](std::size_t end) {
    const std::size_t count = end - at;
    if (placed + count > skip) {
      const std::size_t drop = skip > placed ? skip - placed : 0;
      put(events.data() + at + drop, count - drop);
    }
    placed += count;
  };
  for (std::size_t k = 0; k < walk.kept; ++k) {
    run_to(s.kept[k]);
    at = s.kept[k] + 1;
  }
  run_to(walk.end);
}

// Orders each group of one time among `taken` (the walk's taken events
// from the `skip`-th on) by its keys.
void order_groups(std::span<EVENT> taken, std::size_t skip) {
  Scratch& s = scratch();
  std::uint32_t* const keys = s.keys.data();
  for (const std::uint32_t start : s.groups) {
    if (start < skip) continue;
    const std::size_t first = start - skip;
    for (std::size_t p = first + 1; p < taken.size() && taken[p].time == taken[first].time; ++p)
      for (std::size_t q = p; q > first && keys[q - 1 + skip] > keys[q + skip]; --q) {
        std::swap(taken[q - 1], taken[q]);
        std::swap(keys[q - 1 + skip], keys[q + skip]);
      }
  }
}

// Copies `count` events from `from` to `dest` (the ranges may overlap),
// `delta` later modulo 2^32. The events are handled as whole words, on a
// little-endian host two at a time as a vector (the compiler's vector
// extension, which it turns into the machine's vector instructions where
// there are any).
void move_times(const EVENT* from, EVENT* dest, std::size_t count, ticks_t delta) {
  using Words = std::uint64_t __attribute__((vector_size(2 * sizeof(EVENT))));
  constexpr std::uint64_t kOthers = ~(std::uint64_t{0xFFFFFFFF} << 8);
  constexpr std::size_t kAtOnce = std::endian::native == std::endian::little ? 2 : 1;
  const auto moved = [delta](auto words) {
    return (words & kOthers) | ((((words >> 8) + delta) & 0xFFFFFFFF) << 8);
  };
  const auto move = [&](std::size_t x, std::size_t n) {  // all read before any is written
    if (n == 2) {
      Words words;
      std::memcpy(&words, from + x, sizeof words);
      words = moved(words);
      std::memcpy(static_cast<void*>(dest + x), &words, sizeof words);
    } else {
      set_event_word(dest[x], moved(event_word(from[x])));
    }
  };
  if (std::greater<const EVENT*>()(dest, from)) {
    std::size_t x = count;
    for (; x >= kAtOnce; x -= kAtOnce) move(x - kAtOnce, kAtOnce);
    if (x) move(0, 1);
  } else {
    std::size_t x = 0;
    for (; x + kAtOnce <= count; x += kAtOnce) move(x, kAtOnce);
    if (x < count) move(x, 1);
  }
}

// At each tick among the events taken, a note-off directly followed by a
// note-on of its note swaps velocities with it (pair_note_velocities): only
// in a group of one time can such a pair stand.
void pair_groups(std::span<EVENT> taken) {
  for (const std::uint32_t first : scratch().groups) {
    std::size_t last = first + 1;
    while (last < taken.size() && taken[last].time == taken[first].time) ++last;
    pair_note_velocities(taken.subspan(first, last - first));
  }
}

// ---- copy, cut, clear, delete ---------------------------------------------------------

// What a walk over a track does with the events it takes: the marked
// events, and the note-off each marked note-on takes along.
struct Taking {
  std::vector<EVENT>* slot = nullptr;  // they go into this slot, `reference` earlier
  ticks_t reference = 0;
  bool remove = false;       // and leave the track
  bool close = false;        // the events after `end` then move back by `length`
  ticks_t end = 0;
  ticks_t length = 0;
};

// Where the walk over a track begins: at the first marked event, or where
// the events start that move back.
std::size_t first_index(const std::vector<EVENT>& events, const std::vector<IndexSpan>& spans, const Taking& how) {
  std::size_t from = spans.empty() ? events.size() - 1 : spans.front().first;
  if (how.close && how.end != SONG_END)
    from = std::min<std::size_t>(from, find_index_at_time(events.data(), static_cast<std::uint32_t>(events.size()),
                                                          how.end + 1));
  return from;
}

// The most events a walk can take from the track.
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

// An event the track keeps, moved back when the hole closes.
EVENT kept_event(EVENT e, const Taking& how) {
  if (how.close && e.time > how.end) e.time = e.time - how.length;
  return e;
}

// Keeps `count` events at `dest` (at or before them).
void keep(const EVENT* from, EVENT* dest, std::size_t count, const Taking& how) {
  if (!how.close) {
    copy_events(dest, from, static_cast<std::uint32_t>(count));
    return;
  }
  for (std::size_t x = 0; x < count; ++x) dest[x] = kept_event(from[x], how);
}

// The walk in one go from the first marked event, for a filter that
// judges each event by itself. The slot gets what is taken, `reference`
// earlier; the track keeps the rest.
void take_in_one_pass(std::vector<EVENT>& events, const Taking& how) {
  const std::vector<IndexSpan> spans = marked_spans(events);
  const std::size_t from = first_index(events, spans, how);
  const Walk walk = walk_track(events, from, Selection{spans, !filter_passes_everything()});
  if (how.slot) {
    // Within the room made for it; what it held is written over.
    std::vector<EVENT>& slot = *how.slot;
    slot.resize(walk.taken);
    std::size_t at = 0;
    gather_taken(events, walk, 0, [&](const EVENT* run, std::size_t count) {
      move_times(run, slot.data() + at, count, 0u - how.reference);
      at += count;
    });
    order_groups(slot, 0);
    pair_groups(slot);
    // A chain the track gives up moves; otherwise the slot gets a
    // duplicate (none when the blocks run out).
    if (!how.remove)
      for (std::size_t x = next_sysex(slot, 0); x < slot.size(); x = next_sysex(slot, x + 1))
        slot[x].set_sysex_ref(sysex_duplicate(slot[x].sysex_ref()));
  } else if (how.remove) {
    gather_taken(events, walk, 0, [](const EVENT* run, std::size_t count) {
      const std::span<const EVENT> taken(run, count);
      for (std::size_t x = next_sysex(taken, 0); x < count; x = next_sysex(taken, x + 1)) sysex_free(run[x].sysex_ref());
    });
  }
  if (!how.remove) return;
  // The kept events close up behind the walk, each read before its place
  // is written; then the rest follows.
  const Scratch& s = scratch();
  EVENT* const ev = events.data();
  for (std::size_t k = 0; k < walk.kept; ++k) ev[from + k] = kept_event(ev[s.kept[k]], how);
  const std::size_t w = from + walk.kept;
  keep(ev + walk.end, ev + w, events.size() - walk.end, how);
  events.resize(w + events.size() - walk.end);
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
        events[w++] = kept_event(e, how);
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
  if (filter_reads_other_events()) take_step_by_step(events, how);
  else take_in_one_pass(events, how);
  // Events the filter kept inside a closed hole stay where they were, so
  // the later ones may now come before them.
  if (how.close && !in_time_order(events)) sort_track(k);
}

// Empty slots with room for what the selected tracks can give, and the
// working memory for it; false (the clipboard empty) for want of memory.
bool make_slots() {
  // The slots keep their room from the last copy, and the slots of the
  // selected tracks even their size: most copies are alike, and the walk
  // writes over what a slot held. Their chains are freed (none to free
  // when no chain is in use).
  for (int k = 0; k < MAXTRACKS; ++k) {
    std::vector<EVENT>& slot = clipboard[k];
    if (sysex_blocks_in_use() != 0) free_sysex_chains(slot);
    if (!is_track_selected(k) || filter_reads_other_events()) slot.clear();
  }
  try {
    std::size_t longest = 0;
    for (int k = 0; k < MAXTRACKS; ++k) {
      if (!is_track_selected(k)) continue;
      clipboard[k].reserve(most_taken(patinfo[k].events));
      longest = std::max<std::size_t>(longest, patinfo[k].num_events());
    }
    scratch().make_room(longest);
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

// The slot's sysex events get a chain of their own for every copy. With
// no block in use no event holds a chain (the slot's hold 0), and the slot
// need not be searched.
bool duplicate_chains(PasteTarget& target, int repeats) {
  if (sysex_blocks_in_use() == 0) return true;
  const std::vector<EVENT>& slot = clipboard[target.slot];
  for (int k = 0; k < repeats; ++k) {
    for (std::size_t x = next_sysex(slot, 0); x < slot.size(); x = next_sysex(slot, x + 1)) {
      const std::uint16_t copy = sysex_duplicate(slot[x].sysex_ref());
      if (copy == 0 && slot[x].sysex_ref() != 0) return false;
      target.chains.push_back(copy);
    }
  }
  return true;
}

// The first index from which every index below `end` satisfies `holds`,
// which holds for the indices from some point on: found by steps that
// double backwards from `end`, then halve, so that a short run costs a few
// looks and a long one its logarithm.
template <typename Holds>
std::size_t run_start(std::size_t end, Holds holds) {
  std::size_t low = end, step = 1;
  while (low > 0 && holds(low - 1)) {
    const std::size_t next = low > step ? low - step : 0;
    if (!holds(next)) {
      // The start lies in (next, low - 1].
      std::size_t bad = next;
      while (low - bad > 1) {
        const std::size_t mid = bad + (low - bad) / 2;
        if (holds(mid)) low = mid;
        else bad = mid;
      }
      return low;
    }
    low = next;
    step *= 2;
  }
  return low;
}

// The placed copies, taken from the back run by run: the slot's events at
// each copy's offset, each system exclusive event with the chain made for
// it.
class PlacedCopies {
 public:
  PlacedCopies(const PasteTarget& target, int repeats)
      : t_(target), slot_(clipboard[target.slot]), copy_(static_cast<std::size_t>(repeats)),
        index_(slot_.size()), chain_(target.chains.size()) {}

  bool empty() const { return copy_ == 0; }
  // The time of the last event not yet taken.
  std::uint64_t last_time() const { return std::uint64_t{slot_[index_ - 1].time} + t_.offsets[copy_ - 1]; }
  // Takes the last events not yet taken whose times `go` accepts (the
  // last one's at least), within one copy, to the `count` places below
  // `dest`; returns `count`.
  template <typename Go>
  std::size_t take_back(EVENT* dest, Go go) {
    const std::uint64_t offset = t_.offsets[copy_ - 1];
    const std::size_t from = run_start(index_, [&](std::size_t x) { return go(slot_[x].time + offset); });
    const std::size_t count = index_ - from;
    EVENT* const to = dest - count;
    move_times(slot_.data() + from, to, count, static_cast<ticks_t>(offset));
    if (!t_.chains.empty()) {
      for (std::size_t x = count; x-- > 0;)
        if (to[x].is_sysex()) to[x].set_sysex_ref(t_.chains[--chain_]);
    }
    index_ = from;
    if (index_ == 0) {
      --copy_;
      index_ = slot_.size();
    }
    return count;
  }

 private:
  const PasteTarget& t_;
  const std::vector<EVENT>& slot_;
  std::size_t copy_;   // copies [0, copy_) not all taken
  std::size_t index_;  // of copy copy_ - 1, the slot's events [0, index_) not taken
  std::size_t chain_;  // the chains [0, chain_) not given
};

// Merge: the track's events and the copies by time, the track's first on
// equal times, then the end marker at the later of the two ends. Built in
// place from the back, in the room made before, run by run: the track's
// events that come after a copied event move up together, and the copied
// events that come after a track event go in together; the track's events
// before the first copied event stay where they are.
void merge_in_place(PasteTarget& t, int repeats) {
  std::vector<EVENT>& events = patinfo[t.track].events;
  const std::vector<EVENT>& slot = clipboard[t.slot];
  const std::size_t n = events.size() - 1, m = slot.size() * static_cast<std::size_t>(repeats);
  PlacedCopies placed(t, repeats);
  EVENT end = events.back();
  end.time = static_cast<ticks_t>(std::max<std::uint64_t>(end.time, placed.last_time()));
  events.resize(n + m + 1);
  events[n + m] = end;
  EVENT* const ev = events.data();
  std::size_t i = n, w = n + m;  // the track's events [0, i) and the places [0, w) still to fill
  while (!placed.empty()) {
    const std::uint64_t copied = placed.last_time();
    const std::size_t later = run_start(i, [&](std::size_t x) { return ev[x].time > copied; });
    copy_events(ev + w - (i - later), ev + later, static_cast<std::uint32_t>(i - later));
    w -= i - later;
    i = later;
    const std::uint64_t before = i ? std::uint64_t{ev[i - 1].time} : 0;
    w -= placed.take_back(ev + w, [&](std::uint64_t time) { return time >= before; });
  }
}

// Insert: the track's events before the paste position (a note-off only
// with its note-on), the note-offs those note-ons take wherever they lie,
// the copies, then every other event moved on by the pasted length; as
// one merge by time in that order of precedence. The walk up to the
// position sorts the track's events into the first and the last of these;
// the last ones that come after everything else move up by the pasted
// length in place, and the rest is merged from the back into the places
// before them.
void insert_in_place(PasteTarget& t, ticks_t time, int repeats) {
  std::vector<EVENT>& events = patinfo[t.track].events;
  const std::size_t n = events.size() - 1, m = clipboard[t.slot].size() * static_cast<std::size_t>(repeats);
  const ticks_t length = t.offsets[static_cast<std::size_t>(repeats)] - time;
  const std::vector<IndexSpan> before_position{
      {0, find_index_at_time(events.data(), static_cast<std::uint32_t>(events.size()), time)}};
  const Walk walk = walk_track(events, 0, Selection{before_position, false});
  Scratch& s = scratch();
  // The events taken that stay where they are: those before the position
  // (which come before every other) up to the first not taken, or the
  // first that ordering a group moves.
  std::size_t unmoved = before_position.front().last;
  if (walk.kept) unmoved = std::min<std::size_t>(unmoved, s.kept[0]);
  unmoved = std::min(unmoved, walk.first_moved);
  unmoved = std::min(unmoved, walk.taken);

  // The other events taken, and after them those moved on, in the scratch.
  EVENT* const taken = s.events.data();
  std::size_t a = 0;
  gather_taken(events, walk, unmoved, [&](const EVENT* run, std::size_t count) {
    std::copy(run, run + count, taken + a);
    a += count;
  });
  order_groups(std::span(taken, a), unmoved);
  EVENT* const moved = taken + a;
  for (std::size_t k = 0; k < walk.kept; ++k) moved[k] = events[s.kept[k]];
  std::size_t c = walk.kept;

  // The events after the walk that come after everything else (on equal
  // times the moved ones come last) move up in place; those before them
  // join the others moved on.
  PlacedCopies placed(t, repeats);
  std::uint64_t latest = placed.last_time();
  if (a) latest = std::max<std::uint64_t>(latest, taken[a - 1].time);
  else if (unmoved) latest = std::max<std::uint64_t>(latest, events[unmoved - 1].time);
  if (c) latest = std::max<std::uint64_t>(latest, std::uint64_t{moved[c - 1].time} + length);
  const EVENT* const tail = std::partition_point(events.data() + walk.end, events.data() + n,
                                                 [&](const EVENT& e) { return e.time + std::uint64_t{length} < latest; });
  const auto r = static_cast<std::size_t>(tail - events.data());
  std::copy(events.begin() + static_cast<std::ptrdiff_t>(walk.end), events.begin() + static_cast<std::ptrdiff_t>(r),
            moved + c);
  c += r - walk.end;
  events.resize(n + m + 1);
  EVENT* const ev = events.data();
  move_times(ev + r, ev + r + m, n + 1 - r, length);  // with the end marker

  // The rest from the back into the places before them, down to the
  // events that stay.
  constexpr std::uint64_t kNone = ~std::uint64_t{0};
  const auto later_than = [](std::uint64_t x, std::uint64_t y) { return y == kNone || x > y; };
  const auto not_before = [](std::uint64_t x, std::uint64_t y) { return y == kNone || x >= y; };
  for (std::size_t w = r + m; w > unmoved;) {
    const std::uint64_t ta = a ? std::uint64_t{taken[a - 1].time} : kNone;
    const std::uint64_t tc = c ? std::uint64_t{moved[c - 1].time} + length : kNone;
    const std::uint64_t tb = placed.empty() ? kNone : placed.last_time();
    if (tc != kNone && not_before(tc, ta) && not_before(tc, tb)) {
      const std::size_t from = run_start(c, [&](std::size_t x) {
        const std::uint64_t tx = std::uint64_t{moved[x].time} + length;
        return not_before(tx, ta) && not_before(tx, tb);
      });
      move_times(moved + from, ev + w - (c - from), c - from, length);
      w -= c - from;
      c = from;
    } else if (tb != kNone && not_before(tb, ta)) {
      w -= placed.take_back(ev + w, [&](std::uint64_t tx) { return not_before(tx, ta) && later_than(tx, tc); });
    } else {
      const std::size_t from = run_start(a, [&](std::size_t x) {
        const std::uint64_t tx = taken[x].time;
        return later_than(tx, tb) && later_than(tx, tc);
      });
      std::copy(taken + from, taken + a, ev + w - (a - from));
      w -= a - from;
      a = from;
    }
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
  if (!copying && !make_walk_room()) return 0;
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
    PasteTarget t{c, d, time < track_length(d) ? mode : PasteMode::Merge, {}, {}};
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
    for (PasteTarget& t : targets)
      patinfo[t.track].events.reserve(patinfo[t.track].events.size() +
                                      clipboard[t.slot].size() * static_cast<std::size_t>(repeats));
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return 0;
  }
  if (!make_walk_room()) return 0;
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
    if (t.mode == PasteMode::Merge) merge_in_place(t, repeats);
    else insert_in_place(t, time, repeats);
    // Both are in time order: of Sort track only the note-on/note-off pass
    // and the end marker remain.
    pair_note_velocities(patinfo[t.track].events);
    update_end_marker(t.track);
  }
  return 1;
}

}  // namespace orv

#include "edit/transform.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <span>
#include <vector>

#include "edit/region.h"
#include "edit/scope.h"
#include "edit/undo.h"
#include "edit/waiting.h"
#include "song/host.h"
#include "song/random.h"
#include "song/storage.h"

namespace orv {
namespace {

// ---- the marked events and their note-offs ---------------------------------------------

constexpr std::uint32_t NO_NOTE_OFF = std::numeric_limits<std::uint32_t>::max();

// A marked event that is not a note-off, by its index in the track, and
// the index of the note-off it takes (NO_NOTE_OFF for none).
struct MarkedPair {
  std::uint32_t event;
  std::uint32_t note_off;
};

// Which events are marked: those the walk over the marked events gives, or
// every event in a marked region, whatever the filter says.
enum class Marking { Filtered, RegionOnly };

// Working memory kept from track to track.
struct Scratch {
  std::vector<std::uint32_t> links;   // WaitingNotes, per event of a track and two more
  std::vector<std::uint32_t> places;  // per event: where its pair is in `pairs`
  std::vector<MarkedPair> pairs;      // the first `count`, and one more to write into
  std::size_t count = 0;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// Room for the longest selected track; false after "Out of Memory".
bool make_room() {
  std::size_t longest = 0;
  for (int k = 0; k < MAXTRACKS; ++k)
    if (is_track_selected(k)) longest = std::max<std::size_t>(longest, patinfo[k].num_events());
  Scratch& s = scratch();
  try {
    if (s.links.size() < longest + 2) s.links.resize(longest + 2);
    if (s.places.size() < longest) s.places.resize(longest);
    if (s.pairs.size() < longest + 1) s.pairs.resize(longest + 1);
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return false;
  }
  return true;
}

// In one pass: each event of a marked span is taken when the marking
// takes it; a note-off goes to the earliest taken note-on waiting on its
// note. Only for a marking that judges each event by itself.
void pair_in_one_pass(const std::vector<EVENT>& events, Marking marking, Scratch& s) {
  const std::vector<IndexSpan> spans = marked_spans(events);
  if (spans.empty()) return;
  const bool every_event = marking == Marking::RegionOnly || filter_passes_everything();
  WaitingNotes waiting(s.links, events.size());
  const std::size_t before_end = events.size() - 1, spans_end = spans.back().last;
  std::uint32_t* const places = s.places.data();
  MarkedPair* const pairs = s.pairs.data();
  std::size_t count = 0;
  auto span = spans.begin();
  // Up to the last span, then while note-ons wait for their note-offs.
  for (std::size_t i = spans.front().first; i < before_end && (i < spans_end || !waiting.empty()); ++i) {
    if (span != spans.end() && i == span->last) ++span;
    const EVENT& e = events[i];
    const bool in_span = span != spans.end() && i >= span->first;
    const bool taken = in_span && (every_event || event_passes_filter(&e));
    // Taken (an even key): a pair of its own; a note-off taken (odd): the
    // end of its note-on's pair. Written without a branch on which, since
    // in a track that comes at random: a write that is not wanted goes to
    // the slot after the last pair.
    const std::int64_t key = waiting.step(e, i, taken);
    const auto index = static_cast<std::uint32_t>(i);
    const bool starts = key >= 0 && key % 2 == 0, ends = key >= 0 && key % 2 == 1;
    places[i] = static_cast<std::uint32_t>(count);
    pairs[count] = {index, NO_NOTE_OFF};
    count += starts;
    pairs[ends ? places[static_cast<std::size_t>(key / 2)] : count].note_off = index;
  }
  s.count = count;
}

// Step by step as the walk over the marked events goes, for a filter that
// judges notes by their note-offs: it then sees the marks of the note-offs
// already taken, as the operations' own walk does.
void pair_step_by_step(std::vector<EVENT>& events, Scratch& s) {
  MarkedRange marks;
  const auto index = [&](const EVENT& e) { return static_cast<std::uint32_t>(&e - events.data()); };
  for_each_marked_taking_note_offs(events, marks, [&](EVENT& e, EVENT* off) {
    s.pairs[s.count++] = {index(e), off ? index(*off) : NO_NOTE_OFF};
  });
  marks.unmark_all(events);
}

// The marked events of a track that are not note-offs, in storage order,
// with their note-offs. Valid until the next call; make_room first.
std::span<const MarkedPair> marked_pairs(std::vector<EVENT>& events, Marking marking) {
  Scratch& s = scratch();
  s.count = 0;
  if (marking == Marking::Filtered && filter_reads_other_events()) pair_step_by_step(events, s);
  else pair_in_one_pass(events, marking, s);
  return std::span(s.pairs).first(s.count);
}

// ---- running an operation ---------------------------------------------------------------

// Why a change cannot be made.
enum class Refusal { None, OutOfRange, BeforeStart, NoteTooHigh, NoteTooLow };

void say(Refusal r) {
  switch (r) {
    case Refusal::None: break;
    case Refusal::OutOfRange: message_box(MSG_OUT_OF_RANGE); break;
    case Refusal::BeforeStart: message_box(MSG_CANT_SHIFT_BACK); break;
    case Refusal::NoteTooHigh: message_box(MSG_NOTE_TOO_HIGH); break;
    case Refusal::NoteTooLow: message_box(0, "Found note too low to transpose. Data not affected."); break;
  }
}

int out_of_range() {
  message_box(MSG_OUT_OF_RANGE);
  return 0;
}

bool within(int value, int low, int high) { return value >= low && value <= high; }

// A time computed wider than ticks, as far as it is one.
bool is_tick(std::int64_t t) { return t >= 0 && t <= std::int64_t{MAX_TICKS}; }

// The event to `on` and its note-off, when it has one, to `end`; refused
// when either lies past the last tick.
Refusal move_to(EVENT& e, EVENT* off, std::int64_t on, std::int64_t end) {
  if (!is_tick(on) || (off && !is_tick(end))) return Refusal::OutOfRange;
  e.time = static_cast<ticks_t>(on);
  if (off) off->time = static_cast<ticks_t>(end);
  return Refusal::None;
}

// Whether the operation moves events in time, so that the track is sorted after it.
enum class Moves { InTime, InPlace };

// Runs `change` (Refusal(EVENT& event, EVENT* note_off), note_off nullptr
// for none) over the marked pairs of every selected track. A change that
// can refuse is first tried on copies of every pair of every track, with a
// copy of itself, so that a refusal leaves everything, the change's own
// state included, as it was. Then the undo state is saved under `name` and
// the change made.
template <typename Change>
int transform(const char* name, Marking marking, Moves moves, bool can_refuse, Change& change) {
  if (!make_room()) return 0;
  if (can_refuse) {
    Change trial = change;
    for (int k = 0; k < MAXTRACKS; ++k) {
      if (!is_track_selected(k)) continue;
      std::vector<EVENT>& events = patinfo[k].events;
      for (const MarkedPair& p : marked_pairs(events, marking)) {
        EVENT e = events[p.event];
        EVENT off = p.note_off == NO_NOTE_OFF ? EVENT{} : events[p.note_off];
        if (const Refusal r = trial(e, p.note_off == NO_NOTE_OFF ? nullptr : &off); r != Refusal::None) {
          say(r);
          return 0;
        }
      }
    }
  }
  save_undo(name);
  mark_song_changed();
  for (int k = 0; k < MAXTRACKS; ++k) {
    if (!is_track_selected(k)) continue;
    std::vector<EVENT>& events = patinfo[k].events;
    for (const MarkedPair& p : marked_pairs(events, marking))
      change(events[p.event], p.note_off == NO_NOTE_OFF ? nullptr : &events[p.note_off]);
    if (moves == Moves::InTime) sort_track(k);
  }
  return 1;
}

// ---- the changes ------------------------------------------------------------------------

struct Quantize {
  ticks_t grid;
  int strength;
  QuantizeMethod method;

  Refusal operator()(EVENT& e, EVENT* off) const {
    if (!e.is_note_on()) return Refusal::None;
    const auto on = static_cast<std::int64_t>(quantize_time(e.time, grid, strength));
    std::int64_t end = 0;
    if (off) {
      switch (method) {
        case QuantizeMethod::Coherent: end = on + (off->time - e.time); break;
        // The note-off stays, unless the note-on moves past it: a note-off
        // before its note-on would end the next note of its pitch, or none.
        case QuantizeMethod::NoteOnOnly: end = std::max<std::int64_t>(off->time, on); break;
        case QuantizeMethod::Duration: {
          auto o = static_cast<std::int64_t>(quantize_time(off->time, grid, strength));
          if (o <= on) o += grid;
          end = o - 1;
          break;
        }
      }
    }
    return move_to(e, off, on, end);
  }
};

struct Humanize {
  HumanizeOptions range;
  RandomGenerator random;

  // 0 .. range - 1.
  int delay(int r) { return r * random.draw() / RANDOM_RANGE; }

  Refusal operator()(EVENT& e, EVENT* off) {
    if (!e.is_note_on()) return Refusal::None;
    int velocity = e.velocity();
    if (range.velocity != 0) {
      const int d = delay(range.velocity) - range.velocity / 2;
      if (d > 0) velocity = std::min(127, velocity + d);
      if (d < 0) velocity = std::max(1, velocity + d);
    }
    std::int64_t on = e.time, end = off ? std::int64_t{off->time} : 0;
    if (range.position != 0) {
      const int d = delay(range.position);
      on += d;
      end += d;
    }
    if (range.duration != 0) end += delay(range.duration);
    const Refusal r = move_to(e, off, on, end);
    if (r == Refusal::None) e.data2 = static_cast<std::uint8_t>(velocity);
    return r;
  }
};

struct Slide {
  std::int64_t distance;

  Refusal operator()(EVENT& e, EVENT* off) const {
    const std::int64_t on = e.time + distance, end = off ? off->time + distance : 0;
    return on < 0 ? Refusal::BeforeStart : move_to(e, off, on, end);
  }
};

struct Length {
  LengthOptions percent;

  Refusal operator()(EVENT& e, EVENT* off) const {
    const std::int64_t on = std::int64_t{e.time} * percent.time / 100;
    const std::int64_t end = off ? on + std::int64_t{off->time - e.time} * percent.duration / 100 : 0;
    return move_to(e, off, on, end);
  }
};

struct Rechannel {
  std::uint8_t channel;  // 0..15

  void set(EVENT& e) const { e.status = static_cast<std::uint8_t>((e.status & 0xF0) | channel); }
  Refusal operator()(EVENT& e, EVENT* off) const {
    if (!e.is_channel_message()) return Refusal::None;
    set(e);
    if (off) set(*off);
    return Refusal::None;
  }
};

struct Retrograde {
  ticks_t song_end;  // the latest end of the selected tracks

  Refusal operator()(EVENT& e, EVENT* off) const {
    if (!e.is_note_on()) return Refusal::None;
    ticks_t start = 0, end = song_end;
    if (region_count() > 0) {
      start = region_start_of(e);
      end = region_end_of(e) == SONG_END ? song_end : region_end_of(e);
    }
    const std::int64_t mirrored = std::max<std::int64_t>(0, std::int64_t{start} + end - e.time);
    return move_to(e, off, mirrored, off ? off->time + (mirrored - e.time) : 0);
  }
};

struct TransposeBy {
  int amount;

  Refusal operator()(EVENT& e, EVENT* off) const {
    if (!e.is_note_on()) return Refusal::None;
    const int note = e.note() + amount;
    if (note > 127) return Refusal::NoteTooHigh;
    if (note < 0) return Refusal::NoteTooLow;
    e.data1 = static_cast<std::uint8_t>(note);
    if (off) off->data1 = static_cast<std::uint8_t>(off->note() + amount);
    return Refusal::None;
  }
};

struct TransposeRange {
  TransposeOptions range;

  std::uint8_t mapped(std::uint8_t note) const {
    return static_cast<std::uint8_t>(linear_value(static_cast<ticks_t>(range.from_low), static_cast<ticks_t>(range.from_high),
                                                  range.to_low, range.to_high, note));
  }
  Refusal operator()(EVENT& e, EVENT* off) const {
    if (!e.is_note_on() || e.note() < range.from_low || e.note() > range.from_high) return Refusal::None;
    e.data1 = mapped(e.note());
    if (off) off->data1 = mapped(off->note());
    return Refusal::None;
  }
};

struct Remap {
  RemapOptions how;

  bool is_source(const EVENT& e) const {
    switch (how.source) {
      case RemapKind::Controller: return e.is_controller() && e.controller() == how.source_controller;
      case RemapKind::AfterTouch: return e.kind() == 0xD0;
      case RemapKind::PitchBend: return e.kind() == 0xE0;
    }
    return false;
  }
  Refusal operator()(EVENT& e, EVENT* /*off*/) const {
    if (!is_source(e) || (how.source == how.destination && how.source != RemapKind::Controller))
      return Refusal::None;
    // A controller's value, a pressure, a bend's MSB.
    const std::uint8_t value = how.source == RemapKind::AfterTouch ? e.data1 : e.data2;
    const std::uint8_t channel = e.channel();
    switch (how.destination) {
      case RemapKind::Controller:
        e.status = static_cast<std::uint8_t>(0xB0 | channel);
        e.data1 = static_cast<std::uint8_t>(how.destination_controller);
        e.data2 = value;
        break;
      case RemapKind::AfterTouch:
        e.status = static_cast<std::uint8_t>(0xD0 | channel);
        e.data1 = value;
        e.data2 = 0;
        break;
      case RemapKind::PitchBend:
        e.status = static_cast<std::uint8_t>(0xE0 | channel);
        e.data1 = 0;
        e.data2 = value;
        break;
    }
    return Refusal::None;
  }
};

// The options last run, as the dialogs keep them.
QuantizeOptions kept_quantize;
SlideOptions kept_slide;
TransposeOptions kept_transpose;
RemapOptions kept_remap;

// The latest end marker of the selected tracks.
ticks_t selected_song_end() {
  ticks_t end = 0;
  for (int k = 0; k < MAXTRACKS; ++k)
    if (is_track_selected(k)) end = std::max(end, track_length(k));
  return end;
}

}  // namespace

// ---- Quantize ---------------------------------------------------------------------------

const char* quantize_grid_word(int index) {
  static constexpr std::array<const char*, QUANTIZE_GRIDS> words = {"32", "32T", "16", "16T", "8", "8T",
                                                                    "4",  "4T",  "2",  "2T",  "1", "other"};
  return index >= 0 && index < QUANTIZE_GRIDS ? words[static_cast<std::size_t>(index)] : "";
}

ticks_t quantize_grid(int index, int other) {
  const ticks_t r = seqinfo.resolution;
  // Parts of a whole note (4R): of a 32nd, a 32nd triplet, ... a whole note.
  static constexpr std::array<std::pair<ticks_t, ticks_t>, OTHER_GRID> fractions = {{
      {1, 8}, {1, 12}, {1, 4}, {1, 6}, {1, 2}, {1, 3}, {1, 1}, {2, 3}, {2, 1}, {4, 3}, {4, 1}}};
  if (index == OTHER_GRID) return static_cast<ticks_t>(std::max(other, 0));
  if (index < 0 || index > OTHER_GRID) return 0;
  const auto [times, per] = fractions[static_cast<std::size_t>(index)];
  return times * r / per;
}

std::uint64_t quantize_time(ticks_t time, ticks_t grid, int strength) {
  const std::uint64_t a = grid, q = time / grid, l = time % grid;
  const auto k = static_cast<std::uint64_t>(MAX_STRENGTH - strength);
  if (l > a / 2) return (q + 1) * a - ((a - l) * k) / 100;
  return q * a + (l * k) / 100;
}

int quantize_notes(const QuantizeOptions& options) {
  if (!within(options.grid, 0, OTHER_GRID) || !within(options.other, 0, MAX_OTHER_GRID) ||
      !within(options.strength, 1, MAX_STRENGTH))
    return out_of_range();
  kept_quantize = options;
  // A grid of 0 ticks ("&Other" at 0, or a resolution too small for it)
  // has no lines to move to.
  const ticks_t grid = quantize_grid(options.grid, options.other);
  if (grid == 0) return out_of_range();
  Quantize change{grid, options.strength, options.method};
  return transform("Quantize", Marking::Filtered, Moves::InTime, true, change);
}

QuantizeOptions quantize_on_opening() { return kept_quantize; }

// ---- Humanize ---------------------------------------------------------------------------

int humanize_notes(const HumanizeOptions& options) {
  if (!within(options.velocity, 0, MAX_VELOCITY_RANGE) || !within(options.position, 0, MAX_POSITION_RANGE) ||
      !within(options.duration, 0, MAX_DURATION_RANGE))
    return out_of_range();
  Humanize change{options, program_random()};
  if (!transform("Humanize", Marking::Filtered, Moves::InTime, true, change)) return 0;
  program_random() = change.random;
  return 1;
}

HumanizeOptions humanize_on_opening() { return {}; }

// ---- Slide ------------------------------------------------------------------------------

SlideLimits slide_limits() {
  const int beat = seqinfo.resolution * 4 / std::max<int>(seqinfo.meter_den, 1);
  return {static_cast<int>(MAX_LENGTH_BARS), seqinfo.meter_num, beat - 1};
}

std::int64_t slide_distance(const SlideOptions& o) {
  const BarsBeatsTicks length{static_cast<std::uint32_t>(std::max(o.bars, 0)),
                              static_cast<std::uint32_t>(std::max(o.beats, 0)),
                              static_cast<std::uint32_t>(std::max(o.ticks, 0))};
  const std::int64_t ticks = bbt_to_length(time_to_bbt(marked_start()), length);
  return o.direction == SlideDirection::Reverse ? -ticks : ticks;
}

int slide_events(const SlideOptions& options) {
  const SlideLimits limits = slide_limits();
  if (!within(options.bars, 0, limits.bars) || !within(options.beats, 0, limits.beats) ||
      !within(options.ticks, 0, limits.ticks))
    return out_of_range();
  kept_slide = options;
  Slide change{slide_distance(options)};
  if (change.distance == 0) return 1;
  return transform("Slide", Marking::Filtered, Moves::InTime, true, change);
}

SlideOptions slide_on_opening() { return kept_slide; }

// ---- Length -----------------------------------------------------------------------------

int scale_lengths(const LengthOptions& options) {
  if (!within(options.time, 0, MAX_PERCENT) || !within(options.duration, 0, MAX_PERCENT)) return out_of_range();
  Length change{options};
  return transform("Length", Marking::Filtered, Moves::InTime, true, change);
}

LengthOptions length_on_opening() { return {}; }

// ---- Rechannel --------------------------------------------------------------------------

int rechannel_events(const RechannelOptions& options) {
  if (!within(options.channel, 1, 16)) return out_of_range();
  Rechannel change{static_cast<std::uint8_t>(options.channel - 1)};
  return transform("Rechannel", Marking::Filtered, Moves::InPlace, false, change);
}

RechannelOptions rechannel_on_opening() { return {}; }

// ---- Retrograde -------------------------------------------------------------------------

int retrograde_notes() {
  Retrograde change{selected_song_end()};
  return transform("Retrograde", Marking::Filtered, Moves::InTime, true, change);
}

// ---- Transpose --------------------------------------------------------------------------

int transpose_notes(const TransposeOptions& options) {
  if (!within(options.amount, -MAX_TRANSPOSE, MAX_TRANSPOSE) || !within(options.from_low, 0, 127) ||
      !within(options.from_high, 0, 127) || !within(options.to_low, 0, 127) || !within(options.to_high, 0, 127))
    return out_of_range();
  kept_transpose = options;
  if (options.mode == TransposeMode::Range) {
    TransposeRange change{options};
    return transform("Transpose", Marking::RegionOnly, Moves::InPlace, false, change);
  }
  TransposeBy change{options.amount};
  return transform("Transpose", Marking::Filtered, Moves::InPlace, true, change);
}

TransposeOptions transpose_on_opening() {
  TransposeOptions o = kept_transpose;
  o.amount = 0;
  return o;
}

// ---- Remap ------------------------------------------------------------------------------

int remap_events(const RemapOptions& options) {
  if (!within(options.source_controller, 0, REMAP_CONTROLLERS - 1) ||
      !within(options.destination_controller, 0, REMAP_CONTROLLERS - 1))
    return out_of_range();
  kept_remap = options;
  Remap change{options};
  return transform("Remap", Marking::Filtered, Moves::InPlace, false, change);
}

RemapOptions remap_on_opening() {
  RemapOptions o = kept_remap;
  o.source_controller = 0;
  o.destination_controller = 0;
  return o;
}

}  // namespace orv

/*
 * Edits the velocity, controller, after-touch or pitch-bend values of a track. Invert, Shift,
 * Scale and Limit go through map_values, which rewrites values in place; Thin and Delete go
 * through remove_events, which marks events and then erases them. Smooth and curve_stroke build a
 * list of new events first, and replace_span merges it over the old ones. Work that can fail for
 * lack of room is done before the undo state is saved, so a refusal leaves the track as it was.
 * Edits that shift event indices end with reset_play_indices.
 */
#include "edit/curves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <span>

#include "edit/notes.h"
#include "edit/region.h"
#include "edit/scope.h"
#include "edit/spline.h"
#include "edit/undo.h"
#include "song/host.h"
#include "song/storage.h"

namespace orv {
namespace {

// Takes 64 bits so that a sum or product too large for an int is clamped before it is narrowed.
int clamp_to(std::int64_t v, ValueRange r) { return static_cast<int>(std::clamp<std::int64_t>(v, r.low, r.high)); }

// Guards the indexing of patinfo by track. The channel here counts from 0, unlike trkinfo's chan,
// which counts from 1.
bool valid_target(const CurveTarget& t) {
  return t.track >= 0 && t.track < MAXTRACKS && t.channel >= 0 && t.channel < 16 && t.controller >= 0 &&
         t.controller < 128;
}

// The tests of is_curve_event for a kind fixed when compiling, on the
// target's status byte and controller number held in locals: the walks
// below then test an event with a compare or two, where the writes through
// the events' bytes would otherwise have the target read again at every
// event.
template <CurveKind K>
struct KindTest {
  // The whole status byte, channel included: a controller curve on channel 2 (counted from 0)
  // matches 0xB2 and passes over 0xB0.
  std::uint8_t status;
  std::uint8_t controller;

  explicit KindTest(const CurveTarget& t)
      : status(static_cast<std::uint8_t>(curve_event(t, 0, 0).status)),
        controller(static_cast<std::uint8_t>(t.controller)) {}
  // Velocity looks at neither status nor controller, so notes on every channel of the track belong
  // to its curve.
  bool operator()(const EVENT& e) const {
    if constexpr (K == CurveKind::Velocity) return e.is_note_on();
    else if constexpr (K == CurveKind::Controller) return e.status == status && e.data1 == controller;
    else return e.status == status;
  }
};

// f.template operator()<K>() for the target's kind K.
template <typename F>
void for_kind(CurveKind kind, F&& f) {
  switch (kind) {
    case CurveKind::Velocity: f.template operator()<CurveKind::Velocity>(); return;
    case CurveKind::Controller: f.template operator()<CurveKind::Controller>(); return;
    case CurveKind::AfterTouch: f.template operator()<CurveKind::AfterTouch>(); return;
    case CurveKind::PitchBend: f.template operator()<CurveKind::PitchBend>(); return;
  }
}

// The walk of map_values for one kind. A kind whose value is one data byte
// looks its new value up in a table of map over every byte, made once, so
// each event costs a load and a store.
template <CurveKind K, typename Map>
void map_kind(std::vector<EVENT>& events, const CurveTarget& t, const Map& map) {
  const KindTest<K> is_ours(t);
  if constexpr (K == CurveKind::PitchBend) {
    // A bend value is wider than one data byte, so no byte table can hold it and map runs for
    // every matching event.
    for_each_marked_event(events, [is_ours, &map](EVENT& e) {
      if (is_ours(e)) set_curve_value(K, e, map(curve_value(K, e)));
    });
  } else {
    // Sized for all 256 byte values, so a data byte above 127 still indexes inside the table.
    std::array<std::uint8_t, 256> mapped;
    for (int v = 0; v < 256; ++v) {
      // A scratch event lets set_curve_value do the encoding; the byte it wrote is then read back,
      // data1 for after-touch and data2 for the rest. For Invert, entry 100 becomes 28.
      EVENT e;
      set_curve_value(K, e, map(v));
      mapped[static_cast<std::size_t>(v)] = K == CurveKind::AfterTouch ? e.data1 : e.data2;
    }
    for_each_marked_event(events, [is_ours, &mapped](EVENT& e) {
      if (!is_ours(e)) return;
      std::uint8_t& value = K == CurveKind::AfterTouch ? e.data1 : e.data2;
      value = mapped[value];
    });
  }
}

// Every marked event of the curve takes map(its value); undo `name`.
template <typename Map>
int map_values(const CurveTarget& t, const char* name, Map map) {
  if (!valid_target(t)) return 0;
  const WaitCursor wait;
  // Must precede the walk, which overwrites the values in place. The command counts as done, and
  // returns 1, even if no event matched.
  save_undo_for_track(name, t.track);
  std::vector<EVENT>& events = patinfo[t.track].events;
  for_kind(t.kind, [&]<CurveKind K>() { map_kind<K>(events, t, map); });
  mark_song_changed();
  return 1;
}

// Undo `name`, then `mark` marks the events to remove (for removal, in
// the array it is given), which then go.
template <typename Mark>
int remove_events(const CurveTarget& t, const char* name, Mark mark) {
  const WaitCursor wait;
  save_undo_for_track(name, t.track);
  std::vector<EVENT>& events = patinfo[t.track].events;
  // Marking moves nothing, so indices and pointers taken by `mark` hold until the erase, which
  // closes all gaps in one pass and keeps the time order.
  mark(events);
  std::erase_if(events, [](const EVENT& e) { return is_marked_for_removal(e); });
  mark_song_changed();
  reset_play_indices();
  return 1;
}

// The curve's events from..to (both included) replaced by `added`, in
// time order; the new events go before the others of their tick, as the
// storage primitives' merge puts them. Everything is checked and the new
// array made before the undo is saved and the track changes.
int replace_span(const CurveTarget& t, ticks_t from, ticks_t to, std::span<const EVENT> added, const char* name) {
  const std::vector<EVENT>& events = patinfo[t.track].events;
  const std::size_t first = find_index_at_time(events.data(), patinfo[t.track].num_events(), from);
  std::size_t removed = 0;
  // Counts what will go, adding 1 for each event of the curve; the end marker stops the scan
  // whatever `to` is.
  for (std::size_t i = first; !events[i].is_end() && events[i].time <= to; ++i) removed += is_curve_event(t, events[i]);
  // The end marker is part of the size: 100 events less 10 removed plus 4 added makes 94.
  const std::size_t count = events.size() - removed + added.size();
  if (count > MAXEVENTS) {
    message_box(MSG_TOO_MANY_EVENTS);
    return 0;
  }
  std::vector<EVENT> merged;
  try {
    // This is the merge's one allocation: count is the exact final size, so the insertions below
    // do not grow the array and can stay outside the try.
    merged.reserve(count);
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return 0;
  }
  merged.insert(merged.end(), events.begin(), events.begin() + static_cast<std::ptrdiff_t>(first));
  std::size_t j = 0;
  for (std::size_t i = first; i < events.size(); ++i) {
    // New events due by this event's time go in ahead of it. At the end marker all those left go
    // in, whatever their time, so the marker stays last. This relies on `added` being in time
    // order.
    const EVENT& e = events[i];
    while (j < added.size() && (e.is_end() || added[j].time <= e.time)) merged.push_back(added[j++]);
    if (!e.is_end() && e.time <= to && is_curve_event(t, e)) continue;
    merged.push_back(e);
  }
  save_undo_for_track(name, t.track);
  patinfo[t.track].events = std::move(merged);
  mark_song_changed();
  // An added event may be later than the old end marker's time, so the marker is brought up to
  // date after the swap.
  update_end_marker(t.track);
  reset_play_indices();
  return 1;
}

// The events `count` points of a curve write: the first point and each
// point whose value differs from the one before.
template <typename TimeOf, typename ValueOf>
std::vector<EVENT> changes(const CurveTarget& t, std::size_t count, TimeOf time_of, ValueOf value_of) {
  // Values 5, 5, 7, 7, 5 write points 0, 2 and 4. Any count above zero gives at least one event,
  // which curve_smooth relies on.
  std::vector<EVENT> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    if (i == 0 || value_of(i) != value_of(i - 1)) out.push_back(curve_event(t, time_of(i), value_of(i)));
  return out;
}

// Runs `make`, which builds an edit's lists; false after the out-of-memory
// message when they cannot be had, the song untouched.
template <typename Make>
bool lists_made(Make make) {
  try {
    make();
    return true;
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return false;
  }
}

}  // namespace

// A track set to channel 10 gives target channel 9. A track with chan 0 names no channel, so the
// target keeps the one it had. The track must be a valid index, as it is not checked here.
void move_curve_target(CurveTarget& target, int track) {
  target.track = track;
  if (target.kind != CurveKind::Velocity && trkinfo[track].chan != 0) target.channel = trkinfo[track].chan - 1;
}

int curve_editor_track() { return curtrack() >= 0 ? curtrack() : 0; }

EVENT curve_event(const CurveTarget& t, ticks_t at, int value) {
  // Indexed by CurveKind, so the order must follow the enumerators: note on, control change,
  // channel pressure, pitch bend. The low four bits are left free for the channel.
  static constexpr std::uint8_t STATUS[] = {0x90, 0xB0, 0xD0, 0xE0};
  EVENT e = make_event(static_cast<std::uint8_t>(STATUS[static_cast<int>(t.kind)] | (t.channel & 0x0F)), at);
  if (t.kind == CurveKind::Controller) e.data1 = static_cast<std::uint8_t>(t.controller);
  set_curve_value(t.kind, e, value);
  return e;
}

// For pitch bend this is the bottom of the range, not the centre, so Thin can remove a centred
// bend but keeps one at the lowest value.
int zero_value(CurveKind kind) { return kind == CurveKind::PitchBend ? -BEND_CENTRE : 0; }

bool has_tool(CurveKind kind, CurveTool tool) {
  switch (kind) {
    // Velocities belong to notes, so the tools that remove or replace events (Thin, Delete,
    // Smooth) are left out: they would take the notes away.
    case CurveKind::Velocity: return tool == CurveTool::Invert || tool == CurveTool::Shift ||
                                     tool == CurveTool::Scale || tool == CurveTool::Limit;
    case CurveKind::PitchBend: return tool != CurveTool::Shift;
    case CurveKind::Controller:
    case CurveKind::AfterTouch: return true;
  }
  return false;
}

int curve_invert(const CurveTarget& t) {
  return map_values(t, "Invert", [kind = t.kind](int v) {
    // The bend range has one more step below the centre than above, so the lowest value has no
    // exact opposite and goes to the highest.
    if (kind == CurveKind::PitchBend) return v == -BEND_CENTRE ? BEND_CENTRE - 1 : -v;
    // Maps 1..127 onto itself: 1 becomes 127, 64 stays and 100 becomes 28. Zero is left alone,
    // since inverting it would give 128, which no data byte can hold.
    return v > 0 ? 128 - v : v;
  });
}

int curve_shift(const CurveShift& s) {
  if (!has_tool(s.target.kind, CurveTool::Shift)) return 0;
  return map_values(s.target, "Shift", [amount = s.amount](int v) {
    // Zero stays zero, and other values stop at 1 and 127: 120 shifted by 20 gives 127, and 5
    // shifted by -20 gives 1.
    return v > 0 ? clamp_to(std::int64_t{v} + amount, {1, 127}) : v;
  });
}

int curve_scale(const CurveScale& s) {
  ValueRange r = value_range(s.target.kind);
  // Makes the bend limits symmetric, so scaling up and down clip at the same distance from the
  // centre.
  if (s.target.kind == CurveKind::PitchBend) r.low = -(BEND_CENTRE - 1);
  return map_values(s.target, "Scale", [r, percent = std::int64_t{s.percent}](int v) {
    // Multiplies before dividing, and the division drops the fraction toward zero: 45 at 50
    // percent gives 22, and a bend of -45 gives -22.
    return clamp_to(v * percent / 100, r);
  });
}

int curve_limit(const CurveLimit& l) {
  const ValueRange r = value_range(l.target.kind);
  // The limits may come in either order. Sorting them and clamping both to the range keeps lower
  // <= upper, which std::clamp requires.
  const int lower = clamp_to(std::min(l.lower, l.upper), r);
  const int upper = clamp_to(std::max(l.lower, l.upper), r);
  return map_values(l.target, "Limit", [lower, upper](int v) { return std::clamp(v, lower, upper); });
}

int curve_thin(const CurveTarget& t) {
  if (!valid_target(t) || !has_tool(t.kind, CurveTool::Thin)) return 0;
  return remove_events(t, "Thin", [&t](std::vector<EVENT>& events) {
    for_kind(t.kind, [&]<CurveKind K>() {
      const KindTest<K> is_ours(t);
      for_each_marked_event(events, [is_ours, count = std::uint32_t{0}](EVENT& e) mutable {
        if (!is_ours(e)) return;
        // Takes the first of every four events of the curve: of nine, numbers 1, 5 and 9. An event
        // at the zero value still counts but stays.
        if (count++ % 4 == 0 && curve_value(K, e) != zero_value(K)) mark_for_removal(e);
      });
    });
  });
}

int curve_delete(const CurveTarget& t) {
  if (!valid_target(t) || !has_tool(t.kind, CurveTool::Delete)) return 0;
  return remove_events(t, "Delete", [&t](std::vector<EVENT>& events) {
    for_kind(t.kind, [&]<CurveKind K>() {
      const KindTest<K> is_ours(t);
      // Marking does not resize the array, so this pointer and the index spans stay valid through
      // the loop; `last` is one past the span's final event.
      EVENT* const data = events.data();
      for (const IndexSpan& span : marked_spans(events))
        for (std::size_t i = span.first, last = span.last; i < last; ++i)
          if (is_ours(data[i])) mark_for_removal(data[i]);
    });
  });
}

SmoothResult curve_smooth(const CurveTarget& t) {
  if (!valid_target(t) || !has_tool(t.kind, CurveTool::Smooth)) return SmoothResult::Refused;
  if (region_count() == 0) return SmoothResult::NoRegion;
  if (region_count() > 1) {
    Report warning;
    warning.kind = ReportKind::Warning;
    warning.id = 46;
    // Any answer but OK ends here, before anything has changed. After OK the points are gathered
    // from marked_start to marked_end without regard to gaps between regions.
    if (reporter().show(warning) != IDOK) return SmoothResult::Cancelled;
  }
  const WaitCursor wait;
  const ticks_t from = marked_start(), to = marked_end();
  const std::vector<EVENT>& events = patinfo[t.track].events;
  std::vector<EVENT> added;
  const bool made = lists_made([&] {
    std::vector<SplinePoint> points;
    // Point times are taken relative to `from`, which is added back when the smoothed points
    // become events.
    for (std::size_t i = find_index_at_time(events.data(), patinfo[t.track].num_events(), from);
         !events[i].is_end() && events[i].time <= to; ++i)
      if (is_curve_event(t, events[i]) && event_passes_filter(&events[i]))
        points.push_back({events[i].time - from, curve_value(t.kind, events[i])});
    const std::vector<SplinePoint> smoothed = smooth_points(points);
    // Leaves `added` empty, which is reported below as TooFew. The lists still count as made, so
    // running out of memory must be tested first to keep the two results apart.
    if (smoothed.size() < 8) return;
    added = changes(
        t, smoothed.size(), [&](std::size_t i) { return static_cast<ticks_t>(from + smoothed[i].time); },
        [&](std::size_t i) { return static_cast<int>(smoothed[i].value); });
  });
  if (!made) return SmoothResult::Refused;
  if (added.empty()) return SmoothResult::TooFew;
  return replace_span(t, from, to, added, "Smooth") ? SmoothResult::Smoothed : SmoothResult::Refused;
}

// The fraction is dropped: a span of 1000 over 3 columns puts columns 0, 1 and 2 at 0, 333 and
// 666.
ticks_t column_offset(ticks_t span, int columns, int i) {
  if (columns <= 0) return 0;
  return static_cast<ticks_t>(i * (static_cast<double>(span) / columns));
}

// Not an exact inverse of column_offset: with span 1000 and 3 columns, offset 333 falls just short
// of 333.33 and gives column 0. An offset equal to the span can give `columns`, one past the last,
// so callers must clamp.
int column_at(ticks_t span, int columns, ticks_t offset) {
  if (columns <= 0 || span == 0) return 0;
  return static_cast<int>(std::floor(offset / (static_cast<double>(span) / columns)));
}

int velocity_stroke(const VelocityStroke& s) {
  if (s.track < 0 || s.track >= MAXTRACKS || s.columns.empty() || s.view_end < s.view_start) return 0;
  const ticks_t span = s.view_end - s.view_start;
  const int columns = static_cast<int>(s.columns.size());
  std::vector<EVENT>& events = patinfo[s.track].events;
  const std::size_t first = find_index_at_time(events.data(), patinfo[s.track].num_events(), s.view_start);
  // The velocity each note of the view takes; 0 where it stays.
  std::vector<std::uint8_t> velocity;
  bool changed = false;
  const bool made = lists_made([&] {
    for (std::size_t i = first; !events[i].is_end() && events[i].time <= s.view_end; ++i) {
      const EVENT& e = events[i];
      // Events that are not notes get a 0 too, so that velocity[k] always belongs to events[first
      // + k].
      std::uint8_t v = 0;
      if (e.is_note_on()) {
        // A note takes the column after the one it falls in, up to the last. With span 960 and 4
        // columns, offset 250 lies in column 1 and reads column 2; offset 960 reads column 3.
        const int c = std::min(column_at(span, columns, e.time - s.view_start) + 1, columns - 1);
        const int drawn = s.columns[static_cast<std::size_t>(c)];
        // Clamping to at least 1 keeps 0 free to mean "stays" and keeps a drawn 0 from turning the
        // note into a note-off.
        if (drawn != NOT_DRAWN) v = static_cast<std::uint8_t>(std::clamp(drawn, 1, 127));
        changed = changed || (v != 0 && v != e.velocity());
      }
      velocity.push_back(v);
    }
  });
  if (!made) return 0;
  // A stroke that alters no velocity succeeds without saving, so the undo state of the edit before
  // it survives.
  if (!changed) return 1;
  save_undo_for_track("Edit", s.track);
  for (std::size_t k = 0; k < velocity.size(); ++k)
    if (velocity[k] != 0) events[first + k].data2 = velocity[k];
  mark_song_changed();
  return 1;
}

int curve_stroke(const CurveStroke& s) {
  if (!valid_target(s.target) || s.target.kind == CurveKind::Velocity || s.columns.empty() ||
      s.view_end < s.view_start)
    return 0;
  const ticks_t span = s.view_end - s.view_start;
  const int count = static_cast<int>(s.columns.size());
  std::vector<EVENT> added;
  const bool made = lists_made([&] {
    // Over a view of 0..960, columns 10, 10, 30, 30 write two events: 10 at tick 0 and 30 at tick
    // 480.
    added = changes(
        s.target, s.columns.size(),
        [&](std::size_t i) { return s.view_start + column_offset(span, count, static_cast<int>(i)); },
        [&](std::size_t i) { return s.columns[i]; });
  });
  return made && replace_span(s.target, s.view_start, s.view_end, added, "Edit");
}

int delete_curve_event(const CurveTarget& t, std::uint32_t index) {
  if (t.track < 0 || t.track >= MAXTRACKS) return 0;
  PATINFO& track = patinfo[t.track];
  // The end marker is the track's last event, so the index must leave at least one event after it.
  if (index + 1 >= track.num_events() || !is_curve_kind_event(t, track.events[index])) return 0;
  // A note goes to delete_note, since removing its note-on alone would leave the matching note-off
  // behind.
  if (t.kind == CurveKind::Velocity) return delete_note({t.track, index});
  save_undo_for_track("Delete", t.track);
  delete_event(t.track, &track.events[index]);
  reset_play_indices();
  return 1;
}

}  // namespace orv

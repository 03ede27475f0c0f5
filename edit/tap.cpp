#include "edit/tap.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "edit/undo.h"
#include "song/conduct.h"
#include "song/host.h"
#include "song/storage.h"
#include "song/timebase.h"

namespace orv {
namespace {

constexpr const char* kModule = "tap";
// The note-off checks of the re-timing walk: between two taps, and after
// the last tap.
constexpr int kLineBetweenTaps = 147;
constexpr int kLineAfterLastTap = 183;

// One interval between two taps of different times.
struct Interval {
  ticks_t prev = 0;     // its first tap
  ticks_t tap = 0;      // its second tap
  std::uint16_t bpm = 0;
  double ratio = 1;     // bpm / the start tempo
  ticks_t newpos = 0;   // where prev lands: D times the intervals before
};

// The times of the note-ons of the tap track.
std::vector<ticks_t> tap_times(int trk) {
  std::vector<ticks_t> taps;
  for (const EVENT& e : patinfo[trk].events)
    if (e.is_note_on()) taps.push_back(e.time);
  return taps;
}

// The intervals between the taps, each with its tempo; nothing after the
// message when a tempo falls outside the song's limits. A tap at the time
// of the tap before it is ignored.
std::optional<std::vector<Interval>> intervals_of(const std::vector<ticks_t>& taps, ticks_t beat,
                                                  std::uint16_t start_bpm) {
  std::vector<Interval> intervals;
  ticks_t prev = taps.front(), newpos = 0;
  for (std::size_t i = 1; i < taps.size(); ++i) {
    const ticks_t delta = taps[i] - prev;
    if (delta == 0) continue;
    // Compared at its full value, before it is cut to a tempo word.
    const double bpm = std::floor(start_bpm * (static_cast<double>(beat) / delta));
    if (bpm > seqinfo.max_tempo || bpm < seqinfo.min_tempo) {
      message_box(MSG_CANT_FIT_TEMPO);
      return std::nullopt;
    }
    const auto g = static_cast<std::uint16_t>(bpm);
    intervals.push_back({prev, taps[i], g, static_cast<double>(g) / start_bpm, newpos});
    prev = taps[i];
    newpos += beat;
  }
  return intervals;
}

// newpos + floor(distance x ratio), or nothing past the last tick.
std::optional<ticks_t> scaled(ticks_t newpos, ticks_t distance, double ratio) {
  const double t = static_cast<double>(newpos) + std::floor(distance * ratio);
  if (t > MAX_TICKS) return std::nullopt;
  return static_cast<ticks_t>(t);
}

// Moves the events of a track's copy from `e` on that are not done yet:
// up to the first that starts after `stop_after` (the interval's second
// tap), or to the end marker without it. Each event handled is marked done
// (bit 7 of its status cleared), a moved note's note-off with it. False
// when an event would pass the last tick.
bool walk(std::vector<EVENT>& events, std::size_t& e, const Interval& interval,
          std::optional<ticks_t> stop_after, int line) {
  for (; !events[e].is_end(); ++e) {
    EVENT& x = events[e];
    if (is_marked_for_removal(x) || x.is_note_off()) continue;
    if (stop_after && x.time > *stop_after) return true;
    EVENT* off = x.is_note_on() ? find_note_off(&x) : nullptr;
    if (off && off->time < x.time) {
      // Cannot happen in a sorted track; such a note-off is left alone.
      assertion_failed("note_off->time >= e->time", kModule, line);
      off = nullptr;
    }
    if (x.time >= interval.prev) {
      const ticks_t length = off ? off->time - x.time : 0;
      const std::optional<ticks_t> start = scaled(interval.newpos, x.time - interval.prev, interval.ratio);
      const std::optional<ticks_t> end = start ? scaled(*start, length, interval.ratio) : std::nullopt;
      if (!end) return false;
      x.time = *start;
      if (off) {
        off->time = *end;
        mark_for_removal(*off);
      }
    }
    mark_for_removal(x);
  }
  return true;
}

// A re-timed copy of the track's events (in the order they were, done
// marks cleared), or nothing when an event would pass the last tick.
std::optional<std::vector<EVENT>> retimed(int trk, const std::vector<Interval>& intervals) {
  std::vector<EVENT> events = patinfo[trk].events;
  std::size_t e = 0;
  for (const Interval& interval : intervals)
    if (!walk(events, e, interval, interval.tap, kLineBetweenTaps)) return std::nullopt;
  if (!walk(events, e, intervals.back(), std::nullopt, kLineAfterLastTap)) return std::nullopt;
  for (EVENT& x : events) unmark(x);
  return events;
}

void put_tempo_points(const std::vector<Interval>& intervals) {
  for (const Interval& interval : intervals) {
    if (interval.prev == 0) {
      // The song's tempo follows its start tempo, as the file keeps both.
      set_start_tempo(interval.bpm);
      set_tempo(interval.bpm);
    } else {
      conductor_insert(interval.prev, COND_TEMPO, interval.bpm);
    }
    // A full conductor, or a point of that time already there, keeps what it has.
    conductor_insert(interval.tap - 1, COND_TEMPO, interval.bpm);
  }
}

}  // namespace

ticks_t tap_beat_ticks(int beat) {
  if (std::find(TAP_BEATS.begin(), TAP_BEATS.end(), beat) == TAP_BEATS.end()) return 0;
  return static_cast<ticks_t>(seqinfo.resolution) * 4 / static_cast<ticks_t>(beat);
}

int tap_track_preset(int otherwise) { return curtrack() >= 0 ? curtrack() + 1 : otherwise; }

int tap_tempo(const TapTempoOptions& options) {
  const ticks_t beat = tap_beat_ticks(options.beat);
  if (options.track < 1 || options.track > MAXTRACKS || beat == 0) {
    message_box(MSG_OUT_OF_RANGE);
    return 0;
  }
  const int k = options.track - 1;
  const std::uint16_t start_bpm = start_tempo();  // 0 after its internal error
  if (start_bpm == 0) return 0;
  const std::vector<ticks_t> taps = tap_times(k);
  if (taps.empty()) {
    message_box(MSG_NO_TAP_NOTES);
    return 0;
  }
  const std::optional<std::vector<Interval>> intervals = intervals_of(taps, beat, start_bpm);
  if (!intervals) return 0;
  if (intervals->empty()) {
    // One tap, or taps at one time only: no interval to measure.
    message_box(MSG_NO_TAP_NOTES);
    return 0;
  }

  WaitCursor wait;
  std::vector<std::optional<std::vector<EVENT>>> tracks(MAXTRACKS);
  for (int t = 0; t < MAXTRACKS; ++t) {
    if (t == k || patinfo[t].num_events() <= 1) continue;
    tracks[t] = retimed(t, *intervals);
    if (!tracks[t]) {
      message_box(MSG_OUT_OF_RANGE);
      return 0;
    }
  }

  for (TRKINFO& t : trkinfo) t.selected = 1;
  save_undo("Tap Tempo");
  select_only_track(k);
  put_tempo_points(*intervals);
  for (int t = 0; t < MAXTRACKS; ++t) {
    if (t == k) continue;
    if (tracks[t]) patinfo[t].events = std::move(*tracks[t]);
    sort_track(t);
  }
  mark_song_changed();
  return 1;
}

}  // namespace orv

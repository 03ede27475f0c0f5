// The time axis of a graphic window: whole measures across a strip of
// pixels, and the events of a track that fall inside it.
//
// A window shows `measures` whole measures (edit_measures: 1, 3 or 9)
// starting at `first_measure`. Where the measures start comes from the meter
// map (song/timebase.h), so a view across a meter change is exact. The first
// tick shown is the first tick of the first measure; the last is one before
// the first tick of the measure after the view.
//
// Pixels per tick are a fixed-point number `scale` with 22 fraction bits:
// scale = floor(width * 2^22 / (last - first)). A tick t maps to
// x = floor(scale * (t - first) / 2^22) and a pixel x back to
// t = floor(x * 2^22 / scale) + first. Lengths map the same way without the
// offset. Every product is formed in 64 bits without overflow (pixels
// saturate far outside any window), so a note that lasts many measures keeps
// its true width and a tick past 2^32 / scale never wraps round.
//
// The events a view shows are found by binary search on the track's times
// (find_index_at_time of song/storage.h): a paint visits only them, so its
// cost follows what it shows, not the length of the song.
#pragma once

#include <cstdint>

#include "song/seq.h"

namespace orv {

class TimeAxis {
 public:
  static constexpr int FRACTION_BITS = 22;
  // The pixel of a tick, or the width of a length, never goes beyond this
  // (either sign): far outside any window, and safe in 32 bits.
  static constexpr std::int64_t PIXEL_LIMIT = std::int64_t{1} << 30;

  // One measure of the view, from the meter map.
  struct Measure {
    std::uint32_t number = 1;  // 1-based
    ticks_t start = 0;          // its first tick
    ticks_t length = 0;         // ticks per measure
    ticks_t beat = 0;           // ticks per beat (4 x resolution / denominator)
    std::uint32_t beats = 0;    // beats per measure
  };

  TimeAxis() = default;
  // `measures` (at least 1) measures from `first_measure` (at least 1)
  // across `width` pixels.
  static TimeAxis from_measure(std::uint32_t first_measure, int measures, int width);
  // The same, from the measure that holds tick `t`.
  static TimeAxis holding(ticks_t t, int measures, int width);

  std::uint32_t first_measure() const { return first_measure_; }
  int measures() const { return measures_; }
  int width() const { return width_; }
  ticks_t start() const { return start_; }  // first tick shown
  ticks_t end() const { return end_; }      // last tick shown
  std::uint64_t scale() const { return scale_; }
  // start <= t < end: what the windows treat as inside the view.
  bool shows(ticks_t t) const { return t >= start_ && t < end_; }

  // The pixel of tick `t`; negative before the view.
  std::int64_t x_of(ticks_t t) const;
  // The pixels `ticks` take.
  std::int64_t width_of(std::uint64_t ticks) const;
  // The tick at pixel `x` (0 and beyond); saturates at the last tick of
  // the song's range.
  ticks_t tick_of(std::int64_t x) const;
  // The ticks `pixels` (0 and beyond) stand for.
  std::uint64_t length_of(std::int64_t pixels) const;

  // Measure `i` of the view, 0 .. measures() - 1.
  Measure measure(int i) const;

 private:
  std::uint32_t first_measure_ = 1;
  int measures_ = 1;
  int width_ = 0;
  ticks_t start_ = 0;
  ticks_t end_ = 0;
  std::uint64_t scale_ = 0;
};

// Indexes [first, end) of a track's events whose times lie in the view
// (start <= time < end); end stops at the DATA_END. Both ends by binary
// search.
struct EventSpan {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};
EventSpan visible_events(const PATINFO& track, const TimeAxis& axis);

// `t` moved by `measures` measures with its beat and tick kept (both within
// the new measure's meter), not before measure 1: where a window's line
// step puts the song position.
ticks_t same_place_measures_away(ticks_t t, int measures);

}  // namespace orv

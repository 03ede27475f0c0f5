/*
 * Maps ticks to pixels and back for a run of whole measures, with the measure bounds taken from
 * the meter map. Every axis is built in from_measure, which fixes the start, the end and the scale
 * together; the conversions only read them, so a meter change calls for a new axis.
 */
#include "views/timeaxis.h"

#include <algorithm>

#include "song/storage.h"
#include "song/timebase.h"

namespace orv {
namespace {

constexpr std::uint64_t ONE = std::uint64_t{1} << TimeAxis::FRACTION_BITS;
// scale * ticks at or past this gives PIXEL_LIMIT pixels or more.
constexpr std::uint64_t PRODUCT_LIMIT = static_cast<std::uint64_t>(TimeAxis::PIXEL_LIMIT) << TimeAxis::FRACTION_BITS;

// scale * ticks / 2^22, rounded down, or up when `round_up`; PIXEL_LIMIT
// when it would reach it.
std::int64_t scaled(std::uint64_t scale, std::uint64_t ticks, bool round_up) {
  if (scale == 0 || ticks == 0) return 0;
  // Testing against the rounded-up quotient before multiplying keeps the product below 2^52, so 64
  // bits hold it even with the rounding term added.
  if (ticks >= (PRODUCT_LIMIT + scale - 1) / scale) return TimeAxis::PIXEL_LIMIT;
  const std::uint64_t product = scale * ticks + (round_up ? ONE - 1 : 0);
  return static_cast<std::int64_t>(product >> TimeAxis::FRACTION_BITS);
}

}  // namespace

TimeAxis TimeAxis::from_measure(std::uint32_t first_measure, int measures, int width) {
  TimeAxis a;
  a.first_measure_ = std::max<std::uint32_t>(first_measure, 1);
  a.measures_ = std::max(measures, 1);
  a.width_ = std::max(width, 0);
  a.start_ = bar_start(a.first_measure_);
  const ticks_t next = bar_start(a.first_measure_ + static_cast<std::uint32_t>(a.measures_));
  // The end is normally the tick before the next measure; the outer max keeps it from falling
  // before the start when the bar starts do not advance.
  a.end_ = std::max(a.start_, next > a.start_ ? next - 1 : next);
  // At least 1, because the scale is divided by it.
  const std::uint64_t span = std::max<std::uint64_t>(a.end_ - a.start_, 1);
  a.scale_ = static_cast<std::uint64_t>(a.width_) * ONE / span;
  return a;
}

TimeAxis TimeAxis::holding(ticks_t t, int measures, int width) {
  return from_measure(time_to_bbt(t).bar, measures, width);
}

std::int64_t TimeAxis::x_of(ticks_t t) const {
  if (t >= start_) return scaled(scale_, t - start_, false);
  // Rounding the distance up and then negating rounds towards minus infinity: a tick half a pixel
  // before the view lands on -1, not on pixel 0 with the first tick.
  return -scaled(scale_, start_ - t, true);
}

std::int64_t TimeAxis::width_of(std::uint64_t ticks) const { return scaled(scale_, ticks, false); }

ticks_t TimeAxis::tick_of(std::int64_t x) const {
  const std::uint64_t t = start_ + length_of(x);
  // The sum is capped in 64 bits before it is narrowed to a tick.
  return static_cast<ticks_t>(std::min<std::uint64_t>(t, MAX_TICKS));
}

std::uint64_t TimeAxis::length_of(std::int64_t pixels) const {
  // The scale is 0 for an axis without width, and it is the divisor below.
  if (scale_ == 0 || pixels <= 0) return 0;
  const auto p = static_cast<std::uint64_t>(std::min(pixels, PIXEL_LIMIT));
  return (p << FRACTION_BITS) / scale_;
}

TimeAxis::Measure TimeAxis::measure(int i) const {
  Measure m;
  m.number = first_measure_ + static_cast<std::uint32_t>(std::max(i, 0));
  m.start = bar_start(m.number);
  m.length = bar_length_at_bar(m.number);
  m.beat = beat_length_at_bar(m.number);
  m.beats = beats_at_bar(m.number);
  return m;
}

EventSpan visible_events(const PATINFO& track, const TimeAxis& axis) {
  const EVENT* events = track.begaddr();
  const std::uint32_t count = track.num_events();
  EventSpan span;
  span.first = find_index_at_time(events, count, axis.start());
  span.end = std::max(span.first, find_index_at_time(events, count, axis.end()));
  return span;
}

ticks_t same_place_measures_away(ticks_t t, int measures) {
  BarBeatTick at = time_to_bbt(t);
  at.bar = static_cast<std::uint32_t>(std::max<std::int64_t>(1, std::int64_t{at.bar} + measures));
  // The bar is settled first because its meter limits the rest: beat 4 moved into a bar of 3 beats
  // becomes beat 3. Ticks count from 0, so the last one is the beat length less 1.
  at.beat = std::min(at.beat, beats_at_bar(at.bar));
  at.tick = std::min<std::uint32_t>(at.tick, beat_length_at_bar(at.bar) - 1);
  return bbt_to_time(at);
}

}  // namespace orv

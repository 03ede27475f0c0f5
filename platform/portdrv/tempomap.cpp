/*
 * Converts between ticks and nanoseconds under changing tempos, and finds beats under changing
 * meters. Tempos and meters are kept as two lists in tick order, each with an entry at tick 0, and
 * a lookup takes the last entry at or before the asked position. Each tempo entry stores its start
 * in picoseconds, so a conversion needs just one segment and rounding stays small. The lists are
 * built front to back, since every new entry is worked out from the ones before it.
 */
#include "platform/portdrv/tempomap.h"

#include <algorithm>
#include <limits>

namespace orv::portdrv {
namespace {

// 64 bits are too few for the products here: ticks times PS_PER_MINUTE passes their limit at about
// 154 thousand ticks.
__extension__ typedef __int128 wide;

constexpr wide PS_PER_MINUTE = static_cast<wide>(60) * 1000 * 1000 * 1000 * 1000;
// Half the range, so that the sum of two saturated values still fits.
constexpr std::int64_t PS_LIMIT = std::numeric_limits<std::int64_t>::max() / 2;

std::int64_t saturate(wide v) { return static_cast<std::int64_t>(std::min<wide>(v, PS_LIMIT)); }

// Picoseconds that `ticks` last at `bpm`, rounded to the nearest.
std::int64_t span_ps(std::uint64_t ticks, std::uint16_t bpm, std::uint16_t resolution) {
  // Adding per / 2 before dividing rounds to the nearest. 480 ticks at 120 bpm and resolution 480
  // give 500,000,000,000 ps, half a second.
  const wide per = static_cast<wide>(bpm) * resolution;
  return saturate((static_cast<wide>(ticks) * PS_PER_MINUTE + per / 2) / per);
}

ticks_t beat_ticks(std::uint16_t length1920, std::uint16_t resolution) {
  // 480 length units equal `resolution` ticks: length 240 at resolution 96 is 48 ticks. The
  // minimum of 1 keeps beat_at_or_after from dividing by zero.
  return std::max<ticks_t>(static_cast<ticks_t>(length1920) * resolution / 480u, 1);
}

}  // namespace

TempoMap::TempoMap(std::uint16_t resolution, std::uint16_t bpm, std::uint16_t beats_per_bar,
                   std::uint16_t beat_length)
    : resolution_(std::max<std::uint16_t>(resolution, 1)),
      clock_(std::max<ticks_t>(resolution_ / 24u, 1)) {
  // Zeros become 1 here, as all of these values end up as divisors or beat lengths.
  const std::uint16_t length = std::max<std::uint16_t>(beat_length, 1);
  tempos_.push_back({0, 0, std::max<std::uint16_t>(bpm, 1)});
  meters_.push_back({0, std::max<std::uint16_t>(beats_per_bar, 1), length, beat_ticks(length, resolution_)});
}

TempoMap TempoMap::from_conductor(const COND* entries, int max_entries, std::uint16_t resolution,
                                  std::uint16_t bpm, std::uint16_t beats_per_bar,
                                  std::uint16_t beat_length) {
  TempoMap map(resolution, bpm, beats_per_bar, beat_length);
  for (int i = 0; i < max_entries && entries[i].kind != COND_END; ++i) {
    const COND& e = entries[i];
    const ticks_t time = e.time;
    const std::uint16_t value = e.value;
    switch (e.kind) {
      case COND_TEMPO:
      case COND_RAMP:
        if (value > 0) {
          // Tempo changes take hold on a multiple of clock_, rounded up: at resolution 480 the
          // clock is 20 ticks, so an entry at 25 acts at 40. The 64-bit sum cannot wrap, and a
          // result past MAX_TICKS is dropped.
          const std::uint64_t at = (static_cast<std::uint64_t>(time) + map.clock_ - 1) / map.clock_ * map.clock_;
          if (at <= MAX_TICKS) map.add_tempo(static_cast<ticks_t>(at), value);
        }
        break;
      case COND_METER_NUM:
        // The numerator is the low byte; zero there skips the entry.
        if ((value & 0xFF) > 0) map.add_meter(time, value & 0xFF, 0);
        break;
      case COND_BEAT_LENGTH:
        if (value > 0) map.add_meter(time, 0, value);
        break;
      default:
        break;
    }
  }
  return map;
}

void TempoMap::add_tempo(ticks_t tick, std::uint16_t bpm) {
  Tempo& last = tempos_.back();
  // A second tempo at the same tick replaces the first. If that makes it equal to the segment
  // before, the entry is removed, so neighbouring segments always differ in tempo.
  if (last.tick == tick) {
    last.bpm = bpm;
    if (tempos_.size() > 1 && tempos_[tempos_.size() - 2].bpm == bpm) tempos_.pop_back();
    return;
  }
  if (last.bpm == bpm) return;
  // Ticks must not go backwards between calls, because the new start time is the last one plus the
  // span since it.
  tempos_.push_back({tick, saturate(static_cast<wide>(last.ps) + span_ps(tick - last.tick, last.bpm, resolution_)), bpm});
}

// num or length 0 keeps the value in force.
void TempoMap::add_meter(ticks_t at, std::uint16_t num, std::uint16_t length1920) {
  // A meter change waits for the next beat of the meter in force: with 480-tick beats from tick 0,
  // a change at 500 starts at 960.
  const Beat start = beat_at_or_after(at);
  Meter& last = meters_.back();
  const std::uint16_t n = num ? num : last.num;
  const std::uint16_t l = length1920 ? length1920 : last.length1920;
  if (last.tick == start.tick) {
    last.num = n;
    last.length1920 = l;
    last.beat = beat_ticks(l, resolution_);
  } else {
    meters_.push_back({start.tick, n, l, beat_ticks(l, resolution_)});
  }
}

TempoMap TempoMap::with_tempo_from(ticks_t tick, std::uint16_t bpm) const {
  TempoMap map = *this;
  // Rebuilt from the start so that the times of all later segments are worked out again. A change
  // at exactly `tick` is replaced, while changes after it stay in force from their own ticks.
  map.tempos_ = {{0, 0, tempos_.front().bpm}};
  for (const Tempo& t : tempos_)
    if (t.tick < tick) map.add_tempo(t.tick, t.bpm);
  map.add_tempo(tick, std::max<std::uint16_t>(bpm, 1));
  for (const Tempo& t : tempos_)
    if (t.tick > tick) map.add_tempo(t.tick, t.bpm);
  return map;
}

const TempoMap::Tempo& TempoMap::tempo_segment(ticks_t tick) const {
  // Finds the first segment starting after `tick`; the one before it always exists because the
  // first starts at 0.
  auto it = std::upper_bound(tempos_.begin(), tempos_.end(), tick,
                             [](ticks_t t, const Tempo& s) { return t < s.tick; });
  return *(it - 1);
}

const TempoMap::Meter& TempoMap::meter_segment(ticks_t tick) const {
  auto it = std::upper_bound(meters_.begin(), meters_.end(), tick,
                             [](ticks_t t, const Meter& s) { return t < s.tick; });
  return *(it - 1);
}

std::int64_t TempoMap::ps_of(ticks_t tick) const {
  const Tempo& s = tempo_segment(tick);
  return saturate(static_cast<wide>(s.ps) + span_ps(tick - s.tick, s.bpm, resolution_));
}

Nanos TempoMap::time_of(ticks_t tick) const { return {(ps_of(tick) + 500) / 1000}; }

ticks_t TempoMap::tick_at(Nanos time) const {
  // Gives the last tick whose time_of is not after `time`; zero and negative times give tick 0.
  if (time.ns <= 0) return 0;
  const wide ps = static_cast<wide>(time.ns) * 1000;
  auto it = std::upper_bound(tempos_.begin(), tempos_.end(), ps,
                             [](wide p, const Tempo& s) { return p < s.ps; });
  const Tempo& s = *(it - 1);
  // The span formula turned round: 0.25 s at 120 bpm and resolution 480 gives 240 ticks. The
  // division rounds down and time_of rounds to the nearest, hence the correction below.
  const wide guess = s.tick + (ps - s.ps) * s.bpm * resolution_ / PS_PER_MINUTE;
  ticks_t tick = static_cast<ticks_t>(std::min<wide>(guess, MAX_TICKS));
  // The guess is off by rounding at most; settle it on the exact rule.
  while (tick > 0 && time_of(tick) > time) --tick;
  while (tick < MAX_TICKS && time_of(tick + 1) <= time) ++tick;
  return tick;
}

std::uint16_t TempoMap::tempo_at(ticks_t tick) const { return tempo_segment(tick).bpm; }

Beat TempoMap::beat_at_or_after(ticks_t tick) const {
  const Meter& m = meter_segment(tick);
  // Counts beats from the meter's start, rounding up. For tick 500 with 480-tick beats from 0, k
  // is 2 and the beat is at 960; in a meter of four it does not open a bar, as 2 % 4 is not 0.
  const std::uint64_t k = (static_cast<std::uint64_t>(tick - m.tick) + m.beat - 1) / m.beat;
  std::uint64_t b = m.tick + k * m.beat;
  const Meter* next = &m + 1 != meters_.data() + meters_.size() ? &m + 1 : nullptr;
  // A new meter always opens a bar at its own start, even when the old bar was not full.
  if (next && b >= next->tick) return {next->tick, true, next->beat};
  if (b > MAX_TICKS) b = MAX_TICKS;
  ticks_t length = m.beat;
  if (next) length = std::min<ticks_t>(length, next->tick - static_cast<ticks_t>(b));
  return {static_cast<ticks_t>(b), k % m.num == 0, length};
}

std::uint16_t TempoMap::beats_per_bar_at(ticks_t tick) const { return meter_segment(tick).num; }
std::uint16_t TempoMap::beat_length_at(ticks_t tick) const { return meter_segment(tick).length1920; }

}  // namespace orv::portdrv

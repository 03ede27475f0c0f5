/*
 * Converts between ticks, bar positions, lengths and the driver's units, using the global meter
 * map and resolution. Positions are found by walking the map from bar 1 and adding or removing the
 * ticks of each stretch under one meter; lengths use a single meter throughout. Both ways rely on
 * map entries being in ascending bar order. Sums are made in 64 bits and limited before they are
 * narrowed to ticks.
 */
#include "song/timebase.h"

#include <algorithm>
#include <cstdio>

#include "song/conduct.h"

namespace orv {
namespace {

struct Meter {
  ticks_t beat;  // ticks per beat
  ticks_t bar;   // ticks per bar
};

// Only a damaged file can hold an entry that is not a valid meter; it counts
// as 4/4 so that bar lengths stay positive and bounded.
Meter meter_of(const METER& m) {
  const std::uint32_t given_num = m.num, given_den = m.den;
  const bool valid = is_valid_meter(given_num, given_den);
  const std::uint32_t num = valid ? given_num : 4u, den = valid ? given_den : 4u;
  // At least one tick, so that divisions by beat or bar never meet zero: resolution 4 with den 32
  // gives 16 / 32 = 0, raised to 1. At resolution 480, 6/8 has a beat of 240 and a bar of 1440.
  const ticks_t beat = std::max<ticks_t>(4u * seqinfo.resolution / den, 1);
  return {beat, beat * num};
}

// Index of the meter entry that covers `bar`.
int meter_index_at_bar(std::uint32_t bar) {
  // Entry 0 is the fallback for bars before the second entry, whatever bar it carries itself.
  int i = 0;
  while (i + 1 < num_meters && metermap[i + 1].bar <= bar) ++i;
  return i;
}

// Limits before the cast, which would otherwise wrap a late time round to an early one.
ticks_t saturate(std::uint64_t time) { return static_cast<ticks_t>(std::min<std::uint64_t>(time, MAX_TICKS)); }

std::string format_bbt(std::uint32_t bar, std::uint32_t beat, std::uint32_t tick) {
  char text[32];
  std::snprintf(text, sizeof text, "%3u:%02d:%03d", bar, static_cast<int>(beat), static_cast<int>(tick));
  return text;
}

}  // namespace

bool is_valid_meter(std::uint32_t num, std::uint32_t den) {
  // A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4. Zero would
  // pass that test, hence den >= 1.
  return num >= 1 && num <= 32 && den >= 1 && den <= 32 && (den & (den - 1)) == 0;
}

std::uint16_t beat_length_1920(std::uint32_t den) {
  return static_cast<std::uint16_t>(WHOLE_NOTE_1920 / std::max(den, 1u));
}

ticks_t ticks_of_driver_position(std::uint64_t in_1920ths) {
  // A quarter note is 480 driver units. Multiplying before dividing keeps the fraction: 720 at
  // resolution 96 gives 144.
  return static_cast<ticks_t>(in_1920ths * seqinfo.resolution / (WHOLE_NOTE_1920 / 4));
}

ticks_t midi_clock_ticks() { return std::max<ticks_t>(seqinfo.resolution / 24u, 1); }

std::uint64_t round_up_to_midi_clock(ticks_t time) {
  const std::uint64_t clock = midi_clock_ticks();
  // With a clock of 20, 41 becomes 60 and 40 stays. The result can pass MAX_TICKS, so it is
  // returned in 64 bits.
  return (time + clock - 1) / clock * clock;
}

// Takes whole meter stretches off the time until the rest falls inside one. At resolution 480,
// with 4/4 from bar 1 and 3/4 from bar 3, time 5000 loses 2 x 1920 and leaves 1160, which is bar
// 3, beat 3, tick 200.
BarBeatTick time_to_bbt(ticks_t time) {
  ticks_t t = time;
  std::uint32_t first_bar = 1;
  int i = 0;
  for (; i + 1 < num_meters; ++i) {
    const std::uint32_t bars = metermap[i + 1].bar - first_bar;
    const std::uint64_t span = std::uint64_t{bars} * meter_of(metermap[i]).bar;
    if (t < span) break;
    t -= static_cast<ticks_t>(span);
    first_bar = metermap[i + 1].bar;
  }
  const Meter m = meter_of(metermap[i]);
  return {t / m.bar + first_bar, (t % m.bar) / m.beat + 1, t % m.beat};
}

ticks_t bbt_to_time(BarBeatTick p) {
  const std::uint32_t bar = std::max(p.bar, 1u), beat = std::max(p.beat, 1u);
  std::uint64_t time = 0;
  std::uint32_t first_bar = 1;
  int i = 0;
  for (; i + 1 < num_meters && metermap[i + 1].bar <= bar; ++i) {
    time += std::uint64_t{metermap[i + 1].bar - first_bar} * meter_of(metermap[i]).bar;
    first_bar = metermap[i + 1].bar;
  }
  const Meter m = meter_of(metermap[i]);
  // Beat and tick are not held to the meter and simply carry on: beat 5 in 4/4 is the first beat
  // of the next bar.
  time += std::uint64_t{bar - first_bar} * m.bar + std::uint64_t{beat - 1} * m.beat + p.tick;
  return saturate(time);
}

ticks_t bar_start(std::uint32_t bar) { return bbt_to_time({bar, 1, 0}); }

BarsBeatsTicks length_to_bbt(ticks_t start, ticks_t length) {
  const Meter m = meter_of(metermap[meter_index_at_bar(time_to_bbt(start).bar)]);
  // Only the bars are capped; beats and ticks still come from the full length. At resolution 480
  // in 4/4, 2500 ticks give 1 bar, 1 beat and 100 ticks.
  return {std::min(length / m.bar, MAX_LENGTH_BARS), (length % m.bar) / m.beat, length % m.beat};
}

ticks_t bbt_to_length(BarBeatTick start, BarsBeatsTicks length) {
  const Meter m = meter_of(metermap[meter_index_at_bar(start.bar)]);
  return saturate(std::uint64_t{length.bars} * m.bar + std::uint64_t{length.beats} * m.beat + length.ticks);
}

ticks_t beat_length_at_bar(std::uint32_t bar) { return meter_of(metermap[meter_index_at_bar(bar)]).beat; }
ticks_t bar_length_at_bar(std::uint32_t bar) { return meter_of(metermap[meter_index_at_bar(bar)]).bar; }

std::uint32_t beats_at_bar(std::uint32_t bar) {
  const Meter m = meter_of(metermap[meter_index_at_bar(bar)]);
  // Divides exactly, as a bar is built as beat times num; an invalid meter entry therefore gives
  // 4.
  return m.bar / m.beat;
}

bool is_valid_position(BarBeatTick p) {
  return p.bar >= 1 && p.beat >= 1 && p.beat <= beats_at_bar(p.bar) && p.tick < beat_length_at_bar(p.bar);
}

std::string format_position(ticks_t time) {
  const BarBeatTick p = time_to_bbt(time);
  if (p.bar >= 1000) return "888:88:888";
  return format_bbt(p.bar, p.beat, p.tick);
}

std::string format_length(ticks_t start, std::int32_t length) {
  if (length < 0) return "*****:**:***";
  // The cap on bars keeps this field to three digits, so lengths need no placeholder for large
  // values.
  const BarsBeatsTicks l = length_to_bbt(start, static_cast<ticks_t>(length));
  return format_bbt(l.bars, l.beats, l.ticks);
}

}  // namespace orv

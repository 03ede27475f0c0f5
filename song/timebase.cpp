#include "song/timebase.h"

#include "song/conduct.h"

namespace orv {
namespace {

struct Meter {
  ticks_t beat;  // ticks per beat
  ticks_t bar;   // ticks per bar
};

Meter meter_of(const METER& m) {
  const ticks_t whole = 4u * seqinfo.resolution;
  const std::uint32_t den = m.den, num = m.num;
  const ticks_t beat = whole / (den ? den : 4u);
  return {beat, beat * (num ? num : 4u)};
}

// Index of the meter entry that covers `bar`.
int meter_index_at_bar(std::uint32_t bar) {
  int i = 0;
  while (i + 1 < num_meters && metermap[i + 1].bar <= bar) ++i;
  return i;
}

}  // namespace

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
  std::uint64_t time = 0;
  std::uint32_t first_bar = 1;
  int i = 0;
  for (; i + 1 < num_meters && metermap[i + 1].bar <= p.bar; ++i) {
    time += std::uint64_t{metermap[i + 1].bar - first_bar} * meter_of(metermap[i]).bar;
    first_bar = metermap[i + 1].bar;
  }
  const Meter m = meter_of(metermap[i]);
  time += std::uint64_t{p.bar - first_bar} * m.bar + std::uint64_t{p.beat - 1} * m.beat + p.tick;
  return static_cast<ticks_t>(time);
}

ticks_t beat_length_at_bar(std::uint32_t bar) { return meter_of(metermap[meter_index_at_bar(bar)]).beat; }
ticks_t bar_length_at_bar(std::uint32_t bar) { return meter_of(metermap[meter_index_at_bar(bar)]).bar; }

}  // namespace orv

// Ticks as bars, beats and ticks.
//
// A whole note is 4 x resolution ticks. Under a meter num/den the beat is
// 4 x resolution / den ticks and the bar num beats. The meter map
// (song/conduct.h) says which meter holds from which bar: entry i covers the
// bars from its own bar up to the next entry's bar - 1, the last entry
// everything after it. Bars and beats count from 1, ticks inside a beat
// from 0. All divisions are integer divisions.
#pragma once

#include <cstdint>
#include <string>

#include "song/seq.h"

namespace orv {

struct BarBeatTick {
  std::uint32_t bar = 1;  // 1-based
  std::uint32_t beat = 1;  // 1-based
  std::uint32_t tick = 0;
  friend bool operator==(const BarBeatTick&, const BarBeatTick&) = default;
};

// A length: bars and beats counted from 0.
struct BarsBeatsTicks {
  std::uint32_t bars = 0;
  std::uint32_t beats = 0;
  std::uint32_t ticks = 0;
  friend bool operator==(const BarsBeatsTicks&, const BarsBeatsTicks&) = default;
};

BarBeatTick time_to_bbt(ticks_t time);
ticks_t bbt_to_time(BarBeatTick position);
// Bars are capped at 999. The meter is the one in effect at `start`.
BarsBeatsTicks length_to_bbt(ticks_t start, ticks_t length);
ticks_t bbt_to_length(BarBeatTick start, BarsBeatsTicks length);

// Ticks per beat and per bar under the meter in effect at `bar`.
ticks_t beat_length_at_bar(std::uint32_t bar);
ticks_t bar_length_at_bar(std::uint32_t bar);

// "%3u:%02d:%03d", or "888:88:888" from bar 1000 on.
std::string format_position(ticks_t time);
// "%3u:%02d:%03d" of the length, or "*****:**:***" for -1 (no note-off).
std::string format_length(ticks_t start, std::int32_t length);

}  // namespace orv

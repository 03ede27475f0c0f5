// Ticks as bars, beats and ticks.
//
// A whole note is 4 x resolution ticks. Under a meter num/den the beat is
// 4 x resolution / den ticks and the bar num beats. The meter map
// (song/conduct.h) says which meter holds from which bar: entry i covers the
// bars from its own bar up to the next entry's bar - 1, the last entry
// everything after it. Bars and beats count from 1, ticks inside a beat
// from 0. All divisions are integer divisions.
//
// The port driver counts beat lengths in 1920ths of a whole note and plays
// tempo changes on MIDI clocks (24 per quarter note). Every conversion
// between these units and ticks, with its rounding, lives here. A song with
// a resolution too small for a unit still gets units of at least one tick,
// so no conversion divides by zero.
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

inline constexpr ticks_t MAX_TICKS = UINT32_MAX;
inline constexpr std::uint32_t MAX_LENGTH_BARS = 999;
inline constexpr std::uint32_t WHOLE_NOTE_1920 = 1920;

// Beats per bar 1..32 and a beat unit of 1, 2, 4, 8, 16 or 32.
bool is_valid_meter(std::uint32_t num, std::uint32_t den);
// The driver's beat length for beat unit `den`: 1920 / den.
std::uint16_t beat_length_1920(std::uint32_t den);
// A driver position (parameter 6, in 1920ths of a whole note) in ticks.
ticks_t ticks_of_driver_position(std::uint64_t in_1920ths);
// One MIDI clock: resolution / 24 ticks.
ticks_t midi_clock_ticks();
// `time` rounded up to a whole MIDI clock.
std::uint64_t round_up_to_midi_clock(ticks_t time);

BarBeatTick time_to_bbt(ticks_t time);
// Bars and beats below 1 count as 1; times past MAX_TICKS saturate.
ticks_t bbt_to_time(BarBeatTick position);
// First tick of `bar`.
ticks_t bar_start(std::uint32_t bar);
// Lengths use the meter in effect at their start. Bars are capped at
// MAX_LENGTH_BARS; lengths past MAX_TICKS saturate.
BarsBeatsTicks length_to_bbt(ticks_t start, ticks_t length);
ticks_t bbt_to_length(BarBeatTick start, BarsBeatsTicks length);

// Ticks per beat and per bar under the meter in effect at `bar`.
ticks_t beat_length_at_bar(std::uint32_t bar);
ticks_t bar_length_at_bar(std::uint32_t bar);
// Beats per bar under the meter in effect at `bar`.
std::uint32_t beats_at_bar(std::uint32_t bar);
// A bar from 1, a beat of that bar's meter and a tick inside that beat.
bool is_valid_position(BarBeatTick position);

// "%3u:%02d:%03d", or "888:88:888" from bar 1000 on.
std::string format_position(ticks_t time);
// "%3u:%02d:%03d" of the length, or "*****:**:***" for -1 (no note-off).
std::string format_length(ticks_t start, std::int32_t length);

}  // namespace orv

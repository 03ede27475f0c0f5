// Ticks as song time, and the beat grid, as the timing thread plays them.
//
// A tempo map is a list of tempo segments, each from a tick on at one tempo
// in beats per minute. Built from a conductor, every tempo entry (a tempo
// point or an intermediate ramp tempo) takes effect at its time rounded up
// to a whole MIDI clock (resolution / 24 ticks); an entry that repeats the
// tempo in force is no change. Song time counts from tick 0; a tick inside a
// segment lies (tick - start) x 60 / (bpm x resolution) seconds after the
// segment's start. Times are kept in picoseconds and handed out in whole
// nanoseconds, rounded to the nearest.
//
// The beat grid starts at tick 0 with the meter at time 0. A meter entry
// later in the conductor (numerator, beat length, or both) starts a new bar
// at the first beat of the old grid at or after its time: the song model
// puts them one tick before the bar they belong to.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/portdrv/backend.h"
#include "song/conduct.h"
#include "song/seq.h"

namespace orv::portdrv {

struct Beat {
  ticks_t tick = 0;
  bool first_in_bar = false;
  ticks_t length = 0;  // ticks to the next beat
};

class TempoMap {
 public:
  // A constant tempo and meter; beat_length in 1920ths of a whole note.
  TempoMap(std::uint16_t resolution, std::uint16_t bpm, std::uint16_t beats_per_bar,
           std::uint16_t beat_length);
  // From conductor entries up to the end entry (at most MAXCOND). Entries
  // with a zero tempo or meter are skipped; values missing at time 0 come
  // from the constant arguments.
  static TempoMap from_conductor(const COND* entries, int max_entries, std::uint16_t resolution,
                                 std::uint16_t bpm, std::uint16_t beats_per_bar,
                                 std::uint16_t beat_length);
  // The same map with `bpm` in force from `tick` up to the next tempo change.
  TempoMap with_tempo_from(ticks_t tick, std::uint16_t bpm) const;

  std::uint16_t resolution() const { return resolution_; }
  ticks_t clock_ticks() const { return clock_; }
  Nanos time_of(ticks_t tick) const;
  // The last tick not later than `time` (tick 0 for negative times).
  ticks_t tick_at(Nanos time) const;
  std::uint16_t tempo_at(ticks_t tick) const;
  // The first beat at or after `tick`.
  Beat beat_at_or_after(ticks_t tick) const;
  // The meter in force at `tick`: beats per bar and beat length in 1920ths.
  std::uint16_t beats_per_bar_at(ticks_t tick) const;
  std::uint16_t beat_length_at(ticks_t tick) const;

 private:
  struct Tempo {
    ticks_t tick;
    std::int64_t ps;  // song time of `tick`
    std::uint16_t bpm;
  };
  struct Meter {
    ticks_t tick;  // a bar starts here
    std::uint16_t num;
    std::uint16_t length1920;
    ticks_t beat;  // beat in ticks
  };
  TempoMap() = default;
  void add_tempo(ticks_t tick, std::uint16_t bpm);
  void add_meter(ticks_t at, std::uint16_t num, std::uint16_t length1920);
  const Tempo& tempo_segment(ticks_t tick) const;
  const Meter& meter_segment(ticks_t tick) const;
  std::int64_t ps_of(ticks_t tick) const;

  std::uint16_t resolution_ = 480;
  ticks_t clock_ = 20;
  std::vector<Tempo> tempos_;
  std::vector<Meter> meters_;
};

}  // namespace orv::portdrv

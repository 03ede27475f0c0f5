// The tempo map's tools: the range tools of the tempo map window (Limit,
// Shift, Erase and Fit) and its pencil, which adds, removes and moves tempo
// points. The window and the tempo verbs of `orvanta-tool edit` call the
// same functions.
//
// A range tool works on the range [marked_start, marked_end] (the region
// with the smallest start, edit/region.h) and needs a region marked. Limit,
// Shift and Fit first protect the range's bounds, so that the tempos just
// outside the range keep their values: with a = marked_start and b =
// marked_end, the tempo before (in force at a - 1, or at 0 when a is 0)
// becomes a tempo point at a, and the tempo after (in force at b + 1, or at
// b when b is the last tick) a tempo point at b, both inside the range;
// the same tempos are held outside it, at a - 1 and b + 1, by protected
// entries (kind 0x0C) that the tool does not touch (b + 1 is held also
// when the range is a single tick, so the tempo after it stays too). Then the tool changes
// the value of every tempo point (0xF1) and intermediate tempo (0xF5) in
// the range, and every protected entry becomes a tempo point again (or
// goes, where a tempo point of that tick is there already). When the range
// ends at the last tick there is no tick after it, and nothing is placed
// there. No protected entry ever outlives a tool.
//
// Each tool checks everything it can refuse before it changes anything,
// saves the undo state under its name ("Limit", "Shift", "Delete" for
// Erase, "Fit"), and returns 1 when done, 0 after saying why it refused
// (song/host.h): no region marked, a value out of its field's range ("Out
// of Range."), no room in the conductor for the protection ("Conductor is
// full."), a time Fit cannot reach ("Can't fit tempo in that time.").
#pragma once

#include <cstdint>
#include <optional>

#include "edit/region.h"
#include "song/seq.h"

namespace orv {

inline constexpr std::uint8_t COND_PROTECTED = 0x0C;
inline constexpr int FIT_MOST_MINUTES = 999;

// The value of the last tempo point or intermediate tempo at or before `t`;
// the first tempo point's value when there is none.
std::uint16_t tempo_in_force(ticks_t t);
// The seconds from the song start to `t` as Fit counts them: for each
// stretch of one tempo before `t` (delimited by the tempo points and
// intermediate tempos whose value differs from the tempo before them),
// its ticks x 60 / its tempo, truncated; the sum / resolution.
std::uint64_t seconds_at(ticks_t t);

// With `mark` set, its start and end (the range's last tick) are marked
// alone before the tool runs, as a drag over them in the tempo map would.
struct TempoLimitOptions {
  int lower = 0;    // 0 .. max_tempo
  int upper = 300;  // 0 .. max_tempo
  std::optional<Region> mark;
};
// Every value above `upper` becomes `upper`; else every value below
// `lower` becomes `lower`.
int tempo_limit(const TempoLimitOptions& options);

struct TempoShiftOptions {
  int amount = 0;  // -max_tempo .. max_tempo
  std::optional<Region> mark;
};
// Every value moves by `amount`, within min_tempo .. max_tempo.
int tempo_shift(const TempoShiftOptions& options);

struct TempoEraseOptions {
  std::optional<Region> mark;
};
// Removes the tempo points and intermediate tempos of the range, keeping
// the start tempo (Kill tempo map over the range, song/conduct.h).
int tempo_erase(const TempoEraseOptions& options);

struct TempoFitOptions {
  int minutes = 0;  // 0..999
  int seconds = 0;  // 0..59
  std::optional<Region> mark;
};
// Scales the range's tempos so that it lasts minutes:seconds: with m the
// seconds the range lasts now and d the target, each value v becomes
// m x v / d + 1. Refused with "Can't fit tempo in that time." for a target
// of 0 and when any value it would write (the two bound points included)
// is below 8, above max_tempo, or above 179 at resolution 192.
int tempo_fit(const TempoFitOptions& options);

// The pencil. Each recomputes the intermediate tempos and discards the
// undo state (a later Undo must not go back past the edit); a conductor
// too full for the result is refused with "Conductor is full." and left
// exactly as it was.
struct TempoPointOptions {
  ticks_t at = 0;
  int tempo = 120;  // min_tempo .. max_tempo
};
// A tempo point at `at`; an existing tempo point at that tick keeps its
// value (and nothing changes).
int tempo_point_add(const TempoPointOptions& options);
// Removes the tempo point at `at`; the first tempo point of the conductor
// cannot be removed. Refused with a message when there is none to remove.
int tempo_point_remove(ticks_t at);
// The tempo point at `from` (not the first) moves to `to`, kept strictly
// between the tempo points before and after it, and takes `tempo`.
struct TempoPointMove {
  ticks_t from = 0;
  ticks_t to = 0;
  int tempo = 120;  // min_tempo .. max_tempo
};
int tempo_point_move(const TempoPointMove& move);

}  // namespace orv

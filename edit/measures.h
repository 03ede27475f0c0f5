// Opening and closing gaps of whole measures in the selected tracks: the
// song editor's Insert and Delete keys, and the verbs insert-measures and
// delete-measures of `orvanta-tool edit`.
//
// Insert opens a gap as long as the marked span (marked_start to
// marked_end, both included) at its start: every event from there on moves
// later by that length. Delete takes the marked events out (as Clear does)
// and then closes the gap: every event after the span moves back by its
// length. Only the selected tracks change; the conductor and the meter map
// stay as they are.
//
// In both, a note-off moves only with its note-on: a note that starts
// before the gap keeps its note-off where it is (the note gets longer or
// shorter), while a note that starts in the moving part takes its note-off
// along, the first later note-off of its channel and note that no earlier
// moving note-on took.
#pragma once

#include <cstdint>
#include <optional>

#include "song/seq.h"

namespace orv {

// Moves, in every selected track, the events from tick `from` on by
// `amount` ticks (either sign), except the note-offs that no note-on among
// them takes; then the track is in Sort track's order and its end marker
// follows its last event. A move that would take an event past the last
// tick, or before tick 0, is refused with "Out of Range." and nothing
// changes. An amount of 0 does nothing. 1 when done.
int shift_events(std::int64_t amount, ticks_t from);

// Which measures a command works on. With `bar` set, measures bar ..
// bar + count - 1 (bar and count 1..999) are first marked alone, as a drag
// over them in the song editor marks them; without it the marked regions
// are used as they are.
struct MeasureOptions {
  std::optional<std::uint32_t> bar;
  std::uint32_t count = 1;
};

// Insert: saves the undo state as "Insert" and opens the gap. With no
// region marked the span is the whole song and its length wraps to 0: then
// nothing moves.
int insert_measures(const MeasureOptions& options = {});
// Delete: refused with message 14 while more than one region is marked;
// otherwise saves the undo state as "Delete", removes the marked events of
// the selected tracks and closes the gap (there is no gap to close after a
// span that reaches the last tick).
int delete_measures(const MeasureOptions& options = {});

}  // namespace orv

// Editing one note of one track: what the note editor's pencil, its drags,
// its Delete key and step entry do to the song.
//
// A note is a note-on with velocity above 0 and its partner note-off, found
// by the nesting rule of song/storage.h; its duration is the distance
// between them. Each edit names the note by its track and the index of its
// note-on in the track's array (the index a view caches), checks that a
// sounding note-on is there, and refuses with 0 otherwise, changing nothing.
// Moves and resizes rewrite the note in place and sort the track again
// (Sort track), so the note's index may change; each returns the new one.
//
// Undo: a move and a resize save the song for undo as "Edit", a delete as
// "Delete", just before the change. The track edited is saved whatever the
// selection (save_undo_for_track), so Undo always gives the note back. An
// insertion discards the undo instead and takes none: the pencil adds notes
// at every click, and an Undo after it would bring back the state before
// some earlier edit. Every edit sets song_changed (through the storage
// primitives) and marks the playback stream dirty.
//
// New notes' lengths come from the palette: a note value, an articulation
// (full or half length) and a dotting (plain, dotted or triplet), worked in
// unsigned 32-bit arithmetic in that order. Starts snap to an eighth of a
// quarter note.
#pragma once

#include <cstdint>
#include <optional>

#include "song/seq.h"

namespace orv {

enum class NoteValue { Whole, Half, Quarter, Eighth, Sixteenth, ThirtySecond, SixtyFourth };
enum class Articulation { Full, Half };
enum class Dotting { Plain, Dotted, Triplet };

// The length in ticks of a new note at `resolution` ticks per quarter note:
// L = value - 1 (whole 4R - 1 ... sixty-fourth R/16 - 1); half length L / 2;
// dotted (3L + 3) / 2 - 1; triplet 2(L + 1) / 3 - 1. A value shorter than a
// tick gives 0 instead of wrapping round.
ticks_t note_length(ticks_t resolution, NoteValue value, Articulation articulation, Dotting dotting);
// How far step entry moves on after a chord: the length at full articulation,
// plus one tick.
ticks_t step_length(ticks_t resolution, NoteValue value, Dotting dotting);

// `t` on the grid of `grid` ticks, at full strength: a remainder above half
// the grid goes to the next grid point, otherwise to the one below. A grid
// of 0 leaves `t`; a point past the last tick stays on the one below.
ticks_t snap_to_grid(ticks_t t, ticks_t grid);
// The note editor's grid: resolution / 8 ticks (at least one).
ticks_t snap_grid(ticks_t resolution);

// The note-on at `index` of track `trk` when it is a sounding note-on
// (status 0x9n, velocity above 0); nullptr otherwise.
EVENT* sounding_note(int trk, std::uint32_t index);
// The index of the first note-on at or after `from` equal to `note` in
// status, time, note and velocity; nothing when there is none.
std::optional<std::uint32_t> find_note(int trk, const EVENT& note, std::uint32_t from = 0);

struct NoteInsert {
  int track = 0;
  EVENT note;             // a note-on: status 0x9n, time, note, velocity
  ticks_t duration = 0;   // its note-off this much later
};
// Inserts the note (the undo is discarded first, none is taken). The index
// of the new note-on, which goes before the events of its tick, or nothing
// when the track is full or memory ran out (said by the storage
// primitives); a refused note changes nothing.
std::optional<std::uint32_t> insert_note(const NoteInsert& insert);

struct NoteMove {
  int track = 0;
  std::uint32_t index = 0;  // the note-on
  ticks_t start = 0;        // the new start
  std::uint8_t pitch = 0;   // the new note number, 0..127
};
// Undo "Edit"; the note-on gets the new start and pitch; its note-off
// becomes a copy of it with velocity 0 at start + the old duration (a note
// without a note-off keeps none). The track is sorted. The note-on's new
// index, or nothing when no sounding note-on is at `index`.
std::optional<std::uint32_t> move_note(const NoteMove& move);

struct NoteResize {
  int track = 0;
  std::uint32_t index = 0;
  ticks_t duration = 0;  // the new distance to the note-off
};
// Undo "Edit"; the note-off moves to start + duration; the track is sorted.
// The note-on's new index, or nothing when no sounding note-on with a
// note-off is at `index`.
std::optional<std::uint32_t> resize_note(const NoteResize& resize);

struct NoteDelete {
  int track = 0;
  std::uint32_t index = 0;
};
// Undo "Delete"; the note-on and its note-off go; every track's curevent
// is found again at curtime. 1, or 0 (nothing changed, nothing said) when
// no sounding note-on is at `index`.
int delete_note(const NoteDelete& target);

}  // namespace orv

/*
 * Works out lengths and grid positions for new notes and edits single notes in a track's event
 * array. Moves, resizes and deletes first check that the index names a sounding note-on, then save
 * the undo, then write. A move or resize can break the time order, so both end by sorting and
 * searching for a saved copy of the note-on. Pointers and indices from before that sort no longer
 * name the same events.
 */
#include "edit/notes.h"

#include <algorithm>
#include <limits>

#include "edit/undo.h"
#include "song/storage.h"

namespace orv {
namespace {

// Whole note, half, ... sixty-fourth: the value in quarter notes times 16.
constexpr ticks_t SIXTEENTHS_OF_A_QUARTER[] = {64, 32, 16, 8, 4, 2, 1};

// a - 1, not below 0.
ticks_t less_one(ticks_t a) { return a == 0 ? 0 : a - 1; }

// Compares with max - b because a + b itself could wrap, which would put a note-off before its
// note-on.
ticks_t plus_saturating(ticks_t a, ticks_t b) {
  return a > std::numeric_limits<ticks_t>::max() - b ? std::numeric_limits<ticks_t>::max() : a + b;
}

ticks_t plain_length(ticks_t resolution, NoteValue value) {
  const ticks_t sixteenths = SIXTEENTHS_OF_A_QUARTER[static_cast<int>(value)];
  // The table holds powers of two, so 16 / sixteenths is exact. At 480 ticks a quarter, a half
  // note gives 960 - 1 = 959 and an eighth 240 - 1 = 239.
  return less_one(sixteenths >= 16 ? resolution * (sixteenths / 16) : resolution / (16 / sixteenths));
}

// Since l is one tick short, both formulas build on l + 1: from 479, dotted gives 1440 / 2 - 1 =
// 719 and triplet 960 / 3 - 1 = 319.
ticks_t dotted_length(ticks_t l, Dotting dotting) {
  switch (dotting) {
    case Dotting::Dotted: return less_one((3 * l + 3) / 2);
    case Dotting::Triplet: return less_one(2 * (l + 1) / 3);
    case Dotting::Plain: break;
  }
  return l;
}

// The note-on and note-off of a sounding note, or nullptr for the first.
struct NotePair {
  EVENT* on = nullptr;
  EVENT* off = nullptr;
};
NotePair note_pair(int trk, std::uint32_t index) {
  NotePair p;
  p.on = sounding_note(trk, index);
  if (p.on) p.off = note_partner(p.on);
  return p;
}

// Sorts the track and finds the moved note-on again from where its new
// time starts.
std::optional<std::uint32_t> sort_and_find(int trk, const EVENT& note) {
  // Sorting rearranges the slots, so `note` must be a copy held outside the track.
  sort_track(trk);
  const PATINFO& track = patinfo[trk];
  return find_note(trk, note, find_index_at_time(track.begaddr(), track.num_events(), note.time));
}

}  // namespace

ticks_t note_length(ticks_t resolution, NoteValue value, Articulation articulation, Dotting dotting) {
  ticks_t l = plain_length(resolution, value);
  if (articulation == Articulation::Half) l /= 2;
  return dotted_length(l, dotting);
}

ticks_t step_length(ticks_t resolution, NoteValue value, Dotting dotting) {
  return plus_saturating(note_length(resolution, value, Articulation::Full, dotting), 1);
}

ticks_t snap_to_grid(ticks_t t, ticks_t grid) {
  if (grid == 0) return t;
  const ticks_t below = t - t % grid;
  // With grid 60, 90 goes down to 60 and 91 up to 120. The second test prevents the addition below
  // from wrapping.
  if (t % grid <= grid / 2 || below > std::numeric_limits<ticks_t>::max() - grid) return below;
  return below + grid;
}

ticks_t snap_grid(ticks_t resolution) { return std::max<ticks_t>(resolution / 8, 1); }

EVENT* sounding_note(int trk, std::uint32_t index) {
  if (trk < 0 || trk >= MAXTRACKS) return nullptr;
  PATINFO& track = patinfo[trk];
  if (index + 1 >= track.num_events()) return nullptr;  // the DATA_END is never a note
  EVENT* e = track.begaddr() + index;
  return e->is_note_on() ? e : nullptr;
}

std::optional<std::uint32_t> find_note(int trk, const EVENT& note, std::uint32_t from) {
  const PATINFO& track = patinfo[trk];
  for (std::uint32_t i = from; i + 1 < track.num_events(); ++i) {
    const EVENT& e = track.begaddr()[i];
    // Relies on time order: no match can follow a later event.
    if (e.time > note.time) break;
    if (e.is_note_on() && e.status == note.status && e.time == note.time && e.note() == note.note() &&
        e.velocity() == note.velocity())
      return i;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> insert_note(const NoteInsert& insert) {
  if (insert.track < 0 || insert.track >= MAXTRACKS || !insert.note.is_note_on()) return std::nullopt;
  discard_undo();
  if (!insert_event(insert.track, insert.note, insert.duration)) return std::nullopt;
  const PATINFO& track = patinfo[insert.track];
  return find_index_at_time(track.begaddr(), track.num_events(), insert.note.time);
}

std::optional<std::uint32_t> move_note(const NoteMove& move) {
  const NotePair p = note_pair(move.track, move.index);
  if (!p.on || move.pitch > 127) return std::nullopt;
  // Read before the note-on is rewritten. A note from 960 to 1439 lasts 479, so moved to 1920 it
  // ends at 2399.
  const ticks_t duration = p.off ? p.off->time - p.on->time : 0;
  save_undo_for_track("Edit", move.track);
  EVENT moved = *p.on;
  moved.time = move.start;
  moved.data1 = move.pitch;
  *p.on = moved;
  if (p.off) {
    *p.off = moved;
    p.off->time = plus_saturating(move.start, duration);
    p.off->data2 = 0;
  }
  mark_song_changed();
  return sort_and_find(move.track, moved);
}

std::optional<std::uint32_t> resize_note(const NoteResize& resize) {
  const NotePair p = note_pair(resize.track, resize.index);
  // Covers a missing note-on too, as note_pair then leaves both pointers null.
  if (!p.off) return std::nullopt;
  const EVENT note = *p.on;
  save_undo_for_track("Edit", resize.track);
  p.off->time = plus_saturating(note.time, resize.duration);
  mark_song_changed();
  return sort_and_find(resize.track, note);
}

int delete_note(const NoteDelete& target) {
  EVENT* on = sounding_note(target.track, target.index);
  if (!on) return 0;
  save_undo_for_track("Delete", target.track);
  delete_event(target.track, on);
  reset_play_indices();
  return 1;
}

}  // namespace orv

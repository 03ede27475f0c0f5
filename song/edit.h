// Event storage primitives: the only operations that change the length of a
// track's event array.
//
// For every track they keep three invariants: events are in non-decreasing
// time order; the array ends with exactly one DATA_END, at index
// num_events - 1; a note-on that is deleted takes its note-off with it.
//
// Removal mark: while an operation works over a track, an event is marked
// for removal by clearing bit 7 of its status (every valid status has it
// set). Compacting keeps only events whose status has bit 7 set.
//
// An event list is a temporary array of EVENTs that also ends with a
// DATA_END; the merges take a track and such a list.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "song/seq.h"

namespace orv {

using EventList = std::vector<EVENT>;

inline constexpr std::uint8_t REMOVAL_BIT = 0x80;
inline bool is_marked_for_removal(const EVENT& e) { return (e.status & REMOVAL_BIT) == 0; }
inline void mark_for_removal(EVENT& e) { e.status = static_cast<std::uint8_t>(e.status & ~REMOVAL_BIT); }
inline void unmark(EVENT& e) { e.status = static_cast<std::uint8_t>(e.status | REMOVAL_BIT); }

// Index of the first event whose time >= t, or of the DATA_END.
std::uint32_t find_index_at_time(const EVENT* events, ticks_t t);

// For every track, curevent = find_index_at_time(curtime), unless a view has
// just set one track's index itself (single_track_index_set).
void set_play_indices();
extern bool single_track_index_set;

// Walking a track. Each returns nullptr at the end (a "valid" event is a
// non-null reference whose status is not DATA_END).
const EVENT* next_event(const EVENT* e);
EVENT* next_event(EVENT* e);
// The first event from `e` on that is valid, not marked for removal, lies in
// a marked region and passes the event filter.
EVENT* next_selected_event(EVENT* e);
const EVENT* next_selected_event(const EVENT* e);
// The first valid event from `e` on that is a note-on.
EVENT* next_note_on(EVENT* e);
// The first later note-off of the same channel and note, before DATA_END;
// no nesting.
EVENT* find_note_off(EVENT* note_on);
const EVENT* find_note_off(const EVENT* note_on);
// Distance to the partner note-off by the nesting rule, or -1.
std::int32_t note_duration(const EVENT* note_on);

// Inserts `e` (with its note-off `duration` later, for a note-on).
// 1 on success, 0 on failure (too many events, out of memory).
int insert_event(int trk, const EVENT& e, ticks_t duration);
// Deletes the event at `e` in track `trk` (a note-on with its note-off);
// frees a sysex event's chain.
void delete_event(int trk, EVENT* e);
// Delete every event of status kind `kind` (high nibble) on `channel` with
// from <= time <= to; note partners are not removed. 1 or 0.
int delete_kind_in_range(std::uint8_t kind, int channel, int trk, ticks_t from, ticks_t to);
int delete_controller_in_range(int controller, int channel, int trk, ticks_t from, ticks_t to);

// Merges a track's array with an event list; both must end with DATA_END.
// The new events go first on equal times. Returns the merged array, or
// nothing on failure (reported).
std::optional<std::vector<EVENT>> merge_events(const std::vector<EVENT>& track,
                                               const EventList& list);
// Recording with a punch window [in, out]: the track's events inside the
// window and the list's events outside it are dropped (notes with their
// note-offs), then the rest is merged.
std::optional<std::vector<EVENT>> merge_punch(const std::vector<EVENT>& track,
                                              const EventList& list, ticks_t in, ticks_t out);

void copy_events(EVENT* dest, const EVENT* src, std::uint32_t count);
void sort_track(int trk);
void update_end_marker(int trk);
ticks_t track_length(int trk);
void clear_track(int trk);
std::int32_t linear_value(ticks_t t1, ticks_t t2, std::int32_t v1, std::int32_t v2, ticks_t t);

}  // namespace orv

// Event storage primitives: the only operations that change the length of a
// track's event array.
//
// For every track they keep three invariants: events are in non-decreasing
// time order; the array ends with exactly one DATA_END, at index
// num_events - 1; a note-on that is deleted takes its note-off with it.
//
// A note-on's partner is found by the nesting rule: scanning forward, every
// further note-on of the same status and note opens a nested note, and each
// note-off of that channel and note closes the innermost open one; the
// note-off that closes the note-on itself is its partner. Deleting a note and
// its duration use this rule; find_note_off is the plain first match.
//
// Removal mark: while an operation works over a track, an event is marked
// for removal by clearing bit 7 of its status (every valid status has it
// set). Compacting keeps only events whose status has bit 7 set. A marked
// event is neither a note-on nor a note-off, so partner searches pass over
// it.
//
// An event list is a temporary array of EVENTs that also ends with a
// DATA_END; the merges take a track and such a list.
//
// Every operation that changes a track calls mark_song_changed(). Failures
// are reported here (song/host.h); callers only stop.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "song/seq.h"

namespace orv {

using EventList = std::vector<EVENT>;

inline constexpr std::uint8_t REMOVAL_BIT = 0x80;
inline bool is_marked_for_removal(const EVENT& e) { return (e.status & REMOVAL_BIT) == 0; }
inline void mark_for_removal(EVENT& e) { e.status = static_cast<std::uint8_t>(e.status & ~REMOVAL_BIT); }
inline void unmark(EVENT& e) { e.status = static_cast<std::uint8_t>(e.status | REMOVAL_BIT); }

// Index of the first event whose time >= t, or of the first DATA_END, in an
// array of `count` events. Binary search: the array must be in time order
// with its DATA_END last, as every track is outside a running operation.
// A null array is reported as an assertion and gives 0.
std::uint32_t find_index_at_time(const EVENT* events, std::uint32_t count, ticks_t t);

// For every track, curevent = find_index_at_time(curtime), unless a view has
// just set one track's index itself and raised single_track_index_set (the
// next locate clears it).
void set_play_indices();
extern bool single_track_index_set;
// Every track's index found again at curtime, a view's own choice for one
// track given up: what follows a move of the song position or an edit.
void reset_play_indices();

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
// Distance to the partner note-off by the nesting rule; -1 when there is no
// partner or `note_on` is not a note-on.
std::int32_t note_duration(const EVENT* note_on);
// The partner note-off by the nesting rule; nullptr when there is none or
// `note_on` is not a note-on.
EVENT* note_partner(EVENT* note_on);

// Inserts `e` (with its note-off `duration` later, for a note-on) before
// the events of equal time, then updates the end marker. 1 on success, 0 on
// failure (too many events, out of memory); a refused insertion changes
// nothing.
int insert_event(int trk, const EVENT& e, ticks_t duration);
// Deletes the event at `e` in track `trk`: a note-on with its partner, a
// system exclusive event with its chain. A null reference, the DATA_END or
// a reference outside the track is ignored. The end marker keeps its time.
void delete_event(int trk, EVENT* e);
// Delete every event of status kind `kind` (high nibble) on `channel` with
// from <= time <= to, freeing the chains of system exclusive events; note
// partners are not removed. Compacts in place, so it cannot fail: 1.
int delete_kind_in_range(std::uint8_t kind, int channel, int trk, ticks_t from, ticks_t to);
int delete_controller_in_range(int controller, int channel, int trk, ticks_t from, ticks_t to);

// Merges a track's array with an event list; both must end with DATA_END.
// The new events go first on equal times; the result ends with the end
// marker of the input that ends later and holds one event fewer than both
// together. Nothing on failure (reported). Chains are not copied: the
// result takes over those of both inputs.
std::optional<std::vector<EVENT>> merge_events(std::span<const EVENT> track,
                                               std::span<const EVENT> list);
// Recording with a punch window [in, out], both ends included: the track's
// events inside the window and the list's events outside it are dropped,
// except note-offs; a dropped note-on takes its partner along wherever it
// lies. Then the rest is merged as by merge_events. On success the chains
// of the dropped system exclusive events are freed, so both inputs are
// spent and only the result may be kept.
std::optional<std::vector<EVENT>> merge_punch(std::span<const EVENT> track,
                                              std::span<const EVENT> list, ticks_t in,
                                              ticks_t out);

// What a punch-in over [in, out] drops, as merge_punch does: of a track's
// events (PunchSide::Track) those inside the window, of a take's
// (PunchSide::Take) those outside it; a note-off only with the note-on it
// ends, wherever it lies. `events` ends with its DATA_END. The kept events
// move to the front in their order, the DATA_END among them, and their
// count is returned; the dropped ones follow, marked for removal, their
// chains not yet freed.
enum class PunchSide { Track, Take };
std::size_t sort_out_punched(std::span<EVENT> events, PunchSide side, ticks_t in, ticks_t out);
// Frees the chains of the system exclusive events among `dropped`, all
// marked for removal.
void free_dropped_chains(std::span<const EVENT> dropped);

// Copies `count` events (the ranges may overlap). Chains are not
// duplicated: the caller gives a copied system exclusive event its own.
void copy_events(EVENT* dest, const EVENT* src, std::uint32_t count);
// Orders events by time, keeping events of equal time in their order; then
// at each tick a note-off directly followed by a note-on of the same note
// swaps velocities so that the note-on comes first. Events that are nearly
// in order (a note-off placed right after its note-on) cost a few passes.
void sort_events(std::span<EVENT> events);
// The note-on/note-off pass of sort_events alone, for events that are in
// time order already.
void pair_note_velocities(std::span<EVENT> events);
// sort_events over the track with the DATA_END last (a second one is
// dropped), then updates the end marker. Shows the wait cursor.
void sort_track(int trk);
// The DATA_END moves to the first bar start at or after the last event.
// A track holding only its DATA_END is left alone.
void update_end_marker(int trk);
ticks_t track_length(int trk);
// The index of the first system exclusive event at or after `from`, or
// events.size() when there is none; it looks at eight events at a time.
std::size_t next_sysex(std::span<const EVENT> events, std::size_t from);
// Frees the chains of the system exclusive events among `events` and
// clears their references, so that nothing frees a chain twice.
void free_sysex_chains(std::span<EVENT> events);
// Frees the track's chains and leaves it holding one DATA_END at 0, with
// curevent 0, trkstatus Play and no links. The caller applies the other
// track defaults when the track is reset completely.
void clear_track(int trk);
// The value at t on the line through (t1, v1) and (t2, v2), rounded toward
// v1; v1 when t1 == t2.
std::int32_t linear_value(ticks_t t1, ticks_t t2, std::int32_t v1, std::int32_t v2, ticks_t t);

}  // namespace orv

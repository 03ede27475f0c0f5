// Single events, one at a time: the events the event list inserts and
// deletes, also run by `orvanta-tool edit` as event-insert and event-delete.
//
// A new event starts from the template of its kind (the seven kinds of the
// Event Type dialog, in its order) at a position, on channel 1. Inserting
// a note, which takes its note-off a duration later, records the song for
// undo as "Insert"; the other kinds take no undo point. Deleting records
// "Delete" and removes one event, a note-on with its note-off; the end
// marker is never deleted, though the undo point is still taken. After a
// delete the song position is the time of the event that now stands at the
// deleted index, and every track's play index follows it.
//
// The undo file keeps the events of the selected tracks. The track edited
// here is kept with them, selected while the snapshot is taken, so Undo
// restores it even when it was not selected (and selects it again).
//
// Both commands check what they can refuse (the track's room first) before
// the undo point, and return 1 when done, 0 after saying why not.
#pragma once

#include <cstdint>

#include "song/seq.h"

namespace orv {

enum class EventKind {
  Note,
  ChanAfterTouch,
  KeyAfterTouch,
  PitchBend,
  ControlChange,
  ProgramChange,
  SystemExclusive,
};
inline constexpr int EVENT_KIND_COUNT = 7;

// The template of `kind` at `at` on channel 1: a note 60 of velocity 64,
// channel after touch 0, key after touch note 60 pressure 64, pitch bend 0
// (data1 0, data2 64), control change controller 0 value 0, program 0, and
// a system exclusive event without a chain (its caller makes the block).
EVENT event_template(EventKind kind, ticks_t at);
// How long the template lasts: a quarter note for a note, 0 for the rest.
ticks_t template_duration(EventKind kind);

// `event` goes into `track` (0..63) before the events of its time; a
// note-on takes its note-off `duration` later. A system exclusive event's
// chain belongs to the track once it is in; after a refusal it is still
// the caller's.
struct EventInsertOptions {
  int track = 0;
  EVENT event;
  ticks_t duration = 0;
};
int event_insert_command(const EventInsertOptions& options);

// Event `index` of `track` (0..63), counted from 0 as orvanta-tool dump
// counts them; the end marker's index is accepted and deletes nothing.
struct EventDeleteOptions {
  int track = 0;
  std::uint32_t index = 0;
};
int event_delete_command(const EventDeleteOptions& options);

}  // namespace orv

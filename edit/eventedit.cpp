/*
 * Turns a request to add or remove one event into range checks, an undo snapshot and calls to the
 * storage routines. The steps run in that order, so a refused check leaves both the song and the
 * undo state untouched. After a delete, the song position is set before the play indices are
 * reset.
 */
#include "edit/eventedit.h"

#include <algorithm>

#include "song/host.h"
#include "song/storage.h"

namespace orv {
namespace {

bool is_track(int trk) {
  if (trk >= 0 && trk < MAXTRACKS) return true;
  message_box(0, format_text("There is no track %d: tracks are 1 to %d.", trk + 1, MAXTRACKS));
  return false;
}

// The old value is put back rather than cleared to 0, so a track that was already selected stays
// selected after the snapshot.
void save_undo_with_track(const char* name, int trk) {
  const std::uint16_t was = trkinfo[trk].selected;
  trkinfo[trk].selected = 1;
  song_events().save_undo(name);
  trkinfo[trk].selected = was;
}

}  // namespace

EVENT event_template(EventKind kind, ticks_t at) {
  switch (kind) {
    case EventKind::Note: return make_event(0x90, at, 60, 64);
    case EventKind::ChanAfterTouch: return make_event(0xD0, at, 0);
    case EventKind::KeyAfterTouch: return make_event(0xA0, at, 60, 64);
    case EventKind::PitchBend: return make_event(0xE0, at, 0, 64);
    case EventKind::ControlChange: return make_event(0xB0, at, 0, 0);
    case EventKind::ProgramChange: return make_event(0xC0, at, 0);
    case EventKind::SystemExclusive: return make_event(SYSEX, at);
  }
  return make_event(SYSEX, at);
}

ticks_t template_duration(EventKind kind) { return kind == EventKind::Note ? ticks_t{seqinfo.resolution} : 0; }

int event_insert_command(const EventInsertOptions& options) {
  if (!is_track(options.track)) return 0;
  const bool note = options.event.is_note_on();
  // The count includes the end marker. At MAXEVENTS - 1 events a program change still fits, but a
  // note is refused because its note-off needs a second place.
  if (patinfo[options.track].num_events() + (note ? 2u : 1u) > MAXEVENTS) {
    message_box(MSG_TOO_MANY_EVENTS);
    return 0;
  }
  if (note) save_undo_with_track("Insert", options.track);
  return insert_event(options.track, options.event, options.duration);
}

int event_delete_command(const EventDeleteOptions& options) {
  if (!is_track(options.track)) return 0;
  PATINFO& track = patinfo[options.track];
  if (options.index >= track.num_events()) {
    message_box(0, format_text("Track %d has no event %u: its end is event %u.", options.track + 1, options.index,
                               track.num_events() - 1));
    return 0;
  }
  save_undo_with_track("Delete", options.track);
  delete_event(options.track, &track.events[options.index]);
  mark_song_changed();  // also for the end marker, which stays
  // Read after the delete. With a note at events 2 and 3 and the end at 4, deleting 2 leaves the
  // end marker at index 2, and its time becomes the position.
  curtime = track.events[std::min(options.index, track.num_events() - 1)].time;
  reset_play_indices();
  return 1;
}

}  // namespace orv

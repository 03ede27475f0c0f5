// The dialogs that edit one event: "NOTE", "KEYAFTTOUCH", "CONTCHANGE",
// "PROGCHANGE", "CHANAFTTOUCH" and "PITCHBEND", run by DLGHANDLER.
//
// Each shows the event's position as bar (1..999), beat and tick, the beat
// and tick limits taken from the meter in force at the event's bar, and its
// channel 1..16; then the fields of its kind. On OK the position becomes a
// time again and the status keeps its kind with the new channel.
//
// A note is shown with its duration as bars, beats and ticks of the meter at
// its start. Editing a note deletes it with its note-off and inserts it again
// with the new duration, measured from its new position; any other event is
// rewritten in place. Either way the track is sorted and its views redrawn;
// no undo snapshot is taken. Inserting a note records the song for undo as
// "Insert" first. Cancel changes nothing.
#pragma once

#include <cstdint>

#include "platform/window/defs.h"
#include "song/seq.h"

namespace orv {

// The dialog template for an event, or nullptr when its kind has none here
// (note-offs, system exclusive and the end marker).
const char* event_dialog_template(const EVENT& e);

// Edits event `index` of track `trk` in the dialog of its kind. 1 when the
// song changed; 0 on Cancel, for an event without a dialog, or after the
// entry was refused ("Bad controller name.").
int edit_event_dialog(win::HWND owner, int trk, std::uint32_t index);

// The note dialog in its insert form: at curtime, note 60, velocity 64,
// channel 1, one quarter note. 1 when the note was inserted.
int insert_note_dialog(win::HWND owner, int trk);

// A new event of another kind, opened in its dialog from `e` and inserted on
// OK; every view is redrawn. 1 when it was inserted.
int insert_event_dialog(win::HWND owner, int trk, const EVENT& e);

}  // namespace orv

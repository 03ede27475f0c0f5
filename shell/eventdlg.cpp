/*
 * Edits or inserts one MIDI event through a table-driven dialog. An event is unpacked into
 * EventFields by fields_of, describe builds a descriptor whose entries point into those fields,
 * and run_dialog writes the user's values through the pointers. After OK, event_of packs the
 * fields into a copy of the event and duration_of supplies a note's length, so the song is touched
 * last. The EventFields must therefore stay in place, unmoved, from describe until the dialog has
 * returned.
 */
#include "shell/eventdlg.h"

#include <algorithm>
#include <string>

#include "edit/eventedit.h"
#include "shell/dlghandler.h"
#include "shell/redraw.h"
#include "song/storage.h"
#include "song/host.h"
#include "song/names.h"
#include "song/timebase.h"

namespace orv {
namespace {

inline constexpr int MSG_BAD_CONTROLLER_NAME = 39;

inline constexpr int MAX_BAR = 999;
inline constexpr int NOTE_NAME_LIMIT = 5;
inline constexpr int CONTROLLER_NAME_LIMIT = 21;

// The dialog's variables for one event.
struct EventFields {
  int bar = 1, beat = 1, tick = 0;
  int channel = 1;
  int data1 = 0, data2 = 0;
  int bend = 0;
  std::string controller;
  int bars = 0, beats = 0, ticks = 0;  // note duration
};

// Values above 0x7FFFFFFF are capped there, since a plain cast would turn them into negative field
// values.
int as_int(std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 0x7FFFFFFF)); }
// Keeps the low eight bits and checks nothing; the callers rely on the dialog's limits to keep
// data bytes within 0..127.
std::uint8_t byte(int v) { return static_cast<std::uint8_t>(v); }

// A field with its spin pair.
void add_spun(DLGDESC& d, DLGCONTROL c, int up, int down) {
  // The order of these three pushes matters: DLGHANDLER finds the field by counting back one entry
  // from the up arrow and two from the down arrow.
  d.controls.push_back(c);
  d.controls.push_back(dlg_spin(up, DLG_SPIN_UP));
  d.controls.push_back(dlg_spin(down, DLG_SPIN_DOWN));
}

DLGCONTROL note_field(int* value, DlgKind kind) {
  DLGCONTROL c = dlg_field(229, kind, value, 0, 127);
  c.limit = NOTE_NAME_LIMIT;
  c.names = note_names();
  return c;
}

// Takes `f` by reference because the descriptor keeps the addresses of its members. The beat and
// tick limits are worked out once, from the bar of `time`: with a beat of 120 ticks, the tick
// field takes 0..119.
DLGDESC describe(std::uint8_t kind, EventFields& f, ticks_t time) {
  const std::uint32_t bar = time_to_bbt(time).bar;
  const int beat_length = as_int(beat_length_at_bar(bar));
  const int beats_per_bar = as_int(beats_at_bar(bar));
  DLGDESC d;
  switch (kind) {
    case 0x90:
      d.template_name = "NOTE";
      add_spun(d, note_field(&f.data1, DLG_NOTE), 363, 364);
      add_spun(d, dlg_field(197, DLG_VELOCITY, &f.data2, 1, 127), 190, 191);
      d.controls.push_back(dlg_field(360, DLG_INT, &f.bars, 0, MAX_BAR));
      d.controls.push_back(dlg_field(361, DLG_INT, &f.beats, 0, beats_per_bar));
      d.controls.push_back(dlg_field(362, DLG_INT, &f.ticks, 0, beat_length - 1));
      break;
    case 0xA0:
      d.template_name = "KEYAFTTOUCH";
      add_spun(d, note_field(&f.data1, DLG_NAME), 363, 364);
      add_spun(d, dlg_field(365, DLG_INT, &f.data2, 0, 127), 366, 367);
      break;
    case 0xB0: {
      d.template_name = "CONTCHANGE";
      // The controller is edited as text, so the entry has no integer to point at; event_of looks
      // the name up after OK.
      DLGCONTROL c = dlg_field(383, DLG_CONTROLLER, nullptr, 0, CONTROLLER_COUNT - 1);
      c.text = &f.controller;
      c.limit = CONTROLLER_NAME_LIMIT;
      c.names = controller_names();
      d.controls.push_back(c);
      add_spun(d, dlg_field(100, DLG_INT, &f.data2, 0, 127), 395, 396);
      break;
    }
    case 0xC0:
      d.template_name = "PROGCHANGE";
      add_spun(d, dlg_field(100, DLG_PROGRAM, &f.data1, 0, 127), 395, 396);
      break;
    case 0xD0:
      d.template_name = "CHANAFTTOUCH";
      add_spun(d, dlg_field(100, DLG_INT, &f.data1, 0, 127), 395, 396);
      break;
    case 0xE0:
      d.template_name = "PITCHBEND";
      add_spun(d, dlg_field(100, DLG_INT, &f.bend, -8192, 8191), 395, 396);
      break;
    // Other kinds would get a descriptor without a template name, so callers first make sure that
    // the event has a dialog.
    default: break;
  }
  d.controls.push_back(dlg_field(131, DLG_INT, &f.bar, 1, MAX_BAR));
  d.controls.push_back(dlg_field(132, DLG_INT, &f.beat, 1, beats_per_bar));
  d.controls.push_back(dlg_field(133, DLG_INT, &f.tick, 0, beat_length - 1));
  add_spun(d, dlg_field(210, DLG_INT, &f.channel, 1, 16), 211, 212);
  return d;
}

EventFields fields_of(const EVENT& e, std::int32_t duration) {
  EventFields f;
  const BarBeatTick at = time_to_bbt(e.time);
  f.bar = as_int(at.bar);
  f.beat = as_int(at.beat);
  f.tick = as_int(at.tick);
  // The status byte holds channels 0..15 and the dialog shows 1..16; event_of takes the 1 off
  // again.
  f.channel = e.channel() + 1;
  f.data1 = e.data1;
  f.data2 = e.data2;
  f.bend = e.pitch_bend();
  // The mask keeps the index within 0..127 whatever the data byte holds.
  if (e.kind() == 0xB0) f.controller = controller_names()[e.data1 & 0x7F];
  // Without a positive duration the three length fields stay 0. The length is split up from the
  // event's own time because the size of a bar depends on the meter there.
  if (duration > 0) {
    const BarsBeatsTicks length = length_to_bbt(e.time, static_cast<ticks_t>(duration));
    f.bars = as_int(length.bars);
    f.beats = as_int(length.beats);
    f.ticks = as_int(length.ticks);
  }
  return f;
}

BarBeatTick position_of(const EventFields& f) {
  return {static_cast<std::uint32_t>(f.bar), static_cast<std::uint32_t>(f.beat),
          static_cast<std::uint32_t>(f.tick)};
}

// The event the fields describe; false after "Bad controller name.".
bool event_of(const EventFields& f, EVENT& e) {
  e.time = bbt_to_time(position_of(f));
  e.status = byte(e.kind() | (f.channel - 1));
  switch (e.kind()) {
    case 0x90: e.data1 = byte(f.data1); e.data2 = byte(f.data2); break;
    case 0xA0: e.data1 = byte(f.data1); e.data2 = byte(f.data2); break;
    case 0xB0: {
      const int controller = find_name(controller_names(), 127, f.controller);
      if (controller < 0) {
        message_box(MSG_BAD_CONTROLLER_NAME);
        return false;
      }
      e.data1 = byte(controller);
      e.data2 = byte(f.data2);
      break;
    }
    case 0xC0:
    case 0xD0: e.data1 = byte(f.data1); break;
    case 0xE0:
      // The bend is moved from -8192..8191 to 0..16383 and split into two 7-bit bytes, low one
      // first. A bend of 0 gives 8192, stored as 0 and 64; -1 gives 8191, stored as 127 and 63.
      e.data1 = byte((f.bend + 8192) % 128);
      e.data2 = byte((f.bend + 8192) / 128);
      break;
    default: break;
  }
  return true;
}

ticks_t duration_of(const EventFields& f) {
  return bbt_to_length(position_of(f), {static_cast<std::uint32_t>(f.bars), static_cast<std::uint32_t>(f.beats),
                                        static_cast<std::uint32_t>(f.ticks)});
}

}  // namespace

// The names must match those that describe uses, as this function decides whether an event may be
// edited at all. A 0x90 event that is_note_on() rejects gets no dialog.
const char* event_dialog_template(const EVENT& e) {
  switch (e.kind()) {
    case 0x90: return e.is_note_on() ? "NOTE" : nullptr;
    case 0xA0: return "KEYAFTTOUCH";
    case 0xB0: return "CONTCHANGE";
    case 0xC0: return "PROGCHANGE";
    case 0xD0: return "CHANAFTTOUCH";
    case 0xE0: return "PITCHBEND";
    default: return nullptr;
  }
}

int edit_event_dialog(win::HWND owner, int trk, std::uint32_t index) {
  // The comparison with index + 1 also turns away the track's last event, and it holds for an
  // empty track too.
  if (trk < 0 || trk >= MAXTRACKS || index + 1 >= patinfo[trk].num_events()) return 0;
  // A copy, not a reference: the array element is deleted or overwritten below, while `old` is
  // still needed to tell which path to take.
  const EVENT old = patinfo[trk].events[index];
  if (!event_dialog_template(old)) return 0;
  EventFields f = fields_of(old, old.is_note_on() ? note_duration(&patinfo[trk].events[index]) : 0);
  const DLGDESC desc = describe(old.kind(), f, old.time);
  if (run_dialog(desc, owner) != DLG_STORED) return 0;
  EVENT e = old;
  // This comes before any change to the track, so a refused controller name leaves the song as it
  // was.
  if (!event_of(f, e)) return 0;
  if (old.is_note_on()) {
    // The old note is deleted first, while `index` still refers to it.
    delete_event(trk, &patinfo[trk].events[index]);
    insert_event(trk, e, duration_of(f));
  } else {
    patinfo[trk].events[index] = e;
    mark_song_changed();
  }
  // The new time may put the event elsewhere in the order, so `index` may name another event from
  // here on.
  sort_track(trk);
  redraw_views(trk);
  return 1;
}

int insert_note_dialog(win::HWND owner, int trk) {
  if (trk < 0 || trk >= MAXTRACKS) return 0;
  const EVENT e = event_template(EventKind::Note, curtime);
  EventFields f = fields_of(e, static_cast<std::int32_t>(template_duration(EventKind::Note)));
  const DLGDESC desc = describe(e.kind(), f, e.time);
  if (run_dialog(desc, owner) != DLG_STORED) return 0;
  EVENT note = e;
  // The result can be ignored because only the controller branch returns false, and this event is
  // a note.
  event_of(f, note);
  if (!event_insert_command({trk, note, duration_of(f)})) return 0;
  redraw_views(trk);
  return 1;
}

int insert_event_dialog(win::HWND owner, int trk, const EVENT& e) {
  // Note-ons are turned away because this path passes a duration of 0; insert_note_dialog handles
  // them.
  if (trk < 0 || trk >= MAXTRACKS || !event_dialog_template(e) || e.is_note_on()) return 0;
  EventFields f = fields_of(e, 0);
  const DLGDESC desc = describe(e.kind(), f, e.time);
  if (run_dialog(desc, owner) != DLG_STORED) return 0;
  EVENT inserted = e;
  if (!event_of(f, inserted) || !event_insert_command({trk, inserted, 0})) return 0;
  redraw_views();
  return 1;
}

}  // namespace orv

/*
 * Describes four settings dialogs as tables of controls for run_dialog and stores what comes back
 * in seqinfo. Each function follows the same order: bind fields to ints, run the dialog, return 0
 * unless it was stored, copy seqinfo, write the new values, then compare with the copy to see
 * whether the song changed. The metronome dialog also passes its values to the driver, and the key
 * dialog redraws the views.
 */
#include "shell/optdlg.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>

#include "engine/transport.h"
#include "shell/dlghandler.h"
#include "shell/redraw.h"
#include "song/host.h"
#include "song/timebase.h"

namespace orv {
namespace {

using namespace win;

// seqinfo fields the table edits as ints, written back only after OK.
class BoundFields {
 public:
  // Copies the field's present value into an int and returns the address of that int for the
  // dialog to edit. The address is good as long as this object lives, so it has to outlast
  // run_dialog.
  int* bind(le_u16& field) {
    bound_.push_back({&field, field});
    return &bound_.back().value;
  }
  void store() {
    // Narrows to 16 bits. The bound fields are check boxes and a pair of radio buttons, so the
    // values are just 0 or 1.
    for (const Bound& b : bound_) *b.field = static_cast<std::uint16_t>(b.value);
  }

 private:
  struct Bound {
    le_u16* field;
    int value;
  };
  std::deque<Bound> bound_;  // stable addresses as it grows
};

DLGCONTROL check(int id, int* value) { return dlg_field(id, DLG_CHECK, value, 0, 1); }

// The song file keeps seqinfo: a dialog that changed it changed the song.
void note_settings_change(const SEQINFO& before) {
  // Compares the whole structure, so an OK that altered nothing leaves song_changed as it was. The
  // flag is only ever set here, not cleared, since earlier edits may still be unsaved.
  if (std::memcmp(&before, &seqinfo, sizeof seqinfo) != 0) song_changed = true;
}

}  // namespace

int controls_dialog(HWND owner) {
  BoundFields s;
  PositionFields in, out;
  PositionFields start = position_fields(seqinfo.start_time), stop = position_fields(seqinfo.stop_time);
  DLGDESC d;
  d.template_name = "CONTROLS";
  d.controls = {check(105, s.bind(seqinfo.chase_controllers)), check(106, s.bind(seqinfo.zero_controllers)),
                check(580, s.bind(seqinfo.send_program)),      check(581, s.bind(seqinfo.send_volume)),
                check(582, s.bind(seqinfo.send_pan)),          check(107, s.bind(seqinfo.punch_enabled))};
  add_position_fields(d, {108, 109, 116}, in);
  add_position_fields(d, {113, 114, 115}, out);
  d.controls.push_back(check(117, s.bind(seqinfo.start_enabled)));
  add_position_fields(d, {124, 125, 126}, start);
  d.controls.push_back(check(118, s.bind(seqinfo.stop_enabled)));
  add_position_fields(d, {127, 128, 129}, stop);
  d.controls.push_back(check(119, s.bind(seqinfo.auto_rewind)));
  if (run_dialog(d, owner) != DLG_STORED) return 0;
  // Taken after the dialog closes and before the first write, so that a change made to seqinfo by
  // other code while it was open is not counted as this dialog's.
  const SEQINFO before = seqinfo;
  s.store();
  // All four times are stored whether or not the check box that goes with them is on.
  seqinfo.punch_in = position_time(in);
  seqinfo.punch_out = position_time(out);
  seqinfo.start_time = position_time(start);
  seqinfo.stop_time = position_time(stop);
  note_settings_change(before);
  return 1;
}

int metronome_dialog(HWND owner) {
  DriverLink& drv = driver();
  BoundFields s;
  int accent = drv.get_parameter(PARAM_ACCENT) != 0 ? 1 : 0;
  // The driver counts the sources from 1 and the radio pair from 0: parameter 2 selects 571 and
  // any other value 570. On OK, source + 1 turns 0 and 1 back into 1 and 2.
  int source = drv.get_parameter(PARAM_CLICK_SOURCE) == 2 ? 1 : 0;  // 570 MIDI, 571 PC speaker
  int beats = drv.get_parameter(PARAM_LEADIN_BEATS);
  DLGDESC d;
  d.template_name = "METRONOME";
  d.controls = {check(399, &accent),
                check(101, s.bind(seqinfo.click_record)),
                check(102, s.bind(seqinfo.click_play)),
                dlg_radio(570, &source, 570, 571),
                dlg_radio(571, &source, 570, 571),
                dlg_field(103, DLG_INT, &beats, 0, 99),
                dlg_spin(120, DLG_SPIN_UP),
                dlg_spin(121, DLG_SPIN_DOWN),
                check(111, s.bind(seqinfo.leadin_record)),
                check(112, s.bind(seqinfo.leadin_play))};
  if (run_dialog(d, owner) != DLG_STORED) return 0;
  const SEQINFO before = seqinfo;
  s.store();
  seqinfo.click_accent = static_cast<std::uint16_t>(accent);
  seqinfo.click_source = static_cast<std::uint16_t>(source + 1);
  drv.set_parameter(PARAM_ACCENT, seqinfo.click_accent);
  drv.set_parameter(PARAM_CLICK_SOURCE, seqinfo.click_source);
  // Follows the storing of the click choices and the setting of accent and source, so that a
  // running transport takes up the new values and not the old ones.
  apply_running_click();
  seqinfo.leadin_beats = static_cast<std::uint16_t>(beats);
  drv.set_parameter(PARAM_LEADIN_BEATS, seqinfo.leadin_beats);
  // Accent, source and beats were opened from the driver, not from seqinfo. Where the two
  // differed, an OK without any edit still changes seqinfo and marks the song as changed.
  note_settings_change(before);
  return 1;
}

int channel_filter_dialog(HWND owner) {
  BoundFields s;
  DLGDESC d;
  d.template_name = "CHANFILTER";
  // Id 101 edits entry 0, which is channel 1, and id 116 edits entry 15.
  for (int ch = 0; ch < 16; ++ch) d.controls.push_back(check(101 + ch, s.bind(seqinfo.chan_filter[ch])));
  if (run_dialog(d, owner) != DLG_STORED) return 0;
  const SEQINFO before = seqinfo;
  s.store();
  note_settings_change(before);
  return 1;
}

int key_dialog(HWND owner) {
  BoundFields s;
  // Both radio entries share this int: 0 stands for 220 (sharps), 1 for 221 (flats).
  int* flats = s.bind(seqinfo.key_flats);
  DLGDESC d;
  d.template_name = "KEY";
  d.controls = {dlg_radio(220, flats, 220, 221), dlg_radio(221, flats, 220, 221)};
  if (run_dialog(d, owner) != DLG_STORED) return 0;
  const SEQINFO before = seqinfo;
  s.store();
  note_settings_change(before);
  // Has to come after store(), or the views would draw their note names from the old key_flats.
  redraw_views();
  return 1;
}

}  // namespace orv

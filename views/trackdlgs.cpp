/*
 * Runs the dialogs that change the settings of the selected tracks, and the Track menu commands
 * that clear, copy, merge and select tracks. A setting dialog opens on the current track's value,
 * or on a fallback when there is no single one, and its OK goes through set_track_setting; the
 * sheet is refreshed only after the dialog reports success. Status, Mode, Pitch and Pan are
 * described by a DLGDESC and edit local variables, while Channel, Bank, Patch and Volume share one
 * dialog procedure driven by a constant table.
 */
#include "views/trackdlgs.h"

#include <array>
#include <cstdio>
#include <string>

#include "edit/tracks.h"
#include "engine/port.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "shell/messages.h"
#include "shell/registry.h"
#include "shell/trackdlg.h"
#include "song/host.h"
#include "song/seq.h"
#include "views/instrdlg.h"
#include "views/trksheet.h"
#include "views/trksheet_rules.h"

namespace orv {
namespace {

using namespace win;

constexpr int ID_NAME = 393;
constexpr int ID_PLAY = 410, ID_MUTE = 411;
constexpr int ID_LINEAR = 420, ID_LINK = 422;
constexpr int ID_PITCH = 400, ID_PITCH_UP = 401, ID_PITCH_DOWN = 402;
constexpr int ID_PAN = 423, ID_PAN_UP = 424, ID_PAN_DOWN = 425;
constexpr int ID_OUTPUTS = 100;

// The value a dialog opens with: the current track's, or `when_several`.
int opening_value(TrackField field, int when_several) {
  const int trk = curtrack();
  return trk < 0 ? when_several : shown_value(field, trk);
}

// A setting written from a dialog's OK; the sheet shows it.
int store_setting(TrackField field, int value) {
  // A refused value leaves the sheet unpainted and makes the caller return 0.
  if (!set_track_setting({field, value, true})) return 0;
  refresh_trksheet();
  return 1;
}

// Status and Mode: a radio group whose checked button gives the value. No
// button checked (a track whose value has none, such as mode 3) keeps
// every track as it is.
int radio_dialog(HWND owner, const char* name, TrackField field, int first, int last, int value_of_first) {
  if (is_running()) return 0;
  // The radio group works on an offset from its first button, so a value without a button falls
  // outside 0 .. last - first. The check after the dialog turns that down, and nothing is stored.
  int choice = opening_value(field, value_of_first) - value_of_first;
  DLGDESC d;
  d.template_name = name;
  // Each button points at the same local choice, which must therefore outlive run_dialog.
  for (int id = first; id <= last; ++id) d.controls.push_back(dlg_radio(id, &choice, first, last));
  if (run_dialog(d, owner) != DLG_STORED || choice < 0 || choice > last - first) return 0;
  if (!store_setting(field, value_of_first + choice)) return 0;
  refresh_song_editor();
  return 1;
}

// Pitch and Pan: a number field with its arrows.
int number_dialog(HWND owner, const char* name, TrackField field, std::array<int, 3> ids, int characters) {
  int value = opening_value(field, 0);
  const ShownRange range = shown_range(field);
  DLGDESC d;
  d.template_name = name;
  DLGCONTROL number = dlg_field(ids[0], DLG_INT, &value, range.lowest, range.highest);
  // Limits the text typed, apart from the range check on the number.
  number.limit = characters;
  d.controls.push_back(number);
  d.controls.push_back(dlg_spin(ids[1], DLG_SPIN_UP));
  d.controls.push_back(dlg_spin(ids[2], DLG_SPIN_DOWN));
  if (run_dialog(d, owner) != DLG_STORED) return 0;
  return store_setting(field, value);
}

// ---- Track Port ---------------------------------------------------------------------------

// The window data: the output the list opened on.
LRESULT port_init(HWND dlg, LPARAM lp) {
  set_window_data(dlg, lp);
  const int outputs = static_cast<int>(driver().get_parameter(PARAM_OUTPUTS));
  for (int i = 0; i < outputs; ++i) {
    std::string name;
    // With the port closed there is no device, so each output takes the error path below and adds
    // no line.
    const int device = port_is_open() ? port_driver().output_name(i, name) : -1;
    char line[160];
    std::snprintf(line, sizeof line, "%s Output %d", name.c_str(), device + 1);
    // A missing device is given the same result as a failed insertion, so one test handles both.
    const LRESULT at = device < 0 ? LB_ERR
                                  : send_dlg_item_message(dlg, ID_OUTPUTS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    if (at < 0) {
      message_box(dlg, "Problem Adding to Output List", "ERROR!", MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
      continue;
    }
    // Each line knows its output, so a line missing does not shift the rest.
    send_dlg_item_message(dlg, ID_OUTPUTS, LB_SETITEMDATA, static_cast<WPARAM>(at), i);
    // The selection uses the line the list box returned, which differs from i once an earlier
    // output has been left out.
    if (i == static_cast<int>(lp)) send_dlg_item_message(dlg, ID_OUTPUTS, LB_SETCURSEL, static_cast<WPARAM>(at));
  }
  return 1;
}

// ---- Channel, Bank, Patch, Volume ------------------------------------------------------------

struct ValueDialog {
  const char* name;
  TrackField field;
  // Control ids in the dialog's template: the number field, its two arrows and the check box that
  // turns the setting on.
  int edit, up, down, enable;
  int lowest, highest;  // the arrows' cycle
  int when_none;        // shown for none, or when several tracks are selected
};
// Channels are shown from 1 to 16, so their cycle starts at 1 and not at 0 as in the other three.
constexpr ValueDialog CHANNEL{"TRKCHAN", TrackField::Channel, 210, 211, 212, 554, 1, 16, 1};
constexpr ValueDialog BANK{"TRKBANK", TrackField::Bank, 549, 550, 551, 552, 0, 127, 0};
constexpr ValueDialog PATCH{"TRKPATCH", TrackField::Patch, 384, 385, 386, 555, 0, 127, 0};
constexpr ValueDialog VOLUME{"TRKVOLUME", TrackField::Volume, 406, 407, 408, 556, 0, 127, 0};

// The check box itself holds the on/off state; there is no copy of it to keep in step.
bool enabled(HWND dlg, const ValueDialog& v) { return is_dlg_button_checked(dlg, v.enable) == BST_CHECKED; }

void select_field(HWND dlg, const ValueDialog& v) {
  set_focus(get_dlg_item(dlg, v.edit));
  // From 0 to -1 selects the whole text, so typing replaces the old number.
  send_dlg_item_message(dlg, v.edit, EM_SETSEL, 0, -1);
}

void show_enabled(HWND dlg, const ValueDialog& v, bool on) {
  check_dlg_button(dlg, v.enable, on ? BST_CHECKED : BST_UNCHECKED);
  for (const int id : {v.edit, v.up, v.down}) enable_window(get_dlg_item(dlg, id), on);
}

void value_init(HWND dlg, const ValueDialog& v) {
  // The fallback of -1 lets several tracks and a track without the setting take the same path: box
  // unchecked, field disabled, when_none shown.
  const int value = opening_value(v.field, -1);
  const bool on = value >= 0;
  set_dlg_item_int(dlg, v.edit, on ? value : v.when_none);
  show_enabled(dlg, v, on);
  // A disabled field cannot take the keyboard, so the focus goes to the check box instead.
  if (on) select_field(dlg, v);
  else set_focus(get_dlg_item(dlg, v.enable));
}

// One step of the arrows, from either end of the cycle to the other.
void value_step(HWND dlg, const ValueDialog& v, int step) {
  bool ok = false;
  // A text that does not read as a number leaves ok false, and the arrows then change nothing.
  const int value = get_dlg_item_int(dlg, v.edit, &ok);
  if (!enabled(dlg, v) || !ok) return;
  // Comparing with >= and <= also brings a typed number outside the range back into it: for
  // Volume, up from 127 or from 300 gives 0, and down from 0 gives 127.
  if (step > 0) set_dlg_item_int(dlg, v.edit, value >= v.highest ? v.lowest : value + 1);
  else set_dlg_item_int(dlg, v.edit, value <= v.lowest ? v.highest : value - 1);
}

void value_ok(HWND dlg, const ValueDialog& v) {
  // With the box unchecked the value stays 0 and enable is false, so the text in the field is not
  // read at all.
  TrackSettingOptions options{v.field, 0, enabled(dlg, v)};
  if (options.enable) {
    bool ok = false;
    options.value = get_dlg_item_int(dlg, v.edit, &ok, false);
    // A text that is no number is refused as a number out of range is:
    // read as 0, it would wipe the setting of every selected track.
    if (!ok) message_box(MSG_OUT_OF_RANGE);
    if (!ok || !set_track_setting(options)) {
      // Returning without end_dialog keeps the dialog open, with the refused text selected for
      // correction.
      select_field(dlg, v);
      return;
    }
  } else {
    set_track_setting(options);
  }
  // run_value_dialog looks for exactly this 1 before it refreshes the sheet.
  end_dialog(dlg, 1);
}

LRESULT value_dialog(HWND dlg, UINT msg, WPARAM wp, const ValueDialog& v) {
  if (msg == WM_INITDIALOG) {
    value_init(dlg, v);
    return 0;  // the focus is set
  }
  if (msg != WM_COMMAND) return 0;
  const int id = loword(wp);
  if (id == v.enable) {
    // The new state is the opposite of what the box shows now, so the template's check box must
    // not toggle itself; an automatic one would already have changed and would be set back here.
    const bool on = !enabled(dlg, v);
    show_enabled(dlg, v, on);
    if (on) select_field(dlg, v);
  } else if (id == v.up || id == v.down) {
    value_step(dlg, v, id == v.up ? 1 : -1);
  } else if (id == win::IDOK) {
    value_ok(dlg, v);
  } else if (id == win::IDCANCEL) {
    end_dialog(dlg, 0);
  } else {
    // Returning 0 marks the command as not handled.
    return 0;
  }
  return 1;
}

int run_value_dialog(HWND owner, const ValueDialog& v, DLGPROC proc) {
  // Cancel ends with 0, and that or any other result but 1 leaves the sheet as it is.
  if (dialog_box(v.name, owner, proc) != 1) return 0;
  refresh_trksheet();
  return 1;
}

// ---- the Track menu ---------------------------------------------------------------------------

// The track list for a destination: its index, or -1 on Cancel.
LRESULT DESTINATIONDLG(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Cancel is caught before TRACKDLG sees it, and needs -1 because 0 is a valid track index.
  if (msg == WM_COMMAND && loword(wp) == win::IDCANCEL) {
    end_dialog(dlg, -1);
    return 1;
  }
  return TRACKDLG(dlg, msg, wp, lp);
}

// A command that may give tracks other names: their editors retitle.
enum class Names { Kept, Changed };

void transfer_command(HWND frame, int (*transfer)(const TrackCopyOptions&), Names names) {
  if (is_running()) return;
  const int source = single_source_track();
  if (source < 0) return;
  const LRESULT to = dialog_box("TRKSELECT", frame, DESTINATIONDLG, 0);
  // The tests run from left to right, so the transfer starts only for a valid destination other
  // than the source. When it returns 0, neither the titles nor the views are touched.
  if (to < 0 || to >= MAXTRACKS || to == source || !transfer({static_cast<int>(to)})) return;
  if (names == Names::Changed) notify_track_renamed(static_cast<int>(to));
  refresh_all_views(-1);
}

void clear_command(HWND frame, int (*clear)(), Names names) {
  // The transport is tested first, so no question is asked while it runs.
  if (is_running() || confirm(frame) != win::IDYES) return;
  clear();
  // The clearing works on the selection, so each selected track may have lost its name and its
  // editor is told.
  if (names == Names::Changed)
    for (int trk = 0; trk < MAXTRACKS; ++trk)
      if (is_track_selected(trk)) notify_track_renamed(trk);
  refresh_all_views(-1);
}

}  // namespace

int edit_track_name(HWND owner) {
  const int trk = curtrack();
  // The field starts empty when there is no single current track.
  std::string name = trk < 0 ? std::string() : std::string(track_name(trk));
  DLGDESC d;
  d.template_name = "TRKNAME";
  d.controls.push_back(dlg_text(ID_NAME, &name, TRACK_NAME_CHARACTERS));
  if (run_dialog(d, owner) != DLG_STORED || !set_track_name({name})) return 0;
  // The name goes to the whole selection, not only to the current track, so every selected track
  // is announced.
  for (int k = 0; k < MAXTRACKS; ++k)
    if (is_track_selected(k)) track_renamed(k);
  return 1;
}

int edit_track_status(HWND owner) {
  return radio_dialog(owner, "TRKSTATUS", TrackField::Status, ID_PLAY, ID_MUTE, TRK_PLAY);
}

int edit_track_mode(HWND owner) {
  return radio_dialog(owner, "TRKMODE", TrackField::Mode, ID_LINEAR, ID_LINK, MODE_LINEAR);
}

int edit_track_pitch(HWND owner) {
  // The transport check is made here because number_dialog is shared with Pan, which opens while
  // the transport runs.
  if (is_running()) return 0;
  return number_dialog(owner, "TRKPITCH", TrackField::Pitch, {ID_PITCH, ID_PITCH_UP, ID_PITCH_DOWN}, 4);
}

int edit_track_pan(HWND owner) {
  return number_dialog(owner, "TRKPAN", TrackField::Pan, {ID_PAN, ID_PAN_UP, ID_PAN_DOWN}, 3);
}

LRESULT TRKPORTDLG(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) return port_init(dlg, lp);
  if (msg != WM_COMMAND) return 0;
  switch (loword(wp)) {
    case win::IDOK: {
      const LRESULT line = send_dlg_item_message(dlg, ID_OUTPUTS, LB_GETCURSEL);
      const bool chosen = line != LB_ERR;
      if (chosen) {
        const LRESULT output = send_dlg_item_message(dlg, ID_OUTPUTS, LB_GETITEMDATA, static_cast<WPARAM>(line));
        set_track_setting({TrackField::Port, output, true});
      }
      end_dialog(dlg, chosen ? 1 : 0);
      return 1;
    }
    case win::IDCANCEL: end_dialog(dlg, 0); return 1;
    default: return 0;
  }
}

int edit_track_port(HWND owner) {
  if (is_running()) return 0;
  // The last argument reaches port_init as lp and picks the line selected at first; it is output 0
  // when there is no single current track.
  if (dialog_box("TRKPORT", owner, TRKPORTDLG, opening_value(TrackField::Port, 0)) != 1) return 0;
  refresh_trksheet();
  return 1;
}

// A dialog procedure has no parameter for the table entry, so each dialog needs its own function
// to bind one.
LRESULT TRKCHANDLG(HWND dlg, UINT msg, WPARAM wp, LPARAM) { return value_dialog(dlg, msg, wp, CHANNEL); }
LRESULT TRKBANKDLG(HWND dlg, UINT msg, WPARAM wp, LPARAM) { return value_dialog(dlg, msg, wp, BANK); }
LRESULT TRKPATCHDLG(HWND dlg, UINT msg, WPARAM wp, LPARAM) { return value_dialog(dlg, msg, wp, PATCH); }
LRESULT TRKVOLUMEDLG(HWND dlg, UINT msg, WPARAM wp, LPARAM) { return value_dialog(dlg, msg, wp, VOLUME); }

int edit_track_chan(HWND owner) { return is_running() ? 0 : run_value_dialog(owner, CHANNEL, TRKCHANDLG); }
int edit_track_bank(HWND owner) { return is_running() ? 0 : run_value_dialog(owner, BANK, TRKBANKDLG); }
// Patch and Volume skip the transport check that Channel and Bank make, so they can be changed
// during playback.
int edit_track_patch(HWND owner) { return run_value_dialog(owner, PATCH, TRKPATCHDLG); }
int edit_track_volume(HWND owner) { return run_value_dialog(owner, VOLUME, TRKVOLUMEDLG); }

// The result tells whether the column has a dialog, not whether anything was changed: a cancelled
// dialog still gives true.
bool open_column_dialog(HWND owner, int column) {
  switch (column) {
    case COL_NAME: edit_track_name(owner); return true;
    case COL_INSTRUMENT: instrument_dialog(owner); return true;
    case COL_STATUS: edit_track_status(owner); return true;
    case COL_MODE: edit_track_mode(owner); return true;
    case COL_PORT: edit_track_port(owner); return true;
    case COL_CHAN: edit_track_chan(owner); return true;
    case COL_PITCH: edit_track_pitch(owner); return true;
    case COL_BANK: edit_track_bank(owner); return true;
    case COL_PATCH: edit_track_patch(owner); return true;
    case COL_VOL: edit_track_volume(owner); return true;
    case COL_PAN: edit_track_pan(owner); return true;
    default: return false;
  }
}

void erase_tracks_command(HWND frame) { clear_command(frame, erase_tracks, Names::Kept); }
// Names::Changed makes the editors of the affected tracks retitle; Kill and Copy need that, while
// Erase and Merge pass Kept.
void kill_tracks_command(HWND frame) { clear_command(frame, kill_tracks, Names::Changed); }
void copy_track_command(HWND frame) { transfer_command(frame, copy_track, Names::Changed); }
void merge_tracks_command(HWND frame) { transfer_command(frame, merge_tracks, Names::Kept); }

void select_track_command(HWND frame) {
  const int trk = curtrack();
  // The dialog counts tracks from 1 and the song from 0: current track 4 is offered as 5, and an
  // answer of 5 selects track 4. Without a single current track it opens on 1.
  const int chosen = track_select_dialog(frame, trk < 0 ? 1 : trk + 1);
  select_track_only({chosen - 1});
  refresh_trksheet();
  refresh_song_editor();
}

}  // namespace orv

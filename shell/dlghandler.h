// The table-driven dialog engine.
//
// Most small modal dialogs have no code of their own: a descriptor names the
// template and lists its controls, each with the kind of value it edits,
// where that value lives, its limits and, for names, the table the names
// come from. One dialog procedure, DLGHANDLER, fills the controls from the
// variables when the dialog opens, checks and stores them on OK, steps spin
// fields, keeps radio groups exclusive and lets a MIDI keyboard fill note,
// velocity, controller and program fields.
//
// The caller copies song data into the variables, runs the dialog and copies
// the variables back only when it returns 1, so a dialog that stays open
// after a refused entry, or is cancelled, changes nothing the caller keeps.
//
// A spin pair follows its field in the table: the up arrow acts on the entry
// just before it, the down arrow on the one two before. A radio group is a
// run of radio entries that share one variable; each entry's minimum is the
// id of the group's first button and its maximum the id of its last, and
// the variable holds the checked button's id - minimum.
//
// MIDI input arrives as the commands CMD_INPUT_NOTE_ON (note x 256 + velocity
// in lParam), CMD_INPUT_CONTROLLER and CMD_INPUT_PROGRAM (the number in
// lParam). It goes to the MIDI target, the control that last took the
// keyboard focus; a focus loss clears the target.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "engine/record.h"  // the MIDI input commands
#include "platform/window/defs.h"
#include "song/seq.h"

namespace orv {

enum DlgKind : int {
  DLG_TEXT = 0,        // edit: text of at most `limit` characters
  DLG_INT = 1,         // edit: signed integer, minimum..maximum
  DLG_RADIO = 2,       // radio button of a group
  DLG_CHECK = 3,       // check box: 0 or 1
  DLG_NAME = 4,        // edit: index into `names`, shown and typed as the name
  DLG_NOTE = 5,        // as DLG_NAME, and takes a note from a MIDI keyboard
  DLG_VELOCITY = 6,    // as DLG_INT, and takes a velocity from a MIDI keyboard
  DLG_SPIN_UP = 7,     // spin arrow stepping the entry before it up
  DLG_SPIN_DOWN = 8,   // spin arrow stepping the entry two before it down
  DLG_COMBO = 9,       // combo box: text; the list holds names 0..maximum
  DLG_CONTROLLER = 11, // as DLG_COMBO, and selects the controller moved on a MIDI keyboard
  DLG_PROGRAM = 12,    // as DLG_INT, and takes a program number from a MIDI program change
};

struct DLGCONTROL {
  int id = 0;
  bool enabled = true;
  DlgKind kind = DLG_INT;
  int* value = nullptr;         // integer, radio, check and name kinds
  std::string* text = nullptr;  // DLG_TEXT, DLG_COMBO, DLG_CONTROLLER
  int minimum = 0;              // radio: the group's first id
  int maximum = 0;              // radio: the group's last id; names: the highest index
  int limit = 0;                // characters the field takes (a text stores whole ones within as many bytes); 0: no limit
  std::span<const std::string> names;
};

// Entries as the tables write them.
inline DLGCONTROL dlg_field(int id, DlgKind kind, int* value, int minimum, int maximum) {
  DLGCONTROL c;
  c.id = id;
  c.kind = kind;
  c.value = value;
  c.minimum = minimum;
  c.maximum = maximum;
  return c;
}
inline DLGCONTROL dlg_spin(int id, DlgKind kind) { return dlg_field(id, kind, nullptr, 0, 0); }
inline DLGCONTROL dlg_text(int id, std::string* text, int limit) {
  DLGCONTROL c = dlg_field(id, DLG_TEXT, nullptr, 0, 0);
  c.text = text;
  c.limit = limit;
  return c;
}
inline DLGCONTROL dlg_radio(int id, int* group, int first, int last) {
  return dlg_field(id, DLG_RADIO, group, first, last);
}

struct DLGDESC {
  std::string template_name;
  std::vector<DLGCONTROL> controls;
};

// A position as three fields, bar, beat and tick, in a dialog's table:
// bars 1..999, beats 1 to the song's starting numerator, ticks within a
// beat of the starting meter.
struct PositionFields {
  int bar = 1;
  int beat = 1;
  int tick = 0;
};
PositionFields position_fields(ticks_t time);
ticks_t position_time(const PositionFields& fields);
void add_position_fields(DLGDESC& desc, std::array<int, 3> ids, PositionFields& fields);

// Results of run_dialog.
inline constexpr int DLG_CANCELLED = 0;
inline constexpr int DLG_STORED = 1;

// Runs the descriptor's dialog: 1 when OK stored every value, 0 on Cancel,
// 6 or 7 when the buttons with those ids closed it.
int run_dialog(const DLGDESC& desc, win::HWND owner);
// The same with a procedure of the dialog's own, which sees each message
// first and hands DLGHANDLER what it does not handle itself.
int run_dialog(const DLGDESC& desc, win::HWND owner, win::DLGPROC procedure);

// The dialog procedure; its parameter is the DLGDESC.
win::LRESULT DLGHANDLER(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

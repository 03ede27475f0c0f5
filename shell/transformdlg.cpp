/*
 * Runs the Track-editing transforms: a command number picks a dialog, the dialog fills an options
 * structure, and the matching edit function applies it. The dialogs share one pattern: take the
 * opening values, bind controls to local variables by pointer, run the dialog, and return the
 * values only if they were stored. A cancelled dialog returns nothing, so no edit runs. The remap
 * dialog adds its own procedure in front of the common handler, because its combo boxes hold text
 * that must name a controller.
 */
#include "shell/transformdlg.h"

#include <optional>
#include <span>
#include <string>

#include "edit/transform.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "song/names.h"

namespace orv {
namespace {

using namespace win;

enum TransformCommand : int {
  CMD_QUANTIZE = 207,
  CMD_SLIDE = 208,
  CMD_LENGTH = 209,
  CMD_RECHANNEL = 210,
  CMD_RETROGRADE = 211,
  CMD_TRANSPOSE = 212,
  CMD_REMAP = 213,
  CMD_HUMANIZE = 216,
};

// Ids of the dialogs' controls.
constexpr int FIRST_GRID = 140, OTHER_TICKS = 160, STRENGTH = 505, FIRST_METHOD = 180;
constexpr int VELOCITY_RANGE = 197, POSITION_RANGE = 196, DURATION_RANGE = 182;
constexpr int SLIDE_BARS = 131, SLIDE_BEATS = 132, SLIDE_TICKS = 133, FORWARD = 200, REVERSE = 201;
constexpr int TIME_PERCENT = 196, DURATION_PERCENT = 182;
constexpr int CHANNEL = 210;
constexpr int BY_AMOUNT = 440, BY_RANGE = 441, AMOUNT = 213;
constexpr int FROM_LOW = 456, FROM_HIGH = 450, TO_LOW = 459, TO_HIGH = 453;
constexpr int SOURCE_CONTROLLER = 350, SOURCE_PITCH_BEND = 352, SOURCE_COMBO = 358;
constexpr int DEST_CONTROLLER = 354, DEST_PITCH_BEND = 356, DEST_COMBO = 359;

// A field followed by its two arrows, whose ids follow the field's.
void add_with_arrows(DLGDESC& d, DLGCONTROL field) {
  // Read before the field is moved into the list, after which its contents should not be relied
  // on. The channel field, 210, gets arrows 211 and 212.
  const int id = field.id;
  d.controls.push_back(std::move(field));
  d.controls.push_back(dlg_spin(id + 1, DLG_SPIN_UP));
  d.controls.push_back(dlg_spin(id + 2, DLG_SPIN_DOWN));
}

void add_radios(DLGDESC& d, int* group, int first, int last) {
  // All buttons of a group share one variable and the same first and last id, and the ids between
  // must be consecutive.
  for (int id = first; id <= last; ++id) d.controls.push_back(dlg_radio(id, group, first, last));
}

std::optional<QuantizeOptions> quantize_dialog(HWND owner) {
  const QuantizeOptions kept = quantize_on_opening();
  // Plain ints, because the controls write through int pointers; the method is converted back to
  // its enum on return. They must stay alive until run_dialog is done.
  int grid = kept.grid, other = kept.other, strength = kept.strength, method = static_cast<int>(kept.method);
  DLGDESC d;
  d.template_name = "QUANTIZE";
  add_radios(d, &grid, FIRST_GRID, FIRST_GRID + QUANTIZE_GRIDS - 1);
  d.controls.push_back(dlg_field(OTHER_TICKS, DLG_INT, &other, 0, MAX_OTHER_GRID));
  d.controls.push_back(dlg_field(STRENGTH, DLG_INT, &strength, 1, MAX_STRENGTH));
  // Three methods, ids 180 to 182.
  add_radios(d, &method, FIRST_METHOD, FIRST_METHOD + 2);
  if (run_dialog(d, owner) != DLG_STORED) return std::nullopt;
  return QuantizeOptions{grid, other, strength, static_cast<QuantizeMethod>(method)};
}

std::optional<HumanizeOptions> humanize_dialog(HWND owner) {
  HumanizeOptions o = humanize_on_opening();
  DLGDESC d;
  d.template_name = "HUMANIZE";
  d.controls = {dlg_field(VELOCITY_RANGE, DLG_INT, &o.velocity, 0, MAX_VELOCITY_RANGE),
                dlg_field(POSITION_RANGE, DLG_INT, &o.position, 0, MAX_POSITION_RANGE),
                dlg_field(DURATION_RANGE, DLG_INT, &o.duration, 0, MAX_DURATION_RANGE)};
  if (run_dialog(d, owner) != DLG_STORED) return std::nullopt;
  return o;
}

std::optional<SlideOptions> slide_dialog(HWND owner) {
  // A working copy: the fields write into it directly, and it is simply dropped when the dialog is
  // cancelled.
  SlideOptions o = slide_on_opening();
  // The upper bounds are asked for at each opening rather than fixed as constants like those of
  // the other dialogs.
  const SlideLimits limits = slide_limits();
  int direction = static_cast<int>(o.direction);
  DLGDESC d;
  d.template_name = "SLIDE";
  d.controls = {dlg_field(SLIDE_BARS, DLG_INT, &o.bars, 0, limits.bars),
                dlg_field(SLIDE_BEATS, DLG_INT, &o.beats, 0, limits.beats),
                dlg_field(SLIDE_TICKS, DLG_INT, &o.ticks, 0, limits.ticks)};
  add_radios(d, &direction, FORWARD, REVERSE);
  if (run_dialog(d, owner) != DLG_STORED) return std::nullopt;
  o.direction = static_cast<SlideDirection>(direction);
  return o;
}

std::optional<LengthOptions> length_dialog(HWND owner) {
  LengthOptions o = length_on_opening();
  DLGDESC d;
  d.template_name = "LENGTH";
  d.controls = {dlg_field(TIME_PERCENT, DLG_INT, &o.time, 0, MAX_PERCENT),
                dlg_field(DURATION_PERCENT, DLG_INT, &o.duration, 0, MAX_PERCENT)};
  if (run_dialog(d, owner) != DLG_STORED) return std::nullopt;
  return o;
}

std::optional<RechannelOptions> rechannel_dialog(HWND owner) {
  RechannelOptions o = rechannel_on_opening();
  DLGDESC d;
  d.template_name = "RECHANNEL";
  add_with_arrows(d, dlg_field(CHANNEL, DLG_INT, &o.channel, 1, 16));
  if (run_dialog(d, owner) != DLG_STORED) return std::nullopt;
  return o;
}

std::optional<TransposeOptions> transpose_dialog(HWND owner) {
  TransposeOptions o = transpose_on_opening();
  // The radio buttons need an int to write to, so the mode leaves the structure here and goes back
  // after the dialog has stored.
  int mode = static_cast<int>(o.mode);
  DLGDESC d;
  d.template_name = "TRANSPOSE";
  add_radios(d, &mode, BY_AMOUNT, BY_RANGE);
  add_with_arrows(d, dlg_field(AMOUNT, DLG_INT, &o.amount, -MAX_TRANSPOSE, MAX_TRANSPOSE));
  // Pairs each field's id with the member it edits. The ids are three apart (450, 453, 456, 459),
  // which leaves room for both arrows of each field.
  for (const auto& [id, note] : {std::pair{FROM_LOW, &o.from_low}, std::pair{FROM_HIGH, &o.from_high},
                                 std::pair{TO_LOW, &o.to_low}, std::pair{TO_HIGH, &o.to_high}}) {
    DLGCONTROL field = dlg_field(id, DLG_NOTE, note, 0, 127);
    // Lets the field show and accept note names, while the bound value remains a number from 0 to
    // 127.
    field.names = note_names();
    add_with_arrows(d, std::move(field));
  }
  if (run_dialog(d, owner) != DLG_STORED) return std::nullopt;
  o.mode = static_cast<TransposeMode>(mode);
  return o;
}

std::span<const std::string> remap_controller_names() {
  // first() requires the full list to hold at least REMAP_CONTROLLERS names; the remap combos
  // offer just this leading part.
  return std::span(controller_names()).first(REMAP_CONTROLLERS);
}

// The controller whose name the combo box holds, or -1.
int combo_controller(HWND dlg, int combo) {
  return find_name(remap_controller_names(), REMAP_CONTROLLERS - 1, get_dlg_item_text(dlg, combo));
}

DLGCONTROL controller_combo(int id, std::string* name) {
  // No integer is bound: the combo's result is its text, stored through c.text and turned into a
  // controller number by the caller.
  DLGCONTROL c = dlg_field(id, DLG_CONTROLLER, nullptr, 0, REMAP_CONTROLLERS - 1);
  c.text = name;
  c.names = remap_controller_names();
  return c;
}

std::optional<RemapOptions> remap_dialog(HWND owner) {
  RemapOptions o = remap_on_opening();
  int source = static_cast<int>(o.source), destination = static_cast<int>(o.destination);
  // The kept controller numbers index the shortened list without a bounds check, so they must lie
  // in 0..REMAP_CONTROLLERS - 1.
  std::string source_name = remap_controller_names()[static_cast<std::size_t>(o.source_controller)];
  std::string destination_name = remap_controller_names()[static_cast<std::size_t>(o.destination_controller)];
  DLGDESC d;
  d.template_name = "REMAP";
  add_radios(d, &source, SOURCE_CONTROLLER, SOURCE_PITCH_BEND);
  d.controls.push_back(controller_combo(SOURCE_COMBO, &source_name));
  add_radios(d, &destination, DEST_CONTROLLER, DEST_PITCH_BEND);
  d.controls.push_back(controller_combo(DEST_COMBO, &destination_name));
  // REMAPDLGPROC lets OK through only when both combos name a controller, which the two lookups
  // below depend on: an unmatched name would put -1 into the options.
  if (run_dialog(d, owner, REMAPDLGPROC) != DLG_STORED) return std::nullopt;
  o.source = static_cast<RemapKind>(source);
  o.destination = static_cast<RemapKind>(destination);
  o.source_controller = find_name(remap_controller_names(), REMAP_CONTROLLERS - 1, source_name);
  o.destination_controller = find_name(remap_controller_names(), REMAP_CONTROLLERS - 1, destination_name);
  return o;
}

}  // namespace

LRESULT REMAPDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    const LRESULT r = DLGHANDLER(dlg, msg, wp, lp);
    for (const int combo : {SOURCE_COMBO, DEST_COMBO}) send_dlg_item_message(dlg, combo, CB_SETCURSEL, 0);
    return r;
  }
  if (msg == WM_COMMAND) {
    const int id = loword(wp);
    // Entering a combo box also checks the controller button of its group, so a name cannot be
    // picked while pitch bend stays selected by oversight. The message still goes on to
    // DLGHANDLER.
    if (hiword(wp) == CBN_SETFOCUS && id == SOURCE_COMBO)
      check_radio_button(dlg, SOURCE_CONTROLLER, SOURCE_PITCH_BEND, SOURCE_CONTROLLER);
    if (hiword(wp) == CBN_SETFOCUS && id == DEST_COMBO)
      check_radio_button(dlg, DEST_CONTROLLER, DEST_PITCH_BEND, DEST_CONTROLLER);
    // Both names are tested, even one whose group is set to something other than a controller.
    // Returning 1 without calling DLGHANDLER keeps the dialog open for a correction.
    if (id == win::IDOK && (combo_controller(dlg, SOURCE_COMBO) < 0 || combo_controller(dlg, DEST_COMBO) < 0)) {
      message_beep();
      return 1;
    }
  }
  return DLGHANDLER(dlg, msg, wp, lp);
}

bool is_transform_command(int command) {
  // 207 to 213 are consecutive, so a range test covers them; 214 and 215 lie outside, and 216 is
  // tested alone. A new transform needs a place here and in the switch of transform_command.
  return (command >= CMD_QUANTIZE && command <= CMD_REMAP) || command == CMD_HUMANIZE;
}

// Returns true only when an edit ran and reported a result other than zero or false. A cancelled
// dialog and an unknown command both give false. The && matters in each case: it keeps an empty
// optional from being dereferenced.
bool transform_command(HWND owner, int command) {
  switch (command) {
    case CMD_QUANTIZE: {
      const auto o = quantize_dialog(owner);
      return o && quantize_notes(*o);
    }
    case CMD_HUMANIZE: {
      const auto o = humanize_dialog(owner);
      return o && humanize_notes(*o);
    }
    case CMD_SLIDE: {
      const auto o = slide_dialog(owner);
      return o && slide_events(*o);
    }
    case CMD_LENGTH: {
      const auto o = length_dialog(owner);
      return o && scale_lengths(*o);
    }
    case CMD_RECHANNEL: {
      const auto o = rechannel_dialog(owner);
      return o && rechannel_events(*o);
    }
    // Takes no options, so it runs at once without a dialog.
    case CMD_RETROGRADE: return retrograde_notes() != 0;
    case CMD_TRANSPOSE: {
      const auto o = transpose_dialog(owner);
      return o && transpose_notes(*o);
    }
    case CMD_REMAP: {
      const auto o = remap_dialog(owner);
      return o && remap_events(*o);
    }
    default: return false;
  }
}

}  // namespace orv

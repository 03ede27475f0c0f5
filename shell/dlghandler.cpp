/*
 * Runs a modal dialog from a table in which each DLGCONTROL ties a control id to a kind, limits
 * and a variable. run_dialog() passes the address of a DlgRun to the window; WM_INITDIALOG fills
 * the controls from it and WM_COMMAND finds it again. Clicks, spin buttons and MIDI input change
 * the controls while the dialog is open, and OK stores them, closing only when no entry is
 * refused. The table's order matters: it fixes the starting focus, the field a spin button steps
 * and the order of the checks. The position functions convert between song time and bar, beat and
 * tick fields.
 */
#include "shell/dlghandler.h"

#include <algorithm>

#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "song/host.h"
#include "song/names.h"
#include "song/timebase.h"
#include "song/utf8.h"

namespace orv {
namespace {

using namespace win;

// One running dialog: its table and the control MIDI input goes to.
struct DlgRun {
  const DLGDESC* desc = nullptr;
  int midi_target = 0;
};

DlgRun* run_of(HWND dlg) { return reinterpret_cast<DlgRun*>(get_window_data(dlg)); }

bool is_name_kind(DlgKind k) { return k == DLG_NAME || k == DLG_NOTE; }
bool is_int_kind(DlgKind k) { return k == DLG_INT || k == DLG_VELOCITY || k == DLG_PROGRAM; }
bool is_combo_kind(DlgKind k) { return k == DLG_COMBO || k == DLG_CONTROLLER; }

const DLGCONTROL* entry_of(const DLGDESC& desc, int id) {
  for (const DLGCONTROL& c : desc.controls)
    if (c.id == id) return &c;
  return nullptr;
}

void show_name(HWND dlg, const DLGCONTROL& c, int index) {
  if (index >= 0 && index < static_cast<int>(c.names.size())) set_dlg_item_text(dlg, c.id, c.names[index]);
}

void select_all(HWND dlg, const DLGCONTROL& c) {
  if (is_combo_kind(c.kind))
    send_dlg_item_message(dlg, c.id, CB_SETEDITSEL, 0, make_lparam(0, -1));
  else
    send_dlg_item_message(dlg, c.id, EM_SETSEL, 0, -1);
}

// A limit of 0 sets none, and a null text or value leaves the control as the template made it.
void fill(HWND dlg, const DLGCONTROL& c) {
  switch (c.kind) {
    case DLG_TEXT:
      if (c.limit > 0) send_dlg_item_message(dlg, c.id, EM_LIMITTEXT, static_cast<WPARAM>(c.limit));
      if (c.text) set_dlg_item_text(dlg, c.id, *c.text);
      break;
    case DLG_INT:
    case DLG_VELOCITY:
    case DLG_PROGRAM:
      if (c.limit > 0) send_dlg_item_message(dlg, c.id, EM_LIMITTEXT, static_cast<WPARAM>(c.limit));
      if (c.value) set_dlg_item_int(dlg, c.id, *c.value);
      break;
    case DLG_RADIO:
      // The variable counts the buttons of a group from 0: with ids 101 to 103, the value 1 checks
      // 102, and the other two are unchecked by their own entries.
      if (c.value) check_dlg_button(dlg, c.id, c.id - c.minimum == *c.value ? BST_CHECKED : BST_UNCHECKED);
      break;
    case DLG_CHECK:
      if (c.value) check_dlg_button(dlg, c.id, *c.value ? BST_CHECKED : BST_UNCHECKED);
      break;
    case DLG_NAME:
    case DLG_NOTE:
      if (c.limit > 0) send_dlg_item_message(dlg, c.id, EM_LIMITTEXT, static_cast<WPARAM>(c.limit));
      if (c.value) show_name(dlg, c, *c.value);
      break;
    case DLG_COMBO:
    case DLG_CONTROLLER: {
      // The smaller of the highest allowed index and the last name. With no names it is -1 and the
      // loop adds nothing.
      const int last = std::min(c.maximum, static_cast<int>(c.names.size()) - 1);
      for (int i = 0; i <= last; ++i)
        send_dlg_item_message(dlg, c.id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.names[i].c_str()));
      if (c.limit > 0) send_dlg_item_message(dlg, c.id, CB_LIMITTEXT, static_cast<WPARAM>(c.limit));
      if (c.text) set_dlg_item_text(dlg, c.id, *c.text);
      break;
    }
    case DLG_SPIN_UP:
    case DLG_SPIN_DOWN: break;
  }
  if (!c.enabled) enable_window(get_dlg_item(dlg, c.id), false);
}

void init(HWND dlg, const DLGDESC& desc) {
  // Everything is filled before the focus is chosen, because the choice below asks which radio
  // button is checked.
  for (const DLGCONTROL& c : desc.controls) fill(dlg, c);
  if (desc.controls.empty()) return;
  const DLGCONTROL& first = desc.controls.front();
  int focus = first.id;
  if (first.kind == DLG_RADIO) {
    // Buttons with the same `minimum` form one group. The focus goes to the checked one and stays
    // on the first when none is checked.
    for (const DLGCONTROL& c : desc.controls)
      if (c.kind == DLG_RADIO && c.minimum == first.minimum &&
          is_dlg_button_checked(dlg, c.id) == BST_CHECKED)
        focus = c.id;
  }
  set_focus(get_dlg_item(dlg, focus));
  if (const DLGCONTROL* c = entry_of(desc, focus); c && c->kind != DLG_RADIO && c->kind != DLG_CHECK)
    select_all(dlg, *c);
}

// The entry refused: its message, then the focus on it with its text selected.
bool refuse(HWND dlg, const DLGCONTROL& c, int message) {
  // The message comes before the focus change, since the box takes the focus while it is open. The
  // false returned here passes through store() and keeps the dialog open.
  message_box(message);
  set_focus(get_dlg_item(dlg, c.id));
  select_all(dlg, c);
  return false;
}

bool store(HWND dlg, const DLGCONTROL& c) {
  switch (c.kind) {
    case DLG_TEXT:
    case DLG_COMBO:
    case DLG_CONTROLLER:
      if (c.text) {
        *c.text = get_dlg_item_text(dlg, c.id);
        // The field counts characters; the text keeps whole ones within as many bytes.
        if (c.limit > 0) c.text->resize(utf8_fit(*c.text, static_cast<std::size_t>(c.limit)));
      }
      return true;
    case DLG_INT:
    case DLG_VELOCITY:
    case DLG_PROGRAM: {
      bool ok = false;
      const int v = get_dlg_item_int(dlg, c.id, &ok);
      if (!ok) return true;  // not a number: the variable keeps its value
      // Both bounds are allowed values: for 1 to 32, 32 is stored and 33 is refused.
      if (v < c.minimum || v > c.maximum) return refuse(dlg, c, MSG_OUT_OF_RANGE);
      if (c.value) *c.value = v;
      return true;
    }
    case DLG_RADIO:
      if (c.value && is_dlg_button_checked(dlg, c.id) == BST_CHECKED) *c.value = c.id - c.minimum;
      return true;
    case DLG_CHECK:
      if (c.value) *c.value = is_dlg_button_checked(dlg, c.id) == BST_CHECKED ? 1 : 0;
      return true;
    case DLG_NAME:
    case DLG_NOTE: {
      const int i = find_name(c.names, c.maximum, get_dlg_item_text(dlg, c.id));
      if (i < 0) return refuse(dlg, c, MSG_INVALID_ENTRY);
      if (c.value) *c.value = i;
      return true;
    }
    case DLG_SPIN_UP:
    case DLG_SPIN_DOWN: return true;
  }
  return true;
}

// Steps a field by one, wrapping past either end to the other.
void step(HWND dlg, const DLGCONTROL& c, int delta) {
  // With 1 to 32, 33 becomes 1 and 0 becomes 32. A typed 50 stepped down is 49, still above the
  // maximum, so it becomes 1 as well.
  auto wrap = [&](int v) { return v > c.maximum ? c.minimum : v < c.minimum ? c.maximum : v; };
  if (is_name_kind(c.kind)) {
    const int i = find_name(c.names, c.maximum, get_dlg_item_text(dlg, c.id));
    if (i < 0) return;
    const int next = wrap(i + delta);
    if (c.value) *c.value = next;
    show_name(dlg, c, next);
  } else if (is_int_kind(c.kind)) {
    bool ok = false;
    const int v = get_dlg_item_int(dlg, c.id, &ok);
    if (ok) set_dlg_item_int(dlg, c.id, wrap(v + delta));
  }
}

void midi_input(HWND dlg, const DlgRun& run, int command, LPARAM value) {
  const DLGCONTROL* c = entry_of(*run.desc, run.midi_target);
  if (!c || run.midi_target == 0) return;
  const int number = static_cast<int>(value);
  if (command == CMD_INPUT_NOTE_ON && c->kind == DLG_NOTE) {
    // A note-on packs two numbers: the note in bits 8 to 14 and the velocity in the low seven.
    // 0x3C64 gives note 60 and velocity 100.
    const int note = (number >> 8) & 0x7F;
    if (c->value) *c->value = note;
    show_name(dlg, *c, note);
  } else if (command == CMD_INPUT_NOTE_ON && c->kind == DLG_VELOCITY) {
    set_dlg_item_int(dlg, c->id, number & 0x7F);
  } else if (command == CMD_INPUT_CONTROLLER && c->kind == DLG_CONTROLLER) {
    const int controller = number & 0x7F;
    // Selects by row, which matches the controller number as long as the box keeps the order in
    // which fill() added the names, from 0 up.
    send_dlg_item_message(dlg, c->id, CB_SETCURSEL, static_cast<WPARAM>(controller));
    if (controller < static_cast<int>(c->names.size())) set_dlg_item_text(dlg, c->id, c->names[controller]);
  } else if (command == CMD_INPUT_PROGRAM && c->kind == DLG_PROGRAM) {
    set_dlg_item_int(dlg, c->id, number & 0x7F);
  }
}

// Edits report focus as EN_*, list and combo boxes as LBN_* / CBN_*.
void track_focus(HWND dlg, DlgRun& run, int id, int code) {
  // The class has to be asked because the codes overlap: in Windows numbering, 4 means focus
  // gained for a list box but focus lost for a combo box.
  const std::string cls = get_class_name(get_dlg_item(dlg, id));
  int gained = -1, lost = -1;
  if (cls == "Edit") gained = EN_SETFOCUS, lost = EN_KILLFOCUS;
  else if (cls == "ListBox") gained = LBN_SETFOCUS, lost = LBN_KILLFOCUS;
  else if (cls == "ComboBox") gained = CBN_SETFOCUS, lost = CBN_KILLFOCUS;
  // A loss clears the target only while it is still this control, so a gain already reported by
  // the next field is kept.
  if (code == gained) run.midi_target = id;
  else if (code == lost && run.midi_target == id) run.midi_target = 0;
}

LRESULT command(HWND dlg, DlgRun& run, int id, int code, LPARAM lp) {
  const DLGDESC& desc = *run.desc;
  if (id >= CMD_INPUT_NOTE_ON && id <= CMD_INPUT_PROGRAM) {
    midi_input(dlg, run, id, lp);
    return 1;
  }
  for (std::size_t i = 0; i < desc.controls.size(); ++i) {
    const DLGCONTROL& c = desc.controls[i];
    if (c.id != id) continue;
    track_focus(dlg, run, id, code);
    if (code != BN_CLICKED) return 1;
    if (c.kind == DLG_RADIO) {
      check_radio_button(dlg, c.minimum, c.maximum, id);
    } else if (c.kind == DLG_CHECK) {
      check_dlg_button(dlg, id, is_dlg_button_checked(dlg, id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    } else if (c.kind == DLG_SPIN_UP && i >= 1) {
      // Up counts one entry back and down two, so for a field at index 3 the buttons at 4 and 5
      // both lead to it.
      step(dlg, desc.controls[i - 1], +1);
    } else if (c.kind == DLG_SPIN_DOWN && i >= 2) {
      step(dlg, desc.controls[i - 2], -1);
    }
    return 1;
  }
  switch (id) {
    case win::IDOK:
      // The first refusal leaves the dialog open; entries before it in the table have been stored
      // by then.
      for (const DLGCONTROL& c : desc.controls)
        if (!store(dlg, c)) return 1;
      end_dialog(dlg, DLG_STORED);
      return 1;
    case win::IDCANCEL: end_dialog(dlg, DLG_CANCELLED); return 1;
    case win::IDYES:
    case win::IDNO: end_dialog(dlg, id); return 1;
    default: return 0;
  }
}

}  // namespace

PositionFields position_fields(ticks_t time) {
  // A value above 0x7FFFFFFF does not fit an int, so it is capped there.
  const auto as_int = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 0x7FFFFFFF)); };
  const BarBeatTick p = time_to_bbt(time);
  return {as_int(p.bar), as_int(p.beat), as_int(p.tick)};
}

// The inverse of position_fields(). It expects fields of 0 or more, since a negative one would
// become a huge unsigned number.
ticks_t position_time(const PositionFields& f) {
  return bbt_to_time({static_cast<std::uint32_t>(f.bar), static_cast<std::uint32_t>(f.beat),
                      static_cast<std::uint32_t>(f.tick)});
}

void add_position_fields(DLGDESC& d, std::array<int, 3> ids, PositionFields& f) {
  constexpr int kMaxBar = 999;
  // Ticks in one beat of the current meter. With a resolution of 480 and a beat unit of 8 this is
  // 4 * 480 / 8 = 240, so the tick field takes 0 to 239. max() keeps a unit of 0 from dividing by
  // zero.
  const int beat_length = 4 * seqinfo.resolution / std::max<int>(seqinfo.meter_den, 1);
  d.controls.push_back(dlg_field(ids[0], DLG_INT, &f.bar, 1, kMaxBar));
  d.controls.push_back(dlg_field(ids[1], DLG_INT, &f.beat, 1, seqinfo.meter_num));
  d.controls.push_back(dlg_field(ids[2], DLG_INT, &f.tick, 0, beat_length - 1));
}

LRESULT DLGHANDLER(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* run = reinterpret_cast<DlgRun*>(lp);
      // Stored before init(), because setting the focus there can send WM_COMMAND back to this
      // procedure, and command() needs the run to note the field for MIDI input.
      set_window_data(dlg, lp);
      init(dlg, *run->desc);
      return 0;  // the focus is set
    }
    case WM_COMMAND:
      if (DlgRun* run = run_of(dlg)) return command(dlg, *run, loword(wp), hiword(wp), lp);
      return 0;
    default: return 0;
  }
}

int run_dialog(const DLGDESC& desc, HWND owner) { return run_dialog(desc, owner, DLGHANDLER); }

int run_dialog(const DLGDESC& desc, HWND owner, DLGPROC procedure) {
  // Can live on the stack because the dialog is modal: dialog_box() returns only after the dialog
  // has ended.
  DlgRun run;
  run.desc = &desc;
  const LRESULT r = dialog_box(desc.template_name, owner, procedure, reinterpret_cast<LPARAM>(&run));
  // Any other result, such as that of a dialog that could not be created, counts as cancelled, so
  // callers need no separate test for failure.
  return r == DLG_STORED || r == win::IDYES || r == win::IDNO ? static_cast<int>(r) : DLG_CANCELLED;
}

}  // namespace orv

/*
 * Runs the event filter dialog, whose layout changes with the chosen event kind. The controls hold
 * the working state: read_form collects them into a FilterForm, and show_settings fills them from
 * an EventFilter. Two things vary independently: the kind decides which rows are visible, and a
 * row's condition decides which of its bounds are enabled. OK passes the form to
 * store_filter_form, which either accepts it or names the field to correct, and the dialog closes
 * only when it is accepted.
 */
#include "shell/filterdlg.h"

#include <array>

#include "edit/filter.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "song/host.h"
#include "song/names.h"

namespace orv {
namespace {

using namespace win;

inline constexpr int KIND_COMBO = 101;
inline constexpr int BEAT_CHECK = 121;
inline constexpr int BTN_NEW = 13;

// One row of the dialog: its label, condition, fields and spin arrows.
struct Row {
  int label;
  int condition;
  int low, high;
  // The four arrows must have consecutive ids in this order, since spin_clicked derives both field
  // and direction from the offset.
  int spins;  // first of four: low up, low down, high up, high down
  FilterRow row;
  FilterField low_field;
};
constexpr std::array<Row, 4> kRows = {{
    {117, 102, 106, 107, 201, FilterRow::Data1, FilterField::Data1Low},
    {118, 103, 108, 109, 301, FilterRow::Data2, FilterField::Data2Low},
    {119, 104, 110, 111, 401, FilterRow::Duration, FilterField::DurationLow},
    {120, 105, 112, 113, 501, FilterRow::Channel, FilterField::ChannelLow},
}};
constexpr std::array<int, 3> kBeatFields = {114, 115, 116};

// The control of each FilterField, in the enum's order.
constexpr std::array<int, FILTER_FIELD_COUNT> kFieldIds = {106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116};

// The list position is cast straight to the enum. That works because WM_INITDIALOG adds the names
// in enum order, so the combo box must not sort them. No selection counts as All.
FilterKind chosen_kind(HWND dlg) {
  const LRESULT sel = send_dlg_item_message(dlg, KIND_COMBO, CB_GETCURSEL);
  return sel == CB_ERR ? FilterKind::All : static_cast<FilterKind>(sel);
}

Condition chosen_condition(HWND dlg, const Row& r) {
  const LRESULT sel = send_dlg_item_message(dlg, r.condition, CB_GETCURSEL);
  return sel == CB_ERR ? Condition::All : static_cast<Condition>(sel);
}

// An empty label in the kind's table means that the kind has no such data row; duration and
// channel have flags of their own.
bool row_shown(FilterKind kind, const Row& r) {
  const FilterKindInfo& k = filter_kind_info(kind);
  switch (r.row) {
    case FilterRow::Data1: return *k.data1_label != '\0';
    case FilterRow::Data2: return *k.data2_label != '\0';
    case FilterRow::Duration: return k.shows_duration;
    case FilterRow::Channel: return k.shows_channel;
  }
  return false;
}

const char* row_label(FilterKind kind, const Row& r) {
  const FilterKindInfo& k = filter_kind_info(kind);
  switch (r.row) {
    case FilterRow::Data1: return k.data1_label;
    case FilterRow::Data2: return k.data2_label;
    case FilterRow::Duration: return k.duration_label;
    case FilterRow::Channel: return k.shows_channel ? "Channel" : "";
  }
  return "";
}

void show(HWND dlg, int id, bool on) { show_window(get_dlg_item(dlg, id), on ? SW_SHOW : SW_HIDE); }
void enable(HWND dlg, int id, bool on) { enable_window(get_dlg_item(dlg, id), on); }

// A condition enables the fields it compares with.
void enable_bounds(HWND dlg, const Row& r) {
  const Condition c = chosen_condition(dlg, r);
  // All needs no bound, Inside and Outside need both, and the remaining conditions compare with
  // the low field alone.
  const bool low = c != Condition::All, high = c == Condition::Inside || c == Condition::Outside;
  enable(dlg, r.low, low);
  enable(dlg, r.spins, low);
  enable(dlg, r.spins + 1, low);
  enable(dlg, r.high, high);
  enable(dlg, r.spins + 2, high);
  enable(dlg, r.spins + 3, high);
}

// Labels and rows for the kind.
void show_kind(HWND dlg, FilterKind kind) {
  for (const Row& r : kRows) {
    // The label control itself is never hidden; a row without a label text gets an empty one.
    set_dlg_item_text(dlg, r.label, row_label(kind, r));
    const bool shown = row_shown(kind, r);
    for (int id : {r.condition, r.low, r.high, r.spins, r.spins + 1, r.spins + 2, r.spins + 3}) show(dlg, id, shown);
  }
}

void show_fields(HWND dlg, const FilterForm& form) {
  for (int f = 0; f < FILTER_FIELD_COUNT; ++f) set_dlg_item_text(dlg, kFieldIds[f], form.fields[f]);
}

void enable_beat_fields(HWND dlg) {
  const bool on = is_dlg_button_checked(dlg, BEAT_CHECK) == BST_CHECKED;
  for (int id : kBeatFields) enable(dlg, id, on);
}

// Everything the dialog shows, from the settings.
void show_settings(HWND dlg, const EventFilter& filter) {
  const FilterForm form = filter_form(filter);
  send_dlg_item_message(dlg, KIND_COMBO, CB_SETCURSEL, static_cast<WPARAM>(form.kind));
  show_kind(dlg, form.kind);
  for (const Row& r : kRows) {
    // The selection has to be set before enable_bounds, which reads the condition back from the
    // combo box. The beat check box and enable_beat_fields below depend on the same order.
    send_dlg_item_message(dlg, r.condition, CB_SETCURSEL, static_cast<WPARAM>(form.conditions[static_cast<int>(r.row)]));
    enable_bounds(dlg, r);
  }
  show_fields(dlg, form);
  check_dlg_button(dlg, BEAT_CHECK, form.beat_on ? BST_CHECKED : BST_UNCHECKED);
  enable_beat_fields(dlg);
}

// Takes the field texts as typed, without checking them; that is left to store_filter_form on OK.
FilterForm read_form(HWND dlg) {
  FilterForm form;
  form.kind = chosen_kind(dlg);
  for (const Row& r : kRows) form.condition(r.row) = chosen_condition(dlg, r);
  for (int f = 0; f < FILTER_FIELD_COUNT; ++f) form.fields[f] = get_dlg_item_text(dlg, kFieldIds[f]);
  form.beat_on = is_dlg_button_checked(dlg, BEAT_CHECK) == BST_CHECKED;
  return form;
}

void kind_chosen(HWND dlg) {
  // The combo box already holds the new kind here, so the form combines that kind with the texts
  // entered under the previous one. choose_filter_kind then adapts the form before its fields are
  // shown again.
  FilterForm form = read_form(dlg);
  choose_filter_kind(form, form.kind);
  show_kind(dlg, form.kind);
  show_fields(dlg, form);
}

// Steps field `id` of row `r` by one, wrapping at the row's limits; a text
// that is no value of the field does not step.
void step(HWND dlg, const Row& r, int id, int delta) {
  const FilterKindInfo& k = filter_kind_info(chosen_kind(dlg));
  int low = 0, high = 0;
  switch (r.row) {
    case FilterRow::Data1: low = k.data1_min, high = k.data1_max; break;
    case FilterRow::Data2: low = k.data2_min, high = k.data2_max; break;
    case FilterRow::Duration: low = 0, high = 65535; break;
    case FilterRow::Channel: low = 1, high = 16; break;
  }
  // For channels, 16 stepped up gives 17 and wraps to 1, and 1 stepped down gives 0 and wraps to
  // 16. A typed value outside the limits is brought back too: 40 stepped down gives 39, which
  // becomes 1.
  const auto wrap = [&](int v) { return v > high ? low : v < low ? high : v; };
  // Note names are stepped through their index in the name table, where find_name gives a negative
  // result for an unknown name.
  if (r.row == FilterRow::Data1 && k.data1_format == Data1Format::NoteName) {
    const int i = find_name(note_names(), NOTE_NAME_COUNT - 1, get_dlg_item_text(dlg, id));
    if (i >= 0) set_dlg_item_text(dlg, id, note_names()[wrap(i + delta)]);
    return;
  }
  bool ok = false;
  const int v = get_dlg_item_int(dlg, id, &ok);
  if (ok) set_dlg_item_int(dlg, id, wrap(v + delta));
}

bool spin_clicked(HWND dlg, int id) {
  for (const Row& r : kRows) {
    if (id < r.spins || id > r.spins + 3) continue;
    // Offsets 0 and 1 belong to the low field, 2 and 3 to the high one, and even offsets step up.
    // Id 203 in the first row gives n = 2, so field 107 goes up by one.
    const int n = id - r.spins;
    step(dlg, r, n < 2 ? r.low : r.high, n % 2 == 0 ? +1 : -1);
    return true;
  }
  return false;
}

void ok_clicked(HWND dlg) {
  // A returned refusal keeps the dialog open, with the focus on the field at fault and its whole
  // text selected so that typing replaces it.
  if (const std::optional<FilterRefusal> refused = store_filter_form(read_form(dlg))) {
    message_box(refused->message);
    const int id = kFieldIds[static_cast<int>(refused->field)];
    set_focus(get_dlg_item(dlg, id));
    send_dlg_item_message(dlg, id, EM_SETSEL, 0, -1);
    return;
  }
  end_dialog(dlg, DLG_STORED);
}

}  // namespace

LRESULT EVTFILTERDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      for (int k = 0; k < FILTER_KIND_COUNT; ++k)
        send_dlg_item_message(dlg, KIND_COMBO, CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(filter_kind_name(static_cast<FilterKind>(k))));
      for (const Row& r : kRows)
        for (int c = 0; c < CONDITION_COUNT; ++c)
          send_dlg_item_message(dlg, r.condition, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(condition_name(static_cast<Condition>(c))));
      // The combo boxes must be filled by now, because CB_SETCURSEL can only select an entry that
      // exists.
      show_settings(dlg, event_filter);
      return 1;
    case WM_COMMAND: {
      const int id = loword(wp), code = hiword(wp);
      if (id == KIND_COMBO) {
        if (code == CBN_SELCHANGE) kind_chosen(dlg);
        return 1;
      }
      for (const Row& r : kRows)
        if (id == r.condition) {
          if (code == CBN_SELCHANGE) enable_bounds(dlg, r);
          return 1;
        }
      // Notifications from the edit fields, such as text changes, end here. Enter and Escape still
      // get through, since the dialog manager sends IDOK and IDCANCEL with a code equal to
      // BN_CLICKED.
      if (code != BN_CLICKED) return 0;
      if (spin_clicked(dlg, id)) return 1;
      switch (id) {
        case BEAT_CHECK:
          // The check mark is flipped by hand, which suits a plain check box; one that toggles
          // itself would be flipped back. The beat fields are updated afterwards because they
          // follow the new state.
          check_dlg_button(dlg, id, is_dlg_button_checked(dlg, id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
          enable_beat_fields(dlg);
          return 1;
        case BTN_NEW:
          filter_new();
          // Refilling from event_filter replaces whatever was typed into the controls and not yet
          // stored.
          show_settings(dlg, event_filter);
          return 1;
        case win::IDOK: ok_clicked(dlg); return 1;
        case win::IDCANCEL: end_dialog(dlg, DLG_CANCELLED); return 1;
        default: return 0;
      }
    }
    default: return 0;
  }
}

int event_filter_dialog(HWND owner) {
  // Any result other than DLG_STORED, Cancel included, is reported as 0.
  return dialog_box("EVTFILTER", owner, EVTFILTERDLGPROC) == DLG_STORED ? 1 : 0;
}

}  // namespace orv

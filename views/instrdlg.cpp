/*
 * Shows and edits presets through the dialog's controls, then gives the chosen values to the
 * selected tracks and updates instrument_list. instrument_dialog keeps a DialogState on its stack
 * and passes its address to the procedure, which stores it in the window data for the helpers to
 * reach through state(). List entries and records are matched by name. Deletions stay marks on the
 * records until OK with a name, which assigns to the tracks first and changes the records only
 * when the values are accepted.
 */
#include "views/instrdlg.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "engine/port.h"
#include "engine/transport.h"
#include "files/instruments.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "song/host.h"
#include "song/seq.h"

namespace orv {
namespace {

using namespace win;

constexpr int ID_NAME = 368;
constexpr int ID_LIST = 543;
constexpr int ID_FILES = 490;
constexpr int ID_DELETE = 9;
constexpr int MSG_OUT_OF_RANGE = 17;
constexpr int kNameLimit = 19;
constexpr std::size_t kDatabaseNameLimit = 11;

// A number field with its spin arrows and, but for the port, its check box.
struct Field {
  InstrumentField which;
  int edit, up, down, check;  // check 0: none
  int lowest, highest_fixed;  // highest_fixed 0: the driver's outputs
};

constexpr Field FIELDS[] = {
    {InstrumentField::Port, 546, 547, 548, 0, 1, 0},
    {InstrumentField::Channel, 210, 211, 212, 554, 1, 16},
    {InstrumentField::Bank, 549, 550, 551, 552, 0, 127},
    {InstrumentField::Patch, 384, 385, 386, 555, 0, 127},
};

// The result is dereferenced without a test, so the argument must be one of the four in FIELDS.
// InstrumentField::None has no entry there; ok_with_name rules it out before it looks up the field
// to focus.
const Field& field(InstrumentField which) {
  return *std::find_if(std::begin(FIELDS), std::end(FIELDS), [&](const Field& f) { return f.which == which; });
}

struct DialogState {
  int outputs = 1;
  bool quiet = false;   // the dialog changes its controls itself
  bool no_instrument = false;  // closed by OK with an empty name
};

DialogState& state(HWND dlg) { return *reinterpret_cast<DialogState*>(get_window_data(dlg)); }

int highest(const DialogState& s, const Field& f) { return f.highest_fixed ? f.highest_fixed : s.outputs; }

bool checked(HWND dlg, const Field& f) { return !f.check || is_dlg_button_checked(dlg, f.check) == BST_CHECKED; }

void enable_field(HWND dlg, const Field& f, bool on) {
  for (int id : {f.edit, f.up, f.down}) enable_window(get_dlg_item(dlg, id), on);
}

void show_field(HWND dlg, const Field& f, std::optional<int> value, int when_none) {
  set_dlg_item_int(dlg, f.edit, value.value_or(when_none));
  if (!f.check) return;
  check_dlg_button(dlg, f.check, value ? BST_CHECKED : BST_UNCHECKED);
  enable_field(dlg, f, value.has_value());
}

void show_choice(HWND dlg, const InstrumentChoice& c) {
  show_field(dlg, field(InstrumentField::Port), c.port, 1);
  show_field(dlg, field(InstrumentField::Channel), c.chan, 1);
  show_field(dlg, field(InstrumentField::Bank), c.bank, 0);
  show_field(dlg, field(InstrumentField::Patch), c.patch, 0);
}

// Sets the name field without taking it for typing.
void set_name(HWND dlg, const std::string& name) {
  DialogState& s = state(dlg);
  // Changing an edit's text sends EN_CHANGE before the call returns. Unless quiet is set,
  // name_typed would search the list by prefix and could move the selection the caller has just
  // made.
  s.quiet = true;
  set_dlg_item_text(dlg, ID_NAME, name);
  s.quiet = false;
}

int selected_entry(HWND dlg) { return static_cast<int>(send_dlg_item_message(dlg, ID_LIST, LB_GETCURSEL)); }

std::string entry_text(HWND dlg, int index) {
  const auto length = send_dlg_item_message(dlg, ID_LIST, LB_GETTEXTLEN, static_cast<WPARAM>(index));
  if (length < 0) return {};
  // LB_GETTEXT also writes a terminating null, which LB_GETTEXTLEN does not count: a name of 5
  // characters needs 6 bytes, and the resize drops the last.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  send_dlg_item_message(dlg, ID_LIST, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

void update_delete(HWND dlg) { enable_window(get_dlg_item(dlg, ID_DELETE), selected_entry(dlg) >= 0); }

// Setting the selection by message sends no LBN_SELCHANGE, so Delete is updated here and the value
// fields keep what they show. An index of -1 clears the selection and disables Delete.
void select_entry(HWND dlg, int index) {
  send_dlg_item_message(dlg, ID_LIST, LB_SETCURSEL, static_cast<WPARAM>(index));
  update_delete(dlg);
}

void fill_files(HWND dlg) {
  DialogState& s = state(dlg);
  s.quiet = true;
  send_dlg_item_message(dlg, ID_FILES, CB_RESETCONTENT);
  for (const std::string& name : instrument_files())
    send_dlg_item_message(dlg, ID_FILES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  set_dlg_item_text(dlg, ID_FILES, instrument_db);
  s.quiet = false;
}

void fill_list(HWND dlg) {
  send_dlg_item_message(dlg, ID_LIST, LB_RESETCONTENT);
  for (INSTRUMENT& r : instrument_list) {
    r.deleted = 0;
    send_dlg_item_message(dlg, ID_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.name));
  }
}

// The current track's instrument and values; none when two or more tracks
// are selected.
void fill_fields(HWND dlg) {
  const int trk = curtrack();
  if (trk < 0) {
    set_name(dlg, "");
    show_choice(dlg, shown_choice(0, 0, 0, 0));
    select_entry(dlg, -1);
    return;
  }
  const TRKINFO& t = trkinfo[trk];
  // The name selects its entry as typing it would; the values stay the
  // track's own.
  set_dlg_item_text(dlg, ID_NAME, t.instrument);
  show_choice(dlg, shown_choice(t.port, t.chan, t.bank, t.patch));
}

// An empty text skips the search, because every entry begins with it; LB_ERR, which is -1, then
// clears the selection. The start index -1 searches from the top of the list. No values are
// loaded, so typing a name keeps the numbers already entered.
void name_typed(HWND dlg) {
  const std::string text = get_dlg_item_text(dlg, ID_NAME);
  const auto at = text.empty() ? LB_ERR
                               : send_dlg_item_message(dlg, ID_LIST, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                                                       reinterpret_cast<LPARAM>(text.c_str()));
  select_entry(dlg, static_cast<int>(at));
}

void entry_picked(HWND dlg) {
  const int index = selected_entry(dlg);
  update_delete(dlg);
  if (index < 0) return;
  const std::string name = entry_text(dlg, index);
  set_name(dlg, name);
  if (const INSTRUMENT* r = find_instrument(name)) show_choice(dlg, shown_choice(r->port, r->chan, r->bank, r->patch));
}

void check_clicked(HWND dlg, const Field& f) {
  const bool on = !checked(dlg, f);
  check_dlg_button(dlg, f.check, on ? BST_CHECKED : BST_UNCHECKED);
  enable_field(dlg, f, on);
}

// A step is taken only while the value is short of the limit in that direction: a typed channel of
// 200 does not go up but goes down to 199, and 0 goes up to 1.
void spin(HWND dlg, const Field& f, int step) {
  if (!checked(dlg, f)) return;
  bool ok = false;
  const int value = get_dlg_item_int(dlg, f.edit, &ok);
  if (!ok) return;
  if ((step > 0 && value < highest(state(dlg), f)) || (step < 0 && value > f.lowest))
    set_dlg_item_int(dlg, f.edit, value + step);
}

void delete_entry(HWND dlg) {
  const int index = selected_entry(dlg);
  if (index < 0) return;
  // An entry's position in the list box is not the record's place in instrument_list, so the
  // record is found by the entry's text, read before the string is removed.
  INSTRUMENT* r = find_instrument(entry_text(dlg, index));
  if (!r) return;
  r->deleted = 1;
  send_dlg_item_message(dlg, ID_LIST, LB_DELETESTRING, static_cast<WPARAM>(index));
  const bool any = send_dlg_item_message(dlg, ID_LIST, LB_GETCOUNT) > 0;
  select_entry(dlg, any ? 0 : -1);
  set_name(dlg, any ? entry_text(dlg, 0) : std::string());
}

void file_picked(HWND dlg) {
  // During CBN_SELCHANGE the combo's edit part still holds the old text, so the name is taken from
  // the list by index.
  const auto index = send_dlg_item_message(dlg, ID_FILES, CB_GETCURSEL);
  if (index < 0) return;
  const auto length = send_dlg_item_message(dlg, ID_FILES, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  std::string name(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
  send_dlg_item_message(dlg, ID_FILES, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name.data()));
  name.resize(static_cast<std::size_t>(std::max<LRESULT>(length, 0)));
  // read_instruments takes no file name, so instrument_db is set before it is called. fill_fields
  // follows fill_list because it selects the track's instrument among the new entries.
  instrument_db = name;
  send_dlg_item_message(dlg, ID_LIST, LB_RESETCONTENT);
  free_instruments();
  read_instruments();
  fill_list(dlg);
  fill_fields(dlg);
  DialogState& s = state(dlg);
  s.quiet = true;
  set_dlg_item_text(dlg, ID_FILES, name);
  s.quiet = false;
}

void forget_deletions() {
  for (INSTRUMENT& r : instrument_list) r.deleted = 0;
}

// A field's value as typed; a text that is no number is out of range.
int typed(HWND dlg, const Field& f) {
  bool ok = false;
  const int value = get_dlg_item_int(dlg, f.edit, &ok);
  return ok ? value : INT_MIN;
}

// An unchecked field becomes none, a checked one its number. With Bank off and the text abc in a
// checked Patch, bank is empty and patch is INT_MIN, below the lowest value of 0.
InstrumentChoice typed_choice(HWND dlg, const std::string& name) {
  InstrumentChoice c;
  c.name = name;
  c.port = typed(dlg, field(InstrumentField::Port));
  const auto optional_value = [&](InstrumentField which) -> std::optional<int> {
    const Field& f = field(which);
    if (!checked(dlg, f)) return std::nullopt;
    return typed(dlg, f);
  };
  c.chan = optional_value(InstrumentField::Channel);
  c.bank = optional_value(InstrumentField::Bank);
  c.patch = optional_value(InstrumentField::Patch);
  return c;
}

void tracks_changed() { transport_views().redraw_track_sheet(); }

void ok_without_name(HWND dlg) {
  assign_instrument(InstrumentChoice{}, state(dlg).outputs);
  tracks_changed();
  // Nothing was chosen: the records deleted here stay in the database.
  forget_deletions();
  write_instruments();
  state(dlg).no_instrument = true;
  end_dialog(dlg, 1);
}

void ok_with_name(HWND dlg, const std::string& name) {
  DialogState& s = state(dlg);
  const InstrumentChoice choice = typed_choice(dlg, name);
  // The tracks come first: when a value is refused, the records have not been touched yet, and the
  // dialog stays open with the offending field's text selected for retyping.
  const InstrumentField bad = assign_instrument(choice, s.outputs);
  if (bad != InstrumentField::None) {
    message_box(MSG_OUT_OF_RANGE);
    const int id = field(bad).edit;
    set_focus(get_dlg_item(dlg, id));
    send_dlg_item_message(dlg, id, EM_SETSEL, 0, -1);
    return;
  }
  route_echo();
  // Deleted records go before the name is looked up. If Bass was deleted and OK is pressed with
  // the name Bass, it is added as new instead of being found as an existing preset.
  std::erase_if(instrument_list, [](const INSTRUMENT& r) { return r.deleted != 0; });
  // An emptied file field names no database: the song keeps its own.
  if (const std::string file = get_dlg_item_text(dlg, ID_FILES); !file.empty())
    instrument_db = file.substr(0, kDatabaseNameLimit);

  TRKINFO values{};
  // A scratch TRKINFO receives the values in the form the tracks keep, so the comparison below is
  // between stored forms. make_instrument takes patch before bank, the reverse of shown_choice.
  stored_values(choice, s.outputs, values);
  const INSTRUMENT chosen = make_instrument(name, values.port, values.chan, values.patch, values.bank);
  if (INSTRUMENT* existing = find_instrument_ignoring_case(name)) {
    const bool differs = existing->port != chosen.port || existing->chan != chosen.chan ||
                         existing->bank != chosen.bank || existing->patch != chosen.patch;
    if (differs && message_box(dlg, "Modify Existing Instrument?", "Orvanta", MB_YESNO | MB_ICONSTOP) != win::IDYES) {
      // By now the tracks hold the new values and the deleted records are out of the list, so No
      // still writes and redraws, though the existing preset stays as it was.
      write_instruments();
      tracks_changed();
      return;
    }
    existing->port = chosen.port;
    existing->chan = chosen.chan;
    existing->bank = chosen.bank;
    existing->patch = chosen.patch;
  } else {
    instrument_list.insert(instrument_list.begin(), chosen);
  }
  write_instruments();
  tracks_changed();
  end_dialog(dlg, 1);
}

void ok_pressed(HWND dlg) {
  const std::string name = get_dlg_item_text(dlg, ID_NAME);
  if (name.empty()) ok_without_name(dlg);
  else ok_with_name(dlg, name);
}

bool field_command(HWND dlg, int id) {
  for (const Field& f : FIELDS) {
    // The port's check id is 0, so the second test keeps a command with id 0 from being taken for
    // its check box.
    if (id == f.check && f.check) check_clicked(dlg, f);
    else if (id == f.up) spin(dlg, f, +1);
    else if (id == f.down) spin(dlg, f, -1);
    else continue;
    return true;
  }
  return false;
}

}  // namespace

LRESULT INSTRUMENTDLG(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    // The pointer must be stored before the fills, which read the state. The list is filled before
    // the fields, because setting the track's name searches it through EN_CHANGE; update_delete
    // comes last to follow the final selection.
    set_window_data(dlg, lp);
    send_dlg_item_message(dlg, ID_NAME, EM_LIMITTEXT, kNameLimit);
    fill_files(dlg);
    fill_list(dlg);
    fill_fields(dlg);
    update_delete(dlg);
    return 1;
  }
  if (msg != WM_COMMAND) return 0;
  const int id = loword(wp);
  const int code = hiword(wp);
  switch (id) {
    case ID_NAME:
      if (code == EN_CHANGE && !state(dlg).quiet) name_typed(dlg);
      return 1;
    case ID_LIST:
      if (code == LBN_SELCHANGE) entry_picked(dlg);
      return 1;
    case ID_FILES:
      if (code == CBN_SELCHANGE && !state(dlg).quiet) file_picked(dlg);
      return 1;
    case ID_DELETE: delete_entry(dlg); return 1;
    case win::IDOK: ok_pressed(dlg); return 1;
    case win::IDCANCEL:
      forget_deletions();
      end_dialog(dlg, 0);
      return 1;
    default: return field_command(dlg, id) ? 1 : 0;
  }
}

int instrument_dialog(HWND owner) {
  if (is_running()) return 0;
  DialogState s;
  // At least 1, so the port keeps a range of 1..1 even if the driver reports no outputs.
  s.outputs = std::max(1, static_cast<int>(driver().get_parameter(PARAM_OUTPUTS)));
  if (dialog_box("TRKINSTRUMENT", owner, INSTRUMENTDLG, reinterpret_cast<LPARAM>(&s)) != 1) return 0;
  if (s.no_instrument)
    message_box(get_active_window(), "No instrument was selected", "Orvanta", MB_OK | MB_ICONINFORMATION);
  return 1;
}

}  // namespace orv

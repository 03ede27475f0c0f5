/*
 * Lists the regions and gathers the paste options, turning what the user enters as bar, beat and
 * tick into song times. Line i of the list box stands for region(i), so a button handler that
 * changes the region table changes the list in step with it. Adding and editing go through a
 * nested DLGHANDLER dialog that fills local PositionFields, which reach the table after it returns
 * DLG_STORED. Pasting gathers its values the same way but hands them back to the caller.
 */
#include "shell/editdlg.h"

#include "edit/region.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "song/timebase.h"

namespace orv {
namespace {

using namespace win;

inline constexpr int REGION_LIST = 387;
inline constexpr int BTN_DELETE = 9;
inline constexpr int BTN_EDIT = 10;
inline constexpr int BTN_ADD = 12;
// The tab stop between a line's start and end, in dialog units.
inline constexpr int REGION_TAB = 50;

std::string region_line(const Region& r) { return format_position(r.start) + "\t" + format_position(r.end); }

// A list box has no message that changes a line's text, so replacing deletes the old line and
// inserts the new one at the same index. The selection goes with the deleted line, which is why
// edit_clicked sets it again.
void set_line(HWND dlg, int index, bool replace) {
  const std::string line = region_line(region(index));
  if (replace) send_dlg_item_message(dlg, REGION_LIST, LB_DELETESTRING, static_cast<WPARAM>(index));
  send_dlg_item_message(dlg, REGION_LIST, LB_INSERTSTRING, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(line.c_str()));
}

int selected_line(HWND dlg) {
  const LRESULT sel = send_dlg_item_message(dlg, REGION_LIST, LB_GETCURSEL);
  return sel == LB_ERR ? -1 : static_cast<int>(sel);
}

// "EDIT_REGION" on the two positions; false when cancelled.
bool edit_region(HWND owner, PositionFields& from, PositionFields& to) {
  DLGDESC d;
  d.template_name = "EDIT_REGION";
  add_position_fields(d, {108, 109, 116}, from);
  add_position_fields(d, {113, 114, 115}, to);
  return run_dialog(d, owner) == DLG_STORED;
}

void add_clicked(HWND dlg) {
  if (region_count() >= MAXREGIONS) {
    message_beep();
    return;
  }
  PositionFields from, to;
  if (!edit_region(dlg, from, to)) return;
  add_region(position_time(from), position_time(to));
  // This counts on the new region being last in the table: with 4 regions after the add, its line
  // goes in at index 3.
  set_line(dlg, region_count() - 1, false);
}

void edit_clicked(HWND dlg) {
  const int index = selected_line(dlg);
  if (index < 0) {
    message_beep();
    return;
  }
  PositionFields from = position_fields(region(index).start), to = position_fields(region(index).end);
  if (!edit_region(dlg, from, to)) return;
  set_region(index, position_time(from), position_time(to));
  set_line(dlg, index, true);
  send_dlg_item_message(dlg, REGION_LIST, LB_SETCURSEL, static_cast<WPARAM>(index));
}

void delete_clicked(HWND dlg) {
  const int index = selected_line(dlg);
  if (index < 0) {
    message_beep();
    return;
  }
  send_dlg_item_message(dlg, REGION_LIST, LB_DELETESTRING, static_cast<WPARAM>(index));
  delete_region(index);
  send_dlg_item_message(dlg, REGION_LIST, LB_SETCURSEL, static_cast<WPARAM>(index));
}

}  // namespace

LRESULT EDITREGIONSDLG(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      const int tab = REGION_TAB;
      send_dlg_item_message(dlg, REGION_LIST, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
      for (int i = 0; i < region_count(); ++i) set_line(dlg, i, false);
      return 1;
    }
    case WM_COMMAND:
      switch (loword(wp)) {
        case BTN_ADD: add_clicked(dlg); return 1;
        case BTN_EDIT: edit_clicked(dlg); return 1;
        case BTN_DELETE: delete_clicked(dlg); return 1;
        case win::IDOK:
        case win::IDCANCEL: end_dialog(dlg, DLG_STORED); return 1;
        default: return 0;
      }
    default: return 0;
  }
}

int region_edit_dialog(HWND owner) { return dialog_box("REGIONS", owner, EDITREGIONSDLG) == DLG_STORED ? 1 : 0; }

std::optional<PasteOptions> paste_dialog(HWND owner) {
  // A check box entry stores through an int pointer, so the mode travels as 0 or 1 and becomes a
  // PasteMode again after OK.
  int merge = last_paste_mode() == PasteMode::Merge ? 1 : 0;
  int repeats = 1;
  PositionFields at = position_fields(curtime);
  DLGDESC d;
  d.template_name = "PASTE";
  d.controls = {dlg_field(134, DLG_CHECK, &merge, 0, 1), dlg_field(130, DLG_INT, &repeats, 1, MAXREPEATS)};
  add_position_fields(d, {131, 132, 133}, at);
  if (run_dialog(d, owner) != DLG_STORED) return std::nullopt;
  PasteOptions options;
  options.at = position_time(at);
  options.mode = merge ? PasteMode::Merge : PasteMode::Insert;
  options.repeats = repeats;
  return options;
}

}  // namespace orv

/*
 * Runs the bookmark list dialog and the smaller dialog that edits one bookmark's name and
 * position. A line's index in the list box is used directly as the bookmark's index in the song,
 * so every change goes to the song first and is then mirrored in the list box. Adding and editing
 * share one loop: ask for values, hand them to the command, and ask again while it refuses them.
 * Closing redraws the views, and the dialog's result tells the caller whether it ended by a jump
 * to a bookmark.
 */
#include "views/bookmarkdlg.h"

#include <algorithm>

#include "engine/port.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "shell/redraw.h"
#include "song/bookmarks.h"
#include "song/utf8.h"

namespace orv {
namespace {

using namespace win;

inline constexpr int BOOKMARK_LIST = 387;
inline constexpr int BTN_DELETE = 9;
inline constexpr int BTN_EDIT = 10;
inline constexpr int BTN_GOTO = 11;
inline constexpr int BTN_ADD = 12;
inline constexpr int NAME_FIELD = 393;
inline constexpr int NAME_CHARACTERS = 20;
inline constexpr int POSITION_TAB_STOP = 94;  // dialog units, under the "Position" heading
inline constexpr int CLOSED_BY_GOTO = 2;

void add_line(HWND dlg, int index) {
  const std::string line = bookmark_line(index);
  send_dlg_item_message(dlg, BOOKMARK_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void fill_list(HWND dlg) {
  send_dlg_item_message(dlg, BOOKMARK_LIST, LB_RESETCONTENT);
  for (int i = 0; i < num_bookmarks; ++i) add_line(dlg, i);
}

void select_line(HWND dlg, int index) {
  send_dlg_item_message(dlg, BOOKMARK_LIST, LB_SETCURSEL, static_cast<WPARAM>(index));
}

// The selected line, or -1 after a beep.
int selected_or_beep(HWND dlg) {
  const LRESULT sel = send_dlg_item_message(dlg, BOOKMARK_LIST, LB_GETCURSEL);
  if (sel == LB_ERR) {
    message_beep();
    return -1;
  }
  return static_cast<int>(sel);
}

void delete_bookmark(HWND dlg) {
  const int index = selected_or_beep(dlg);
  if (index < 0 || !bookmark_delete_command({index})) return;
  send_dlg_item_message(dlg, BOOKMARK_LIST, LB_DELETESTRING, static_cast<WPARAM>(index));
  select_line(dlg, index);
}

void edit_bookmark(HWND dlg) {
  const int index = selected_or_beep(dlg);
  if (index < 0) return;
  const BOOKMARK b = bookmark_get(index);
  std::string name = b.name;
  BarBeatTick at = time_to_bbt(b.time);
  // A position outside its bar's meter is refused and the dialog opens again with it.
  do {
    if (!edit_bookmark_dialog(dlg, name, at)) return;
  } while (!bookmark_edit_command({index, name, at}));
  send_dlg_item_message(dlg, BOOKMARK_LIST, LB_DELETESTRING, static_cast<WPARAM>(index));
  add_line(dlg, num_bookmarks - 1);
  select_line(dlg, index);
}

void add_bookmark(HWND dlg) {
  if (num_bookmarks >= MAXBOOKMARKS) return;
  std::string name;
  BarBeatTick at = time_to_bbt(curtime);
  do {
    if (!edit_bookmark_dialog(dlg, name, at)) return;
  } while (!bookmark_add_command({name, at}));
  // With nothing selected this is LB_ERR (-1), and setting -1 again below keeps the list without a
  // selection.
  const LRESULT sel = send_dlg_item_message(dlg, BOOKMARK_LIST, LB_GETCURSEL);
  add_line(dlg, num_bookmarks - 1);
  select_line(dlg, static_cast<int>(sel));
}

void close_list(HWND dlg, LRESULT result) {
  redraw_views();
  end_dialog(dlg, result);
}

void goto_bookmark(HWND dlg) {
  const int index = selected_or_beep(dlg);
  if (index < 0) return;
  // The position must change before close_list, which redraws the views.
  curtime = bookmark_get(index).time;
  if (port_is_open()) port_driver().locate(curtime);
  close_list(dlg, CLOSED_BY_GOTO);
}

// Clamps instead of wrapping: 0xFFFFFFFF becomes 0x7FFFFFFF, not -1.
int as_int(std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 0x7FFFFFFF)); }

}  // namespace

LRESULT EDITBOOKMARKSDLG(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      const int stops[] = {POSITION_TAB_STOP};
      send_dlg_item_message(dlg, BOOKMARK_LIST, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
      fill_list(dlg);
      return 1;
    }
    case WM_CLOSE:
      close_list(dlg, 1);
      return 1;
    case WM_COMMAND:
      switch (loword(wp)) {
        case BOOKMARK_LIST:
          if (hiword(wp) == LBN_DBLCLK) goto_bookmark(dlg);
          return 1;
        case BTN_DELETE: delete_bookmark(dlg); return 1;
        case BTN_EDIT: edit_bookmark(dlg); return 1;
        case BTN_ADD: add_bookmark(dlg); return 1;
        case BTN_GOTO: goto_bookmark(dlg); return 1;
        case win::IDOK: close_list(dlg, 1); return 1;
        case win::IDCANCEL: return 1;  // Escape leaves the list open
        default: return 0;
      }
    default: return 0;
  }
}

int bookmark_dialog(HWND owner) {
  return dialog_box("EDITBOOKMARKS", owner, EDITBOOKMARKSDLG) == CLOSED_BY_GOTO ? 1 : 0;
}

// Changes `name` and `at` only when the dialog was stored, and returns 0 otherwise. The beat and
// tick limits come from the bar passed in, not the one typed: opened on a 4/4 bar, beat 4 is
// accepted even if the new bar is in 3/4. The callers' commands therefore have to check the
// position again.
int edit_bookmark_dialog(HWND owner, std::string& name, BarBeatTick& at) {
  std::string text = name;
  int bar = as_int(at.bar), beat = as_int(at.beat), tick = as_int(at.tick);
  DLGDESC d;
  d.template_name = "EDITBOOKMARK";
  d.controls.push_back(dlg_text(NAME_FIELD, &text, NAME_CHARACTERS));
  d.controls.push_back(dlg_field(131, DLG_INT, &bar, 1, static_cast<int>(BOOKMARK_MAX_BAR)));
  d.controls.push_back(dlg_field(132, DLG_INT, &beat, 1, as_int(beats_at_bar(at.bar))));
  d.controls.push_back(dlg_field(133, DLG_INT, &tick, 0, as_int(beat_length_at_bar(at.bar)) - 1));
  if (run_dialog(d, owner) != DLG_STORED) return 0;
  // The field limits characters but the storage limits bytes, and a UTF-8 character can take up to
  // four; one byte is left for the terminator.
  name = text.substr(0, utf8_fit(text, BOOKMARK_NAME_SIZE - 1));
  at = {static_cast<std::uint32_t>(bar), static_cast<std::uint32_t>(beat), static_cast<std::uint32_t>(tick)};
  return 1;
}

}  // namespace orv

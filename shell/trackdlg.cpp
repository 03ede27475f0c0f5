/*
 * Shows a list of tracks or controllers and returns the chosen entry. The two select functions
 * turn the caller's value into a 0-based list index and pass it to the dialog procedure, which
 * stores it as window data, fills the list and selects that line. Both procedures hand their
 * buttons to list_command, which ends the dialog with a list index; the select functions check
 * that result before returning it.
 */
#include "shell/trackdlg.h"

#include <cstdio>

#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "song/names.h"
#include "song/seq.h"

namespace orv {
namespace {

using namespace win;

inline constexpr int TRACK_LIST = 100;
inline constexpr int CONTROLLER_LIST = 273;

void add_line(HWND dlg, int list, const char* text) {
  send_dlg_item_message(dlg, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// The selected line, or `given` when none is.
int selection(HWND dlg, int list, int given) {
  const LRESULT sel = send_dlg_item_message(dlg, list, LB_GETCURSEL);
  return sel == LB_ERR ? given : static_cast<int>(sel);
}

// Both dialogs keep the value they opened with as their window data and end
// with the selection (OK) or that value (Cancel).
LRESULT list_command(HWND dlg, int list, int id, int code) {
  const int given = static_cast<int>(get_window_data(dlg));
  // A double click ends the controller dialog only; in the track list it falls through as
  // unhandled.
  if (id == win::IDOK || (id == list && code == LBN_DBLCLK && list == CONTROLLER_LIST)) {
    end_dialog(dlg, selection(dlg, list, given));
    return 1;
  }
  if (id == win::IDCANCEL) {
    end_dialog(dlg, given);
    return 1;
  }
  return 0;
}

}  // namespace

LRESULT TRACKDLG(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      set_window_data(dlg, lp);
      for (int k = 0; k < MAXTRACKS; ++k) {
        // Number, colon and space take four characters, which leaves 43 for the name; snprintf
        // cuts a longer one.
        char line[48];
        std::snprintf(line, sizeof line, "%2d: %s", k + 1, track_name(k));
        add_line(dlg, TRACK_LIST, line);
      }
      send_dlg_item_message(dlg, TRACK_LIST, LB_SETCURSEL, static_cast<WPARAM>(lp));
      return 1;
    }
    case WM_COMMAND: return list_command(dlg, TRACK_LIST, loword(wp), hiword(wp));
    default: return 0;
  }
}

LRESULT CONTROLDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      set_window_data(dlg, lp);
      for (const std::string& name : controller_names()) add_line(dlg, CONTROLLER_LIST, name.c_str());
      send_dlg_item_message(dlg, CONTROLLER_LIST, LB_SETCURSEL, static_cast<WPARAM>(lp));
      return 1;
    case WM_COMMAND:
      if (loword(wp) == CMD_INPUT_CONTROLLER) {
        // The mask keeps the index within 0..127, the lines of the list.
        send_dlg_item_message(dlg, CONTROLLER_LIST, LB_SETCURSEL, static_cast<WPARAM>(lp & 0x7F));
        return 1;
      }
      return list_command(dlg, CONTROLLER_LIST, loword(wp), hiword(wp));
    default: return 0;
  }
}

int track_select_dialog(HWND owner, int track) {
  const int given = track >= 1 && track <= MAXTRACKS ? track - 1 : 0;
  const LRESULT r = dialog_box("TRKSELECT", owner, TRACKDLG, given);
  // A result outside the list, such as an error code from dialog_box, counts as no change.
  return (r >= 0 && r < MAXTRACKS ? static_cast<int>(r) : given) + 1;
}

int controller_select_dialog(HWND owner, int controller) {
  const int given = controller >= 0 && controller < CONTROLLER_COUNT ? controller : 0;
  const LRESULT r = dialog_box("CONTROL", owner, CONTROLDLGPROC, given);
  return r >= 0 && r < CONTROLLER_COUNT ? static_cast<int>(r) : given;
}

}  // namespace orv

/*
 * Puts a LinksModel into a list box and turns the buttons into calls on it. The model sits on the
 * stack of links_dialog; its address travels as the dialog's creation parameter into the window
 * data, where model_of finds it for later messages. After an accepted add or delete the whole list
 * is refilled from the model, so an index in the list is also an index in the model. Nothing
 * reaches the track until OK calls store().
 */
#include "shell/linksdlg.h"

#include <cstdint>
#include <string>

#include "engine/links.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"

namespace orv {
namespace {

using namespace win;

inline constexpr int NUMBER_EDIT = 100;
inline constexpr int LINE_LIST = 101;
inline constexpr int BTN_DELETE = 9;
inline constexpr int BTN_ADD = 12;
inline constexpr int FIRST_LINE_NUMBER = 201;

// Valid only after WM_INITDIALOG has put the pointer into the window data, which is why that case
// does so before anything else.
LinksModel& model_of(HWND dlg) { return *reinterpret_cast<LinksModel*>(get_window_data(dlg)); }

void number_lines(HWND dlg) {
  const auto top = static_cast<int>(send_dlg_item_message(dlg, LINE_LIST, LB_GETTOPINDEX));
  const auto numbers = LinksModel::line_numbers(top);
  for (int i = 0; i < LINKS_VISIBLE_LINES; ++i) set_dlg_item_int(dlg, FIRST_LINE_NUMBER + i, numbers[i]);
}

// Refills the list from the model, keeping the view where it was as far as
// the selected line stays in sight.
void show_lines(HWND dlg) {
  const LinksModel& model = model_of(dlg);
  // The top index is read before the reset, since emptying the list loses the scroll position.
  const LRESULT top = send_dlg_item_message(dlg, LINE_LIST, LB_GETTOPINDEX);
  send_dlg_item_message(dlg, LINE_LIST, LB_RESETCONTENT);
  for (const std::uint16_t number : model.lines()) {
    // A line holding 0 is added as blank text rather than skipped, so that the indices of list and
    // model stay equal.
    const std::string text = number ? std::to_string(number) : std::string();
    send_dlg_item_message(dlg, LINE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  send_dlg_item_message(dlg, LINE_LIST, LB_SETTOPINDEX, static_cast<WPARAM>(top));
  // Selecting comes after setting the top, because the list box scrolls when the selected line
  // would be out of sight. The numbers come last, as they are taken from the top index that
  // results.
  send_dlg_item_message(dlg, LINE_LIST, LB_SETCURSEL, static_cast<WPARAM>(model.selected()));
  number_lines(dlg);
}

void add_line(HWND dlg) {
  if (model_of(dlg).add(get_dlg_item_int(dlg, NUMBER_EDIT, nullptr)) == LinksResult::Beep) {
    message_beep();
    return;
  }
  show_lines(dlg);
  set_focus(get_dlg_item(dlg, NUMBER_EDIT));
  // 0 to -1 selects the whole text, so the next number typed replaces this one.
  send_dlg_item_message(dlg, NUMBER_EDIT, EM_SETSEL, 0, -1);
}

void delete_line(HWND dlg) {
  if (model_of(dlg).remove() == LinksResult::Beep) {
    message_beep();
    return;
  }
  show_lines(dlg);
}

// The list box reports neither keys nor the scrolling of its view to the
// dialog; this subclass renumbers the lines after either.
WNDPROC list_proc = nullptr;

LRESULT LINKSLISTPROC(HWND list, UINT msg, WPARAM wp, LPARAM lp) {
  // The list's own procedure runs first; renumbering before it would use the top index from before
  // the scroll.
  const LRESULT r = call_window_proc(list_proc, list, msg, wp, lp);
  if (msg == WM_KEYDOWN || msg == WM_VSCROLL) number_lines(get_parent(list));
  return r;
}

}  // namespace

LRESULT LINKSDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      set_window_data(dlg, lp);
      const WNDPROC old = set_window_proc(get_dlg_item(dlg, LINE_LIST), LINKSLISTPROC);
      // Keeping LINKSLISTPROC itself as the old procedure would make it call itself without end.
      if (old != LINKSLISTPROC) list_proc = old;
      show_lines(dlg);
      return 1;
    }
    case WM_COMMAND:
      switch (loword(wp)) {
        case BTN_ADD: add_line(dlg); return 1;
        case BTN_DELETE: delete_line(dlg); return 1;
        case LINE_LIST:
          // add() and remove() are given no position, so the model has to be told of each new
          // selection here.
          if (hiword(wp) == LBN_SELCHANGE)
            model_of(dlg).select(static_cast<int>(send_dlg_item_message(dlg, LINE_LIST, LB_GETCURSEL)));
          return 1;
        case win::IDOK:
          model_of(dlg).store();
          end_dialog(dlg, 1);
          return 1;
        case win::IDCANCEL: end_dialog(dlg, 0); return 1;
        default: return 0;
      }
    default: return 0;
  }
}

int links_dialog(HWND owner, int trk) {
  LinksModel model(trk);
  return dialog_box("LINKS", owner, LINKSDLGPROC, reinterpret_cast<LPARAM>(&model)) == 1 ? 1 : 0;
}

}  // namespace orv

/*
 * Runs a modal dialog over an Offer on the caller's stack, then acts on what was picked.
 * offer_recovery lists the copies and passes the Offer's address as the dialog parameter;
 * RECOVERDLGPROC stores it as window data on WM_INITDIALOG, and the helpers reach it from there.
 * List rows and the copies vector share one order, so a row number is also a vector index. The
 * dialog records a choice or discards files; opening the song waits until it has closed.
 */
#include "shell/recoverdlg.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <vector>

#include "files/filemenu.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "shell/autosave.h"
#include "song/host.h"

namespace orv {
namespace {

using namespace win;

inline constexpr int COPY_LIST = 100;
inline constexpr int BTN_RECOVER = 101;
inline constexpr int BTN_DISCARD = 102;
inline constexpr int COPY_STATE = 103;
// The columns of the list, in dialog units from its left edge.
inline constexpr int LIST_TABS[] = {100, 172};

// The name is the title's, which for a song named on the command line is
// the path as given: its last part is enough beside the path.
std::string shown_name(const RecoveryCopy& c) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept;
  // "/home/me/A.SNG" gives "A.SNG".
  return c.song_name.empty() ? "(untitled)" : c.song_name.substr(c.song_name.rfind('/') + 1);
}

struct Offer {
  std::vector<RecoveryCopy> copies;
  int chosen = -1;
};

Offer& offer_of(HWND dlg) { return *reinterpret_cast<Offer*>(get_window_data(dlg)); }

int selected(HWND dlg) {
  // With no row selected the list box answers with a negative number, which becomes -1 here.
  const LRESULT sel = send_dlg_item_message(dlg, COPY_LIST, LB_GETCURSEL);
  const auto count = static_cast<LRESULT>(offer_of(dlg).copies.size());
  return sel >= 0 && sel < count ? static_cast<int>(sel) : -1;
}

// Recover only for a whole copy; a damaged one says why.
void show_selection(HWND dlg) {
  const int sel = selected(dlg);
  const RecoveryCopy* c = sel >= 0 ? &offer_of(dlg).copies[static_cast<std::size_t>(sel)] : nullptr;
  enable_window(get_dlg_item(dlg, BTN_RECOVER), c && !c->damaged);
  enable_window(get_dlg_item(dlg, BTN_DISCARD), c != nullptr);
  set_dlg_item_text(dlg, COPY_STATE,
                    c && c->damaged ? "This copy is damaged (" + c->why + "); it can only be discarded or kept."
                                    : std::string());
}

// select is clamped to the last row: after row 2 of three is discarded, two remain and row 1 is
// selected. After row 0 is discarded, the copy that moved up into it is selected.
void fill_list(HWND dlg, int select) {
  const Offer& o = offer_of(dlg);
  send_dlg_item_message(dlg, COPY_LIST, LB_RESETCONTENT);
  for (const RecoveryCopy& c : o.copies) {
    const std::string line = recovery_list_line(c);
    send_dlg_item_message(dlg, COPY_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  if (!o.copies.empty())
    send_dlg_item_message(dlg, COPY_LIST, LB_SETCURSEL,
                          static_cast<WPARAM>(std::min<std::size_t>(static_cast<std::size_t>(select), o.copies.size() - 1)));
  show_selection(dlg);
}

void recover_selected(HWND dlg) {
  const int sel = selected(dlg);
  // A double click gets here without the Recover button, so disabling the button is not enough and
  // the damage test is repeated.
  if (sel < 0 || offer_of(dlg).copies[static_cast<std::size_t>(sel)].damaged) {
    message_beep();
    return;
  }
  offer_of(dlg).chosen = sel;
  end_dialog(dlg, 1);
}

void discard_selected(HWND dlg) {
  const int sel = selected(dlg);
  if (sel < 0) return;
  Offer& o = offer_of(dlg);
  const RecoveryCopy& c = o.copies[static_cast<std::size_t>(sel)];
  if (message_box(dlg, "Discard the recovery copy of " + shown_name(c) + "? Its unsaved changes are lost.", "Orvanta",
                  MB_YESNO | MB_ICONQUESTION) != win::IDYES)
    return;
  // The entry leaves the list only once its file is gone, so a copy that could not be discarded
  // stays on offer.
  if (!discard_recovery_copy(c.copy)) {
    file_error_box(errno, c.copy);
    return;
  }
  // c refers into this vector and must not be used after the erase.
  o.copies.erase(o.copies.begin() + sel);
  if (o.copies.empty()) {
    end_dialog(dlg, 0);
    return;
  }
  fill_list(dlg, sel);
}

}  // namespace

std::string recovery_list_line(const RecoveryCopy& c) {
  std::string name = shown_name(c);
  if (c.damaged) name += " (damaged)";
  // The question mark stays when the time is zero, negative or cannot be converted.
  char when[32] = "?";
  const std::time_t t = static_cast<std::time_t>(c.written);
  std::tm local{};
  if (c.written > 0 && ::localtime_r(&t, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  return name + "\t" + when + "\t" + c.song_path;
}

LRESULT RECOVERDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      set_window_data(dlg, lp);
      send_dlg_item_message(dlg, COPY_LIST, LB_SETTABSTOPS, std::size(LIST_TABS), reinterpret_cast<LPARAM>(LIST_TABS));
      fill_list(dlg, 0);
      set_focus(get_dlg_item(dlg, COPY_LIST));
      return 0;
    case WM_COMMAND:
      switch (loword(wp)) {
        case COPY_LIST:
          if (hiword(wp) == LBN_SELCHANGE) show_selection(dlg);
          if (hiword(wp) == LBN_DBLCLK) recover_selected(dlg);
          return 1;
        case BTN_RECOVER: recover_selected(dlg); return 1;
        case BTN_DISCARD: discard_selected(dlg); return 1;
        case win::IDCANCEL: end_dialog(dlg, 0); return 1;
        default: return 0;
      }
    default: return 0;
  }
}

void offer_recovery(HWND owner) {
  Offer o;
  o.copies = list_recovery_copies(WhichCopies::LeftOver);
  if (o.copies.empty()) return;
  if (dialog_box("RECOVER", owner, RECOVERDLGPROC, reinterpret_cast<LPARAM>(&o)) != 1 || o.chosen < 0) return;
  // Asked before recover_song replaces the current song; a refusal returns with the chosen copy
  // untouched.
  if (!ask_to_save()) return;
  const std::string copy = o.copies[static_cast<std::size_t>(o.chosen)].copy;
  RecoveryCopy read;
  if (recover_song(copy, read)) take_over_copy(copy);
  else if (read.damaged) message_box(0, "The recovery copy " + copy + " cannot be recovered: " + read.why + ".");
}

}  // namespace orv

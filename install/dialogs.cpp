#include "install/dialogs.h"

#include <spawn.h>

#include <cstdio>

#include "install/paths.h"
#include "platform/window/dialog.h"
#include "platform/window/resource.h"
#include "platform/window/window.h"

extern char** environ;

namespace orv::install {
namespace {

using namespace win;

// What a modal dialog starts with and gives back.
struct DialogData {
  const WindowHost* host = nullptr;
  std::string text;   // the field: its first text, then what was entered
  std::string label;  // the insert-disk dialog's disk
};

// Takes the caption and moves the dialog, keeping its size, to the middle
// of the screen's width and a third of its height left over.
void place(HWND dlg, const std::string& caption) {
  set_window_text(dlg, caption);
  const RECT r = get_window_rect(dlg);
  const SIZE screen = screen_size();
  move_window(dlg, (screen.cx - r.width()) / 2, (screen.cy - r.height()) / 3, r.width(), r.height());
}

void enable_when_filled(HWND dlg, int field) {
  enable_window(get_dlg_item(dlg, IDOK), !get_dlg_item_text(dlg, field).empty());
}

// What the two dialogs of one field share: the caption and the place, the
// field's first text and its limit, OK (1) only while the field holds
// something, which keeps its text, and Cancel or Quit (2).
LRESULT field_dialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp, int field, int limit) {
  auto* data = reinterpret_cast<DialogData*>(get_window_data(dlg));
  switch (msg) {
    case WM_INITDIALOG:
      set_window_data(dlg, lp);
      data = reinterpret_cast<DialogData*>(lp);
      place(dlg, data->host->caption());
      send_dlg_item_message(dlg, field, EM_LIMITTEXT, static_cast<WPARAM>(limit));
      set_dlg_item_text(dlg, field, data->text);
      enable_when_filled(dlg, field);
      return 1;
    case WM_COMMAND:
      if (loword(wp) == field && hiword(wp) == EN_CHANGE) enable_when_filled(dlg, field);
      if (loword(wp) == IDOK && !get_dlg_item_text(dlg, field).empty()) {
        data->text = get_dlg_item_text(dlg, field);
        end_dialog(dlg, 1);
      }
      if (loword(wp) == IDCANCEL) end_dialog(dlg, 2);
      return 1;
    default: return 0;
  }
}

// The destination: the install path, of at most 65 characters.
LRESULT WELCOMEDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  return field_dialog(dlg, msg, wp, lp, INSTALL_PATH, 65);
}

// The next disk: a beep, the disk's label, and the folder to look in.
LRESULT INSERTDISKDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    set_dlg_item_text(dlg, DISK_LABEL, reinterpret_cast<DialogData*>(lp)->label);
    message_beep();
  }
  return field_dialog(dlg, msg, wp, lp, DISK_PATH, 66);
}

// The status window: Cancel, Enter and Escape all come as IDCANCEL.
LRESULT STATUSDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      set_window_data(dlg, lp);
      place(dlg, reinterpret_cast<const WindowHost*>(lp)->caption());
      return 1;
    case WM_COMMAND:
      if (loword(wp) == IDCANCEL) {
        const HWND cancel = get_dlg_item(dlg, IDCANCEL);
        auto* host = reinterpret_cast<WindowHost*>(get_window_data(dlg));
        if (is_window_enabled(cancel) && host->show(Message{MSG_CANCEL, {}}, Buttons::YesNo) == Reply::Yes)
          enable_window(cancel, false);
      }
      return 1;
    default: return 0;
  }
}

}  // namespace

WindowHost::WindowHost(std::string caption, std::function<void(const std::string&)> open)
    : caption_(std::move(caption)), open_(std::move(open)) {
  status_ = create_dialog("3", HWND{}, STATUSDLGPROC, reinterpret_cast<LPARAM>(this));
  add_navigation_dialog(status_);
}

WindowHost::~WindowHost() {
  remove_navigation_dialog(status_);
  destroy_window(status_);
}

Reply WindowHost::show(const Message& message, Buttons buttons) {
  const std::string text = format_message(load_string(message.number), message.args);
  const bool over_status = is_window_visible(status_);
  UINT style = buttons == Buttons::YesNo ? MB_YESNO : buttons == Buttons::RetryCancel ? MB_RETRYCANCEL : MB_OK;
  if (over_status) style |= buttons == Buttons::YesNo ? MB_ICONQUESTION : MB_ICONEXCLAMATION;
  else style |= MB_ICONINFORMATION | MB_TASKMODAL;
  switch (message_box(over_status ? status_ : HWND{}, text, "Install", style)) {
    case IDYES: return Reply::Yes;
    case IDNO: return Reply::No;
    case IDRETRY: return Reply::Retry;
    case IDCANCEL: return Reply::Cancel;
    default: return Reply::Ok;
  }
}

void WindowHost::log(const std::string& text) { std::fprintf(stderr, "install: %s\n", text.c_str()); }

std::optional<std::string> WindowHost::destination(const std::string& proposed) {
  DialogData data{this, proposed, {}};
  if (dialog_box("1", HWND{}, WELCOMEDLGPROC, reinterpret_cast<LPARAM>(&data)) != 1) return std::nullopt;
  return full_path(data.text);
}

void WindowHost::status(bool shown) {
  if (shown) {
    enable_window(get_dlg_item(status_, IDCANCEL), true);
    step({});
    item({});
    parts(0);
    completed(0);
  }
  show_window(status_, shown ? SW_SHOW : SW_HIDE);
}

void WindowHost::step(const std::string& text) { set_dlg_item_text(status_, STATUS_STEP, text); }
void WindowHost::item(const std::string& text) { set_dlg_item_text(status_, STATUS_ITEM, text); }
void WindowHost::parts(int count) { send_dlg_item_message(status_, STATUS_METER, WM_USER, static_cast<WPARAM>(count)); }
void WindowHost::completed(int count) {
  send_dlg_item_message(status_, STATUS_METER, WM_USER + 2, static_cast<WPARAM>(count));
}

bool WindowHost::cancelled() {
  MSG m;
  while (peek_message(m)) process_message(m);
  return !is_window_enabled(get_dlg_item(status_, IDCANCEL));
}

std::optional<std::string> WindowHost::insert_disk(const std::string& label, const std::string& source_dir) {
  DialogData data{this, source_dir, label};
  if (dialog_box("2", status_, INSERTDISKDLGPROC, reinterpret_cast<LPARAM>(&data)) != 1) return std::nullopt;
  return data.text;
}

void WindowHost::offer_readme(const std::string& path) {
  if (show(Message{MSG_README, {}}, Buttons::YesNo) == Reply::Yes) open_(path);
}

void open_with_desktop(const std::string& path) {
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
    std::fprintf(stderr, "install: xdg-open cannot be started to show %s\n", path.c_str());
}

}  // namespace orv::install

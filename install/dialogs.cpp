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

void enable_when_filled(HWND dlg, int field, int button) {
  enable_window(get_dlg_item(dlg, button), !get_dlg_item_text(dlg, field).empty());
}

// The destination: Install only while the path field holds something.
LRESULT WELCOMEDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* data = reinterpret_cast<DialogData*>(get_window_data(dlg));
  switch (msg) {
    case WM_INITDIALOG:
      set_window_data(dlg, lp);
      data = reinterpret_cast<DialogData*>(lp);
      place(dlg, data->host->caption());
      send_dlg_item_message(dlg, INSTALL_PATH, EM_LIMITTEXT, 65);
      set_dlg_item_text(dlg, INSTALL_PATH, data->text);
      enable_when_filled(dlg, INSTALL_PATH, IDOK);
      return 1;
    case WM_COMMAND:
      if (loword(wp) == INSTALL_PATH && hiword(wp) == EN_CHANGE) enable_when_filled(dlg, INSTALL_PATH, IDOK);
      if (loword(wp) == IDOK && !get_dlg_item_text(dlg, INSTALL_PATH).empty()) {
        data->text = full_path(get_dlg_item_text(dlg, INSTALL_PATH));
        end_dialog(dlg, 1);
      }
      if (loword(wp) == IDCANCEL) end_dialog(dlg, 2);
      return 1;
    default: return 0;
  }
}

// The next disk: a beep, the disk's label, and Ok only while the folder
// field holds something.
LRESULT INSERTDISKDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* data = reinterpret_cast<DialogData*>(get_window_data(dlg));
  switch (msg) {
    case WM_INITDIALOG:
      set_window_data(dlg, lp);
      data = reinterpret_cast<DialogData*>(lp);
      place(dlg, data->host->caption());
      set_dlg_item_text(dlg, DISK_LABEL, data->label);
      send_dlg_item_message(dlg, DISK_PATH, EM_LIMITTEXT, 66);
      set_dlg_item_text(dlg, DISK_PATH, data->text);
      enable_when_filled(dlg, DISK_PATH, IDOK);
      message_beep();
      return 1;
    case WM_COMMAND:
      if (loword(wp) == DISK_PATH && hiword(wp) == EN_CHANGE) enable_when_filled(dlg, DISK_PATH, IDOK);
      if (loword(wp) == IDOK && !get_dlg_item_text(dlg, DISK_PATH).empty()) {
        data->text = get_dlg_item_text(dlg, DISK_PATH);
        end_dialog(dlg, 1);
      }
      if (loword(wp) == IDCANCEL) end_dialog(dlg, 2);
      return 1;
    default: return 0;
  }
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
  return data.text;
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

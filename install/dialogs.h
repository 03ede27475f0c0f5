// The installer's windows on the window layer: the destination dialog
// (template 1), the insert-disk dialog (2) and the modeless status window
// (3) with its meter, and the messages, all captioned with the script's
// AppName ("Install" for the messages).
//
// Each dialog opens centred across the screen with its top at a third of
// the height left over. The status window's Cancel (the button, Enter or
// Escape) asks message 1005; Yes disables it, which is how the running
// step learns of the cancel when it next handles pending input.
#pragma once

#include <functional>
#include <string>

#include "install/host.h"
#include "platform/window/defs.h"

namespace orv::install {

// Control ids of the templates.
inline constexpr int INSTALL_PATH = 101;  // destination: the path field
inline constexpr int DISK_LABEL = 102;    // insert disk: the disk's label
inline constexpr int DISK_PATH = 105;     // insert disk: where to look
inline constexpr int STATUS_STEP = 103;
inline constexpr int STATUS_ITEM = 104;
inline constexpr int STATUS_METER = 100;

class WindowHost : public Host {
 public:
  // `open` shows a file with the desktop's opener.
  WindowHost(std::string caption, std::function<void(const std::string&)> open);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  Reply show(const Message& message, Buttons buttons) override;
  void log(const std::string& text) override;
  std::optional<std::string> destination(const std::string& proposed) override;
  void status(bool shown) override;
  void step(const std::string& text) override;
  void item(const std::string& text) override;
  void parts(int count) override;
  void completed(int count) override;
  bool cancelled() override;
  std::optional<std::string> insert_disk(const std::string& label, const std::string& source_dir) override;
  void offer_readme(const std::string& path) override;

  win::HWND status_window() const { return status_; }
  const std::string& caption() const { return caption_; }

 private:
  std::string caption_;
  std::function<void(const std::string&)> open_;
  win::HWND status_;
};

// Starts the desktop's opener (xdg-open) on the file, without waiting.
void open_with_desktop(const std::string& path);

}  // namespace orv::install

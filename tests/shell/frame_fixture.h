// The program started in-process on the virtual backend with the test
// clock, driven through its frame's commands and menus. Its settings and
// state (recovery copies) go to a scratch directory of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/undo.h"
#include "platform/portdrv/virtual/virtual.h"
#include "platform/window/menu.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/commands.h"
#include "shell/orvanta.h"
#include "shell/registry.h"
#include "song/seq.h"
#include "tests/shell/shell_fixture.h"

namespace orv::test {

class FrameTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The user's configuration (setups, instrument databases, the driver's)
    // and state (recovery copies) are private ones, empty at first.
    std::string templ = (std::filesystem::temp_directory_path() / "orvanta-frame-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    scratch_ = templ;
    state_home_.emplace("XDG_STATE_HOME", scratch("state"));
    config_home_.emplace("XDG_CONFIG_HOME", scratch("config"));
    // Undo files of the test's own.
    set_undo_directory(scratch("undo/orvanta"));
    clock_ = std::make_unique<win::testing::TestClock>();
    install_program_starter([this](const std::string& program, const std::vector<std::string>& args) {
      started_.push_back(program + (args.empty() ? "" : " " + args.front()));
      return true;
    });
  }
  void TearDown() override {
    if (win::is_window(frame_)) {
      song_changed = false;
      win::destroy_window(frame_);
    }
    win::testing::pump();
    install_program_starter(nullptr);
    discard_undo();
    set_undo_directory("");
    clock_.reset();
    setenv("ORV_SCREEN_SIZE", "1024x768", 1);
    state_home_.reset();
    config_home_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
    ShellTest::TearDown();
  }

  // A path in the test's scratch directory.
  std::string scratch(const std::string& name) const { return scratch_ + "/" + name; }
  // A file in the user's configuration directory of the program.
  std::string config_file(const std::string& name) const { return scratch("config/orvanta/" + name); }

  void start(const std::string& song = "") {
    StartOptions options;
    auto backend = std::make_unique<portdrv::VirtualBackend>();
    backend_ = backend.get();
    options.backend = std::move(backend);
    options.song = song;
    frame_ = start_orvanta(std::move(options));
    ASSERT_TRUE(frame_);
    win::testing::pump();
    win::testing::reset_records();
  }

  void command(int id) {
    win::send_message(frame_, win::WM_COMMAND, static_cast<win::WPARAM>(id));
    win::testing::pump();
  }

  bool greyed(int id) {
    win::send_message(frame_, win::WM_INITMENU);
    return win::get_menu_state(win::get_menu(frame_), static_cast<win::UINT>(id), win::MF_BYCOMMAND) & win::MF_GRAYED;
  }
  bool checked(int id) {
    win::send_message(frame_, win::WM_INITMENU);
    return win::get_menu_state(win::get_menu(frame_), static_cast<win::UINT>(id), win::MF_BYCOMMAND) & win::MF_CHECKED;
  }

  std::vector<std::string> box_texts() const {
    std::vector<std::string> texts;
    for (const auto& b : win::testing::message_boxes()) texts.push_back(b.text);
    return texts;
  }

  // Where a child sits in the MDI client.
  static win::RECT in_client(win::HWND child) {
    const win::RECT r = win::get_window_rect(child);
    const win::POINT p = win::screen_to_client(hwnd_mdi_client, {r.left, r.top});
    return {p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
  }

  std::string scratch_;  // a private directory, removed after the test
  std::unique_ptr<win::testing::TestClock> clock_;
  portdrv::VirtualBackend* backend_ = nullptr;
  win::HWND frame_;
  std::vector<std::string> started_;
  std::optional<ScopedEnvironment> state_home_, config_home_;
};

}  // namespace orv::test

// The shell's dialogs under Qt's offscreen platform, on a fresh song: the
// modal dialogs are driven by handlers named after their templates, the
// model's messages are recorded, undo points and redraw requests counted.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/window/defs.h"
#include "song/host.h"
#include "tests/song/fixture.h"

namespace orv::test {

class ShellTest : public SongTest {
 protected:
  using Driver = std::function<void(win::HWND dlg)>;

  void SetUp() override;
  void TearDown() override;

  // The next modal dialog of that template is driven by `driver`; a dialog
  // without one is cancelled and counted in unexpected.
  void on(const std::string& template_name, Driver driver);

  // The ids of the messages shown since SetUp.
  std::vector<int> message_ids() const;

  // As the user does it: focus the field, select its text, type over it.
  static void type_into(win::HWND dlg, int id, const std::string& text);
  static void click(win::HWND dlg, int id);
  static bool button_checked(win::HWND dlg, int id);
  static void midi(win::HWND dlg, int command, int value);
  static int focus_id();
  // The lines of list box `id`.
  static std::vector<std::string> list_box_lines(win::HWND dlg, int id);

  std::map<std::string, std::vector<Driver>> drivers_;
  std::vector<std::string> opened_;
  std::vector<std::string> unexpected_;
  std::vector<std::string> undo_points_;
  std::vector<int> redraws_;

 private:
  struct Events : SongEvents {
    ShellTest* test = nullptr;
    void save_undo(const char* name) override { test->undo_points_.push_back(name); }
  } events_;
};

}  // namespace orv::test

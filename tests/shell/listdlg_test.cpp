// The track and controller list dialogs.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "shell/trackdlg.h"
#include "tests/shell/shell_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

// LB_GETTEXT carries no buffer size, so an item must fit in 63 characters and its terminator. The
// buffer starts zeroed and reads as an empty string if the message writes nothing.
std::string line(HWND dlg, int list, int index) {
  char buffer[64] = {};
  win::send_dlg_item_message(dlg, list, win::LB_GETTEXT, static_cast<win::WPARAM>(index),
                             reinterpret_cast<win::LPARAM>(buffer));
  return buffer;
}
int selected(HWND dlg, int list) { return static_cast<int>(win::send_dlg_item_message(dlg, list, win::LB_GETCURSEL)); }

class ListDialog : public ShellTest {};

// The dialog takes and returns track numbers from 1 while the list counts from 0: 3 opens on index
// 2, and choosing index 40 returns 41. Escape gives back the 3 passed in, although the selection
// had moved.
TEST_F(ListDialog, TrackSelectReturnsTheChosenTrackOrTheGivenOne) {
  std::strcpy(trkinfo[2].name, "Drums");
  on("TRKSELECT", [](HWND dlg) {
    EXPECT_EQ(win::send_dlg_item_message(dlg, 100, win::LB_GETCOUNT), 64);
    EXPECT_EQ(line(dlg, 100, 0), " 1: ");
    EXPECT_EQ(line(dlg, 100, 2), " 3: Drums");
    EXPECT_EQ(line(dlg, 100, 63), "64: ");
    EXPECT_EQ(selected(dlg, 100), 2);
    t::select_item(win::get_dlg_item(dlg, 100), 40);
    t::key(win::VK_RETURN);
  });
  EXPECT_EQ(track_select_dialog(HWND{}, 3), 41);
  on("TRKSELECT", [](HWND dlg) {
    t::select_item(win::get_dlg_item(dlg, 100), 40);
    t::key(win::VK_ESCAPE);
  });
  EXPECT_EQ(track_select_dialog(HWND{}, 3), 3);
}

// Here the list index is the controller number itself, with no offset: 7 opens on row 7 and row 10
// returns 10.
TEST_F(ListDialog, ControllerSelectFollowsMidiAndDoubleClicks) {
  on("CONTROL", [](HWND dlg) {
    EXPECT_EQ(win::send_dlg_item_message(dlg, 273, win::LB_GETCOUNT), 128);
    EXPECT_EQ(line(dlg, 273, 7), "VOLUME");
    EXPECT_EQ(selected(dlg, 273), 7);
    midi(dlg, CMD_INPUT_CONTROLLER, 10);
    EXPECT_EQ(selected(dlg, 273), 10);
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(controller_select_dialog(HWND{}, 7), 10);
  // No OK click follows, so the double click alone must both choose 64 and close the dialog.
  on("CONTROL", [](HWND dlg) { t::double_click_item(win::get_dlg_item(dlg, 273), 64); });
  EXPECT_EQ(controller_select_dialog(HWND{}, 7), 64);
  on("CONTROL", [](HWND dlg) {
    midi(dlg, CMD_INPUT_CONTROLLER, 1);
    click(dlg, win::IDCANCEL);
  });
  EXPECT_EQ(controller_select_dialog(HWND{}, 7), 7);
}

}  // namespace
}  // namespace orv::test

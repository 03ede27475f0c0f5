// The table engine on a dialog of its own: filling, storing, radio groups,
// check boxes, disabled controls and the results of the run.
#include <gtest/gtest.h>

#include "platform/window/dialog.h"
#include "platform/window/resource.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "tests/shell/shell_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

class DlgHandler : public ShellTest {
 protected:
  void SetUp() override {
    // The base fixture is set up before the dialog resources are loaded. A failed load is fatal
    // here, which keeps the test body from running.
    ShellTest::SetUp();
    std::string error;
    ASSERT_TRUE(win::resources().load_file(ORV_TEST_DIR "/dlgtest.rc", error)) << error;
  }
  // The table points at the fixture's own members, so a run writes its results there. The order of
  // the controls counts too: the initial focus goes by the first one.
  DLGDESC kinds() {
    DLGDESC d{"KINDS", {}};
    DLGCONTROL name = dlg_field(393, DLG_TEXT, nullptr, 0, 0);
    name.text = &name_;
    name.limit = 8;
    d.controls.push_back(name);
    // The three buttons share one variable, which holds the offset from 220: choice_ 2 checks 222,
    // and clicking 221 stores 1.
    for (int id = 220; id <= 222; ++id) d.controls.push_back(dlg_radio(id, &choice_, 220, 222));
    d.controls.push_back(dlg_field(101, DLG_CHECK, &check_, 0, 1));
    DLGCONTROL number = dlg_field(131, DLG_INT, &number_, 1, 999);
    // A disabled control is still filled with its value.
    number.enabled = false;
    d.controls.push_back(number);
    return d;
  }
  std::string name_ = "Bass";
  int choice_ = 2, check_ = 1, number_ = 7;
};

TEST_F(DlgHandler, FillsTheControlsAndStoresThemOnOk) {
  on("KINDS", [](HWND dlg) {
    EXPECT_EQ(win::get_dlg_item_text(dlg, 393), "Bass");
    EXPECT_EQ(win::is_dlg_button_checked(dlg, 222), win::BST_CHECKED);
    EXPECT_EQ(win::is_dlg_button_checked(dlg, 220), win::BST_UNCHECKED);
    EXPECT_EQ(win::is_dlg_button_checked(dlg, 101), win::BST_CHECKED);
    EXPECT_FALSE(win::is_window_enabled(win::get_dlg_item(dlg, 131)));
    EXPECT_EQ(win::get_dlg_item_text(dlg, 131), "7");
    EXPECT_EQ(focus_id(), 393);
    // The typed text replaces the preset Bass instead of following it, and the first 8 characters
    // make Electric.
    t::type("Electric Piano");  // held to the limit of 8
    click(dlg, 220);
    EXPECT_EQ(win::is_dlg_button_checked(dlg, 222), win::BST_UNCHECKED);
    t::key('T', t::ALT);  // a mnemonic clicks the button, which the group follows
    EXPECT_EQ(win::is_dlg_button_checked(dlg, 221), win::BST_CHECKED);
    EXPECT_EQ(win::is_dlg_button_checked(dlg, 220), win::BST_UNCHECKED);
    click(dlg, 101);
    EXPECT_EQ(win::is_dlg_button_checked(dlg, 101), win::BST_UNCHECKED);
    // Return ends the dialog as OK does, so the values are stored.
    t::key(win::VK_RETURN);
  });
  const DLGDESC d = kinds();
  EXPECT_EQ(run_dialog(d, HWND{}), DLG_STORED);
  EXPECT_EQ(name_, "Electric");
  EXPECT_EQ(choice_, 1);
  EXPECT_EQ(check_, 0);
  EXPECT_EQ(number_, 7);
}

TEST_F(DlgHandler, FocusStartsOnTheCheckedButtonOfALeadingRadioGroup) {
  DLGDESC d = kinds();
  // Moves the name field to the end, so button 220 leads the table. The focus still goes to 222,
  // because choice_ is 2.
  std::rotate(d.controls.begin(), d.controls.begin() + 1, d.controls.end());  // radios first
  on("KINDS", [](HWND dlg) {
    EXPECT_EQ(focus_id(), 222);
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(run_dialog(d, HWND{}), DLG_STORED);
}

TEST_F(DlgHandler, CancelStoresNothingAndButtonsSixAndSevenEndWithTheirIds) {
  // Each pass changes the name and the radio group before leaving, so the checks after the run
  // show that nothing was stored. Yes and No return their own ids, 6 and 7, while Cancel maps to
  // DLG_CANCELLED.
  const int results[] = {win::IDCANCEL, win::IDYES, win::IDNO};
  const int expected[] = {DLG_CANCELLED, 6, 7};
  for (int i = 0; i < 3; ++i) {
    on("KINDS", [&](HWND dlg) {
      t::type("X");
      click(dlg, 220);
      click(dlg, results[i]);
    });
    const DLGDESC d = kinds();
    EXPECT_EQ(run_dialog(d, HWND{}), expected[i]);
    EXPECT_EQ(name_, "Bass");
    EXPECT_EQ(choice_, 2);
  }
  // Escape cancels.
  on("KINDS", [](HWND) { t::key(win::VK_ESCAPE); });
  const DLGDESC d = kinds();
  EXPECT_EQ(run_dialog(d, HWND{}), DLG_CANCELLED);
}

}  // namespace
}  // namespace orv::test

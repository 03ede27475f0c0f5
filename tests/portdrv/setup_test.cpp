// The port driver's setup dialog under Qt's offscreen platform, driven by
// control id as a user would: choose a backend, map an output, save, and
// read the configuration file back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/portdrv/config.h"
#include "platform/portdrv/setup/setupdlg.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"

namespace orv::portdrv::test {
namespace {

namespace fs = std::filesystem;
namespace t = win::testing;
using win::HWND;

// LB_GETTEXT returns the length of the text, or a negative value for a row that does not exist,
// which gives an empty string here. A row must fit in the 256 characters.
std::string item(HWND dlg, int list, int i) {
  std::string text(256, '\0');
  const auto n = win::send_dlg_item_message(dlg, list, win::LB_GETTEXT, static_cast<win::WPARAM>(i),
                                            reinterpret_cast<win::LPARAM>(text.data()));
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

// Looks for a part of the text because rows carry a number or "not tried: " in front of the name.
// Gives the first match, or -1.
int find_item(HWND dlg, int list, const std::string& part) {
  const auto n = win::send_dlg_item_message(dlg, list, win::LB_GETCOUNT);
  for (int i = 0; i < n; ++i)
    if (item(dlg, list, i).find(part) != std::string::npos) return i;
  return -1;
}

// The keys go to whichever control has the focus, so it is set first; selecting everything makes
// the text replace the old one. Pumping lets the dialog act on it before the next check.
void type_into(HWND dlg, int id, const std::string& text) {
  win::set_focus(win::get_dlg_item(dlg, id));
  win::send_dlg_item_message(dlg, id, win::EM_SETSEL, 0, -1);
  t::type(text);
  t::pump();
}

class SetupDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    t::init_for_tests();
    t::reset_records();
    // The process id keeps runs at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("orvanta-pdsetup-" + std::to_string(::getpid()));
    path = (dir / "orvanta" / "portdrv.conf").string();  // its directory is made on save
  }
  void TearDown() override {
    // The handler would otherwise stay in place for the next test.
    t::set_modal_handler(nullptr);
    fs::remove_all(dir);
  }
  fs::path dir;
  std::string path;
};

TEST_F(SetupDialog, ChoosesABackendMapsAnOutputAndSaves) {
  // Runs inside run_setup_dialog. A failing ASSERT leaves only this handler, so the checks after
  // the dialog still run.
  t::set_modal_handler([](HWND dlg, const std::string& name) {
    ASSERT_EQ(name, "PDSETUP");
    EXPECT_EQ(item(dlg, SETUP_BACKENDS, 0), "1. Built-in synthesizer (General MIDI)");
    const int virt = find_item(dlg, SETUP_BACKENDS, "Virtual ports");
    ASSERT_GE(virt, 0);
    // rfind from position 0 finds the text only at the very beginning, so this tests a prefix.
    EXPECT_EQ(item(dlg, SETUP_BACKENDS, virt).rfind("not tried: ", 0), 0u);
    t::select_item(win::get_dlg_item(dlg, SETUP_BACKENDS), virt);
    t::click(win::get_dlg_item(dlg, SETUP_TRY_FIRST));
    EXPECT_EQ(item(dlg, SETUP_BACKENDS, 0), "1. Virtual ports (simulated clock)");

    type_into(dlg, SETUP_OUTPUTS, "2");
    ASSERT_EQ(win::send_dlg_item_message(dlg, SETUP_DRIVER, win::LB_GETCOUNT), 3) << "two outputs and the input";
    // Row 1 is the second output, since rows count from 0 and the outputs come before the input.
    t::select_item(win::get_dlg_item(dlg, SETUP_DRIVER), 1);
    type_into(dlg, SETUP_PORT, "fluidsynth:midi_00");
    t::click(win::get_dlg_item(dlg, SETUP_LINK));
    EXPECT_EQ(item(dlg, SETUP_DRIVER, 1), "Out 2: Orvanta Out 2  to fluidsynth:midi_00");

    // Linking with no driver port chosen only beeps.
    win::send_dlg_item_message(dlg, SETUP_DRIVER, win::LB_SETCURSEL, static_cast<win::WPARAM>(-1));
    const int beeps = t::beep_count();
    t::click(win::get_dlg_item(dlg, SETUP_LINK));
    EXPECT_EQ(t::beep_count(), beeps + 1);

    t::click(win::get_dlg_item(dlg, win::IDOK));
  });
  // True only when the dialog was left with OK; cancelling gives false, as the next test expects.
  ASSERT_TRUE(run_setup_dialog(path));
  EXPECT_EQ(t::modal_faults(), 0);

  const Config c = read_config(path);
  ASSERT_FALSE(c.backends.empty());
  EXPECT_EQ(c.backends.front(), "virtual");
  EXPECT_EQ(c.backends.size(), Config{}.backends.size()) << "the others stay, in their order";
  ASSERT_EQ(c.setup.outputs.size(), 2u);
  // Only the selected output was linked, so the first stays without a connection.
  EXPECT_TRUE(c.setup.outputs[0].connect.empty());
  EXPECT_EQ(c.setup.outputs[1].name, "Orvanta Out 2");
  EXPECT_EQ(c.setup.outputs[1].connect, std::vector<std::string>{"fluidsynth:midi_00"});
  EXPECT_EQ(c.setup.inputs.size(), 1u);
}

TEST_F(SetupDialog, CancelWritesNothing) {
  t::set_modal_handler([](HWND dlg, const std::string&) {
    t::select_item(win::get_dlg_item(dlg, SETUP_BACKENDS), 0);
    // A change is made first, so that Cancel has something to throw away.
    t::click(win::get_dlg_item(dlg, SETUP_DONT_TRY));
    t::click(win::get_dlg_item(dlg, win::IDCANCEL));
  });
  EXPECT_FALSE(run_setup_dialog(path));
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace orv::portdrv::test

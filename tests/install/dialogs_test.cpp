// The installer's windows under Qt's offscreen platform, driven by control
// id and key as a user would: the destination and insert-disk dialogs, the
// status window's cancel, and a whole interactive install.
#include <gtest/gtest.h>

#include <string>

#include "install/dialogs.h"
#include "install/resources.h"
#include "install/setup.h"
#include "platform/window/dialog.h"
#include "platform/window/resource.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "tests/install/fixture.h"

namespace orv::install::test {
namespace {

namespace t = win::testing;
using win::HWND;

// Replaces a field's text by keystrokes, so the dialog reacts as it would to a user. EM_SETSEL
// from 0 to -1 selects everything and the typing overwrites it; for an empty text there is nothing
// to type, so Delete has to remove the selection. The pump lets the reactions run before the
// caller checks them.
void type_into(HWND dlg, int id, const std::string& text) {
  win::set_focus(win::get_dlg_item(dlg, id));
  win::send_dlg_item_message(dlg, id, win::EM_SETSEL, 0, -1);
  if (text.empty()) t::key(win::VK_DELETE);
  else t::type(text);
  t::pump();
}

bool enabled(HWND dlg, int id) { return win::is_window_enabled(win::get_dlg_item(dlg, id)); }

// Centred across, its top a third down the height left over.
void expect_placed(HWND dlg) {
  // Both divisions drop the remainder. On an 800 by 600 screen a 400 by 300 dialog has its left
  // edge at 200 and its top at 100.
  const win::RECT r = win::get_window_rect(dlg);
  const win::SIZE screen = win::screen_size();
  EXPECT_EQ(r.left, (screen.cx - r.width()) / 2);
  EXPECT_EQ(r.top, (screen.cy - r.height()) / 3);
}

// Gives each test fresh records, the installer's own resources and a new WindowHost. A modal
// dialog keeps its caller waiting, so a test first sets a handler that plays the user and then
// makes the call that opens the dialog.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    t::init_for_tests();
    t::reset_records();
    win::Resources own;
    std::string error;
    ASSERT_TRUE(own.parse(install_resources(), "install.rc", "", error)) << error;
    // The shared resources are replaced before the host is built, so that nothing it looks up can
    // miss them.
    win::resources() = own;
    // The callback only notes the path it is given. It writes to a member declared before the
    // host, which therefore outlives it.
    window_host = std::make_unique<WindowHost>("Test Sequencer", [this](const std::string& path) { opened.push_back(path); });
  }
  void TearDown() override {
    // The handlers capture locals of the test body by reference, and those are gone by now, so the
    // handler is dropped before anything else runs.
    t::set_modal_handler(nullptr);
    window_host.reset();
    t::pump();
  }
  std::vector<std::string> opened;
  std::unique_ptr<WindowHost> window_host;
  WindowHost& host() { return *window_host; }
};

TEST_F(Windows, TheDestinationDialogInstallsOnlyWithAPathAndMakesItFull) {
  Scratch scratch;
  XdgHome xdg(scratch);
  int shown = 0;
  // Runs once for each call to destination() below: the first time it installs, the second time it
  // quits. The ASSERTs leave only this lambda, which is why the count of runs is checked at the
  // end.
  t::set_modal_handler([&](HWND dlg, const std::string& name) {
    ASSERT_EQ(name, "1");
    ++shown;
    EXPECT_EQ(win::get_window_text(dlg), "Test Sequencer");
    expect_placed(dlg);
    EXPECT_EQ(win::get_dlg_item_text(dlg, INSTALL_PATH), "~/TESTSEQ");
    EXPECT_TRUE(enabled(dlg, win::IDOK));
    type_into(dlg, INSTALL_PATH, "");
    EXPECT_FALSE(enabled(dlg, win::IDOK)) << "an empty path keeps Install disabled";
    t::key(win::VK_RETURN);
    ASSERT_TRUE(win::is_window(dlg)) << "Enter does not install an empty path";
    if (shown == 1) {
      // The tilde stands for the scratch HOME that XdgHome set, and songs/.. cancels out, leaving
      // home/Orvanta. No songs folder was made, so the path is resolved without one.
      type_into(dlg, INSTALL_PATH, "~/songs/../Orvanta");
      EXPECT_TRUE(enabled(dlg, win::IDOK));
      t::click(win::get_dlg_item(dlg, win::IDOK));
    } else {
      t::key(win::VK_ESCAPE);
    }
  });
  EXPECT_EQ(host().destination("~/TESTSEQ"), xdg.home + "/Orvanta");
  EXPECT_EQ(host().destination("~/TESTSEQ"), std::nullopt) << "Escape quits";
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(t::modal_faults(), 0);
}

TEST_F(Windows, TheInsertDiskDialogBeepsShowsTheLabelAndNeedsAFolder) {
  // The beeps are compared with this starting count. The handler then sees exactly one more, which
  // shows that the beep comes before the user can act.
  const int beeps = t::beep_count();
  t::set_modal_handler([&](HWND dlg, const std::string& name) {
    ASSERT_EQ(name, "2");
    EXPECT_EQ(t::beep_count(), beeps + 1);
    EXPECT_EQ(win::get_window_text(dlg), "Test Sequencer");
    expect_placed(dlg);
    EXPECT_EQ(win::get_dlg_item_text(dlg, DISK_LABEL), "Songs Disk");
    EXPECT_EQ(win::get_dlg_item_text(dlg, DISK_PATH), "/media/disk1/");
    type_into(dlg, DISK_PATH, "");
    EXPECT_FALSE(enabled(dlg, win::IDOK));
    type_into(dlg, DISK_PATH, "/media/disk2");
    t::click(win::get_dlg_item(dlg, win::IDOK));
  });
  EXPECT_EQ(host().insert_disk("Songs Disk", "/media/disk1/"), "/media/disk2");
  // A new handler replaces the first, and this one cancels at once; the proposed folder must then
  // not come back as an answer.
  t::set_modal_handler([](HWND dlg, const std::string&) { t::click(win::get_dlg_item(dlg, win::IDCANCEL)); });
  EXPECT_EQ(host().insert_disk("Songs Disk", "/media/disk1/"), std::nullopt);
}

TEST_F(Windows, TheStatusWindowsCancelAsksAndOnceConfirmedIsDisabled) {
  // The window exists from the start but stays hidden until status(true).
  const HWND status = host().status_window();
  EXPECT_FALSE(win::is_window_visible(status));
  host().status(true);
  t::pump();
  EXPECT_TRUE(win::is_window_visible(status));
  EXPECT_EQ(win::get_window_text(status), "Test Sequencer");
  expect_placed(status);
  host().step("Copying files...");
  host().item("DEMO.SNG");
  EXPECT_EQ(win::get_dlg_item_text(status, STATUS_STEP), "Copying files...");
  EXPECT_EQ(win::get_class_name(win::get_dlg_item(status, STATUS_METER)), "meter");

  // The button and Enter, answered No; then Escape, answered Yes.
  t::script_replies({win::IDNO, win::IDNO, win::IDYES});
  t::click(win::get_dlg_item(status, win::IDCANCEL));
  EXPECT_FALSE(host().cancelled());
  // Enter presses the button that has the focus, so Cancel is given it first.
  win::set_focus(win::get_dlg_item(status, win::IDCANCEL));
  t::key(win::VK_RETURN);
  EXPECT_FALSE(host().cancelled());
  t::key(win::VK_ESCAPE);
  EXPECT_TRUE(host().cancelled());
  // Three questions, one for each scripted reply; the loop then checks that every one had the same
  // owner, caption and text.
  ASSERT_EQ(t::message_boxes().size(), 3u);
  for (const auto& box : t::message_boxes()) {
    EXPECT_EQ(box.owner, status) << "messages during a step belong to the status window";
    EXPECT_EQ(box.caption, "Install");
    EXPECT_EQ(box.text, win::load_string(MSG_CANCEL));
  }
  // Once cancelled, Escape asks nothing more; showing the window again
  // enables Cancel.
  t::key(win::VK_ESCAPE);
  // The result is not looked at here. What counts is that neither the key nor this check brings up
  // a fourth box.
  host().cancelled();
  EXPECT_EQ(t::message_boxes().size(), 3u);
  // Showing the window also clears the earlier cancellation, so one host can serve another run.
  host().status(true);
  EXPECT_FALSE(host().cancelled());
  EXPECT_TRUE(enabled(status, win::IDCANCEL));
  host().status(false);
  EXPECT_FALSE(win::is_window_visible(status));
}

TEST_F(Windows, AnInteractiveInstallFromDestinationToReadMe) {
  Scratch scratch;
  // Comes before user_paths and default_places, so that whatever they take from the environment
  // lies in the scratch folder.
  XdgHome xdg(scratch);
  const std::string dist = scratch / "dist";
  write_file(scratch / "orig/README.TXT", "Read this before you start.\n");
  compress(scratch / "orig/README.TXT", dist + "/README.TX_");
  // Named with a final underscore like the packed README but written plain. It must arrive with
  // the same text, so the name alone does not make a file compressed.
  write_file(dist + "/orvant_", "#!/bin/sh\necho the sequencer\n", 0755);
  Installer in;
  std::vector<ScriptFault> faults;
  ASSERT_TRUE(parse_script("[Application]\nAppName=Test Sequencer\nDefDir=C:\\TESTSEQ\nDefPMGroup=Test\n"
                           "[Dirs]\n1=.\n[Files]\norvanta,orvanta,1,1\nREADME.TXT,README.TXT,1,1\n"
                           "[PM Info]\norvanta,Orvanta\n[End]\n",
                           in.script, faults));
  in.paths = user_paths(dist + "/");
  in.places = progman::default_places();
  in.host = &host();
  // The folder name holds a space, and it replaces the script's default directory, so the files
  // must follow what was typed.
  const std::string target = scratch / "Test Sequencer";
  t::set_modal_handler([&](HWND dlg, const std::string& name) {
    ASSERT_EQ(name, "1");
    type_into(dlg, INSTALL_PATH, target);
    t::key(win::VK_RETURN);
  });
  // OK answers the closing message and Yes the question about the README, which is what makes the
  // host hand the path to the callback.
  t::script_replies({win::IDOK, win::IDYES});
  EXPECT_EQ(run_install(in), Outcome::Installed);

  EXPECT_EQ(read_file(target + "/README.TXT"), "Read this before you start.\n");
  EXPECT_EQ(read_file(target + "/orvanta"), "#!/bin/sh\necho the sequencer\n");
  ASSERT_EQ(t::message_boxes().size(), 2u);
  EXPECT_EQ(t::message_boxes()[0].text, win::load_string(MSG_INSTALLED));
  EXPECT_EQ(t::message_boxes()[0].style, win::MB_OK | win::MB_ICONINFORMATION | win::MB_TASKMODAL);
  // Unlike the questions asked during a step, these boxes have no owner, as the status window is
  // hidden by the end.
  EXPECT_FALSE(t::message_boxes()[0].owner) << "the closing messages stand alone";
  EXPECT_EQ(t::message_boxes()[1].text, win::load_string(MSG_README));
  EXPECT_EQ(opened, std::vector<std::string>{target + "/README.TXT"});
  EXPECT_FALSE(win::is_window_visible(host().status_window()));
  EXPECT_EQ(t::modal_faults(), 0);
}

}  // namespace
}  // namespace orv::install::test

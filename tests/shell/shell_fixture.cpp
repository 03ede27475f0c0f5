/*
 * Lets a test run commands that open modal dialogs, with no user present. The test first queues a
 * driver under the dialog's template name, then issues the command; the modal handler takes the
 * oldest driver for that name and hands it the dialog. Teardown fails the test if a dialog had no
 * driver or a driver was never used. Redraws and song reports are recorded meanwhile, for the test
 * to compare.
 */
#include "tests/shell/shell_fixture.h"

#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/redraw.h"

namespace orv::test {

namespace t = win::testing;

void ShellTest::SetUp() {
  SongTest::SetUp();
  t::init_for_tests();
  t::reset_records();
  events_.test = this;
  install_song_events(&events_);
  install_redraw_handler([this](int track) { redraws_.push_back(track); });
  t::set_modal_handler([this](win::HWND dlg, const std::string& name) {
    opened_.push_back(name);
    auto& queue = drivers_[name];
    if (queue.empty()) {
      unexpected_.push_back(name);
      // Closes the dialog so that the command can return; the failure itself is reported in
      // TearDown.
      win::end_dialog(dlg, 0);
      return;
    }
    // Copied and removed before it runs, because a driver may queue another for the same template
    // or open that dialog again.
    const Driver driver = queue.front();
    queue.erase(queue.begin());
    driver(dlg);
  });
}

void ShellTest::TearDown() {
  // The handlers capture this fixture, so they are removed before it goes away.
  t::set_modal_handler(nullptr);
  install_redraw_handler(nullptr);
  install_song_events(nullptr);
  t::pump();
  // front() is evaluated only when the check fails, so it never touches an empty list.
  EXPECT_TRUE(unexpected_.empty()) << "dialog opened without a driver: " << unexpected_.front();
  for (const auto& [name, queue] : drivers_) EXPECT_TRUE(queue.empty()) << name << " was not opened";
  EXPECT_EQ(t::modal_faults(), 0);
  SongTest::TearDown();
}

void ShellTest::on(const std::string& template_name, Driver driver) {
  drivers_[template_name].push_back(std::move(driver));
}

std::vector<int> ShellTest::message_ids() const {
  std::vector<int> ids;
  for (const Report& r : reports())
    if (r.kind == ReportKind::Message) ids.push_back(r.id);
  return ids;
}

void ShellTest::type_into(win::HWND dlg, int id, const std::string& text) {
  const win::HWND c = win::get_dlg_item(dlg, id);
  win::set_focus(c);
  t::pump();
  // Selects the whole old text so that typing replaces it. A combo box takes the range packed in
  // lParam, an edit control in both parameters.
  if (win::get_class_name(c) == "ComboBox")
    win::send_message(c, win::CB_SETEDITSEL, 0, win::make_lparam(0, -1));
  else
    win::send_message(c, win::EM_SETSEL, 0, -1);
  t::type(text);
}

void ShellTest::click(win::HWND dlg, int id) { t::click(win::get_dlg_item(dlg, id)); }

bool ShellTest::button_checked(win::HWND dlg, int id) { return win::is_dlg_button_checked(dlg, id) == win::BST_CHECKED; }

void ShellTest::midi(win::HWND dlg, int command, int value) {
  win::send_message(dlg, win::WM_COMMAND, static_cast<win::WPARAM>(command), value);
}

int ShellTest::focus_id() { return win::get_dlg_ctrl_id(win::get_focus()); }

std::vector<std::string> ShellTest::list_box_lines(win::HWND dlg, int id) {
  std::vector<std::string> lines;
  const auto n = static_cast<int>(win::send_dlg_item_message(dlg, id, win::LB_GETCOUNT));
  for (int i = 0; i < n; ++i) {
    // One more than the length, for the terminator that LB_GETTEXT writes; c_str() below drops it
    // again.
    std::string text(static_cast<std::size_t>(win::send_dlg_item_message(dlg, id, win::LB_GETTEXTLEN,
                                                                          static_cast<win::WPARAM>(i))) + 1, '\0');
    win::send_dlg_item_message(dlg, id, win::LB_GETTEXT, static_cast<win::WPARAM>(i),
                               reinterpret_cast<win::LPARAM>(text.data()));
    lines.emplace_back(text.c_str());
  }
  return lines;
}

}  // namespace orv::test

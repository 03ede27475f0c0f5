// The Track menu's Links dialog, reached through the frame's command with
// the program running on the virtual backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/port.h"
#include "engine/transport.h"
#include "platform/window/dialog.h"
#include "tests/shell/frame_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

inline constexpr int LINKS_COMMAND = 504;
inline constexpr int NUMBER_EDIT = 100;
inline constexpr int LINE_LIST = 101;
inline constexpr int BTN_DELETE = 9;
inline constexpr int BTN_ADD = 12;

class LinksDialog : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    start();
  }

  // Track `trk` alone selected, its links `links` followed by 0 and then
  // leftovers that the list must not show.
  static void give_links(int trk, const std::vector<int>& links) {
    for (int i = 0; i < MAXTRACKS; ++i) trkinfo[trk].links[i] = 9;
    for (std::size_t i = 0; i < links.size(); ++i) trkinfo[trk].links[i] = static_cast<std::uint16_t>(links[i]);
    trkinfo[trk].links[links.size()] = 0;
    select_only_track(trk);
  }

  static std::vector<std::string> lines(HWND dlg) { return list_box_lines(dlg, LINE_LIST); }
  static int selected(HWND dlg) {
    return static_cast<int>(win::send_dlg_item_message(dlg, LINE_LIST, win::LB_GETCURSEL));
  }
  static int top(HWND dlg) {
    return static_cast<int>(win::send_dlg_item_message(dlg, LINE_LIST, win::LB_GETTOPINDEX));
  }
  // The numbers the statics 201..210 show.
  static std::vector<int> numbers(HWND dlg) {
    std::vector<int> out;
    for (int id = 201; id <= 210; ++id) out.push_back(std::stoi(win::get_dlg_item_text(dlg, id)));
    return out;
  }
  static std::vector<int> counting_from(int first) {
    std::vector<int> out;
    for (int i = 0; i < 10; ++i) out.push_back(first + i);
    return out;
  }

  std::vector<int> stored_links(int trk) const {
    return {trkinfo[trk].links, trkinfo[trk].links + MAXTRACKS};
  }
};

// A number goes in before the selected line, which moves down with its
// line; the focus comes back to the edit with the number selected for the
// next one. OK stores the lines with the terminating 0 and clears what
// followed it.
TEST_F(LinksDialog, AddsBeforeTheSelectedLineAndOkStoresTheList) {
  give_links(2, {5, 7});
  song_changed = false;
  mark_dirty();
  on("LINKS", [](HWND dlg) {
    EXPECT_EQ(lines(dlg), (std::vector<std::string>{"5", "7", ""}));
    EXPECT_EQ(selected(dlg), 2);
    t::select_item(win::get_dlg_item(dlg, LINE_LIST), 1);
    type_into(dlg, NUMBER_EDIT, "12");
    click(dlg, BTN_ADD);
    EXPECT_EQ(lines(dlg), (std::vector<std::string>{"5", "12", "7", ""}));
    EXPECT_EQ(selected(dlg), 2);
    EXPECT_EQ(focus_id(), NUMBER_EDIT);
    EXPECT_EQ(t::selection(win::get_dlg_item(dlg, NUMBER_EDIT)), std::make_pair(0, 2));
    // Enter in the edit adds again, before the same line.
    t::type("3");
    t::key(win::VK_RETURN);
    EXPECT_EQ(lines(dlg), (std::vector<std::string>{"5", "12", "3", "7", ""}));
    click(dlg, win::IDOK);
  });
  command(LINKS_COMMAND);
  std::vector<int> expected{5, 12, 3, 7};
  expected.resize(MAXTRACKS, 0);
  EXPECT_EQ(stored_links(2), expected);
  EXPECT_TRUE(song_changed);
  EXPECT_FALSE(play_dirty);
  EXPECT_EQ(opened_, std::vector<std::string>{"LINKS"});
}

// Only track numbers 1..64 go in; anything else beeps and leaves the list
// as it was. The typed text stays either way.
TEST_F(LinksDialog, AddsOnlyTrackNumbersAndBeepsAtTheRest) {
  give_links(0, {4});
  struct Case {
    const char* text;
    bool added;
  } cases[] = {{"0", false}, {"65", false}, {"-1", false}, {" ", false}, {"x1", false},
               {"64", true}, {" 1 ", true}};
  on("LINKS", [&cases](HWND dlg) {
    std::vector<std::string> expected = lines(dlg);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("\"") + c.text + "\"");
      t::reset_records();
      type_into(dlg, NUMBER_EDIT, c.text);
      click(dlg, BTN_ADD);
      if (c.added) expected.insert(expected.end() - 1, std::to_string(std::stoi(c.text)));
      EXPECT_EQ(lines(dlg), expected);
      EXPECT_EQ(t::beep_count(), c.added ? 0 : 1);
      EXPECT_EQ(win::get_dlg_item_text(dlg, NUMBER_EDIT), c.text);
    }
    click(dlg, win::IDCANCEL);
  });
  command(LINKS_COMMAND);
}

// Delete removes the selected line but never the empty one; Cancel stores
// none of it.
TEST_F(LinksDialog, DeletesAllButTheEmptyLineAndCancelKeepsTheLinks) {
  give_links(1, {2, 3});
  const std::vector<int> before = stored_links(1);
  song_changed = false;
  on("LINKS", [](HWND dlg) {
    click(dlg, BTN_DELETE);
    EXPECT_EQ(t::beep_count(), 1);
    EXPECT_EQ(lines(dlg), (std::vector<std::string>{"2", "3", ""}));
    t::select_item(win::get_dlg_item(dlg, LINE_LIST), 0);
    click(dlg, BTN_DELETE);
    EXPECT_EQ(lines(dlg), (std::vector<std::string>{"3", ""}));
    click(dlg, BTN_DELETE);
    click(dlg, BTN_DELETE);
    EXPECT_EQ(lines(dlg), std::vector<std::string>{""});
    EXPECT_EQ(t::beep_count(), 2);
    click(dlg, win::IDCANCEL);
  });
  command(LINKS_COMMAND);
  EXPECT_EQ(stored_links(1), before);
  EXPECT_FALSE(song_changed);
}

// The statics number the rows in view, from the top line's index + 1,
// whether the list scrolls by its bar or by a key.
TEST_F(LinksDialog, StaticsNumberTheVisibleLines) {
  std::vector<int> links;
  for (int i = 1; i <= 30; ++i) links.push_back(i);
  give_links(0, links);
  on("LINKS", [](HWND dlg) {
    const HWND list = win::get_dlg_item(dlg, LINE_LIST);
    // The selected empty line, the 31st, is in view at the bottom.
    EXPECT_EQ(top(dlg), 21);
    EXPECT_EQ(numbers(dlg), counting_from(22));
    t::scroll(list, win::SB_TOP);
    EXPECT_EQ(numbers(dlg), counting_from(1));
    t::scroll(list, win::SB_LINEDOWN);
    EXPECT_EQ(numbers(dlg), counting_from(2));
    t::scroll(list, win::SB_PAGEDOWN);
    EXPECT_EQ(numbers(dlg), counting_from(top(dlg) + 1));
    EXPECT_GT(top(dlg), 1);
    win::set_focus(list);
    t::key(win::VK_HOME);
    EXPECT_EQ(top(dlg), 0);
    EXPECT_EQ(numbers(dlg), counting_from(1));
    // Adding keeps the view and the numbers in step with it.
    t::key(win::VK_DOWN);
    type_into(dlg, NUMBER_EDIT, "9");
    click(dlg, BTN_ADD);
    EXPECT_EQ(selected(dlg), 2);
    EXPECT_EQ(numbers(dlg), counting_from(top(dlg) + 1));
    EXPECT_EQ(top(dlg), 0);
    click(dlg, win::IDCANCEL);
  });
  command(LINKS_COMMAND);
}

// The dialog is for one track only, and not while the transport runs.
TEST_F(LinksDialog, OpensForOneTrackWhileStopped) {
  select_only_track(0);
  trkinfo[3].selected = 1;
  command(LINKS_COMMAND);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Only one track can be selected."});
  t::reset_records();
  select_only_track(3);
  command(150);
  ASSERT_TRUE(is_running());
  EXPECT_TRUE(greyed(LINKS_COMMAND));
  command(LINKS_COMMAND);
  command(152);
  EXPECT_FALSE(greyed(LINKS_COMMAND));
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(box_texts().empty());
}

}  // namespace
}  // namespace orv::test

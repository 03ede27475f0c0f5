// The bookmark list and the edit dialog, driven by mouse and keys.
#include "views/bookmarkdlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "song/bookmarks.h"
#include "song/conduct.h"
#include "song/timebase.h"
#include "tests/views/views_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

// Control ids the tests use to reach the two dialogs' parts: the list and its buttons on the first
// line, the edit dialog's text fields on the second. They have to agree with the ids the dialogs
// themselves use.
constexpr int LIST = 387, DELETE_BTN = 9, EDIT_BTN = 10, GOTO_BTN = 11, ADD_BTN = 12;
constexpr int NAME = 393, BAR = 131, BEAT = 132, TICK = 133;

// Reads the list box row by row, so the tests compare what the user sees. A row here is 31
// characters (a name padded to 20, a tab, then 10 for the position), well inside the 64-byte
// buffer.
std::vector<std::string> lines(HWND dlg) {
  std::vector<std::string> out;
  const auto n = win::send_dlg_item_message(dlg, LIST, win::LB_GETCOUNT);
  for (int i = 0; i < n; ++i) {
    char text[64] = {};
    win::send_dlg_item_message(dlg, LIST, win::LB_GETTEXT, static_cast<win::WPARAM>(i),
                               reinterpret_cast<win::LPARAM>(text));
    out.emplace_back(text);
  }
  return out;
}
int selected(HWND dlg) { return static_cast<int>(win::send_dlg_item_message(dlg, LIST, win::LB_GETCURSEL)); }
void select_line(HWND dlg, int index) { t::select_item(win::get_dlg_item(dlg, LIST), index); }

// Reads the stored bookmarks rather than the list box, in stored order and each closed by a
// semicolon, so that order and count show in one comparison.
std::string names() {
  std::string out;
  for (int i = 0; i < num_bookmarks; ++i) out += std::string(bookmarks[i].name) + ";";
  return out;
}

class BookmarkDialogTest : public ViewsTest {
 protected:
  // An EDITBOOKMARK driver that types a name and a position and presses OK.
  void answer(const std::string& name, const char* bar, const char* beat, const char* tick) {
    // The handler runs only when the edit dialog opens, after this call has returned, hence the
    // capture by value. The three positions are copied as bare pointers, so pass string literals
    // or text that lives as long. Call this before the click or key that opens the dialog.
    on("EDITBOOKMARK", [=](HWND dlg) {
      type_into(dlg, NAME, name);
      type_into(dlg, BAR, bar);
      type_into(dlg, BEAT, beat);
      type_into(dlg, TICK, tick);
      click(dlg, win::IDOK);
    });
  }
};

TEST_F(BookmarkDialogTest, ListsTheBookmarksInStoredOrderAndAddsAtTheEnd) {
  bookmark_add("Verse", bar_start(5));
  bookmark_add("Intro", 0);
  // Bar 1000 does not fit the three-digit bar column; its row is expected to read 888:88:888.
  bookmark_add("Far away", bar_start(1000));
  // A beat is 480 ticks in 4/4, so this is bar 3, beat 2, tick 12, the position Add should offer.
  curtime = bar_start(3) + 480 + 12;
  on("EDITBOOKMARKS", [&](HWND dlg) {
    EXPECT_EQ(win::get_window_text(dlg), "Edit Book Marks");
    EXPECT_EQ(lines(dlg), (std::vector<std::string>{"Verse               \t  5:01:000",
                                                    "Intro               \t  1:01:000",
                                                    "Far away            \t888:88:888"}));
    select_line(dlg, 1);
    // Add opens with an empty name at the song position.
    on("EDITBOOKMARK", [](HWND edit) {
      EXPECT_EQ(win::get_window_text(edit), "Edit Bookmark");
      EXPECT_EQ(win::get_dlg_item_text(edit, NAME), "");
      EXPECT_EQ(win::get_dlg_item_text(edit, BAR), "3");
      EXPECT_EQ(win::get_dlg_item_text(edit, BEAT), "2");
      EXPECT_EQ(win::get_dlg_item_text(edit, TICK), "12");
      type_into(edit, NAME, "Bridge");
      click(edit, win::IDOK);
    });
    click(dlg, ADD_BTN);
    EXPECT_EQ(lines(dlg).back(), "Bridge              \t  3:02:012");
    EXPECT_EQ(selected(dlg), 1);  // the selection stays
    // Cancel in the edit dialog adds nothing.
    on("EDITBOOKMARK", [](HWND edit) { click(edit, win::IDCANCEL); });
    click(dlg, ADD_BTN);
    EXPECT_EQ(lines(dlg).size(), 4u);
    click(dlg, win::IDOK);
  });
  // The call returns only after the handler has closed the dialog, so handlers are registered
  // before it. It gives 0 when closed by OK and 1 when left through Goto.
  EXPECT_EQ(bookmark_dialog({}), 0);
  EXPECT_EQ(names(), "Verse;Intro;Far away;Bridge;");
  EXPECT_TRUE(song_changed);
  EXPECT_EQ(redraws_, std::vector<int>{-1});
}

TEST_F(BookmarkDialogTest, EditMovesTheBookmarkToTheEndAndDeleteKeepsTheIndex) {
  for (const char* name : {"One", "Two", "Three"}) bookmark_add(name, 0);
  on("EDITBOOKMARKS", [&](HWND dlg) {
    select_line(dlg, 0);
    answer("Uno", "2", "1", "0");
    click(dlg, EDIT_BTN);
    EXPECT_EQ(lines(dlg), (std::vector<std::string>{"Two                 \t  1:01:000",
                                                    "Three               \t  1:01:000",
                                                    "Uno                 \t  2:01:000"}));
    // The index stays while the rows move up: row 0 was "One" and is now "Two".
    EXPECT_EQ(selected(dlg), 0);
    select_line(dlg, 1);
    click(dlg, DELETE_BTN);
    EXPECT_EQ(lines(dlg).size(), 2u);
    EXPECT_EQ(selected(dlg), 1);  // "Uno" now stands at the deleted line's index
    click(dlg, win::IDOK);
  });
  bookmark_dialog({});
  EXPECT_EQ(names(), "Two;Uno;");
  EXPECT_EQ(bookmarks[1].time, bar_start(2));
}

TEST_F(BookmarkDialogTest, ButtonsThatNeedALineBeepWithoutOneAndAFullListTakesNoMore) {
  for (int i = 0; i < MAXBOOKMARKS; ++i) bookmark_add("b", 0);
  on("EDITBOOKMARKS", [&](HWND dlg) {
    const int beeps = t::beep_count();
    // A freshly opened list has no row selected, so each of the three buttons should beep once.
    for (int id : {DELETE_BTN, EDIT_BTN, GOTO_BTN}) click(dlg, id);
    EXPECT_EQ(t::beep_count(), beeps + 3);
    click(dlg, ADD_BTN);  // the 101st: no dialog opens
    // Escape does not close the list; closing the window counts as OK.
    t::key(win::VK_ESCAPE);
    EXPECT_TRUE(win::is_window_visible(dlg));
    win::send_message(dlg, win::WM_CLOSE);
  });
  EXPECT_EQ(bookmark_dialog({}), 0);
  EXPECT_EQ(num_bookmarks, MAXBOOKMARKS);
}

TEST_F(BookmarkDialogTest, GotoAndADoubleClickMoveTheSongPositionAndClose) {
  bookmark_add("A", 1920);
  bookmark_add("B", 7680);
  on("EDITBOOKMARKS", [&](HWND dlg) {
    select_line(dlg, 1);
    // No OK is needed: Goto closes the list itself. Row 1 is "B" at 7680, the start of bar 5 at
    // 1920 ticks a bar.
    click(dlg, GOTO_BTN);
  });
  EXPECT_EQ(bookmark_dialog({}), 1);
  EXPECT_EQ(curtime, 7680u);
  on("EDITBOOKMARKS", [&](HWND dlg) { t::double_click_item(win::get_dlg_item(dlg, LIST), 0); });
  EXPECT_EQ(bookmark_dialog({}), 1);
  EXPECT_EQ(curtime, 1920u);
  EXPECT_EQ(redraws_, (std::vector<int>{-1, -1}));
}

TEST_F(BookmarkDialogTest, AltLettersWorkTheButtons) {
  bookmark_add("A", 0);
  bookmark_add("B", 0);
  on("EDITBOOKMARKS", [&](HWND dlg) {
    select_line(dlg, 0);
    // The focus is on the list, so the letters must reach the buttons from there.
    win::set_focus(win::get_dlg_item(dlg, LIST));
    t::key('D', t::ALT);
    EXPECT_EQ(lines(dlg).size(), 1u);
    answer("C", "1", "1", "0");
    t::key('A', t::ALT);
    EXPECT_EQ(lines(dlg).size(), 2u);
    select_line(dlg, 0);
    answer("B2", "4", "1", "0");
    t::key('E', t::ALT);
    // Checked while the list is still open: edits reach the stored bookmarks at once, not on OK.
    // "B" became "B2" and moved behind "C".
    EXPECT_EQ(names(), "C;B2;");
    select_line(dlg, 1);
    t::key('G', t::ALT);
  });
  EXPECT_EQ(bookmark_dialog({}), 1);
  EXPECT_EQ(curtime, bar_start(4));
}

TEST_F(BookmarkDialogTest, TheEditDialogRefusesPositionsOutsideTheMeter) {
  meter_map_insert(3, 3, 8);  // bar 3 on: three eighths
  bookmark_add("X", 0);
  on("EDITBOOKMARKS", [&](HWND dlg) {
    select_line(dlg, 0);
    on("EDITBOOKMARK", [](HWND edit) {
      type_into(edit, BEAT, "5");  // bar 1 is 4/4
      click(edit, win::IDOK);
      EXPECT_TRUE(win::is_window_visible(edit));
      EXPECT_EQ(focus_id(), BEAT);
      type_into(edit, BAR, "1000");
      // A valid beat again, so that the bar alone is at fault and the focus shows which field was
      // refused.
      type_into(edit, BEAT, "1");
      click(edit, win::IDOK);
      EXPECT_EQ(focus_id(), BAR);
      // Bar 3 takes three beats of 240 ticks; a fourth is refused after OK and asked again.
      type_into(edit, BAR, "3");
      type_into(edit, BEAT, "4");
      click(edit, win::IDOK);
    });
    // Registered before Edit is clicked: the first handler serves the first opening, this one the
    // reopening, which still holds the refused values.
    on("EDITBOOKMARK", [](HWND edit) {
      EXPECT_EQ(win::get_dlg_item_text(edit, BAR), "3");
      EXPECT_EQ(win::get_dlg_item_text(edit, BEAT), "4");
      type_into(edit, BEAT, "3");
      type_into(edit, TICK, "239");
      click(edit, win::IDOK);
    });
    click(dlg, EDIT_BTN);
    click(dlg, win::IDOK);
  });
  bookmark_dialog({});
  // One box for each refusal: beat 5 in bar 1, bar 1000, and beat 4 in bar 3.
  EXPECT_EQ(box_texts(), std::vector<std::string>(3, "Out of Range."));
  // The last tick of bar 3: two beats of 240 and 239 more make 719 of its 720 ticks.
  EXPECT_EQ(bookmarks[0].time, bbt_to_time({3, 3, 239}));
}

}  // namespace
}  // namespace orv::test

// The Edit menu's commands and dialogs, reached through the frame with the
// program running on the virtual backend: marking, Region Edit and Edit
// Region, the Event Filter, Paste, Undo's label and the greyed items.
#include <gtest/gtest.h>

#include <functional>

#include "edit/cutpaste.h"
#include "edit/filter.h"
#include "edit/region.h"
#include "edit/undo.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "files/filemenu.h"
#include "files/loadfile.h"
#include "platform/window/dialog.h"
#include "platform/window/menu.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "tests/shell/frame_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;
using EventList = std::vector<EVENT>;

constexpr ticks_t kBar = 1920;
constexpr ticks_t bar(int n) { return static_cast<ticks_t>(n - 1) * kBar; }

std::vector<Region> table() {
  std::vector<Region> all;
  for (int i = 0; i < region_count(); ++i) all.push_back(region(i));
  return all;
}

int selected(HWND dlg, int id) { return static_cast<int>(win::send_dlg_item_message(dlg, id, win::LB_GETCURSEL)); }

class EditCommands : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    start();
    clear_regions();
    event_filter = EventFilter{};
    clear_clipboard();
  }
  void TearDown() override {
    clear_clipboard();
    FrameTest::TearDown();
  }
  // Types a position into three fields.
  static void type_position(HWND dlg, std::array<int, 3> ids, const char* bar_text, const char* beat, const char* tick) {
    type_into(dlg, ids[0], bar_text);
    type_into(dlg, ids[1], beat);
    type_into(dlg, ids[2], tick);
  }
  // The label as the Edit menu shows it when it opens.
  std::string undo_label() {
    const win::HMENU edit = win::get_sub_menu(win::get_menu(frame_), 1);
    win::send_message(frame_, win::WM_INITMENUPOPUP, edit.id, 1);
    return win::get_menu_string(win::get_menu(frame_), 200, win::MF_BYCOMMAND);
  }
};

// What a tool palette that is open is told.
std::vector<std::pair<int, int>> palette_log;
win::LRESULT PALETTEPROC(HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  if (msg == win::WM_COMMAND) palette_log.emplace_back(win::loword(wp), static_cast<int>(lp));
  return win::def_window_proc(h, msg, wp, lp);
}

TEST_F(EditCommands, MarkingCommandsSetTheRegionsAndTellThePalettes) {
  palette_log.clear();
  win::WNDCLASS wc;
  wc.name = "TestPalette";
  wc.proc = PALETTEPROC;
  if (!win::class_exists(wc.name)) {
    ASSERT_TRUE(win::register_class(wc));
  }
  const HWND palette = win::create_window("TestPalette", "", win::WS_POPUP, 0, 0, 10, 10, frame_, 0);
  register_tool_palette(palette);

  curtime = 960;
  command(705);  // Mark To End
  curtime = 480;
  command(704);  // Mark To Start
  EXPECT_EQ(table(), (std::vector<Region>{{0, 480}}));
  command(706);  // Mark All
  EXPECT_EQ(region_count(), 0);
  unregister_tool_palette(palette);
  win::destroy_window(palette);
  const std::vector<std::pair<int, int>> expected{{2002, 0}, {2002, 1}, {2002, 0}, {2002, 1}, {2002, 0}};
  EXPECT_EQ(palette_log, expected);
}

TEST_F(EditCommands, RegionEditAddsEditsAndDeletes) {
  add_region(bar(3), bar(4) - 1);
  add_region(bar(1000), SONG_END);
  on("REGIONS", [&](HWND dlg) {
    EXPECT_EQ(win::get_window_text(dlg), "Region Edit");
    EXPECT_EQ(list_box_lines(dlg, 387), (std::vector<std::string>{"  3:01:000\t  3:04:479", "888:88:888\t888:88:888"}));
    // Without a selection Edit and Delete beep.
    click(dlg, 10);
    click(dlg, 9);
    EXPECT_EQ(t::beep_count(), 2);
    // Add, from the keyboard, opens at 1:1:0 twice; the limits come from the
    // starting meter, so beat 5 of 4/4 is refused.
    on("EDIT_REGION", [](HWND edit) {
      EXPECT_EQ(win::get_window_text(edit), "Edit Region");
      for (int id : {108, 109, 113, 114}) EXPECT_EQ(win::get_dlg_item_text(edit, id), "1") << id;
      EXPECT_EQ(win::get_dlg_item_text(edit, 116), "0");
      type_position(edit, {108, 109, 116}, "5", "2", "0");
      type_position(edit, {113, 114, 115}, "5", "5", "0");
      click(edit, win::IDOK);
      EXPECT_EQ(focus_id(), 114);
      type_into(edit, 114, "1");
      click(edit, win::IDOK);
    });
    win::set_focus(win::get_dlg_item(dlg, 387));
    t::key('A', t::ALT);
    t::pump();
    // The end below the start is raised to it.
    EXPECT_EQ(region(2), (Region{bar(5) + 480, bar(5) + 480}));
    EXPECT_EQ(list_box_lines(dlg, 387).back(), "  5:02:000\t  5:02:000");
    // Edit stores what was entered, and the line stays selected.
    t::select_item(win::get_dlg_item(dlg, 387), 2);
    on("EDIT_REGION", [](HWND edit) {
      EXPECT_EQ(win::get_dlg_item_text(edit, 108), "5");
      EXPECT_EQ(win::get_dlg_item_text(edit, 109), "2");
      type_position(edit, {113, 114, 115}, "4", "1", "0");
      click(edit, win::IDOK);
    });
    click(dlg, 10);
    EXPECT_EQ(region(2), (Region{bar(5) + 480, bar(4)}));
    EXPECT_EQ(list_box_lines(dlg, 387)[2], "  5:02:000\t  4:01:000");
    EXPECT_EQ(selected(dlg, 387), 2);
    // Delete keeps the same index selected.
    t::select_item(win::get_dlg_item(dlg, 387), 0);
    click(dlg, 9);
    EXPECT_EQ(list_box_lines(dlg, 387).size(), 2u);
    EXPECT_EQ(selected(dlg, 387), 0);
    EXPECT_EQ(region(0), (Region{bar(1000), SONG_END}));
    click(dlg, win::IDOK);
  });
  command(703);
  EXPECT_EQ(region_count(), 2);
}

TEST_F(EditCommands, RegionEditBeepsOnAFullTable) {
  for (int i = 0; i < MAXREGIONS; ++i) add_region(0, 1);
  on("REGIONS", [](HWND dlg) {
    click(dlg, 12);
    EXPECT_EQ(t::beep_count(), 1);
    t::key(win::VK_ESCAPE);  // nothing to cancel: Escape closes as OK does
    t::pump();
  });
  command(703);
  EXPECT_EQ(region_count(), MAXREGIONS);
}

TEST_F(EditCommands, EventFilterFollowsTheKindAndTheConditions) {
  on("EVTFILTER", [](HWND dlg) {
    EXPECT_EQ(win::get_window_text(dlg), "Event Filter");
    // Kind All: the channel row only.
    EXPECT_FALSE(win::is_window_visible(win::get_dlg_item(dlg, 102)));
    EXPECT_TRUE(win::is_window_visible(win::get_dlg_item(dlg, 105)));
    EXPECT_EQ(win::get_dlg_item_text(dlg, 120), "Channel");
    t::select_item(win::get_dlg_item(dlg, 101), 1);  // Notes
    EXPECT_EQ(win::get_dlg_item_text(dlg, 117), "Pitch");
    EXPECT_EQ(win::get_dlg_item_text(dlg, 118), "Velocity");
    EXPECT_EQ(win::get_dlg_item_text(dlg, 119), "Duration");
    for (int id : {102, 103, 104, 105}) EXPECT_TRUE(win::is_window_visible(win::get_dlg_item(dlg, id))) << id;
    EXPECT_EQ(win::get_dlg_item_text(dlg, 106), "C-2");
    EXPECT_EQ(win::get_dlg_item_text(dlg, 107), "G?");
    EXPECT_EQ(win::get_dlg_item_text(dlg, 108), "1");
    // All disables the bounds; Equal the low one only; Inside both.
    EXPECT_FALSE(win::is_window_enabled(win::get_dlg_item(dlg, 106)));
    t::select_item(win::get_dlg_item(dlg, 102), 1);
    EXPECT_TRUE(win::is_window_enabled(win::get_dlg_item(dlg, 106)));
    EXPECT_FALSE(win::is_window_enabled(win::get_dlg_item(dlg, 107)));
    t::select_item(win::get_dlg_item(dlg, 102), 5);
    EXPECT_TRUE(win::is_window_enabled(win::get_dlg_item(dlg, 107)));
    // The note names wrap past either end; Data 2 of notes from 1 to 127.
    click(dlg, 203);
    EXPECT_EQ(win::get_dlg_item_text(dlg, 107), "C-2");
    click(dlg, 202);
    EXPECT_EQ(win::get_dlg_item_text(dlg, 106), "G?");
    t::select_item(win::get_dlg_item(dlg, 103), 5);
    click(dlg, 302);
    EXPECT_EQ(win::get_dlg_item_text(dlg, 108), "127");
    click(dlg, 301);
    EXPECT_EQ(win::get_dlg_item_text(dlg, 108), "1");
    // Pitch bend: signed amounts; the conditions stay as chosen.
    t::select_item(win::get_dlg_item(dlg, 101), 4);
    EXPECT_EQ(win::get_dlg_item_text(dlg, 117), "Amount");
    EXPECT_FALSE(win::is_window_visible(win::get_dlg_item(dlg, 103)));
    EXPECT_EQ(win::get_dlg_item_text(dlg, 107), "8191");
    click(dlg, 203);
    EXPECT_EQ(win::get_dlg_item_text(dlg, 107), "-8192");
    // An amount out of range is refused with the focus on it.
    type_into(dlg, 106, "9000");
    click(dlg, win::IDOK);
    EXPECT_EQ(focus_id(), 106);
    click(dlg, win::IDOK + 1);  // Cancel
  });
  command(205);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Out of Range."});
  EXPECT_EQ(event_filter.kind, FilterKind::All);  // nothing stored
}

TEST_F(EditCommands, EventFilterChecksPitchesAndStoresOnOk) {
  event_filter.beat_on = true;
  on("EVTFILTER", [](HWND dlg) {
    EXPECT_TRUE(button_checked(dlg, 121));
    EXPECT_TRUE(win::is_window_enabled(win::get_dlg_item(dlg, 114)));
    click(dlg, 121);
    EXPECT_FALSE(win::is_window_enabled(win::get_dlg_item(dlg, 114)));
    t::select_item(win::get_dlg_item(dlg, 101), 1);
    t::select_item(win::get_dlg_item(dlg, 102), 5);
    type_into(dlg, 106, "H3");
    click(dlg, win::IDOK);
    EXPECT_EQ(focus_id(), 106);
    type_into(dlg, 106, "C3");
    type_into(dlg, 107, "C4");
    click(dlg, win::IDOK);
  });
  command(205);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Invalid Entry."});
  EXPECT_EQ(event_filter.kind, FilterKind::Notes);
  EXPECT_EQ(event_filter.cond_data1, Condition::Inside);
  EXPECT_EQ(event_filter.data1_low, 60);
  EXPECT_EQ(event_filter.data1_high, 72);
  EXPECT_FALSE(event_filter.beat_on);
  // New resets at once, even when the dialog is then cancelled.
  on("EVTFILTER", [](HWND dlg) {
    EXPECT_EQ(win::get_dlg_item_text(dlg, 106), "C3");
    t::key('N', t::ALT);
    t::pump();
    EXPECT_EQ(win::send_dlg_item_message(dlg, 101, win::CB_GETCURSEL), 0);
    click(dlg, win::IDCANCEL);
  });
  command(205);
  EXPECT_EQ(event_filter.kind, FilterKind::All);
  EXPECT_EQ(event_filter.dur_high, 65535u);
}

TEST_F(EditCommands, CutPasteAndUndoThroughTheMenu) {
  insert_event(0, controller(bar(2), 7, 1), 0);
  insert_event(0, controller(bar(3), 7, 2), 0);
  select_only_track(0);
  EXPECT_TRUE(greyed(203));  // nothing to paste yet
  EXPECT_EQ(undo_label(), "Undo \tAlt+Bksp");
  add_region(bar(2), bar(3) - 1);
  command(201);  // Cut
  EXPECT_EQ(patinfo[0].events, (EventList{controller(bar(3), 7, 2), end_marker(bar(3))}));
  EXPECT_EQ(undo_label(), "Undo Cut\tAlt+Bksp");
  EXPECT_FALSE(greyed(203));

  curtime = bar(5) + 480;
  on("PASTE", [](HWND dlg) {
    EXPECT_FALSE(button_checked(dlg, 134));
    EXPECT_EQ(win::get_dlg_item_text(dlg, 130), "1");
    EXPECT_EQ(win::get_dlg_item_text(dlg, 131), "5");
    EXPECT_EQ(win::get_dlg_item_text(dlg, 132), "2");
    EXPECT_EQ(win::get_dlg_item_text(dlg, 133), "0");
    // A bar of 0 lies before the song: refused, the dialog stays.
    type_into(dlg, 131, "0");
    click(dlg, win::IDOK);
    EXPECT_EQ(focus_id(), 131);
    type_into(dlg, 131, "2");
    type_into(dlg, 132, "1");
    type_into(dlg, 130, "2");
    click(dlg, 134);
    click(dlg, win::IDOK);
  });
  command(203);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Out of Range."});
  // The clip ends on the first tick of bar 2, so the second copy starts
  // there too.
  EXPECT_EQ(patinfo[0].events, (EventList{controller(bar(2), 7, 1), controller(bar(2), 7, 1), controller(bar(3), 7, 2),
                                       end_marker(bar(3))}));
  // Merge is kept for the next paste, the repeats start at 1 again.
  on("PASTE", [](HWND dlg) {
    EXPECT_TRUE(button_checked(dlg, 134));
    EXPECT_EQ(win::get_dlg_item_text(dlg, 130), "1");
    click(dlg, win::IDCANCEL);
  });
  command(203);
  EXPECT_EQ(undo_label(), "Undo Paste\tAlt+Bksp");
  command(200);
  EXPECT_EQ(patinfo[0].events, (EventList{controller(bar(3), 7, 2), end_marker(bar(3))}));
  EXPECT_EQ(undo_label(), "Undo \tAlt+Bksp");
  // Copy, Clear and Delete; Delete refuses two regions.
  command(202);
  add_region(0, 10);
  command(215);
  EXPECT_EQ(box_texts().back(), "Can't delete hole when more than one region is defined");
}

TEST_F(EditCommands, EditingIsGreyedWhileTheTransportRuns) {
  insert_event(0, controller(bar(3), 7, 1), 0);  // long enough to keep playing
  command(202);  // the clipboard has something to paste
  const int editing[] = {200, 201, 203, 204, 205, 215};
  for (int id : editing) EXPECT_FALSE(greyed(id)) << id;
  command(150);
  ASSERT_TRUE(is_running());
  for (int id : editing) EXPECT_TRUE(greyed(id)) << id;
  EXPECT_FALSE(greyed(202));
  EXPECT_FALSE(greyed(704));
  // Reached by its key while greyed, Cut does nothing.
  command(201);
  EXPECT_EQ(patinfo[0].num_events(), 2u);
  command(152);
}

TEST_F(EditCommands, OpeningASongClearsTheRegionsAndTheUndo) {
  insert_event(0, controller(0, 7, 1), 0);
  const std::string path = ::testing::TempDir() + "edit_open.sng";
  ASSERT_TRUE(save_song_file(path));
  add_region(0, 10);
  command(201);
  ASSERT_TRUE(undo_available());
  song_changed = false;
  FileChoice choice;
  choice.name = "edit_open.sng";
  choice.path = path;
  ASSERT_TRUE(open_chosen_song(choice));
  EXPECT_EQ(region_count(), 0);
  EXPECT_FALSE(undo_available());
  add_region(0, 10);
  file_new();
  EXPECT_EQ(region_count(), 0);
}

}  // namespace
}  // namespace orv::test

// The track sheet and the transport bar in the running program, on the
// virtual backend with the test clock: driven by keys and the mouse as a
// user does, read back through the song, the backing images and the files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/getdata.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "platform/window/draw.h"
#include "platform/window/menu.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/conduct.h"
#include "song/timebase.h"
#include "tests/shell/frame_fixture.h"
#include "views/transport.h"
#include "views/trksheet.h"
#include "views/trksheet_rules.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

const std::string DEMO = std::string(ORV_TEST_DIR) + "/../../resources/demo/DEMO.SNG";

class ViewsTest : public FrameTest {
 protected:
  void TearDown() override {
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
    FrameTest::TearDown();
  }

  // A copy of the demo song the test may save over.
  std::string demo_copy() {
    std::string templ = (std::filesystem::temp_directory_path() / "orvanta-views-XXXXXX").string();
    if (!mkdtemp(templ.data())) return {};
    scratch_ = templ;
    const std::string path = scratch_ + "/DEMO.SNG";
    std::filesystem::copy_file(DEMO, path);
    return path;
  }

  static int lh() { return trksheet_line_height(); }
  // The client y of the middle of visible row `row`.
  static int row_y(int row) { return (row + 1) * lh() + lh() / 2 + lh() / 2; }
  // The client x of a column's middle.
  static int column_mid(int column) {
    const SheetLayout l = layout_columns(
        trksheet_char_width(), [](std::string_view word) {
          const win::HDC dc = win::get_dc(hwnd_trksheet);
          const int w = win::get_text_extent(dc, word).cx;
          win::release_dc(hwnd_trksheet, dc);
          return w;
        });
    return l.column_x(column) + l.column_width(column) / 2 - sheet.scroll_x;
  }

  void click_sheet(int x, int y, win::WPARAM keys = 0) {
    t::mouse(hwnd_trksheet, win::WM_LBUTTONDOWN, x, y, keys | win::MK_LBUTTON);
    t::mouse(hwnd_trksheet, win::WM_LBUTTONUP, x, y, keys);
  }

  std::set<int> selected_tracks() const {
    std::set<int> out;
    for (int k = 0; k < MAXTRACKS; ++k)
      if (is_track_selected(k)) out.insert(k);
    return out;
  }

  void press_key(int vk, unsigned modifiers = 0) {
    win::set_focus(hwnd_trksheet);
    t::key(vk, modifiers);
  }

  std::string scratch_;
};

TEST_F(ViewsTest, TheSheetIsPermanentAndSizesItsRows) {
  start();
  EXPECT_EQ(win::get_window_text(hwnd_trksheet), "Track Sheet");
  ASSERT_GT(lh(), 0);

  // Rows = (client height - 1.5 lines) / line height.
  win::move_window(hwnd_trksheet, 0, 0, 700, 400);
  t::pump();
  const int height = win::get_client_rect(hwnd_trksheet).bottom;
  EXPECT_EQ(sheet.visible_rows, (height - lh() - lh() / 2) / lh());
  int lo = -1, hi = -1;
  win::get_scroll_range(hwnd_trksheet, win::SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, MAXTRACKS - sheet.visible_rows);

  // The window cannot be made lower than four lines of the sheet.
  win::move_window(hwnd_trksheet, 0, 0, 700, 10);
  t::pump();
  EXPECT_GE(win::get_window_rect(hwnd_trksheet).bottom - win::get_window_rect(hwnd_trksheet).top, 4 * lh());

  // Activated, it takes the keyboard; it does not zoom.
  win::send_message(hwnd_mdi_client, win::WM_MDIACTIVATE, hwnd_trksheet.id);
  t::pump();
  EXPECT_EQ(win::get_focus(), hwnd_trksheet);
  EXPECT_TRUE(greyed(309));
  EXPECT_TRUE(greyed(310));

  // Closing minimises it, to less than its least normal size.
  const int normal = win::get_window_rect(hwnd_trksheet).bottom - win::get_window_rect(hwnd_trksheet).top;
  win::send_message(hwnd_trksheet, win::WM_CLOSE);
  t::pump();
  EXPECT_TRUE(win::is_window(hwnd_trksheet));
  EXPECT_TRUE(win::is_iconic(hwnd_trksheet));
  EXPECT_LT(win::get_window_rect(hwnd_trksheet).bottom - win::get_window_rect(hwnd_trksheet).top, normal);
}

TEST_F(ViewsTest, AWindowTooLowForOneRowShowsNone) {
  start();
  sheet.visible_rows = 0;
  win::send_message(hwnd_trksheet, win::WM_SIZE, win::SIZE_RESTORED, win::make_lparam(600, lh()));
  EXPECT_EQ(sheet.visible_rows, 0);
  int lo = -1, hi = -1;
  win::get_scroll_range(hwnd_trksheet, win::SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 64);
}

TEST_F(ViewsTest, KeysMoveTheCurrentTrackAndStepItsSettings) {
  start(DEMO);
  EXPECT_EQ(cursor_track, 0);
  press_key(win::VK_DOWN);
  press_key(win::VK_DOWN, t::SHIFT);
  EXPECT_EQ(selected_tracks(), (std::set<int>{1, 2}));
  press_key(win::VK_UP);
  EXPECT_EQ(selected_tracks(), std::set<int>{1});

  // Left from Name wraps to Pan; keypad - there lowers the pan of track 2.
  press_key(win::VK_LEFT);
  EXPECT_EQ(sheet.cur_column, COL_PAN);
  const int pan = trkinfo[1].pan;
  press_key(win::VK_SUBTRACT, t::SHIFT);
  EXPECT_EQ(trkinfo[1].pan, pan - 10);
  EXPECT_TRUE(song_changed);

  // Keys the sheet does not use are the transport's.
  press_key('P');
  EXPECT_TRUE(is_running());
  press_key('S');
  EXPECT_FALSE(is_running());
}

TEST_F(ViewsTest, ASettingSteppedFromTheKeyboardIsSavedWithCtrlS) {
  const std::string song = demo_copy();
  ASSERT_FALSE(song.empty());
  start(song);
  press_key(win::VK_DOWN);  // track 2
  for (int i = 0; i < COL_PATCH; ++i) press_key(win::VK_RIGHT);
  ASSERT_EQ(sheet.cur_column, COL_PATCH);
  const int patch = trkinfo[1].patch;
  press_key(win::VK_ADD);
  ASSERT_EQ(trkinfo[1].patch, patch + 1);
  // Ctrl+S through the frame's accelerators, as the message loop takes it.
  t::mouse(frame_, win::WM_MOUSEMOVE, 0, 0, win::MK_CONTROL);
  win::MSG msg;
  msg.hwnd = hwnd_trksheet;
  msg.message = win::WM_KEYDOWN;
  msg.wparam = 'S';
  ASSERT_TRUE(win::translate_accelerator(frame_, frame_accel, msg));
  t::pump();
  EXPECT_FALSE(song_changed);

  // The file: "WC", the version word, SEQINFO, then the 64 TRKINFOs.
  std::ifstream in(song, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = 4 + sizeof(SEQINFO) + sizeof(TRKINFO) + offsetof(TRKINFO, patch);
  ASSERT_GT(bytes.size(), at + 1);
  EXPECT_EQ(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8, patch + 1);
}

TEST_F(ViewsTest, TheCurrentColumnIsInvertedOnSelectedTracksOnly) {
  start(DEMO);
  sheet.cur_column = COL_CHAN;
  select_track(1);
  trkinfo[3].selected = 1;
  refresh_trksheet();
  t::pump();
  const int chan_x = column_mid(COL_CHAN);
  const auto dark = [](win::COLORREF c) { return win::get_r(c) < 128; };
  // A cell's background, at its left edge below the text.
  const auto background = [&](int x, int row) { return t::pixel(hwnd_trksheet, x, row_y(row) + lh() / 2 - 1); };
  EXPECT_TRUE(dark(background(chan_x, 1)));
  EXPECT_TRUE(dark(background(chan_x, 3)));
  EXPECT_FALSE(dark(background(chan_x, 2))) << "not selected";
  EXPECT_FALSE(dark(background(column_mid(COL_PAN), 1))) << "another column";
  EXPECT_FALSE(dark(background(1, 1))) << "the number is never inverted";
}

TEST_F(ViewsTest, TheMouseSelectsDragsAndScrolls) {
  start(DEMO);
  win::move_window(hwnd_trksheet, 0, 0, 700, 12 * lh());
  t::pump();
  const int rows = sheet.visible_rows;
  ASSERT_GT(rows, 3);
  const int x = column_mid(COL_VOL);

  click_sheet(x, row_y(2));
  EXPECT_EQ(selected_tracks(), std::set<int>{2});
  EXPECT_EQ(cursor_track, 2);
  EXPECT_EQ(sheet.cur_column, COL_VOL);
  click_sheet(column_mid(COL_NAME), row_y(0), win::MK_SHIFT);
  EXPECT_EQ(selected_tracks(), (std::set<int>{0, 2}));
  EXPECT_EQ(sheet.cur_column, COL_NAME);
  click_sheet(x, 2);  // the header: the top row
  EXPECT_EQ(selected_tracks(), std::set<int>{0});

  // A drag from row 1 to row 3 selects tracks 2..4.
  t::mouse(hwnd_trksheet, win::WM_LBUTTONDOWN, x, row_y(1), win::MK_LBUTTON);
  t::mouse(hwnd_trksheet, win::WM_MOUSEMOVE, x, row_y(3), win::MK_LBUTTON);
  EXPECT_EQ(selected_tracks(), (std::set<int>{1, 2, 3}));
  // Held below the window, it scrolls a track every 100 ms.
  t::mouse(hwnd_trksheet, win::WM_MOUSEMOVE, x, win::get_client_rect(hwnd_trksheet).bottom + 5, win::MK_LBUTTON);
  EXPECT_EQ(sheet.top_track, 1);
  clock_->advance(100);
  EXPECT_EQ(sheet.top_track, 2);
  clock_->advance(200);
  EXPECT_EQ(sheet.top_track, 4);
  EXPECT_TRUE(is_track_selected(4 + rows - 1));
  t::mouse(hwnd_trksheet, win::WM_LBUTTONUP, x, 5 * lh(), 0);
  clock_->advance(300);
  EXPECT_EQ(sheet.top_track, 4) << "the button is up";
  EXPECT_EQ(win::get_scroll_pos(hwnd_trksheet, win::SB_VERT), 4);
}

TEST_F(ViewsTest, ADoubleClickOnSoloSolosTheTrack) {
  start(DEMO);
  const int x = column_mid(COL_SOLO);
  t::mouse(hwnd_trksheet, win::WM_LBUTTONDBLCLK, x, row_y(2), win::MK_LBUTTON);
  t::mouse(hwnd_trksheet, win::WM_LBUTTONUP, x, row_y(2), 0);
  EXPECT_EQ(solo, 3);
  press_key(win::VK_RETURN);
  EXPECT_EQ(solo, 0);
}

TEST_F(ViewsTest, ARenameRetitlesTheEditorsOfTheTrack) {
  start(DEMO);
  select_track(1);
  const HWND editor = new_editor_window(KIND_NOTE_EDITOR);
  t::pump();
  std::snprintf(trkinfo[1].name, sizeof trkinfo[1].name, "Walking Bass");
  track_renamed(1);
  t::pump();
  EXPECT_NE(win::get_window_text(editor).find("Walking Bass"), std::string::npos) << win::get_window_text(editor);
}

// ---- the transport bar ----------------------------------------------------------------------

TEST_F(ViewsTest, TheFrameShowsTheWholeBar) {
  start();
  EXPECT_GE(win::get_client_rect(frame_).right, 75 * char_width);
  const std::vector<HWND> buttons = win::get_children(hwnd_transport);
  ASSERT_EQ(buttons.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(win::get_class_name(buttons[static_cast<std::size_t>(i)]), "TransBtnClass");
    const win::RECT r = win::get_client_rect(buttons[static_cast<std::size_t>(i)]);
    EXPECT_EQ(r.right, 60);  // the 800x600 pictures of a 1024 x 768 screen
    EXPECT_EQ(r.bottom, 40);
  }
}

TEST_F(ViewsTest, ButtonsFeedTheTransportKeysAndShowItsState) {
  start(DEMO);
  const std::vector<HWND> buttons = win::get_children(hwnd_transport);
  const auto settle = [&] {
    backend_->advance(portdrv::Nanos::from_ms(20));
    t::pump();
  };
  t::click(buttons[BTN_PLAY]);
  settle();
  EXPECT_TRUE(is_running());
  const TransportButtons& b = transport_button_states();
  EXPECT_TRUE(b[BTN_PLAY].down);
  EXPECT_FALSE(b[BTN_RECORD].enabled);
  EXPECT_TRUE(b[BTN_FAST_FORWARD].enabled);
  EXPECT_EQ(win::get_focus(), frame_) << "the focus goes back to the frame";
  // The gray Record picture: its symbol is drawn in gray.
  const win::COLORREF centre = t::pixel(buttons[BTN_RECORD], 30, 20);
  EXPECT_EQ(centre, win::rgb(128, 128, 128));

  t::click(buttons[BTN_STOP]);
  settle();
  EXPECT_FALSE(is_running());
  EXPECT_TRUE(b[BTN_STOP].down);
  EXPECT_TRUE(b[BTN_RECORD].enabled);
  EXPECT_EQ(t::pixel(buttons[BTN_RECORD], 30, 20), win::rgb(190, 20, 20));

  // Recording: Play and Fast forward gray, the time read-outs red.
  t::click(buttons[BTN_RECORD]);
  settle();
  ASSERT_TRUE(recording);
  EXPECT_TRUE(b[BTN_RECORD].down);
  EXPECT_FALSE(b[BTN_PLAY].enabled);
  EXPECT_FALSE(b[BTN_FAST_FORWARD].enabled);
  EXPECT_TRUE(b[BTN_STOP].enabled && b[BTN_REWIND].enabled);
  redraw_time_readouts();
  int red = 0;
  for (int x = 43 * char_width; x < 63 * char_width; ++x)
    for (int y = 3; y < transport_height - 3; ++y)
      if (t::pixel(hwnd_transport, x, y) == win::rgb(255, 0, 0)) ++red;
  EXPECT_GT(red, 50);
  t::click(buttons[BTN_STOP]);
  settle();
  EXPECT_FALSE(recording);

  // Rewind shows pressed while held and rewinds on release.
  curtime = bar_start(3);
  t::mouse(buttons[BTN_REWIND], win::WM_LBUTTONDOWN, 5, 5, win::MK_LBUTTON);
  EXPECT_TRUE(b[BTN_REWIND].down);
  t::mouse(buttons[BTN_REWIND], win::WM_LBUTTONUP, 5, 5, 0);
  EXPECT_FALSE(b[BTN_REWIND].down);
  EXPECT_EQ(curtime, 0u);
}

TEST_F(ViewsTest, HoldingTheTempoRepeatsAndWraps) {
  start();
  const int x = 72 * char_width, y = 10;
  seqinfo.tempo = 298;
  t::mouse(hwnd_transport, win::WM_LBUTTONDOWN, x, y, win::MK_LBUTTON);
  EXPECT_EQ(seqinfo.tempo, 299);
  clock_->advance(499);
  EXPECT_EQ(seqinfo.tempo, 299);
  clock_->advance(1);
  EXPECT_EQ(seqinfo.tempo, 300);
  clock_->advance(100);
  EXPECT_EQ(seqinfo.tempo, 1) << "past max_tempo";
  clock_->advance(300);
  EXPECT_EQ(seqinfo.tempo, 4);
  t::mouse(hwnd_transport, win::WM_LBUTTONUP, x, y, 0);
  clock_->advance(1000);
  EXPECT_EQ(seqinfo.tempo, 4);
  t::mouse(hwnd_transport, win::WM_RBUTTONDOWN, x, y, win::MK_RBUTTON);
  t::mouse(hwnd_transport, win::WM_RBUTTONUP, x, y, 0);
  EXPECT_EQ(seqinfo.tempo, 3);
}

TEST_F(ViewsTest, PositionAndMeterClicks) {
  start(DEMO);
  const int u = char_width, p = 43 * u + u / 2;
  const auto click = [&](int x, int y, bool right) {
    t::mouse(hwnd_transport, right ? win::WM_RBUTTONDOWN : win::WM_LBUTTONDOWN, x, y,
             right ? win::MK_RBUTTON : win::MK_LBUTTON);
    t::mouse(hwnd_transport, right ? win::WM_RBUTTONUP : win::WM_LBUTTONUP, x, y, 0);
  };
  curtime = 0;
  click(p + u, 10, true);  // measure - 1 at measure 1
  EXPECT_EQ(curtime, 0u);
  click(p + u, 10, false);
  click(p + 9 * u, 10, false);
  click(p + 15 * u, 10, false);
  EXPECT_EQ(time_to_bbt(curtime), (BarBeatTick{2, 2, 1}));

  // The denominator doubles on left clicks, below the split line.
  const int meter_x = 67 * u, below = meter_split(display_class) + 5;
  std::vector<int> units;
  for (int i = 0; i < 6; ++i) {
    click(meter_x, below, false);
    units.push_back(seqinfo.meter_den);
  }
  EXPECT_EQ(units, (std::vector<int>{8, 16, 32, 1, 2, 4}));
  click(meter_x, 2, false);
  EXPECT_EQ(seqinfo.meter_num, 5);
  EXPECT_TRUE(song_changed);

  // While playing the meter stays; the tempo steps.
  press_key('P');
  ASSERT_TRUE(is_running());
  click(meter_x, 2, false);
  EXPECT_EQ(seqinfo.meter_num, 5);
  // The driver plays the song's tempo map; the click moves its start.
  const int bpm = start_tempo();
  click(72 * u, 10, false);
  EXPECT_EQ(start_tempo(), bpm + 1);
  press_key('S');
}

}  // namespace
}  // namespace orv::test

// The faders window in the running program on the virtual backend, driven
// by mouse and keyboard as a user drives it: what a move sends and on which
// output, the page steps it refuses, moves kept in a take, the faders
// following the song, the boxes, scrolling, and a window without a record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editors/faders.h"
#include "engine/getdata.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "platform/window/menu.h"
#include "platform/window/testing.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "shell/settingscmds.h"
#include "song/storage.h"
#include "tests/shell/frame_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;
using Bytes = std::vector<std::uint8_t>;

class FadersTest : public FrameTest {
 protected:
  // The program with two outputs, and its faders window open.
  void open() {
    std::filesystem::create_directories(std::filesystem::path(config_file("portdrv.conf")).parent_path());
    std::ofstream(config_file("portdrv.conf")) << "outputs = 2\n";
    start();
    command(1116);
    for (const WindowEntry& e : window_registry)
      if ((e.flags & KIND_MASK) == KIND_FADERS) faders_ = e.window;
    ASSERT_TRUE(win::is_window(faders_));
    settle();
  }
  HWND fader(int i) const { return win::get_dlg_item(faders_, i); }
  HWND box(int id) const { return win::get_dlg_item(faders_, id); }
  int position(int i) const { return win::get_scroll_pos(fader(i), win::SB_CTL); }
  std::vector<int> positions() const {
    std::vector<int> p;
    for (int i = 0; i < 16; ++i) p.push_back(position(i));
    return p;
  }
  // Lets the driver's thread play what waits, then forgets what went out.
  void settle() {
    backend_->advance(portdrv::Nanos::from_ms(1));
    t::pump();
    backend_->clear_sent();
  }
  // What went out since the last settle, as (output, bytes).
  std::vector<std::pair<int, Bytes>> sent() {
    backend_->advance(portdrv::Nanos::from_ms(1));
    std::vector<std::pair<int, Bytes>> out;
    for (const auto& s : backend_->sent()) out.emplace_back(s.output, s.bytes);
    backend_->clear_sent();
    return out;
  }
  // The current selection's text of a box.
  std::string selected_text(int id) const {
    const HWND b = box(id);
    const auto i = static_cast<win::WPARAM>(win::send_message(b, win::CB_GETCURSEL));
    std::string text(256, '\0');
    const auto n = win::send_message(b, win::CB_GETLBTEXT, i, reinterpret_cast<win::LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max<win::LRESULT>(n, 0)));
    return text;
  }
  HWND faders_;
};

TEST_F(FadersTest, ANewWindowShowsVolumeOnTheFirstPortWithEveryFaderAtTheTop) {
  open();
  EXPECT_EQ(win::get_window_text(faders_), "Faders");
  EXPECT_EQ(registered_flags(faders_), 0x007);
  EXPECT_EQ(selected_text(ID_FADER_CONTROLLER), "VOLUME");
  EXPECT_EQ(win::send_message(box(ID_FADER_CONTROLLER), win::CB_GETCOUNT), 120);
  EXPECT_EQ(selected_text(ID_FADER_PORT), "Orvanta Out 1 Output 1");
  EXPECT_EQ(win::send_message(box(ID_FADER_PORT), win::CB_GETCOUNT), 2);
  EXPECT_EQ(positions(), std::vector<int>(16, 0));
  EXPECT_EQ(win::get_focus(), box(ID_FADER_CONTROLLER));
  // The layout in the window's units: fader i at 4w i + 8w, from 3.5 lines
  // down to 5 lines above the bottom.
  const int w = char_width, lh = line_height;
  const win::RECT client = win::get_client_rect(faders_);
  for (int i : {0, 15}) {
    const win::RECT r = win::get_window_rect(fader(i));
    const win::POINT at = win::screen_to_client(faders_, {r.left, r.top});
    EXPECT_EQ(at.x, 4 * w * i + 8 * w) << i;
    EXPECT_EQ(at.y, 3 * lh + lh / 2) << i;
    EXPECT_EQ(r.bottom - r.top, client.bottom - 5 * lh - lh / 2) << i;
  }
  // Command 1116 again activates the same window.
  command(1116);
  int open_faders = 0;
  for (const WindowEntry& e : window_registry) open_faders += (e.flags & KIND_MASK) == KIND_FADERS;
  EXPECT_EQ(open_faders, 1);
}

TEST_F(FadersTest, AMoveSendsTheControllerOnTheChosenOutputAtOnce) {
  open();
  // The second output, then a click on fader 3's down arrow: 126, and the
  // end of the scroll sends the value once more.
  t::select_item(box(ID_FADER_PORT), 1);
  t::pump();
  EXPECT_TRUE(sent().empty()) << "a change of the port sends nothing";
  t::scroll(fader(2), win::SB_LINEDOWN);
  t::pump();
  EXPECT_EQ(sent(), (std::vector<std::pair<int, Bytes>>{{1, {0xB2, 7, 126}}, {1, {0xB2, 7, 126}}}));
  EXPECT_EQ(position(2), 1);
  // Pan, dragging fader 16 to 64: value 63, as the thumb moves and where it stops.
  t::select_item(box(ID_FADER_CONTROLLER), 10);
  t::pump();
  EXPECT_TRUE(sent().empty());
  t::drag_thumb(fader(15), 64);
  t::pump();
  const auto drag = sent();
  ASSERT_FALSE(drag.empty());
  for (const auto& [output, bytes] : drag) {
    EXPECT_EQ(output, 1);
    EXPECT_EQ(bytes, (Bytes{0xBF, 10, 63}));
  }
  EXPECT_EQ(position(15), 64);
  // While a song plays on the sequencer stream, a move still goes out at once.
  load_track(0, {note_on(0, 60), note_off(9600, 60)}, 19200);
  trkinfo[0].port = 0;
  win::set_focus(hwnd_trksheet);
  t::key('P');
  ASSERT_TRUE(is_running());
  settle();
  t::scroll(fader(0), win::SB_LINEDOWN);
  t::pump();
  EXPECT_EQ(sent(), (std::vector<std::pair<int, Bytes>>{{1, {0xB0, 10, 126}}, {1, {0xB0, 10, 126}}}));
  t::key('S');
}

TEST_F(FadersTest, PageStepsNearTheEndsAreRefused) {
  open();
  struct Case {
    int from;
    int code;
    int to;
  } cases[] = {
      {5, win::SB_PAGEUP, 5},      {10, win::SB_PAGEUP, 0},      {50, win::SB_PAGEUP, 40},
      {120, win::SB_PAGEDOWN, 120}, {117, win::SB_PAGEDOWN, 127}, {0, win::SB_LINEUP, 0},
      {127, win::SB_LINEDOWN, 127}, {60, win::SB_LINEUP, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " code " << c.code);
    t::drag_thumb(fader(4), c.from);
    t::pump();
    settle();
    t::scroll(fader(4), c.code);
    t::pump();
    EXPECT_EQ(position(4), c.to);
    // The step (even one refused) and the end of the scroll both send.
    const auto out = sent();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].second, (Bytes{0xB4, 7, static_cast<std::uint8_t>(127 - c.to)}));
  }
}

TEST_F(FadersTest, TheKeyboardReachesEveryFader) {
  open();
  win::send_message(hwnd_mdi_client, win::WM_MDIACTIVATE, faders_.id);
  t::pump();
  ASSERT_EQ(win::get_focus(), box(ID_FADER_CONTROLLER));
  t::key(win::VK_TAB);
  EXPECT_EQ(win::get_focus(), box(ID_FADER_PORT));
  for (int i = 0; i < 16; ++i) {
    t::key(win::VK_TAB);
    ASSERT_EQ(win::get_focus(), fader(i)) << i;
  }
  t::key(win::VK_TAB);
  EXPECT_EQ(win::get_focus(), box(ID_FADER_CONTROLLER));
  t::key(win::VK_TAB, t::SHIFT);
  EXPECT_EQ(win::get_focus(), fader(15));
  t::key(win::VK_TAB, t::SHIFT);
  ASSERT_EQ(win::get_focus(), fader(14));
  settle();
  t::key(win::VK_DOWN);
  t::key(win::VK_DOWN);
  t::key(win::VK_NEXT);
  t::pump();
  EXPECT_EQ(position(14), 12);
  t::key(win::VK_UP);
  t::key(win::VK_PRIOR);
  t::pump();
  EXPECT_EQ(position(14), 1);
  const auto out = sent();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().second, (Bytes{0xBE, 7, 126}));
  // The transport keys work on a fader.
  t::key('P');
  EXPECT_TRUE(is_running());
  t::key('S');
  EXPECT_FALSE(is_running());
}

TEST_F(FadersTest, MovesWhileRecordingLandInTheRecordTrack) {
  open();
  select_only_track(3);
  trkinfo[3].chan = 0;
  win::set_focus(hwnd_trksheet);
  t::key('R');
  ASSERT_TRUE(recording);
  backend_->advance(portdrv::Nanos::from_ms(500));  // a beat at 120
  t::pump();
  t::scroll(fader(1), win::SB_LINEDOWN);
  t::pump();
  t::script_replies({win::IDYES});  // "Save recording?"
  t::key('S');
  t::pump();
  ASSERT_FALSE(recording);
  std::vector<EVENT> kept;
  for (const EVENT& e : patinfo[3].events)
    if (e.is_controller()) kept.push_back(e);
  // The move and the end of its scroll, where the driver was.
  ASSERT_EQ(kept.size(), 2u);
  for (const EVENT& e : kept) {
    EXPECT_EQ(e.status, 0xB1);
    EXPECT_EQ(e.controller(), 7);
    EXPECT_EQ(e.data2, 126);
    EXPECT_GE(e.time, 460u);
    EXPECT_LE(e.time, 480u);
  }
}

TEST_F(FadersTest, TheFadersFollowTheSongOnRebuildAndLocate) {
  open();
  t::select_item(box(ID_FADER_CONTROLLER), 10);  // pan
  t::pump();
  // Track 1 forces channel 3 with pan 64; its own events say channel 3 too.
  trkinfo[0].chan = 3;
  trkinfo[0].pan = 64;
  load_track(0, {controller(0, 10, 20, 9), controller(960, 10, 30, 0)}, 3840);
  // Track 2 plays its events' own channels.
  trkinfo[1].chan = 0;
  load_track(1, {controller(100, 10, 100, 4), controller(200, 7, 1, 5), controller(2000, 10, 110, 4)}, 3840);
  // A muted track and a track on the other port never move a fader.
  trkinfo[2].chan = 0;
  load_track(2, {controller(0, 10, 1, 6)}, 3840);
  trkinfo[2].trkstatus = TRK_MUTE;
  trkinfo[3].chan = 8;
  trkinfo[3].pan = 5;
  trkinfo[3].port = 1;
  load_track(3, {controller(0, 10, 1, 7)}, 3840);

  // Rebuild at 500: track 1's pan, then its event at 0 (on channel 3, as
  // the track forces it); track 2's event at 100 on channel 5.
  curtime = 500;
  notify_stream_rebuilt();
  t::pump();
  std::vector<int> expected(16, 0);
  expected[2] = 127 - 20;
  expected[4] = 127 - 100;
  EXPECT_EQ(positions(), expected);
  // On to 1000: only what was passed, track 1's event at 960.
  curtime = 1000;
  last_active = 3;
  notify_located();
  t::pump();
  expected[2] = 127 - 30;
  EXPECT_EQ(positions(), expected);
  // A locate backwards changes nothing; on again past 2000 it moves.
  curtime = 50;
  notify_located();
  t::pump();
  EXPECT_EQ(positions(), expected);
  curtime = 2500;
  notify_located();
  t::pump();
  expected[4] = 127 - 110;
  EXPECT_EQ(positions(), expected);
  // A rebuild at 0 takes the settings and nothing from the events.
  curtime = 0;
  notify_stream_rebuilt();
  t::pump();
  expected[2] = 127 - 64;
  EXPECT_EQ(positions(), expected);
  // Volume: the track's vol (value + 1) for its channel.
  t::select_item(box(ID_FADER_CONTROLLER), 7);
  t::pump();
  trkinfo[0].vol = 101;
  notify_stream_rebuilt();
  t::pump();
  expected[2] = 128 - 101;
  EXPECT_EQ(positions(), expected);
  EXPECT_TRUE(sent().empty()) << "following the song sends nothing";
}

TEST_F(FadersTest, ARestoredLayoutOpensTheFadersAsNew) {
  open();
  t::scroll(fader(0), win::SB_PAGEDOWN);
  t::pump();
  const std::string path = scratch_ + "/FADERS.LAY";
  ASSERT_TRUE(save_layout(frame_, path));
  ASSERT_TRUE(restore_layout(frame_, hwnd_mdi_client, path));
  t::pump();
  std::vector<HWND> open;
  for (const WindowEntry& e : window_registry)
    if (win::is_window(e.window)) open.push_back(e.window);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_NE(open[0], faders_);
  faders_ = open[0];
  EXPECT_EQ(win::get_class_name(faders_), "Faders");
  EXPECT_EQ(selected_text(ID_FADER_CONTROLLER), "VOLUME");
  EXPECT_EQ(positions(), std::vector<int>(16, 0));
}

TEST_F(FadersTest, TheLayoutScrollsSidewaysInANarrowWindow) {
  open();
  // A client between a quarter and a third of the layout's width, so that
  // three page steps reach its end.
  win::move_window(faders_, 0, 0, 22 * char_width + 20, 400);
  t::pump();
  const int cw = win::get_client_rect(faders_).right;
  const int m = 77 * char_width - cw;
  ASSERT_GT(m, 2 * cw);
  ASSERT_LE(m, 3 * cw);
  int lo = 0, hi = 0;
  win::get_scroll_range(faders_, win::SB_HORZ, &lo, &hi);
  EXPECT_EQ(hi, m);
  const auto x_of = [&](HWND h) {
    const win::RECT r = win::get_window_rect(h);
    return win::screen_to_client(faders_, {r.left, r.top}).x;
  };
  struct Step {
    int code;
    int thumb;
    int hpos;
  } steps[] = {
      {win::SB_LINERIGHT, 0, 10},     {win::SB_LINERIGHT, 0, 20},  {win::SB_LINELEFT, 0, 10},
      {win::SB_LINELEFT, 0, 0},       {win::SB_LINELEFT, 0, 0},    {win::SB_PAGERIGHT, 0, cw},
      {win::SB_PAGERIGHT, 0, 2 * cw}, {win::SB_PAGERIGHT, 0, m},   {win::SB_LINERIGHT, 0, m},
      {win::SB_PAGELEFT, 0, m - cw},  {win::SB_THUMBPOSITION, 33, 33}, {win::SB_PAGELEFT, 0, 0},
      {win::SB_ENDSCROLL, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "code " << s.code);
    win::send_message(faders_, win::WM_HSCROLL, win::make_long(static_cast<std::uint32_t>(s.code), static_cast<std::uint32_t>(s.thumb)));
    t::pump();
    EXPECT_EQ(x_of(fader(0)), 8 * char_width - s.hpos);
    EXPECT_EQ(x_of(box(ID_FADER_CONTROLLER)), char_width - s.hpos);
    EXPECT_EQ(win::get_scroll_pos(faders_, win::SB_HORZ), s.hpos);
  }
}

TEST_F(FadersTest, ActivationGreysTheZoomItemsAndAMoveClosesTheLists) {
  open();
  win::send_message(hwnd_mdi_client, win::WM_MDIACTIVATE, hwnd_trksheet.id);
  t::pump();
  const win::HMENU menu = win::get_menu(frame_);
  win::enable_menu_item(menu, 309, win::MF_BYCOMMAND | win::MF_ENABLED);
  win::send_message(hwnd_mdi_client, win::WM_MDIACTIVATE, faders_.id);
  t::pump();
  EXPECT_TRUE(win::get_menu_state(menu, 309, win::MF_BYCOMMAND) & win::MF_GRAYED);
  EXPECT_TRUE(win::get_menu_state(menu, 310, win::MF_BYCOMMAND) & win::MF_GRAYED);
  EXPECT_EQ(keyboard_window, faders_);
  EXPECT_EQ(win::get_focus(), box(ID_FADER_CONTROLLER));
  win::send_message(box(ID_FADER_PORT), win::CB_SHOWDROPDOWN, 1);
  ASSERT_TRUE(win::send_message(box(ID_FADER_PORT), win::CB_GETDROPPEDSTATE));
  win::move_window(faders_, 30, 40, 500, 400);
  t::pump();
  EXPECT_FALSE(win::send_message(box(ID_FADER_PORT), win::CB_GETDROPPEDSTATE));
}

TEST_F(FadersTest, AWindowWithoutItsRecordShowsNothing) {
  start();
  refuse_next_fader_record();
  command(1116);
  HWND bare;
  for (const WindowEntry& e : window_registry)
    if ((e.flags & KIND_MASK) == KIND_FADERS) bare = e.window;
  ASSERT_TRUE(win::is_window(bare));
  EXPECT_TRUE(win::get_children(bare).empty());
  curtime = 100;
  notify_stream_rebuilt();
  notify_located();
  win::send_message(bare, win::WM_VSCROLL, win::SB_LINEDOWN);
  win::send_message(bare, win::WM_HSCROLL, win::SB_PAGERIGHT);
  win::move_window(bare, 10, 10, 300, 300);
  t::pump();
  EXPECT_EQ(win::testing::pixel(bare, 100, 100), win::rgb(255, 255, 255));
  win::send_message(hwnd_mdi_client, win::WM_MDIDESTROY, bare.id);
  t::pump();
  EXPECT_EQ(registered_flags(bare), 0);
  // The next one has its record again.
  command(1116);
  for (const WindowEntry& e : window_registry)
    if ((e.flags & KIND_MASK) == KIND_FADERS) bare = e.window;
  EXPECT_EQ(win::get_children(bare).size(), 18u);
}

}  // namespace
}  // namespace orv::test

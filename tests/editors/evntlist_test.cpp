// The event list window in the running program, on the virtual backend
// with the test clock: opened with F12, driven by keys and the mouse as a
// user does, read back through the song, the window's lines and its
// backing image.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "edit/region.h"
#include "edit/undo.h"
#include "editors/evntlist.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "files/loadfile.h"
#include "platform/window/dialog.h"
#include "platform/window/draw.h"
#include "platform/window/testing.h"
#include "shell/messages.h"
#include "shell/screen.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "song/timebase.h"
#include "tests/shell/frame_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

constexpr ticks_t kBeat = 480;
constexpr ticks_t kBar = 4 * kBeat;

class EventListWindow : public FrameTest {
 protected:
  // Track 2 (index 1), current: a note, a controller, a note without its
  // note-off in the middle, and controllers every beat up to bar 9.
  void start_with_song() {
    start();
    make_song();
  }
  static void make_song() {
    std::vector<EVENT> events{note_on(0, 60, 100), controller(0, 7, 90), note_off(480, 60)};
    for (ticks_t t = kBeat; t < 8 * kBar; t += kBeat) events.push_back(controller(t, 10, static_cast<int>(t / kBeat)));
    events.push_back(end_marker(8 * kBar));
    patinfo[1].events = events;
    std::strcpy(trkinfo[1].name, "Bass");
    select_only_track(1);
    curtime = 0;
    set_play_indices();
    song_changed = false;
  }

  // F12, as the frame's accelerators take it, on a window `rows` lines high.
  HWND open_list(int rows = 8, int width = 1000) {
    t::mouse(frame_, win::WM_MOUSEMOVE, 0, 0, 0);  // no Shift or Ctrl held
    win::MSG msg;
    msg.hwnd = hwnd_trksheet;
    msg.message = win::WM_KEYDOWN;
    msg.wparam = win::VK_F12;
    EXPECT_TRUE(win::translate_accelerator(frame_, frame_accel, msg));
    t::pump();
    HWND list;
    for (const WindowEntry& e : window_registry)
      if (e.flags == 0x305) list = e.window;
    EXPECT_TRUE(event_list_lines(list));
    size_to(list, rows, width);
    return list;
  }
  static void size_to(HWND list, int rows, int width = 1000) {
    // The width first: it decides whether the sideways scroll bar takes
    // some of the height.
    const win::RECT before = win::get_window_rect(list);
    win::move_window(list, 0, 0, width, before.bottom - before.top);
    t::pump();
    const win::RECT outer = win::get_window_rect(list);
    const int frame = (outer.bottom - outer.top) - win::get_client_rect(list).bottom;
    win::move_window(list, 0, 0, width, frame + line_height / 2 + line_height + rows * line_height);
    t::pump();
  }
  static const EVLISTWIN& lines(HWND list) { return *event_list_lines(list); }
  static std::vector<std::uint32_t> shown(HWND list) {
    const EVLISTWIN& w = lines(list);
    return {w.row_event.begin(), w.row_event.begin() + std::min(w.end_row + 1, w.rows)};
  }

  static void key(HWND list, int vk) {
    win::set_focus(list);
    t::key(vk);
    t::pump();
  }
  static int line_top(int row) { return (row + 1) * line_height + line_height / 2; }
  static void mouse(HWND list, win::UINT msg, int row) {
    t::mouse(list, msg, 3 * char_width, line_top(row) + line_height / 2);
    t::mouse(list, msg == win::WM_RBUTTONDOWN ? win::WM_RBUTTONUP : win::WM_LBUTTONUP, 3 * char_width,
             line_top(row) + line_height / 2);
    t::pump();
  }

  // The pixels of a line past its marker cell., where its Data 2 cell holds no text.
  static win::COLORREF background(HWND list, int row) {
    return t::pixel(list, COL_DURATION * char_width - 2, line_top(row) + 1);
  }
  // Pixels of the marker cell that differ from its corner.
  static int marker_pixels(HWND list, int row) {
    const win::COLORREF corner = t::pixel(list, 0, line_top(row));
    int n = 0;
    for (int x = 0; x < char_width; ++x)
      for (int y = 0; y < line_height; ++y) n += t::pixel(list, x, line_top(row) + y) != corner;
    return n;
  }
  // The pixels of a line past its marker cell.
  static std::vector<win::COLORREF> strip(HWND list, int row) {
    std::vector<win::COLORREF> out;
    for (int y = 0; y < line_height; ++y)
      for (int x = char_width; x < 40 * char_width; x += 2) out.push_back(t::pixel(list, x, line_top(row) + y));
    return out;
  }
  // The kind Insert's "Event Type" is to take.
  void choose_type(int button) {
    on("EVENTTYPE", [button](HWND dlg) {
      click(dlg, button);
      click(dlg, win::IDOK);
    });
  }
  void play() {
    transport_key(TransportKey::Play);
    t::pump();
    ASSERT_TRUE(is_running());
  }
  void stop() {
    transport_key(TransportKey::Stop);
    t::pump();
  }
};

TEST_F(EventListWindow, F12OpensTheListOnTheCurrentTrackFromTheSongPosition) {
  start_with_song();
  curtime = kBar;
  set_play_indices();
  const HWND list = open_list(6);
  EXPECT_EQ(win::get_class_name(list), "EvList");
  EXPECT_EQ(win::get_window_text(list), "Event List : Trk 2  : Bass");
  EXPECT_EQ(keyboard_window, list);
  EXPECT_EQ(win::get_focus(), list);
  EXPECT_TRUE(greyed(309)) << "the list does not zoom";
  const EVLISTWIN& w = lines(list);
  EXPECT_EQ(w.track, 1);
  EXPECT_EQ(w.rows, 6);
  // Bar 2 starts with the controller of beat 4, index 3 + 3.
  EXPECT_EQ(shown(list), (std::vector<std::uint32_t>{6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(w.end_row, 6);

  // White on black with no region marked, the marker on the first line only.
  EXPECT_EQ(background(list, 0), win::rgb(0, 0, 0));
  EXPECT_GT(marker_pixels(list, 0), 0);
  EXPECT_EQ(marker_pixels(list, 1), 0);
  EXPECT_EQ(t::pixel(list, 2, line_height / 2 + 1), win::rgb(255, 255, 255)) << "the header";
  // Outside a marked region: the controller's dark red on white.
  add_region(0, kBar - 1);
  win::send_message(list, win::WM_COMMAND, CMD_REDRAW, win::make_lparam(-1, 0));
  t::pump();
  EXPECT_EQ(background(list, 0), win::rgb(255, 255, 255));
  bool red = false;
  for (int x = char_width; x < 40 * char_width && !red; ++x)
    for (int y = 0; y < line_height && !red; ++y) red = t::pixel(list, x, line_top(0) + y) == win::rgb(128, 0, 0);
  EXPECT_TRUE(red);
  clear_regions();

  // Another track follows when the frame says so; renaming retitles.
  win::send_message(list, win::WM_COMMAND, CMD_FOLLOW_TRACK, 0);
  t::pump();
  EXPECT_EQ(lines(list).track, 0);
  EXPECT_EQ(shown(list), std::vector<std::uint32_t>{0});
  std::strcpy(trkinfo[0].name, "Lead");
  win::send_message(list, win::WM_COMMAND, CMD_TRACK_RENAMED, 1);
  EXPECT_EQ(win::get_window_text(list), "Event List : Trk 1 ");
  win::send_message(list, win::WM_COMMAND, CMD_TRACK_RENAMED, 0);
  EXPECT_EQ(win::get_window_text(list), "Event List : Trk 1  : Lead");
}

TEST_F(EventListWindow, KeysStepTheSelectionAuditionAndScrollAtTheLastLine) {
  start_with_song();
  const HWND list = open_list(4);
  ASSERT_EQ(shown(list), (std::vector<std::uint32_t>{0, 1, 3, 4}));
  key(list, win::VK_DOWN);
  EXPECT_EQ(lines(list).sel_row, 1);
  EXPECT_EQ(curevent[1], 1u) << "the second event at tick 0";
  EXPECT_GT(marker_pixels(list, 1), 0);
  EXPECT_EQ(marker_pixels(list, 0), 0);
  key(list, win::VK_DOWN);
  key(list, win::VK_DOWN);
  EXPECT_EQ(curtime, 2 * kBeat);

  // At the last line the picture moves up a line and the new line comes in.
  const std::vector<win::COLORREF> last = strip(list, 3);
  key(list, win::VK_DOWN);
  EXPECT_EQ(shown(list), (std::vector<std::uint32_t>{1, 3, 4, 5}));
  EXPECT_EQ(lines(list).sel_row, 3);
  EXPECT_EQ(curtime, 3 * kBeat);
  EXPECT_EQ(strip(list, 2), last) << "the former last line, a line higher";
  EXPECT_EQ(marker_pixels(list, 2), 0);
  EXPECT_GT(marker_pixels(list, 3), 0);

  // Up at the first line goes back to the event before; at the track's
  // first event it stays. The note is auditioned on the way.
  backend_->clear_sent();
  for (int i = 0; i < 6; ++i) key(list, win::VK_UP);
  EXPECT_EQ(shown(list), (std::vector<std::uint32_t>{0, 1, 3, 4}));
  EXPECT_EQ(lines(list).sel_row, 0);
  EXPECT_EQ(curtime, 0u);
  backend_->advance(portdrv::Nanos::from_ms(1));
  bool heard = false;
  for (const auto& s : backend_->sent()) heard = heard || s.bytes == std::vector<std::uint8_t>{0x90, 60, 100};
  EXPECT_TRUE(heard);
  EXPECT_EQ(win::get_scroll_pos(list, win::SB_VERT), 0);
}

TEST_F(EventListWindow, FewerThanThreeLinesAreDrawnAgainWhole) {
  start_with_song();
  const HWND list = open_list(4);
  // Lower than the window may be made by the mouse, as a layout may size it.
  win::send_message(list, win::WM_SIZE, win::SIZE_RESTORED,
                    win::make_lparam(1000, line_height / 2 + line_height + 2 * line_height));
  t::pump();
  ASSERT_EQ(lines(list).rows, 2);
  key(list, win::VK_DOWN);
  key(list, win::VK_DOWN);
  EXPECT_EQ(shown(list), (std::vector<std::uint32_t>{1, 3}));
  EXPECT_GT(marker_pixels(list, 1), 0);
  EXPECT_EQ(marker_pixels(list, 0), 0);
}

TEST_F(EventListWindow, TheMouseSelectsAndEditsTheKeysWaitForTheTransport) {
  start_with_song();
  load_track(1, {controller(0, 7, 90), controller(kBeat, 10, 1)}, kBar);
  const HWND list = open_list(6);
  win::send_message(list, win::WM_COMMAND, CMD_REDRAW, win::make_lparam(1, 0));
  t::pump();
  mouse(list, win::WM_LBUTTONDOWN, 1);
  EXPECT_EQ(lines(list).sel_row, 1);
  EXPECT_EQ(curtime, kBeat);
  // On and below the end marker's line a press does nothing.
  mouse(list, win::WM_LBUTTONDOWN, 2);
  mouse(list, win::WM_LBUTTONDOWN, 5);
  EXPECT_EQ(lines(list).sel_row, 1);

  // While the transport runs, keys and the scroll bar do nothing but the
  // transport's own; a click still selects and a right click still edits.
  play();
  key(list, win::VK_UP);
  key(list, win::VK_DELETE);
  key(list, win::VK_INSERT);
  win::send_message(list, win::WM_VSCROLL, win::SB_LINEUP);
  EXPECT_EQ(lines(list).sel_row, 1);
  EXPECT_EQ(patinfo[1].num_events(), 3u);
  mouse(list, win::WM_LBUTTONDOWN, 0);
  EXPECT_EQ(lines(list).sel_row, 0);
  on("CONTCHANGE", [](HWND dlg) {
    EXPECT_EQ(win::get_dlg_item_text(dlg, 383), "PAN");
    click(dlg, win::IDCANCEL);
  });
  mouse(list, win::WM_RBUTTONDOWN, 1);
  key(list, 'S');
  EXPECT_FALSE(is_running());
}

TEST_F(EventListWindow, FollowingMovesTheMarkerOrStartsTheLinesAgain) {
  start_with_song();
  const HWND list = open_list(4);
  curtime = 2 * kBeat;
  set_play_indices();
  win::send_message(list, win::WM_COMMAND, CMD_POSITION_CHANGED, -1);
  EXPECT_EQ(lines(list).sel_row, 3);
  EXPECT_GT(marker_pixels(list, 3), 0);
  EXPECT_EQ(marker_pixels(list, 0), 0);
  // Another track's news is not this list's.
  curtime = 5 * kBar;
  set_play_indices();
  win::send_message(list, win::WM_COMMAND, CMD_POSITION_CHANGED, 4);
  EXPECT_EQ(lines(list).sel_row, 3);
  win::send_message(list, win::WM_COMMAND, CMD_POSITION_CHANGED, 1);
  EXPECT_EQ(lines(list).sel_row, 0);
  EXPECT_EQ(patinfo[1].events[lines(list).row_event[0]].time, 5 * kBar);
  // Not while the transport runs.
  play();
  curtime = 0;
  set_play_indices();
  win::send_message(list, win::WM_COMMAND, CMD_POSITION_CHANGED, -1);
  EXPECT_EQ(patinfo[1].events[lines(list).row_event[0]].time, 5 * kBar);
  stop();
}

TEST_F(EventListWindow, PagesTheThumbAndHomeMoveTheSongPosition) {
  start_with_song();
  patinfo[1].events.back().time = 100 * kBar;
  const HWND list = open_list(4);
  int lo = -1, hi = -1;
  win::get_scroll_range(list, win::SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 100) << "bars of 4/4 are units of four quarter notes";
  key(list, win::VK_NEXT);
  EXPECT_EQ(curtime, kBar);
  EXPECT_EQ(shown(list).front(), 6u);
  key(list, win::VK_NEXT);
  key(list, win::VK_PRIOR);
  EXPECT_EQ(curtime, kBar);
  key(list, win::VK_DOWN);
  win::send_message(list, win::WM_VSCROLL, win::SB_PAGEDOWN);
  EXPECT_EQ(curtime, 2 * kBar);
  EXPECT_EQ(lines(list).sel_row, 0);
  EXPECT_EQ(curevent[1], 10u);
  for (int i = 0; i < 3; ++i) win::send_message(list, win::WM_VSCROLL, win::SB_PAGEUP);
  EXPECT_EQ(curtime, 0u) << "not before bar 1";
  EXPECT_EQ(shown(list).front(), 0u);

  // The thumb at 40: 40 x 4 x 480.
  win::send_message(list, win::WM_VSCROLL, win::make_long(win::SB_THUMBPOSITION, 40));
  t::pump();
  EXPECT_EQ(curtime, 76800u);
  EXPECT_EQ(shown(list), std::vector<std::uint32_t>{34});

  // Home rewinds; the list follows once the driver has moved, also after
  // a selection of its own.
  win::send_message(list, win::WM_VSCROLL, win::make_long(win::SB_THUMBPOSITION, 1));
  t::pump();
  key(list, win::VK_DOWN);
  key(list, win::VK_END);
  EXPECT_EQ(curtime, kBar + kBeat);
  key(list, win::VK_HOME);
  clock_->advance(100);
  t::pump();
  EXPECT_EQ(curtime, 0u);
  EXPECT_EQ(shown(list).front(), 0u);
  EXPECT_EQ(lines(list).sel_row, 0);
}

TEST_F(EventListWindow, EnterEditsInPlaceAndTheTrackIsSortedAgain) {
  start_with_song();
  const HWND list = open_list(4);
  key(list, win::VK_DOWN);  // the volume controller at 1:01:000
  on("CONTCHANGE", [](HWND dlg) {
    EXPECT_EQ(win::get_dlg_item_text(dlg, 383), "VOLUME");
    type_into(dlg, 383, "expression cont.");
    type_into(dlg, 100, "77");
    type_into(dlg, 132, "2");
    type_into(dlg, 133, "10");
    click(dlg, win::IDOK);
  });
  key(list, win::VK_RETURN);
  EXPECT_EQ(patinfo[1].events[2], controller(kBeat, 10, 1));
  EXPECT_EQ(patinfo[1].events[3], controller(kBeat + 10, 11, 77)) << "sorted after the pan of beat 2";
  EXPECT_TRUE(song_changed);
  EXPECT_FALSE(undo_available()) << "dialog edits take no undo point";
  // The list starts again from its curevent, past the note-off there now.
  EXPECT_EQ(shown(list), (std::vector<std::uint32_t>{2, 3, 4, 5}));
  curtime = 0;
  set_play_indices();
  win::send_message(list, win::WM_COMMAND, CMD_POSITION_CHANGED, -1);

  // Note: the note and its note-off replaced; a double click opens it.
  on("NOTE", [](HWND dlg) {
    type_into(dlg, 229, "d3");
    click(dlg, win::IDOK);
  });
  mouse(list, win::WM_LBUTTONDBLCLK, 0);
  EXPECT_EQ(patinfo[1].events[0], note_on(0, 62, 100));
  EXPECT_EQ(patinfo[1].events[1], note_off(480, 62));
  // Cancel changes nothing.
  song_changed = false;
  const std::vector<EVENT> before = patinfo[1].events;
  on("NOTE", [](HWND dlg) {
    type_into(dlg, 229, "e3");
    click(dlg, win::IDCANCEL);
  });
  key(list, win::VK_RETURN);
  EXPECT_EQ(patinfo[1].events, before);
  EXPECT_FALSE(song_changed);
}

TEST_F(EventListWindow, InsertOffersEveryKindWithItsTemplateAtTheSongPosition) {
  start_with_song();
  load_track(1, {}, 0);
  const HWND list = open_list(4);
  curtime = kBar + 7;
  struct Case {
    int button;
    const char* dialog;
    std::vector<std::pair<int, std::string>> shown;
    EVENT inserted;
  };
  const Case cases[] = {
      {431, "CHANAFTTOUCH", {{100, "0"}}, make_event(0xD0, kBar + 7, 0)},
      {432, "KEYAFTTOUCH", {{229, "C3"}, {365, "64"}}, make_event(0xA0, kBar + 7, 60, 64)},
      {433, "PITCHBEND", {{100, "0"}}, make_event(0xE0, kBar + 7, 0, 64)},
      {434, "CONTCHANGE", {{383, "BANK SELECT"}, {100, "0"}}, make_event(0xB0, kBar + 7, 0, 0)},
      {435, "PROGCHANGE", {{100, "0"}}, make_event(0xC0, kBar + 7, 0)},
  };
  int previous = 0;  // what another test chose last is kept too
  for (const Case& c : cases) {
    on("EVENTTYPE", [&](HWND dlg) {
      if (previous) {
        EXPECT_TRUE(button_checked(dlg, previous)) << "the last choice is kept";
      }
      click(dlg, c.button);
      click(dlg, win::IDOK);
    });
    on(c.dialog, [&](HWND dlg) {
      for (const auto& [id, text] : c.shown) EXPECT_EQ(win::get_dlg_item_text(dlg, id), text) << c.dialog;
      EXPECT_EQ(win::get_dlg_item_text(dlg, 132), "1");
      EXPECT_EQ(win::get_dlg_item_text(dlg, 133), "7");
      EXPECT_EQ(win::get_dlg_item_text(dlg, 210), "1");
      click(dlg, win::IDOK);
    });
    key(list, win::VK_INSERT);
    EXPECT_EQ(patinfo[1].events.front(), c.inserted) << c.dialog;
    previous = c.button;
    load_track(1, {}, 0);
  }
  EXPECT_FALSE(undo_available()) << "only a note takes an undo point";

  // A note: undo "Insert"; its note-off a quarter note later.
  choose_type(430);
  on("NOTE", [](HWND dlg) {
    EXPECT_EQ(win::get_dlg_item_text(dlg, 229), "C3");
    EXPECT_EQ(win::get_dlg_item_text(dlg, 197), "64");
    EXPECT_EQ(win::get_dlg_item_text(dlg, 361), "1");
    click(dlg, win::IDOK);
  });
  key(list, win::VK_INSERT);
  EXPECT_EQ(track_events(1), (std::vector<EVENT>{note_on(kBar + 7, 60, 64), note_off(kBar + 7 + kBeat, 60),
                                                 end_marker(2 * kBar)}));
  EXPECT_EQ(undo_menu_name(), "Insert");

  // System exclusive: a fresh block, freed again on Cancel.
  choose_type(436);
  on("SYSEXEDIT", [](HWND dlg) {
    EXPECT_GE(sysex_blocks_in_use(), 1u);
    click(dlg, win::IDCANCEL);
  });
  key(list, win::VK_INSERT);
  EXPECT_EQ(sysex_blocks_in_use(), 0u);
  EXPECT_EQ(patinfo[1].num_events(), 3u);
  on("EVENTTYPE", [](HWND dlg) {
    EXPECT_TRUE(button_checked(dlg, 436));
    click(dlg, win::IDOK);
  });
  on("SYSEXEDIT", [](HWND dlg) { click(dlg, win::IDOK); });
  key(list, win::VK_INSERT);
  EXPECT_EQ(patinfo[1].events.front().status, SYSEX);
  EXPECT_EQ(patinfo[1].num_events(), 4u);
  // Cancel in the type dialog inserts nothing.
  on("EVENTTYPE", [](HWND dlg) { click(dlg, win::IDCANCEL); });
  key(list, win::VK_INSERT);
  EXPECT_EQ(patinfo[1].num_events(), 4u);
}

TEST_F(EventListWindow, ABadControllerNameIsRefusedAndNothingIsInserted) {
  start_with_song();
  const HWND list = open_list(4);
  choose_type(434);
  on("CONTCHANGE", [](HWND dlg) {
    type_into(dlg, 383, "VOL");
    click(dlg, win::IDOK);
  });
  key(list, win::VK_INSERT);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Bad controller name."});
  EXPECT_EQ(patinfo[1].num_events(), 35u);
}

TEST_F(EventListWindow, DeleteAndInsertAndASaveStoresJustThat) {
  const std::string song = scratch_ + "/TEST.SNG";
  make_song();
  ASSERT_TRUE(save_song_file(song));
  start(song);
  select_only_track(1);
  std::vector<EVENT> expected = patinfo[1].events;
  expected.erase(expected.begin() + 2);  // the note-off
  expected.erase(expected.begin());      // the note

  const HWND list = open_list(4);
  key(list, win::VK_DELETE);
  EXPECT_EQ(track_events(1), expected);
  EXPECT_EQ(undo_menu_name(), "Delete");
  EXPECT_TRUE(song_changed);
  EXPECT_EQ(curtime, 0u) << "the controller now at index 0";
  EXPECT_EQ(shown(list), (std::vector<std::uint32_t>{0, 1, 2, 3}));

  // The end marker's line deletes nothing.
  key(list, win::VK_NEXT);
  for (int i = 0; i < 8 * 4; ++i) key(list, win::VK_DOWN);
  ASSERT_TRUE(patinfo[1].events[lines(list).row_event[lines(list).sel_row]].is_end());
  discard_undo();
  key(list, win::VK_DELETE);
  EXPECT_EQ(track_events(1), expected);
  EXPECT_TRUE(undo_available());

  // A program change inserted at the end marker's time, before it.
  choose_type(435);
  on("PROGCHANGE", [](HWND dlg) {
    type_into(dlg, 100, "33");
    click(dlg, win::IDOK);
  });
  key(list, win::VK_INSERT);
  expected.insert(expected.end() - 1, make_event(0xC0, 8 * kBar, 33));
  EXPECT_EQ(track_events(1), expected);

  command(102);  // File Save
  EXPECT_FALSE(song_changed);
  std::array<std::vector<EVENT>, MAXTRACKS> saved;
  for (int k = 0; k < MAXTRACKS; ++k) saved[k] = patinfo[k].events;
  song_reset();
  ASSERT_TRUE(load_song_file(song));
  for (int k = 0; k < MAXTRACKS; ++k) EXPECT_EQ(track_events(k), saved[k]) << k;
  EXPECT_EQ(track_events(1), expected);
}

TEST_F(EventListWindow, TheLinesScrollSideways) {
  start_with_song();
  const HWND list = open_list(4, 500);
  const int range = EVLIST_LINE_COLUMNS * char_width - win::get_client_rect(list).right;
  ASSERT_GT(range, 20);
  int lo = -1, hi = -1;
  win::get_scroll_range(list, win::SB_HORZ, &lo, &hi);
  EXPECT_EQ(hi, range);
  const win::COLORREF at_12 = t::pixel(list, 12, line_top(0) + line_height / 2);
  win::send_message(list, win::WM_HSCROLL, win::SB_LINERIGHT);
  EXPECT_EQ(lines(list).hpos, 10);
  EXPECT_EQ(t::pixel(list, 2, line_top(0) + line_height / 2), at_12) << "the picture moved 10 pixels";
  win::send_message(list, win::WM_HSCROLL, win::SB_PAGERIGHT);
  win::send_message(list, win::WM_HSCROLL, win::SB_PAGERIGHT);
  EXPECT_EQ(lines(list).hpos, range);
  win::send_message(list, win::WM_HSCROLL, win::SB_LINELEFT);
  EXPECT_EQ(lines(list).hpos, range - 10);
  win::send_message(list, win::WM_HSCROLL, win::SB_PAGELEFT);
  win::send_message(list, win::WM_HSCROLL, win::SB_PAGELEFT);
  EXPECT_EQ(lines(list).hpos, 0);
  win::send_message(list, win::WM_HSCROLL, win::make_long(win::SB_THUMBPOSITION, 33));
  EXPECT_EQ(lines(list).hpos, 33);
  t::pump();
  // A new size starts from the left again.
  size_to(list, 5, 500);
  EXPECT_EQ(lines(list).hpos, 0);
}

TEST_F(EventListWindow, AWindowDestroyedWhileItWorksSaysSoAndFreesItsRecordAfterwards) {
  start_with_song();
  const HWND list = open_list(4);
  on("NOTE", [list](HWND dlg) {
    win::send_message(hwnd_mdi_client, win::WM_MDIDESTROY, list.id);
    click(dlg, win::IDCANCEL);
  });
  key(list, win::VK_RETURN);
  EXPECT_FALSE(win::is_window(list));
  EXPECT_EQ(registered_flags(list), 0);
  ASSERT_EQ(t::message_boxes().size(), 1u);
  EXPECT_EQ(t::message_boxes()[0].caption, "Orvanta Internal Error");
  EXPECT_NE(t::message_boxes()[0].text.find("evntlist"), std::string::npos);
  EXPECT_NE(t::message_boxes()[0].text.find("447"), std::string::npos);
  // Closed the ordinary way, a list says nothing.
  const HWND other = open_list(4);
  win::send_message(hwnd_mdi_client, win::WM_MDIDESTROY, other.id);
  t::pump();
  EXPECT_EQ(t::message_boxes().size(), 1u);
}

}  // namespace
}  // namespace orv::test

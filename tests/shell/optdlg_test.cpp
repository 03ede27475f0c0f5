// The Options and Goto menus' small dialogs, reached through the frame's
// commands with the program running on the virtual backend.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/port.h"
#include "platform/window/dialog.h"
#include "shell/redraw.h"
#include "song/conduct.h"
#include "song/host.h"
#include "song/smpte.h"
#include "song/timebase.h"
#include "tests/shell/frame_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

class OptionsDialogs : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    start();
    // Count the views' redraws instead of doing them.
    install_redraw_handler([this](int track) { redraws_.push_back(track); });
  }

  // Runs `command` with its dialog driven by `act` and then OK.
  void confirm(int command_id, const std::string& name, const std::function<void(HWND)>& act) {
    on(name, [act](HWND dlg) {
      act(dlg);
      click(dlg, win::IDOK);
    });
    command(command_id);
  }

  static ticks_t driver_position() {
    return ticks_of_driver_position(static_cast<std::uint64_t>(port_driver().get_parameter(PARAM_POSITION)));
  }
};

// Each settings dialog: OK with nothing changed leaves the song unchanged
// (its controls open showing what it stores), Cancel stores nothing, and a
// change lands in seqinfo and marks the song changed.
TEST_F(OptionsDialogs, SettingsDialogsStoreIntoTheSong) {
  seqinfo.start_time = bbt_to_time({4, 3, 5});
  seqinfo.chase_controllers = 0;
  seqinfo.send_volume = 1;
  seqinfo.chan_filter[4] = 0;
  struct Case {
    int command;
    const char* name;
    std::function<void(HWND)> act;
    std::function<void()> check;
  } cases[] = {
      {602, "CONTROLS",
       [](HWND dlg) {
         EXPECT_TRUE(button_checked(dlg, 581));
         EXPECT_EQ(win::get_dlg_item_text(dlg, 108), "1");  // no marked region: bar 1
         EXPECT_EQ(win::get_dlg_item_text(dlg, 124) + win::get_dlg_item_text(dlg, 125) +
                       win::get_dlg_item_text(dlg, 126),
                   "435");
         for (int id : {105, 107, 117, 118, 119}) click(dlg, id);
         type_into(dlg, 108, "3");
         type_into(dlg, 109, "2");
         type_into(dlg, 116, "10");
         type_into(dlg, 113, "5");
         type_into(dlg, 127, "9");
       },
       [] {
         EXPECT_EQ(seqinfo.chase_controllers, 1);
         EXPECT_EQ(seqinfo.send_volume, 1);
         EXPECT_EQ(seqinfo.punch_enabled, 1);
         EXPECT_EQ(seqinfo.punch_in, bbt_to_time({3, 2, 10}));
         EXPECT_EQ(seqinfo.punch_out, bar_start(5));
         EXPECT_EQ(seqinfo.start_enabled, 1);
         EXPECT_EQ(seqinfo.start_time, bbt_to_time({4, 3, 5}));
         EXPECT_EQ(seqinfo.stop_enabled, 1);
         EXPECT_EQ(seqinfo.stop_time, bar_start(9));
         EXPECT_EQ(seqinfo.auto_rewind, 1);
       }},
      {606, "METRONOME",
       [](HWND dlg) {
         // Accent, source and lead-in beats as the driver has them.
         EXPECT_TRUE(button_checked(dlg, 399));
         EXPECT_TRUE(button_checked(dlg, 570));
         EXPECT_EQ(win::get_dlg_item_text(dlg, 103), "4");
         for (int id : {399, 571, 120, 120, 101, 112}) click(dlg, id);
       },
       [] {
         EXPECT_EQ(seqinfo.click_accent, 0);
         EXPECT_EQ(seqinfo.click_source, 2);
         EXPECT_EQ(seqinfo.leadin_beats, 6);
         EXPECT_EQ(seqinfo.click_record, seqdefault.click_record ? 0 : 1);
         EXPECT_EQ(seqinfo.leadin_play, seqdefault.leadin_play ? 0 : 1);
         EXPECT_EQ(port_driver().get_parameter(PARAM_ACCENT), 0);
         EXPECT_EQ(port_driver().get_parameter(PARAM_CLICK_SOURCE), 2);
         EXPECT_EQ(port_driver().get_parameter(PARAM_LEADIN_BEATS), 6);
       }},
      {610, "CHANFILTER",
       [](HWND dlg) {
         EXPECT_FALSE(button_checked(dlg, 105));
         EXPECT_TRUE(button_checked(dlg, 101));
         for (int id : {101, 105, 116}) click(dlg, id);
       },
       [] {
         for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(seqinfo.chan_filter[ch], ch == 0 || ch == 15 ? 0 : 1) << ch;
       }},
      {605, "KEY",
       [](HWND dlg) {
         EXPECT_TRUE(button_checked(dlg, 220));
         click(dlg, 221);
       },
       [] { EXPECT_EQ(seqinfo.key_flats, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    song_changed = false;
    const SEQINFO before = seqinfo;
    confirm(c.command, c.name, [](HWND) {});
    EXPECT_EQ(std::memcmp(&before, &seqinfo, sizeof seqinfo), 0);
    EXPECT_FALSE(song_changed);
    on(c.name, [&c](HWND dlg) {
      c.act(dlg);
      click(dlg, win::IDCANCEL);
    });
    command(c.command);
    EXPECT_EQ(std::memcmp(&before, &seqinfo, sizeof seqinfo), 0);
    confirm(c.command, c.name, c.act);
    c.check();
    EXPECT_TRUE(song_changed);
  }
  EXPECT_EQ(opened_.size(), 12u);
  // Only the key signature redraws the views, once for each OK.
  EXPECT_EQ(redraws_, (std::vector<int>{-1, -1}));
  EXPECT_TRUE(box_texts().empty());
}

// While the transport runs the click follows the changed choice at once, and
// the driver's news of it is not taken for a change of both choices.
TEST_F(OptionsDialogs, MetronomeSetsTheClickOfARunningTransport) {
  seqinfo.click_record = 1;
  seqinfo.click_play = 1;
  command(150);
  ASSERT_TRUE(is_running());
  ASSERT_EQ(port_driver().get_parameter(PARAM_CLICK), 1);
  confirm(606, "METRONOME", [](HWND dlg) { click(dlg, 102); });
  EXPECT_EQ(port_driver().get_parameter(PARAM_CLICK), 0);
  t::pump();
  EXPECT_EQ(seqinfo.click_play, 0);
  EXPECT_EQ(seqinfo.click_record, 1);
  command(152);
}

// Position opens at 1:1:0 and takes its limits from the current meter; an
// accepted position becomes curtime and the driver's position.
TEST_F(OptionsDialogs, PositionLocatesOrRefusesOutOfRange) {
  struct Case {
    std::uint16_t num, den;
    const char *bar, *beat, *tick;
    bool accepted;
    int refused_id;
  } cases[] = {
      {4, 4, "3", "2", "100", true, 0},  {4, 4, "999", "4", "479", true, 0},
      {4, 4, "1000", "1", "0", false, 196}, {4, 4, "2", "5", "0", false, 192},
      {4, 4, "2", "0", "0", false, 192},   {4, 4, "2", "1", "480", false, 193},
      {3, 8, "2", "3", "239", true, 0},    {3, 8, "2", "4", "0", false, 192},
      {3, 8, "2", "1", "240", false, 193},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bar) + ":" + c.beat + ":" + c.tick);
    ASSERT_TRUE(meter_map_edit(0, 1, c.num, c.den));
    song_changed = false;
    curtime = bar_start(7);
    t::reset_records();
    on("POSITION", [&c](HWND dlg) {
      EXPECT_EQ(win::get_dlg_item_text(dlg, 196) + ":" + win::get_dlg_item_text(dlg, 192) + ":" +
                    win::get_dlg_item_text(dlg, 193),
                "1:1:0");
      type_into(dlg, 196, c.bar);
      type_into(dlg, 192, c.beat);
      type_into(dlg, 193, c.tick);
      click(dlg, win::IDOK);
      if (c.accepted) return;
      EXPECT_EQ(focus_id(), c.refused_id);
      click(dlg, win::IDCANCEL);
    });
    command(801);
    const ticks_t expected = c.accepted ? bbt_to_time({static_cast<std::uint32_t>(std::stoul(c.bar)),
                                                        static_cast<std::uint32_t>(std::stoul(c.beat)),
                                                        static_cast<std::uint32_t>(std::stoul(c.tick))})
                                        : bar_start(7);
    EXPECT_EQ(curtime, expected);
    if (c.accepted) {
      EXPECT_EQ(driver_position(), expected);
    }
    EXPECT_EQ(box_texts(), c.accepted ? std::vector<std::string>{} : std::vector<std::string>{"Out of Range."});
    EXPECT_FALSE(song_changed);
  }

  // Not while the transport runs.
  command(150);
  ASSERT_TRUE(is_running());
  command(801);
  command(152);
  EXPECT_EQ(opened_.size(), std::size(cases));
}

// Time locates by SMPTE at the display's frame rate, takes curtime from the
// driver and opens again with the time last accepted.
TEST_F(OptionsDialogs, TimeLocatesBySmpteAndKeepsTheLastTime) {
  ASSERT_EQ(seqinfo.tempo, 120);
  confirm(800, "TIME", [](HWND dlg) {
    EXPECT_EQ(win::get_dlg_item_text(dlg, 428), "0");
    type_into(dlg, 428, "2");
    type_into(dlg, 429, "15");
  });
  // 2.5 s at 120 bpm: five quarter notes.
  EXPECT_EQ(curtime, 5u * seqinfo.resolution);
  EXPECT_EQ(driver_position(), curtime);

  on("TIME", [](HWND dlg) {
    EXPECT_EQ(win::get_dlg_item_text(dlg, 428), "2");
    EXPECT_EQ(win::get_dlg_item_text(dlg, 429), "15");
    type_into(dlg, 429, "30");
    click(dlg, win::IDOK);
    EXPECT_EQ(focus_id(), 429);
    click(dlg, win::IDCANCEL);
  });
  command(800);
  EXPECT_EQ(curtime, 5u * seqinfo.resolution);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Out of Range."});
}

TEST_F(OptionsDialogs, GotoDialogsAreGreyedWhileRunning) {
  const int ids[] = {602, 605, 606, 610, 800, 801};
  for (int id : ids) EXPECT_FALSE(greyed(id)) << id;
  command(150);
  ASSERT_TRUE(is_running());
  for (int id : ids) EXPECT_EQ(greyed(id), id == 800 || id == 801) << id;
  command(152);
}

}  // namespace
}  // namespace orv::test

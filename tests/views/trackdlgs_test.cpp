// The track property dialogs and the Track menu in the running program, on
// the virtual backend: opened from the track sheet by Enter and double
// click and from the menu, driven by mouse and keyboard as a user does,
// read back through the song, the dialogs' controls and what was sent.
#include "views/trackdlgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "edit/tracks.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "platform/window/dialog.h"
#include "platform/window/draw.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/registry.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "tests/shell/frame_fixture.h"
#include "views/trksheet.h"
#include "views/trksheet_rules.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;
using Opener = int (*)(HWND);

constexpr int ID_OK = 1, ID_CANCEL = 2;

class TrackDialogs : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // A driver of three outputs.
    std::filesystem::create_directories(config_file(""));
    std::ofstream(config_file("portdrv.conf")) << "outputs = 3\n";
    start();
  }
  // Exactly these tracks selected, the first current.
  static void select(std::initializer_list<int> tracks) {
    for (TRKINFO& tr : trkinfo) tr.selected = 0;
    for (int k : tracks) trkinfo[k].selected = 1;
    cursor_track = *tracks.begin();
  }
  static std::string text(HWND dlg, int id) { return win::get_dlg_item_text(dlg, id); }
  static bool enabled(HWND dlg, int id) { return win::is_window_enabled(win::get_dlg_item(dlg, id)); }
  static bool whole_text_selected(HWND dlg, int id) {
    const auto [from, to] = t::selection(win::get_dlg_item(dlg, id));
    return from == 0 && to == static_cast<int>(text(dlg, id).size());
  }
  // Runs `open` with `drive` for the dialog `name`; its result.
  int run(const std::string& name, Opener open, Driver drive) {
    on(name, [drive](HWND dlg) {
      t::pump();
      drive(dlg);
    });
    return open(frame_);
  }
  // The immediate stream's messages since the last call.
  std::vector<std::vector<std::uint8_t>> sent() {
    backend_->advance(portdrv::Nanos::from_ms(2));
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& s : backend_->sent()) out.push_back(s.bytes);
    backend_->clear_sent();
    return out;
  }
};

// What each dialog shows, for track 6 alone (its own value) and for three
// tracks (the default): the text of its field, or the radio button on (0
// for none), and, for the Enable dialogs, the box.
TEST_F(TrackDialogs, EachDialogOpensOnTheTrackOrOnItsDefault) {
  TRKINFO& six = trkinfo[5];
  std::strcpy(six.name, "Cellos");
  six.trkstatus = TRK_MUTE;
  six.mode = MODE_LOOP;
  six.pitch = -12;
  six.pan = 100;
  six.chan = 11;
  six.bank = 3;
  six.patch = 0;
  six.vol = 128;
  for (int k : {6, 7}) trkinfo[k] = six;
  struct Case {
    const char* name;
    Opener open;
    int field;  // edit, or the first radio button
    std::string single, several;
    int enable;  // 0: no Enable box
    bool single_on;
  } cases[] = {
      {"TRKNAME", edit_track_name, 393, "Cellos", "", 0, false},
      {"TRKSTATUS", edit_track_status, 410, "411", "410", 0, false},
      {"TRKMODE", edit_track_mode, 420, "421", "420", 0, false},
      {"TRKPITCH", edit_track_pitch, 400, "-12", "0", 0, false},
      {"TRKPAN", edit_track_pan, 423, "36", "0", 0, false},  // 100 - 64
      {"TRKCHAN", edit_track_chan, 210, "11", "1", 554, true},
      {"TRKBANK", edit_track_bank, 549, "2", "0", 552, true},
      {"TRKPATCH", edit_track_patch, 384, "0", "0", 555, false},  // none: the default, Enable off
      {"TRKVOLUME", edit_track_volume, 406, "127", "0", 556, true},
  };
  const auto shown = [](HWND dlg, int field) {
    if (win::get_class_name(win::get_dlg_item(dlg, field)) == "Edit") return text(dlg, field);
    for (int id = field; id < field + 3; ++id)
      if (win::is_dlg_button_checked(dlg, id) == win::BST_CHECKED) return std::to_string(id);
    return std::string("0");
  };
  for (const Case& c : cases) {
    for (const bool several : {false, true}) {
      if (several) select({5, 6, 7});
      else select({5});
      std::string seen;
      bool on = false, field_enabled = true;
      run(c.name, c.open, [&](HWND dlg) {
        seen = shown(dlg, c.field);
        if (c.enable) {
          on = win::is_dlg_button_checked(dlg, c.enable) == win::BST_CHECKED;
          field_enabled = enabled(dlg, c.field) && enabled(dlg, c.field + 1) && enabled(dlg, c.field + 2);
        }
        click(dlg, ID_CANCEL);
      });
      EXPECT_EQ(seen, several ? c.several : c.single) << c.name << (several ? " several" : "");
      if (!c.enable) continue;
      const bool want_on = !several && c.single_on;
      EXPECT_EQ(on, want_on) << c.name << (several ? " several" : "");
      EXPECT_EQ(field_enabled, want_on) << c.name << " field and arrows";
    }
  }
  EXPECT_EQ(std::memcmp(&trkinfo[5], &trkinfo[6], sizeof(TRKINFO)), 0) << "Cancel changed nothing";
}

// OK writes every selected track and no other; Cancel writes none. Each
// dialog is given its new value as a user gives it.
TEST_F(TrackDialogs, OkWritesEverySelectedTrackAndCancelNone) {
  trkinfo[2].chan = trkinfo[3].chan = trkinfo[4].chan = 1;
  struct Case {
    const char* name;
    Opener open;
    std::function<void(HWND)> change;
    std::function<int(const TRKINFO&)> stored;
    int want;
  } cases[] = {
      {"TRKNAME", edit_track_name, [](HWND d) { type_into(d, 393, "Horns"); },
       [](const TRKINFO& tr) { return std::strcmp(tr.name, "Horns") == 0 ? 1 : 0; }, 1},
      {"TRKSTATUS", edit_track_status, [](HWND d) { click(d, 411); }, [](const TRKINFO& tr) { return int{tr.trkstatus}; },
       TRK_MUTE},
      {"TRKMODE", edit_track_mode, [](HWND d) { click(d, 422); }, [](const TRKINFO& tr) { return int{tr.mode}; },
       MODE_LINK},
      {"TRKPITCH", edit_track_pitch, [](HWND d) { type_into(d, 400, "-7"); },
       [](const TRKINFO& tr) { return int{tr.pitch}; }, -7},
      {"TRKPAN", edit_track_pan, [](HWND d) { type_into(d, 423, "-20"); }, [](const TRKINFO& tr) { return int{tr.pan}; },
       44},
      {"TRKCHAN", edit_track_chan,
       [](HWND d) {
         click(d, 554);
         t::type("9");  // Enable puts the focus on the field, its text selected
       },
       [](const TRKINFO& tr) { return int{tr.chan}; }, 9},
      {"TRKBANK", edit_track_bank, [](HWND d) { click(d, 552); }, [](const TRKINFO& tr) { return int{tr.bank}; }, 1},
      {"TRKPATCH", edit_track_patch,
       [](HWND d) {
         click(d, 555);
         type_into(d, 384, "5");
       },
       [](const TRKINFO& tr) { return int{tr.patch}; }, 6},
      {"TRKVOLUME", edit_track_volume,
       [](HWND d) {
         click(d, 556);
         click(d, 408);  // down from 0: 127
       },
       [](const TRKINFO& tr) { return int{tr.vol}; }, 128},
  };
  for (const Case& c : cases) {
    select({2, 3, 4});
    const TRKINFO untouched = trkinfo[1];
    const int before = c.stored(trkinfo[2]);
    EXPECT_EQ(run(c.name, c.open, [&](HWND d) {
                c.change(d);
                click(d, ID_CANCEL);
              }),
              0);
    for (int k : {2, 3, 4}) EXPECT_EQ(c.stored(trkinfo[k]), before) << c.name << " Cancel";
    EXPECT_EQ(run(c.name, c.open, [&](HWND d) {
                c.change(d);
                t::key(win::VK_RETURN);  // OK, the default button
              }),
              1)
        << c.name;
    for (int k : {2, 3, 4}) EXPECT_EQ(c.stored(trkinfo[k]), c.want) << c.name << " track " << k + 1;
    EXPECT_EQ(std::memcmp(&trkinfo[1], &untouched, sizeof untouched), 0) << c.name << ": not selected";
  }
  EXPECT_TRUE(box_texts().empty());
}

// A number out of range, or a text that is no number, is refused with
// "Out of Range.": the dialog stays open, the field's text selected and
// focused, and no track changes.
TEST_F(TrackDialogs, BadNumbersAreRefusedWithTheDialogOpen) {
  struct Case {
    const char* name;
    Opener open;
    int enable;  // switched on first; 0 for none
    int field;
    std::string typed;
  } cases[] = {
      {"TRKPITCH", edit_track_pitch, 0, 400, "128"},   {"TRKPITCH", edit_track_pitch, 0, 400, "-128"},
      {"TRKPAN", edit_track_pan, 0, 423, "64"},        {"TRKPAN", edit_track_pan, 0, 423, "-65"},
      {"TRKCHAN", edit_track_chan, 554, 210, "17"},    {"TRKCHAN", edit_track_chan, 554, 210, "x"},
      {"TRKBANK", edit_track_bank, 552, 549, "200"},   {"TRKBANK", edit_track_bank, 552, 549, ""},
      {"TRKPATCH", edit_track_patch, 555, 384, "abc"}, {"TRKPATCH", edit_track_patch, 555, 384, "128"},
      {"TRKVOLUME", edit_track_volume, 556, 406, "-1"},
  };
  select({1, 2, 3});
  const std::vector<std::uint8_t> before(reinterpret_cast<const std::uint8_t*>(trkinfo.data()),
                                         reinterpret_cast<const std::uint8_t*>(trkinfo.data()) + sizeof trkinfo);
  for (const Case& c : cases) {
    t::reset_records();
    bool open_after = false, focused = false, selected = false;
    run(c.name, c.open, [&](HWND d) {
      if (c.enable) click(d, c.enable);
      type_into(d, c.field, c.typed);
      if (c.typed.empty()) t::key(win::VK_BACK);  // the selected text goes
      click(d, ID_OK);
      t::pump();
      open_after = win::is_window(d);
      focused = focus_id() == c.field;
      selected = whole_text_selected(d, c.field);
      click(d, ID_CANCEL);
    });
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Out of Range."}) << c.name << " " << c.typed;
    EXPECT_TRUE(open_after) << c.name << " " << c.typed;
    EXPECT_TRUE(focused) << c.name << " " << c.typed;
    EXPECT_TRUE(selected) << c.name << " " << c.typed;
  }
  EXPECT_EQ(std::memcmp(trkinfo.data(), before.data(), before.size()), 0);
}

// The arrows step and wrap at both ends; with Enable off they are disabled.
TEST_F(TrackDialogs, ArrowsWrapAtBothEnds) {
  struct Case {
    const char* name;
    Opener open;
    int enable, field, arrow;
    std::string from, want;
  } cases[] = {
      {"TRKCHAN", edit_track_chan, 554, 210, 211, "16", "1"},  {"TRKCHAN", edit_track_chan, 554, 210, 212, "1", "16"},
      {"TRKCHAN", edit_track_chan, 554, 210, 212, "0", "16"},  {"TRKCHAN", edit_track_chan, 554, 210, 211, "0", "1"},
      {"TRKBANK", edit_track_bank, 552, 549, 550, "127", "0"}, {"TRKBANK", edit_track_bank, 552, 549, 551, "0", "127"},
      {"TRKPATCH", edit_track_patch, 555, 384, 385, "5", "6"}, {"TRKVOLUME", edit_track_volume, 556, 406, 408, "9", "8"},
      {"TRKPAN", edit_track_pan, 0, 423, 424, "63", "-64"},    {"TRKPAN", edit_track_pan, 0, 423, 425, "-64", "63"},
      {"TRKPITCH", edit_track_pitch, 0, 400, 401, "127", "-127"},
      {"TRKPITCH", edit_track_pitch, 0, 400, 402, "-127", "127"},
  };
  select({0});
  for (const Case& c : cases) {
    std::string shown;
    run(c.name, c.open, [&](HWND d) {
      if (c.enable) click(d, c.enable);
      type_into(d, c.field, c.from);
      click(d, c.arrow);
      shown = text(d, c.field);
      click(d, ID_CANCEL);
    });
    EXPECT_EQ(shown, c.want) << c.name << " " << c.from << " arrow " << c.arrow;
  }
}

// Enable switches the field and its arrows; turned on, the field takes the
// focus with its text selected; OK with it off stores none.
TEST_F(TrackDialogs, EnableSwitchesTheFieldAndOffStoresNone) {
  select({0});
  trkinfo[0].chan = 5;
  run("TRKCHAN", edit_track_chan, [&](HWND d) {
    EXPECT_TRUE(whole_text_selected(d, 210));
    EXPECT_EQ(focus_id(), 210);
    click(d, 554);
    EXPECT_FALSE(enabled(d, 210));
    EXPECT_FALSE(enabled(d, 211));
    EXPECT_FALSE(enabled(d, 212));
    click(d, 554);
    EXPECT_TRUE(enabled(d, 211));
    EXPECT_EQ(focus_id(), 210);
    EXPECT_TRUE(whole_text_selected(d, 210));
    click(d, 554);
    click(d, ID_OK);
  });
  EXPECT_EQ(trkinfo[0].chan, 0) << "\"---\"";
  // 0 typed with Enable on is none as well.
  trkinfo[0].chan = 5;
  run("TRKCHAN", edit_track_chan, [&](HWND d) {
    type_into(d, 210, "0");
    click(d, ID_OK);
  });
  EXPECT_EQ(trkinfo[0].chan, 0);
}

// A value no button stands for (mode 3, status 0) opens with none on, and
// OK without a choice keeps it.
TEST_F(TrackDialogs, ARadioGroupWithNoChoiceKeepsTheValue) {
  select({0});
  trkinfo[0].mode = 3;
  trkinfo[0].trkstatus = 0;
  int checked = 0;
  run("TRKMODE", edit_track_mode, [&](HWND d) {
    for (int id = 420; id <= 422; ++id) checked += button_checked(d, id);
    click(d, ID_OK);
  });
  EXPECT_EQ(checked, 0);
  EXPECT_EQ(trkinfo[0].mode, 3);
  run("TRKSTATUS", edit_track_status, [&](HWND d) { click(d, ID_OK); });
  EXPECT_EQ(trkinfo[0].trkstatus, 0);
}

// With three tracks selected, Patch 5 with Enable on stores 6 on all three
// and sends a program change to each that has a channel.
TEST_F(TrackDialogs, PatchIsSentToEverySelectedTrackWithAChannel) {
  trkinfo[0].chan = 1;
  trkinfo[2].chan = 3;
  select({0, 1, 2});
  sent();
  run("TRKPATCH", edit_track_patch, [&](HWND d) {
    EXPECT_FALSE(button_checked(d, 555));
    EXPECT_EQ(text(d, 384), "0");
    click(d, 555);
    type_into(d, 384, "5");
    click(d, ID_OK);
  });
  for (int k : {0, 1, 2}) EXPECT_EQ(trkinfo[k].patch, 6);
  EXPECT_EQ(sent(), (std::vector<std::vector<std::uint8_t>>{{0xC0, 5}, {0xC2, 5}}));
  // Pan and Volume send their controllers.
  run("TRKPAN", edit_track_pan, [&](HWND d) {
    type_into(d, 423, "10");
    click(d, ID_OK);
  });
  EXPECT_EQ(sent(), (std::vector<std::vector<std::uint8_t>>{{0xB0, 10, 74}, {0xB2, 10, 74}}));
}

// Status, Mode, Pitch, Port, Channel and Bank do not open while the
// sequencer runs; Name, Pan, Patch and Volume do.
TEST_F(TrackDialogs, SomeDialogsOpenOnlyWhileStopped) {
  select({0});
  command(150);
  ASSERT_TRUE(is_running());
  for (Opener idle_only : {edit_track_status, edit_track_mode, edit_track_pitch, edit_track_port, edit_track_chan,
                           edit_track_bank})
    EXPECT_EQ(idle_only(frame_), 0);
  EXPECT_TRUE(opened_.empty());
  for (const auto& [name, open] : {std::pair<const char*, Opener>{"TRKNAME", edit_track_name},
                                   {"TRKPAN", edit_track_pan}, {"TRKPATCH", edit_track_patch},
                                   {"TRKVOLUME", edit_track_volume}})
    run(name, open, [](HWND d) { click(d, ID_CANCEL); });
  EXPECT_EQ(opened_, (std::vector<std::string>{"TRKNAME", "TRKPAN", "TRKPATCH", "TRKVOLUME"}));
  command(152);
}

// One line "NAME Output N" per driver output; OK takes the chosen line,
// OK with none chosen changes nothing.
TEST_F(TrackDialogs, PortListsTheDriversOutputs) {
  const int outputs = driver().get_parameter(PARAM_OUTPUTS);
  ASSERT_EQ(outputs, 3);
  select({3});
  trkinfo[3].port = 2;
  std::vector<std::string> lines;
  int selected = -2;
  run("TRKPORT", edit_track_port, [&](HWND d) {
    lines = list_box_lines(d, 100);
    selected = static_cast<int>(win::send_dlg_item_message(d, 100, win::LB_GETCURSEL));
    t::select_item(win::get_dlg_item(d, 100), 1);
    click(d, ID_OK);
  });
  ASSERT_EQ(static_cast<int>(lines.size()), outputs);
  for (int i = 0; i < outputs; ++i) {
    std::string name;
    port_driver().output_name(i, name);
    EXPECT_EQ(lines[static_cast<std::size_t>(i)], name + " Output " + std::to_string(i + 1));
  }
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(trkinfo[3].port, 1);
  // A port beyond the outputs selects no line; OK then keeps it.
  trkinfo[3].port = 40;
  run("TRKPORT", edit_track_port, [&](HWND d) {
    EXPECT_EQ(win::send_dlg_item_message(d, 100, win::LB_GETCURSEL), win::LB_ERR);
    click(d, ID_OK);
  });
  EXPECT_EQ(trkinfo[3].port, 40);
}

// Enter and a double click on a column of the sheet open its dialog, on
// the track under the mouse.
TEST_F(TrackDialogs, TheSheetOpensTheDialogOfItsColumn) {
  const std::pair<int, const char*> columns[] = {
      {COL_NAME, "TRKNAME"},   {COL_INSTRUMENT, "TRKINSTRUMENT"}, {COL_STATUS, "TRKSTATUS"},
      {COL_MODE, "TRKMODE"},   {COL_PORT, "TRKPORT"},             {COL_CHAN, "TRKCHAN"},
      {COL_PITCH, "TRKPITCH"}, {COL_BANK, "TRKBANK"},             {COL_PATCH, "TRKPATCH"},
      {COL_VOL, "TRKVOLUME"},  {COL_PAN, "TRKPAN"},
  };
  for (const auto& [column, name] : columns) {
    sheet.cur_column = column;
    on(name, [](HWND d) { click(d, ID_CANCEL); });
    win::set_focus(hwnd_trksheet);
    t::key(win::VK_RETURN);
    t::pump();
  }
  std::vector<std::string> want;
  for (const auto& [column, name] : columns) want.emplace_back(name);
  EXPECT_EQ(opened_, want);

  // A double click on row 3 of the Pitch column: track 3's pitch.
  trkinfo[2].pitch = 5;
  const int lh = trksheet_line_height();
  const SheetLayout l = layout_columns(trksheet_char_width(), [](std::string_view word) {
    const win::HDC dc = win::get_dc(hwnd_trksheet);
    const int w = win::get_text_extent(dc, word).cx;
    win::release_dc(hwnd_trksheet, dc);
    return w;
  });
  const int x = l.column_x(COL_PITCH) + l.column_width(COL_PITCH) / 2;
  const int y = 3 * lh + lh / 2 + lh / 2;
  std::string shown;
  HWND capture_in_dialog = hwnd_trksheet;
  on("TRKPITCH", [&](HWND d) {
    capture_in_dialog = win::get_capture();
    shown = text(d, 400);
    type_into(d, 400, "-3");
    click(d, ID_OK);
  });
  t::mouse(hwnd_trksheet, win::WM_LBUTTONDOWN, x, y, win::MK_LBUTTON);
  t::mouse(hwnd_trksheet, win::WM_LBUTTONUP, x, y, 0);
  t::mouse(hwnd_trksheet, win::WM_LBUTTONDBLCLK, x, y, win::MK_LBUTTON);
  t::mouse(hwnd_trksheet, win::WM_LBUTTONUP, x, y, 0);
  t::pump();
  EXPECT_EQ(shown, "5");
  EXPECT_EQ(trkinfo[2].pitch, -3);
  EXPECT_NE(capture_in_dialog, hwnd_trksheet) << "the press ended before the dialog";
  // The mouse moved afterwards selects nothing more.
  t::mouse(hwnd_trksheet, win::WM_MOUSEMOVE, x, y + 3 * lh, 0);
  EXPECT_EQ(curtrack(), 2);
}

// The Track menu: Status, Select, Copy and Merge are there, greyed while
// the sequencer runs but for Select.
TEST_F(TrackDialogs, TheTrackMenuReachesItsCommands) {
  for (int id : {503, 505, 506, 507}) EXPECT_FALSE(greyed(id)) << id;
  command(150);
  ASSERT_TRUE(is_running());
  for (int id : {501, 502, 503, 504, 505, 506}) EXPECT_TRUE(greyed(id)) << id;
  EXPECT_FALSE(greyed(507));
  command(152);

  select({4});
  on("TRKSTATUS", [](HWND d) {
    click(d, 411);
    click(d, ID_OK);
  });
  command(503);
  EXPECT_EQ(trkinfo[4].trkstatus, TRK_MUTE);

  // Select: the track chosen, or on Cancel the one it opened on.
  select({2, 5});
  int opened_on = -1;
  on("TRKSELECT", [&](HWND d) {
    opened_on = static_cast<int>(win::send_dlg_item_message(d, 100, win::LB_GETCURSEL));
    t::select_item(win::get_dlg_item(d, 100), 9);
    click(d, ID_OK);
  });
  command(507);
  EXPECT_EQ(opened_on, 0) << "track 1 when several are selected";
  EXPECT_EQ(curtrack(), 9);
  for (int k = 0; k < MAXTRACKS; ++k) EXPECT_EQ(is_track_selected(k), k == 9) << k;
  select({2, 5});
  cursor_track = 5;
  trkinfo[2].selected = 0;  // track 6 alone
  on("TRKSELECT", [&](HWND d) {
    opened_on = static_cast<int>(win::send_dlg_item_message(d, 100, win::LB_GETCURSEL));
    t::select_item(win::get_dlg_item(d, 100), 20);
    click(d, ID_CANCEL);
  });
  command(507);
  EXPECT_EQ(opened_on, 5);
  EXPECT_EQ(curtrack(), 5);
}

// Copy and Merge choose their destination in the track list opened on
// track 1: Cancel and the source itself do nothing; several selected
// tracks are refused before the list opens.
TEST_F(TrackDialogs, CopyAndMergeFromTheMenu) {
  EVENT dump = make_event(SYSEX, 480);
  dump.set_sysex_ref(sysex_create(std::vector<std::uint8_t>{0x43, 0x10}));
  insert_event(1, dump, 0);
  insert_event(1, make_event(0x90, 0, 60, 100), 240);
  std::strcpy(trkinfo[1].name, "Source");
  insert_event(6, make_event(0x90, 960, 72, 100), 240);
  select({1});
  const auto choose = [&](int line, int button) {
    on("TRKSELECT", [=](HWND d) {
      EXPECT_EQ(win::send_dlg_item_message(d, 100, win::LB_GETCURSEL), 0);
      t::select_item(win::get_dlg_item(d, 100), line);
      click(d, button);
    });
  };
  choose(7, ID_CANCEL);
  command(505);
  choose(1, ID_OK);  // the source itself
  command(505);
  for (int k : {0, 7}) EXPECT_EQ(patinfo[k].num_events(), 1u) << k;
  song_changed = false;
  choose(7, ID_OK);
  command(505);
  EXPECT_STREQ(track_name(7), "Source");
  EXPECT_EQ(patinfo[7].num_events(), patinfo[1].num_events());
  EXPECT_FALSE(is_track_selected(7));
  EXPECT_TRUE(song_changed);

  choose(6, ID_OK);
  command(506);
  EXPECT_EQ(patinfo[6].num_events(), 3u + 4u - 1u);

  // Erase the source: both keep their own system exclusive data.
  t::script_replies({win::IDYES});
  command(501);
  EXPECT_EQ(patinfo[1].num_events(), 1u);
  EXPECT_EQ(t::message_boxes().back().text, "Are You Sure?");
  EXPECT_EQ(t::message_boxes().back().caption, "Warning");
  EXPECT_EQ(sysex_bytes(patinfo[7].events[2].sysex_ref()), (std::vector<std::uint8_t>{0x43, 0x10}));
  EXPECT_EQ(sysex_bytes(patinfo[6].events[2].sysex_ref()), (std::vector<std::uint8_t>{0x43, 0x10}));

  select({7, 6});
  t::reset_records();
  command(505);
  command(506);
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"Only one track can be selected.", "Only one track can be selected."}));
}

}  // namespace
}  // namespace orv::test

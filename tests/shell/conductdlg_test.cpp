// The conductor's dialogs: the meter map and its rules, the meter, the
// modeless tempo dialog with its scroll bar, the SMPTE display settings.
#include <gtest/gtest.h>

#include "platform/window/dialog.h"
#include "platform/window/menu.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/conductdlg.h"
#include "song/conduct.h"
#include "song/smpte.h"
#include "tests/shell/shell_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

// The index counts list lines from zero, so 1 picks the second meter of the map.
void select_line(HWND dlg, int index) { t::select_item(win::get_dlg_item(dlg, 372), index); }

// The tests queue a handler with on() for a dialog template before the action that opens it,
// because the dialog runs inside that call: the list can be checked as soon as the click returns.
class ConductorDialog : public ShellTest {
 protected:
  // A METERMAPEDIT driver that types a bar and beats and picks a beat length.
  void change(const char* bar, const char* beats, int length_id) {
    // Captures by copy, since the handler runs after change() has returned. Only the pointers are
    // copied, so bar and beats must outlive the dialog, as string literals do.
    on("METERMAPEDIT", [=](HWND dlg) {
      type_into(dlg, 131, bar);
      type_into(dlg, 132, beats);
      click(dlg, length_id);
      click(dlg, win::IDOK);
    });
  }
};

// Follows one map through its edits: 4/4 alone, then lines at bars 3 and 9, then those two moved
// to bars 5 and 12. Each step builds on the list the former one left, so the indices given to
// select_line depend on the order.
TEST_F(ConductorDialog, MeterMapAddsEditsAndRefusesABarDefinedTwice) {
  on("METERMAP", [&](HWND dlg) {
    EXPECT_EQ(ShellTest::list_box_lines(dlg, 372), std::vector<std::string>{"1    4/4"});
    on("METERMAPEDIT", [](HWND edit) {
      // Preset with bar 2 and the current meter.
      EXPECT_EQ(win::get_dlg_item_text(edit, 131), "2");
      EXPECT_EQ(win::get_dlg_item_text(edit, 132), "4");
      EXPECT_EQ(win::is_dlg_button_checked(edit, 377), win::BST_CHECKED);
      click(edit, 381);  // bar 3
      click(edit, 374);  // 3 beats
      click(edit, win::IDOK);
    });
    click(dlg, 12);
    change("9", "6", 378);
    click(dlg, 12);
    EXPECT_EQ(ShellTest::list_box_lines(dlg, 372), (std::vector<std::string>{"1    4/4", "3    3/4", "9    6/8"}));
    // Bar 3 already holds 3/4, so this entry brings up message 40 and adds no line.
    change("3", "5", 377);
    click(dlg, 12);
    EXPECT_EQ(message_ids(), std::vector<int>{40});
    // Edit the second line: it moves to bar 5 as 2/2; a double click on a line edits it too.
    select_line(dlg, 1);
    change("5", "2", 376);
    click(dlg, 10);
    change("12", "7", 378);
    // Index 2 is the line for bar 9, which becomes 12 7/8.
    t::double_click_item(win::get_dlg_item(dlg, 372), 2);
    EXPECT_EQ(ShellTest::list_box_lines(dlg, 372), (std::vector<std::string>{"1    4/4", "5    2/2", "12   7/8"}));
    // The bar may not go below 2.
    on("METERMAPEDIT", [](HWND edit) {
      type_into(edit, 131, "1");
      click(edit, win::IDOK);
      // A refused bar leaves the edit dialog open with the focus on the faulty field, so the
      // handler has to cancel to get out.
      EXPECT_EQ(focus_id(), 131);
      click(edit, win::IDCANCEL);
    });
    click(dlg, 12);
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(meter_map_dialog(HWND{}), 1);
  // The ids pile up over the whole run, so the 40 seen inside the handler is still first here.
  EXPECT_EQ(message_ids(), (std::vector<int>{40, 17}));
  // The count includes the fixed line for bar 1, which is entry 0; the edited lines are therefore
  // entries 1 and 2.
  ASSERT_EQ(num_meters, 3);
  EXPECT_EQ(metermap[1].bar, 5);
  EXPECT_EQ(metermap[2].den, 8);
  EXPECT_TRUE(song_changed);
  EXPECT_EQ(redraws_, std::vector<int>{-1});
}

TEST_F(ConductorDialog, FirstLineCannotBeDeletedAndAFullMapTakesNoMore) {
  // The map starts with one line, so bars 2 to 100 add 99 and fill it to 100.
  for (int bar = 2; bar <= MAXMETERS; ++bar) ASSERT_EQ(meter_map_insert(static_cast<std::uint16_t>(bar), 3, 4), 1);
  on("METERMAP", [&](HWND dlg) {
    EXPECT_EQ(ShellTest::list_box_lines(dlg, 372).size(), 100u);
    click(dlg, 12);  // full: no dialog opens
    EXPECT_EQ(message_ids(), std::vector<int>{25});
    select_line(dlg, 0);
    // Beeps are compared with this count, so earlier ones do not matter.
    const int beeps = t::beep_count();
    click(dlg, 9);
    EXPECT_EQ(t::beep_count(), beeps + 1);
    EXPECT_EQ(num_meters, 100);
    // The last line, index 99, is bar 100; without it the list ends at bar 99.
    select_line(dlg, 99);
    click(dlg, 9);
    EXPECT_EQ(num_meters, 99);
    EXPECT_EQ(ShellTest::list_box_lines(dlg, 372).back(), "99   3/4");
    // The letters work the buttons while the list has the focus.
    win::set_focus(win::get_dlg_item(dlg, 372));
    // N drops every line but the first.
    t::type("n");
    EXPECT_EQ(ShellTest::list_box_lines(dlg, 372), std::vector<std::string>{"1    4/4"});
    select_line(dlg, 0);
    t::type("d");
    EXPECT_EQ(t::beep_count(), beeps + 2);
    // Escape does not undo anything here: the dialog still returns 1 and the map stays at one
    // meter.
    t::key(win::VK_ESCAPE);
  });
  EXPECT_EQ(meter_map_dialog(HWND{}), 1);
  EXPECT_EQ(num_meters, 1);
  EXPECT_EQ(conductor()[3].kind, COND_END);  // no meter changes left after time 0
}

// The first line opens METER instead of METERMAPEDIT, and its result goes to seqinfo as well as to
// the list.
TEST_F(ConductorDialog, EditingTheFirstLineSetsTheSongsMeter) {
  on("METERMAP", [&](HWND dlg) {
    on("METER", [](HWND meter) {
      EXPECT_EQ(focus_id(), 132);
      type_into(meter, 132, "33");
      click(meter, 379);
      click(meter, win::IDOK);  // 33 beats is too many
      EXPECT_EQ(focus_id(), 132);
      click(meter, 373);        // 33 + 1 wraps to 1
      EXPECT_EQ(win::get_dlg_item_text(meter, 132), "1");
      type_into(meter, 132, "7");
      click(meter, win::IDOK);
    });
    select_line(dlg, 0);
    t::key('E', t::ALT);
    EXPECT_EQ(ShellTest::list_box_lines(dlg, 372), std::vector<std::string>{"1    7/16"});
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(meter_map_dialog(HWND{}), 1);
  EXPECT_EQ(message_ids(), std::vector<int>{17});
  EXPECT_EQ(seqinfo.meter_num, 7);
  EXPECT_EQ(seqinfo.meter_den, 16);
  // A 4/4 bar is 1920 ticks, so the sixteenth chosen as beat length gives 1920 / 16 = 120.
  EXPECT_EQ(driver_defaults().get_parameter(PARAM_BEAT_LENGTH), 120);
}

win::LRESULT frame_proc(HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  return win::def_window_proc(h, msg, wp, lp);
}

TEST_F(ConductorDialog, TempoScrollBarStepsWithinTheLimits) {
  // The static registers the class once per process, even when the test is repeated.
  static const bool registered = win::register_class(win::WNDCLASS{"TempoTestFrame", frame_proc, 0, 0, 0, {}, {}, "", ""});
  (void)registered;
  const win::HMENU menu = win::create_menu();
  win::append_menu(menu, 0, CMD_TEMPO_DIALOG, "&Tempo...");
  const HWND frame = win::create_window("TempoTestFrame", "Orvanta", win::WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                        HWND{}, 0, 0, menu);
  // These limits must be set before the dialog opens, as the scroll range is read from it right
  // afterwards.
  seqinfo.min_tempo = 30;
  seqinfo.max_tempo = 250;
  set_tempo(120);
  toggle_tempo_dialog(frame);
  const HWND dlg = tempo_dialog();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(win::get_menu_state(menu, CMD_TEMPO_DIALOG, win::MF_BYCOMMAND) & win::MF_CHECKED, win::MF_CHECKED);
  const HWND bar = win::get_dlg_item(dlg, 398);
  int lo = 0, hi = 0;
  win::get_scroll_range(bar, win::SB_CTL, &lo, &hi);
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(30, 250));
  EXPECT_EQ(win::get_dlg_item_text(dlg, 397), "120");

  struct Step {
    int code;
    int tempo;
  };
  // Each step starts from the tempo the former one left, so the order matters. A line moves by 1
  // and a page by 10, and both stop at the limits: 250 stays 250 on a line right, and 30 stays 30
  // on a page left.
  const Step steps[] = {
      {win::SB_LINERIGHT, 121}, {win::SB_LINELEFT, 120}, {win::SB_PAGERIGHT, 130}, {win::SB_PAGELEFT, 120},
      {win::SB_RIGHT, 250},     {win::SB_LINERIGHT, 250}, {win::SB_PAGELEFT, 240}, {win::SB_LEFT, 30},
      {win::SB_PAGELEFT, 30},   {win::SB_LINELEFT, 30},
  };
  // The current tempo, the song's start tempo, the thumb and the text field have to agree after
  // every step.
  for (const Step& s : steps) {
    t::scroll(bar, s.code);
    EXPECT_EQ(seqinfo.tempo, s.tempo) << s.code;
    EXPECT_EQ(start_tempo(), s.tempo) << s.code;
    EXPECT_EQ(win::get_scroll_pos(bar, win::SB_CTL), s.tempo) << s.code;
    EXPECT_EQ(win::get_dlg_item_text(dlg, 397), std::to_string(s.tempo)) << s.code;
  }
  t::drag_thumb(bar, 144);
  EXPECT_EQ(seqinfo.tempo, 144);
  EXPECT_EQ(start_tempo(), 144);

  // Set applies a typed tempo within the limits and beeps at any other.
  const int beeps = t::beep_count();
  // One above the maximum of 250: Return beeps and the tempo stays at the dragged 144.
  type_into(dlg, 397, "251");
  t::key(win::VK_RETURN);
  EXPECT_EQ(t::beep_count(), beeps + 1);
  EXPECT_EQ(seqinfo.tempo, 144);
  type_into(dlg, 397, "96");
  t::key('S', t::ALT);
  EXPECT_EQ(seqinfo.tempo, 96);
  EXPECT_EQ(start_tempo(), 96);
  EXPECT_EQ(driver_defaults().get_parameter(PARAM_TEMPO), 96);
  EXPECT_FALSE(redraws_.empty());

  // A tempo the driver set shows after a refresh.
  set_tempo(200);
  refresh_tempo_dialog();
  EXPECT_EQ(win::get_dlg_item_text(dlg, 397), "200");

  t::key(win::VK_ESCAPE);
  // Escape destroys the modeless window, and the handle and the menu's check mark must go with it,
  // or the next toggle would not open a new dialog.
  EXPECT_FALSE(tempo_dialog());
  EXPECT_FALSE(win::is_window(dlg));
  EXPECT_EQ(win::get_menu_state(menu, CMD_TEMPO_DIALOG, win::MF_BYCOMMAND) & win::MF_CHECKED, 0);
  toggle_tempo_dialog(frame);
  EXPECT_TRUE(tempo_dialog());
  toggle_tempo_dialog(frame);
  EXPECT_FALSE(tempo_dialog());
  win::destroy_window(frame);
}

// Both runs change the rate and the format; only the second ends with OK, so the first must leave
// the rate at FPS_30.
TEST_F(ConductorDialog, SmpteSettingsAreStoredOnOkOnly) {
  on("SMPTE", [](HWND dlg) {
    EXPECT_EQ(win::is_dlg_button_checked(dlg, 101), win::BST_CHECKED);
    EXPECT_EQ(win::is_dlg_button_checked(dlg, 105), win::BST_CHECKED);
    click(dlg, 102);
    click(dlg, 106);
    click(dlg, win::IDCANCEL);
  });
  EXPECT_EQ(smpte_dialog(HWND{}), 0);
  EXPECT_EQ(smpte_settings.rate, FPS_30);
  on("SMPTE", [](HWND dlg) {
    t::key('4', t::ALT);
    click(dlg, 106);
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(smpte_dialog(HWND{}), 1);
  EXPECT_EQ(smpte_settings.rate, FPS_24);
  EXPECT_EQ(smpte_settings.format, SMPTE_ABSOLUTE);
  // The settings are global, so the defaults are put back for later tests.
  smpte_settings = SmpteSettings{};
}

}  // namespace
}  // namespace orv::test

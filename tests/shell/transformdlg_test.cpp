// The Edit menu's transformations reached through the frame, with the
// program running on the virtual backend: each dialog as it opens, what it
// refuses, what it keeps for the next time, its operation, and Undo.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "edit/region.h"
#include "edit/undo.h"
#include "engine/port.h"
#include "platform/window/dialog.h"
#include "platform/window/menu.h"
#include "song/random.h"
#include "song/storage.h"
#include "tests/shell/frame_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;
using EventList = std::vector<EVENT>;

constexpr ticks_t kBar = 1920;

class TransformCommands : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    start();
    clear_regions();
    program_random().state = 1;
  }
  // Track 1, selected alone: a note 130-200 and a controller.
  static void one_track() {
    patinfo[0].events = {note_on(130, 60), controller(150, 1, 0x40, 2), note_off(200, 60), end_marker(kBar)};
    select_only_track(0);
  }
  std::string undo_label() {
    const win::HMENU edit = win::get_sub_menu(win::get_menu(frame_), 1);
    win::send_message(frame_, win::WM_INITMENUPOPUP, edit.id, 1);
    return win::get_menu_string(win::get_menu(frame_), 200, win::MF_BYCOMMAND);
  }
  static std::string text(HWND dlg, int id) { return win::get_dlg_item_text(dlg, id); }
};

TEST_F(TransformCommands, QuantizeOpensWithWhatItKeptAndIsUndone) {
  one_track();
  const EventList before = patinfo[0].events;
  on("QUANTIZE", [](HWND dlg) {
    EXPECT_EQ(win::get_window_text(dlg), "Quantize");
    // "8", 60 ticks of Other, strength 100, Note Coherent; the focus on the
    // checked grid.
    EXPECT_TRUE(button_checked(dlg, 144));
    EXPECT_EQ(focus_id(), 144);
    EXPECT_EQ(text(dlg, 160), "60");
    EXPECT_EQ(text(dlg, 505), "100");
    EXPECT_TRUE(button_checked(dlg, 180));
    // By the keyboard: the arrow checks "8T", Alt+S reaches the strength.
    t::key(win::VK_RIGHT);
    t::pump();
    EXPECT_TRUE(button_checked(dlg, 145));
    EXPECT_FALSE(button_checked(dlg, 144));
    t::key('S', t::ALT);
    t::pump();
    EXPECT_EQ(focus_id(), 505);
    t::type("0");
    click(dlg, win::IDOK);  // 0 is below the strength's range: refused, the dialog stays
    EXPECT_EQ(focus_id(), 505);
    type_into(dlg, 505, "50");
    click(dlg, 182);  // Duration, by the mouse
    t::key(win::VK_RETURN);
    t::pump();
  });
  command(207);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Out of Range."});
  // A 160 grid at half strength: 130 -> 160 - 30 x 50 / 100 = 145; the
  // note-off 200 -> 160 + 40 x 50 / 100 = 180, after 145, minus one.
  EXPECT_EQ(patinfo[0].events,
            (EventList{note_on(145, 60), controller(150, 1, 0x40, 2), note_off(179, 60), end_marker(kBar)}));
  EXPECT_EQ(undo_label(), "Undo Quantize\tAlt+Bksp");
  on("QUANTIZE", [](HWND dlg) {
    EXPECT_TRUE(button_checked(dlg, 145));
    EXPECT_EQ(text(dlg, 505), "50");
    EXPECT_TRUE(button_checked(dlg, 182));
    // Other at 0 passes the field's range but is no grid.
    click(dlg, 151);
    type_into(dlg, 160, "0");
    click(dlg, win::IDOK);
  });
  command(207);
  EXPECT_EQ(box_texts().back(), "Out of Range.");
  EXPECT_EQ(undo_label(), "Undo Quantize\tAlt+Bksp");  // the refusal kept the undo
  on("QUANTIZE", [](HWND dlg) { click(dlg, win::IDCANCEL); });
  command(207);
  command(200);
  EXPECT_EQ(patinfo[0].events, before);
}

TEST_F(TransformCommands, HumanizeLengthAndRechannelOpenAtTheirResets) {
  one_track();
  on("HUMANIZE", [](HWND dlg) {
    EXPECT_EQ(win::get_window_text(dlg), "Humanize");
    for (int id : {197, 196, 182}) EXPECT_EQ(text(dlg, id), "0") << id;
    type_into(dlg, 197, "31");
    click(dlg, win::IDOK);
    EXPECT_EQ(focus_id(), 197);
    type_into(dlg, 197, "0");
    type_into(dlg, 196, "120");  // the first draw, 346: a delay of 1
    click(dlg, win::IDOK);
  });
  command(216);
  EXPECT_EQ(patinfo[0].events.front(), note_on(131, 60));
  on("HUMANIZE", [](HWND dlg) {
    EXPECT_EQ(text(dlg, 196), "0");
    click(dlg, win::IDCANCEL);
  });
  command(216);

  on("LENGTH", [](HWND dlg) {
    EXPECT_EQ(win::get_window_text(dlg), "Length");
    EXPECT_EQ(text(dlg, 196), "100");
    EXPECT_EQ(text(dlg, 182), "100");
    type_into(dlg, 196, "200");
    click(dlg, win::IDOK);
  });
  command(209);
  EXPECT_EQ(patinfo[0].events.front(), note_on(262, 60));
  EXPECT_EQ(undo_label(), "Undo Length\tAlt+Bksp");
  on("LENGTH", [](HWND dlg) {
    EXPECT_EQ(text(dlg, 196), "100");
    click(dlg, win::IDCANCEL);
  });
  command(209);

  on("RECHANNEL", [](HWND dlg) {
    EXPECT_EQ(win::get_window_text(dlg), "Rechannel");
    EXPECT_EQ(text(dlg, 210), "1");
    click(dlg, 212);  // down from 1 wraps to 16
    EXPECT_EQ(text(dlg, 210), "16");
    click(dlg, 211);
    click(dlg, 211);
    EXPECT_EQ(text(dlg, 210), "2");
    t::key(win::VK_RETURN);
    t::pump();
  });
  command(210);
  EXPECT_EQ(patinfo[0].events[1], controller(300, 1, 0x40, 1));
  on("RECHANNEL", [](HWND dlg) {
    EXPECT_EQ(text(dlg, 210), "1");
    click(dlg, win::IDCANCEL);
  });
  command(210);
}

TEST_F(TransformCommands, SlideRefusesTheStartAndRetrogradeHasNoDialog) {
  one_track();
  on("SLIDE", [](HWND dlg) {
    EXPECT_EQ(win::get_window_text(dlg), "Slide");
    for (int id : {131, 132, 133}) EXPECT_EQ(text(dlg, id), "0") << id;
    EXPECT_TRUE(button_checked(dlg, 200));
    type_into(dlg, 132, "5");  // 4/4: beats 0..4
    click(dlg, win::IDOK);
    EXPECT_EQ(focus_id(), 132);
    type_into(dlg, 132, "1");
    t::key('R', t::ALT);
    t::pump();
    EXPECT_TRUE(button_checked(dlg, 201));
    click(dlg, win::IDOK);
  });
  command(208);
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"Out of Range.", "Can't shift ahead of beginning."}));
  EXPECT_EQ(undo_label(), "Undo \tAlt+Bksp");  // nothing saved
  on("SLIDE", [](HWND dlg) {
    EXPECT_EQ(text(dlg, 132), "1");  // kept
    EXPECT_TRUE(button_checked(dlg, 201));
    click(dlg, 200);
    click(dlg, win::IDOK);
  });
  command(208);
  EXPECT_EQ(patinfo[0].events.front(), note_on(610, 60));
  EXPECT_EQ(undo_label(), "Undo Slide\tAlt+Bksp");

  command(211);
  EXPECT_EQ(undo_label(), "Undo Retrograde\tAlt+Bksp");
  EXPECT_TRUE(opened_.size() == 2u);  // Retrograde opened none
}

TEST_F(TransformCommands, TransposeShowsNoteNamesAndRefusesOnEveryTrack) {
  patinfo[0].events = {note_on(0, 60), note_off(100, 60), end_marker(kBar)};
  patinfo[1].events = {note_on(0, 120), note_off(100, 120), end_marker(kBar)};
  for (int k = 0; k < MAXTRACKS; ++k) trkinfo[k].selected = k < 2;
  on("TRANSPOSE", [](HWND dlg) {
    EXPECT_EQ(win::get_window_text(dlg), "Transpose");
    EXPECT_TRUE(button_checked(dlg, 440));
    EXPECT_EQ(text(dlg, 213), "0");
    EXPECT_EQ(text(dlg, 456), "C-2");
    EXPECT_EQ(text(dlg, 450), "G8");
    type_into(dlg, 213, "12");
    click(dlg, win::IDOK);
  });
  command(212);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Found note too high to transpose. Data not affected."});
  EXPECT_EQ(patinfo[0].events.front(), note_on(0, 60));
  on("TRANSPOSE", [](HWND dlg) {
    EXPECT_EQ(text(dlg, 213), "0");  // the amount starts at 0 again
    t::key('F', t::ALT);
    t::pump();
    EXPECT_TRUE(button_checked(dlg, 441));
    type_into(dlg, 456, "C3");
    type_into(dlg, 450, "H3");  // no note
    click(dlg, win::IDOK);
    EXPECT_EQ(focus_id(), 450);
    type_into(dlg, 450, "C4");
    type_into(dlg, 459, "C4");
    click(dlg, 460);  // C#4
    type_into(dlg, 453, "C3");
    click(dlg, win::IDOK);
  });
  command(212);
  EXPECT_EQ(box_texts().back(), "Invalid Entry.");
  EXPECT_EQ(patinfo[0].events.front(), note_on(0, 73));
  EXPECT_EQ(patinfo[1].events.front(), note_on(0, 120));  // outside 60..72
  on("TRANSPOSE", [](HWND dlg) {
    EXPECT_TRUE(button_checked(dlg, 441));
    EXPECT_EQ(text(dlg, 459), "C#4");
    click(dlg, win::IDCANCEL);
  });
  command(212);
}

TEST_F(TransformCommands, RemapChecksItsCombosAndTheirRadios) {
  one_track();
  on("REMAP", [](HWND dlg) {
    EXPECT_EQ(win::get_window_text(dlg), "Controller Remap");
    EXPECT_EQ(win::send_dlg_item_message(dlg, 358, win::CB_GETCOUNT), 120);
    EXPECT_EQ(win::send_dlg_item_message(dlg, 359, win::CB_GETCURSEL), 0);
    EXPECT_EQ(text(dlg, 358), "BANK SELECT");
    EXPECT_TRUE(button_checked(dlg, 350));
    EXPECT_TRUE(button_checked(dlg, 354));
    click(dlg, 356);  // Pitch Bend
    EXPECT_FALSE(button_checked(dlg, 354));
    // Typing in the combo box gives it the focus, which checks its radio.
    type_into(dlg, 359, "bogus");
    EXPECT_TRUE(button_checked(dlg, 354));
    click(dlg, 356);
    click(dlg, win::IDOK);  // no controller named so: a beep, and the dialog stays
    EXPECT_EQ(t::beep_count(), 1);
    type_into(dlg, 359, "VOLUME");
    click(dlg, 356);
    t::select_item(win::get_dlg_item(dlg, 358), 1);  // MODULATION WHEEL
    click(dlg, win::IDOK);
  });
  command(213);
  // B2 01 40 becomes E2 00 40.
  EXPECT_EQ(patinfo[0].events[1], make_event(0xE2, 150, 0, 0x40));
  EXPECT_EQ(undo_label(), "Undo Remap\tAlt+Bksp");
  on("REMAP", [](HWND dlg) {
    EXPECT_TRUE(button_checked(dlg, 356));  // the kinds are kept
    EXPECT_EQ(text(dlg, 358), "BANK SELECT");  // the controllers are not
    click(dlg, win::IDCANCEL);
  });
  command(213);
}

// Each command from the menu, its dialog confirmed, then Undo: the two
// selected tracks come back byte for byte, settings and all.
TEST_F(TransformCommands, UndoTakesEveryCommandBack) {
  // The options earlier tests left are set again where they matter.
  const std::pair<int, std::function<void(HWND)>> commands[] = {
      {207, [](HWND dlg) {
         click(dlg, 144);
         type_into(dlg, 505, "100");
         click(dlg, win::IDOK);
       }},
      {216, [](HWND dlg) {
         type_into(dlg, 197, "30");
         type_into(dlg, 196, "60");
         click(dlg, win::IDOK);
       }},
      {208, [](HWND dlg) {
         type_into(dlg, 131, "2");
         click(dlg, 200);
         click(dlg, win::IDOK);
       }},
      {209, [](HWND dlg) {
         type_into(dlg, 182, "50");
         click(dlg, win::IDOK);
       }},
      {210, [](HWND dlg) {
         type_into(dlg, 210, "9");
         click(dlg, win::IDOK);
       }},
      {211, nullptr},
      {212, [](HWND dlg) {
         click(dlg, 440);
         type_into(dlg, 213, "-3");
         click(dlg, win::IDOK);
       }},
      {213, [](HWND dlg) {
         click(dlg, 350);
         click(dlg, 355);
         click(dlg, win::IDOK);
       }},
  };
  const char* templates[] = {"QUANTIZE", "HUMANIZE", "SLIDE", "LENGTH", "RECHANNEL", "", "TRANSPOSE", "REMAP"};
  for (std::size_t i = 0; i < std::size(commands); ++i) {
    patinfo[0].events = {note_on(130, 60), controller(150, 0, 0x40, 2), note_off(700, 60), end_marker(kBar)};
    patinfo[1].events = {note_on(1000, 64), note_off(1300, 64), end_marker(kBar)};
    for (int k = 0; k < MAXTRACKS; ++k) trkinfo[k].selected = k < 2;
    const EventList first = patinfo[0].events, second = patinfo[1].events;
    const std::vector<TRKINFO> settings(trkinfo.begin(), trkinfo.end());
    const auto& [id, driver] = commands[i];
    if (driver) on(templates[i], driver);
    command(id);
    EXPECT_NE(patinfo[0].events, first) << id;
    command(200);
    EXPECT_EQ(patinfo[0].events, first) << id;
    EXPECT_EQ(patinfo[1].events, second) << id;
    EXPECT_EQ(std::memcmp(settings.data(), trkinfo.data(), sizeof(TRKINFO) * MAXTRACKS), 0) << id;
  }
}

TEST_F(TransformCommands, TheTransformationsAreGreyedWhileTheTransportRuns) {
  patinfo[0].events = {controller(0, 7, 1), controller(kBar * 3, 7, 1), end_marker(kBar * 4)};
  const int ids[] = {207, 208, 209, 210, 211, 212, 213, 216};
  for (int id : ids) EXPECT_FALSE(greyed(id)) << id;
  command(150);
  ASSERT_TRUE(is_running());
  for (int id : ids) EXPECT_TRUE(greyed(id)) << id;
  command(211);  // by its key while greyed: nothing
  EXPECT_EQ(undo_label(), "Undo \tAlt+Bksp");
  command(152);
}

}  // namespace
}  // namespace orv::test

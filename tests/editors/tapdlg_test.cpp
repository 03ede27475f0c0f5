// Tap Tempo from the Conductor menu: the "TAP" dialog's presets, what is
// kept between runs, the run itself with its undo, and its refusals.
#include <gtest/gtest.h>

#include "edit/undo.h"
#include "engine/port.h"
#include "platform/window/dialog.h"
#include "song/conduct.h"
#include "tests/shell/frame_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

class TapDialogTest : public FrameTest {
 protected:
  // Fills the dialog and presses OK, after checking what it shows.
  void answer(const std::string& shows_track, int track, int beat_id) {
    on("TAP", [=](HWND dlg) {
      EXPECT_EQ(win::get_dlg_item_text(dlg, 132), shows_track);
      EXPECT_TRUE(button_checked(dlg, 377)) << "\"4\" every time";
      type_into(dlg, 132, std::to_string(track));
      click(dlg, beat_id);
      click(dlg, win::IDOK);
    });
  }
};

TEST_F(TapDialogTest, TheDialogRunsTapTempoAndKeepsItsTrack) {
  start();
  load_track(4, {note_on(0, 60), note_on(960, 60)}, 1920);
  load_track(0, {controller(480, 7, 1)}, 1920);
  select_only_track(4);
  EXPECT_FALSE(greyed(404));
  // Beat "2" (id 376): 960 ticks give floor(120 x 960 / 960) = 120.
  answer("5", 5, 376);
  command(404);
  EXPECT_EQ(undo_menu_name(), "Tap Tempo");
  EXPECT_EQ(curtrack(), 4);
  // Beat "8" now, with several tracks selected: the dialog shows the track
  // of the last run. 960 ticks give floor(120 x 240 / 960) = 30, r 0.25.
  trkinfo[0].selected = 1;
  answer("5", 5, 378);
  command(404);
  EXPECT_EQ(patinfo[0].events.front(), controller(120, 7, 1));
  EXPECT_TRUE(box_texts().empty());
  // Cancel changes nothing.
  const std::vector<EVENT> before = patinfo[0].events;
  on("TAP", [](HWND dlg) { click(dlg, win::IDCANCEL); });
  command(404);
  EXPECT_EQ(patinfo[0].events, before);
}

TEST_F(TapDialogTest, ARefusalIsSaidAndChangesNothing) {
  start();
  load_track(0, {note_on(100, 60), controller(200, 7, 3)}, 1920);
  load_track(1, {controller(150, 7, 9)}, 1920);
  select_only_track(0);
  answer("1", 1, 377);
  command(404);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"No notes available for determining tempo."});
  EXPECT_EQ(patinfo[1].events.front(), controller(150, 7, 9));
  EXPECT_EQ(undo_menu_name(), "");
  // Not while the transport runs.
  load_track(2, {note_on(0, 60), note_off(19200, 60)}, 19200);
  win::set_focus(hwnd_trksheet);
  t::key('P');
  ASSERT_TRUE(is_running());
  EXPECT_TRUE(greyed(404));
  command(404);  // reached by a key while greyed: nothing opens
  t::key('S');
}

}  // namespace
}  // namespace orv::test

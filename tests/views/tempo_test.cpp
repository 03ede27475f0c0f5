// The tempo map in the running program, on the virtual backend with the
// test clock: its view and status strip, the pencil, the select drag, the
// tools palette with Limit, Shift, Erase and Fit and their dialogs and
// drags, the keys and the scroll bar, driven as a user does and read back
// through the conductor, the regions, the window's state and its backing
// image (4/4 at 480, three measures shown).
#include <gtest/gtest.h>

#include "edit/region.h"
#include "edit/tempotools.h"
#include "edit/undo.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "platform/window/dialog.h"
#include "platform/window/draw.h"
#include "song/conduct.h"
#include "song/timebase.h"
#include "tests/shell/frame_fixture.h"
#include "tests/views/song_views.h"
#include "views/palette.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;
using win::POINT;

constexpr ticks_t BAR = 1920;
enum Button : int { SELECT, PENCIL, LIMIT, SHIFT, ERASE, FIT };

class TempoMapTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    start();
    edit_measures = 3;
    // 120 from the start, a ramp from 100 at measure 2 to 150 at measure 3.
    conductor_insert(BAR, COND_TEMPO, 100);
    conductor_insert(2 * BAR, COND_TEMPO, 150);
    recompute_intermediate_tempos();
    show_permanent(hwnd_tempo, 700, 400);
    win::send_message(hwnd_tempo, win::WM_COMMAND, CMD_REDRAW, win::make_lparam(-1, 1));
    t::pump();
  }
  void TearDown() override {
    if (is_running()) transport_key(TransportKey::Stop);
    close_palette();
    FrameTest::TearDown();
  }

  // A tool of the palette, opened with a right click.
  void tool(int id, win::WPARAM keys = 0) {
    if (!palette_window()) right_click();
    ASSERT_TRUE(palette_window());
    const HWND button = win::get_dlg_item(palette_window(), id);
    t::mouse(button, win::WM_LBUTTONDOWN, 4, 4, keys | win::MK_LBUTTON);
    t::mouse(button, win::WM_LBUTTONUP, 4, 4, keys);
    t::pump();
  }
  static void right_click() {
    const POINT p = tempo_point(BAR / 2, 250);
    t::mouse(hwnd_tempo, win::WM_RBUTTONDOWN, p.x, p.y, win::MK_RBUTTON);
    t::pump();
  }
  static int tempo_points_in(ticks_t from, ticks_t to) {
    int n = 0;
    for (int i = 0; i < num_cond; ++i)
      n += conductor()[i].kind == COND_TEMPO && conductor()[i].time >= from && conductor()[i].time <= to;
    return n;
  }
  static bool any_protected() {
    for (int i = 0; i < num_cond; ++i)
      if (conductor()[i].kind == COND_PROTECTED) return true;
    return false;
  }
  static void mark(ticks_t from, ticks_t to) {
    clear_regions();
    add_region(from, to);
  }
};

TEST_F(TempoMapTest, TheViewFollowsTheSongPosition) {
  EXPECT_EQ(win::get_window_text(hwnd_tempo), "Tempo Map");
  TempoMapView v = tempo_view();
  EXPECT_EQ(v.plot.view_start(), 0u);
  EXPECT_EQ(v.plot.view_end(), 3 * BAR - 1);
  ASSERT_EQ(v.points.size(), 4u);  // the edges, 100 and 150
  EXPECT_EQ(v.points[1].tempo, 100);
  EXPECT_EQ(v.points[2].time, 2 * BAR);

  // The position moves only the cyan line while it stays in view.
  const int plot_y = v.plot.top + v.plot.height / 3;
  curtime = BAR + 960;
  win::send_message(hwnd_tempo, win::WM_COMMAND, CMD_POSITION_CHANGED, -1);
  v = tempo_view();
  EXPECT_EQ(v.cursor_x, v.plot.x_of(BAR + 960));
  EXPECT_EQ(t::pixel(hwnd_tempo, v.plot.left + v.cursor_x, plot_y), win::rgb(255, 0, 0));  // cyan XOR white
  EXPECT_EQ(v.plot.view_start(), 0u);
  // Out of it, the view starts at the position's measure.
  curtime = 10 * BAR + 5;
  win::send_message(hwnd_tempo, win::WM_COMMAND, CMD_POSITION_CHANGED, -1);
  t::pump();
  EXPECT_EQ(tempo_view().plot.view_start(), 10 * BAR);
  EXPECT_EQ(t::pixel(hwnd_tempo, v.plot.left + v.cursor_x, plot_y), win::rgb(255, 255, 255));

  // Zoomed out: nine measures; the window takes the zoom commands.
  key_in(hwnd_tempo, win::VK_SUBTRACT);
  EXPECT_EQ(edit_measures, 9);
  EXPECT_EQ(tempo_view().plot.view_end(), 19 * BAR - 1);
  EXPECT_TRUE(can_zoom(hwnd_tempo));
  // Closing minimises it.
  win::send_message(hwnd_tempo, win::WM_CLOSE);
  t::pump();
  EXPECT_TRUE(win::is_iconic(hwnd_tempo));
}

TEST_F(TempoMapTest, ThePencilAddsRemovesAndDragsPoints) {
  // A click adds a point at the tick and tempo under the mouse.
  mouse_click(hwnd_tempo, tempo_point(BAR / 2, 200));
  TempoMapView v = tempo_view();
  ASSERT_EQ(v.points.size(), 5u);
  EXPECT_NEAR(v.points[1].time, BAR / 2, 10);
  EXPECT_NEAR(v.points[1].tempo, 200, 2);
  EXPECT_TRUE(song_changed);
  EXPECT_FALSE(undo_available());

  // Shift+click on its handle removes it.
  mouse_click(hwnd_tempo, {v.plot.left + v.points[1].x, v.plot.top + v.points[1].y}, win::MK_SHIFT);
  ASSERT_EQ(tempo_view().points.size(), 4u);

  // A drag on the handle of 150 moves it, between its neighbours (the 100
  // at measure 2 and the view's right edge); its tempo is clamped to the
  // song's limits.
  v = tempo_view();
  const POINT handle{v.plot.left + v.points[2].x, v.plot.top + v.points[2].y};
  mouse_press(hwnd_tempo, handle);
  mouse_move(hwnd_tempo, {v.plot.left + v.plot.x_of(BAR / 2), v.plot.top - 40});
  mouse_release(hwnd_tempo, {v.plot.left + v.plot.x_of(BAR / 2), v.plot.top - 40});
  v = tempo_view();
  ASSERT_EQ(v.points.size(), 4u);
  EXPECT_GT(v.points[2].time, BAR);
  EXPECT_LT(v.points[2].time, BAR + 20);
  EXPECT_EQ(v.points[2].tempo, 300);
  EXPECT_EQ(tempo_in_force(BAR + 960), tempo_in_force(v.points[2].time));

  // The conductor's first point has no handle.
  EXPECT_EQ(point_under(v.points, v.points[0].x, v.points[0].y), -1);
}

TEST_F(TempoMapTest, TheSelectToolMarksTheDraggedRange) {
  tool(SELECT);
  EXPECT_FALSE(tempo_view().pencil);
  EXPECT_FALSE(palette_window());  // a tool's release closes the palette
  // Right to left marks the same range as left to right.
  mouse_drag(hwnd_tempo, tempo_point(2 * BAR, 50), tempo_point(BAR, 50));
  ASSERT_EQ(region_count(), 1);
  const Region marked = region(0);
  EXPECT_NEAR(marked.start, BAR, 12);
  EXPECT_NEAR(marked.end, 2 * BAR, 12);
  // Past the right edge the range ends at view_end; Shift keeps the regions.
  const TempoPlot p = tempo_view().plot;
  mouse_drag(hwnd_tempo, tempo_point(2 * BAR + 960, 50), {p.left + p.width + 50, p.top + 10}, win::MK_SHIFT);
  ASSERT_EQ(region_count(), 2);
  EXPECT_EQ(region(1).end, p.view_end());
  EXPECT_EQ(region(0), marked);
}

TEST_F(TempoMapTest, TheRangeToolsNeedARegionAndKeepItsBounds) {
  // Without a region the range tools are gray and do nothing; marking or
  // clearing a region while the palette is open repaints them.
  right_click();
  ASSERT_TRUE(palette_window());
  const auto label_in = [](HWND button, win::COLORREF colour) {
    const win::RECT r = win::get_client_rect(button);
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x)
        if (t::pixel(button, x, y) == colour) return true;
    return false;
  };
  const win::COLORREF gray = win::rgb(127, 127, 127);
  for (const int id : {LIMIT, SHIFT, ERASE, FIT}) EXPECT_TRUE(label_in(win::get_dlg_item(palette_window(), id), gray));
  add_region(bar_start(2), bar_start(3) - 1);
  t::pump();
  for (const int id : {LIMIT, SHIFT, ERASE, FIT}) EXPECT_FALSE(label_in(win::get_dlg_item(palette_window(), id), gray));
  clear_regions();
  t::pump();
  for (const int id : {LIMIT, SHIFT, ERASE, FIT}) EXPECT_TRUE(label_in(win::get_dlg_item(palette_window(), id), gray));
  tool(LIMIT);
  EXPECT_FALSE(tempo_view().tool_dialog);
  tool(ERASE);
  EXPECT_EQ(tempo_points_in(0, MAX_TICKS), 3);
  close_palette();

  // Measure 2 marked: Erase takes its tempo points out and keeps the
  // start tempo; undo brings them back.
  mark(bar_start(2), bar_start(3) - 1);
  tool(ERASE);
  EXPECT_EQ(tempo_points_in(BAR, 2 * BAR - 1), 0);
  EXPECT_EQ(tempo_in_force(0), 120);
  EXPECT_FALSE(palette_window());
  command(200);
  EXPECT_EQ(tempo_points_in(BAR, 2 * BAR - 1), 1);

  // Fit: a time that would need too slow a tempo says so and changes
  // nothing; the dialog keeps its values from one use to the next.
  const std::uint16_t before = tempo_in_force(BAR - 1), after = tempo_in_force(2 * BAR);
  on("FIT", [](HWND dlg) {
    type_into(dlg, 427, "999");
    type_into(dlg, 428, "59");
    click(dlg, win::IDOK);
  });
  tool(FIT);
  EXPECT_EQ(box_texts().back(), "Can't fit tempo in that time.");
  EXPECT_EQ(tempo_in_force(BAR), 100);
  on("FIT", [](HWND dlg) {
    EXPECT_EQ(win::get_dlg_item_text(dlg, 427), "999");
    EXPECT_EQ(win::get_dlg_item_text(dlg, 428), "59");
    type_into(dlg, 427, "0");
    type_into(dlg, 428, "4");
    click(dlg, win::IDOK);
  });
  tool(FIT);
  EXPECT_EQ(undo_menu_name(), "Fit");
  EXPECT_LT(tempo_in_force(BAR), 100);
  EXPECT_FALSE(any_protected());
  // The tempos just outside the range kept their values.
  EXPECT_EQ(tempo_in_force(BAR - 1), before);
  EXPECT_EQ(tempo_in_force(2 * BAR), after);
}

TEST_F(TempoMapTest, TheLimitDialogTakesADragAndItsArrows) {
  mark(bar_start(2), bar_start(3) + BAR / 2);
  const std::uint16_t before = tempo_in_force(BAR - 1);
  tool(LIMIT);
  const HWND dlg = tempo_view().tool_dialog;
  ASSERT_TRUE(dlg);
  EXPECT_EQ(tempo_view().tool_mode, 3);
  EXPECT_TRUE(palette_window());  // kept open with its dialog
  EXPECT_EQ(win::get_dlg_item_text(dlg, 500), "300");
  EXPECT_EQ(win::get_dlg_item_text(dlg, 497), "0");
  // A second Limit only beeps.
  const int beeps = t::beep_count();
  tool(LIMIT);
  EXPECT_EQ(t::beep_count(), beeps + 1);

  // Arrows: one, ten with Shift, never past the tempo limits.
  t::mouse(win::get_dlg_item(dlg, 498), win::WM_LBUTTONDOWN, 2, 2, win::MK_LBUTTON | win::MK_SHIFT);
  t::mouse(win::get_dlg_item(dlg, 498), win::WM_LBUTTONUP, 2, 2, win::MK_SHIFT);
  EXPECT_EQ(win::get_dlg_item_text(dlg, 497), "10");
  t::click(win::get_dlg_item(dlg, 501));
  EXPECT_EQ(win::get_dlg_item_text(dlg, 500), "300");

  // While it is open a drag goes across the plot: its start is Lower and
  // its end Upper, shown as it moves and applied at the release.
  mouse_press(hwnd_tempo, tempo_point(BAR / 2, 110));
  mouse_move(hwnd_tempo, tempo_point(BAR / 2, 130));
  const int lower = std::stoi(win::get_dlg_item_text(dlg, 497));
  const int upper = std::stoi(win::get_dlg_item_text(dlg, 500));
  EXPECT_NEAR(lower, 110, 2);
  EXPECT_NEAR(upper, 130, 2);
  mouse_release(hwnd_tempo, tempo_point(BAR / 2, 130));
  EXPECT_FALSE(palette_window());
  EXPECT_FALSE(win::is_window(dlg));
  EXPECT_EQ(undo_menu_name(), "Limit");
  EXPECT_EQ(tempo_in_force(BAR), lower);  // 100 raised to Lower
  EXPECT_EQ(tempo_in_force(2 * BAR), upper);  // 150 cut to Upper
  EXPECT_EQ(tempo_in_force(BAR - 1), before);  // kept outside the range
  EXPECT_FALSE(any_protected());
}

TEST_F(TempoMapTest, TheShiftDialogAppliesItsAmount) {
  mark(bar_start(2), bar_start(3) - 1);
  tool(SHIFT);
  const HWND dlg = tempo_view().tool_dialog;
  ASSERT_TRUE(dlg);
  EXPECT_EQ(win::get_dlg_item_text(dlg, 213), "0");
  win::send_message(dlg, win::WM_COMMAND, CMD_SET_SHIFT, -295);
  for (int i = 0; i < 2; ++i) {
    t::mouse(win::get_dlg_item(dlg, 215), win::WM_LBUTTONDOWN, 2, 2, win::MK_LBUTTON | win::MK_SHIFT);
    t::mouse(win::get_dlg_item(dlg, 215), win::WM_LBUTTONUP, 2, 2, win::MK_SHIFT);
  }
  EXPECT_EQ(win::get_dlg_item_text(dlg, 213), "-300");  // it stops at minus the highest tempo
  ShellTest::type_into(dlg, 213, "-20");
  ShellTest::click(dlg, win::IDOK);
  EXPECT_FALSE(palette_window());
  EXPECT_EQ(undo_menu_name(), "Shift");
  EXPECT_EQ(tempo_in_force(BAR), 80);

  // Cancel closes the palette and changes nothing.
  tool(SHIFT);
  ShellTest::click(tempo_view().tool_dialog, win::IDCANCEL);
  EXPECT_FALSE(palette_window());
  EXPECT_EQ(tempo_in_force(BAR), 80);
}

TEST_F(TempoMapTest, KeysScrollingAndAMouseThatWaitsWhilePlaying) {
  key_in(hwnd_tempo, win::VK_NEXT);
  EXPECT_EQ(curtime, bar_start(4));
  EXPECT_EQ(tempo_view().plot.view_start(), bar_start(4));
  key_in(hwnd_tempo, win::VK_PRIOR);
  EXPECT_EQ(tempo_view().plot.view_start(), 0u);
  curtime = 480 + 7;
  win::send_message(hwnd_tempo, win::WM_HSCROLL, win::SB_LINERIGHT);
  t::pump();
  EXPECT_EQ(curtime, BAR + 480 + 7);  // beat and tick kept
  EXPECT_EQ(tempo_view().plot.view_start(), BAR);

  // The status strip shows the tick and tempo under the mouse, "- -"
  // outside the plot.
  const TempoMapView v = tempo_view();
  mouse_move(hwnd_tempo, tempo_point(2 * BAR, 100), 0);
  EXPECT_NEAR(std::stoi(tempo_view().tempo_text), 100, 1);
  EXPECT_EQ(tempo_view().time_text.substr(0, 4), "  2:");
  mouse_move(hwnd_tempo, {v.plot.left / 2, v.plot.top + 5}, 0);
  EXPECT_EQ(tempo_view().tempo_text, "- -");
  EXPECT_EQ(tempo_view().time_text, "- - - - - ");

  transport_key(TransportKey::Play);
  t::pump();
  ASSERT_TRUE(is_running());
  const int points = static_cast<int>(tempo_view().points.size());
  mouse_click(hwnd_tempo, tempo_point(2 * BAR + 100, 200));
  win::send_message(hwnd_tempo, win::WM_HSCROLL, win::SB_LINERIGHT);
  EXPECT_EQ(static_cast<int>(tempo_view().points.size()), points);
  EXPECT_EQ(tempo_view().plot.view_start(), BAR);
}

}  // namespace
}  // namespace orv::test

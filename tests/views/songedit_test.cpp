// The song editor in the running program, on the virtual backend with the
// test clock: sized, clicked, dragged (out of the grid too), keyed as a
// user does, and read back through the song, the regions, the view's state
// and the backing image (4/4 at 480).
#include <gtest/gtest.h>

#include <set>

#include "edit/region.h"
#include "edit/undo.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "platform/window/dialog.h"
#include "platform/window/draw.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "tests/shell/frame_fixture.h"
#include "tests/views/song_views.h"
#include "views/songedit_rules.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;
using win::POINT;

constexpr ticks_t BAR = 1920;

// Made minimised at start, before any restore: an icon of a caption's
// height, whatever least height the window asks for when restored.
class SongEditorAtStart : public FrameTest {};

TEST_F(SongEditorAtStart, IsASmallIcon) {
  start();
  ASSERT_TRUE(win::is_iconic(hwnd_songedit));
  const win::RECT r = win::get_window_rect(hwnd_songedit);
  EXPECT_LT(r.bottom - r.top, 4 * line_height);
}

class SongEditorTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    start();
    // Tracks 1 to 3 start notes in measures 1, 2 and 5; track 1's note of
    // measure 3 lasts to measure 5.
    load_track(0, {note_on(0, 60), note_off(100, 60), note_on(2 * BAR, 62), note_off(4 * BAR + 10, 62)}, 5 * BAR);
    load_track(1, {note_on(BAR, 64), note_off(BAR + 100, 64)}, 2 * BAR);
    load_track(2, {note_on(4 * BAR, 67), note_off(4 * BAR + 100, 67)}, 5 * BAR);
    show_permanent(hwnd_songedit, 600, 300);
    win::send_message(hwnd_songedit, win::WM_COMMAND, CMD_REDRAW, win::make_lparam(-1, 0));
    t::pump();
  }
  void TearDown() override {
    if (is_running()) transport_key(TransportKey::Stop);
    FrameTest::TearDown();
  }

  static std::set<int> selected() {
    std::set<int> out;
    for (int k = 0; k < MAXTRACKS; ++k)
      if (is_track_selected(k)) out.insert(k);
    return out;
  }
  // The colour inside a cell of the view.
  static win::COLORREF cell_colour(int row, int column) {
    const POINT p = cell_point(row, column);
    return t::pixel(hwnd_songedit, p.x, p.y);
  }
  static Region measures(int first, int last) { return {bar_start(first), bar_start(last + 1) - 1}; }
};

constexpr win::COLORREF WHITE = win::rgb(255, 255, 255), BLACK = win::rgb(0, 0, 0), GRAY = win::rgb(128, 128, 128),
                        LIGHT = win::rgb(245, 245, 245);

TEST_F(SongEditorTest, APermanentWindowSizedFromItsClientArea) {
  EXPECT_EQ(win::get_window_text(hwnd_songedit), "Song Editor");
  const win::RECT client = win::get_client_rect(hwnd_songedit);
  EXPECT_EQ(song_editor.rows, song_rows_for(client.bottom, line_height));
  EXPECT_EQ(song_editor.measures, song_measures_for(client.right, char_width));
  int lo = 0, hi = 0;
  win::get_scroll_range(hwnd_songedit, win::SB_HORZ, &lo, &hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, SONG_LAST_MEASURE);
  win::get_scroll_range(hwnd_songedit, win::SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, MAXTRACKS - song_editor.rows);

  // The used cells in their states: track 1 in measures 1 and 3, track 2
  // in measure 2, track 3 in measure 5. Track 1 is selected, and with no
  // region every measure is marked.
  EXPECT_EQ(cell_colour(0, 0), BLACK);
  EXPECT_EQ(cell_colour(0, 1), LIGHT);
  EXPECT_EQ(cell_colour(0, 2), BLACK);
  EXPECT_EQ(cell_colour(0, 3), LIGHT);
  EXPECT_EQ(cell_colour(1, 0), WHITE);
  EXPECT_EQ(cell_colour(1, 1), GRAY);
  EXPECT_EQ(cell_colour(2, 4), GRAY);

  // No lower than four lines; too narrow for two measures, one.
  win::move_window(hwnd_songedit, 0, 0, 30, 10);
  t::pump();
  const win::RECT r = win::get_window_rect(hwnd_songedit);
  EXPECT_GE(r.bottom - r.top, 4 * line_height);
  EXPECT_EQ(song_editor.measures, 1);

  // Closing minimises it; it zooms nothing.
  win::send_message(hwnd_songedit, win::WM_CLOSE);
  t::pump();
  EXPECT_TRUE(win::is_window(hwnd_songedit));
  EXPECT_TRUE(win::is_iconic(hwnd_songedit));
  EXPECT_FALSE(can_zoom(hwnd_songedit));
}

TEST_F(SongEditorTest, AClickMarksItsMeasureAndMakesItsTrackCurrent) {
  mouse_click(hwnd_songedit, cell_point(1, 2));
  EXPECT_EQ(region_count(), 1);
  EXPECT_EQ(region(0), measures(3, 3));
  EXPECT_EQ(selected(), std::set<int>{1});
  EXPECT_EQ(cursor_track, 1);
  EXPECT_EQ(curtime, bar_start(3));  // the release goes to the region's start
  EXPECT_EQ(cell_colour(1, 2), LIGHT);
  EXPECT_EQ(cell_colour(0, 2), GRAY);  // not selected

  // Shift adds a region and a track.
  mouse_click(hwnd_songedit, cell_point(0, 0), win::MK_SHIFT);
  EXPECT_EQ(region_count(), 2);
  EXPECT_EQ(region(1), measures(1, 1));
  EXPECT_EQ(selected(), (std::set<int>{0, 1}));
  EXPECT_EQ(curtime, bar_start(3));  // with Shift the position stays
  EXPECT_EQ(cell_colour(0, 0), BLACK);

  // A press below the last row changes no track; without Shift it clears
  // the selection and the regions are left as they were.
  const POINT below{cell_point(0, 0).x, (song_editor.rows + 2) * line_height};
  mouse_click(hwnd_songedit, below);
  EXPECT_EQ(cursor_track, 0);
  EXPECT_EQ(region_count(), 2);
  EXPECT_TRUE(selected().empty());
}

TEST_F(SongEditorTest, ADragExtendsTheMeasuresAndTheTracksInEveryDirection) {
  // Right and down, then back left past the anchor.
  mouse_press(hwnd_songedit, cell_point(1, 3));
  mouse_move(hwnd_songedit, cell_point(3, 5));
  EXPECT_EQ(region(0), measures(4, 6));
  EXPECT_EQ(selected(), (std::set<int>{1, 2, 3}));
  mouse_move(hwnd_songedit, cell_point(0, 1));
  mouse_release(hwnd_songedit, cell_point(0, 1));
  EXPECT_EQ(region_count(), 1);
  EXPECT_EQ(region(0), measures(2, 4));
  EXPECT_EQ(selected(), (std::set<int>{0, 1}));
  EXPECT_EQ(curtime, bar_start(2));

  // Out of the grid on the right: every 100 ms one measure more, the view
  // one measure on; the timer stops when the mouse comes back.
  const int shown = song_editor.measures;
  mouse_press(hwnd_songedit, cell_point(0, shown - 1));
  mouse_move(hwnd_songedit, {4 * char_width + 2 * char_width * shown + 5, cell_point(0, 0).y});
  EXPECT_EQ(song_editor.first_measure, 2);
  clock_->advance(200);
  EXPECT_EQ(song_editor.first_measure, 4);
  EXPECT_EQ(region(0), measures(shown, shown + 3));
  mouse_move(hwnd_songedit, cell_point(0, 0));
  clock_->advance(300);
  EXPECT_EQ(song_editor.first_measure, 4);
  // Left of it: back again, the range growing at its start.
  mouse_move(hwnd_songedit, {char_width, cell_point(0, 0).y});
  clock_->advance(100);
  EXPECT_EQ(song_editor.first_measure, 2);
  mouse_release(hwnd_songedit, {char_width, cell_point(0, 0).y});
  EXPECT_EQ(region(0).start, bar_start(2));
  EXPECT_EQ(curtime, bar_start(2));

  // Below the grid: a track more every 100 ms, the view a row on; above
  // the window, back up.
  song_editor.first_row = 0;
  mouse_press(hwnd_songedit, cell_point(song_editor.rows - 1, 0));
  mouse_move(hwnd_songedit, {cell_point(0, 0).x, (song_editor.rows + 3) * line_height});
  clock_->advance(100);
  EXPECT_EQ(song_editor.first_row, 2);
  EXPECT_EQ(*selected().rbegin(), song_editor.rows + 1);
  mouse_move(hwnd_songedit, {cell_point(0, 0).x, -5});
  clock_->advance(100);
  EXPECT_EQ(song_editor.first_row, 0);
  mouse_release(hwnd_songedit, {cell_point(0, 0).x, -5});
}

TEST_F(SongEditorTest, KeysMoveThePositionAndTheTracks) {
  // Right to the measure after the view moves the view on.
  curtime = bar_start(song_editor.measures);
  key_in(hwnd_songedit, win::VK_RIGHT);
  EXPECT_EQ(curtime, bar_start(song_editor.measures + 1));
  EXPECT_EQ(song_editor.first_measure, 2);
  key_in(hwnd_songedit, win::VK_LEFT);
  key_in(hwnd_songedit, win::VK_LEFT);
  EXPECT_EQ(curtime, bar_start(song_editor.measures - 1));
  // Ctrl+Page Down: a page on, the view from the song position's measure.
  key_in(hwnd_songedit, win::VK_NEXT, t::CONTROL);
  EXPECT_EQ(curtime, bar_start(2 * song_editor.measures - 1));
  EXPECT_EQ(song_editor.first_measure, 2 * song_editor.measures - 1);
  key_in(hwnd_songedit, win::VK_HOME, t::CONTROL);
  EXPECT_EQ(curtime, 0u);

  // The tracks move on the editor's own rows, as in the track sheet.
  key_in(hwnd_songedit, win::VK_DOWN);
  key_in(hwnd_songedit, win::VK_DOWN, t::SHIFT);
  EXPECT_EQ(selected(), (std::set<int>{1, 2}));
  key_in(hwnd_songedit, win::VK_END);
  EXPECT_EQ(cursor_track, 63);
  EXPECT_EQ(song_editor.first_row, MAXTRACKS - song_editor.rows);
  key_in(hwnd_songedit, win::VK_HOME);
  EXPECT_EQ(cursor_track, 0);
  EXPECT_EQ(song_editor.first_row, 0);
  EXPECT_EQ(selected(), std::set<int>{0});

  // Enter names the track.
  on("TRKNAME", [](HWND dlg) {
    type_into(dlg, 393, "Lead");
    click(dlg, win::IDOK);
  });
  key_in(hwnd_songedit, win::VK_RETURN);
  EXPECT_STREQ(trkinfo[0].name, "Lead");
}

TEST_F(SongEditorTest, InsertAndDeleteOpenAndCloseGapsThatUndoTakesBack) {
  mouse_click(hwnd_songedit, cell_point(0, 1));  // measure 2 of track 1
  key_in(hwnd_songedit, win::VK_INSERT);
  EXPECT_EQ(undo_menu_name(), "Insert");
  EXPECT_EQ(patinfo[0].events[2].time, 3 * BAR);
  EXPECT_EQ(cell_colour(0, 1), LIGHT);  // the gap, marked
  EXPECT_EQ(cell_colour(0, 2), WHITE);  // the note of measure 3 is in measure 4 now
  EXPECT_EQ(cell_colour(0, 3), GRAY);
  key_in(hwnd_songedit, win::VK_DELETE);
  EXPECT_EQ(undo_menu_name(), "Delete");
  EXPECT_EQ(patinfo[0].events[2].time, 2 * BAR);
  command(200);  // Undo
  EXPECT_EQ(patinfo[0].events[2].time, 3 * BAR);

  // Delete with two regions marked is refused; nothing changes.
  mouse_click(hwnd_songedit, cell_point(0, 4), win::MK_SHIFT);
  const std::vector<EVENT> before = patinfo[0].events;
  key_in(hwnd_songedit, win::VK_DELETE);
  EXPECT_EQ(patinfo[0].events, before);
  ASSERT_FALSE(box_texts().empty());
  EXPECT_EQ(box_texts().back(), "Can't delete hole when more than one region is defined");
}

TEST_F(SongEditorTest, ThePositionMarkerFollowsTheSongPosition) {
  const int marker_y = line_height + line_height / 2;
  const auto marker_at = [&](int column) {
    return t::pixel(hwnd_songedit, 4 * char_width + 2 * char_width * column + char_width, marker_y) == BLACK;
  };
  EXPECT_TRUE(marker_at(0));
  curtime = bar_start(4) + 10;
  win::send_message(hwnd_songedit, win::WM_COMMAND, CMD_POSITION_CHANGED, -1);
  t::pump();
  EXPECT_TRUE(marker_at(3));
  EXPECT_FALSE(marker_at(0));
  // A position out of the view brings its measure to the front.
  curtime = bar_start(100);
  win::send_message(hwnd_songedit, win::WM_COMMAND, CMD_POSITION_CHANGED, -1);
  t::pump();
  EXPECT_EQ(song_editor.first_measure, 100);
  EXPECT_TRUE(marker_at(0));
}

TEST_F(SongEditorTest, TheScrollBarsStepTheViewAndLeaveItWhilePlaying) {
  win::send_message(hwnd_songedit, win::WM_HSCROLL, win::SB_LINERIGHT);
  t::pump();
  EXPECT_EQ(song_editor.first_measure, 2);
  EXPECT_EQ(curtime, bar_start(2));
  win::send_message(hwnd_songedit, win::WM_HSCROLL, win::SB_THUMBPOSITION | (998u << 16));
  t::pump();
  EXPECT_EQ(song_editor.first_measure, 998);
  win::send_message(hwnd_songedit, win::WM_HSCROLL, win::SB_LINERIGHT);
  win::send_message(hwnd_songedit, win::WM_HSCROLL, win::SB_LINERIGHT);
  t::pump();
  EXPECT_EQ(song_editor.first_measure, SONG_LAST_MEASURE);  // it stops at 999
  win::send_message(hwnd_songedit, win::WM_VSCROLL, win::SB_PAGEDOWN);
  t::pump();
  EXPECT_EQ(song_editor.first_row, song_editor.rows);

  transport_key(TransportKey::Play);
  t::pump();
  ASSERT_TRUE(is_running());
  const int first = song_editor.first_measure;
  win::send_message(hwnd_songedit, win::WM_HSCROLL, win::SB_LINELEFT);
  mouse_click(hwnd_songedit, cell_point(0, 0));
  EXPECT_EQ(song_editor.first_measure, first);
  EXPECT_EQ(region_count(), 0);
}

}  // namespace
}  // namespace orv::test

// The track sheet's rules without a window: selection, key moves, column
// steps with what they send, the hit test, scrolling and the cell texts,
// on the engine's virtual backend.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "engine/getdata.h"
#include "engine/port.h"
#include "tests/engine/engine_fixture.h"
#include "views/trksheet_rules.h"

namespace orv::test {
namespace {

using portdrv::Nanos;

// Goes through all tracks, so comparing the result with an expected set also catches a track that
// was selected by mistake.
std::set<int> selected_tracks() {
  std::set<int> out;
  for (int t = 0; t < MAXTRACKS; ++t)
    if (is_track_selected(t)) out.insert(t);
  return out;
}

// Writes the selection flags directly and leaves cursor_track alone. Tests can so build sheets
// where the cursor and the selection disagree, which select_track cannot give them.
void select_set(const std::set<int>& tracks) {
  deselect_all();
  for (const int t : tracks) trkinfo[t].selected = 1;
}

// sheet is a global that outlives a single test, so the fixture puts it back to its defaults each
// time. After reset_trksheet the cursor is on track 0, which is the only one selected, and the
// column is Name.
class SheetRulesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    sheet = TrackSheetState{};
    sheet.visible_rows = 10;
    reset_trksheet();
  }
  // Messages the immediate stream put out since the last call.
  std::vector<std::vector<std::uint8_t>> sent() {
    // The stream's messages reach the backend only as its virtual time moves on, so a millisecond
    // has to pass before they can be read.
    backend->advance(Nanos::from_ms(1));
    std::vector<std::vector<std::uint8_t>> out;
    for (const Heard& h : heard()) out.push_back(h.bytes);
    // Emptied on each call, so a test can check one step's messages without those of the steps
    // before.
    backend->clear_sent();
    return out;
  }
};

TEST_F(SheetRulesTest, CurtrackIsTheCursorUnlessTwoOrMoreAreSelected) {
  // select_track moves the cursor and makes that track the whole selection.
  select_track(5);
  EXPECT_EQ(curtrack(), 5);
  EXPECT_EQ(selected_tracks(), std::set<int>{5});
  deselect_all();
  EXPECT_EQ(curtrack(), 5);  // none selected: still the cursor
  select_set({5, 9});
  EXPECT_EQ(curtrack(), -1);

  // The row and column are moved away from their defaults first, and the cursor is still on track
  // 5, so each check below shows something that reset_trksheet really put back.
  sheet.top_track = 20;
  sheet.cur_column = COL_PAN;
  reset_trksheet();
  EXPECT_EQ(sheet.top_track, 0);
  EXPECT_EQ(sheet.cur_column, COL_NAME);
  EXPECT_EQ(cursor_track, 0);
  EXPECT_EQ(selected_tracks(), std::set<int>{0});
}

// Each move from a starting sheet: top row, visible rows, current track,
// selection, then the key, and what it leaves.
TEST_F(SheetRulesTest, KeyMovesNearBothEnds) {
  enum Key { Down, Up, PageDown, PageUp, Home, End };
  struct Case {
    const char* what;
    int top, rows, cursor;
    std::set<int> selected;
    Key key;
    bool shift;
    int want_top, want_cursor;
    std::set<int> want_selected;
    SheetRedraw redraw;
  };
  // With 10 of 64 rows visible the last possible top is 64 - 10 = 54. A move inside the view
  // redraws only the rows that changed, one that scrolls redraws the whole sheet, and one that
  // leads nowhere gives None. When the cursor is out of view, an arrow key or Page Up brings it to
  // the near edge of the view without scrolling and keeps the old selection, which is why {2}
  // becomes {2, 20}.
  const Case cases[] = {
      {"down inside the view", 0, 10, 3, {3, 7}, Down, false, 0, 4, {4}, SheetRedraw::ChangedRows},
      {"shift+down extends", 0, 10, 3, {3}, Down, true, 0, 4, {3, 4}, SheetRedraw::ChangedRows},
      {"down off the last row scrolls", 0, 10, 9, {9}, Down, false, 1, 10, {10}, SheetRedraw::Whole},
      {"down at track 64", 54, 10, 63, {63}, Down, false, 54, 63, {63}, SheetRedraw::None},
      {"down with the cursor out of view", 20, 10, 2, {2}, Down, false, 20, 20, {2, 20}, SheetRedraw::Whole},
      {"up inside the view", 0, 10, 5, {5, 6}, Up, false, 0, 4, {4}, SheetRedraw::ChangedRows},
      {"up off the top row scrolls", 5, 10, 5, {5}, Up, false, 4, 4, {4}, SheetRedraw::Whole},
      {"up at track 1", 0, 10, 0, {0}, Up, false, 0, 0, {0}, SheetRedraw::None},
      {"up with the cursor below the view", 0, 10, 30, {30}, Up, false, 0, 9, {9, 30}, SheetRedraw::Whole},
      {"up with the cursor above the view", 20, 10, 2, {2}, Up, false, 20, 20, {2, 20}, SheetRedraw::Whole},
      // 3 + 10 = 13, one page further down.
      {"page down", 0, 10, 3, {3}, PageDown, false, 10, 13, {13}, SheetRedraw::Whole},
      {"shift+page down", 0, 10, 3, {3}, PageDown, true, 10, 13, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
       SheetRedraw::Whole},
      // 50 + 2 x 10 > 64: the last page, track 64 current.
      {"page down near the end", 50, 10, 55, {55}, PageDown, false, 54, 63, {63}, SheetRedraw::Whole},
      {"page down at track 64", 54, 10, 63, {63}, PageDown, false, 54, 63, {63}, SheetRedraw::None},
      {"page up", 20, 10, 25, {25}, PageUp, false, 10, 15, {15}, SheetRedraw::Whole},
      {"page up ignores shift", 20, 10, 25, {24, 25}, PageUp, true, 10, 15, {15}, SheetRedraw::Whole},
      // 10 rows are not fewer than top 5: both go to 0.
      {"page up near the start", 5, 10, 7, {7}, PageUp, false, 0, 0, {0}, SheetRedraw::Whole},
      {"page up at track 1", 0, 10, 0, {0}, PageUp, false, 0, 0, {0}, SheetRedraw::None},
      {"page up with the cursor below", 0, 10, 40, {40}, PageUp, false, 0, 9, {9, 40}, SheetRedraw::Whole},
      {"home", 30, 10, 35, {33, 35}, Home, false, 0, 0, {0}, SheetRedraw::Whole},
      {"end", 0, 10, 5, {5, 6}, End, false, 54, 63, {63}, SheetRedraw::Whole},
      {"shift+end selects to the last track", 0, 10, 60, {2, 60}, End, true, 54, 63, {2, 60, 61, 62, 63},
       SheetRedraw::Whole},
      // No row fits: every move lands on the top track, never before track 1.
      {"up with no rows", 0, 0, 0, {0}, Up, false, 0, 0, {0}, SheetRedraw::Whole},
      {"down with no rows", 3, 0, 0, {0}, Down, false, 3, 3, {0, 3}, SheetRedraw::Whole},
  };
  for (const Case& c : cases) {
    // Each row sets everything the moves start from, so no row depends on what the one before left
    // behind.
    sheet.top_track = c.top;
    sheet.visible_rows = c.rows;
    // Starts away from Name, so the last check can tell that Home goes to the Name column while
    // the other keys keep the column.
    sheet.cur_column = COL_PAN;
    cursor_track = c.cursor;
    select_set(c.selected);
    SheetRedraw got = SheetRedraw::None;
    switch (c.key) {
      case Down: got = key_down(c.shift); break;
      case Up: got = key_up(c.shift); break;
      case PageDown: got = key_page_down(c.shift); break;
      // key_page_up and key_home take no Shift argument, so the shift value in their rows has no
      // effect and the selection always shrinks to the new track.
      case PageUp: got = key_page_up(); break;
      case Home: got = key_home(); break;
      case End: got = key_end(c.shift); break;
    }
    EXPECT_EQ(sheet.top_track, c.want_top) << c.what;
    EXPECT_EQ(cursor_track, c.want_cursor) << c.what;
    EXPECT_EQ(selected_tracks(), c.want_selected) << c.what;
    EXPECT_EQ(got, c.redraw) << c.what;
    EXPECT_EQ(sheet.cur_column, c.key == Home ? COL_NAME : COL_PAN) << c.what;
  }
}

TEST_F(SheetRulesTest, LeftAndRightWrapBetweenNameAndPan) {
  // The set-up leaves the column at Name, the first one the cursor can take, so the first step
  // left already wraps. The track number column is not part of the cycle.
  EXPECT_EQ(column_left(), SheetRedraw::SelectedRows);
  EXPECT_EQ(sheet.cur_column, COL_PAN);
  column_right();
  EXPECT_EQ(sheet.cur_column, COL_NAME);
  column_right();
  EXPECT_EQ(sheet.cur_column, COL_INSTRUMENT);
}

// One step of a stored value: column, value, direction, Shift -> result.
TEST_F(SheetRulesTest, StepLimitsAndCycles) {
  const Step up = Step::Up, down = Step::Down;
  struct Case {
    int column, value;
    Step step;
    bool shift;
    int want;
  };
  // A Shift step is 10 and is refused, not shortened, when it would pass the limit: pitch 117 + 10
  // = 127 is taken, but 118 stays 118. In Bank and Pan a Shift step down may not land on 0 either,
  // so bank 11 goes to 1 while 10 stays, and only single steps reach 0.
  const Case cases[] = {
      // Status cycles 0 -> 1 -> 2 -> 1 up, 0 -> 2, 1 -> 2, 2 -> 1 down.
      {COL_STATUS, 0, up, false, 1}, {COL_STATUS, 1, up, false, 2}, {COL_STATUS, 2, up, false, 1},
      {COL_STATUS, 0, down, false, 2}, {COL_STATUS, 1, down, false, 2}, {COL_STATUS, 2, down, false, 1},
      // Mode cycles Linear -> Loop -> Link -> Linear; Setup (3) steps into the cycle.
      {COL_MODE, 0, up, false, 1}, {COL_MODE, 2, up, false, 0}, {COL_MODE, 3, up, false, 0},
      {COL_MODE, 0, down, false, 2}, {COL_MODE, 1, down, false, 0}, {COL_MODE, 3, down, false, 2},
      // Two outputs: ports 0 and 1.
      {COL_PORT, 0, up, false, 1}, {COL_PORT, 1, up, false, 1}, {COL_PORT, 0, down, false, 0},
      {COL_CHAN, 15, up, false, 16}, {COL_CHAN, 16, up, false, 16}, {COL_CHAN, 1, down, false, 0},
      {COL_CHAN, 0, down, false, 0},
      {COL_PITCH, 126, up, false, 127}, {COL_PITCH, 127, up, false, 127}, {COL_PITCH, 117, up, true, 127},
      {COL_PITCH, 118, up, true, 118}, {COL_PITCH, -126, down, false, -127}, {COL_PITCH, -127, down, false, -127},
      {COL_PITCH, -117, down, true, -127}, {COL_PITCH, -118, down, true, -118},
      // 128 is the shown 127; only single steps reach it.
      {COL_BANK, 127, up, false, 128}, {COL_BANK, 128, up, false, 128}, {COL_BANK, 118, up, true, 128},
      {COL_BANK, 119, up, true, 119}, {COL_BANK, 11, down, true, 1}, {COL_BANK, 10, down, true, 10},
      {COL_BANK, 1, down, false, 0}, {COL_BANK, 0, down, false, 0},
      {COL_PATCH, 128, up, true, 128}, {COL_VOL, 125, up, true, 125}, {COL_VOL, 0, up, false, 1},
      // Pan 0..127 shows -64..+63.
      {COL_PAN, 126, up, false, 127}, {COL_PAN, 127, up, false, 127}, {COL_PAN, 117, up, true, 127},
      {COL_PAN, 118, up, true, 118}, {COL_PAN, 0, down, false, 0}, {COL_PAN, 10, down, true, 10},
  };
  // The last argument is the number of outputs, which puts the highest port at 2 - 1 = 1.
  for (const Case& c : cases)
    EXPECT_EQ(stepped_value(c.column, c.value, c.step, c.shift, 2), c.want)
        << "column " << c.column << " value " << c.value << (c.shift ? " shift" : "");
}

TEST_F(SheetRulesTest, StepsChangeTheSelectedTracksAndSendWhatChanged) {
  for (const int t : {1, 2, 3}) {
    // Channels are stored as 1..16 with 0 for none, and go out one lower: track 1 sends on 0xC0 or
    // 0xB0 and track 2 on 0xB1.
    trkinfo[t].chan = static_cast<std::uint16_t>(t);
    trkinfo[t].port = 1;
  }
  trkinfo[3].chan = 0;    // no channel of its own: nothing is sent
  trkinfo[2].patch = 128;  // at its limit: unchanged, nothing sent
  select_set({1, 2, 3});
  song_changed = false;
  play_dirty = false;

  sheet.cur_column = COL_PATCH;
  EXPECT_EQ(step_column(COL_PATCH, Step::Up, false), SheetRedraw::SelectedRows);
  EXPECT_EQ(trkinfo[1].patch, 1);
  EXPECT_EQ(trkinfo[2].patch, 128);
  EXPECT_EQ(trkinfo[3].patch, 1);
  EXPECT_EQ(trkinfo[0].patch, 0) << "not selected";
  EXPECT_TRUE(song_changed);
  EXPECT_FALSE(play_dirty) << "the stream plays the same";
  // Only track 1 is heard. Patches are stored one above the MIDI program, with 0 left for none, so
  // the new value 1 goes out as program 0.
  EXPECT_EQ(sent(), (std::vector<std::vector<std::uint8_t>>{bytes({0xC0, 0})}));

  step_column(COL_VOL, Step::Up, true);  // 0 + 10 = 10, shown 9
  step_column(COL_PAN, Step::Down, false);
  EXPECT_EQ(trkinfo[1].vol, 10);
  // Controller 7 is volume and 10 is pan. Volume has the same offset as the patch, so 10 goes out
  // as 9. Track 3 has no channel and is missing from both steps, and the messages come in step
  // order, then in track order.
  EXPECT_EQ(sent(), (std::vector<std::vector<std::uint8_t>>{bytes({0xB0, 7, 9}), bytes({0xB1, 7, 9}),
                                                             bytes({0xB0, 10, 63}), bytes({0xB1, 10, 63})}));

  step_column(COL_BANK, Step::Up, false);
  EXPECT_EQ(trkinfo[1].bank, 1);
  EXPECT_TRUE(sent().empty()) << "bank changes are not sent";

  // Status, Mode and Pitch also mark the stream for rebuilding.
  play_dirty = false;
  step_column(COL_STATUS, Step::Up, false);
  EXPECT_EQ(trkinfo[1].trkstatus, TRK_MUTE);
  EXPECT_TRUE(play_dirty);

  // A step that changes nothing changes nothing else either.
  trkinfo[1].chan = trkinfo[2].chan = trkinfo[3].chan = 16;
  song_changed = false;
  // All three tracks stand at the highest channel, so no value moves. The None result and the
  // untouched song_changed go together: the song counts as changed only if at least one track did.
  EXPECT_EQ(step_column(COL_CHAN, Step::Up, false), SheetRedraw::None);
  EXPECT_FALSE(song_changed);
  // The Name column has no steps.
  EXPECT_EQ(step_column(COL_NAME, Step::Up, false), SheetRedraw::None);
}

TEST_F(SheetRulesTest, NothingIsSentWhileTheDriverIsClosed) {
  trkinfo[0].chan = 1;
  select_track(0);
  port_close();
  step_column(COL_PATCH, Step::Up, false);
  EXPECT_EQ(trkinfo[0].patch, 1);
  // Reopened so that sent() has a running stream to read. The empty result shows that the patch
  // change was dropped while the driver was closed and not held back for later.
  ASSERT_TRUE(port_open(*driver, *this));
  EXPECT_TRUE(sent().empty());
}

TEST_F(SheetRulesTest, IdleOnlyColumnsAreRefusedWhileRunning) {
  // The note lasts 4800 ticks, which keeps the song going while the columns are tried.
  load_track(0, {note_on(0, 60), note_off(4800, 60)}, 4800);
  trkinfo[0].chan = 1;
  select_track(0);
  play_song(20);
  ASSERT_TRUE(running());
  // These steps would have an effect on a stopped song, for example channel 1 to 2, so None means
  // refused here and not that a limit was reached.
  for (const int column : {COL_SOLO, COL_STATUS, COL_MODE, COL_PORT, COL_CHAN, COL_PITCH})
    EXPECT_EQ(step_column(column, Step::Up, false), SheetRedraw::None) << column;
  EXPECT_EQ(column_enter(COL_SOLO), SheetRedraw::None);
  EXPECT_EQ(trkinfo[0].trkstatus, TRK_PLAY);
  EXPECT_EQ(solo, 0);
  // Bank, Patch, Vol and Pan change while playing.
  EXPECT_EQ(step_column(COL_VOL, Step::Up, false), SheetRedraw::SelectedRows);
  EXPECT_EQ(trkinfo[0].vol, 1);
  // Playing is stopped and its notifications are handled inside the test, so the song does not run
  // on into the tear-down.
  transport_key(TransportKey::Stop);
  pump();
}

TEST_F(SheetRulesTest, SoloRefusesAMutedTrackAndRebuildsAtOnce) {
  select_track(4);
  trkinfo[4].trkstatus = TRK_MUTE;
  // Enter and the keypad step go through the same rule: a muted track cannot be soloed, and solo
  // stays 0.
  EXPECT_EQ(column_enter(COL_SOLO), SheetRedraw::None);
  EXPECT_EQ(step_column(COL_SOLO, Step::Up, false), SheetRedraw::None);
  EXPECT_EQ(solo, 0);

  trkinfo[4].trkstatus = TRK_PLAY;
  play_dirty = false;
  EXPECT_EQ(column_enter(COL_SOLO), SheetRedraw::Whole);
  // solo holds the track index plus one, so that 0 can mean no solo: track 4 is stored as 5.
  EXPECT_EQ(solo, 5);
  EXPECT_TRUE(play_dirty);
  pump();  // the driver's located notification rebuilds the stream now
  EXPECT_FALSE(play_dirty);
  EXPECT_EQ(cell_text(COL_SOLO, 4), "+");

  EXPECT_EQ(column_enter(COL_SOLO), SheetRedraw::Whole) << "Enter on the soloed track clears it";
  EXPECT_EQ(solo, 0);

  // Keypad + and - need a single current track; - only on the soloed one.
  select_set({4, 5});
  // With two tracks selected curtrack() is -1, so there is no single track to solo.
  EXPECT_EQ(step_column(COL_SOLO, Step::Up, false), SheetRedraw::None);
  select_track(4);
  // Nothing is soloed at this point, so minus has nothing to clear. It works only after the plus
  // step below has put the solo on this track.
  EXPECT_EQ(step_column(COL_SOLO, Step::Down, false), SheetRedraw::None);
  EXPECT_EQ(step_column(COL_SOLO, Step::Up, false), SheetRedraw::Whole);
  EXPECT_EQ(solo, 5);
  EXPECT_EQ(step_column(COL_SOLO, Step::Down, false), SheetRedraw::Whole);
  EXPECT_EQ(solo, 0);
}

// Columns measured as 6 pixels a character, cw = 6.
SheetLayout test_layout() {
  // layout_columns takes the text measuring as a function, so a fixed 6 pixels a character stands
  // in for a font and the positions below can be worked out by hand.
  return layout_columns(6, [](std::string_view word) { return static_cast<int>(6 * word.size()); });
}

TEST_F(SheetRulesTest, ColumnLayoutAndHitTest) {
  const SheetLayout l = test_layout();
  // Everything is in steps of 6 pixels. Three characters for the track number put Name at 18. Name
  // takes 21 characters and a gap of one, 22 x 6 = 132, so Instrument starts at 150 and Solo,
  // after another 132, at 282.
  EXPECT_EQ(l.column_x(COL_NAME), 18);
  EXPECT_EQ(l.column_x(COL_INSTRUMENT), 150);
  EXPECT_EQ(l.column_x(COL_SOLO), 282);
  EXPECT_EQ(l.column_x(COL_STATUS), 282 + 24);
  EXPECT_EQ(l.column_width(COL_MODE), 42) << "measured as \"Linear \"";
  EXPECT_EQ(l.column_x(COL_PORT), 306 + 36 + 42);
  // The event count after Pan, then 8 characters: the sheet's width.
  EXPECT_EQ(l.sheet_width, l.column_x(COL_EVENTS) + 48);

  struct Hit {
    int x, column;
  };
  // The points are the first and last pixels of the columns. Name and Instrument end one character
  // before the next column and the gap hits nothing, while Solo runs right up to Status. The track
  // number and the event count show text but cannot be hit.
  const Hit hits[] = {
      {17, -1},           {18, COL_NAME},     {143, COL_NAME},  {144, -1} /* the gap after Name */,
      {150, COL_INSTRUMENT}, {275, COL_INSTRUMENT}, {276, -1}, {282, COL_SOLO}, {305, COL_SOLO},
      {306, COL_STATUS},  {l.column_x(COL_PAN), COL_PAN}, {l.column_x(COL_EVENTS), -1},
  };
  for (const Hit& h : hits) EXPECT_EQ(hit_column(l, 6, h.x), h.column) << h.x;

  // lh = 10: rows start at 15; the header counts as row 0.
  EXPECT_EQ(hit_row(0, 10), 0);
  // Row 0 covers 15..24 and, with the header, everything above. From there on it is (y - 15) / 10,
  // so 25 gives 1 and 95 gives 8.
  EXPECT_EQ(hit_row(24, 10), 0);
  EXPECT_EQ(hit_row(25, 10), 1);
  EXPECT_EQ(hit_row(95, 10), 8);

  // A client lower than one and a half lines shows no row.
  EXPECT_EQ(visible_rows_for(14, 10), 0);
  EXPECT_EQ(visible_rows_for(25, 10), 1);
  // (5000 - 15) / 10 = 498 rows would fit, but the result stops at the number of tracks.
  EXPECT_EQ(visible_rows_for(5000, 10), 64);
}

TEST_F(SheetRulesTest, PressesAndDrags) {
  sheet.top_track = 60;
  sheet.visible_rows = 4;
  select_track(61);
  // Row 4 below top track 60 would be index 64, one past the last. Such a press changes neither
  // the selection nor the column.
  EXPECT_EQ(press(4, COL_PAN, false), SheetRedraw::None) << "past track 64";
  EXPECT_EQ(selected_tracks(), std::set<int>{61});
  EXPECT_EQ(sheet.cur_column, COL_NAME);

  sheet.top_track = 10;
  sheet.visible_rows = 10;
  // Row 2 below top track 10 is track 12. The press makes it the cursor, the whole selection and
  // the anchor that later drags start from. Column -1 means the press hit no column.
  EXPECT_EQ(press(2, -1, false), SheetRedraw::ChangedRows);
  EXPECT_EQ(cursor_track, 12);
  EXPECT_EQ(sheet.anchor_track, 12);
  EXPECT_EQ(selected_tracks(), std::set<int>{12});
  // A press in the strip below the last row takes the first track not shown.
  EXPECT_EQ(press(10, COL_VOL, true), SheetRedraw::SelectedRows);
  // 10 + 10 = 20 is the first track below the view. Shift adds it to the selection and keeps track
  // 12.
  EXPECT_EQ(selected_tracks(), (std::set<int>{12, 20}));
  EXPECT_EQ(sheet.cur_column, COL_VOL);

  press(5, -1, false);  // anchor 15
  drag_to(18, false);
  EXPECT_EQ(selected_tracks(), (std::set<int>{15, 16, 17, 18}));
  // The range runs from the anchor to the track under the mouse in either direction, so turning
  // back to 13 gives 13..15 and drops 16..18.
  drag_to(13, false);
  EXPECT_EQ(selected_tracks(), (std::set<int>{13, 14, 15}));
  // A selected track far outside the range shows the difference between a plain drag and one with
  // Shift.
  trkinfo[40].selected = 1;
  drag_to(16, true);
  EXPECT_EQ(selected_tracks(), (std::set<int>{13, 14, 15, 16, 40})) << "Shift keeps the rest";

  // Scrolling down takes in the track entering at the bottom, with every
  // track between it and the anchor.
  EXPECT_TRUE(drag_scroll_down(false));
  EXPECT_EQ(sheet.top_track, 11);
  // Top 11 with ten rows ends at track 20, so the range is 15..20. Without Shift the tracks 13, 14
  // and 40 are dropped.
  EXPECT_EQ(selected_tracks(), (std::set<int>{15, 16, 17, 18, 19, 20}));
  sheet.top_track = 54;
  cursor_track = 63;
  EXPECT_FALSE(drag_scroll_down(false)) << "the last track is shown";
  // Track 53 enters at the top and the range from anchor 15 to it holds 53 - 15 + 1 = 39 tracks.
  // The cursor was on 63, which has left the view, so it moves to the last visible row, 53 + 9 =
  // 62.
  EXPECT_TRUE(drag_scroll_up(true));
  EXPECT_EQ(sheet.top_track, 53);
  EXPECT_EQ(cursor_track, 62);
  EXPECT_EQ(selected_tracks().size(), 39u) << "tracks 15..53";
  sheet.top_track = 0;
  EXPECT_FALSE(drag_scroll_up(false));
}

TEST_F(SheetRulesTest, Scrolling) {
  sheet.visible_rows = 10;
  EXPECT_FALSE(scroll_rows(ScrollAction::LineBack, 0));
  EXPECT_TRUE(scroll_rows(ScrollAction::PageForward, 0));
  EXPECT_EQ(sheet.top_track, 10);
  EXPECT_TRUE(scroll_rows(ScrollAction::Thumb, 80));
  // The thumb position 80 is cut to the last top, 64 - 10 = 54, so the line step after it finds
  // nothing left to scroll.
  EXPECT_EQ(sheet.top_track, 54);
  EXPECT_FALSE(scroll_rows(ScrollAction::LineForward, 0));

  // A sheet 500 wide in a client 300 wide: offsets 0..200.
  HorizontalScroll s = scroll_columns(ScrollAction::LineForward, 0, 300, 500);
  // A line is 10 pixels. Inside the range the drawn content can simply be moved by dx, which is
  // negative because it goes left, and no full repaint is asked for.
  EXPECT_TRUE(s.changed && !s.repaint);
  EXPECT_EQ(s.dx, -10);
  s = scroll_columns(ScrollAction::PageForward, 0, 300, 500);
  EXPECT_TRUE(s.repaint) << "a page past the right edge";
  // 10 + 300 = 310 is cut to 500 - 300 = 200. A step cut short at an edge asks for a repaint, as
  // does the line back from 5, which would end at -5 and stops at 0.
  EXPECT_EQ(sheet.scroll_x, 200);
  s = scroll_columns(ScrollAction::LineForward, 0, 300, 500);
  EXPECT_FALSE(s.changed);
  scroll_columns(ScrollAction::Thumb, 5, 300, 500);
  s = scroll_columns(ScrollAction::LineBack, 0, 300, 500);
  EXPECT_TRUE(s.repaint) << "a line past the left edge";
  EXPECT_EQ(sheet.scroll_x, 0);
  EXPECT_FALSE(scroll_columns(ScrollAction::PageForward, 0, 600, 500).changed) << "the sheet fits";
}

TEST_F(SheetRulesTest, CellTexts) {
  load_track(8, {note_on(0, 60), note_off(10, 60)}, 10);
  TRKINFO& t = trkinfo[8];
  std::snprintf(t.name, sizeof t.name, "Strings");
  t.chan = 0;
  t.port = 1;
  t.trkstatus = 0;
  t.mode = 3;
  t.pitch = -12;
  t.bank = 0;
  t.patch = 49;
  t.vol = 128;
  t.pan = 0;
  struct Cell {
    int column;
    const char* text;
  };
  // Several fields are stored with an offset from what they show: port 1 reads 2, patch 49 reads
  // 48, volume 128 reads 127 and pan 0 reads -64. A channel or bank of 0 means none and shows
  // dashes. The blanks are part of the result, and the note on and note off loaded above make the
  // event count 2.
  const Cell cells[] = {
      {COL_NUMBER, " 9 "},  {COL_NAME, "Strings              "}, {COL_SOLO, " "},   {COL_STATUS, "       "},
      {COL_MODE, "Setup "}, {COL_PORT, "2  "},  {COL_CHAN, "---"},  {COL_PITCH, "-12 "}, {COL_BANK, "---"},
      {COL_PATCH, "48 "},   {COL_VOL, "127"},   {COL_PAN, "-64"},   {COL_EVENTS, "2      "},
  };
  for (const Cell& c : cells) EXPECT_EQ(cell_text(c.column, 8), c.text) << c.column;
  t.trkstatus = TRK_MUTE;
  t.mode = MODE_LINEAR;
  EXPECT_EQ(cell_text(COL_STATUS, 8), "Mute   ");
  EXPECT_EQ(cell_text(COL_MODE, 8), "Linear");
  // A name that fills its field without a terminator still reads as 21 characters.
  std::memset(t.name, 'x', sizeof t.name);
  EXPECT_EQ(cell_text(COL_NAME, 8), std::string(21, 'x'));
}

TEST_F(SheetRulesTest, RowCacheListsTheRowsThatLostTheSelectionFirst) {
  RowCache cache;
  sheet.top_track = 0;
  sheet.visible_rows = 6;
  select_set({1, 3});
  // Tells the cache how the row was last drawn, here as selected. changed_rows() compares these
  // notes with the current selection.
  cache.drawn(1, true);
  cache.drawn(3, true);
  select_set({3, 4, 0});
  // Row 1 was drawn selected and no longer is, so it comes first. Rows 0 and 4 are newly selected
  // and follow in order, and row 3 is left out because it was and still is selected.
  EXPECT_EQ(cache.changed_rows(), (std::vector<int>{1, 0, 4}));
}

}  // namespace
}  // namespace orv::test

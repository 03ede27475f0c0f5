// The event list's lines without a window: which events are listed, the
// text and colours of every kind's line, the moves of the selection at
// both ends of the window and of the track, and the sideways scroll.
#include <gtest/gtest.h>

#include "edit/region.h"
#include "editors/evntlist_rules.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "tests/song/fixture.h"

namespace orv::test {
namespace {

class EventListLines : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    clear_regions();
  }
  void TearDown() override {
    clear_regions();
    SongTest::TearDown();
  }

  // A window of `rows` lines on track 0 from event `first` on.
  static EVLISTWIN window(int rows, std::uint32_t first = 0) {
    EVLISTWIN w;
    w.rows = rows;
    curevent[0] = first;
    fill_lines(w);
    return w;
  }
  static std::vector<std::uint32_t> lines(const EVLISTWIN& w) {
    const int shown = std::min(w.end_row + 1, w.rows);
    return {w.row_event.begin(), w.row_event.begin() + shown};
  }
};

TEST_F(EventListLines, RowsFollowTheClientHeightUpToFifty) {
  // (height - (lh / 2 + lh)) / lh with lh 16: the header takes 24 pixels.
  EXPECT_EQ(rows_for_height(24 + 5 * 16, 16), 5);
  EXPECT_EQ(rows_for_height(24 + 5 * 16 - 1, 16), 4);
  EXPECT_EQ(rows_for_height(10, 16), 0);
  EXPECT_EQ(rows_for_height(24 + 80 * 16, 16), 50);
  EXPECT_EQ(rows_for_height(500, 0), 0);
}

TEST_F(EventListLines, EveryKindHasItsLine) {
  load_track(0, {note_on(0, 60, 100), controller(10, 7, 99, 1), make_event(0xA2, 20, 61, 5), note_off(480, 60),
                 make_event(0xC3, 480 + 30, 17), make_event(0xD4, 480 + 31, 120), make_event(0xE5, 1920, 0, 0),
                 make_event(0xE5, 1920, 0, 64), make_event(0xEF, 1920, 127, 127), note_on(1920, 64, 1, 15),
                 make_event(SYSEX, 1920 + 7), make_event(0xF8, 1920 + 8), make_event(0x42, 1920 + 9, 1, 2),
                 make_event(0x83, 1920 + 10, 60, 64)},
            3840);
  struct Case {
    std::uint32_t index;
    EventLine line;
  };
  // Each text is a blank, "%-2d" of the channel and a blank, then
  // "%3u:%02d:%03d" of the position, six blanks and the kind; a number or a
  // name fills ten columns.
  const std::string blanks(10, ' ');
  const Case cases[] = {
      // A quarter note lasts 0 bars, 1 beat, 0 ticks.
      {0, {" 1  " "  1:01:000" "      " "NOTE               ", "C3        ", "100       ", "  0:01:000"}},
      {1, {" 2  " "  1:01:010" "      " "VOLUME                   ", "99        ", blanks, blanks}},
      {2, {" 3  " "  1:01:020" "      " "KEY AFTERTOUCH     ", "C#3       ", "5         ", blanks}},
      {4, {" 4  " "  1:02:030" "      " "PROGRAM CHANGE     ", "17        ", blanks, blanks}},
      {5, {" 5  " "  1:02:031" "      " "CHAN. AFTERTOUCH   ", "120       ", blanks, blanks}},
      // data1 + 128 x data2 - 8192: 0 + 0 - 8192, 0 + 8192 - 8192, 127 + 16256 - 8192.
      {6, {" 6  " "  2:01:000" "      " "PITCH BEND         ", "-8192     ", blanks, blanks}},
      {7, {" 6  " "  2:01:000" "      " "PITCH BEND         ", "0         ", blanks, blanks}},
      {8, {" 16 " "  2:01:000" "      " "PITCH BEND         ", "8191      ", blanks, blanks}},
      // No note-off of channel 16's note 64 follows.
      {9, {" 16 " "  2:01:000" "      " "NOTE               ", "E3        ", "1         ", "*****:**:***"}},
      {10, {"    " "  2:01:007" "      " "System Exclusive                       ", blanks, blanks, blanks}},
      {11, {"    " "  2:01:008" "      " "System Exclusive                       ", blanks, blanks, blanks}},
      {12, {"Invalid Data                                     ", blanks, blanks, blanks}},
      {14, {"  End of Track                                        ", blanks, blanks, blanks}},
  };
  for (const Case& c : cases) {
    const EventLine line = event_line(&patinfo[0].events[c.index]);
    EXPECT_EQ(line.text, c.line.text) << c.index;
    EXPECT_EQ(line.data1, c.line.data1) << c.index;
    EXPECT_EQ(line.data2, c.line.data2) << c.index;
    EXPECT_EQ(line.duration, c.line.duration) << c.index;
  }
  // Flats when the key asks for them; positions from bar 1000 on.
  seqinfo.key_flats = 1;
  EXPECT_EQ(event_line(&patinfo[0].events[2]).data1, "Db3       ");
  patinfo[0].events[10].time = bar_start(1000);
  EXPECT_EQ(event_line(&patinfo[0].events[10]).text, "    888:88:888      System Exclusive                       ");
}

TEST_F(EventListLines, NoteOffsAreNeverListedAndTheEndMarkerEndsTheList) {
  load_track(0, {note_on(0, 60), note_off(100, 60), make_event(0x80, 100, 62, 0), controller(200, 1, 1),
                 note_on(300, 62), note_off(400, 62)},
            1920);
  const EVLISTWIN w = window(10);
  EXPECT_EQ(lines(w), (std::vector<std::uint32_t>{0, 3, 4, 6}));
  EXPECT_EQ(w.end_row, 3);
  EXPECT_EQ(w.sel_row, 0);
  // From a note-off on, the list starts at the next listed event.
  EXPECT_EQ(lines(window(10, 1)), (std::vector<std::uint32_t>{3, 4, 6}));
  // A window too short for the end marker keeps end_row at rows.
  EXPECT_EQ(window(2).end_row, 2);
  // A track of its end marker alone lists one line, where nothing is pressed.
  load_track(0, {}, 0);
  const EVLISTWIN empty = window(10);
  EXPECT_EQ(lines(empty), std::vector<std::uint32_t>{0});
  EXPECT_EQ(event_line(line_event(empty, 0)).text, "  End of Track                                        ");
  EXPECT_EQ(row_at(empty, 16 / 2 + 16 + 3, 16), std::nullopt);
}

TEST_F(EventListLines, MarkedEventsAreWhiteOnBlackTheOthersInTheirKindsColour) {
  load_track(0, {note_on(0, 60), make_event(0xA0, 1, 60, 1), controller(2, 7, 1), make_event(0xC0, 3, 1),
                 make_event(0xD0, 4, 1), make_event(0xE0, 5, 0, 64), make_event(SYSEX, 6), make_event(0x42, 7),
                 note_off(960, 60)},
            1920);
  const LineColours inverse{{255, 255, 255}, {0, 0, 0}};
  for (std::uint32_t i = 0; i < patinfo[0].num_events(); ++i)
    EXPECT_EQ(line_colours(patinfo[0].events[i]), inverse) << "nothing marked: every event, " << i;
  add_region(1000, 2000);  // only the end marker
  const LineColour expected[] = {{0, 0, 0},     {0, 128, 128}, {128, 0, 0},   {0, 128, 0},
                                 {0, 0, 128},   {128, 0, 128}, {128, 128, 0}, {0, 0, 0}};
  for (std::uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(line_colours(patinfo[0].events[i]).text, expected[i]) << i;
    EXPECT_EQ(line_colours(patinfo[0].events[i]).background, (LineColour{255, 255, 255})) << i;
  }
  EXPECT_EQ(line_colours(patinfo[0].events[9]), inverse);
}

TEST_F(EventListLines, TheSelectionScrollsTheLinesAtBothEnds) {
  load_track(0, {controller(0, 1, 0), note_off(5, 60), controller(10, 1, 1), controller(20, 1, 2),
                 controller(30, 1, 3), controller(40, 1, 4)},
            1920);
  EVLISTWIN w = window(3, 2);
  ASSERT_EQ(lines(w), (std::vector<std::uint32_t>{2, 3, 4}));
  EXPECT_EQ(move_down(w), LineMove::Marker);
  EXPECT_EQ(move_down(w), LineMove::Marker);
  EXPECT_EQ(w.sel_row, 2);
  w.marked_row = 2;
  EXPECT_EQ(move_down(w), LineMove::ScrolledUp);
  EXPECT_EQ(lines(w), (std::vector<std::uint32_t>{3, 4, 5}));
  EXPECT_EQ(w.sel_row, 2);
  EXPECT_EQ(w.marked_row, 1) << "the marker's picture moved up with the lines";
  EXPECT_EQ(w.end_row, 3);
  EXPECT_EQ(move_down(w), LineMove::ScrolledUp);
  EXPECT_EQ(lines(w), (std::vector<std::uint32_t>{4, 5, 6}));
  EXPECT_EQ(w.end_row, 2);
  EXPECT_EQ(move_down(w), LineMove::None) << "on the end marker";

  // Up to the first line, then back over the note-off to the first event.
  EXPECT_EQ(move_up(w), LineMove::Marker);
  EXPECT_EQ(move_up(w), LineMove::Marker);
  w.marked_row = 0;
  EXPECT_EQ(move_up(w), LineMove::ScrolledDown);
  EXPECT_EQ(lines(w), (std::vector<std::uint32_t>{3, 4, 5}));
  EXPECT_EQ(w.end_row, 3);
  EXPECT_EQ(w.marked_row, 1);
  EXPECT_EQ(move_up(w), LineMove::ScrolledDown);
  EXPECT_EQ(move_up(w), LineMove::ScrolledDown);
  EXPECT_EQ(lines(w), (std::vector<std::uint32_t>{0, 2, 3}));
  EXPECT_EQ(move_up(w), LineMove::None) << "at the track's first event";

  // A window too low for a line moves nothing.
  EVLISTWIN none = window(0);
  EXPECT_EQ(move_down(none), LineMove::None);
  EXPECT_EQ(move_up(none), LineMove::None);

  // Before a run of note-offs at the track's start there is nothing listed.
  load_track(0, {note_off(0, 60), note_off(0, 61), controller(10, 1, 1)}, 1920);
  EVLISTWIN late = window(3, 2);
  EXPECT_EQ(move_up(late), LineMove::None);
  EXPECT_EQ(lines(late), (std::vector<std::uint32_t>{2, 3}));
}

TEST_F(EventListLines, PressesFollowingAndTheSongPosition) {
  load_track(0, {controller(0, 1, 0), controller(480, 1, 1), controller(480, 1, 2), controller(960, 1, 3)}, 1920);
  load_track(1, {controller(0, 1, 0), controller(700, 1, 1)}, 1920);
  EVLISTWIN w = window(10);
  // Lines from y = lh / 2 + lh, one per lh; none on the header, none on
  // or below the end marker's line (row 4).
  constexpr int lh = 16;
  EXPECT_EQ(row_at(w, 24, lh), 0);
  EXPECT_EQ(row_at(w, 24 + 3 * lh + 15, lh), 3);
  EXPECT_EQ(row_at(w, 23, lh), std::nullopt);
  EXPECT_EQ(row_at(w, 24 + 4 * lh, lh), std::nullopt);
  EXPECT_EQ(row_at(w, 2000, lh), std::nullopt);

  // The second of two events at one time: its own index is kept for its
  // track, the others are found again at its time.
  w.sel_row = 2;
  take_selection(w);
  EXPECT_EQ(curtime, 480u);
  EXPECT_EQ(curevent[0], 2u);
  EXPECT_EQ(curevent[1], 1u);
  EXPECT_EQ(row_of_curevent(w), 2);
  // A locate there finds the first event of the tick: the selection stays.
  set_play_indices();
  EXPECT_EQ(curevent[0], 1u);
  EXPECT_EQ(row_of_curevent(w), 2);
  curtime = 960;
  set_play_indices();
  EXPECT_EQ(row_of_curevent(w), 3);
  curevent[0] = 7;
  EXPECT_EQ(row_of_curevent(w), std::nullopt);
  curtime = 961;
  set_play_indices();
  EXPECT_EQ(curevent[0], 4u);
  EXPECT_EQ(row_of_curevent(w), 4) << "the end marker's line";

  // The scroll bar counts four quarter notes: 40 units are tick 76800 at 480.
  EXPECT_EQ(time_of_scroll_units(40), 76800u);
  EXPECT_EQ(scroll_units(76800 + 1919), 40);
}

TEST_F(EventListLines, SidewaysScrollingKeepsToItsLimits) {
  // A line of 864 pixels in a client 400 wide: the range is 0..464.
  struct Case {
    SideScroll action;
    int thumb, hpos;
    SideMove move;
  };
  const Case cases[] = {
      {SideScroll::LineRight, 0, 0, {true, false, 10, -10}},
      {SideScroll::LineRight, 0, 453, {true, false, 463, -10}},
      {SideScroll::LineRight, 0, 454, {}},  // not while hpos >= 464 - 10
      {SideScroll::LineLeft, 0, 20, {true, false, 10, 10}},
      {SideScroll::LineLeft, 0, 9, {true, true, 0, 0}},
      {SideScroll::LineLeft, 0, 0, {false, true, 0, 0}},
      {SideScroll::PageRight, 0, 0, {true, true, 400, 0}},
      {SideScroll::PageRight, 0, 55, {true, true, 464, 0}},  // past 864 - 800 - 10
      {SideScroll::PageLeft, 0, 464, {true, true, 64, 0}},
      {SideScroll::PageLeft, 0, 399, {true, true, 0, 0}},
      {SideScroll::Thumb, 300, 0, {true, true, 300, 0}},
      {SideScroll::Thumb, 900, 0, {true, true, 464, 0}},
  };
  for (const Case& c : cases) {
    const SideMove m = side_scroll(c.action, c.thumb, c.hpos, 400, 864);
    EXPECT_EQ(m.changed, c.move.changed) << static_cast<int>(c.action) << " from " << c.hpos;
    if (!m.changed) continue;
    EXPECT_EQ(m.repaint, c.move.repaint) << static_cast<int>(c.action) << " from " << c.hpos;
    EXPECT_EQ(m.hpos, c.move.hpos) << static_cast<int>(c.action) << " from " << c.hpos;
    EXPECT_EQ(m.dx, c.move.dx) << static_cast<int>(c.action) << " from " << c.hpos;
  }
  EXPECT_EQ(side_range(400, 864), 464);
  EXPECT_EQ(side_range(900, 864), 0);
  EXPECT_FALSE(side_scroll(SideScroll::PageRight, 0, 0, 900, 864).changed);
}

}  // namespace
}  // namespace orv::test

// The piano roll without a window: the pitch axis and the pitch under a
// point, the cut of the grid, the visible-note cache and its hit test, and
// where Left and Right go.
#include <gtest/gtest.h>

#include <vector>

#include "editors/noteedit_rules.h"
#include "song/conduct.h"
#include "song/timebase.h"
#include "tests/song/fixture.h"
#include "views/timeaxis.h"

namespace orv::test {
namespace {

using NoteRules = SongTest;

// key_h 12, black_h 9, two octaves from octave 3 (notes 36..59): NH = 168.
PitchAxis two_octaves() { return PitchAxis::of(168, 2, 3); }

TEST_F(NoteRules, OctavesFollowTheKeyboardsHeight) {
  struct Case {
    int bottom, octaves;
  };
  const Case cases[] = {{-10, 1}, {30, 1}, {55, 1}, {56, 1}, {111, 1}, {112, 2}, {559, 9}, {560, 10}, {2000, 10}};
  for (const Case& c : cases) EXPECT_EQ(octaves_for(c.bottom), c.octaves) << c.bottom;
  EXPECT_EQ(clamp_low_octave(9, 3), 7);
  EXPECT_EQ(clamp_low_octave(-1, 3), 0);
  // A strip too low for seven rows still has rows of a pixel.
  EXPECT_EQ(PitchAxis::of(3, 1, 0).key_h, 1);
}

TEST_F(NoteRules, WhiteKeysSitInTheirRowsAndBlackKeysAcrossTheLine) {
  const PitchAxis p = two_octaves();
  ASSERT_EQ(p.key_h, 12);
  ASSERT_EQ(p.black_h, 9);
  ASSERT_EQ(p.nh(), 168);
  struct Case {
    int note, top;
  };
  // top = NH - (reference + 84 x octave) - 6, white keys 3 higher.
  const Case cases[] = {
      {36, 168 - 0 - 6 - 3},        // C: its row is 156..167, the rectangle 159..165
      {37, 168 - (12 - 4) - 6},     // C#: reference 12 - 9/2 = 8, across the C/D line at 156
      {38, 168 - 12 - 6 - 3},       // D
      {40, 168 - 24 - 6 - 3},       // E
      {41, 168 - 36 - 6 - 3},       // F
      {46, 168 - (72 - 4) - 6},     // A#
      {47, 168 - 72 - 6 - 3},       // B: the top row of the octave
      {48, 168 - 84 - 6 - 3},       // C of the next octave
      {59, 168 - (72 + 84) - 6 - 3}, // the top B: row 0..11, rectangle 3..9
      {60, 168 - 168 - 6 - 3},      // above the area: placed, its top negative
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.note_top(c.note), c.top) << c.note;
    EXPECT_EQ(p.note_bottom(c.note), c.top + 7) << c.note;
  }
  EXPECT_TRUE(p.places(36));
  EXPECT_FALSE(p.places(35));
}

TEST_F(NoteRules, ThePitchUnderAPointAtTheQuarterLines) {
  const PitchAxis p = two_octaves();
  // d = NH - y - 1 pixels above the bottom; a row's r = d mod 12 and q = 3:
  // r >= 9 raises by one, r <= 3 lowers by one.
  struct Case {
    int y, pitch;
  };
  const Case cases[] = {
      {167, 35},   // d 0: the bottom quarter of the lowest C gives the B below
      {164, 35},   // d 3
      {163, 36},   // d 4: C
      {159, 36},   // d 8
      {158, 37},   // d 9: the top quarter of C gives C#
      {156, 37},   // d 11
      {155, 37},   // d 12, r 0 of D's row: its bottom quarter gives C#
      {139, 40},   // d 28, r 4 of E's row: E
      {134, 41},   // d 33, r 9 of E's row: the top quarter of E gives F
      {131, 40},   // d 36, r 0 of F's row: the bottom quarter of F gives E
      {86, 48},    // d 81, r 9 of B's row: the top quarter of B gives the next C
      {0, 60},     // d 167: top quarter of the top B
  };
  for (const Case& c : cases) EXPECT_EQ(p.pitch_at(c.y), c.pitch) << c.y;
  // The lowest octave of all has nothing below 0.
  EXPECT_EQ(PitchAxis::of(168, 2, 0).pitch_at(167), 0);
}

TEST_F(NoteRules, AMovedRectangleTakesThePitchByItsTop) {
  const PitchAxis p = two_octaves();
  // The mouse in C's row (d = 0); the rectangle's top A pixels above the
  // bottom: A > 12 gives C# while dragging, A >= 12 at the release; A - 6 > 0
  // gives B while dragging, A - 6 >= 0 at the release.
  struct Case {
    int above;
    int dragging, released;
  };
  const Case cases[] = {
      {13, 37, 37}, {12, 36, 37}, {9, 36, 36}, {7, 36, 36}, {6, 36, 35}, {5, 35, 35},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.drag_pitch(167, 168 - c.above, DragRule::Strict), c.dragging) << c.above;
    EXPECT_EQ(p.drag_pitch(167, 168 - c.above, DragRule::AtRelease), c.released) << c.above;
  }
  // A white key's own rectangle under the mouse keeps its pitch.
  for (const int note : {36, 38, 40, 41, 43, 45, 47, 48}) {
    const int y = (p.note_top(note) + p.note_bottom(note)) / 2;
    EXPECT_EQ(p.drag_pitch(y, p.note_top(note), DragRule::Strict), note) << note;
    EXPECT_EQ(p.drag_pitch(y, p.note_top(note), DragRule::AtRelease), note) << note;
  }
}

TEST_F(NoteRules, TheGridIsCutByTheMeasuresShownAndTheBeat) {
  struct Case {
    int measures;
    std::vector<std::pair<ticks_t, std::uint32_t>> beats;  // each measure's beat and beats
    std::vector<Subdivision> cuts;
  };
  const Case cases[] = {
      // 4/4 at 480: 2^3, 2^2 and 2^0 parts a beat for 1, 3 and 9 measures.
      {1, {{480, 4}}, {{32, 60}}},
      {3, {{480, 4}, {480, 4}}, {{16, 120}, {16, 120}}},
      {9, {{480, 4}}, {{4, 480}}},
      // Nine beats and more are cut half as finely, unless nine measures show.
      {3, {{480, 9}}, {{18, 240}}},
      {9, {{480, 9}}, {{9, 480}}},
      // Short beats set the exponent, and it stays for the measures after.
      {9, {{60, 4}, {480, 4}}, {{16, 15}, {16, 120}}},
      {1, {{30, 4}, {480, 4}}, {{8, 15}, {8, 240}}},
      {1, {{15, 4}, {480, 4}}, {{4, 15}, {4, 480}}},
  };
  for (const Case& c : cases) {
    SubdivisionRule rule(c.measures);
    for (std::size_t i = 0; i < c.beats.size(); ++i) {
      const Subdivision s = rule.next(c.beats[i].first, c.beats[i].second);
      EXPECT_EQ(s.parts, c.cuts[i].parts) << c.measures << " measure " << i;
      EXPECT_EQ(s.part, c.cuts[i].part) << c.measures << " measure " << i;
    }
  }
}

TEST_F(NoteRules, TheCacheHoldsTheNotesThatStartInTheView) {
  // The view: measure 2, ticks 1920 .. 3839, 1919 pixels (a pixel a tick).
  load_track(0,
             {note_on(1900, 50),         // starts before the view: not shown, though it sounds into it
              note_on(1920, 35),         // below the lowest octave
              note_on(2000, 40),         // shown
              note_off(2000, 50),
              note_on(2100, 44, 0),      // velocity 0: a note-off
              note_off(2100, 35),
              note_on(2200, 62),         // above the area, lasting past the view
              controller(2300, 7, 90),
              note_off(2480, 40),
              note_on(3839, 40),         // on the last tick: past the view
              note_off(3900, 40),
              note_off(9999, 62)},
             11520);
  const TimeAxis time = TimeAxis::from_measure(2, 1, 1919);
  const PitchAxis pitch = two_octaves();
  std::vector<NOTEBOX> boxes(MAXBOXES);
  const NoteCacheFill fill = fill_note_cache(boxes, 0, time, pitch);
  ASSERT_EQ(fill.count, 2);
  EXPECT_FALSE(fill.crowded);
  EXPECT_EQ(boxes[0].index, 2u);
  EXPECT_EQ(boxes[0].rect, (Box{80, pitch.note_top(40), 80 + 480, pitch.note_bottom(40)}));
  EXPECT_EQ(boxes[1].index, 6u);
  // The long note ends a pixel past the view's right edge.
  EXPECT_EQ(boxes[1].rect.left, 280);
  EXPECT_EQ(boxes[1].rect.right, 1920);
  EXPECT_LT(boxes[1].rect.top, 0);

  // Overlapping notes: the first in the track is hit.
  load_track(1, {note_on(1920, 40), note_on(1960, 40), note_off(2200, 40), note_off(2400, 40)}, 3840);
  const NoteCacheFill both = fill_note_cache(boxes, 1, time, pitch);
  ASSERT_EQ(both.count, 2);
  const int y = (pitch.note_top(40) + pitch.note_bottom(40)) / 2;
  EXPECT_EQ(hit_box({boxes.data(), 2}, 100, y), 0);
  EXPECT_EQ(hit_box({boxes.data(), 2}, 400, y), 0);   // the first note lasts to 2400
  EXPECT_EQ(hit_box({boxes.data(), 2}, 480, y), -1);  // right edges are outside
  EXPECT_EQ(hit_box({boxes.data(), 2}, 100, y - 20), -1);
}

TEST_F(NoteRules, ACrowdedViewKeepsTheFirstThousandNotes) {
  std::vector<EVENT> events;
  for (int i = 0; i < MAXBOXES + 5; ++i) {
    events.push_back(note_on(static_cast<ticks_t>(i), 40));
    events.push_back(note_off(static_cast<ticks_t>(i) + 1, 40));
  }
  events.push_back(end_marker(1920));
  patinfo[0].events = events;
  std::vector<NOTEBOX> boxes(MAXBOXES);
  const NoteCacheFill fill = fill_note_cache(boxes, 0, TimeAxis::from_measure(1, 1, 1919), two_octaves());
  EXPECT_EQ(fill.count, MAXBOXES);
  EXPECT_TRUE(fill.crowded);
  EXPECT_EQ(boxes[MAXBOXES - 1].event.time, static_cast<ticks_t>(MAXBOXES - 1));
}

TEST_F(NoteRules, LeftAndRightGoToTheNeighbouringNotes) {
  load_track(0, {note_on(0, 60), note_off(100, 60), controller(200, 7, 1), note_on(480, 62), note_off(600, 62)}, 1920);
  // Right from the note at the position: the next sounding note-on.
  EXPECT_EQ(next_note_target(0, 0, 0), std::optional<std::uint32_t>(3));
  // From an event after the position: that event itself, whatever it is.
  EXPECT_EQ(next_note_target(0, 2, 150), std::optional<std::uint32_t>(2));
  // Nothing after the last note, nothing at the end marker.
  EXPECT_EQ(next_note_target(0, 3, 480), std::nullopt);
  EXPECT_EQ(next_note_target(0, 5, 480), std::nullopt);
  EXPECT_EQ(previous_note_target(0, 3), std::optional<std::uint32_t>(0));
  EXPECT_EQ(previous_note_target(0, 5), std::optional<std::uint32_t>(3));
  EXPECT_EQ(previous_note_target(0, 0), std::nullopt);

  // Octaves scroll until the note shows, as far as octave 9 allows.
  struct Case {
    int note, low, octaves, result;
  };
  const Case cases[] = {{40, 3, 2, 3}, {30, 3, 2, 2}, {5, 3, 2, 0}, {60, 3, 2, 4}, {127, 3, 2, 8}, {119, 3, 4, 6}};
  for (const Case& c : cases) EXPECT_EQ(low_octave_showing(c.note, c.low, c.octaves), c.result) << c.note;
}

TEST_F(NoteRules, AMeasureAwayKeepsTheBeatAndTick) {
  ASSERT_EQ(meter_map_insert(3, 2, 4), 1);  // 2/4 from measure 3
  struct Case {
    ticks_t from;
    int measures;
    BarBeatTick to;
  };
  const Case cases[] = {
      {bbt_to_time({1, 3, 100}), 1, {2, 3, 100}},
      {bbt_to_time({2, 4, 470}), 1, {3, 2, 470}},  // measure 3 has two beats
      {bbt_to_time({1, 2, 5}), -1, {1, 2, 5}},     // not before measure 1
      {bbt_to_time({4, 2, 0}), -3, {1, 2, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(time_to_bbt(same_place_measures_away(c.from, c.measures)), c.to) << c.from;
}

}  // namespace
}  // namespace orv::test

// The continuous-data editors without a window: values and rows, the
// points of a view, the pencil's columns, the value gestures and where Left
// and Right go.
#include <gtest/gtest.h>

#include <vector>

#include "editors/curvedit_rules.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "tests/song/fixture.h"
#include "views/timeaxis.h"

namespace orv::test {
namespace {

using CurveRules = SongTest;
using enum CurveKind;

TEST_F(CurveRules, ValuesAtTheTopAndBottomRows) {
  struct Case {
    CurveKind kind;
    int height;
    int value;
    int y;         // where the value is drawn
    int back;      // the value of that row
  };
  // y = h - floor(g (h - 1) / 2^22) - 1, g = v x 33026 or v x 256 + 2^21;
  // a row y means g = floor((h - y - 1) 2^22 / (h - 1)).
  const Case cases[] = {
      // 127 x 33026 = 4194302, two short of 2^22: floor(4194302 x 299 / 2^22) = 298, one row below the top.
      {Controller, 300, 127, 1, 126},
      {Controller, 300, 0, 299, 0},
      // floor(126 x 33026 x 299 / 2^22) = 296; back floor(296 x 2^22 / 299 / 33026) = 125.
      {Velocity, 300, 126, 3, 125},
      // Pitch bend: 0 at mid-height, -8192 on the bottom row, 8191 a row below the top.
      {PitchBend, 301, 0, 150, 0},
      {PitchBend, 301, -8192, 300, -8192},
      {PitchBend, 301, 8191, 1, 8137},  // (floor(299 x 2^22 / 300) - 2^21) / 256 = 8137.4
  };
  for (const Case& c : cases) {
    const ValueAxis axis{c.kind, c.height};
    EXPECT_EQ(axis.y_of(c.value), c.y) << static_cast<int>(c.kind) << " " << c.value;
    EXPECT_EQ(axis.value_at(c.y), c.back) << static_cast<int>(c.kind) << " " << c.value;
  }
  // The top row means 2^22: 127.0001 is 127, and pitch bend's 8192 is held
  // to 8191; below the graph the bottom row's value, above it the top's.
  EXPECT_EQ((ValueAxis{Controller, 300}).value_at(0), 127);
  EXPECT_EQ((ValueAxis{PitchBend, 300}).value_at(0), 8191);
  EXPECT_EQ((ValueAxis{PitchBend, 300}).value_at(-5), 8191);
  EXPECT_EQ((ValueAxis{Velocity, 300}).value_at(400), 0);
  EXPECT_EQ(fraction_value(PitchBend, 0), -8192);
  EXPECT_EQ(fraction_value(PitchBend, FRACTION_ONE), 8191);
  EXPECT_EQ(fraction_value(PitchBend, (1u << 21) - 1), -1);  // floor, not toward zero
  EXPECT_EQ(fraction_value(Controller, 127 * VALUE_STEP), 127);
  EXPECT_EQ(fraction_value(Controller, 127 * VALUE_STEP - 1), 126);
}

TEST_F(CurveRules, TheLabelStepFollowsTheLineHeight) {
  // 300 rows: 10 and 20 lie 24 rows apart; 16-pixel lines give 0 x 10 + 10.
  EXPECT_EQ((ValueAxis{Controller, 300}).label_step(16), 10);
  // 100 rows: 8 apart; 16 / 8 = 2, so every 30.
  EXPECT_EQ((ValueAxis{Controller, 100}).label_step(16), 30);
  EXPECT_EQ((ValueAxis{PitchBend, 300}).label_step(16), 1000);
  // A graph too low to tell 10 from 20 has no labels (and divides by nothing).
  EXPECT_EQ((ValueAxis{Controller, 3}).label_step(16), 0);
}

TEST_F(CurveRules, ThePointsOfAView) {
  const CurveTarget wheel{0, Controller, 2, 1};
  // Bar 1: the wheel at 100 (40), bar 2: 2000 (50), another channel's and
  // another controller's at 2100, bar 3 (the last tick of bar 2 too).
  load_track(0, {controller(100, 1, 40, 2), controller(2000, 1, 50, 2), controller(2100, 1, 99, 3),
                 controller(2100, 2, 99, 2), controller(3839, 1, 60, 2), controller(3840, 1, 70, 2)},
             bar_start(4));
  const TimeAxis view = TimeAxis::from_measure(2, 1, 500);  // 1920..3839
  const std::optional<int> before = value_before(wheel, visible_events(patinfo[0], view).first);
  ASSERT_EQ(before, 40);
  std::vector<CURVEPOINT> points;
  build_points(points, wheel, view, before);
  // The value before the view at 0, the view's events (its last tick
  // included), the closing entry at the view's end.
  EXPECT_EQ(points, (std::vector<CURVEPOINT>{{0, 40}, {80, 50}, {1919, 60}, {1919, 60}}));
  // Nothing before or in a view: no points.
  build_points(points, wheel, TimeAxis::from_measure(5, 1, 500), std::nullopt);
  EXPECT_TRUE(points.empty());
  // Velocity: the sounding note-ons of every channel, no value before.
  load_track(0, {note_on(10, 60, 20), note_on(1930, 62, 30, 5), note_off(1940, 62, 5), note_on(1950, 64, 40)}, bar_start(3));
  build_points(points, CurveTarget{0, Velocity, 0, 1}, view, 20);
  EXPECT_EQ(points, (std::vector<CURVEPOINT>{{10, 30}, {30, 40}, {1919, 40}}));
}

TEST_F(CurveRules, ThePencilsColumnsAndTheStrokesLine) {
  // A view of 1000 ticks over 10 columns (100 ticks each): column i starts
  // with the last point at or before i x 100.
  const std::vector<CURVEPOINT> points = {{150, 10}, {300, 20}, {999, 20}};
  const std::vector<std::uint32_t> columns = pencil_columns(points, Controller, 1000, 10);
  std::vector<int> values;
  for (const std::uint32_t g : columns) values.push_back(fraction_value(Controller, g));
  EXPECT_EQ(values, (std::vector<int>{0, 0, 10, 20, 20, 20, 20, 20, 20, 20}));
  // Pitch bend's columns before the first point hold its centre.
  EXPECT_EQ(fraction_value(PitchBend, pencil_columns({}, PitchBend, 1000, 4)[0]), 0);

  // A move from (2, 0) to (6, 100) in a graph of 101 rows: rows 0, 25, 50,
  // 75, 100 in columns 2..6, whichever way the mouse went.
  const ValueAxis axis{Controller, 101};
  for (const bool backwards : {false, true}) {
    std::vector<std::uint32_t> c(10, 0);
    const ColumnRange set = backwards ? stroke_columns(c, axis, 6, 100, 2, 0) : stroke_columns(c, axis, 2, 0, 6, 100);
    EXPECT_EQ(set.first, 2);
    EXPECT_EQ(set.last, 6);
    std::vector<int> rows;
    for (int x = 2; x <= 6; ++x) rows.push_back(axis.y_of_fraction(c[static_cast<std::size_t>(x)]));
    EXPECT_EQ(rows, (std::vector<int>{0, 25, 50, 75, 100}));
  }
  // Columns past the buffer's ends are not set.
  std::vector<std::uint32_t> c(4, 0);
  const ColumnRange set = stroke_columns(c, axis, -3, 0, 9, 0);
  EXPECT_EQ(set.first, 0);
  EXPECT_EQ(set.last, 3);
}

TEST_F(CurveRules, TheValueGestures) {
  EXPECT_EQ(shift_gesture(64, 100), 36);
  EXPECT_EQ(shift_gesture(100, 1), -99);
  EXPECT_EQ(scale_gesture(50, 75), 150);
  EXPECT_EQ(scale_gesture(-3000, 1000), -33);  // -33.3 toward zero
  EXPECT_EQ(scale_gesture(3, 127), 4233);
  // From 0 there is no ratio.
  EXPECT_EQ(scale_gesture(0, 64), std::nullopt);
}

TEST_F(CurveRules, LeftAndRightStepThroughTheKindOnAnyChannel) {
  load_track(0, {note_on(0, 60), controller(10, 1, 5, 3), controller(20, 7, 5, 3), make_event(0xE4, 30, 0, 64),
                 controller(40, 1, 9, 0), note_off(50, 60)},
             bar_start(2));
  const CurveTarget wheel{0, Controller, 0, 1};
  EXPECT_EQ(next_curve_event(wheel, 0), 1u);
  EXPECT_EQ(next_curve_event(wheel, 1), 4u);  // not controller 7
  EXPECT_EQ(next_curve_event(wheel, 4), std::nullopt);
  EXPECT_EQ(previous_curve_event(wheel, 4), 1u);
  EXPECT_EQ(previous_curve_event(wheel, 1), std::nullopt);
  const CurveTarget bend{0, PitchBend, 9, 1};
  EXPECT_EQ(next_curve_event(bend, 0), 3u);
  const CurveTarget velocity{0, Velocity, 0, 1};
  EXPECT_EQ(previous_curve_event(velocity, 6), 0u);  // the note-off is no note
  EXPECT_EQ(next_curve_event(velocity, 0), std::nullopt);
}

}  // namespace
}  // namespace orv::test

// The continuous-data editors' edits: the region tools on small tables of
// values, the spline of Smooth, the pencil's strokes and the Delete key,
// with their undo, the regions and the event filter.
#include <gtest/gtest.h>

#include <vector>

#include "edit/curves.h"
#include "edit/filter.h"
#include "edit/region.h"
#include "edit/spline.h"
#include "edit/undo.h"
#include "song/storage.h"
#include "tests/edit/edit_fixture.h"

namespace orv::test {
namespace {

using Values = std::vector<int>;

class Curves : public EditingTest {
 protected:
  // Track 1 holds one event of `t`'s curve every 100 ticks from `start`
  // with the given values, and around them events the tools must leave
  // alone: a controller of another number, the same kind on another
  // channel, a note.
  static void load_curve(const CurveTarget& t, const Values& values, ticks_t start = 0) {
    std::vector<EVENT> events;
    CurveTarget other_channel = t;
    other_channel.channel = (t.channel + 1) % 16;
    CurveTarget other_controller = t;
    other_controller.controller = (t.controller + 1) % 128;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const ticks_t at = start + static_cast<ticks_t>(i) * 100;
      if (t.kind == CurveKind::Velocity) {
        events.push_back(note_on(at, 60 + static_cast<int>(i), values[i], t.channel));
        events.push_back(note_off(at + 50, 60 + static_cast<int>(i), t.channel));
        continue;
      }
      events.push_back(curve_event(t, at, values[i]));
      events.push_back(curve_event(other_channel, at, values[i]));
      if (t.kind == CurveKind::Controller) events.push_back(curve_event(other_controller, at, values[i]));
      events.push_back(note_on(at, 40, 100));
      events.push_back(note_off(at + 50, 40));
    }
    // The end at the bar after the last event, where the storage primitives keep it.
    const ticks_t last = start + static_cast<ticks_t>(values.size()) * 100;
    events.push_back(end_marker((last + kBar - 1) / kBar * kBar));
    patinfo[0].events = events;
  }
  // The values of the curve's events on track 1, in order.
  static Values values_of(const CurveTarget& t) {
    Values v;
    for (const EVENT& e : patinfo[0].events)
      if (is_curve_event(t, e)) v.push_back(curve_value(t.kind, e));
    return v;
  }
  // Everything but the curve's events.
  static std::vector<EVENT> others(const CurveTarget& t) {
    std::vector<EVENT> out;
    for (const EVENT& e : patinfo[0].events)
      if (!is_curve_event(t, e) && !(t.kind == CurveKind::Velocity && e.is_note())) out.push_back(e);
    return out;
  }
  static CurveTarget target(CurveKind kind) {
    CurveTarget t;
    t.kind = kind;
    t.channel = kind == CurveKind::Velocity ? 0 : 3;
    t.controller = 7;
    return t;
  }
};

// Runs the tool on the curve.
int run(CurveTool tool, const CurveTarget& t, int a, int b) {
  switch (tool) {
    case CurveTool::Invert: return curve_invert(t);
    case CurveTool::Shift: return curve_shift({t, a});
    case CurveTool::Scale: return curve_scale({t, a});
    case CurveTool::Limit: return curve_limit({t, a, b});
    case CurveTool::Thin: return curve_thin(t);
    case CurveTool::Delete: return curve_delete(t);
    case CurveTool::Smooth: break;
  }
  return curve_smooth(t) == SmoothResult::Smoothed;
}

TEST_F(Curves, TheToolsOnTablesOfValues) {
  using enum CurveKind;
  using enum CurveTool;
  struct Case {
    CurveKind kind;
    CurveTool tool;
    int a, b;
    Values before, after;
    const char* undo;
  };
  const Case cases[] = {
      {Velocity, Invert, 0, 0, {1, 64, 127}, {127, 64, 1}, "Invert"},
      {Velocity, Shift, -127, 0, {1, 64, 127}, {1, 1, 1}, "Shift"},
      {Velocity, Shift, 100, 0, {1, 64, 127}, {101, 127, 127}, "Shift"},
      {Velocity, Scale, 0, 0, {1, 64, 127}, {1, 1, 1}, "Scale"},
      {Velocity, Scale, 300, 0, {1, 42, 127}, {3, 126, 127}, "Scale"},
      {Velocity, Scale, -50, 0, {64}, {1}, "Scale"},
      {Velocity, Limit, 40, 20, {10, 30, 50}, {20, 30, 40}, "Limit"},  // swapped: 20..40
      // A bound of 0 is held to 1: a velocity of 0 would make a note-off.
      {Velocity, Limit, 0, 0, {10, 30}, {1, 1}, "Limit"},
      {Controller, Invert, 0, 0, {0, 1, 64, 127}, {0, 127, 64, 1}, "Invert"},
      {Controller, Shift, -127, 0, {0, 5, 127}, {0, 1, 1}, "Shift"},
      {Controller, Shift, 127, 0, {0, 5}, {0, 127}, "Shift"},
      {Controller, Scale, 0, 0, {0, 5, 127}, {0, 0, 0}, "Scale"},
      {Controller, Scale, 300, 0, {0, 1, 50}, {0, 3, 127}, "Scale"},
      {Controller, Limit, 20, 40, {0, 30, 60}, {20, 30, 40}, "Limit"},
      {AfterTouch, Invert, 0, 0, {0, 1, 100}, {0, 127, 28}, "Invert"},
      {AfterTouch, Scale, 50, 0, {1, 3, 127}, {0, 1, 63}, "Scale"},  // truncated: 0.5, 1.5, 63.5
      {AfterTouch, Limit, 127, 0, {0, 127}, {0, 127}, "Limit"},
      {PitchBend, Invert, 0, 0, {-8192, 0, 8191, 100}, {8191, 0, -8191, -100}, "Invert"},
      {PitchBend, Scale, 300, 0, {-8192, 1000, 5000}, {-8191, 3000, 8191}, "Scale"},
      {PitchBend, Scale, -150, 0, {-8192, 3, -3}, {8191, -4, 4}, "Scale"},  // -4.5 and 4.5 toward zero
      // A percentage far beyond the dialog's spin range, without overflow.
      {PitchBend, Scale, 2000000000, 0, {8191, -1, 0}, {8191, -8191, 0}, "Scale"},
      {PitchBend, Limit, 1000, -1000, {-8192, 0, 8191}, {-1000, 0, 1000}, "Limit"},
      {PitchBend, Limit, -8192, 8191, {-8192, 8191}, {-8192, 8191}, "Limit"},
  };
  for (const Case& c : cases) {
    const CurveTarget t = target(c.kind);
    load_curve(t, c.before);
    const std::vector<EVENT> untouched = others(t);
    song_changed = false;
    ASSERT_EQ(run(c.tool, t, c.a, c.b), 1) << c.undo;
    EXPECT_EQ(values_of(t), c.after) << static_cast<int>(c.kind) << " " << c.undo << " " << c.a;
    EXPECT_EQ(others(t), untouched) << c.undo;
    EXPECT_TRUE(song_changed);
    EXPECT_EQ(undo_menu_name(), c.undo);
    // Undo gives the values back, though the track was not selected.
    ASSERT_EQ(undo_last(), 1);
    EXPECT_EQ(values_of(t), c.before) << c.undo;
  }
}

TEST_F(Curves, EachKindHasItsTools) {
  // Pitch bend has no Shift, velocity no Thin, Smooth or Delete: those
  // change nothing.
  const CurveTarget bend = target(CurveKind::PitchBend);
  load_curve(bend, {100, 200});
  EXPECT_EQ(curve_shift({bend, 5}), 0);
  EXPECT_EQ(values_of(bend), (Values{100, 200}));
  const CurveTarget velocity = target(CurveKind::Velocity);
  load_curve(velocity, {10, 20, 30, 40, 50});
  const std::vector<EVENT> before = track_events(0);
  EXPECT_EQ(curve_thin(velocity), 0);
  EXPECT_EQ(curve_delete(velocity), 0);
  EXPECT_EQ(curve_smooth(velocity), SmoothResult::Refused);
  EXPECT_EQ(track_events(0), before);
  EXPECT_FALSE(undo_available());
}

TEST_F(Curves, ToolsChangeOnlyTheMarkedEventsThatPassTheFilter) {
  const CurveTarget t = target(CurveKind::Controller);
  load_curve(t, {10, 20, 30, 40, 50});  // at 0, 100, ..., 400
  add_region(100, 300);                  // both ends included
  ASSERT_EQ(curve_invert(t), 1);
  EXPECT_EQ(values_of(t), (Values{10, 108, 98, 88, 50}));
  // A filter that passes values above 95 only (Control Change, Data 2 > 95).
  event_filter.kind = FilterKind::Control;
  event_filter.cond_data2 = Condition::Greater;
  event_filter.data2_low = 95;
  ASSERT_EQ(curve_scale({t, 50}), 1);
  EXPECT_EQ(values_of(t), (Values{10, 54, 49, 88, 50}));
}

TEST_F(Curves, ThinTakesEveryFourthEventButAZero) {
  struct Case {
    CurveKind kind;
    Values before, after;
  };
  const Case cases[] = {
      // The 1st and the 5th go.
      {CurveKind::Controller, {10, 20, 30, 40, 50, 60, 70, 80}, {20, 30, 40, 60, 70, 80}},
      // The 5th is 0: it stays, and still counts (the 9th goes).
      {CurveKind::Controller, {10, 20, 30, 40, 0, 60, 70, 80, 90}, {20, 30, 40, 0, 60, 70, 80}},
      {CurveKind::AfterTouch, {0, 1, 2, 3, 4}, {0, 1, 2, 3}},
      // Pitch bend's zero is -8192 (both data bytes 0); its centre goes.
      {CurveKind::PitchBend, {-8192, 1, 2, 3, 0, 5}, {-8192, 1, 2, 3, 5}},
  };
  for (const Case& c : cases) {
    const CurveTarget t = target(c.kind);
    load_curve(t, c.before);
    const std::vector<EVENT> untouched = others(t);
    ASSERT_EQ(curve_thin(t), 1);
    EXPECT_EQ(values_of(t), c.after);
    EXPECT_EQ(others(t), untouched);
    EXPECT_EQ(undo_menu_name(), "Thin");
    EXPECT_TRUE(patinfo[0].last().is_end());
  }
}

TEST_F(Curves, DeleteIgnoresTheFilter) {
  const CurveTarget t = target(CurveKind::PitchBend);
  load_curve(t, {1, 2, 3, 4});
  // A filter that passes notes only: the tools that consult it find no bend.
  event_filter.kind = FilterKind::Notes;
  ASSERT_EQ(curve_invert(t), 1);
  EXPECT_EQ(values_of(t), (Values{1, 2, 3, 4}));
  add_region(100, 200);
  const std::vector<EVENT> untouched = others(t);
  ASSERT_EQ(curve_delete(t), 1);
  EXPECT_EQ(values_of(t), (Values{1, 4}));
  EXPECT_EQ(others(t), untouched);
  // With no region every event of the curve goes.
  clear_regions();
  ASSERT_EQ(curve_delete(t), 1);
  EXPECT_TRUE(values_of(t).empty());
  EXPECT_EQ(others(t), untouched);
  EXPECT_EQ(undo_menu_name(), "Delete");
}

TEST_F(Curves, TheSplineIsExactInIntegers) {
  // Weights in floating point would put a flat line one unit lower.
  const std::vector<SplinePoint> flat = {{0, 64}, {100, 64}, {200, 64}, {300, 64}, {400, 64}};
  for (const SplinePoint& p : smooth_points(flat)) EXPECT_EQ(p.value, 64);
  EXPECT_EQ(smooth_points(flat).size(), 13u);  // 1 + 3 (n - 1)
  EXPECT_TRUE(smooth_points(std::vector<SplinePoint>{{5, 5}}).empty());
  // Two points: one segment of (P0, P0, P1, P1).
  const std::vector<SplinePoint> two = {{0, 0}, {60, 60}};
  // u = 0: (0 + 0 + 60) / 6 = 10; u = 1/2: (0 + 0 + 23 x 60 + 60) / 48 = 30;
  // u = 1: (0 + 4 x 60 + 60) / 6 = 50.
  EXPECT_EQ(smooth_points(two), (std::vector<SplinePoint>{{0, 0}, {10, 10}, {30, 30}, {50, 50}}));
  // Negative values are truncated toward zero: -60 / 6 and so on.
  const std::vector<SplinePoint> down = {{0, 0}, {60, -60}};
  EXPECT_EQ(smooth_points(down)[1], (SplinePoint{10, -10}));
  EXPECT_EQ(smooth_points(std::vector<SplinePoint>{{0, 0}, {0, -7}})[1].value, -1);  // -7 / 6
}

TEST_F(Curves, SmoothRewritesARisingCurveAlongTheSpline) {
  const CurveTarget t = target(CurveKind::Controller);
  // Values 0, 30, 60, 90 at bar 2 + 0, 100, 200, 300; one more outside.
  load_curve(t, {0, 30, 60, 90, 120}, bar(2));
  add_region(bar(2), bar(2) + 350);
  const std::vector<EVENT> untouched = others(t);
  ASSERT_EQ(curve_smooth(t), SmoothResult::Smoothed);
  // The control points (0,0) (0,0) (100,30) (200,60) (300,90) (300,90)
  // give, from the region's start:
  //   (0,0), then per segment u = 0, 1/2, 1:
  //   (100/6, 30/6) = (16,5); (2500/48, 750/48) = (52,15); (100,30)
  //   (100,30); (7200/48, 2160/48) = (150,45); (200,60)
  //   (200,60); (11900/48, 3570/48) = (247,74); (1700/6, 510/6) = (283,85)
  // and the events are the first point and each change of value.
  struct Point {
    ticks_t at;
    int value;
  };
  const Point expected[] = {{0, 0}, {16, 5}, {52, 15}, {100, 30}, {150, 45}, {200, 60}, {247, 74}, {283, 85}};
  std::vector<EVENT> curve;
  for (const EVENT& e : patinfo[0].events)
    if (is_curve_event(t, e)) curve.push_back(e);
  ASSERT_EQ(curve.size(), std::size(expected) + 1);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(curve[i].time, bar(2) + expected[i].at) << i;
    EXPECT_EQ(curve_value(t.kind, curve[i]), expected[i].value) << i;
  }
  EXPECT_EQ(curve.back().time, bar(2) + 400);  // outside the region
  EXPECT_EQ(others(t), untouched);
  EXPECT_EQ(undo_menu_name(), "Smooth");
  for (std::size_t i = 1; i < patinfo[0].events.size(); ++i)
    EXPECT_LE(patinfo[0].events[i - 1].time, patinfo[0].events[i].time);
}

TEST_F(Curves, SmoothNeedsARegionAndEnoughEvents) {
  const CurveTarget t = target(CurveKind::AfterTouch);
  load_curve(t, {0, 30, 60, 90, 120});
  const std::vector<EVENT> before = track_events(0);
  EXPECT_EQ(curve_smooth(t), SmoothResult::NoRegion);
  // Three events give 7 points, fewer than the 8 it needs: nothing changes,
  // and the undo of the edit before stays.
  ASSERT_EQ(save_undo("Cut"), 1);
  add_region(0, 250);
  EXPECT_EQ(curve_smooth(t), SmoothResult::TooFew);
  EXPECT_EQ(track_events(0), before);
  EXPECT_EQ(undo_menu_name(), "Cut");
  // Two regions: message 46 first, then only the one that starts first.
  clear_regions();
  add_region(350, 500);
  add_region(0, 320);
  EXPECT_EQ(curve_smooth(t), SmoothResult::Smoothed);
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().kind, ReportKind::Warning);
  EXPECT_EQ(reports().back().id, 46);
  const Values v = values_of(t);
  EXPECT_EQ(v.back(), 120);  // at 400, in the second region, untouched
  EXPECT_EQ(v.front(), 0);
}

TEST_F(Curves, TheVelocityPencilChangesTheNotesItsStrokeCrosses) {
  // Notes at 0, 100, 200 and a chord at 300; a view of 0..999 over 10
  // columns, a column each 100 ticks (99.9 ticks).
  load_track(0, {note_on(0, 60, 10), note_off(50, 60), note_on(100, 62, 20), note_off(150, 62),
                 note_on(200, 64, 30), note_off(250, 64), note_on(300, 65, 40), note_on(300, 69, 50),
                 note_off(350, 65), note_off(350, 69)},
             bar(2));
  VelocityStroke s{0, 0, 999, std::vector<int>(10, NOT_DRAWN)};
  // A stroke that crosses no note's column changes nothing and takes no undo.
  s.columns[8] = 90;
  ASSERT_EQ(velocity_stroke(s), 1);
  EXPECT_FALSE(undo_available());
  EXPECT_EQ(patinfo[0].events[0].velocity(), 10);
  // Each note takes the column after its stem's (the note at 100 is in
  // column 1: 100 / 99.9); the chord both take column 4; 0 becomes 1.
  s.columns = {NOT_DRAWN, NOT_DRAWN, 77, NOT_DRAWN, 0, NOT_DRAWN, NOT_DRAWN, NOT_DRAWN, NOT_DRAWN, NOT_DRAWN};
  ASSERT_EQ(velocity_stroke(s), 1);
  const std::vector<EVENT>& e = patinfo[0].events;
  EXPECT_EQ(e[0].velocity(), 10);
  EXPECT_EQ(e[2].velocity(), 77);
  EXPECT_EQ(e[4].velocity(), 30);
  EXPECT_EQ(e[6].velocity(), 1);
  EXPECT_EQ(e[7].velocity(), 1);
  EXPECT_EQ(e[8].velocity(), 0);  // the note-offs stay note-offs
  EXPECT_EQ(undo_menu_name(), "Edit");
}

TEST_F(Curves, APitchBendStrokeInAnEmptyViewStartsAtTheCentre) {
  CurveTarget t = target(CurveKind::PitchBend);
  load_track(0, {note_on(10, 60), note_off(500, 60)}, bar(2));
  // The columns of an empty view hold 0 (the centre); the stroke drew
  // 4000 in columns 3..5 of 20 over bar 1 (0..1919, a column each 95.95
  // ticks).
  CurveStroke s{t, 0, bar(2) - 1, std::vector<int>(20, 0)};
  for (int i = 3; i <= 5; ++i) s.columns[static_cast<std::size_t>(i)] = 4000;
  ASSERT_EQ(curve_stroke(s), 1);
  std::vector<std::pair<ticks_t, int>> bends;
  for (const EVENT& e : patinfo[0].events)
    if (is_curve_event(t, e)) bends.emplace_back(e.time, e.pitch_bend());
  // 3 x 95.95 = 287.85, 6 x 95.95 = 575.7.
  EXPECT_EQ(bends, (std::vector<std::pair<ticks_t, int>>{{0, 0}, {287, 4000}, {575, 0}}));
  EXPECT_EQ(patinfo[0].events.front().status, 0xE3);  // before the note at 10
  EXPECT_EQ(undo_menu_name(), "Edit");
}

TEST_F(Curves, AStrokeReplacesDenseDataWithOneEventAColumnAtMost) {
  const CurveTarget t = target(CurveKind::Controller);
  std::vector<EVENT> events;
  for (ticks_t at = 0; at < bar(3); at += 2) events.push_back(curve_event(t, at, static_cast<int>(at / 2 % 128)));
  events.push_back(end_marker(bar(3)));
  patinfo[0].events = events;
  // The view is bar 2 over 64 columns, each a different value.
  CurveStroke s{t, bar(2), bar(3) - 1, {}};
  for (int i = 0; i < 64; ++i) s.columns.push_back(i);
  ASSERT_EQ(curve_stroke(s), 1);
  std::size_t in_view = 0, before = 0;
  for (const EVENT& e : patinfo[0].events) {
    if (e.is_end()) continue;
    if (e.time >= bar(2) && e.time < bar(3)) ++in_view;
    if (e.time < bar(2)) ++before;
  }
  EXPECT_EQ(in_view, 64u);
  EXPECT_EQ(before, bar(2) / 2);  // the data before the view stays

  // A stroke that would pass 128,000 events is refused and changes nothing.
  events.assign(MAXEVENTS - 10, curve_event(target(CurveKind::AfterTouch), 0, 1));
  events.push_back(end_marker(bar(2)));
  patinfo[0].events = events;
  const std::vector<EVENT> full = track_events(0);
  ASSERT_EQ(save_undo("Cut"), 1);
  EXPECT_EQ(curve_stroke(s), 0);
  EXPECT_EQ(track_events(0), full);
  EXPECT_EQ(message_ids().back(), MSG_TOO_MANY_EVENTS);
  EXPECT_EQ(undo_menu_name(), "Cut");
}

TEST_F(Curves, TheDeleteKeyTakesAnEventOfTheKind) {
  CurveTarget t = target(CurveKind::PitchBend);
  load_track(0, {note_on(0, 60), curve_event(t, 0, 100), note_off(100, 60), controller(100, 7, 1)}, bar(2));
  EXPECT_EQ(delete_curve_event(t, 0), 0);  // a note
  EXPECT_EQ(delete_curve_event(t, 4), 0);  // the end marker
  EXPECT_FALSE(undo_available());
  // Any channel's bend.
  t.channel = 9;
  ASSERT_EQ(delete_curve_event(t, 1), 1);
  EXPECT_EQ(patinfo[0].num_events(), 4u);
  EXPECT_EQ(undo_menu_name(), "Delete");
  // The velocity editor's Delete takes the note with its note-off.
  ASSERT_EQ(delete_curve_event(target(CurveKind::Velocity), 0), 1);
  EXPECT_EQ(patinfo[0].num_events(), 2u);
  EXPECT_TRUE(patinfo[0].events[0].is_controller());
}

}  // namespace
}  // namespace orv::test

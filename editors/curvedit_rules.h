// The continuous-data editors' rules, without a window: where a value is
// drawn and which value a row means, the points a view shows, the pencil's
// columns, the value gestures, where Left and Right go and the value axis's
// labels.
//
// Values are drawn through a 22-bit fraction g of the graph's height,
// 0 at the bottom row and 2^22 at the top: a value 0..127 (velocity,
// controller, after touch) is g = v x 33026 (33026 = floor(2^22 / 127), so
// that 127 reaches the top row), a pitch bend g = v x 256 + 2^21 (0 at
// mid-height). Back from a fraction: g / 33026, and floor((g - 2^21) / 256)
// for pitch bend, whose top row's 8192 is held to 8191. In a graph of h rows
// a fraction is drawn at y = h - floor(g (h - 1) / 2^22) - 1 (y grows
// downwards from the graph's top), and row y means
// g = floor((h - y - 1) 2^22 / (h - 1)).
//
// Time runs along a TimeAxis (views/timeaxis.h) of the view's measures; a
// view includes its last tick.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "edit/curves.h"
#include "song/seq.h"
#include "views/timeaxis.h"

namespace orv {

inline constexpr std::uint32_t FRACTION_ONE = 1u << 22;
inline constexpr std::uint32_t VALUE_STEP = 33026;  // floor(2^22 / 127)

std::uint32_t value_fraction(CurveKind kind, int value);
int fraction_value(CurveKind kind, std::uint32_t fraction);

// The graph's rows and the values on them.
struct ValueAxis {
  CurveKind kind = CurveKind::Velocity;
  int height = 1;  // rows of the graph

  int y_of_fraction(std::uint32_t g) const;
  std::uint32_t fraction_at(int y) const;  // y held to the graph's rows
  int y_of(int value) const { return y_of_fraction(value_fraction(kind, value)); }
  int value_at(int y) const { return fraction_value(kind, fraction_at(y)); }
  // The step of the value labels: velocity, controller and after touch
  // lh / (y(10) - y(20)) x 10 + 10, pitch bend with 1000 and 2000; 0 when
  // 20 is not drawn above 10 (a graph too low for labels).
  int label_step(int line_height) const;
};

// One entry of a view's points: its time from the view's start and its
// value. A view's points are one entry per event of the curve shown, in
// track order, and a closing entry at the view's end repeating the last
// value; the other curves start with an entry at 0 holding the value of the
// curve's last event before the view, when there is one. No events, no
// points (not even the closing one).
struct CURVEPOINT {
  std::uint32_t time = 0;
  std::int16_t value = 0;
  friend bool operator==(const CURVEPOINT&, const CURVEPOINT&) = default;
};

// The value of the curve's last event before the view's first event
// `first` (an index into the track), or none.
std::optional<int> value_before(const CurveTarget& target, std::uint32_t first);
// Fills `points` for the view (start to end, both included) of `axis`;
// `before` is value_before's answer. The points' time order is the
// track's.
void build_points(std::vector<CURVEPOINT>& points, const CurveTarget& target, const TimeAxis& axis,
                  std::optional<int> before);
// The indexes [first, end) of the track's events from the view's start up
// to and including its last tick.
EventSpan shown_events(const PATINFO& track, const TimeAxis& axis);

// The pencil's columns of value fractions, one per pixel column of the
// graph: column i (at the tick offset column_offset(i), edit/curves.h)
// starts with the value of the last point at or before it, or with the
// value 0 (pitch bend: its centre) before the first point.
std::vector<std::uint32_t> pencil_columns(std::span<const CURVEPOINT> points, CurveKind kind, ticks_t span,
                                          int columns);
// A stroke's move from (x0, y0) to (x1, y1) sets the columns x0..x1 (in
// either order, within the buffer), each to the fraction of the row on the
// line between the two points (integer arithmetic, truncating). The
// columns set, lowest first.
struct ColumnRange {
  int first = 0;
  int last = -1;
};
ColumnRange stroke_columns(std::span<std::uint32_t> columns, const ValueAxis& axis, int x0, int y0, int x1,
                           int y1);

// What a vertical drag shows while a value dialog is open, from P (the value
// at the press) and M (the value under the mouse): Shift M - P, Scale
// 100 M / P truncated (none when P is 0), Limit lower P and upper M.
int shift_gesture(int pressed, int under_mouse);
std::optional<int> scale_gesture(int pressed, int under_mouse);

// Left and Right: the event of the curve's kind (is_curve_kind_event) after
// `from`, or the last one before it.
std::optional<std::uint32_t> next_curve_event(const CurveTarget& target, std::uint32_t from);
std::optional<std::uint32_t> previous_curve_event(const CurveTarget& target, std::uint32_t from);

}  // namespace orv

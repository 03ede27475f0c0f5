/*
 * Turns a track's events into the points and pixel columns a graph draws, and turns rows and drags
 * back into values. Values and rows meet in a 22-bit fraction, so value_fraction and
 * fraction_value deal with the kind of curve and ValueAxis with the height. A point list starts
 * with the step already in force, which value_before finds; pencil_columns spreads the list over
 * pixels and stroke_columns then overwrites the columns the mouse crosses. Nothing is remembered
 * between calls, and tracks are read from patinfo.
 */
#include "editors/curvedit_rules.h"

#include <algorithm>

#include "song/storage.h"

namespace orv {
namespace {

constexpr std::int64_t HALF = std::int64_t{1} << 21;
constexpr int BEND_STEP = 256;

bool is_bend(CurveKind kind) { return kind == CurveKind::PitchBend; }

// A floor division for the bend's fractions below the centre.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

std::uint32_t value_fraction(CurveKind kind, int value) {
  if (is_bend(kind)) return static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t{value} * BEND_STEP + HALF, 0, FRACTION_ONE));
  return static_cast<std::uint32_t>(std::clamp(value, 0, 127)) * VALUE_STEP;
}

int fraction_value(CurveKind kind, std::uint32_t fraction) {
  // The subtraction is signed, since a fraction below the centre would wrap around otherwise.
  // Fraction 2097151 gives floor(-1 / 256) = -1, where plain division would give 0.
  if (is_bend(kind))
    return static_cast<int>(std::clamp<std::int64_t>(floor_div(std::int64_t{fraction} - HALF, BEND_STEP), -8192, 8191));
  return static_cast<int>(std::min<std::uint32_t>(fraction / VALUE_STEP, 127));
}

int ValueAxis::y_of_fraction(std::uint32_t g) const {
  const std::int64_t rows = std::max(height, 1) - 1;
  return static_cast<int>(rows - (std::int64_t{g} * rows >> 22));
}

std::uint32_t ValueAxis::fraction_at(int y) const {
  // Two rows at least keep the division below from dividing by 0. In 101 rows, y = 50 means 50 x
  // 2^22 / 100 = 2097152, which is velocity 63.
  const std::int64_t rows = std::max(height, 2) - 1;
  const std::int64_t from_bottom = std::clamp<std::int64_t>(rows - y, 0, rows);
  return static_cast<std::uint32_t>((from_bottom << 22) / rows);
}

int ValueAxis::label_step(int line_height) const {
  const int unit = is_bend(kind) ? 1000 : 10;
  const int gap = y_of(unit) - y_of(2 * unit);
  if (gap <= 0) return 0;
  return line_height / gap * unit + unit;
}

std::optional<int> value_before(const CurveTarget& target, std::uint32_t first) {
  const EVENT* events = patinfo[target.track].begaddr();
  for (std::uint32_t i = first; i > 0; --i)
    if (is_curve_event(target, events[i - 1])) return curve_value(target.kind, events[i - 1]);
  return std::nullopt;
}

EventSpan shown_events(const PATINFO& track, const TimeAxis& axis) {
  EventSpan span = visible_events(track, axis);
  // The added events lie exactly on the view's last tick; the end event stops the loop before it
  // can run off the track.
  const EVENT* events = track.begaddr();
  while (!events[span.end].is_end() && events[span.end].time == axis.end()) ++span.end;
  return span;
}

void build_points(std::vector<CURVEPOINT>& points, const CurveTarget& target, const TimeAxis& axis,
                  std::optional<int> before) {
  points.clear();
  const PATINFO& track = patinfo[target.track];
  const EventSpan span = shown_events(track, axis);
  if (before && target.kind != CurveKind::Velocity) points.push_back({0, static_cast<std::int16_t>(*before)});
  for (std::uint32_t i = span.first; i < span.end; ++i) {
    const EVENT& e = track.begaddr()[i];
    if (is_curve_event(target, e))
      points.push_back({e.time - axis.start(), static_cast<std::int16_t>(curve_value(target.kind, e))});
  }
  if (!points.empty()) points.push_back({axis.end() - axis.start(), points.back().value});
}

std::vector<std::uint32_t> pencil_columns(std::span<const CURVEPOINT> points, CurveKind kind, ticks_t span,
                                          int columns) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(std::max(columns, 0)));
  // p only moves forward, so the points must be in time order. Of several points on one tick the
  // last one wins.
  std::size_t p = 0;
  int value = 0;
  for (int i = 0; i < columns; ++i) {
    const ticks_t at = column_offset(span, columns, i);
    while (p < points.size() && points[p].time <= at) value = points[p++].value;
    out[static_cast<std::size_t>(i)] = value_fraction(kind, value);
  }
  return out;
}

ColumnRange stroke_columns(std::span<std::uint32_t> columns, const ValueAxis& axis, int x0, int y0, int x1, int y1) {
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  ColumnRange set;
  set.first = std::max(x0, 0);
  set.last = std::min(x1, static_cast<int>(columns.size()) - 1);
  for (int x = set.first; x <= set.last; ++x) {
    // The slope comes from the unclipped ends, so a stroke leaving the graph keeps its direction:
    // from (10, 40) to (14, 50), column 12 gets row 40 + 10 x 2 / 4 = 45. A vertical move takes
    // the row it ended on.
    const int y = x1 == x0 ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    columns[static_cast<std::size_t>(x)] = axis.fraction_at(y);
  }
  return set;
}

int shift_gesture(int pressed, int under_mouse) { return under_mouse - pressed; }

std::optional<int> scale_gesture(int pressed, int under_mouse) {
  if (pressed == 0) return std::nullopt;
  return static_cast<int>(std::int64_t{100} * under_mouse / pressed);
}

std::optional<std::uint32_t> next_curve_event(const CurveTarget& target, std::uint32_t from) {
  const PATINFO& track = patinfo[target.track];
  // The track's last entry is left out of the search, here and in previous_curve_event.
  for (std::uint32_t i = from + 1; i + 1 < track.num_events(); ++i)
    if (is_curve_kind_event(target, track.begaddr()[i])) return i;
  return std::nullopt;
}

std::optional<std::uint32_t> previous_curve_event(const CurveTarget& target, std::uint32_t from) {
  const PATINFO& track = patinfo[target.track];
  for (std::uint32_t i = std::min(from, track.num_events() - 1); i > 0; --i)
    if (is_curve_kind_event(target, track.begaddr()[i - 1])) return i - 1;
  return std::nullopt;
}

}  // namespace orv

// Smoothing a curve of events: the uniform cubic B-spline through their
// (time, value) points, sampled three times a segment.
//
// The n points, with the first and the last repeated once more at the
// ends, are n + 2 control points P0 .. Pn+1. Each run of four consecutive
// control points is one segment of the spline; a segment is sampled at
// u = 0, 1/2 and 1, where the basis functions
//   (1 - u)^3 / 6,  u^3 / 2 - u^2 + 2/3,  (-3u^3 + 3u^2 + 3u + 1) / 6,  u^3 / 6
// take the exact weights
//   u = 0:    1/6,  4/6,   1/6,   0
//   u = 1/2:  1/48, 23/48, 23/48, 1/48
//   u = 1:    0,    1/6,   4/6,   1/6.
// Time and value of a sample are each the weighted sum of the four points,
// computed in integers over the common denominator and truncated toward
// zero, so a flat stretch stays exactly flat (floating-point weights would
// lose a unit to rounding). The list starts with the first control point,
// then the three samples of each segment in turn: 1 + 3 (n - 1) points,
// and none for fewer than two points. Weights that sum to one keep the
// times in order when the points' times are.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orv {

struct SplinePoint {
  std::int64_t time = 0;
  std::int64_t value = 0;
  friend bool operator==(const SplinePoint&, const SplinePoint&) = default;
};

std::vector<SplinePoint> smooth_points(std::span<const SplinePoint> points);

}  // namespace orv

/*
 * Turns a list of points into a smoothed one by sliding a four-point window over a padded copy and
 * taking three integer-weighted averages at each step.
 */
#include "edit/spline.h"

namespace orv {
namespace {

// The sample of the segment p[0..3] with weights w[0..3] / denominator.
SplinePoint sample(const SplinePoint* p, const std::int64_t (&w)[4], std::int64_t denominator) {
  SplinePoint s;
  for (int i = 0; i < 4; ++i) {
    s.time += w[i] * p[i].time;
    s.value += w[i] * p[i].value;
  }
  // Integer division truncates toward zero.
  s.time /= denominator;
  s.value /= denominator;
  return s;
}

}  // namespace

std::vector<SplinePoint> smooth_points(std::span<const SplinePoint> points) {
  if (points.size() < 2) return {};
  std::vector<SplinePoint> control;
  control.reserve(points.size() + 2);
  control.push_back(points.front());
  control.insert(control.end(), points.begin(), points.end());
  control.push_back(points.back());

  static constexpr std::int64_t START[4] = {1, 4, 1, 0};
  static constexpr std::int64_t MIDDLE[4] = {1, 23, 23, 1};
  static constexpr std::int64_t END[4] = {0, 1, 4, 1};
  std::vector<SplinePoint> out;
  out.reserve(1 + 3 * (points.size() - 1));
  out.push_back(control.front());
  // n points give n + 2 control points and so n - 1 segments. For values 0 and 48 the controls are
  // 0, 0, 48, 48, and the output is 0, 8, 24, 40.
  for (std::size_t k = 0; k + 3 < control.size(); ++k) {
    const SplinePoint* segment = &control[k];
    out.push_back(sample(segment, START, 6));
    out.push_back(sample(segment, MIDDLE, 48));
    // Equals the next segment's START sample, so each inner joint appears twice in the output.
    out.push_back(sample(segment, END, 6));
  }
  return out;
}

}  // namespace orv

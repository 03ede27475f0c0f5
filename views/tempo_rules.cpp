/*
 * Converts between ticks, tempos and plot pixels, and turns the conductor's tempo entries into
 * points ready to draw and grab. A TempoPlot is made first from the window's measurements and a
 * song position; tempo_points then walks the conductor twice through that plot, once to count and
 * once to fill, and point_under searches the result. The plot copies the maximum tempo, so it must
 * be built again when that changes.
 */
#include "views/tempo_rules.h"

#include <algorithm>
#include <new>

#include "edit/tempotools.h"
#include "song/conduct.h"
#include "song/host.h"

namespace orv {
namespace {

constexpr int HANDLE_HALF = 4;

std::int64_t tempo_unit(int max_tempo) { return TEMPO_SCALE / std::max(max_tempo, 1); }

// The tempo points inside the plot: from the entry after the conductor's
// first tempo point to the first entry past view_end.
template <typename Visit>
void for_each_inner_point(const TempoPlot& plot, Visit visit) {
  int i = 0;
  while (i < num_cond && conductor()[i].kind != COND_TEMPO) ++i;
  // Stopping at the first entry past the view relies on the conductor being in time order.
  for (++i; i < num_cond && conductor()[i].time <= plot.view_end(); ++i) {
    const COND& c = conductor()[i];
    if (c.kind == COND_TEMPO && c.time >= plot.view_start()) visit(i, c);
  }
}

}  // namespace

int TempoPlot::x_of(ticks_t t) const {
  return static_cast<int>(std::clamp<std::int64_t>(time.x_of(t), -TimeAxis::PIXEL_LIMIT, TimeAxis::PIXEL_LIMIT));
}

int TempoPlot::y_of(int tempo) const {
  // Both directions round down, so a tempo may not survive the round trip: with max_tempo 300 and
  // height 101, tempo 150 gives logical 2097150, 49 rows up, y 51, and tempo_at(51) reads 147.
  const std::int64_t logical = std::int64_t{tempo} * tempo_unit(max_tempo);
  return static_cast<int>(height - 1 - logical * (height - 1) / TEMPO_SCALE);
}

int TempoPlot::tempo_at(int y) const {
  // A plot one row high would make the division below divide by zero.
  if (height <= 1) return 0;
  const std::int64_t logical = std::int64_t{height - 1 - y} * TEMPO_SCALE / (height - 1);
  return static_cast<int>(logical / tempo_unit(max_tempo));
}

TempoPlot tempo_plot(int right, int client_height, int u, int lh, int caption, ticks_t t, int measures) {
  TempoPlot p;
  p.left = 6 * u;
  p.top = caption;
  p.width = std::max(right - p.left, 0);
  p.height = std::max(client_height - caption - lh - lh / 2, 0);
  p.max_tempo = seqinfo.max_tempo;
  p.time = TimeAxis::holding(t, measures, p.width);
  return p;
}

std::vector<TempoPoint> tempo_points(const TempoPlot& plot) {
  int count = 0;
  for_each_inner_point(plot, [&count](int, const COND&) { ++count; });
  const std::size_t points = static_cast<std::size_t>(count) + 2;
  std::vector<TempoPoint> table;
  try {
    table.reserve(points);
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return {};
  }
  const auto place = [&plot](TempoPoint p) {
    p.x = plot.x_of(plot.view_start() + p.time);
    p.y = plot.y_of(p.tempo);
    p.handle = {p.x - HANDLE_HALF, p.y - HANDLE_HALF, p.x + HANDLE_HALF, p.y + HANDLE_HALF};
    return p;
  };
  table.push_back(place({0, tempo_in_force(plot.view_start()), 0, 0, {}, -1}));
  for_each_inner_point(plot, [&](int i, const COND& c) {
    table.push_back(place({c.time - plot.view_start(), c.value, 0, 0, {}, i}));
  });
  // The right edge is not in yet, so the table must hold the left edge and the counted points:
  // points - 1.
  if (table.size() != points - 1) assertion_failed("NumEvents == x+1", "tempo", 407);
  table.push_back(place({plot.view_end() - plot.view_start(), tempo_in_force(plot.view_end()), 0, 0, {}, -1}));
  return table;
}

int point_under(const std::vector<TempoPoint>& points, int x, int y) {
  for (std::size_t i = 1; i + 1 < points.size(); ++i)
    if (points[i].handle.contains(x, y)) return static_cast<int>(i);
  return -1;
}

}  // namespace orv

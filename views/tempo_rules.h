// What the tempo map window shows, without a window: its plot, the scales
// that map ticks and tempos to the plot's pixels, and the points the curve
// joins.
//
// The plot shows `measures` (edit_measures) whole measures from the one
// that holds the song position: view_start is that measure's first tick,
// view_end the tick before the measure `measures` later. Ticks run along a
// TimeAxis (views/timeaxis.h) across the plot's width W. Tempos run up the
// plot's height H on a logical scale of 0x400000 units: Y = tempo x sy
// with sy = 0x400000 / max_tempo, and y = H - 1 - Y x (H - 1) / 0x400000;
// back, Y = (H - 1 - y) x 0x400000 / (H - 1) and tempo = Y / sy.
//
// The curve joins, in time order, the left edge (the tempo in force at
// view_start), the tempo points inside the view (every one but the
// conductor's first, which only the left edge can stand for), and the
// right edge (the tempo in force at view_end). Each inner point has a
// handle of 8 x 8 pixels centred on it, which the pencil grabs. Taking the
// tempo in force at both edges draws a ramp that runs past the view as it
// plays, instead of flat from the last point inside.
#pragma once

#include <cstdint>
#include <vector>

#include "song/seq.h"
#include "views/timeaxis.h"

namespace orv {

inline constexpr std::int64_t TEMPO_SCALE = 0x400000;

struct TempoPlot {
  TimeAxis time;     // view_start .. view_end across the width
  int left = 0, top = 0, width = 0, height = 0;
  int max_tempo = 300;

  ticks_t view_start() const { return time.start(); }
  ticks_t view_end() const { return time.end(); }
  // Plot pixels (from the plot's top-left corner).
  int x_of(ticks_t t) const;
  int y_of(int tempo) const;
  ticks_t tick_at(int x) const { return time.tick_of(x); }
  int tempo_at(int y) const;
  bool contains(int client_x, int client_y) const {
    return client_x >= left && client_x < left + width && client_y >= top && client_y < top + height;
  }
};

// The plot of a client area: left 6u, top at the caption height c, right
// `right` (the client width less a vertical scroll bar), bottom c + H with
// H = client height - c - lh - lh / 2; `measures` from the measure of `t`.
TempoPlot tempo_plot(int right, int client_height, int u, int lh, int caption, ticks_t t, int measures);

struct TempoHandle {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct TempoPoint {
  ticks_t time = 0;  // from view_start
  std::uint16_t tempo = 0;
  int x = 0, y = 0;  // plot pixels
  TempoHandle handle;
  int entry = -1;    // the conductor entry; -1 for the two edges
};

// The edges and the inner points. An internal error is reported
// ("NumEvents == x+1") should the points found twice not agree; nothing
// ("Out of Memory" reported) when the table cannot be had.
std::vector<TempoPoint> tempo_points(const TempoPlot& plot);
// The inner point whose handle holds (x, y) (plot pixels), or -1.
int point_under(const std::vector<TempoPoint>& points, int x, int y);

}  // namespace orv

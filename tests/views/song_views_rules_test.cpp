// The song editor's and the tempo map's rules without a window: which
// measures each row starts a note in (Link, Loop, mute, long notes), the
// cell states and their cache, the grid's hit test and sizes, the tempo
// scale and the points the tempo curve joins (4/4 at 480).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song/conduct.h"
#include "song/timebase.h"
#include "tests/song/fixture.h"
#include "views/songedit_rules.h"
#include "views/tempo_rules.h"

namespace orv::test {
namespace {

constexpr ticks_t BAR = 1920;

using SongViewsRules = SongTest;

// The used measures of track `trk` among the first `measures` from 1, as
// 1-based measure numbers.
std::vector<int> used_measures(int trk, int first = 1, int measures = 12) {
  SongEditorState view;
  view.first_measure = first;
  view.measures = measures;
  view.first_row = trk;
  view.rows = 1;
  MeasureUsed used{};
  compute_measure_used(view, used);
  std::vector<int> out;
  for (int j = 0; j < measures; ++j)
    if (used[0][static_cast<std::size_t>(j)]) out.push_back(first + j);
  return out;
}

TEST_F(SongViewsRules, TheMeasuresATrackStartsNotesIn) {
  // Track 1: a note that starts in measure 3 and lasts to measure 6, a
  // controller in measure 1 and a note-off alone in measure 2.
  load_track(0, {controller(10, 7, 1), note_off(BAR + 5, 50), note_on(2 * BAR + 100, 60), note_off(5 * BAR, 60)},
             6 * BAR);
  // Track 2: two notes, in measures 1 and 2, a pattern 2 measures long.
  load_track(1, {note_on(0, 60), note_off(10, 60), note_on(BAR + 5, 62), note_off(BAR + 50, 62)}, 2 * BAR);
  // Track 3: a pattern of one measure whose note starts on its second beat.
  load_track(2, {note_on(480, 64), note_off(600, 64)}, BAR);
  // Track 4 links 2, 3, 3 and 2; track 5 links nothing; track 6 loops 2.
  trkinfo[3].mode = MODE_LINK;
  const std::uint16_t links[] = {2, 3, 3, 2, 0};
  for (std::size_t i = 0; i < std::size(links); ++i) trkinfo[3].links[i] = links[i];
  trkinfo[4].mode = MODE_LINK;
  trkinfo[4].links[0] = 0;
  trkinfo[5].mode = MODE_LOOP;
  load_track(5, {note_on(BAR, 60), note_off(BAR + 1, 60)}, 2 * BAR);

  struct Case {
    const char* name;
    int trk;
    std::vector<int> used;
  };
  const Case cases[] = {
      {"a long note counts where it starts", 0, {3}},
      {"two measures", 1, {1, 2}},
      // 2 (measures 1-2), 3 (3), 3 (4), 2 (5-6), then nothing more.
      {"a link lays its patterns end to end", 3, {1, 2, 3, 4, 5, 6}},
      {"a link of nothing", 4, {}},
      {"a loop shows its notes once", 5, {2}},
  };
  for (const Case& c : cases) EXPECT_EQ(used_measures(c.trk), c.used) << c.name;

  // Muted, a track shows no notes; a view from measure 5 finds the link's
  // last pattern there without walking the ones before.
  trkinfo[1].trkstatus = TRK_MUTE;
  EXPECT_EQ(used_measures(1), std::vector<int>{});
  EXPECT_EQ(used_measures(3, 5, 3), (std::vector<int>{5, 6}));
  EXPECT_TRUE(track_starts_note(0, 2 * BAR + 100, 2 * BAR + 101));
  EXPECT_FALSE(track_starts_note(0, 2 * BAR + 101, 3 * BAR));
}

TEST_F(SongViewsRules, CellsDrawOnlyWhenTheirStateChanges) {
  const CellState states[2][2][2] = {{{CELL_EMPTY, CELL_EMPTY}, {CELL_EMPTY, CELL_EMPTY_MARKED}},
                                     {{CELL_USED, CELL_USED}, {CELL_USED, CELL_USED_MARKED}}};
  for (int used = 0; used < 2; ++used)
    for (int selected = 0; selected < 2; ++selected)
      for (int marked = 0; marked < 2; ++marked)
        EXPECT_EQ(cell_state(used, selected, marked), states[used][selected][marked]);

  CellCache cache;
  EXPECT_TRUE(cache.needs(3, 4, CELL_USED));
  EXPECT_FALSE(cache.needs(3, 4, CELL_USED));
  EXPECT_TRUE(cache.needs(3, 4, CELL_USED_MARKED));
  cache.forget();
  EXPECT_TRUE(cache.needs(3, 4, CELL_USED_MARKED));
}

TEST_F(SongViewsRules, TheGridsSizeAndWhereTheMouseIs) {
  // u = 10, lh = 16: rows of a client area and measures of its width.
  EXPECT_EQ(song_rows_for(16 + 8 + 3 * 16, 16), 3);
  EXPECT_EQ(song_rows_for(20, 16), 0);
  EXPECT_EQ(song_rows_for(5000, 16), 64);
  EXPECT_EQ(song_measures_for(40 + 2 * 10 * 5, 10), 5);
  EXPECT_EQ(song_measures_for(30, 10), 1);
  EXPECT_EQ(song_measures_for(5000, 10), 37);

  SongEditorState view;
  view.first_measure = 10;
  view.measures = 5;
  view.first_row = 2;
  view.rows = 3;
  const GridHit cell = hit_grid(view, 10, 16, 40 + 20 * 2 + 5, 16 + 8 + 16 + 3);
  EXPECT_TRUE(cell.in_grid);
  EXPECT_EQ(cell.measure, 12);
  EXPECT_EQ(cell.row, 3);
  // The line of measure numbers is the row above the first; right of the
  // last measure, or below the grid, is out of it.
  EXPECT_EQ(hit_grid(view, 10, 16, 45, 2).row, 1);
  EXPECT_FALSE(hit_grid(view, 10, 16, 40 + 100, 30).in_grid);
  EXPECT_FALSE(hit_grid(view, 10, 16, 45, 4 * 16).in_grid);
}

TEST_F(SongViewsRules, TheTempoScaleAndItsWayBack) {
  const TempoPlot p = tempo_plot(806, 400, 10, 16, 20, 0, 3);
  EXPECT_EQ(p.left, 60);
  EXPECT_EQ(p.width, 746);
  EXPECT_EQ(p.height, 400 - 20 - 24);
  EXPECT_EQ(p.view_start(), 0u);
  EXPECT_EQ(p.view_end(), 3 * BAR - 1);
  EXPECT_EQ(p.y_of(0), p.height - 1);
  for (const int tempo : {1, 60, 120, 299}) EXPECT_NEAR(p.tempo_at(p.y_of(tempo)), tempo, 1) << tempo;
  EXPECT_LT(p.y_of(200), p.y_of(100));
}

TEST_F(SongViewsRules, TheCurvesPoints) {
  // A view without tempo points: one line from edge to edge at the tempo
  // in force, the start tempo.
  conductor_reset();
  TempoPlot plot = tempo_plot(806, 400, 10, 16, 20, 5 * BAR, 3);
  std::vector<TempoPoint> points = tempo_points(plot);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].time, 0u);
  EXPECT_EQ(points[0].tempo, 120);
  EXPECT_EQ(points[1].time, 3 * BAR - 1);
  EXPECT_EQ(points[1].tempo, 120);
  EXPECT_EQ(points[0].y, points[1].y);
  EXPECT_EQ(points[0].x, 0);

  // Tempo points in the view become inner points with handles; the edges
  // take the tempo in force there, so a ramp running past the view's ends
  // is drawn as it plays.
  conductor_insert(5 * BAR + 960, COND_TEMPO, 100);
  conductor_insert(7 * BAR, COND_TEMPO, 200);
  conductor_insert(9 * BAR, COND_TEMPO, 250);
  recompute_intermediate_tempos();
  points = tempo_points(plot);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[1].time, 960u);
  EXPECT_EQ(points[1].tempo, 100);
  EXPECT_EQ(points[2].time, 2 * BAR);
  EXPECT_EQ(points[2].tempo, 200);
  EXPECT_GT(points[3].tempo, 200);
  EXPECT_LT(points[3].tempo, 250);
  EXPECT_EQ(point_under(points, points[1].x + 3, points[1].y - 4), 1);
  EXPECT_EQ(point_under(points, points[1].x + 4, points[1].y), -1);
  EXPECT_EQ(point_under(points, points[0].x, points[0].y), -1);  // the edges have no handle
}

}  // namespace
}  // namespace orv::test

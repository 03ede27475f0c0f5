// The region table: what is marked, the first covering region, the marked
// span, the table's limits, the marking commands and the marked measures.
#include <gtest/gtest.h>

#include "edit/commands.h"
#include "edit/region.h"
#include "edit/scope.h"
#include "tests/edit/edit_fixture.h"

namespace orv::test {
namespace {

using Regions = EditingTest;

std::vector<Region> table() {
  std::vector<Region> all;
  for (int i = 0; i < region_count(); ++i) all.push_back(region(i));
  return all;
}

TEST_F(Regions, AnEmptyTableMarksEveryTick) {
  for (ticks_t t : {ticks_t{0}, ticks_t{12345}, SONG_END}) EXPECT_TRUE(in_marked_region(t)) << t;
  EXPECT_EQ(marked_start(), 0u);
  EXPECT_EQ(marked_end(), SONG_END);
  EXPECT_EQ(region_start_of(controller(700, 7, 1)), 0u);
}

TEST_F(Regions, BothEndsAreInsideAndAnEndBelowTheStartIsRaised) {
  add_region(1000, 2000);
  add_region(500, 100);  // stored as (500, 500)
  EXPECT_EQ(table(), (std::vector<Region>{{1000, 2000}, {500, 500}}));
  const struct {
    ticks_t tick;
    bool marked;
  } cases[] = {{499, false}, {500, true}, {501, false}, {999, false}, {1000, true}, {2000, true}, {2001, false}};
  for (const auto& c : cases) EXPECT_EQ(in_marked_region(c.tick), c.marked) << c.tick;
  replace_last_region(3000, 10);
  EXPECT_EQ(region(1), (Region{3000, 3000}));
}

TEST_F(Regions, OverlappingRegionsAnswerWithTheFirstInTableOrder) {
  add_region(0, 1000);
  add_region(500, 2000);
  EXPECT_EQ(region_end_of(controller(700, 7, 1)), 1000u);
  EXPECT_EQ(region_start_of(controller(1500, 7, 1)), 500u);
  EXPECT_EQ(region_end_of(controller(2500, 7, 1)), 0u);  // covered by none
  EXPECT_EQ(marked_start(), 0u);
  EXPECT_EQ(marked_end(), 1000u);
  // The smallest start wins, the first such region on a tie.
  clear_regions();
  add_region(800, 900);
  add_region(300, 400);
  add_region(300, 5000);
  EXPECT_EQ(marked_start(), 300u);
  EXPECT_EQ(marked_end(), 400u);
}

TEST_F(Regions, TheTableHoldsAHundredAndDeletesInPlace) {
  for (ticks_t i = 0; i < MAXREGIONS; ++i) add_region(i * 10, i * 10 + 5);
  add_region(99999, 99999);  // the 101st
  ASSERT_EQ(region_count(), MAXREGIONS);
  EXPECT_EQ(region(99), (Region{990, 995}));
  delete_region(1);
  EXPECT_EQ(region_count(), 99);
  EXPECT_EQ(region(1), (Region{20, 25}));
  EXPECT_EQ(region(98), (Region{990, 995}));
  // Edit stores what was entered, even an end below the start.
  set_region(0, 700, 600);
  EXPECT_EQ(region(0), (Region{700, 600}));
  clear_regions();
  delete_region(0);
  replace_last_region(1, 2);
  EXPECT_EQ(region_count(), 0);
}

TEST_F(Regions, MarkingCommandsUseTheSongPosition) {
  curtime = 960;
  mark_to_end();
  curtime = 480;
  mark_to_start();
  EXPECT_EQ(table(), (std::vector<Region>{{0, 480}}));
  mark_to_end();
  EXPECT_EQ(table(), (std::vector<Region>{{480, SONG_END}}));
  mark_all();
  EXPECT_EQ(region_count(), 0);
}

TEST_F(Regions, EveryChangeTellsTheListenerTheCount) {
  std::vector<int> counts;
  install_regions_listener([&](int n) { counts.push_back(n); });
  add_region(0, 10);
  add_region(20, 30);
  replace_last_region(20, 40);
  set_region(0, 5, 10);
  delete_region(0);
  mark_to_start();  // clear, then add
  install_regions_listener(nullptr);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 2, 2, 1, 0, 1}));
}

TEST_F(Regions, ASongResetEmptiesTheTable) {
  EditingSongEvents events;
  install_song_events(&events);
  add_region(0, 10);
  song_reset();
  install_song_events(nullptr);
  EXPECT_EQ(region_count(), 0);
}

TEST_F(Regions, MarkedMeasuresAreTheWholeBarsInside) {
  compute_marked_measures();
  for (int b : {1, 2, 500, 999}) EXPECT_TRUE(is_measure_marked(b)) << b;
  EXPECT_FALSE(is_measure_marked(0));
  EXPECT_FALSE(is_measure_marked(1000));
  // Exactly bar 3, its first tick to its last.
  add_region(bar(3), bar(4) - 1);
  compute_marked_measures();
  for (int b = 1; b <= 999; ++b) EXPECT_EQ(is_measure_marked(b), b == 3) << b;
  // One tick short of the bar's end marks nothing.
  set_region(0, bar(3), bar(4) - 2);
  compute_marked_measures();
  EXPECT_FALSE(is_measure_marked(3));
}

TEST_F(Regions, MarkedSpansCoverTheEventsInsideMergedAndInOrder) {
  load_track(0, {controller(0, 7, 0), controller(100, 7, 1), controller(200, 7, 2), controller(300, 7, 3),
                 controller(400, 7, 4)},
             bar(2));
  const auto spans = [] {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const IndexSpan& s : marked_spans(patinfo[0].events)) out.emplace_back(s.first, s.last);
    return out;
  };
  using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(spans(), (Spans{{0, 5}}));  // all but the end marker
  add_region(300, 350);
  add_region(100, 200);
  add_region(150, 250);  // overlaps the one before
  add_region(1000, 2000);  // holds no event
  EXPECT_EQ(spans(), (Spans{{1, 4}}));
}

}  // namespace
}  // namespace orv::test

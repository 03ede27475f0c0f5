// The tempo map's tools against conductors written out by hand (4/4 at
// 480): the range tools with their protected bounds, Fit's reckoning and
// its refusals, and the pencil.
#include <gtest/gtest.h>

#include <tuple>

#include "edit/commands.h"
#include "edit/region.h"
#include "edit/tempotools.h"
#include "edit/undo.h"
#include "song/conduct.h"
#include "tests/edit/edit_fixture.h"

namespace orv::test {
namespace {

// A tempo entry as the tests write them: time, kind, value.
using Entry = std::tuple<ticks_t, int, int>;
using Entries = std::vector<Entry>;
constexpr int P = COND_TEMPO, R = COND_RAMP;

class TempoTools : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    install_song_events(&events_);  // Erase saves its undo state through the model's news
  }
  void TearDown() override {
    install_song_events(nullptr);
    EditingTest::TearDown();
  }
  // The conductor: the meter at 0, then `entries` as they stand (the tools
  // recompute nothing, so what they do is seen entry by entry).
  static void conductor_of(const Entries& entries) {
    std::vector<COND> c{make_cond(0, COND_METER_NUM, 4), make_cond(0, COND_BEAT_LENGTH, 480)};
    for (const auto& [t, kind, value] : entries)
      c.push_back(make_cond(t, static_cast<std::uint8_t>(kind), static_cast<std::uint16_t>(value)));
    c.push_back(make_cond(std::get<0>(entries.back()), COND_END, 0));
    ASSERT_TRUE(conductor_replace(c));
  }
  // The tempo entries (and any protected one left behind), in order.
  static Entries tempos() {
    Entries out;
    for (int i = 0; i < num_cond; ++i) {
      const COND& c = conductor()[i];
      if (c.kind == COND_TEMPO || c.kind == COND_RAMP || c.kind == COND_PROTECTED)
        out.emplace_back(ticks_t{c.time}, c.kind, int{c.value});
    }
    return out;
  }
  static void mark(ticks_t from, ticks_t to) {
    clear_regions();
    add_region(from, to);
  }

  EditingSongEvents events_;
};

// 120 from 0, a step to 130 at 1000, a tempo point of 140 at 2000, 150 at
// 3000, 160 from 5000.
const Entries kSteps{{0, P, 120}, {1000, R, 130}, {2000, P, 140}, {3000, R, 150}, {5000, P, 160}};

TEST_F(TempoTools, TheTempoInForceAndTheSecondsFitCounts) {
  conductor_of(kSteps);
  const std::pair<ticks_t, int> in_force[] = {{0, 120}, {999, 120}, {1000, 130}, {2500, 140}, {4999, 150}, {9000, 160}};
  for (const auto& [t, bpm] : in_force) EXPECT_EQ(tempo_in_force(t), bpm) << t;
  // 1000 ticks at 120 (500 x 60 / 120... in ticks x 60 / bpm), then 1000
  // at 130 and 1000 at 140: (500 + 461 + 428) / 480 = 2 (2.89 truncated).
  EXPECT_EQ(seconds_at(3000), (1000u * 60 / 120 + 1000u * 60 / 130 + 1000u * 60 / 140) / 480);
  EXPECT_EQ(seconds_at(0), 0u);
}

TEST_F(TempoTools, RangeToolsKeepTheTemposJustOutsideTheRange) {
  struct Case {
    const char* name;
    ticks_t from, to;
    int (*tool)();
    Entries after;
  };
  const Case cases[] = {
      {"limit 125..145", 1500, 3500, [] { return tempo_limit({125, 145, {}}); },
       {{0, P, 120}, {1000, R, 130}, {1499, P, 130}, {1500, P, 130}, {2000, P, 140}, {3000, R, 145},
        {3500, P, 145}, {3501, P, 150}, {5000, P, 160}}},
      {"limit from the start", 0, 999, [] { return tempo_limit({125, 145, {}}); },
       {{0, P, 125}, {999, P, 130}, {1000, R, 130}, {1000, P, 130}, {2000, P, 140}, {3000, R, 150}, {5000, P, 160}}},
      {"shift +200, up to the highest tempo", 1500, 3500, [] { return tempo_shift({200, {}}); },
       {{0, P, 120}, {1000, R, 130}, {1499, P, 130}, {1500, P, 300}, {2000, P, 300}, {3000, R, 300},
        {3500, P, 300}, {3501, P, 150}, {5000, P, 160}}},
      {"shift -135, down to the lowest", 1500, 3500, [] { return tempo_shift({-135, {}}); },
       {{0, P, 120}, {1000, R, 130}, {1499, P, 130}, {1500, P, 1}, {2000, P, 5}, {3000, R, 15},
        {3500, P, 15}, {3501, P, 150}, {5000, P, 160}}},
      // A range ending at the last tick has no tick after it: nothing is
      // protected there (at b + 1 it would be tick 0).
      {"limit to the end of the song", 1500, SONG_END, [] { return tempo_limit({0, 135, {}}); },
       {{0, P, 120}, {1000, R, 130}, {1499, P, 130}, {1500, P, 130}, {2000, P, 135}, {3000, R, 135},
        {5000, P, 135}, {SONG_END, P, 135}}},
      // One tick: the tempo after it is held at b + 1 as well.
      {"a range of one tick", 2500, 2500, [] { return tempo_limit({0, 100, {}}); },
       {{0, P, 120}, {1000, R, 130}, {2000, P, 140}, {2499, P, 140}, {2500, P, 100}, {2501, P, 140},
        {3000, R, 150}, {5000, P, 160}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    conductor_of(kSteps);
    mark(c.from, c.to);
    song_changed = false;
    ASSERT_EQ(c.tool(), 1);
    EXPECT_EQ(tempos(), c.after);
    EXPECT_TRUE(song_changed);
  }
  EXPECT_EQ(undo_menu_name(), "Limit");
}

TEST_F(TempoTools, EraseRemovesTheRangesTempoChangesAndKeepsTheStartTempo) {
  conductor_of(kSteps);
  mark(0, 3500);
  ASSERT_EQ(tempo_erase({}), 1);
  // The tempo point at 0 comes back with the start tempo, and the ramp to
  // 160 at 5000 is computed again.
  const Entries after = tempos();
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after.front(), (Entry{0, P, 120}));
  EXPECT_EQ(after.back(), (Entry{5000, P, 160}));
  for (std::size_t i = 1; i + 1 < after.size(); ++i) {
    EXPECT_EQ(std::get<1>(after[i]), R);
    EXPECT_GT(std::get<2>(after[i]), std::get<2>(after[i - 1]));
  }
  EXPECT_EQ(undo_menu_name(), "Delete");
}

TEST_F(TempoTools, FitScalesTheRangeToTheTime) {
  // Bars 1..8 at 120 last 15 seconds as Fit counts them (15359 x 60 / 120
  // = 7679, / 480 = 15); in 30 seconds each value becomes 15 x 120 / 30 + 1.
  conductor_of({{0, P, 120}});
  mark(0, bar(9) - 1);
  ASSERT_EQ(tempo_fit({0, 30, {}}), 1);
  EXPECT_EQ(tempos(), (Entries{{0, P, 61}, {bar(9) - 1, P, 61}, {bar(9), P, 120}}));
  EXPECT_EQ(undo_menu_name(), "Fit");
}

TEST_F(TempoTools, FitRefusesWhatItCannotReachAndChangesNothing) {
  struct Case {
    const char* name;
    Entries conductor;
    int resolution;
    ticks_t from, to;
    int minutes, seconds;
  };
  const Case cases[] = {
      {"no time", {{0, P, 120}}, 480, 0, bar(9) - 1, 0, 0},
      {"too fast", {{0, P, 120}}, 480, 0, bar(9) - 1, 0, 5},          // 361
      {"too slow", {{0, P, 120}}, 480, 0, bar(9) - 1, 999, 59},       // 1
      {"above 179 at 192", {{0, P, 120}}, 192, 0, 8 * 768 - 1, 0, 10},  // 181
      // Nothing in the range but the two bound points the protection puts
      // there: 100 at the start and 290 at the end. The range lasts 9 - 4
      // seconds, and 290 would become 5 x 290 / 3 + 1 = 484.
      {"a bound point", {{0, P, 100}, {bar(5), P, 290}}, 480, bar(3), bar(5) - 1, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seqinfo.resolution = static_cast<std::uint16_t>(c.resolution);
    conductor_of(c.conductor);
    mark(c.from, c.to);
    discard_undo();
    recorded_reports().reports.clear();
    EXPECT_EQ(tempo_fit({c.minutes, c.seconds, {}}), 0);
    EXPECT_EQ(tempos(), c.conductor);
    EXPECT_EQ(message_ids(), std::vector<int>{MSG_CANT_FIT_TEMPO});
    EXPECT_FALSE(undo_available());
  }
  // At 192 a target of 11 seconds gives 164, which is allowed.
  seqinfo.resolution = 192;
  conductor_of({{0, P, 120}});
  mark(0, 8 * 768 - 1);
  EXPECT_EQ(tempo_fit({0, 11, {}}), 1);
  EXPECT_EQ(std::get<2>(tempos().front()), 164);
}

TEST_F(TempoTools, RefusalsOfTheRangeTools) {
  conductor_of(kSteps);
  // No region marked.
  EXPECT_EQ(tempo_limit({0, 100, {}}), 0);
  EXPECT_EQ(tempo_erase({}), 0);
  // Values out of their fields' ranges.
  mark(1500, 3500);
  EXPECT_EQ(tempo_limit({0, 301, {}}), 0);
  EXPECT_EQ(tempo_shift({-301, {}}), 0);
  EXPECT_EQ(tempo_fit({0, 60, {}}), 0);
  EXPECT_EQ(tempo_fit({1000, 0, {}}), 0);
  EXPECT_EQ(message_ids(), (std::vector<int>{0, 0, MSG_OUT_OF_RANGE, MSG_OUT_OF_RANGE, MSG_OUT_OF_RANGE,
                                             MSG_OUT_OF_RANGE}));
  EXPECT_EQ(tempos(), kSteps);

  // No room for the protection: "Conductor is full." before anything.
  std::vector<COND> full{make_cond(0, COND_TEMPO, 120)};
  for (ticks_t t = 1; full.size() < MAXCOND - 3; ++t) full.push_back(make_cond(t * 10, COND_RAMP, 120));
  full.push_back(make_cond(full.back().time, COND_END, 0));
  ASSERT_TRUE(conductor_replace(full));
  mark(1005, 2005);
  EXPECT_EQ(tempo_shift({10, {}}), 0);
  EXPECT_EQ(message_ids().back(), MSG_CONDUCTOR_FULL);
  EXPECT_EQ(num_cond, MAXCOND - 2);

  // With `mark` the range is marked alone first.
  conductor_of(kSteps);
  ASSERT_EQ(tempo_limit({0, 135, Region{1500, 3500}}), 1);
  EXPECT_EQ(region_count(), 1);
  EXPECT_EQ(region(0), (Region{1500, 3500}));
}

TEST_F(TempoTools, ThePencilAddsRemovesAndMovesPoints) {
  conductor_of({{0, P, 120}, {bar(3), P, 120}});
  ASSERT_EQ(tempo_point_add({bar(2), 150}), 1);
  EXPECT_EQ(tempo_in_force(bar(2)), 150);
  // The ramps up to 150 and back are there.
  EXPECT_EQ(tempo_in_force(bar(2) - 1), 149);
  EXPECT_GT(tempo_in_force(bar(2) + bar(1) / 2), 120);
  EXPECT_TRUE(song_changed);

  // A point at the tick of another keeps the other's value.
  ASSERT_EQ(tempo_point_add({bar(2), 200}), 1);
  EXPECT_EQ(tempo_in_force(bar(2)), 150);

  // Moved: kept strictly between its neighbours (0 and bar 3).
  ASSERT_EQ(tempo_point_move({bar(2), bar(4), 90}), 1);
  EXPECT_EQ(tempo_in_force(bar(3) - 1), 90);
  EXPECT_EQ(tempo_in_force(bar(2)) < 120, true);
  ASSERT_EQ(tempo_point_remove(bar(3) - 1), 1);
  EXPECT_EQ(tempos(), (Entries{{0, P, 120}, {bar(3), P, 120}}));

  // Refused: no point there, the first point, a tempo out of range.
  EXPECT_EQ(tempo_point_remove(bar(2)), 0);
  EXPECT_EQ(tempo_point_remove(0), 0);
  EXPECT_EQ(tempo_point_add({bar(2), 0}), 0);
  EXPECT_EQ(tempo_point_move({bar(3), bar(3), 301}), 0);
  EXPECT_EQ(tempos(), (Entries{{0, P, 120}, {bar(3), P, 120}}));
}

TEST_F(TempoTools, AFullConductorLeavesThePencilWithNothingDone) {
  // Room for the point, none for the ramps it makes.
  std::vector<COND> full{make_cond(0, COND_TEMPO, 120)};
  for (ticks_t t = 1; full.size() < MAXCOND - 2; ++t) full.push_back(make_cond(bar(10) + t, COND_METER_NUM, 4));
  full.push_back(make_cond(full.back().time, COND_END, 0));
  ASSERT_TRUE(conductor_replace(full));
  const std::vector<COND> before(conductor(), conductor() + num_cond);
  save_undo("Cut");
  EXPECT_EQ(tempo_point_add({bar(2), 200}), 0);
  EXPECT_EQ(message_ids(), std::vector<int>{MSG_CONDUCTOR_FULL});
  ASSERT_EQ(num_cond, static_cast<int>(before.size()));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), conductor(), [](const COND& x, const COND& y) {
    return x.kind == y.kind && x.time == y.time && x.value == y.value;
  }));
  EXPECT_TRUE(undo_available());
}

}  // namespace
}  // namespace orv::test

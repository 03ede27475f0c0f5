#include "song/timebase.h"

#include <ostream>

#include "song/conduct.h"
#include "tests/song/fixture.h"

namespace orv {

void PrintTo(const BarBeatTick& p, std::ostream* os) { *os << p.bar << ':' << p.beat << ':' << p.tick; }
void PrintTo(const BarsBeatsTicks& l, std::ostream* os) { *os << l.bars << ':' << l.beats << ':' << l.ticks; }

namespace test {
namespace {

// Meter map {1: 4/4, 3: 3/4, 5: 6/8} at 480 ticks per quarter note. Bars 1-2
// are 1920 ticks, bars 3-4 are 1440 (beat 480), from bar 5 on 1440 (beat
// 240). Bar 3 starts at 3840, bar 5 at 3840 + 2 x 1440 = 6720.
class TimeBaseTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    ASSERT_EQ(meter_map_insert(3, 3, 4), 1);
    ASSERT_EQ(meter_map_insert(5, 6, 8), 1);
  }
};

TEST_F(TimeBaseTest, PositionsConvertBothWaysAcrossMeterChanges) {
  struct Row {
    ticks_t time;
    BarBeatTick bbt;
  };
  const Row rows[] = {
      {0, {1, 1, 0}},
      // 1920 + 3 x 480 + 479: the last tick before the change
      {3839, {2, 4, 479}},
      {3840, {3, 1, 0}},
      // 3840 + 2 x 480 + 479
      {5279, {3, 3, 479}},
      // 3840 + 1440
      {5280, {4, 1, 0}},
      {6720, {5, 1, 0}},
      // 6720 + 1440 + 5 x 240 + 239
      {9599, {6, 6, 239}},
      // 6720 + (1000 - 5) x 1440
      {1439520, {1000, 1, 0}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(time_to_bbt(r.time), r.bbt) << r.time;
    EXPECT_EQ(bbt_to_time(r.bbt), r.time) << r.time;
  }
  EXPECT_EQ(bar_start(5), 6720u);
  EXPECT_EQ(beat_length_at_bar(4), 480u);
  EXPECT_EQ(bar_length_at_bar(6), 1440u);
}

TEST_F(TimeBaseTest, PositionsBelowBarOrBeatOneDoNotWrapAround) {
  EXPECT_EQ(bbt_to_time({0, 0, 5}), 5u);
  EXPECT_EQ(bbt_to_time({0, 2, 0}), 480u);
  EXPECT_EQ(bbt_to_time({3, 0, 0}), 3840u);
  EXPECT_EQ(bbt_to_time({UINT32_MAX, 1, 0}), MAX_TICKS);
}

TEST_F(TimeBaseTest, LengthsUseTheMeterAtTheirStart) {
  struct Row {
    ticks_t start;
    ticks_t length;
    BarsBeatsTicks bbt;
  };
  const Row rows[] = {
      // 1920 + 5 in 4/4
      {0, 1925, {1, 0, 5}},
      // 1440 + 480 + 5 in 3/4 (bar 3)
      {4000, 1925, {1, 1, 5}},
      // starts in bar 2, so 4/4 although it ends in 3/4: 3 x 480
      {3839, 1440, {0, 3, 0}},
      // 6/8 from bar 5: 1440 + 2 x 240 + 1
      {6720, 1921, {1, 2, 1}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(length_to_bbt(r.start, r.length), r.bbt) << r.start;
    EXPECT_EQ(bbt_to_length(time_to_bbt(r.start), r.bbt), r.length) << r.start;
  }
  // 1000 x 1920 + 7: the bars stop at 999, the rest is kept as it is
  EXPECT_EQ(length_to_bbt(0, 1920000 + 7), (BarsBeatsTicks{999, 0, 7}));
  EXPECT_EQ(bbt_to_length({1, 1, 0}, {UINT32_MAX, 0, 0}), MAX_TICKS);
}

TEST_F(TimeBaseTest, TextForms) {
  EXPECT_EQ(format_position(0), "  1:01:000");
  EXPECT_EQ(format_position(5279), "  3:03:479");
  EXPECT_EQ(format_position(1439520 - 1), "999:06:239");
  EXPECT_EQ(format_position(1439520), "888:88:888");
  EXPECT_EQ(format_length(4000, 1925), "  1:01:005");
  EXPECT_EQ(format_length(0, 1920000 + 7), "999:00:007");
  EXPECT_EQ(format_length(0, -1), "*****:**:***");
}

// A damaged song can bring a resolution or a meter that leaves no whole tick
// per beat; conversions still count at least one tick per beat.
TEST_F(SongTest, DegenerateResolutionAndMeterStayFinite) {
  seqinfo.resolution = 1;  // 4 ticks per whole note
  ASSERT_EQ(set_start_meter(4, 32), 1);
  EXPECT_EQ(time_to_bbt(9), (BarBeatTick{3, 2, 0}));
  seqinfo.resolution = 0;
  EXPECT_EQ(time_to_bbt(9), (BarBeatTick{3, 2, 0}));
  EXPECT_EQ(midi_clock_ticks(), 1u);
  seqinfo.resolution = 480;
  metermap[0].den = 0;  // counts as 4/4
  EXPECT_EQ(time_to_bbt(1920), (BarBeatTick{2, 1, 0}));
}

}  // namespace
}  // namespace test
}  // namespace orv

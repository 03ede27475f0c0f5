// The time axis of the graphic windows: measures from the meter map, ticks
// to pixels and back in fixed point without wrap-around, and the events a
// view shows found by binary search.
#include <gtest/gtest.h>

#include <cstdint>

#include "song/conduct.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "tests/song/fixture.h"
#include "views/timeaxis.h"

namespace orv::test {
namespace {

using TimeAxisTest = SongTest;

constexpr std::uint64_t ONE = std::uint64_t{1} << 22;

TEST_F(TimeAxisTest, AViewIsWholeMeasuresFromTheMeterMap) {
  // 4/4 at 480: a measure is 1920 ticks.
  const TimeAxis a = TimeAxis::from_measure(2, 3, 800);
  EXPECT_EQ(a.first_measure(), 2u);
  EXPECT_EQ(a.start(), 1920u);
  EXPECT_EQ(a.end(), 1920u + 3 * 1920 - 1);
  // 800 x 2^22 / 5759, rounded down.
  EXPECT_EQ(a.scale(), 800 * ONE / 5759);
  EXPECT_TRUE(a.shows(1920));
  EXPECT_TRUE(a.shows(7678));
  EXPECT_FALSE(a.shows(7679));
  EXPECT_FALSE(a.shows(1919));

  // The view that holds a tick starts at its measure.
  EXPECT_EQ(TimeAxis::holding(4000, 1, 100).first_measure(), 3u);
  EXPECT_EQ(TimeAxis::holding(0, 9, 100).start(), 0u);

  // A 3/4 measure from measure 3 on: the view across it follows the map.
  ASSERT_EQ(meter_map_insert(3, 3, 4), 1);
  const TimeAxis b = TimeAxis::from_measure(2, 3, 900);
  EXPECT_EQ(b.end(), 1920u + 1920 + 2 * 1440 - 1);
  const TimeAxis::Measure third = b.measure(1);
  EXPECT_EQ(third.number, 3u);
  EXPECT_EQ(third.start, 3840u);
  EXPECT_EQ(third.length, 1440u);
  EXPECT_EQ(third.beat, 480u);
  EXPECT_EQ(third.beats, 3u);
  EXPECT_EQ(b.measure(0).length, 1920u);
}

TEST_F(TimeAxisTest, TicksAndPixelsBothWays) {
  const TimeAxis a = TimeAxis::from_measure(1, 3, 800);  // 0 .. 5759
  const std::uint64_t s = a.scale();
  struct Case {
    ticks_t t;
    std::int64_t x;
  };
  const Case cases[] = {
      {0, 0},
      {1, static_cast<std::int64_t>(s / ONE)},             // under a pixel
      {480, static_cast<std::int64_t>(s * 480 / ONE)},    // a beat: 66
      {5759, static_cast<std::int64_t>(s * 5759 / ONE)},  // the last tick: 799
  };
  for (const Case& c : cases) EXPECT_EQ(a.x_of(c.t), c.x) << c.t;
  EXPECT_EQ(a.x_of(480), 66);
  EXPECT_EQ(a.x_of(5759), 799);
  // Back: x 2^22 / scale + start, rounded down, so a pixel gives the first
  // tick of its run or one before.
  for (const std::int64_t x : {0, 1, 66, 400, 799}) {
    const ticks_t t = a.tick_of(x);
    EXPECT_EQ(t, x * ONE / s) << x;
    EXPECT_LE(a.x_of(t), x) << x;
    EXPECT_GE(a.x_of(t + 1), x) << x;
  }
  // Before the view a pixel is negative; left of it the tick is the start.
  const TimeAxis later = TimeAxis::from_measure(2, 1, 1919);  // 1919 ticks on 1919 pixels
  EXPECT_EQ(later.x_of(1919), -1);
  EXPECT_EQ(later.tick_of(-5), 1920u);
  EXPECT_EQ(later.tick_of(7), 1927u);
}

TEST_F(TimeAxisTest, LongLengthsKeepTheirTrueWidth) {
  const TimeAxis a = TimeAxis::from_measure(1, 1, 1000);  // 1919 ticks across 1000 pixels
  const std::uint64_t s = a.scale();
  // A note of 400 measures: scale x ticks is far past 2^32 but fits in 64
  // bits; the width is exact.
  const std::uint64_t long_note = 400 * 1920;
  ASSERT_GT(s * long_note, std::uint64_t{1} << 32);
  EXPECT_EQ(a.width_of(long_note), static_cast<std::int64_t>(s * long_note / ONE));
  EXPECT_EQ(a.width_of(long_note), 400208);
  // Past what any window shows the width saturates instead of wrapping.
  const TimeAxis tight = TimeAxis::from_measure(1, 1, 30000);
  EXPECT_EQ(tight.width_of(0xFFFFFFFFu), TimeAxis::PIXEL_LIMIT);
  EXPECT_EQ(tight.x_of(0xFFFFFFFFu), TimeAxis::PIXEL_LIMIT);
  // A length in pixels back to ticks.
  EXPECT_EQ(a.length_of(1000), 1000 * ONE / s);
  EXPECT_EQ(a.length_of(0), 0u);
  // A window of no width maps everything to 0 and back to its start.
  const TimeAxis none = TimeAxis::from_measure(4, 3, 0);
  EXPECT_EQ(none.x_of(none.end()), 0);
  EXPECT_EQ(none.tick_of(50), none.start());
}

TEST_F(TimeAxisTest, TheVisibleEventsAreFoundByBinarySearch) {
  load_track(0, {note_on(0, 60), note_off(100, 60), note_on(1920, 62), controller(1920, 7, 90),
                 note_off(3839, 62), note_on(3840, 64), note_off(4000, 64)},
             5760);
  const TimeAxis second = TimeAxis::from_measure(2, 1, 500);  // ticks 1920 .. 3839
  const EventSpan s = visible_events(patinfo[0], second);
  // From the first event at the view's start; the note-off on the last tick
  // shown is past the view (start <= time < end).
  EXPECT_EQ(s.first, 2u);
  EXPECT_EQ(s.end, 4u);
  // A view past the song is empty at the end marker.
  const EventSpan past = visible_events(patinfo[0], TimeAxis::from_measure(9, 3, 500));
  EXPECT_EQ(past.first, 7u);
  EXPECT_EQ(past.end, 7u);
}

}  // namespace
}  // namespace orv::test

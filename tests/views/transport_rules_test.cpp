// The transport bar's rules without a window: the button states, the click
// zones and their steps with wraps and carries, and when each read-out is
// drawn again, on the engine's virtual backend.
#include <gtest/gtest.h>

#include "engine/getdata.h"
#include "song/smpte.h"
#include "song/timebase.h"
#include "tests/engine/engine_fixture.h"
#include "views/transport_rules.h"

namespace orv::test {
namespace {

using TransportRulesTest = EngineTest;

// The expected states are spelled out for each transport state, so a change in
// show_transport_state that affects any button shows up with the state and button index in the
// failure text.
TEST_F(TransportRulesTest, ButtonStatesFollowTheTransportState) {
  TransportButtons b = initial_buttons();
  for (int i = 0; i < TRANSPORT_BUTTONS; ++i) {
    EXPECT_TRUE(b[i].enabled) << i;
    EXPECT_EQ(b[i].down, i == BTN_STOP) << i;
  }
  // State -> which buttons are down and which are gray.
  struct Case {
    int state;
    std::array<bool, 5> down, enabled;
  };
  const Case cases[] = {
      {BTN_RECORD, {true, false, false, false, false}, {true, false, true, false, true}},
      {BTN_PLAY, {false, true, false, false, false}, {false, true, true, true, true}},
      {BTN_FAST_FORWARD, {false, false, false, true, false}, {false, true, true, true, true}},
      {BTN_STOP, {false, false, false, false, true}, {true, true, true, true, true}},
  };
  // One set of buttons goes through all four rows, so each state must also undo the row before it.
  // Record leaves buttons 1 and 3 gray, for example, and the Play row expects both enabled again
  // and button 0 gray instead.
  for (const Case& c : cases) {
    b[BTN_REWIND].down = true;  // Rewind keeps its own
    show_transport_state(b, c.state);
    for (int i = 0; i < TRANSPORT_BUTTONS; ++i) {
      // The down tables hold false for Rewind in every row. Its expected value comes from the
      // BTN_REWIND test here, because show_transport_state must leave the value set just before
      // the call alone.
      EXPECT_EQ(b[i].down, i == BTN_REWIND || c.down[static_cast<std::size_t>(i)]) << c.state << " " << i;
      EXPECT_EQ(b[i].enabled, c.enabled[static_cast<std::size_t>(i)]) << c.state << " " << i;
    }
  }
}

TEST_F(TransportRulesTest, ClickZones) {
  // u = 12: P = 43 x 12 + 6 = 522; the meter split at 22 (classes 5 and 6).
  const ZoneLayout l{12, meter_split(6), true, true};
  struct Case {
    int x, y;
    TransportZone zone;
  };
  // Most points sit on either side of an edge, so a zone that is one pixel off fails. With u = 12
  // the measure covers 6u from P (522..593), the beat 4u from P + 8u (618..665) and the tick 6u
  // from P + 14u (690..761). The stretches between belong to the colons and give None.
  const Case cases[] = {
      {521, 10, TransportZone::None},        {522, 10, TransportZone::Measure},
      {593, 40, TransportZone::Measure},     {594, 10, TransportZone::None} /* the colon */,
      {618, 0, TransportZone::Beat},         {665, 0, TransportZone::Beat},
      {690, 5, TransportZone::Tick},         {761, 5, TransportZone::Tick},
      {762, 5, TransportZone::None},         {780, 0, TransportZone::Numerator},
      {780, 21, TransportZone::Numerator},   {780, 22, TransportZone::None} /* the split line */,
      {780, 23, TransportZone::Denominator}, {839, 30, TransportZone::Denominator},
      {840, 30, TransportZone::Tempo},       {899, 0, TransportZone::Tempo},
      {900, 0, TransportZone::None},
  };
  for (const Case& c : cases) EXPECT_EQ(transport_zone(l, c.x, c.y), c.zone) << c.x << "," << c.y;
  EXPECT_EQ(meter_split(1), 12);
  EXPECT_EQ(meter_split(4), 17);

  // Before their read-outs were drawn the position and meter have no zones.
  const ZoneLayout none{12, 22, false, false};
  // The first two points hit Measure and Numerator in the layout above and give None only because
  // of the two false flags. Tempo depends on neither flag.
  EXPECT_EQ(transport_zone(none, 530, 10), TransportZone::None);
  EXPECT_EQ(transport_zone(none, 780, 5), TransportZone::None);
  EXPECT_EQ(transport_zone(none, 850, 5), TransportZone::Tempo);
}

// Position steps in 4/4 at 480 ticks a beat: where they lead from where.
TEST_F(TransportRulesTest, PositionStepsCarryAndStop) {
  struct Case {
    BarBeatTick from;
    TransportZone field;
    Step step;
    BarBeatTick to;
    bool changed;
  };
  const Step up = Step::Up, down = Step::Down;
  // Only some steps cross into the next field. A tick step works on the whole time, so 479 + 1 =
  // 480 becomes the next beat and one tick before 2:1:0 is 1:4:479. A beat step down from beat 1
  // is refused instead of borrowing from the bar before.
  const Case cases[] = {
      {{3, 2, 100}, TransportZone::Measure, up, {4, 2, 100}, true},
      {{3, 2, 100}, TransportZone::Measure, down, {2, 2, 100}, true},
      {{1, 3, 7}, TransportZone::Measure, down, {1, 3, 7}, false},
      {{2, 4, 0}, TransportZone::Beat, up, {3, 1, 0}, true},  // beat 5 of a 4-beat bar carries
      {{2, 1, 9}, TransportZone::Beat, down, {2, 1, 9}, false},
      {{2, 1, 479}, TransportZone::Tick, up, {2, 2, 0}, true},
      {{2, 1, 0}, TransportZone::Tick, down, {1, 4, 479}, true},  // back across the beat
      {{1, 1, 0}, TransportZone::Tick, down, {1, 1, 0}, false},
  };
  for (const Case& c : cases) {
    curtime = bbt_to_time(c.from);
    // Cleared for each row, because the check below expects play_dirty to match the return value:
    // a refused step must not mark the stream for rebuilding.
    play_dirty = false;
    EXPECT_EQ(step_field(c.field, c.step), c.changed);
    EXPECT_EQ(time_to_bbt(curtime), c.to) << c.from.bar << ":" << c.from.beat << ":" << c.from.tick;
    EXPECT_EQ(play_dirty, c.changed);
  }
}

TEST_F(TransportRulesTest, MeterAndTempoStepsWrap) {
  std::vector<int> units;
  // Six steps up are one full cycle of the denominators 1, 2, 4, 8, 16 and 32, from the 4 a new
  // song starts with back to 4. The wrap from 32 to 1 lies in the middle.
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(step_field(TransportZone::Denominator, Step::Up));
    units.push_back(seqinfo.meter_den);
  }
  EXPECT_EQ(units, (std::vector<int>{8, 16, 32, 1, 2, 4}));
  step_field(TransportZone::Denominator, Step::Down);
  EXPECT_EQ(seqinfo.meter_den, 2);
  EXPECT_EQ(metermap[0].den, 2) << "the start meter follows";
  EXPECT_TRUE(song_changed);

  // The top values are written straight into seqinfo to reach the wrap in one step. The numerator
  // runs 1..32 and the tempo below 1..300, and both wrap in both directions.
  seqinfo.meter_num = 32;
  step_field(TransportZone::Numerator, Step::Up);
  EXPECT_EQ(seqinfo.meter_num, 1);
  step_field(TransportZone::Numerator, Step::Down);
  EXPECT_EQ(seqinfo.meter_num, 32);

  seqinfo.tempo = 300;
  step_field(TransportZone::Tempo, Step::Up);
  EXPECT_EQ(seqinfo.tempo, 1);
  step_field(TransportZone::Tempo, Step::Down);
  EXPECT_EQ(seqinfo.tempo, 300);
  step_field(TransportZone::Tempo, Step::Down);
  EXPECT_EQ(seqinfo.tempo, 299);
  // start_tempo() must give the stepped value too, so the tempo change reaches more than the
  // seqinfo field.
  EXPECT_EQ(start_tempo(), 299);
}

TEST_F(TransportRulesTest, WhileRunningOnlyTheTempoSteps) {
  load_track(0, {note_on(0, 60), note_off(9600, 60)}, 9600);
  play_song(30);
  ASSERT_TRUE(running());
  // Read after the start, because playing may already have moved curtime. Nothing between here and
  // the comparison advances the backend, so a difference could only come from a step.
  const ticks_t at = curtime;
  const int num = seqinfo.meter_num, den = seqinfo.meter_den, bpm = seqinfo.tempo;
  for (const TransportZone z :
       {TransportZone::Measure, TransportZone::Beat, TransportZone::Tick, TransportZone::Numerator,
        TransportZone::Denominator})
    EXPECT_FALSE(step_field(z, Step::Up));
  EXPECT_EQ(curtime, at);
  EXPECT_EQ(seqinfo.meter_num, num);
  EXPECT_EQ(seqinfo.meter_den, den);
  EXPECT_TRUE(step_field(TransportZone::Tempo, Step::Up));
  EXPECT_EQ(seqinfo.tempo, bpm + 1);
  transport_key(TransportKey::Stop);
  pump();
}

TEST_F(TransportRulesTest, MeasurePaging) {
  // The offset counts bars from the one that holds the position, and the beat and tick are
  // dropped. From 5:3:10 an offset of -1 gives 4:1:0, not the start of bar 5, and -9 stops at bar
  // 1.
  curtime = bbt_to_time({5, 3, 10});
  EXPECT_EQ(time_to_bbt(measure_start_from(curtime, 2)), (BarBeatTick{7, 1, 0}));
  EXPECT_EQ(time_to_bbt(measure_start_from(curtime, -1)), (BarBeatTick{4, 1, 0}));
  EXPECT_EQ(time_to_bbt(measure_start_from(curtime, -9)), (BarBeatTick{1, 1, 0}));
}

TEST_F(TransportRulesTest, ThePositionChangesOncePerBeatWhileRunning) {
  PositionReadout r;
  const ticks_t t = bbt_to_time({2, 3, 100});
  EXPECT_EQ(r.next(t, false), "  2:03:100");
  EXPECT_EQ(r.next(t, false), std::nullopt) << "the same position";
  // While running the tick is shown as 000, so the text differs from the stopped one although the
  // beat is the same. The next change comes at t + 380, since 100 + 380 = 480 ticks is the start
  // of beat 4.
  EXPECT_EQ(r.next(t + 5, true), "  2:03:000");
  EXPECT_EQ(r.next(t + 200, true), std::nullopt) << "the same beat";
  EXPECT_EQ(r.next(t + 380, true), "  2:04:000");
  // clear() forgets what was drawn last, so the same time gives its text again instead of nullopt.
  r.clear();
  EXPECT_EQ(r.next(t + 380, true), "  2:04:000") << "forced";
  // The bar number no longer fits three digits here, and the read-out fills up with eights instead
  // of growing wider.
  EXPECT_EQ(r.next(bar_start(1000), false), "888:88:888");
}

TEST_F(TransportRulesTest, TheSmpteTimeChangesOncePerSecondWhileRunning) {
  SmpteReadout r;
  // 120 bpm, 480 ticks a beat: 960 ticks a second.
  EXPECT_EQ(r.next(0, true), "00:00:00:00");
  EXPECT_EQ(r.next(480, true), std::nullopt);
  // 480 of 960 ticks is half a second, which is frame 15 of 30. The running call before it stays
  // silent for the same time because second 0 is already drawn.
  EXPECT_EQ(r.next(480, false), "00:00:00:15") << "stopped, it is always drawn";
  // 1000 - 960 = 40 ticks into second 1 is 40 / 960 x 30 = 1.25, cut to frame 1. Unlike the ticks
  // of the position, the frames are not zeroed while running.
  EXPECT_EQ(r.next(1000, true), "00:00:01:01");
  r.clear();
  EXPECT_EQ(r.next(1000, true), "00:00:01:01");
}

TEST_F(TransportRulesTest, ReadoutTexts) {
  EXPECT_STREQ(sync_text(0), "Internal Sync");
  EXPECT_STREQ(sync_text(1), "MIDI Sync");
  EXPECT_STREQ(sync_text(2), "MTC/SMPTE");
  EXPECT_EQ(tempo_text(96), "96  ");
  EXPECT_EQ(beat_count_text(-3), "-3        ");
  // The first argument wins over the second: with true the colour is red although 2 alone gives
  // dark green.
  EXPECT_EQ(time_colour(true, 2), ReadoutColour::Red);
  EXPECT_EQ(time_colour(false, 2), ReadoutColour::DarkGreen);
  EXPECT_EQ(time_colour(false, 1), ReadoutColour::Black);
}

}  // namespace
}  // namespace orv::test

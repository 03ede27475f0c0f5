// The timing thread on the virtual clock: when events leave, how tempo,
// locate, the song end, the metronome, lead-in and fast forward move them,
// and what the program is told.
#include <cmath>

#include "song/conduct.h"
#include "tests/portdrv/fixture.h"

namespace orv::portdrv::test {
namespace {

// Nanoseconds of `ticks` at `bpm`, 480 ticks per quarter.
double ns_at(double ticks, double bpm) { return ticks * 60e9 / (bpm * 480); }

// Matches the whole status byte, channel included, on every output. The times count from the
// clock's zero, not from the start of playing.
std::vector<double> times_ms(const std::vector<VirtualBackend::Sent>& sent, std::uint8_t status) {
  std::vector<double> out;
  for (const auto& s : sent)
    if (s.bytes[0] == status) out.push_back(static_cast<double>(s.actual.ns) / 1e6);
  return out;
}

// A conductor from a list of entries, with its end entry.
std::unique_ptr<TEMPOBUF> conductor_of(std::vector<COND> entries) {
  auto buf = std::make_unique<TEMPOBUF>();
  // The room in bytes, not the part in use: the COND_END entry marks where the list stops.
  buf->size = sizeof(buf->entries);
  std::size_t i = 0;
  for (; i < entries.size(); ++i) buf->entries[i] = entries[i];
  buf->entries[i] = cond(COND_END, entries.empty() ? ticks_t{0} : ticks_t{entries.back().time}, 0);
  return buf;
}

using Play = DriverFixture;

// At 120 bpm 480 ticks last 500 ms, so tick 240 is due at 250 ms and the end at tick 1920 at 2000
// ms.
TEST_F(Play, EventsLeaveAtTheirTicksAndTheSongEndStopsAndSilences) {
  put(0x90, 0, 60, 100);
  put(0x90, 240, 62, 100, 1);
  put(0x80, 480, 60, 0);
  put(0xB0, 960, 7, 100);
  put(DATA_END, 1920);
  ASSERT_TRUE(driver->start());
  EXPECT_EQ(driver->get_parameter(PARAM_RUNNING), 1);
  play_for(ms(2100));

  const auto out0 = sent_on(0);
  // At least three, since the stop may add messages of its own after the song's.
  ASSERT_GE(out0.size(), 3u);
  EXPECT_EQ(out0[0].bytes, (std::vector<std::uint8_t>{0x90, 60, 100}));
  EXPECT_EQ(out0[0].actual, ms(0));
  EXPECT_EQ(out0[1].actual, ms(500));
  EXPECT_EQ(out0[2].actual, ms(1000));
  for (const auto& s : out0) EXPECT_EQ(s.ideal, s.actual);
  // Note 62 on output 1 still sounds at the end: the stop turns it off.
  const auto out1 = sent_on(1);
  ASSERT_EQ(out1.size(), 2u);
  EXPECT_EQ(out1[0].actual, ms(250));
  EXPECT_EQ(out1[1].bytes, (std::vector<std::uint8_t>{0x80, 62, 0}));
  EXPECT_EQ(out1[1].actual, ms(2000));

  ASSERT_EQ(posted(NOTIFY_STOPPED).size(), 1u);
  EXPECT_EQ(posted(NOTIFY_STOPPED)[0].at, ms(2000));
  EXPECT_EQ(driver->get_parameter(PARAM_RUNNING), 0);
  // The song's end has already stopped the transport, so there is nothing left to stop.
  EXPECT_FALSE(driver->stop());
}

// Each case puts one note at `tick` and measures how long after the start it leaves; that time is
// the sum of the tempo sections before it.
TEST_F(Play, TempoEntriesTakeEffectOnMidiClocks) {
  struct Case {
    const char* what;
    std::vector<COND> conductor;
    ticks_t tick;
    double expected_ns;
  };
  const std::vector<Case> cases = {
      {"constant 120", {cond(COND_TEMPO, 0, 120)}, 960, 1e9},
      // 480 at 120 then 480 at 240: 500 + 250 ms.
      {"step at a clock", {cond(COND_TEMPO, 0, 120), cond(COND_TEMPO, 480, 240)}, 960, 750e6},
      // The change at tick 10 waits for the clock at tick 20: 20 ticks at
      // 120, then 20 at 240.
      {"step between clocks", {cond(COND_TEMPO, 0, 120), cond(COND_TEMPO, 10, 240)}, 40,
       ns_at(20, 120) + ns_at(20, 240)},
      // A ramp of whole beats: 500 + 400 + 333.3 + 285.7 ms, then 250.
      {"ramp",
       {cond(COND_TEMPO, 0, 120), cond(COND_RAMP, 480, 150), cond(COND_RAMP, 960, 180), cond(COND_RAMP, 1440, 210),
        cond(COND_TEMPO, 1920, 240)},
       2400, 60e9 / 120 + 60e9 / 150 + 60e9 / 180 + 60e9 / 210 + 60e9 / 240},
      // A repeated tempo is no change, and meter entries do not move time.
      {"repeat and meter",
       {cond(COND_TEMPO, 0, 120), cond(COND_METER_NUM, 0, 3), cond(COND_TEMPO, 480, 120), cond(COND_BEAT_LENGTH, 959, 240)},
       960, 1e9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto buf = conductor_of(c.conductor);
    ASSERT_TRUE(driver->attach_conductor(seq, buf.get()));
    // The case before left the position behind its own note, so each one goes back to the start
    // and forgets what was sent.
    driver->locate(0);
    clock->clear_sent();
    put(0x90, c.tick, 60, 1);
    // The virtual clock runs on from case to case, so the delay is measured from here and not from
    // zero.
    const Nanos begun = clock->clock();
    ASSERT_TRUE(driver->start());
    // Two milliseconds more than expected, so that the note is out before the stop.
    play_for(Nanos{static_cast<std::int64_t>(c.expected_ns) + 2000000});
    driver->stop();
    const auto out = sent_on(0);
    ASSERT_FALSE(out.empty());
    // One nanosecond allows for rounding to whole nanoseconds.
    EXPECT_NEAR(static_cast<double>(distance(begun, out[0].actual).ns), c.expected_ns, 1.0);
  }
}

// Takes the conductor from the song model's own globals instead of a list built here, so the
// intermediate tempo it computes and the driver's playing are checked together.
TEST_F(Play, SongModelRampIsPlayedAsComputed) {
  seqdefault.tempo = 120;
  seqdefault.meter_num = 4;
  seqdefault.meter_den = 4;
  seqinfo.resolution = 480;
  meter_map_reset();
  conductor_reset();
  ASSERT_EQ(conductor_insert(1920, COND_TEMPO, 122), 1);
  ASSERT_EQ(recompute_intermediate_tempos(), 1);  // 121 at tick 960
  ASSERT_TRUE(driver->attach_conductor(seq, &tempobuf));
  put(0x90, 960, 60, 1);
  put(0x90, 1920, 61, 1);
  put(0x90, 2400, 62, 1);
  driver->start();
  play_for(ms(2600));
  const auto out = sent_on(0);
  ASSERT_EQ(out.size(), 3u);
  // 960 ticks at 120 take 1000 ms, 960 at 121 take 991.7 ms and 480 at 122 take 491.8 ms: about
  // 2484 ms in all, within the 2600 played.
  EXPECT_NEAR(static_cast<double>(out[0].actual.ns), 1e9, 1);
  EXPECT_NEAR(static_cast<double>(out[1].actual.ns), 1e9 + ns_at(960, 121), 1);
  EXPECT_NEAR(static_cast<double>(out[2].actual.ns), 1e9 + ns_at(960, 121) + ns_at(480, 122), 1);
  EXPECT_EQ(driver->get_parameter(PARAM_TEMPO), 122);
  auto tempo_news = posted(NOTIFY_PARAMETER);
  // Other parameters may be reported too; only the tempo's news is counted.
  std::erase_if(tempo_news, [](const Posted& p) { return p.wparam != PARAM_TEMPO; });
  // The tempo of 120 at the start is no change and is not reported.
  ASSERT_EQ(tempo_news.size(), 2u);
  EXPECT_EQ(tempo_news[0].lparam, 121);
  EXPECT_EQ(tempo_news[1].lparam, 122);
}

TEST_F(Play, ReattachingWhilePlayingKeepsThePosition) {
  auto buf = conductor_of({cond(COND_TEMPO, 0, 120)});
  driver->attach_conductor(seq, buf.get());
  put(0x90, 0, 60, 1);
  put(0x90, 480, 61, 1);
  driver->start();
  play_for(ms(250));  // tick 240
  // The edit is made in the same buffer and handed over by attaching it again.
  buf->entries[0].value = 240;
  driver->attach_conductor(seq, buf.get());
  play_for(ms(300));
  const auto out = sent_on(0);
  // Two and not three: attaching again does not replay the note at tick 0.
  ASSERT_EQ(out.size(), 2u);
  // The remaining 240 ticks at 240 bpm: 125 ms.
  EXPECT_EQ(out[1].actual, ms(375));
}

// The first 240 ticks pass at 120 in 250 ms and the other 240 at 240 in 125 ms, so the second note
// is due at 375 ms.
TEST_F(Play, TempoParameterWhilePlayingChangesWhatFollows) {
  put(0x90, 0, 60, 1);
  put(0x90, 480, 61, 1);
  driver->start();
  play_for(ms(250));
  ASSERT_TRUE(driver->set_parameter(PARAM_TEMPO, 240));
  play_for(ms(300));
  const auto out = sent_on(0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].actual, ms(375));
}

TEST_F(Play, LocateByTicksAndFramesThenStartFromThere) {
  driver->locate(960);
  driver->locate_smpte(45);  // 1.5 s at 30 fps and 120 bpm: tick 1440
  const auto located = sink.take();
  ASSERT_EQ(located.size(), 2u);
  EXPECT_EQ(located[0].msg, NOTIFY_LOCATED);
  EXPECT_EQ(located[0].lparam, 960);
  EXPECT_EQ(located[1].lparam, 1440);
  EXPECT_EQ(driver->get_parameter(PARAM_POSITION), 1440);
  put(0x90, 1440, 60, 1);
  put(0x90, 1920, 61, 1);
  driver->start();
  play_for(ms(600));
  const auto out = sent_on(0);
  ASSERT_EQ(out.size(), 2u);
  // The start position is time zero of the play: the note at tick 1440 leaves at once, the one 480
  // ticks later after 500 ms.
  EXPECT_EQ(out[0].actual, ms(0));
  EXPECT_EQ(out[1].actual, ms(500));
  EXPECT_NEAR(driver->get_parameter(PARAM_POSITION), 1440 + 576, 1);  // 600 ms = 576 ticks
}

TEST_F(Play, PositionNewsEveryClockButNotWithin10ms) {
  for (int bpm : {120, 300}) {
    SCOPED_TRACE(bpm);
    driver->reset();
    // Reset posts news of its own, which must not be counted with this run's.
    log.clear();
    ASSERT_TRUE(driver->set_parameter(PARAM_TEMPO, bpm));
    // An end far beyond the time played keeps the transport running.
    put(DATA_END, 100000);
    driver->start();
    play_for(ms(1000));
    driver->stop();
    const auto positions = posted(NOTIFY_POSITION);
    const double clock_ms = 60e3 / (bpm * 24.0);
    ASSERT_GT(positions.size(), 10u);
    for (std::size_t i = 1; i < positions.size(); ++i) {
      const double gap = static_cast<double>(distance(positions[i - 1].at, positions[i].at).ns) / 1e6;
      EXPECT_GE(gap, 10.0);
      EXPECT_LE(gap, std::max(clock_ms, 10.0) + 1.0);  // one step of the test's clock
      EXPECT_GT(positions[i].lparam, positions[i - 1].lparam);
    }
    const auto beats = posted(NOTIFY_BEAT);
    // At 120 beats fall at 0, 500 and 1000 ms, which makes 3; at 300 they are 200 ms apart, which
    // makes 6.
    EXPECT_EQ(beats.size(), static_cast<std::size_t>(bpm / 60 + 1));  // from 0 to 1000 ms, both included
  }
}

// Until the program acknowledges a position the driver posts no other, so a slow program is not
// flooded with old ones.
TEST_F(Play, WithoutAcknowledgementOnePositionOnly) {
  put(DATA_END, 100000);
  driver->start();
  // Moves the clock directly and not through play_for, so that nothing acknowledges the position.
  // Several MIDI clocks pass in these 200 ms.
  for (int i = 0; i < 200; ++i) clock->advance(ms(1));
  int positions = 0;
  for (const Posted& p : sink.take()) positions += p.msg == NOTIFY_POSITION;
  EXPECT_EQ(positions, 1);
  driver->position_acknowledged(seq);
  // Longer than one MIDI clock at 120 bpm, 20.83 ms, so a new position falls due.
  clock->advance(ms(30));
  for (const Posted& p : sink.take()) positions += p.msg == NOTIFY_POSITION;
  EXPECT_EQ(positions, 2);
}

// Four beats fall within 1600 ms. In bars of three the fourth opens the second bar, hence 76, 77,
// 77, 76 with the accent and 77 throughout without it.
TEST_F(Play, MetronomeClicksOnBeatsAccentingTheFirstOfEachBar) {
  struct Case {
    bool accent;
    std::vector<std::uint8_t> notes;
  };
  for (const Case& c : {Case{true, {76, 77, 77, 76}}, Case{false, {77, 77, 77, 77}}}) {
    driver->reset();
    clock->clear_sent();
    driver->set_parameter(PARAM_BEATS_PER_BAR, 3);
    driver->set_parameter(PARAM_CLICK, 1);
    driver->set_parameter(PARAM_ACCENT, c.accent);
    put(DATA_END, 100000);
    const Nanos begun = clock->clock();
    driver->start();
    play_for(ms(1600));
    driver->stop();
    std::vector<std::uint8_t> notes;
    std::vector<double> ons, offs;
    for (const auto& s : clock->sent()) {
      if (s.bytes[0] != CLICK_STATUS || s.output != 0) continue;
      (s.bytes[2] ? ons : offs).push_back(static_cast<double>(distance(begun, s.actual).ns) / 1e6);
      // A click is a note-on followed by the same status with velocity 0, so only messages with a
      // velocity name a note.
      if (s.bytes[2]) notes.push_back(s.bytes[1]);
    }
    EXPECT_EQ(notes, c.notes);
    EXPECT_EQ(ons, (std::vector<double>{0, 500, 1000, 1500}));
    ASSERT_EQ(offs.size(), 4u);
    EXPECT_NEAR(offs[0], 1000.0 / 48, 1e-6);  // one MIDI clock later
  }
}

// Two beats at 120 bpm put the song's tick 0 at 1000 ms, and no position is reported before then.
TEST_F(Play, LeadInClicksBeforeTheSongMidiOrSpeaker) {
  driver->set_parameter(PARAM_LEADIN, 1);
  driver->set_parameter(PARAM_LEADIN_BEATS, 2);
  put(0x90, 0, 60, 1);
  driver->start();
  play_for(ms(1100));
  EXPECT_EQ(times_ms(clock->sent(), 0x90), (std::vector<double>{1000}));
  std::vector<double> clicks;
  for (const auto& s : clock->sent())
    if (s.bytes[0] == CLICK_STATUS && s.bytes[2]) clicks.push_back(static_cast<double>(s.actual.ns) / 1e6);
  EXPECT_EQ(clicks, (std::vector<double>{0, 500}));
  EXPECT_TRUE(posted(NOTIFY_POSITION).empty() || posted(NOTIFY_POSITION)[0].at >= ms(1000));

  driver->reset();
  clock->clear_sent();
  // The lead-in and its two beats are not set again: they outlast the reset, and the two speaker
  // clicks below come from them.
  driver->set_parameter(PARAM_CLICK_SOURCE, CLICK_SPEAKER);
  driver->set_parameter(PARAM_BEATS_PER_BAR, 1);
  put(DATA_END, 100000);
  driver->start();
  play_for(ms(1100));
  const auto speaker = clock->clicks();
  ASSERT_EQ(speaker.size(), 2u);
  // The clock has run on since the first part, so only the distance between the clicks is known.
  EXPECT_EQ(distance(speaker[0].when, speaker[1].when), ms(500));
  EXPECT_TRUE(speaker[0].accent && speaker[1].accent);  // one beat a bar
  for (const auto& s : clock->sent()) EXPECT_NE(s.bytes[0], CLICK_STATUS);
}

// Normal speed covers 480 ticks in 500 ms. The next 250 ms at four times cover 960, so ticks 960
// and 1440 leave at 625 and 750 ms; after that the notes are 500 ms apart again. The note at tick
// 2880 is not reached.
TEST_F(Play, FastForwardPlaysFourTimesFasterUntilNormalSpeed) {
  for (ticks_t t = 0; t <= 480 * 6; t += 480) put(0x90, t, 60, 1);
  EXPECT_FALSE(driver->fast_forward());  // not running
  driver->start();
  play_for(ms(500));
  ASSERT_TRUE(driver->fast_forward());
  EXPECT_EQ(driver->get_parameter(PARAM_SPEED), SPEED_FAST);
  play_for(ms(250));  // ticks 480..1440 at four times
  ASSERT_TRUE(driver->normal_speed());
  play_for(ms(1000));
  EXPECT_EQ(times_ms(clock->sent(), 0x90), (std::vector<double>{0, 500, 625, 750, 1250, 1750}));
  // The return to normal is reported as CHANGE_NORMAL_SPEED and not as PARAM_SPEED, so both are
  // collected, in order.
  std::vector<std::pair<std::uintptr_t, std::intptr_t>> news;
  for (const Posted& p : posted(NOTIFY_PARAMETER))
    if (p.wparam == PARAM_SPEED || p.wparam == CHANGE_NORMAL_SPEED) news.emplace_back(p.wparam, p.lparam);
  EXPECT_EQ(news, (std::vector<std::pair<std::uintptr_t, std::intptr_t>>{{PARAM_SPEED, SPEED_FAST},
                                                                        {CHANGE_NORMAL_SPEED, SPEED_NORMAL}}));
}

TEST_F(Play, ImmediateStreamAndSysexSplitAcrossWrites) {
  ASSERT_TRUE(driver->send(imm, make_event(0xC1, 0, 5), 1));
  // Moves no time but gives the driver a turn: an immediate message leaves without the transport
  // running.
  clock->advance(Nanos{});
  auto sent = clock->sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].output, 1);
  EXPECT_EQ(sent[0].bytes, (std::vector<std::uint8_t>{0xC1, 5}));

  // A sysex at tick 480 whose last bytes reach the ring late.
  Ring ring(seq_out);
  const std::uint8_t head[] = {0xF0, 0, 0xE0, 0x01, 0, 0, 0x41, 0x10};
  ring.write(head);
  driver->start();
  // Passes the sysex's due time of 500 ms while its end is still missing; nothing of it may leave
  // in pieces.
  play_for(ms(600));
  const std::uint8_t tail[] = {0x42, 0xF7, 0, 0, 0, 0, 0};
  ring.write(tail);
  put(0x90, 480, 60, 1);
  play_for(ms(10));
  sent = clock->sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].bytes, (std::vector<std::uint8_t>{0xF0, 0x41, 0x10, 0x42, 0xF7}));
  // The ideal time stays that of its tick, although the message could only leave later.
  EXPECT_EQ(sent[1].ideal, ms(500));
  EXPECT_EQ(sent[1].actual, ms(600));  // taken when the rest was written
  // The note at the same tick was written behind the sysex and stays behind it.
  EXPECT_EQ(sent[2].bytes[0], 0x90);
}

TEST_F(Play, ResetSilencesEmptiesTheRingAndGoesToStart) {
  put(0x90, 0, 60, 1);
  // Due after 5 s, so it is still waiting in the ring when the reset comes.
  put(0x90, 4800, 61, 1);
  driver->start();
  play_for(ms(100));
  driver->reset();
  const auto news = sink.take();
  ASSERT_EQ(news.size(), 2u);
  EXPECT_EQ(news[0].msg, NOTIFY_STOPPED);
  EXPECT_EQ(news[1].msg, NOTIFY_IDLE);
  EXPECT_EQ(Ring(seq_out).readable(), 0u);
  EXPECT_EQ(driver->get_parameter(PARAM_POSITION), 0);
  int all_off = 0;
  // Controller 123 is All Notes Off; it goes to all 16 channels of both outputs.
  for (const auto& s : clock->sent()) all_off += s.bytes[0] >= 0xB0 && s.bytes[0] <= 0xBF && s.bytes[1] == 123;
  EXPECT_EQ(all_off, 2 * 16);
  EXPECT_EQ(sent_on(0)[1].bytes, (std::vector<std::uint8_t>{0x80, 60, 0}));  // the held note first
}

}  // namespace
}  // namespace orv::portdrv::test

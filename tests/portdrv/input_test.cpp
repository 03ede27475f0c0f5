// What arrives at the inputs: echo, the input ring, and following an
// external MIDI clock or MTC.
#include "tests/portdrv/fixture.h"

namespace orv::portdrv::test {
namespace {

using Input = DriverFixture;

// The entries of an input ring, each as its bytes.
std::vector<std::vector<std::uint8_t>> drain(InputBuffer& buffer) {
  Ring ring(buffer);
  std::vector<std::vector<std::uint8_t>> entries;
  while (ring.readable() > 0) {
    const std::uint8_t first = ring.peek();
    std::size_t n = first < 0x80 ? 1 : 6 + static_cast<std::size_t>(first == SYSEX || first == 0xF7 ? 0 : midi_data_length(first));
    n = std::min(n, ring.readable());
    std::vector<std::uint8_t> e;
    for (std::size_t i = 0; i < n; ++i) e.push_back(ring.peek(i));
    ring.consume(n);
    if (first < 0x80 && !entries.empty() && entries.back()[0] < 0x80) entries.back().push_back(first);
    else entries.push_back(e);
  }
  return entries;
}

TEST_F(Input, EchoRoutesAndTheRingGetsTheTickOfArrival) {
  ASSERT_TRUE(driver->echo_channel(0, 3));
  ASSERT_TRUE(driver->echo_port(0, 1));
  const auto news = sink.take();
  ASSERT_EQ(news.size(), 2u);
  EXPECT_EQ(news[0].wparam, static_cast<std::uintptr_t>(CHANGE_ECHO_CHANNEL));
  EXPECT_EQ(news[0].lparam, 3 << 16);
  EXPECT_EQ(news[1].lparam, 1 << 16);

  put(DATA_END, 100000);
  driver->start();
  play_for(ms(500));  // tick 480
  clock->inject(0, {0x90, 60, 100});
  clock->inject(0, {0xC0, 7});
  play_for(ms(1));
  const auto echoed = sent_on(1);
  ASSERT_EQ(echoed.size(), 2u);
  EXPECT_EQ(echoed[0].bytes, (std::vector<std::uint8_t>{0x93, 60, 100}));
  EXPECT_EQ(echoed[1].bytes, (std::vector<std::uint8_t>{0xC3, 7}));
  EXPECT_EQ(echoed[0].actual, ms(500));
  EXPECT_EQ(drain(seq_in), (std::vector<std::vector<std::uint8_t>>{{0x90, 0, 0xE0, 1, 0, 0, 60, 100},
                                                                   {0xC0, 0, 0xE0, 1, 0, 0, 7}}));
  EXPECT_FALSE(posted(NOTIFY_INPUT).empty());

  // Echo off, own channel: nothing is echoed, the ring still fills.
  driver->set_parameter(PARAM_ECHO, 0);
  driver->echo_channel(0, -1);
  clock->inject(0, {0x80, 60, 0});
  play_for(ms(1));
  EXPECT_EQ(sent_on(1).size(), 2u);
  EXPECT_EQ(drain(seq_in).size(), 1u);
}

TEST_F(Input, LongSysexStreamsThroughTheSmallRing) {
  std::vector<std::uint8_t> message{SYSEX};
  for (int i = 0; i < 1200; ++i) message.push_back(static_cast<std::uint8_t>(i % 128));
  message.push_back(0xF7);
  clock->inject(0, message);
  std::vector<std::vector<std::uint8_t>> entries;
  for (int i = 0; i < 10; ++i) {
    play_for(ms(1));
    for (auto& e : drain(seq_in)) {
      if (e[0] < 0x80 && !entries.empty() && entries.back()[0] < 0x80)
        entries.back().insert(entries.back().end(), e.begin(), e.end());
      else
        entries.push_back(e);
    }
  }
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0][0], SYSEX);
  EXPECT_EQ(entries[2][0], 0xF7);
  EXPECT_EQ(entries[1], std::vector<std::uint8_t>(message.begin() + 1, message.end() - 1));
}

TEST_F(Input, FollowsMidiClockStartClocksAndStop) {
  ASSERT_TRUE(driver->set_parameter(PARAM_SYNC, SYNC_MIDI_CLOCK));
  put(0x90, 0, 60, 1);
  put(0x90, 20, 61, 1);   // the second clock
  put(0x90, 490, 62, 1);  // half a clock after the 25th
  const Nanos start = ms(100);
  clock->inject_at(0, {0xFA}, start);
  for (int i = 0; i < 30; ++i) clock->inject_at(0, {0xF8}, start.after(ms(10 * i)));
  clock->inject_at(0, {0xFC}, ms(450));
  play_for(ms(500));

  const auto playing = posted(NOTIFY_PLAYING);
  ASSERT_EQ(playing.size(), 1u);
  EXPECT_EQ(playing[0].wparam, 1u);  // from the song start
  const auto out = sent_on(0);
  ASSERT_GE(out.size(), 3u);
  // The stream is read once the program has acknowledged a position.
  EXPECT_GE(out[0].actual, start);
  EXPECT_EQ(out[1].actual, ms(110));
  EXPECT_NEAR(static_cast<double>(out[2].actual.ns), 345e6, 1);
  EXPECT_EQ(driver->get_parameter(PARAM_TEMPO), 250);  // 10 ms a clock
  EXPECT_EQ(posted(NOTIFY_STOPPED).size(), 1u);
  EXPECT_EQ(driver->get_parameter(PARAM_RUNNING), 0);

  // A song position pointer while stopped locates: 3 sixteenths.
  clock->inject(0, {0xF2, 3, 0});
  play_for(ms(1));
  const auto located = posted(NOTIFY_LOCATED);
  ASSERT_EQ(located.size(), 1u);
  EXPECT_EQ(located[0].lparam, 3 * 120);
}

// The eight quarter-frame messages of hh:mm:ss:ff at 30 frames per second.
std::vector<std::vector<std::uint8_t>> quarter_frames(int h, int m, int s, int f) {
  const int values[8] = {f & 15, f >> 4, s & 15, s >> 4, m & 15, m >> 4, h & 15, (h >> 4) | (3 << 1)};
  std::vector<std::vector<std::uint8_t>> out;
  for (int piece = 0; piece < 8; ++piece)
    out.push_back({0xF1, static_cast<std::uint8_t>(piece << 4 | values[piece])});
  return out;
}

TEST_F(Input, FollowsMtcQuarterFramesAndStopsWhenTheyEnd) {
  ASSERT_TRUE(driver->set_parameter(PARAM_SYNC, SYNC_MTC_SMPTE));
  put(0x90, 1152, 60, 1);  // 1.2 s at 120 bpm
  // Time code from 00:00:01:00 on, a quarter frame every 1/120 s, for 16 frames.
  const double quarter_ns = 1e9 / 120;
  int frame = 30;
  std::int64_t q = 0;
  for (int cycle = 0; cycle < 8; ++cycle, frame += 2)
    for (const auto& qf : quarter_frames(0, 0, frame / 30, frame % 30))
      clock->inject_at(0, qf, Nanos{static_cast<std::int64_t>(static_cast<double>(q++) * quarter_ns)});
  play_for(ms(800));

  const auto playing = posted(NOTIFY_PLAYING);
  ASSERT_EQ(playing.size(), 1u);
  EXPECT_EQ(playing[0].wparam, 0u);
  const auto out = sent_on(0);
  ASSERT_EQ(out.size(), 2u);  // the note, and its note-off at the stop
  EXPECT_EQ(out[1].bytes[0], 0x80);
  // Piece 7 (at 7 quarters) names 1 s + 7 quarters, so the song's 1.2 s
  // falls 0.2 s after the first quarter frame.
  EXPECT_NEAR(static_cast<double>(out[0].actual.ns), 0.2e9, 10.0);
  ASSERT_EQ(posted(NOTIFY_STOPPED).size(), 1u);
  const Nanos last_quarter{static_cast<std::int64_t>(static_cast<double>(q - 1) * quarter_ns)};
  EXPECT_GE(posted(NOTIFY_STOPPED)[0].at, last_quarter.after(ms(100)));
  EXPECT_LT(posted(NOTIFY_STOPPED)[0].at, last_quarter.after(ms(110)));
}

}  // namespace
}  // namespace orv::portdrv::test

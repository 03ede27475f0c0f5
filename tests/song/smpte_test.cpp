#include "song/smpte.h"

#include <ostream>

#include "song/conduct.h"
#include "tests/song/fixture.h"

namespace orv {

void PrintTo(const Frames& f, std::ostream* os) { *os << f.count << " frames"; }

namespace test {
namespace {

// A tempo 120 song at 480 ticks per quarter note: a quarter note is half a
// second, one MIDI clock 20 ticks.
using SmpteTest = SongTest;

TEST_F(SmpteTest, FramesFollowTheTempoAsTheDriverPlaysIt) {
  struct Row {
    const char* what;
    ticks_t time;
    FrameRate rate;
    std::uint64_t frames;
  };
  const Row rows[] = {
      // 480 x 1800 / 120 = 7200, / 480
      {"quarter note at 30 fps", 480, FPS_30, 15},
      // 480 x 1500 / 120 = 6000, / 480 = 12.5
      {"quarter note at 25 fps", 480, FPS_25, 12},
      // 60 bars of 4 beats at 2 beats a second: two minutes
      {"two minutes at 24 fps", 60 * 1920, FPS_24, 2 * 60 * 24},
  };
  for (const Row& r : rows) EXPECT_EQ(song_time_to_smpte(r.time, r.rate), Frames{r.frames}) << r.what;

  // Tempo 60 from tick 961 plays from the clock at 980:
  // 980 x 1800 / 120 + 960 x 1800 / 60 = 14700 + 28800 = 43500, / 480 = 90
  // (at 961 itself it would be 14415 + 29370 = 43785, 91 frames).
  conductor_insert(961, COND_TEMPO, 60);
  EXPECT_EQ(song_time_to_smpte(1940, FPS_30), Frames{90});
  // Before the change takes effect only the first tempo counts: 970 x 15 / 480
  EXPECT_EQ(song_time_to_smpte(970, FPS_30), Frames{30});
}

TEST_F(SmpteTest, RepeatedTempoIsNoChange) {
  // At 110 bpm, 88 ticks are 88 x 1800 / 110 = 1440 = 3 frames x 480. Cut in
  // two at the clock of a repeated 110 they would lose the fractions:
  // 20 x 1800 / 110 + 68 x 1800 / 110 = 327 + 1112 = 1439, 2 frames.
  set_start_tempo(110);
  conductor_insert(10, COND_TEMPO, 110);
  conductor_insert(15, COND_RAMP, 110);
  EXPECT_EQ(song_time_to_smpte(88, FPS_30), Frames{3});
}

TEST_F(SmpteTest, MissingOrZeroTempoFallsBackToTheSongTempo) {
  conductor_remove_kind_in_range(COND_TEMPO, 0, MAX_TICKS);
  EXPECT_EQ(song_time_to_smpte(480, FPS_30), Frames{15});
  conductor_insert(0, COND_TEMPO, 0);
  EXPECT_EQ(song_time_to_smpte(480, FPS_30), Frames{15});
  seqinfo.tempo = 0;
  EXPECT_EQ(song_time_to_smpte(480, FPS_30), Frames{0});
  seqinfo.tempo = 120;
  seqinfo.resolution = 0;
  // 480 x 1800 / 120, counted as ticks of one
  EXPECT_EQ(song_time_to_smpte(480, FPS_30), Frames{7200});
}

TEST_F(SmpteTest, SplitJoinAndFormat) {
  struct Row {
    std::uint64_t frames;
    FrameRate rate;
    SmpteTime time;
    const char* text;
  };
  const Row rows[] = {
      // (3600 + 2 x 60 + 3) x 30 + 4
      {3723 * 30 + 4, FPS_30, {1, 2, 3, 4}, "01:02:03:04"},
      // 25 hours: the hours wrap at 24
      {25 * 3600 * 25, FPS_25, {1, 0, 0, 0}, "01:00:00:00"},
      // one frame short of a minute
      {60 * 24 - 1, FPS_24, {0, 0, 59, 23}, "00:00:59:23"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(split_frames(Frames{r.frames}, r.rate), r.time) << r.text;
    EXPECT_EQ(format_smpte(r.time), r.text);
    // Joining gives the frames back within one day.
    const std::uint64_t day = 24u * 3600u * static_cast<std::uint64_t>(frames_per_second(r.rate));
    EXPECT_EQ(join_frames(r.time, r.rate).count, r.frames % day) << r.text;
  }
  EXPECT_EQ(frame_rate_of_choice(2), FPS_24);
  EXPECT_EQ(frame_rate_of_choice(7), FPS_30);
}

TEST_F(SmpteTest, UnderMtcTheDriverCountsTheFrames) {
  DriverDefaults& d = driver_defaults();
  d.set_parameter(PARAM_SMPTE_ABSOLUTE, 1000);
  d.set_parameter(PARAM_SMPTE_RELATIVE, 400);
  smpte_settings = {FPS_25, SMPTE_ABSOLUTE};
  // 480 x 1500 / 120 / 480
  EXPECT_EQ(display_frames(480), Frames{12});
  d.set_parameter(PARAM_SYNC, SYNC_MTC);
  EXPECT_EQ(display_frames(480), Frames{1000});
  smpte_settings.format = SMPTE_RELATIVE;
  EXPECT_EQ(display_frames(480), Frames{400});
  d.set_parameter(PARAM_SMPTE_RELATIVE, -5);
  EXPECT_EQ(display_frames(480), Frames{0});
  smpte_settings = {};
}

}  // namespace
}  // namespace test
}  // namespace orv

// The built-in synthesizer rendering into a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/portdrv/synth/render.h"

namespace orv::portdrv::test {
namespace {

TEST(Synth, RendersANoteIntoAWavOfTheSongsLength) {
  if (!std::filesystem::exists(DEFAULT_SOUND_FONT)) GTEST_SKIP() << "no sound font at " << DEFAULT_SOUND_FONT;
  const std::string path = (std::filesystem::temp_directory_path() / ("render-" + std::to_string(::getpid()) + ".wav")).string();
  const std::vector<TimedMessage> song = {{Nanos::from_ms(100), {0x90, 60, 100}}, {Nanos::from_ms(600), {0x80, 60, 0}}};
  // An empty result means success; otherwise the text tells what failed.
  ASSERT_EQ(render_wav(song, Nanos::from_ms(3000), "", path), "");
  std::ifstream in(path, std::ios::binary);
  std::vector<char> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  // A header of 44 bytes, then 3 s of 44100 frames with two 16-bit samples each: 529244 bytes.
  ASSERT_EQ(wav.size(), 44u + 3 * 44100 * 4);
  EXPECT_EQ(std::string(wav.data(), 4), "RIFF");
  // The largest absolute sample between two times in seconds, taken from the first channel only.
  auto peak = [&](double from, double to) {
    int best = 0;
    for (auto i = static_cast<std::size_t>(from * 44100); i < static_cast<std::size_t>(to * 44100); ++i) {
      // Frame i starts at byte 44 + 4 * i, low byte first. The low byte is made unsigned because a
      // negative char would set all the upper bits of the result.
      const auto s = static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[44 + 4 * i]) | wav[45 + 4 * i] << 8);
      best = std::max(best, std::abs(int{s}));
    }
    return best;
  };
  // Ends 1 ms short of the note-on at 100 ms.
  EXPECT_EQ(peak(0, 0.099), 0);     // silence before the note
  EXPECT_GT(peak(0.1, 0.6), 1000);  // the note sounds
  EXPECT_LT(peak(2.5, 3.0), 50);    // and has died away
}

}  // namespace
}  // namespace orv::portdrv::test

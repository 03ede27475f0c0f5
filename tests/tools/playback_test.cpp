// orvanta-tool play and render, run as a user runs them: songs built here
// are saved to a scratch directory and the tool plays them there, with a
// driver configuration of the test's own (two outputs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/loadfile.h"
#include "platform/portdrv/synth/render.h"
#include "song/conduct.h"
#include "song/sysex.h"
#include "tests/song/fixture.h"
#include "tests/tools/tool_fixture.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

class ToolPlayback : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    fs::create_directories(dir / "orvanta");
    std::ofstream(dir / "orvanta" / "portdrv.conf") << "outputs = 2\n";
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // What is heard is the song, without the settings sent before playback.
    seqinfo.zero_controllers = 0;
  }
};

TEST_F(ToolPlayback, CaptureGivesEveryMessageAtItsTimeUnderATempoChange) {
  EVENT sx = make_event(SYSEX, 960);
  const std::vector<std::uint8_t> body = {0x43, 0x10, 0x4c};
  sx.set_sysex_ref(sysex_create(body));
  load_track(0, {note_on(0, 60), note_off(480, 60), sx}, 1920);
  load_track(1, {note_on(0, 64), note_off(1440, 64)}, 1920);
  trkinfo[1].port = 1;
  trkinfo[1].chan = 3;
  conductor_insert(960, 0xF1, 60);  // half speed from beat 3
  const std::string song = save("tempo.sng");

  ASSERT_EQ(tool("play " + song + " --backend virtual --capture " + (dir / "out.tsv").string()), 0) << errors;
  // Same tick: the lower track first. Beat 2 lies 0.5 s in, beat 3 1 s,
  // beat 4 two seconds (at 60). Track 2 plays on output 2, channel 3, and
  // its pan goes out before the song starts.
  EXPECT_EQ(read_file(dir / "out.tsv"),
            "0\t2\tb20a40\n"
            "0\t1\t903c64\n"
            "0\t2\t924064\n"
            "500000\t1\t903c00\n"
            "1000000\t1\tf043104cf7\n"
            "2000000\t2\t924000\n");
}

TEST_F(ToolPlayback, ASongEndingInALoopStopsAfterItsLastEvent) {
  load_track(0, {note_on(0, 60), note_off(240, 60)}, 480);
  trkinfo[0].mode = MODE_LOOP;
  const std::string song = save("loop.sng");
  ASSERT_EQ(tool("play " + song + " --backend virtual --capture " + (dir / "out.tsv").string()), 0) << errors;
  EXPECT_EQ(read_file(dir / "out.tsv"), "0\t1\t903c64\n250000\t1\t903c00\n");
}

// Samples of a 16-bit stereo WAV as written by the renderer.
struct Wav {
  int rate = 0;
  std::vector<std::int16_t> left;
  double seconds() const { return static_cast<double>(left.size()) / rate; }
  double rms(double from, double to) const {
    double sum = 0;
    const auto a = static_cast<std::size_t>(from * rate), b = static_cast<std::size_t>(to * rate);
    for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(left[i]) * left[i];
    return std::sqrt(sum / static_cast<double>(b - a));
  }
};

Wav read_wav(const fs::path& path) {
  const std::string f = read_file(path);
  Wav w;
  if (f.size() < 44 || f.compare(0, 4, "RIFF") != 0 || f.compare(8, 4, "WAVE") != 0) return w;
  auto u16 = [&](std::size_t at) { return static_cast<std::uint8_t>(f[at]) | static_cast<std::uint8_t>(f[at + 1]) << 8; };
  w.rate = u16(24) | u16(26) << 16;
  for (std::size_t at = 44; at + 4 <= f.size(); at += 4) w.left.push_back(static_cast<std::int16_t>(u16(at)));
  return w;
}

TEST_F(ToolPlayback, RenderLastsTheSongWithSoundWhereItPlaysAndSilenceElsewhere) {
  if (!fs::exists(portdrv::DEFAULT_SOUND_FONT)) GTEST_SKIP() << "no sound font at " << portdrv::DEFAULT_SOUND_FONT;
  // Two notes 2.5 s apart at 120. The file lasts the song, but at least
  // until two seconds after the last message, for the release.
  struct Case {
    ticks_t end;
    double seconds;
  };
  for (const Case c : {Case{3360, 3.5 + 2.0}, Case{7680, 8.0}}) {
    SCOPED_TRACE(c.end);
    load_track(0, {note_on(0, 60), note_off(480, 60), note_on(2880, 67), note_off(3360, 67)}, c.end);
    const std::string song = save("render.sng");
    ASSERT_EQ(tool("render " + song + " " + (dir / "out.wav").string()), 0) << errors;
    const Wav w = read_wav(dir / "out.wav");
    ASSERT_EQ(w.rate, 44100);
    // The simulated clock stops the song within one of its 5 ms steps.
    EXPECT_NEAR(w.seconds(), c.seconds, 0.006);
    EXPECT_GT(w.rms(0.0, 0.5), 300) << "first note";
    EXPECT_LT(w.rms(2.2, 2.95), 5) << "between the notes";
    EXPECT_GT(w.rms(3.0, 3.5), 300) << "second note";
    EXPECT_LT(w.rms(w.seconds() - 0.3, w.seconds()), 5) << "died away";
  }
}

// The libraries under the backends speak only with --verbose, each line
// after the tool's name and the library's; without it the tool's own lines
// are all there is. (No JACK server by that name runs, no audio device.)
TEST_F(ToolPlayback, TheLibrariesMessagesShowOnlyWhenVerbose) {
  const fs::path modules = fs::path(ORV_TOOL).parent_path();
  if (!fs::exists(modules / "orvanta-backend-jack.so")) GTEST_SKIP() << "no jack backend in this build";
  std::ofstream(dir / "orvanta" / "portdrv.conf") << "jack server = orvanta-no-such-server\n";
  load_track(0, {note_on(0, 60), note_off(480, 60)}, 480);
  const std::string song = save("quiet.sng");
  ASSERT_EQ(tool("play " + song + " --backend jack"), 1);
  EXPECT_EQ(errors, "orvanta-tool: Can't setup your MIDI port.\norvanta-tool: jack: no JACK server is running\n");
  ASSERT_EQ(tool("--verbose play " + song + " --backend jack"), 1);
  EXPECT_NE(errors.find("orvanta-tool: libjack: "), std::string::npos) << errors;
  EXPECT_NE(errors.find("orvanta-tool: jack: no JACK server is running\n"), std::string::npos) << errors;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("orvanta-tool: ", 0), 0u) << line;
}

TEST_F(ToolPlayback, BadCommandLinesAndFilesFailClearly) {
  load_track(0, {note_on(0, 60), note_off(480, 60)}, 480);
  const std::string song = save("ok.sng");
  const std::string missing = (dir / "missing.sng").string();
  const std::string nowhere = (dir / "no" / "such" / "dir").string();
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {"play", 2, "usage"},
           {"play " + song + " --bogus", 2, "unknown option --bogus"},
           {"play " + song + " --backend", 2, "missing value after --backend"},
           {"play " + song + " --backend nosuch", 2, "no backend called nosuch"},
           {"play " + song + " --connect 17=x:y", 2, "--connect 17=x:y"},
           {"play " + song + " " + song, 2, "usage"},
           {"play " + missing + " --backend virtual", 1, "missing.sng"},
           {"play " + song + " --backend virtual --capture " + nowhere + "/x.tsv", 1, "cannot write"},
           {"render " + song, 2, "usage"},
           {"render " + missing + " " + nowhere + ".wav", 1, "missing.sng"},
           {"render " + song + " " + nowhere + "/x.wav", 1, "x.wav"},
       }) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(tool(c.args), c.status);
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
  }
}

}  // namespace
}  // namespace orv::test

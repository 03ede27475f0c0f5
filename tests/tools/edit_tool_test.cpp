// orvanta-tool edit, run as a user runs it: songs built here are saved to a
// scratch directory, edited by a script and by commands on the command
// line, and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/loadfile.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "tests/song/fixture.h"
#include "tests/tools/tool_fixture.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using Events = std::vector<EVENT>;

constexpr ticks_t kBar = 1920;
constexpr ticks_t bar(int n) { return static_cast<ticks_t>(n - 1) * kBar; }

class ToolEdit : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    fs::create_directories(dir / "run");
    // The run's undo directory goes here, and must be gone afterwards.
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  }
  // Runs orvanta-tool edit with `args`.
  int edit(const std::string& args) { return tool("edit " + args); }
  void script(const std::string& text) { std::ofstream(dir / "script.txt") << text; }
  std::string script_path() const { return (dir / "script.txt").string(); }
  static Events events(int trk) { return patinfo[trk].events; }
};

TEST_F(ToolEdit, AScriptRunsTheMenuCommandsInOrder) {
  // Track 1: one event per bar; track 2 the same, never selected.
  for (int b = 1; b <= 4; ++b) {
    insert_event(0, controller(bar(b), 7, b), 0);
    insert_event(1, controller(bar(b), 7, b), 0);
  }
  const Events second = events(1);
  const std::string in = save("in.sng");
  script(
      "# bar 3 out, closing the hole\n"
      "select 1\n"
      "mark 3:1:0 3:4:479\n"
      "regions\n"
      "\n"
      "delete\n"
      "mark all\n"
      "position 1:1:0\n"
      "copy\n"
      "  undo  \n");
  ASSERT_EQ(edit("--script " + script_path() + " " + in + " " + (dir / "out.sng").string() +
                 " \"paste at=5:1:0 merge=1 repeats=2\""),
            0)
      << errors;
  EXPECT_EQ(output, "region 1 3840 5759\nmarked 3840 5759\nmeasures 3\n");
  EXPECT_EQ(errors, "");
  ASSERT_TRUE(load_song_file((dir / "out.sng").string()));
  // The undo took the delete back, but the clipboard, copied after the
  // delete, holds bars 1, 2 and the old bar 4. Its copies go in from bar 5;
  // the first ends on the first tick of bar 7, where the second begins.
  const Events expected{controller(bar(1), 7, 1), controller(bar(2), 7, 2), controller(bar(3), 7, 3),
                        controller(bar(4), 7, 4), controller(bar(5), 7, 1), controller(bar(6), 7, 2),
                        controller(bar(7), 7, 4), controller(bar(7), 7, 1), controller(bar(8), 7, 2),
                        controller(bar(9), 7, 4), end_marker(bar(9))};
  EXPECT_EQ(events(0), expected);
  EXPECT_EQ(events(1), second);
  // The run's undo file went with it.
  EXPECT_TRUE(fs::is_empty(dir / "run"));
}

TEST_F(ToolEdit, AFailedCommandStopsTheRunAndWritesNothing) {
  insert_event(0, controller(0, 7, 1), 0);
  const std::string in = save("in.sng");
  const std::string out = (dir / "out.sng").string();
  EXPECT_EQ(edit(in + " " + out + " cut undo undo"), 1);
  EXPECT_EQ(errors, "orvanta-tool: undo: There is nothing to undo.\n"
                    "orvanta-tool: command 3 \"undo\" failed; " + out + " not written\n");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(edit(in + " " + out + " paste"), 1);
  EXPECT_EQ(errors.substr(0, errors.find('\n')), "orvanta-tool: paste: Nothing to Paste.");
  EXPECT_EQ(edit(in + " " + out + " copy \"paste at=0:1:0\""), 1);
  EXPECT_EQ(errors.substr(0, errors.find('\n')), "orvanta-tool: paste: Out of Range.");
  EXPECT_TRUE(fs::is_empty(dir / "run"));
}

TEST_F(ToolEdit, AWarningDoesNotStopTheRun) {
  insert_event(0, controller(0, 7, 1), 0);
  const std::string in = save("in.sng");
  EXPECT_EQ(edit(in + " " + (dir / "out.mid").string() + " \"filter kind=notes\" copy"), 0);
  EXPECT_EQ(errors, "orvanta-tool: copy: Warning, nothing was copied. Check the Event Filter for proper setting.\n");
  EXPECT_TRUE(fs::exists(dir / "out.mid"));
}

TEST_F(ToolEdit, WrongCommandsAreRefusedBeforeAnythingRuns) {
  const std::string in = save("in.sng");
  const std::string out = (dir / "out.sng").string();
  EXPECT_EQ(edit(in + " " + out + " cut \"paste at=1:1:0 speed=2\""), 2);
  EXPECT_EQ(errors, "orvanta-tool: command 2 \"paste at=1:1:0 speed=2\": paste: unknown option \"speed=2\"; "
                    "the options are at=, merge=, repeats=\n");
  script("cut\nfly away\n");
  EXPECT_EQ(edit("--script " + script_path() + " " + in + " " + out), 2);
  EXPECT_NE(errors.find("command 2 \"fly away\": unknown verb \"fly\"; the verbs are select, current,"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(edit(in), 2);
  EXPECT_EQ(edit("--script " + (dir / "missing").string() + " " + in + " " + out), 1);
  EXPECT_EQ(edit("--help"), 0);
  EXPECT_NE(output.find("paste [at=POS] [merge=0|1] [repeats=N]"), std::string::npos);
}

// Each transformation from the command line, then Undo: the song comes out
// byte for byte as it went in. Humanize repeats exactly from run to run.
TEST_F(ToolEdit, EveryTransformationAndItsUndo) {
  insert_event(0, make_event(0x90, 130, 60, 100), 300);
  insert_event(0, controller(200, 1, 64), 0);
  insert_event(0, make_event(0xD0, 500, 30, 0), 0);
  insert_event(1, make_event(0x91, 1000, 72, 90), 100);
  for (int k = 0; k < MAXTRACKS; ++k) trkinfo[k].selected = k < 2;  // the song keeps its selection
  const std::string in = save("in.sng");
  const std::string out = (dir / "out.sng").string();
  const char* verbs[] = {"quantize grid=16T strength=80 method=duration", "humanize velocity=30 position=60",
                         "slide bars=1 ticks=7", "length time=150 duration=50", "rechannel channel=12",
                         "retrograde", "transpose amount=-24", "\"transpose from=C3,C4 to=C4,C3\"",
                         "\"remap source=controller:1 dest=aftertouch\""};
  for (const char* verb : verbs) {
    const std::string quoted = verb[0] == '"' ? verb : std::string("\"") + verb + "\"";
    ASSERT_EQ(edit(in + " " + out + " " + quoted), 0) << verb << ": " << errors;
    EXPECT_TRUE(read_file(out) != read_file(in)) << verb << " changed nothing";
    ASSERT_EQ(edit(in + " " + out + " " + quoted + " undo"), 0) << verb << ": " << errors;
    EXPECT_TRUE(read_file(out) == read_file(in)) << verb << " was not undone";
  }
  ASSERT_EQ(edit(in + " " + out + " \"humanize velocity=30 position=60 duration=60\""), 0);
  const std::string first = read_file(out);
  ASSERT_EQ(edit(in + " " + out + " \"humanize velocity=30 position=60 duration=60\""), 0);
  EXPECT_TRUE(read_file(out) == first);
  ASSERT_EQ(edit(in + " " + out + " \"humanize velocity=30 position=60 duration=60 seed=99\""), 0);
  EXPECT_TRUE(read_file(out) != first);
  EXPECT_TRUE(fs::is_empty(dir / "run"));
}

TEST_F(ToolEdit, ARefusedTransformationNamesItselfAndWritesNothing) {
  insert_event(0, make_event(0x90, 100, 120, 100), 300);
  const std::string in = save("in.sng");
  const std::string out = (dir / "out.sng").string();
  EXPECT_EQ(edit(in + " " + out + " \"transpose amount=12\""), 1);
  EXPECT_EQ(errors, "orvanta-tool: transpose: Found note too high to transpose. Data not affected.\n"
                    "orvanta-tool: command 1 \"transpose amount=12\" failed; " + out + " not written\n");
  EXPECT_EQ(edit(in + " " + out + " \"slide beats=1 direction=reverse\""), 1);
  EXPECT_EQ(errors.substr(0, errors.find('\n')), "orvanta-tool: slide: Can't shift ahead of beginning.");
  EXPECT_EQ(edit(in + " " + out + " \"quantize strength=101\""), 1);
  EXPECT_EQ(errors.substr(0, errors.find('\n')), "orvanta-tool: quantize: Out of Range.");
  EXPECT_FALSE(fs::exists(out));
}

// The verbs whose work is in files: a system exclusive message goes into a
// track from a .sxd file and out again, its bytes are replaced, the
// comments come from a text file, and the selected tracks take an
// instrument.
TEST_F(ToolEdit, SystemExclusiveCommentsAndInstrumentsFromScripts) {
  const std::string in = save("in.sng");
  const std::string out = (dir / "out.sng").string();
  std::ofstream(dir / "a.sxd") << "F0 43 10 4c 00 00 7e 00  F7";
  std::ofstream(dir / "b.sxd") << "F0 01 02 03  F7";
  std::ofstream(dir / "notes.txt") << "Take 3 is the keeper.";
  script("sysex-insert track=2 at=2:1:0 file=" + (dir / "a.sxd").string() + "\n" +
         "sysex-export track=2 event=0 file=" + (dir / "back.sxd").string() + "\n" +
         "sysex-import track=2 event=0 file=" + (dir / "b.sxd").string() + "\n" +
         "comments file=" + (dir / "notes.txt").string() + "\n" +
         "select 3\n"
         "instrument name=\"Warm Pad\" port=1 chan=4 bank=none patch=90\n");
  ASSERT_EQ(edit("--script " + script_path() + " " + in + " " + out), 0) << errors;
  EXPECT_EQ(read_file(dir / "back.sxd"), "F0 43 10 4c 00 00 7e 00  F7");
  ASSERT_TRUE(load_song_file(out));
  ASSERT_EQ(patinfo[1].num_events(), 2u);
  EXPECT_EQ(patinfo[1].begaddr()[0].time, kBar);
  EXPECT_EQ(sysex_bytes(patinfo[1].begaddr()[0].sysex_ref()), (std::vector<std::uint8_t>{1, 2, 3}));
  // The comments file holds the whole 1024-byte buffer.
  const std::string comments = read_file(dir / "out.txt");
  EXPECT_EQ(comments.substr(0, comments.find('\0')), "Take 3 is the keeper.");
  EXPECT_STREQ(trkinfo[2].instrument, "Warm Pad");
  EXPECT_EQ(trkinfo[2].chan, 4);
  EXPECT_EQ(trkinfo[2].patch, 91);  // stored as the MIDI value + 1
  EXPECT_EQ(trkinfo[2].bank, 0);

  // A wrong event or a refused file fails the run and writes nothing.
  std::ofstream(dir / "bad.sxd") << "F0 zz F7";
  fs::remove(out);
  EXPECT_EQ(edit(in + " " + out + " \"sysex-export track=1 event=0 file=" + (dir / "x.sxd").string() + "\""), 1);
  EXPECT_EQ(edit(in + " " + out + " \"sysex-insert track=1 at=1:1:0 file=" + (dir / "bad.sxd").string() + "\""), 1);
  EXPECT_NE(errors.find("line 1"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace orv::test

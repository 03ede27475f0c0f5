// orvanta-tool edit, run as a user runs it: songs built here are saved to a
// scratch directory, edited by a script and by commands on the command
// line, and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/loadfile.h"
#include "song/conduct.h"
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
    // The driver's configuration is the test's own: one output unless a
    // test writes another.
    if (const char* home = std::getenv("XDG_CONFIG_HOME")) config_home_ = home;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  }
  void TearDown() override {
    if (config_home_) ::setenv("XDG_CONFIG_HOME", config_home_->c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    ToolTest::TearDown();
  }
  std::optional<std::string> config_home_;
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

TEST_F(ToolEdit, TapTempoTurnsTapsIntoTempoAndRefusesBadInput) {
  insert_event(1, note_on(0, 60), 0);
  insert_event(1, note_on(320, 60), 0);
  insert_event(0, controller(200, 7, 1), 0);
  const std::string in = save("in.sng");
  const std::string out = (dir / "out.sng").string();
  const std::pair<const char*, const char*> refused[] = {
      {"\"tap-tempo track=65\"", "orvanta-tool: tap-tempo: Out of Range."},
      {"\"tap-tempo track=2 beat=5\"", "orvanta-tool: tap-tempo: Out of Range."},
      {"\"tap-tempo track=1\"", "orvanta-tool: tap-tempo: No notes available for determining tempo."},
      // floor(120 x 1920 / 320) = 720, above 300.
      {"\"tap-tempo track=2 beat=1\"", "orvanta-tool: tap-tempo: Can't fit tempo in that time."},
  };
  for (const auto& [command, message] : refused) {
    EXPECT_EQ(edit(in + " " + out + " " + command), 1) << command;
    EXPECT_EQ(errors.substr(0, errors.find('\n')), message);
    EXPECT_FALSE(fs::exists(out));
  }
  // floor(120 x 480 / 320) = 180 from tick 0; 200 -> 200 x 1.5 = 300. The
  // track is the current one when the command runs.
  ASSERT_EQ(edit(in + " " + out + " \"current 2\" tap-tempo"), 0) << errors;
  ASSERT_TRUE(load_song_file(out));
  EXPECT_EQ(seqinfo.tempo, 180);
  EXPECT_EQ(events(0).front(), controller(300, 7, 1));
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

// The track verbs from a script, on a driver configured with three
// outputs: every setting as the dialogs give it, then Select, Copy, Merge
// and Kill.
TEST_F(ToolEdit, TrackVerbsChangeTheSelectedTracks) {
  fs::create_directories(dir / "config" / "orvanta");
  std::ofstream(dir / "config" / "orvanta" / "portdrv.conf") << "outputs = 3\n";
  for (int trk : {0, 1, 2}) {
    insert_event(trk, controller(bar(trk + 1), 7, trk), 0);
    trkinfo[trk].chan = static_cast<std::uint16_t>(trk + 1);
    trkinfo[trk].vol = 50;
  }
  EVENT dump = make_event(SYSEX, bar(2));
  dump.set_sysex_ref(sysex_create(std::vector<std::uint8_t>{0x43, 0x10}));
  insert_event(3, dump, 0);
  std::strcpy(trkinfo[3].name, "Dump");
  const std::string in = save("in.sng");
  const std::string out = (dir / "out.sng").string();
  script(
      "select 1-3\n"
      "track-patch patch=5\n"
      "track-volume enable=0\n"
      "track-channel channel=0\n"
      "track-pan pan=-64\n"
      "track-pitch amount=-12\n"
      "track-status status=mute\n"
      "track-mode mode=loop\n"
      "track-port port=3\n"
      "track-bank bank=127 enable=1\n"
      "current 2\n"
      "select 2\n"
      "track-name name=Lead  Strings\n"
      "track-select track=4\n"
      "copy-track to=10\n"
      "merge-tracks to=1\n"
      "track-select track=3\n"
      "kill-track\n");
  ASSERT_EQ(edit("--script " + script_path() + " " + in + " " + out), 0) << errors;
  ASSERT_TRUE(load_song_file(out));
  for (int trk : {0, 1}) {
    const TRKINFO& t = trkinfo[trk];
    EXPECT_EQ(t.patch, 6);
    EXPECT_EQ(t.vol, 0);
    EXPECT_EQ(t.chan, 0);
    EXPECT_EQ(t.pan, 0);
    EXPECT_EQ(t.pitch, -12);
    EXPECT_EQ(t.trkstatus, TRK_MUTE);
    EXPECT_EQ(t.mode, MODE_LOOP);
    EXPECT_EQ(t.port, 2);
    EXPECT_EQ(t.bank, 128);
  }
  EXPECT_STREQ(track_name(1), "Lead Strings");
  EXPECT_STREQ(track_name(0), "");
  // Track 10 is a copy of track 4, named and holding the dump; track 1
  // took the dump in with its own events.
  EXPECT_STREQ(track_name(9), "Dump");
  ASSERT_EQ(patinfo[9].num_events(), 2u);
  EXPECT_EQ(sysex_bytes(patinfo[9].events[0].sysex_ref()), (std::vector<std::uint8_t>{0x43, 0x10}));
  ASSERT_EQ(patinfo[0].num_events(), 3u);
  EXPECT_EQ(patinfo[0].events[0], controller(bar(1), 7, 0));
  EXPECT_TRUE(patinfo[0].events[1].is_sysex());
  // Track 3 was killed: empty, with the default settings.
  EXPECT_EQ(patinfo[2].num_events(), 1u);
  EXPECT_EQ(trkinfo[2].trkstatus, TRK_PLAY);
  EXPECT_EQ(trkinfo[2].pan, 64);
  EXPECT_EQ(trkinfo[2].port, 0);
}

// A value the dialogs refuse fails its command (status 1, OUT not
// written); a wrong word is refused before anything runs (status 2).
TEST_F(ToolEdit, TrackVerbsRefuseWhatTheDialogsRefuse) {
  // 64000 + 64002 - 1 events: one too many for a merge.
  patinfo[5].events.assign(63999, controller(0, 1, 1));
  patinfo[5].events.push_back(end_marker(0));
  patinfo[6].events.assign(64001, controller(0, 1, 2));
  patinfo[6].events.push_back(end_marker(0));
  const std::string in = save("in.sng");
  const std::string out = (dir / "out.sng").string();
  struct Case {
    std::string commands;
    int status;
    std::string first_error;
  } cases[] = {
      {"\"track-patch patch=abc\"", 1, "orvanta-tool: track-patch: Out of Range."},
      {"\"track-patch patch=\"", 1, "orvanta-tool: track-patch: Out of Range."},
      {"\"track-bank bank=128\"", 1, "orvanta-tool: track-bank: Out of Range."},
      {"\"track-channel channel=17\"", 1, "orvanta-tool: track-channel: Out of Range."},
      {"\"track-pitch amount=-128\"", 1, "orvanta-tool: track-pitch: Out of Range."},
      {"\"track-pan pan=64\"", 1, "orvanta-tool: track-pan: Out of Range."},
      {"\"track-port port=2\"", 1, "orvanta-tool: track-port: Out of Range."},  // one output configured
      {"\"track-select track=65\"", 1, "orvanta-tool: track-select: Out of Range."},
      {"\"track-name name=" + std::string(21, 'n') + "\"", 1, "orvanta-tool: track-name: A track name holds"},
      {"\"select 1,2\" \"copy-track to=5\"", 1, "orvanta-tool: copy-track: Only one track can be selected."},
      {"\"select 1,2\" \"merge-tracks to=5\"", 1, "orvanta-tool: merge-tracks: Only one track can be selected."},
      {"\"current 6\" \"select 6\" \"merge-tracks to=7\"", 1, "orvanta-tool: merge-tracks: Too many events."},
      {"\"track-status status=solo\"", 2, "orvanta-tool: command 1 \"track-status status=solo\": track-status: status is one of play, mute"},
      {"\"track-mode\"", 2, "orvanta-tool: command 1 \"track-mode\": track-mode: mode= is needed"},
      {"\"track-patch patch=1 speed=2\"", 2, "orvanta-tool: command 1 \"track-patch patch=1 speed=2\": track-patch: "
                                           "unknown option \"speed=2\"; the options are patch=, enable="},
      {"\"track-volume enable=2\"", 2, "orvanta-tool: command 1 \"track-volume enable=2\": track-volume: enable takes 0 or 1"},
      {"\"copy-track\"", 2, "orvanta-tool: command 1 \"copy-track\": copy-track: to= is needed"},
      {"\"erase-track now\"", 2, "orvanta-tool: command 1 \"erase-track now\": erase-track takes no words"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit(in + " " + out + " " + c.commands), c.status) << c.commands;
    EXPECT_EQ(errors.substr(0, c.first_error.size()), c.first_error) << c.commands;
    EXPECT_FALSE(fs::exists(out)) << c.commands;
  }
}

// The tempo map's tools and the song editor's gaps from the command line,
// on a song with a ramp from 100 at bar 2 to 150 at bar 3: what each saves
// keeps the tempos just outside the marked range and holds no protected
// (0x0C) entry; a refusal names its command and writes nothing.
TEST_F(ToolEdit, TempoToolsAndMeasureGapsSaveCleanSongs) {
  ASSERT_TRUE(conductor_insert(bar(2), COND_TEMPO, 100));
  ASSERT_TRUE(conductor_insert(bar(3), COND_TEMPO, 150));
  ASSERT_TRUE(recompute_intermediate_tempos());
  insert_event(0, note_on(bar(3), 60), 100);
  const std::string in = save("in.sng");
  const std::string out = (dir / "out.sng").string();
  // The value of the last tempo entry at or before `t` in the model.
  const auto in_force = [](ticks_t t) {
    int value = -1;
    for (int i = 0; i < num_cond && conductor()[i].time <= t; ++i)
      if (conductor()[i].kind == COND_TEMPO || conductor()[i].kind == COND_RAMP) value = conductor()[i].value;
    return value;
  };
  const auto protected_entries = [] {
    int n = 0;
    for (int i = 0; i < num_cond; ++i) n += conductor()[i].kind == 0x0C;
    return n;
  };
  const ticks_t from = bar(2) + 480, to = bar(3) + 479;
  const int before = in_force(from - 1), after = in_force(to + 1), inside = in_force(bar(3));
  const std::string range = " from=2:2:0 to=3:1:479\"";
  // Erase protects no bounds: the ramp around what it took out is made
  // again.
  const std::pair<const char*, bool> tools[] = {{"\"tempo-limit lower=110 upper=120", true},
                                                {"\"tempo-shift amount=-30", true},
                                                {"\"tempo-fit minutes=0 seconds=2", true},
                                                {"\"tempo-erase", false}};
  for (const auto& [t, keeps_bounds] : tools) {
    ASSERT_EQ(edit(in + " " + out + " " + t + range), 0) << t << ": " << errors;
    ASSERT_TRUE(load_song_file(out)) << t;
    EXPECT_EQ(protected_entries(), 0) << t;
    if (keeps_bounds) {
      EXPECT_EQ(in_force(from - 1), before) << t;
      EXPECT_EQ(in_force(to + 1), after) << t;
    }
    EXPECT_NE(in_force(bar(3)), inside) << t;
  }

  // The pencil, and Insert on track 1 only: the note moves a bar later,
  // the conductor stays as it was.
  ASSERT_EQ(edit(in + " " + out + " \"tempo-point at=1:3:0 tempo=90\" \"tempo-remove at=2:1:0\""), 0) << errors;
  ASSERT_TRUE(load_song_file(out));
  EXPECT_EQ(in_force(bar(1) + 960), 90);
  EXPECT_GT(in_force(bar(2)), 90);
  EXPECT_LT(in_force(bar(2)), 150);
  ASSERT_TRUE(load_song_file(in));
  const std::vector<COND> tempo_map(conductor(), conductor() + num_cond);
  ASSERT_EQ(edit(in + " " + out + " \"select 1\" \"insert-measures bar=2\""), 0) << errors;
  ASSERT_TRUE(load_song_file(out));
  EXPECT_EQ(patinfo[0].events[0].time, bar(4));
  ASSERT_EQ(num_cond, static_cast<int>(tempo_map.size()));
  for (int i = 0; i < num_cond; ++i)
    EXPECT_TRUE(conductor()[i].time == tempo_map[i].time && conductor()[i].kind == tempo_map[i].kind &&
                conductor()[i].value == tempo_map[i].value) << i;

  const std::pair<std::string, std::string> refused[] = {
      {"\"tempo-fit minutes=0 seconds=0" + range, "orvanta-tool: tempo-fit: Can't fit tempo in that time."},
      // 150 at bar 3 would need more than 300 to pass in a second.
      {"\"tempo-fit minutes=0 seconds=1 from=2:1:0 to=4:4:479\"",
       "orvanta-tool: tempo-fit: Can't fit tempo in that time."},
      {"tempo-erase", "orvanta-tool: tempo-erase: No region is marked."},
      {"\"tempo-shift amount=301" + range, "orvanta-tool: tempo-shift: Out of Range."},
      {"\"tempo-remove at=1:2:0\"", "orvanta-tool: tempo-remove: There is no tempo point at that position."},
      {"\"mark 1:1:0 1:4:479\" \"mark 3:1:0 3:4:479\" delete-measures",
       "orvanta-tool: delete-measures: Can't delete hole when more than one region is defined"},
  };
  for (const auto& [commands, first_error] : refused) {
    fs::remove(out);
    EXPECT_EQ(edit(in + " " + out + " " + commands), 1) << commands;
    EXPECT_EQ(errors.substr(0, errors.find('\n')), first_error) << commands;
    EXPECT_FALSE(fs::exists(out)) << commands;
  }
}

TEST_F(ToolEdit, CurveToolsAndTheirExitStatus) {
  // Track 1 bends on channel 1 (0xE0): -8192, 0, 8191 at bars 1..3.
  insert_event(0, make_event(0xE0, bar(1), 0, 0), 0);
  insert_event(0, make_event(0xE0, bar(2), 0, 64), 0);
  insert_event(0, make_event(0xE0, bar(3), 127, 127), 0);
  const Events before = events(0);
  const std::string in = save("in.sng");
  const std::string out = (dir / "out.sng").string();
  // A value out of its field's range is a wrong word: exit 2, nothing run.
  EXPECT_EQ(edit(in + " " + out + " \"pitchbend-limit lower=-9000 upper=0\""), 2);
  EXPECT_NE(errors.find("Out of Range. lower takes -8192..8191"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(out));
  // Smooth without a region fails, naming the command.
  EXPECT_EQ(edit(in + " " + out + " \"current 1\" pitchbend-smooth"), 1);
  EXPECT_EQ(errors, "orvanta-tool: pitchbend-smooth: Smooth needs a marked region.\n"
                    "orvanta-tool: command 2 \"pitchbend-smooth\" failed; " + out + " not written\n");
  EXPECT_FALSE(fs::exists(out));
  // With three bends it has too few: OUT is written unchanged, and it says so.
  ASSERT_EQ(edit(in + " " + out + " \"mark 1:1:0 4:1:0\" pitchbend-smooth"), 0) << errors;
  EXPECT_EQ(errors, "orvanta-tool: pitchbend-smooth: Fewer than 4 events of the curve in the region: nothing was "
                    "changed.\n");
  ASSERT_TRUE(load_song_file(out));
  EXPECT_EQ(events(0), before);
  // Invert, then Thin: -8192 stays (it is the zero), the others count on.
  ASSERT_EQ(edit(in + " " + out + " pitchbend-invert pitchbend-thin"), 0) << errors;
  ASSERT_TRUE(load_song_file(out));
  std::vector<int> bends;
  for (const EVENT& e : events(0))
    if (!e.is_end()) bends.push_back(e.pitch_bend());
  EXPECT_EQ(bends, (std::vector<int>{0, -8191}));
}

}  // namespace
}  // namespace orv::test

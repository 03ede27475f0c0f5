// Setup, layout and mute map files: byte for byte, round trips, and damaged
// files refused before anything changes.
#include "files/setupfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "files/configdir.h"
#include "files/dialogdirs.h"
#include "tests/files/files_fixture.h"

namespace orv::test {
namespace {

// Checks setup, layout and mute map files by moving global program state out to bytes and back in
// again. The fixture gives the three directory globals known values, so a setup built from the
// current state carries recognisable strings. Tests either let the program write a file or place
// hand-made bytes on disk, then read it and compare the globals, the reports collected in
// reporter_ and the databases listed in host_. Because the globals are shared, a test must change
// them between writing and reading, or the comparison would prove nothing.
class SetupFileTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    song_dir = "/songs";
    layout_dir = "/layouts";
    mute_dir = "/mute maps";
  }
  // The directories are globals that outlive the fixture, so they are emptied here to keep these
  // values out of the next test in the same process.
  void TearDown() override {
    song_dir.clear();
    layout_dir.clear();
    mute_dir.clear();
    FilesTest::TearDown();
  }
  // Everything a setup holds, for comparing before and after.
  static std::vector<std::uint8_t> setup_state() {
    MemorySink sink;
    sink.write_record(current_setup());
    sink.write_record(seqinfo);
    // The name is added raw, without a length or NUL. It comes last, so it cannot run into another
    // field and blur a difference.
    sink.write(default_instrument_db.data(), default_instrument_db.size());
    return sink.bytes;
  }
  // Puts bytes where read_setup looks without going through write_setup, so a test can supply
  // contents the program would not write itself. The directory is made here because no setup may
  // have been written yet.
  void write_config(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path("config/orvanta"));
    write_file(config_file(name), bytes);
  }
};

std::vector<std::uint8_t> bytes_of(const SETUPFILE& s) {
  MemorySink sink;
  sink.write_record(s);
  return sink.bytes;
}

TEST_F(SetupFileTest, ASetupWrittenAndReadBackGivesTheSameSetup) {
  seqinfo.tempo = 97;
  seqinfo.click_play = 1;
  seqinfo.key_flats = 1;
  seqinfo.punch_enabled = 1;
  seqinfo.punch_in = 480;
  instrument_db = "band.db";
  // The name's directory is not the setup's: setups live in the program's
  // directory.
  ASSERT_TRUE(write_setup("elsewhere/MINE.CFG"));
  const auto bytes = read_file(config_file("MINE.CFG"));
  // 2 bytes of version, 164 of SEQINFO, three directories of 96 and 13 for the database name: 2 +
  // 164 + 288 + 13 = 467. The directories therefore start at 166, 262 and 358, and the name at
  // 454.
  ASSERT_EQ(bytes.size(), 467u);
  // The version is a 16-bit word with its low byte first.
  EXPECT_EQ(bytes[0] | bytes[1] << 8, 100);
  EXPECT_EQ(0, std::memcmp(&bytes[2], &seqinfo, sizeof seqinfo));  // the song's settings became the defaults
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[166]), "/songs");
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[358]), "/mute maps");
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[454]), "band.db");
  // The copy has to be taken before song_reset, which gives seqinfo new contents.
  const SEQINFO written = seqinfo;

  // Everything the file holds is given another value in memory first, so that the values found
  // after read_setup can only have come from the file.
  song_reset();
  song_dir = layout_dir = mute_dir = "";
  instrument_db = "other.db";
  ASSERT_TRUE(read_setup("MINE.CFG"));
  // The defaults keep the punch settings exactly as written, punch_in 480 included; only the
  // song's own copy, checked further down, has them cleared.
  EXPECT_EQ(0, std::memcmp(&seqdefault, &written, sizeof written));
  EXPECT_EQ(song_dir, "/songs");
  EXPECT_EQ(layout_dir, "/layouts");
  EXPECT_EQ(mute_dir, "/mute maps");
  EXPECT_EQ(instrument_db, "band.db");
  EXPECT_EQ(default_instrument_db, "band.db");
  // Comparing the whole list also shows that the database was asked for once, and not by
  // write_setup.
  EXPECT_EQ(host_.databases, std::vector<std::string>{"band.db"});
  // The song takes the defaults, with the punch settings cleared.
  EXPECT_EQ(seqinfo.tempo, 97);
  EXPECT_EQ(seqinfo.click_play, 1);
  EXPECT_EQ(seqinfo.punch_enabled, 0);
  EXPECT_EQ(seqinfo.punch_in, 0u);
  EXPECT_EQ(driver_defaults().get_parameter(PARAM_TEMPO), 97);
  // A new song now starts from them and from that database.
  song_reset();
  EXPECT_EQ(seqinfo.tempo, 97);
  EXPECT_EQ(instrument_db, "band.db");
}

TEST_F(SetupFileTest, ReadingASetupNeverClearsSongChanged) {
  ASSERT_TRUE(write_setup("SAME.CFG"));
  // The settings read are the ones already in force, so reading has no reason to set the flag; it
  // must still leave a flag that was set before.
  song_changed = true;
  ASSERT_TRUE(read_setup("SAME.CFG"));
  EXPECT_TRUE(song_changed);
  // A setup that changes the song's settings marks the song changed.
  seqinfo.tempo = 133;
  ASSERT_TRUE(write_setup("FAST.CFG"));
  // write_setup has just made 133 the default tempo. Without putting 120 back, song_reset would
  // start the song at 133 and reading FAST.CFG would change nothing.
  seqdefault.tempo = 120;
  song_reset();
  ASSERT_FALSE(song_changed);
  ASSERT_TRUE(read_setup("FAST.CFG"));
  EXPECT_TRUE(song_changed);
}

TEST_F(SetupFileTest, LongDirectoriesAreStoredEmptyAndPathsInNamesDropped) {
  // The field has 96 bytes including the NUL, so 95 characters is the longest directory that fits.
  // One that is too long is stored as an empty string, not as a shortened path that would name
  // some other directory.
  song_dir = "/" + std::string(94, 'd');  // 95 characters: fits
  layout_dir = "/" + std::string(95, 'd');  // 96: would be cut
  instrument_db = "db";
  SETUPFILE s = current_setup();
  EXPECT_EQ(std::string(s.song_dir), song_dir);
  EXPECT_STREQ(s.layout_dir, "");
  // The path is put into the record by hand so that it reaches the file; read_setup must then keep
  // only its last part, x.db.
  std::strcpy(s.instrument_db, "../../x.db");
  write_config("PATH.CFG", bytes_of(s));
  ASSERT_TRUE(read_setup("PATH.CFG"));
  EXPECT_EQ(instrument_db, "x.db");
}

TEST_F(SetupFileTest, WhereSetupsAreRead) {
  // None anywhere: silent.
  FileRefusal why;
  // A missing startup setup makes the read return false, but no box is shown for it.
  EXPECT_FALSE(read_setup(STARTUP_SETUP, &why));
  EXPECT_TRUE(reporter_.reports.empty());
  // The program's own copy when the user has none, the user's when there is one.
  program_files_dir = path("program");
  std::filesystem::create_directories(program_files_dir);
  SETUPFILE s = current_setup();
  s.seqdefault.tempo = 77;
  write_file(program_files_dir + "/orvanta.cfg", bytes_of(s));
  ASSERT_TRUE(read_setup(STARTUP_SETUP));
  EXPECT_EQ(seqinfo.tempo, 77);
  s.seqdefault.tempo = 88;
  // The program's copy with tempo 77 is still in place, so reading 88 shows that the user's file
  // is preferred.
  write_config("orvanta.cfg", bytes_of(s));
  ASSERT_TRUE(read_setup(STARTUP_SETUP));
  EXPECT_EQ(seqinfo.tempo, 88);
}

TEST_F(SetupFileTest, DamagedSetupsChangeNothing) {
  struct Bad {
    const char* what;
    int message;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // The cuts and fills follow the field offsets: 100 lies in the settings (2 to 165), 300 in the
  // second directory (262 to 357), 460 in the database name (454 to 466). The two-byte file with
  // version 99 must be refused for its version, not its length, so the version is judged before
  // the rest is read.
  const std::vector<Bad> cases = {
      {"version 99", MSG_SETUP_WRONG_VERSION, [](auto& b) { b[0] = 99; }},
      {"version 99 and short", MSG_SETUP_WRONG_VERSION, [](auto& b) { b = {99, 0}; }},
      {"empty", MSG_READ_PROBLEM, [](auto& b) { b.clear(); }},
      {"cut in the version", MSG_READ_PROBLEM, [](auto& b) { b.resize(1); }},
      {"cut in the settings", MSG_READ_PROBLEM, [](auto& b) { b.resize(100); }},
      {"cut in a directory", MSG_READ_PROBLEM, [](auto& b) { b.resize(300); }},
      {"cut in the database name", MSG_READ_PROBLEM, [](auto& b) { b.resize(460); }},
      {"a directory without its NUL", MSG_READ_PROBLEM,
       [](auto& b) { std::fill(b.begin() + 262, b.begin() + 358, 'x'); }},
      {"a database name without its NUL", MSG_READ_PROBLEM,
       [](auto& b) { std::fill(b.begin() + 454, b.end(), 'x'); }},
  };
  // A tempo of 61 differs from the one in force, so a setup applied in part before its refusal
  // would show in setup_state.
  SETUPFILE good = current_setup();
  good.seqdefault.tempo = 61;
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = bytes_of(good);
    c.damage(bytes);
    write_config("BAD.CFG", bytes);
    const auto before = setup_state();
    reporter_.reports.clear();
    FileRefusal why;
    EXPECT_FALSE(read_setup("BAD.CFG", &why));
    EXPECT_EQ(why.message, c.message);
    EXPECT_TRUE(reported(ReportKind::Message, c.message)) << why.what;
    EXPECT_EQ(setup_state(), before);
    EXPECT_TRUE(host_.databases.empty());
  }
}

// The program's directory cannot be made (a file stands in its place): the
// file error box, and the defaults stay as they were.
TEST_F(SetupFileTest, AFailedWriteKeepsTheDefaults) {
  std::filesystem::create_directories(path("config"));
  write_file(path("config/orvanta"), {'x'});
  const SEQINFO defaults = seqdefault;
  // The song's tempo now differs from the default, so defaults taken over before the write had
  // succeeded would be noticed.
  seqinfo.tempo = 150;
  EXPECT_FALSE(write_setup("KEEP.CFG"));
  EXPECT_TRUE(reported(ReportKind::FileError));
  EXPECT_EQ(0, std::memcmp(&seqdefault, &defaults, sizeof defaults));
}

// ---- layouts ----------------------------------------------------------------------------

LayoutImage sample_layout() {
  // Mixes windows with a rectangle (normal) and without one (minimized, maximized), a negative
  // coordinate, and two editors of the same kind, whose number and order must survive.
  LayoutImage l;
  l.main = {WINDOW_NORMAL, 10, 20, 810, 620};
  l.permanent = {WindowPlace{WINDOW_NORMAL, 0, 0, 400, 300}, WindowPlace{WINDOW_MINIMIZED},
                 WindowPlace{WINDOW_MAXIMIZED}};
  l.editors = {{0x306, {WINDOW_NORMAL, -5, 1, 200, 100}}, {0x304, {WINDOW_MINIMIZED}}, {0x304, {WINDOW_NORMAL, 3, 4, 5, 6}}};
  return l;
}

// The file has no rectangle for a minimized or maximized window, so for those the reader must
// leave the coordinates as they are in a WindowPlace given only a state.
bool same(const WindowPlace& a, const WindowPlace& b) {
  return a.state == b.state && a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(SetupFileTest, LayoutsRoundTripWordForWord) {
  const LayoutImage l = sample_layout();
  MemorySink sink;
  ASSERT_TRUE(write_layout(sink, l));
  // main 1 + 4, track sheet 1 + 4, song editor 1, tempo map 1, count 1,
  // editors (1 + 1 + 4) + (1 + 1) + (1 + 1 + 4): 13 + 14 = 27 words.
  EXPECT_EQ(sink.bytes.size(), 54u);
  ReadCursor in(sink.bytes);
  LayoutImage back;
  // The result is false on success, the opposite of write_layout.
  ASSERT_FALSE(read_layout(in, back));
  EXPECT_TRUE(same(back.main, l.main));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(back.permanent[i], l.permanent[i]));
  ASSERT_EQ(back.editors.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.editors[i].kind, l.editors[i].kind);
    EXPECT_TRUE(same(back.editors[i].place, l.editors[i].place));
  }
  // A maximized main window has no rectangle.
  LayoutImage maximized = l;
  // Going from normal to maximized drops four coordinates of two bytes each: 54 - 8 = 46 bytes.
  maximized.main = {WINDOW_MAXIMIZED};
  MemorySink small;
  write_layout(small, maximized);
  EXPECT_EQ(small.bytes.size(), 54u - 8);
}

TEST_F(SetupFileTest, DamagedLayoutsAreRefused) {
  MemorySink sink;
  write_layout(sink, sample_layout());
  struct Bad {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // The main window takes bytes 0 to 9, the permanent ones 10 to 23, the count 24 and 25, the
  // editors 26 to 53. So 25 splits the count, 40 ends after the second editor's kind, and 52 loses
  // the last coordinate. The count of 51 comes with four bytes for each window, while 65535 has
  // just 28 bytes behind it.
  const std::vector<Bad> cases = {
      {"empty", [](auto& b) { b.clear(); }},
      {"cut in the main rectangle", [](auto& b) { b.resize(6); }},
      {"cut in the permanent windows", [](auto& b) { b.resize(14); }},
      {"cut in the count", [](auto& b) { b.resize(25); }},
      {"cut in an editor", [](auto& b) { b.resize(40); }},
      {"cut in the last rectangle", [](auto& b) { b.resize(52); }},
      // The count at byte 24: main 5 words, track sheet 5, song editor 1, tempo map 1.
      {"51 editor windows", [](auto& b) { b.resize(26), b[24] = 51, b.resize(26 + 51 * 4, 1); }},
      {"65535 editor windows", [](auto& b) { b[24] = 0xFF, b[25] = 0xFF; }},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = sink.bytes;
    c.damage(bytes);
    write_file(path("BAD.LAY"), bytes);
    reporter_.reports.clear();
    FileRefusal why;
    EXPECT_FALSE(load_layout_file(path("BAD.LAY"), &why));
    EXPECT_TRUE(reported(ReportKind::Message, MSG_READ_PROBLEM)) << why.what;
  }
  // The undamaged bytes load through the same function, so the refusals above come from the damage
  // alone.
  write_file(path("GOOD.LAY"), sink.bytes);
  EXPECT_TRUE(load_layout_file(path("GOOD.LAY")));
  EXPECT_FALSE(load_layout_file(path("MISSING.LAY")));
  EXPECT_TRUE(reported(ReportKind::FileError));
}

// ---- mute maps --------------------------------------------------------------------------

TEST_F(SetupFileTest, AMuteMapMutesExactlyTheTracksItWasSavedWith) {
  trkinfo[2].trkstatus = TRK_MUTE;
  trkinfo[6].trkstatus = TRK_MUTE;
  ASSERT_TRUE(save_mute_map(path("TWO.MUT")));
  // One 16-bit status for each of the 64 tracks: 128 bytes.
  EXPECT_EQ(read_file(path("TWO.MUT")).size(), 128u);
  // All tracks are set to play, so the two mutes found afterwards must come from the file.
  for (TRKINFO& t : trkinfo) t.trkstatus = TRK_PLAY;
  song_changed = false;
  ASSERT_TRUE(load_mute_map(path("TWO.MUT")));
  for (int k = 0; k < MAXTRACKS; ++k)
    EXPECT_EQ(trkinfo[k].trkstatus, k == 2 || k == 6 ? TRK_MUTE : TRK_PLAY) << "track " << k + 1;
  EXPECT_TRUE(song_changed);
}

TEST_F(SetupFileTest, ShortAndDamagedMuteMaps) {
  // loaded is the expected return value; it is true for an empty file too, although nothing
  // changes then.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool loaded;
    std::vector<std::uint16_t> first_statuses;  // tracks 1.. after the load
  };
  // Statuses are words with the low byte first, 1 for play and 2 for mute. A fourth track beyond a
  // three-track file keeps its status. In {2, 0, 0, 0} the first word is valid, yet track 1 stays
  // at 1: the whole file is checked before a status is applied. {1, 1} reads as 0x0101, so the
  // high byte counts as well.
  const std::vector<Case> cases = {
      {"three tracks", {2, 0, 1, 0, 2, 0}, true, {2, 1, 2, 1}},
      {"a trailing odd byte is not read", {2, 0, 2}, true, {2, 1}},
      {"empty: nothing changes", {}, true, {1, 1}},
      {"a status of 0", {2, 0, 0, 0}, false, {1, 1}},
      {"a status of 3", {1, 0, 3, 0}, false, {1, 1}},
      {"a status of 0x0101", {1, 1}, false, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (TRKINFO& t : trkinfo) t.trkstatus = TRK_PLAY;
    song_changed = false;
    write_file(path("X.MUT"), c.bytes);
    reporter_.reports.clear();
    EXPECT_EQ(load_mute_map(path("X.MUT")), c.loaded);
    for (std::size_t k = 0; k < c.first_statuses.size(); ++k) EXPECT_EQ(trkinfo[k].trkstatus, c.first_statuses[k]);
    EXPECT_EQ(song_changed, c.loaded && !c.bytes.empty());
    EXPECT_EQ(reported(ReportKind::Message, MSG_READ_PROBLEM), !c.loaded);
  }
  // 64 words and more: the rest is not read.
  std::vector<std::uint8_t> long_file(200, 0);
  // Sets the low byte of the first 64 words to 2. The 72 bytes after them stay zero, a status that
  // would get the file refused if it were read.
  for (std::size_t i = 0; i < 128; i += 2) long_file[i] = 2;
  write_file(path("LONG.MUT"), long_file);
  EXPECT_TRUE(load_mute_map(path("LONG.MUT")));
  EXPECT_EQ(trkinfo[63].trkstatus, TRK_MUTE);
}

}  // namespace
}  // namespace orv::test

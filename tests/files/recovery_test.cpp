// Recovery copies: a copy reads back as the song it was taken from, only
// the user reaches it, a damaged one is never loaded, and a failed write
// loses neither the song nor the copy before it.
#include "files/recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "files/checksum.h"
#include "files/filemenu.h"
#include "files/loadfile.h"
#include "song/comments.h"
#include "song/conduct.h"
#include "song/sysex.h"
#include "tests/files/files_fixture.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// Vectors of the reference implementation (libxxhash 0.8).
TEST(Checksum, IsXxh64) {
  std::vector<std::uint8_t> bytes771;
  for (int i = 0; i < 3 * 256; ++i) bytes771.push_back(static_cast<std::uint8_t>(i));
  for (char c : std::string("xyz")) bytes771.push_back(static_cast<std::uint8_t>(c));
  std::vector<std::uint8_t> bytes100;
  for (int i = 0; i < 100; ++i) bytes100.push_back(static_cast<std::uint8_t>(i));
  auto text = [](std::string_view s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
  };
  const struct {
    std::vector<std::uint8_t> bytes;
    std::uint64_t seed, expected;
  } cases[] = {
      {{}, 0, 0xef46db3751d8e999},
      {text("a"), 0, 0xd24ec4f1a98c6e5b},
      {text("abc"), 0, 0x44bc2cf5ad770999},
      {text("Nobody inspects the spammish repetition"), 0, 0xfbcea83c8a378bf1},  // stripes and a tail of 7
      {bytes771, 0, 0xe921a1b45bd779f8},
      {text("abc"), 0x1234567890abcdef, 0x735174907585e19d},
      {bytes100, 7, 0x80653e7e9b887cdd},  // a tail of 4 and 0 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(xxh64(c.bytes, c.seed), c.expected) << c.bytes.size();
}

class RecoveryTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    state_.emplace("XDG_STATE_HOME", path("state"));
  }
  void TearDown() override {
    recovery_writer().remove_copy();
    state_.reset();
    FilesTest::TearDown();
  }

  // A song of several tracks with a system exclusive message, a track name,
  // a tempo change and comments, titled as saved at SONG.SNG.
  void build_song() {
    std::strcpy(trkinfo[0].name, "Melody");
    trkinfo[0].chan = 2;
    load_track(0, {note_on(0, 60), note_off(480, 60), controller(480, 7, 90)}, 1920);
    const std::vector<std::uint8_t> message{0x43, 0x10, 0x4C, 0x00};
    EVENT sysex = make_event(SYSEX, 10);
    sysex.set_sysex_ref(sysex_create(message));
    load_track(3, {sysex, note_on(20, 36), note_off(40, 36)}, 960);
    ASSERT_EQ(conductor_insert(3840, COND_TEMPO, 140), 1);
    std::strcpy(comments_buffer, "Second verse still to come.");
    set_song_file(path("SONG.SNG"), "SONG.SNG");
    song_changed = true;
  }

  // Writes this program's copy of the song as it stands.
  static RecoveryWriter::Outcome write_copy() {
    EXPECT_TRUE(recovery_writer().start());
    recovery_writer().wait();
    auto outcome = recovery_writer().finished();
    EXPECT_TRUE(outcome);
    return outcome.value_or(RecoveryWriter::Outcome{});
  }

  // A copy of the song as a program that is no longer running wrote it.
  std::string write_left_over_copy() {
    RecoverySnapshot s;
    EXPECT_TRUE(take_recovery_snapshot(s));
    s.program.start += 1;  // our process id, but another process's start
    const std::string copy = recovery_copy_path(s);
    EXPECT_TRUE(write_recovery_copy(copy, s).ok());
    return copy;
  }

  static std::vector<std::vector<EVENT>> all_events() {
    std::vector<std::vector<EVENT>> events;
    for (int k = 0; k < MAXTRACKS; ++k) events.push_back(track_events(k));
    return events;
  }

 private:
  std::optional<ScopedEnvironment> state_;
};

// The copy goes to the private directory under the song's name and the
// process id. A copy left by a program that has gone brings the whole song
// back: every event of every track, the system exclusive bytes, the
// conductor, the comments; titled with the song's name and path and
// unsaved, so that Save writes it where it belongs.
TEST_F(RecoveryTest, ACopyReadsBackAsTheSongItWasTakenFrom) {
  build_song();
  const RecoveryWriter::Outcome outcome = write_copy();
  ASSERT_TRUE(outcome.written);
  const std::string copy = path("state/orvanta/recovery/SONG-" + std::to_string(::getpid()) + ".recovery");
  EXPECT_EQ(outcome.copy, copy);
  struct stat st;
  ASSERT_EQ(::stat(path("state/orvanta/recovery").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  recovery_writer().remove_copy();
  EXPECT_FALSE(fs::exists(copy));

  const std::string left = write_left_over_copy();
  const auto events = all_events();
  const auto bytes = song_bytes();
  song_reset();
  comments_clear();
  make_untitled();
  RecoveryCopy read;
  ASSERT_TRUE(recover_song(left, read)) << read.why;
  EXPECT_EQ(all_events(), events);
  EXPECT_EQ(song_bytes(), bytes);
  EXPECT_STREQ(comments_buffer, "Second verse still to come.");
  EXPECT_EQ(current_song_path, path("SONG.SNG"));
  EXPECT_EQ(current_song_name, "SONG.SNG");
  EXPECT_TRUE(song_changed);
  EXPECT_FALSE(read.damaged);
  EXPECT_EQ(read.song_path, path("SONG.SNG"));

  EXPECT_TRUE(file_save());
  EXPECT_EQ(read_file(path("SONG.SNG")), bytes);
  EXPECT_EQ(read_file(path("SONG.TXT")).at(0), 'S');
  EXPECT_TRUE(discard_recovery_copy(left));
  EXPECT_TRUE(fs::is_empty(path("state/orvanta/recovery")));
}

// Save, New and Open of another song remove the copy of the song they
// leave; a merge of a MIDI file keeps the song, and its copy.
TEST_F(RecoveryTest, TheCommandsThatLeaveASongRemoveItsCopy) {
  build_song();
  ASSERT_TRUE(save_song_file(path("OTHER.SNG")));
  const struct {
    const char* name;
    std::function<void()> command;
    bool kept;
  } cases[] = {
      {"Save", [] { EXPECT_TRUE(file_save()); }, false},
      {"New", [] { file_new(); }, false},
      {"Open", [this] { EXPECT_TRUE(open_chosen_song({"OTHER.SNG", path("OTHER.SNG"), true})); }, false},
      {"merge", [] { song_was_replaced(std::nullopt, true); }, true},
  };
  for (const auto& c : cases) {
    set_song_file(path("SONG.SNG"), "SONG.SNG");
    song_changed = true;
    reporter_.answers = {IDNO};
    ASSERT_TRUE(write_copy().written) << c.name;
    const std::string copy = recovery_writer().copy();
    c.command();
    EXPECT_EQ(fs::exists(copy), c.kept) << c.name;
    EXPECT_EQ(recovery_writer().copy().empty(), !c.kept) << c.name;
  }
}

// One copy a song: the same song is not written again, a change is, and a
// song that changes its name moves its copy. Left over are the copies whose
// program has gone, not this program's own.
TEST_F(RecoveryTest, TheCopyFollowsTheSongAndOnlyOthersAreLeftOver) {
  build_song();
  ASSERT_TRUE(write_copy().written);
  const std::string first = recovery_writer().copy();
  EXPECT_FALSE(write_copy().written);
  load_track(1, {note_on(0, 64), note_off(10, 64)}, 480);
  EXPECT_TRUE(write_copy().written);
  set_song_file(path("Lied für dich.sng"), "LIED FÜR DICH.SNG");
  ASSERT_TRUE(write_copy().written);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(fs::path(recovery_writer().copy()).filename(), "Lied_für_dich-" + std::to_string(::getpid()) + ".recovery");
  make_untitled();
  ASSERT_TRUE(write_copy().written);
  EXPECT_EQ(fs::path(recovery_writer().copy()).filename(), "untitled-" + std::to_string(::getpid()) + ".recovery");

  const auto all = list_recovery_copies(WhichCopies::All);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(list_recovery_copies(WhichCopies::LeftOver).empty());
  // One that ran under this process id before a restart: its copy keeps
  // its name, and this program's goes beside it.
  set_song_file(path("SONG.SNG"), "SONG.SNG");
  const std::string left = write_left_over_copy();
  const auto kept = read_file(left);
  ASSERT_TRUE(write_copy().written);
  EXPECT_EQ(fs::path(recovery_writer().copy()).filename(), "SONG-" + std::to_string(::getpid()) + ".2.recovery");
  EXPECT_EQ(read_file(left), kept);
  recovery_writer().remove_copy();
  make_untitled();
  ASSERT_TRUE(write_copy().written);
  const auto left_over = list_recovery_copies(WhichCopies::LeftOver);
  ASSERT_EQ(left_over.size(), 1u);
  EXPECT_EQ(left_over[0].copy, left);
  EXPECT_EQ(left_over[0].song_name, "SONG.SNG");
  EXPECT_EQ(left_over[0].song_path, path("SONG.SNG"));
  EXPECT_FALSE(left_over[0].damaged);
  EXPECT_LE(std::abs(left_over[0].written - std::time(nullptr)), 5);
  EXPECT_EQ(list_recovery_copies(WhichCopies::All).size(), 2u);

  EXPECT_TRUE(program_is_running(this_program()));
  ProgramIdentity other_boot = this_program();
  other_boot.boot = "another-boot";
  EXPECT_FALSE(program_is_running(other_boot));
}

// A copy that is damaged anywhere is listed as damaged and never loaded:
// the song in memory stays exactly as it was.
TEST_F(RecoveryTest, ADamagedCopyIsRefused) {
  build_song();
  const std::string copy = write_left_over_copy();
  const std::vector<std::uint8_t> whole = read_file(copy);
  const std::size_t line = static_cast<std::size_t>(std::find(whole.begin(), whole.end(), '\n') - whole.begin()) + 1;
  using Bytes = std::vector<std::uint8_t>;
  static constexpr std::string_view path_key = " path=/";
  const struct {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* why;
  } cases[] = {
      {"a byte of an event", [&](Bytes& b) { b[line + 13000] ^= 0x01; }, "its checksum does not match"},
      {"a byte of the comments", [](Bytes& b) { b[b.size() - 1] ^= 0x40; }, "its checksum does not match"},
      {"the song's path",
       [](Bytes& b) { *(std::search(b.begin(), b.end(), path_key.begin(), path_key.end()) + 6) ^= 0x01; },
       "its checksum does not match"},
      {"cut short", [](Bytes& b) { b.resize(b.size() - 100); }, "bytes where its journal line gives"},
      {"run long", [](Bytes& b) { b.push_back(0); }, "bytes where its journal line gives"},
      {"no journal line", [](Bytes& b) { b.erase(b.begin(), b.begin() + 10); }, "not one of a recovery copy"},
      {"a journal line without end", [](Bytes& b) { b.assign(20000, 'x'); }, "does not end"},
      {"empty", [](Bytes& b) { b.clear(); }, "does not end"},
  };
  // What the song in memory holds while the damaged copies are tried.
  song_reset();
  load_track(5, {note_on(0, 50), note_off(5, 50)}, 100);
  set_song_file(path("MINE.SNG"), "MINE.SNG");
  const auto mine = song_bytes();
  for (const auto& c : cases) {
    Bytes damaged = whole;
    c.damage(damaged);
    write_file(copy, damaged);
    const auto listed = list_recovery_copies(WhichCopies::LeftOver);
    ASSERT_EQ(listed.size(), 1u) << c.name;
    EXPECT_TRUE(listed[0].damaged) << c.name;
    EXPECT_NE(listed[0].why.find(c.why), std::string::npos) << c.name << ": " << listed[0].why;
    RecoveryCopy read;
    EXPECT_FALSE(recover_song(copy, read)) << c.name;
    EXPECT_TRUE(read.damaged) << c.name;
    EXPECT_EQ(song_bytes(), mine) << c.name;
    EXPECT_EQ(current_song_name, "MINE.SNG") << c.name;
  }

  // Whole as a copy, but what it holds is no song.
  RecoverySnapshot s;
  EXPECT_TRUE(take_recovery_snapshot(s));
  s.program.start += 1;
  s.payload.assign(s.payload.size(), 0);
  ASSERT_TRUE(write_recovery_copy(copy, s).ok());
  RecoveryCopy read;
  EXPECT_FALSE(recover_song(copy, read));
  EXPECT_NE(read.why.find("its song does not read"), std::string::npos) << read.why;
  EXPECT_EQ(song_bytes(), mine);
  EXPECT_TRUE(reporter_.reports.empty());
}

// A link planted at the copy's name is replaced by the copy, and what it
// points at is untouched; a link in place of the recovery directory is not
// used at all. Links and other people's files there are not listed.
TEST_F(RecoveryTest, APlantedLinkIsNotFollowed) {
  build_song();
  const std::vector<std::uint8_t> victim_bytes{'k', 'e', 'e', 'p'};
  write_file(path("victim"), victim_bytes);
  RecoverySnapshot s;
  EXPECT_TRUE(take_recovery_snapshot(s));
  const std::string copy = recovery_copy_path(s);
  fs::create_directories(fs::path(copy).parent_path());
  fs::create_symlink(path("victim"), copy);
  ASSERT_TRUE(write_copy().written);
  EXPECT_EQ(read_file(path("victim")), victim_bytes);
  EXPECT_FALSE(fs::is_symlink(copy));
  EXPECT_TRUE(fs::is_regular_file(copy));
  recovery_writer().remove_copy();

  fs::create_symlink(path("victim"), path("state/orvanta/recovery/planted.recovery"));
  EXPECT_TRUE(list_recovery_copies(WhichCopies::All).empty());
  RecoveryCopy read;
  EXPECT_FALSE(recover_song(path("state/orvanta/recovery/planted.recovery"), read));

  fs::remove_all(path("state/orvanta/recovery"));
  fs::create_directories(path("elsewhere"));
  fs::create_symlink(path("elsewhere"), path("state/orvanta/recovery"));
  const RecoveryWriter::Outcome refused = write_copy();
  EXPECT_FALSE(refused.written);
  EXPECT_EQ(refused.saved.error, ELOOP);
  EXPECT_TRUE(fs::is_empty(path("elsewhere")));
}

// A disk too full for the copy: the write fails, the earlier copy and the
// song in memory stay as they were, no temporary file is left, and the
// next write, once there is room, succeeds. Where no disk of its own can be
// mounted, a file size limit stands in for the full disk.
TEST_F(RecoveryTest, ADiskFullLeavesTheSongAndTheEarlierCopy) {
  build_song();
  fs::create_directories(path("state/orvanta/recovery"));
  auto fill_and_retry = [this]() -> int {
    if (!write_copy().written) return 1;
    const std::string copy = recovery_writer().copy();
    const auto earlier = read_file(copy);
    // About 1.6 MB of notes, more than the room left.
    std::vector<EVENT> many;
    for (ticks_t i = 0; i < 100000; ++i) many.push_back(note_on(i, 60));
    many.push_back(end_marker(100000));
    patinfo[7].events = many;
    const auto song = song_bytes();
    const RecoveryWriter::Outcome failed = write_copy();
    if (failed.written || (failed.saved.error != ENOSPC && failed.saved.error != EFBIG)) return 2;
    if (read_file(copy) != earlier || song_bytes() != song || recovery_writer().copy() != copy) return 3;
    if (std::distance(fs::directory_iterator(path("state/orvanta/recovery")), {}) != 1) return 4;
    patinfo[7].events = {note_on(0, 60), end_marker(10)};
    if (!write_copy().written) return 5;
    recovery_writer().remove_copy();
    return 0;
  };
  int status = on_small_disk(path("state/orvanta/recovery"), 512 * 1024, fill_and_retry);
  if (status == kNoMount) {
    status = in_child([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{512 * 1024, 512 * 1024};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 91;
      return fill_and_retry();
    });
  }
  EXPECT_EQ(status, 0);
}

// What a write cut off by a signal or a kill leaves, a temporary file, is
// cleared away once its program is gone; a running program's stays.
TEST_F(RecoveryTest, TemporariesOfProgramsThatAreGoneAreCleared) {
  fs::create_directories(path("state/orvanta/recovery"));
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string dir = path("state/orvanta/recovery/");
  const std::string stale = dir + ".SONG-" + std::to_string(gone) + ".recovery.Ab12Cd";
  const std::string stale_second = dir + ".SONG-" + std::to_string(gone) + ".2.recovery.Ab12Cd";
  const std::string live = dir + ".SONG-" + std::to_string(::getpid()) + ".recovery.Xy34Zw";
  const std::string other = dir + ".notes.txt.Ab12Cd";
  for (const std::string& name : {stale, stale_second, live, other}) write_file(name, {1, 2, 3});
  list_recovery_copies(WhichCopies::All);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(stale_second));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(other));
}

}  // namespace
}  // namespace orv::test

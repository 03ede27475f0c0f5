// System exclusive text files: the exact text written, the bytes read back,
// damaged files refused with nothing changed, and the verbs' operations on
// the song's events.
#include "files/sysexfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "song/storage.h"
#include "song/sysex.h"
#include "tests/files/files_fixture.h"

namespace orv::test {
namespace {

// The mask keeps the values in 0 to 7F, so the result holds data bytes and no status bytes, and a
// long run wraps: counting(1500, 3) starts at 03, and its byte 125 is (3 + 125) & 7F = 00.
std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t first = 0) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((first + i) & 0x7F);
  return bytes;
}

std::vector<std::uint8_t> as_bytes(const std::string& text) { return {text.begin(), text.end()}; }

class SxdTest : public FilesTest {
 protected:
  // Puts a 0xF0 event with `bytes` at `time` into track 0 and returns its index.
  static std::uint32_t add_sysex(const std::vector<std::uint8_t>& bytes, ticks_t time = 0) {
    // The event carries only a reference to the chain that sysex_create makes, so tests reach the
    // bytes through sysex_bytes(sysex_ref()). The index is looked up by time afterwards because
    // the insertion decides it; callers use a time that no other event in the track has.
    EVENT e = make_event(SYSEX, time);
    e.set_sysex_ref(sysex_create(bytes));
    EXPECT_EQ(insert_event(0, e, 0), 1);
    return find_index_at_time(patinfo[0].begaddr(), patinfo[0].num_events(), time);
  }
  std::vector<std::string> notices() const {
    std::vector<std::string> texts;
    // Only messages with id 0, the ones checked here by their text, are kept. File errors and
    // numbered messages such as 17 are left out and have to be looked for in the reports
    // themselves.
    for (const Report& r : reporter_.reports)
      if (r.kind == ReportKind::Message && r.id == 0) texts.push_back(r.text);
    return texts;
  }
  std::vector<std::string> undo_points;

  void SetUp() override {
    FilesTest::SetUp();
    // The recorder needs its list before it is installed, because save_undo writes through the
    // pointer without checking it for null.
    events_.undo = &undo_points;
    install_song_events(&events_);
  }
  void TearDown() override {
    // The installed pointer leads to a member of this fixture, so it is withdrawn before the
    // fixture goes away.
    install_song_events(nullptr);
    FilesTest::TearDown();
  }

 private:
  // Stands in for the song's event hooks and keeps the undo names in call order, so a test can
  // tell both that a verb saved an undo point and that a refused one did not.
  struct Events : SongEvents {
    std::vector<std::string>* undo = nullptr;
    void save_undo(const char* name) override { undo->push_back(name); }
  } events_;
};

// F0 counts as an item, so the first line has room for 15 bytes and later lines for 16. Each item
// brings its own trailing space and the F7 adds one before itself, hence the two spaces. A break
// is written only once another byte follows: 32 bytes make 33 items, and the last one opens a
// third line.
TEST_F(SxdTest, TheTextHoldsSixteenItemsALineAndNoBreakAtTheEnd) {
  const struct {
    std::size_t bytes;
    std::string text;
  } cases[] = {
      {0, "F0  F7"},
      {1, "F0 00  F7"},
      // F0 and 15 bytes on the first line, the last 5 on the second.
      {20, "F0 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e \r\n0f 10 11 12 13  F7"},
      // 15 + 16 bytes fill two lines exactly; the F7 follows on the second.
      {31, "F0 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e \r\n"
           "0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e  F7"},
      {32, "F0 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e \r\n"
           "0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e \r\n1f  F7"},
  };
  for (const auto& c : cases) EXPECT_EQ(sxd_text(counting(c.bytes)), c.text) << c.bytes;
}

TEST_F(SxdTest, AnExportedFileImportsAsTheSameBytes) {
  // The sizes lie on both sides of a block's 512 bytes, and 1500 splits into 512 + 512 + 476. Size
  // 0 matters too: an empty message still has a chain number other than 0, since 0 is how reading
  // reports failure.
  for (const std::size_t n : {0u, 20u, 511u, 512u, 513u, 1500u}) {
    const std::vector<std::uint8_t> bytes = counting(n, 3);
    const std::uint16_t chain = sysex_create(bytes);
    const std::string file = path("dump.sxd");
    ASSERT_EQ(write_sxd_file(file, chain), 1);
    const std::uint16_t back = read_sxd_file(file);
    ASSERT_NE(back, 0) << n;
    EXPECT_EQ(sysex_bytes(back), bytes) << n;
    // Packed 512 to a block: every block but the last is full.
    for (const SYSEX_BLOCK* b = sysex_block(back); b && b->next; b = sysex_block(b->next))
      EXPECT_EQ(b->count, SYSEX_BLOCK_DATA);
    sysex_free(chain);
    sysex_free(back);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(SxdTest, ReadingTakesOtherProgramsSpellingsAndLeavesOutStatusBytes) {
  const struct {
    std::string text;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"F0 41 10 42 F7", {0x41, 0x10, 0x42}},
      {"f0\n41\t10\n\n42\nf7\n", {0x41, 0x10, 0x42}},
      {"0xF0 0x41 0X7f 0xf7", {0x41, 0x7F}},
      {"  41 7 007F  ", {0x41, 0x07, 0x7F}},  // no F0 at all: every number below 80 is data
      // Status bytes in the middle (another message's F7 F0) are not stored; the chain stays whole.
      {"F0 01 02 F7 F0 03 F7", {0x01, 0x02, 0x03}},
      {"F0 F7", {}},
  };
  // A false result from finish() means nothing was refused. Each text gets a reader of its own,
  // because a reader gathers bytes across calls to feed().
  for (const auto& c : cases) {
    SxdReader reader;
    reader.feed(c.text);
    EXPECT_FALSE(reader.finish()) << c.text;
    EXPECT_EQ(reader.bytes(), c.bytes) << c.text;
  }
  // Pieces may split an item anywhere.
  SxdReader reader;
  // Joined, the pieces read F0 41 10 F7. The end of a piece must not end an item, or 41 would come
  // out as 04 and 01.
  for (const char* piece : {"F0 4", "1 1", "0", " F7"}) reader.feed(piece);
  EXPECT_FALSE(reader.finish());
  EXPECT_EQ(reader.bytes(), (std::vector<std::uint8_t>{0x41, 0x10}));
}

TEST_F(SxdTest, DamagedFilesAreRefusedNamingTheLineAndNothingChanges) {
  // The fourth text shows an overlong number cut to 16 digits in the message. The one with a NUL
  // needs its length of 9 given, as the string would otherwise stop at the NUL; the message shows
  // that character as a question mark.
  const struct {
    std::string text;
    std::string message;  // after "<file>"
  } cases[] = {
      {"F0 41 1G F7", ", line 1: \"1G\" is not a hexadecimal number."},
      {"F0 41\r\n10 42\r\nzz F7", ", line 3: \"zz\" is not a hexadecimal number."},
      {"F0 41 100 F7", ", line 1: 100 is more than FF, the largest byte."},
      {"F0 41 0000000000000000000000000001FF", ", line 1: 0000000000000000... is more than FF, the largest byte."},
      {"F0 0x F7", ", line 1: \"0x\" is not a hexadecimal number."},
      {"F0 -1 F7", ", line 1: \"-1\" is not a hexadecimal number."},
      {std::string("F0 4\0001 F7", 9), ", line 1: \"4?1\" is not a hexadecimal number."},
      {"", "The file holds no system exclusive data."},
      {" \r\n\t ", "The file holds no system exclusive data."},
  };
  // The target event is a valid one, so the import below can fail only because of the file.
  const std::uint32_t index = add_sysex({0x01, 0x02});
  for (const auto& c : cases) {
    reporter_.reports.clear();
    const std::string file = path("bad.sxd");
    write_file(file, as_bytes(c.text));
    EXPECT_EQ(read_sxd_file(file), 0) << c.text;
    EXPECT_EQ(sysex_import_command({0, index, file}), 0);
    // A message that starts with a comma follows the file's path; the others stand alone. It is
    // expected twice, once from the direct read and once from the import command.
    const std::string expected = c.message.front() == ',' ? file + c.message : c.message;
    EXPECT_EQ(notices(), (std::vector<std::string>{expected, expected})) << c.text;
  }
  EXPECT_EQ(sysex_bytes(patinfo[0].events[index].sysex_ref()), (std::vector<std::uint8_t>{0x01, 0x02}));
  EXPECT_TRUE(undo_points.empty());
  // The one block belongs to the event's own chain, so the refused reads kept none.
  EXPECT_EQ(sysex_blocks_in_use(), 1u);
}

TEST_F(SxdTest, MoreBytesThanTheChainsHaveRoomForAreRefused) {
  const std::string file = path("big.sxd");
  // 1025 bytes are 2 * 512 + 1 and so need three blocks, one more than will be left free.
  write_file(file, as_bytes(sxd_text(counting(1025))));
  // Every block but two is taken; the file's three blocks cannot come in.
  const std::uint16_t hog = sysex_create(std::vector<std::uint8_t>((SYSEX_MAX_BLOCKS - 2) * SYSEX_BLOCK_DATA, 1));
  ASSERT_NE(hog, 0);
  EXPECT_EQ(read_sxd_file(file), 0);
  EXPECT_EQ(notices(), std::vector<std::string>{file + " holds more system exclusive data than the song has room for."});
  // The count is back to what the large chain holds: blocks taken before room ran out were given
  // back.
  EXPECT_EQ(sysex_blocks_in_use(), SYSEX_MAX_BLOCKS - 2);
  sysex_free(hog);
}

TEST_F(SxdTest, FilesThatCannotBeOpenedOrWrittenGetTheFileErrorBox) {
  EXPECT_EQ(read_sxd_file(path("missing.sxd")), 0);
  EXPECT_EQ(read_sxd_file(path("")), 0);  // the directory itself
  const std::uint16_t chain = sysex_create(counting(4));
  EXPECT_EQ(write_sxd_file(path("no/such/dir.sxd"), chain), 0);
  sysex_free(chain);
  std::vector<int> errors;
  for (const Report& r : reporter_.reports)
    if (r.kind == ReportKind::FileError) errors.push_back(r.error);
  EXPECT_EQ(errors, (std::vector<int>{ENOENT, EISDIR, ENOENT}));
}

TEST_F(SxdTest, TheVerbsExportImportAndInsertOnSystemExclusiveEventsOnly) {
  // With the message added at 480 the track holds the note on at 0, the note off at 100, the
  // message as event 2 and the end marker as event 3. num_events() counts the marker; the messages
  // to the user do not.
  load_track(0, {note_on(0, 60), note_off(100, 60)}, 1920);
  const std::uint32_t index = add_sysex(counting(20), 480);
  ASSERT_EQ(index, 2u);
  const std::string file = path("verb.sxd");

  ASSERT_EQ(sysex_export_command({0, index, file}), 1);
  EXPECT_EQ(read_file(file), as_bytes(sxd_text(counting(20))));

  // Wrong events fail and write nothing.
  const struct {
    int track;
    std::uint32_t event;
    std::string message;
  } wrong[] = {
      {0, 0, "Event 0 of track 1 is not a system exclusive message."},
      {0, 3, "Track 1 has no event 3: it has 3 besides its end."},  // the end marker
      {0, 0xFFFFFFFF, "Track 1 has no event 4294967295: it has 3 besides its end."},
      {64, 0, "There is no track 65: tracks are 1 to 64."},
      {-1, 0, "There is no track 0: tracks are 1 to 64."},
  };
  for (const auto& w : wrong) {
    reporter_.reports.clear();
    EXPECT_EQ(sysex_export_command({w.track, w.event, path("other.sxd")}), 0);
    EXPECT_EQ(sysex_import_command({w.track, w.event, file}), 0);
    EXPECT_EQ(notices(), (std::vector<std::string>{w.message, w.message}));
  }
  EXPECT_FALSE(std::filesystem::exists(path("other.sxd")));

  write_file(file, as_bytes("F0 7e 7f 09 01 F7"));
  // Cleared because the steps before may have set it; what is seen afterwards comes from the
  // import.
  song_changed = false;
  ASSERT_EQ(sysex_import_command({0, index, file}), 1);
  EXPECT_EQ(sysex_bytes(patinfo[0].events[index].sysex_ref()), (std::vector<std::uint8_t>{0x7E, 0x7F, 0x09, 0x01}));
  EXPECT_TRUE(song_changed);

  // Bar 1, beat 2, tick 0 is time 480, where the imported message already sits. The new event goes
  // in front of it and takes index 2.
  ASSERT_EQ(sysex_insert_command({0, {1, 2, 0}, file}), 1);
  ASSERT_EQ(patinfo[0].num_events(), 5u);
  const EVENT& inserted = patinfo[0].events[2];  // before the other one at 480
  EXPECT_TRUE(inserted.is_sysex());
  EXPECT_EQ(inserted.time, 480u);
  EXPECT_EQ(sysex_bytes(inserted.sysex_ref()), (std::vector<std::uint8_t>{0x7E, 0x7F, 0x09, 0x01}));
  // Just the two verbs that changed the song saved an undo point; the export and the refused calls
  // above added none.
  EXPECT_EQ(undo_points, (std::vector<std::string>{"Edit", "Insert"}));

  // A position outside the bar's meter is refused before the file is read.
  reporter_.reports.clear();
  // Bars and beats count from 1, ticks from 0. Beat 5, bar 0 and tick 480 each lie one step
  // outside; tick 480 of beat 1 is refused although beat 2 begins at that same time.
  EXPECT_EQ(sysex_insert_command({0, {1, 5, 0}, file}), 0);
  EXPECT_EQ(sysex_insert_command({0, {0, 1, 0}, file}), 0);
  EXPECT_EQ(sysex_insert_command({0, {1, 1, 480}, file}), 0);
  EXPECT_TRUE(reported(ReportKind::Message, 17));
  EXPECT_EQ(patinfo[0].num_events(), 5u);
}

}  // namespace
}  // namespace orv::test

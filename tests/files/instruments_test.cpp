// The instrument database file and the assignment of a preset to tracks.
#include "files/instruments.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include "files/configdir.h"
#include "tests/files/files_fixture.h"

namespace orv::test {
namespace {

// The order of the arguments is the order in the file, which the tests on reversal rely on.
std::vector<std::uint8_t> file_of(std::initializer_list<INSTRUMENT> records) {
  MemorySink sink;
  for (const INSTRUMENT& r : records) sink.write_record(r);
  return sink.bytes;
}

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const INSTRUMENT& r : instrument_list) out.emplace_back(r.name);
  return out;
}

class InstrumentsTest : public FilesTest {
 protected:
  void write_database(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // SetUp leaves the configuration directory unmade, so it has to exist before the file can be
    // written.
    std::filesystem::create_directories(path("config/orvanta"));
    write_file(config_file(name), bytes);
  }
};

// Reading turns the file's order round and writing keeps the list's order. A, B, C is therefore
// listed as C, B, A, written that way, and listed as A, B, C after the second read. B stays in the
// middle, which is why its fields are checked at index 1.
TEST_F(InstrumentsTest, ADatabaseReadAndWrittenBackIsReversed) {
  write_database("instrmnt.db", file_of({make_instrument("A", 0, 1, 1, 0), make_instrument("B", 1, 2, 0, 3), make_instrument("C", 0, 0, 5, 0)}));
  ASSERT_TRUE(read_instruments());
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(instrument_list[1].port, 1);
  EXPECT_EQ(instrument_list[1].chan, 2);
  EXPECT_EQ(instrument_list[1].bank, 3);
  ASSERT_TRUE(write_instruments());
  // Emptying the list makes sure the names checked next come from the file just written.
  free_instruments();
  ASSERT_TRUE(read_instrument_file(config_file("instrmnt.db")));
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(InstrumentsTest, RecordsAndPieces) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> names;
  };
  auto bytes_150 = file_of({make_instrument("One", 0, 0, 0, 0), make_instrument("Two", 0, 0, 0, 0)});
  bytes_150.resize(150, 0x55);  // 2 x 71 + 8
  auto unterminated = file_of({make_instrument("", 0, 0, 0, 0)});
  // The name field is the first 21 bytes of a record, 20 characters and a NUL. Filling all of them
  // leaves no terminator, so the reader has to supply one.
  std::memset(unterminated.data(), 'N', 21);
  const std::vector<Case> cases = {
      {"150 bytes: two records, the last 8 bytes ignored", bytes_150, {"Two", "One"}},
      {"a name without its NUL is cut to 20", unterminated, {std::string(20, 'N')}},
      {"empty", {}, {}},
      {"shorter than a record", std::vector<std::uint8_t>(70, 'x'), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    free_instruments();
    write_database("instrmnt.db", c.bytes);
    ASSERT_TRUE(read_instruments());
    EXPECT_EQ(names(), c.names);
  }
}

// The steps share one list and one reporter, so their order matters. The record put in first tells
// a list left alone from one that was cleared.
TEST_F(InstrumentsTest, WhichFilesAreReadAndRefused) {
  // A missing database is no fault and leaves the list as it was.
  instrument_list.push_back(make_instrument("Kept", 0, 0, 0, 0));
  instrument_db = "nowhere.db";
  EXPECT_TRUE(read_instruments());
  EXPECT_EQ(names(), std::vector<std::string>{"Kept"});
  EXPECT_TRUE(reporter_.reports.empty());
  // Without this the later check for an empty list would find the kept record.
  free_instruments();
  // Above 10,000 records: refused unread.
  write_database("huge.db", std::vector<std::uint8_t>(71 * 10001, 'x'));
  // One record above the limit: 10001 records of 71 bytes.
  instrument_db = "huge.db";
  FileRefusal why;
  EXPECT_FALSE(read_instruments(&why));
  EXPECT_TRUE(reported(ReportKind::Message, MSG_READ_PROBLEM));
  EXPECT_EQ(why.what, "the database holds 10001 records, at most 10000 are read");
  EXPECT_TRUE(instrument_list.empty());
  // A directory of that name cannot be read: the file error box.
  std::filesystem::create_directories(config_file("dir.db"));
  // This failure is told by its report kind, FileError, so the Message left by the refused
  // database cannot satisfy the check.
  instrument_db = "dir.db";
  EXPECT_FALSE(read_instruments());
  EXPECT_TRUE(reported(ReportKind::FileError));
  // The program's own copy when the user has none.
  program_files_dir = path("program");
  std::filesystem::create_directories(program_files_dir);
  write_file(program_files_dir + "/instrmnt.db", file_of({make_instrument("Shipped", 0, 0, 0, 0)}));
  // No instrmnt.db was written to the configuration directory in this test, so the lookup has to
  // go on to program_files_dir.
  instrument_db = "instrmnt.db";
  EXPECT_TRUE(read_instruments());
  EXPECT_EQ(names(), std::vector<std::string>{"Shipped"});
}

TEST_F(InstrumentsTest, TheDatabaseFileName) {
  // The dot rule looks at the file's own name, not at a directory.
  ::setenv("XDG_CONFIG_HOME", path("conf.d").c_str(), 1);
  // Directories are dropped first, then .db is added if no dot is left: a/b/piano becomes
  // piano.db, while my.set stays as it is. Dropping them also keeps ../../etc/x.db inside the
  // configuration directory.
  const std::pair<const char*, const char*> cases[] = {
      {"band", "band.db"}, {"band.db", "band.db"}, {"my.set", "my.set"}, {"a/b/piano", "piano.db"},
      {"../../etc/x.db", "x.db"},
  };
  for (const auto& [name, file] : cases) {
    EXPECT_EQ(instrument_file_name(name), file) << name;
    EXPECT_EQ(config_path_to_write(instrument_file_name(name)), path("conf.d/orvanta/") + file) << name;
  }
  // The name is given without its extension and the file is still band.db, 71 bytes for the one
  // record. The test does not make conf.d/orvanta itself, so the write also depends on that
  // directory being created on the way.
  instrument_db = "band";
  instrument_list = {make_instrument("Bass", 1, 2, 3, 4)};
  ASSERT_TRUE(write_instruments());
  EXPECT_EQ(read_file(path("conf.d/orvanta/band.db")).size(), 71u);
}

// A choice counts ports from 1 and a track from 0, so port 2 is stored as 1. The channel is stored
// unchanged. Bank and patch are stored one higher, because 0 in a track means none.
TEST_F(InstrumentsTest, AssigningAnInstrumentSetsTheSelectedTracks) {
  for (int k : {1, 4}) trkinfo[k].selected = 1;
  trkinfo[0].selected = 0;
  InstrumentChoice c;
  c.name = "Fretless";
  c.port = 2;
  c.chan = 3;
  c.bank = 0;    // bank 0 is a value: stored 1
  c.patch = 35;  // stored 36
  // The second argument is the number of outputs, the upper limit for the port.
  ASSERT_EQ(assign_instrument(c, 4), InstrumentField::None);
  for (int k : {1, 4}) {
    EXPECT_STREQ(trkinfo[k].instrument, "Fretless");
    EXPECT_EQ(trkinfo[k].port, 1);
    EXPECT_EQ(trkinfo[k].chan, 3);
    EXPECT_EQ(trkinfo[k].bank, 1);
    EXPECT_EQ(trkinfo[k].patch, 36);
  }
  EXPECT_STREQ(trkinfo[0].instrument, "");
  EXPECT_TRUE(song_changed);

  // Boxes off: none.
  c.chan.reset();
  c.bank.reset();
  c.patch.reset();
  ASSERT_EQ(assign_instrument(c, 4), InstrumentField::None);
  EXPECT_EQ(trkinfo[1].chan, 0);
  EXPECT_EQ(trkinfo[1].bank, 0);
  EXPECT_EQ(trkinfo[1].patch, 0);

  // No name: the instrument goes, the values stay.
  trkinfo[4].chan = 9;
  ASSERT_EQ(assign_instrument(InstrumentChoice{}, 4), InstrumentField::None);
  EXPECT_STREQ(trkinfo[4].instrument, "");
  EXPECT_EQ(trkinfo[4].chan, 9);
}

TEST_F(InstrumentsTest, ValuesOutOfRangeChangeNothing) {
  struct Case {
    const char* what;
    InstrumentChoice choice;
    InstrumentField field;
  };
  // Starts from a choice that is valid with two outputs, so a refusal comes from the change alone.
  const auto with = [](auto change) {
    InstrumentChoice c;
    c.name = "X";
    c.port = 1;
    c.chan = 1;
    c.bank = 0;
    c.patch = 0;
    change(c);
    return c;
  };
  // The valid ranges end at the number of outputs for the port, 16 for the channel and 127 for
  // bank and patch. INT_MIN and INT_MAX require the range check to come before the conversion to
  // stored values: taking one from the first or adding one to the second would overflow.
  const std::vector<Case> cases = {
      {"port 0", with([](auto& c) { c.port = 0; }), InstrumentField::Port},
      {"port above the outputs", with([](auto& c) { c.port = 3; }), InstrumentField::Port},
      {"channel 17", with([](auto& c) { c.chan = 17; }), InstrumentField::Channel},
      {"bank 128", with([](auto& c) { c.bank = 128; }), InstrumentField::Bank},
      {"patch 128", with([](auto& c) { c.patch = 128; }), InstrumentField::Patch},
      {"patch -2", with([](auto& c) { c.patch = -2; }), InstrumentField::Patch},
      {"the lowest port", with([](auto& c) { c.port = INT_MIN; }), InstrumentField::Port},
      {"the highest bank", with([](auto& c) { c.bank = INT_MAX; }), InstrumentField::Bank},
      // The first field out of range is the one named.
      {"channel and patch", with([](auto& c) { c.chan = 40, c.patch = 200; }), InstrumentField::Channel},
      {"largest of each", with([](auto& c) { c.port = 2, c.chan = 16, c.bank = 127, c.patch = 127; }),
       InstrumentField::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh track keeps the name set by an earlier accepted choice from being taken for a change
    // in this round.
    trkinfo[0] = TRKINFO{};
    trkinfo[0].selected = 1;
    song_changed = false;
    EXPECT_EQ(assign_instrument(c.choice, 2), c.field);
    EXPECT_EQ(song_changed, c.field == InstrumentField::None);
    EXPECT_EQ(std::strcmp(trkinfo[0].instrument, "X") == 0, c.field == InstrumentField::None);
  }
}

TEST_F(InstrumentsTest, ARecordsChoiceIsShownAsTheDialogShowsIt) {
  // make_instrument takes port, channel, patch and bank in that order, so PIANO has patch 1 and
  // bank 12 as stored, shown as 0 and 11.
  instrument_list = {make_instrument("PIANO", 2, 0, 1, 12), make_instrument("Piano", 0, 16, 0, 0)};
  // PIANO comes first and matches when case is ignored, yet the exact spelling wins. Its stored
  // zeros for bank and patch come back as no value.
  const auto exact = recorded_choice("Piano");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->port, 1);
  EXPECT_EQ(exact->chan, 16);
  EXPECT_FALSE(exact->bank);
  EXPECT_FALSE(exact->patch);
  // Neither record is spelled this way, so the first match in either case is taken. The choice
  // keeps the spelling asked for, and stored channel 0 comes back as no value.
  const auto any_case = recorded_choice("piano");
  ASSERT_TRUE(any_case);
  EXPECT_EQ(any_case->name, "piano");
  EXPECT_EQ(any_case->port, 3);
  EXPECT_FALSE(any_case->chan);
  EXPECT_EQ(any_case->bank, 11);
  EXPECT_EQ(any_case->patch, 0);
  EXPECT_FALSE(recorded_choice("Organ"));
}

}  // namespace
}  // namespace orv::test

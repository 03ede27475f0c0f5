// The bookmark store and its commands, and the comments.
#include "song/bookmarks.h"

#include <gtest/gtest.h>

#include <string>

#include "files/commentsfile.h"
#include "song/comments.h"
#include "song/conduct.h"
#include "tests/files/files_fixture.h"
#include "tests/song/fixture.h"

namespace orv::test {
namespace {

// Runs the bookmark and comment functions against the song's global state, first through the plain
// calls and then through the commands. The plain calls shorten text that is too long, while the
// commands refuse it, return 0 and leave a report in reporter_. After a refusal the tests look at
// the return value, at the state that must not have moved and at the wording of the notice.
// names() and notices() turn the store and the reports into values that one comparison can check,
// order included.
class BookmarksTest : public SongTest {};

// Puts ";" after each name, so a single string comparison checks how many bookmarks there are,
// their order and where their names were cut.
std::string names() {
  std::string out;
  for (int i = 0; i < num_bookmarks; ++i) out += std::string(bookmark_get(i).name) + ";";
  return out;
}

TEST_F(BookmarksTest, AddGetDelete) {
  EXPECT_EQ(bookmark_add("Intro", 0), 1);
  EXPECT_EQ(bookmark_add("Verse", 1920), 1);
  // The name has 26 bytes and the store keeps 20, so it comes back as "Chorus of a very lon"; the
  // add still counts as a success.
  EXPECT_EQ(bookmark_add("Chorus of a very long song", 3840), 1);
  EXPECT_EQ(names(), "Intro;Verse;Chorus of a very lon;");
  EXPECT_EQ(bookmark_get(1).time, 1920u);

  bookmark_delete(0);
  EXPECT_EQ(names(), "Verse;Chorus of a very lon;");
  // Two bookmarks are left, so neither 5 nor -1 names one; both calls must leave the count at 2.
  bookmark_delete(5);
  bookmark_delete(-1);
  EXPECT_EQ(num_bookmarks, 2);
  // Index 2 is the first one past the end. Reading outside the store gives an empty name at time
  // 0.
  for (int index : {-1, 2, 100}) {
    EXPECT_STREQ(bookmark_get(index).name, "");
    EXPECT_EQ(bookmark_get(index).time, 0u);
  }
}

TEST_F(BookmarksTest, AHundredAtMostAndNoneAfterASongReset) {
  for (int i = 0; i < MAXBOOKMARKS; ++i) ASSERT_EQ(bookmark_add("b", static_cast<ticks_t>(i)), 1);
  EXPECT_EQ(bookmark_add("one too many", 0), 0);
  EXPECT_EQ(num_bookmarks, MAXBOOKMARKS);
  song_reset();
  EXPECT_EQ(num_bookmarks, 0);
  // Reads the array itself: bookmark_get(0) gives an empty name whenever the store is empty, so it
  // could not show that the slot was wiped.
  EXPECT_STREQ(bookmarks[0].name, "");
}

// Keeps the texts of messages with id 0 only. The message about a position out of range has id 17,
// so it is left out here and counted separately.
std::vector<std::string> notices(const ScriptedReporter& r) {
  std::vector<std::string> texts;
  for (const Report& report : r.reports)
    if (report.kind == ReportKind::Message && report.id == 0) texts.push_back(report.text);
  return texts;
}

TEST_F(BookmarksTest, NamesAreCutOnACharacterBoundary) {
  const struct {
    std::string name;
    std::string kept;
  } cases[] = {
      {"12345678901234567890", "12345678901234567890"},
      {"\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4", "\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4"},  // 2-byte letters: 10 fit
      {"x\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac", "x\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac"},  // 1 + 3 x 6 = 19 bytes; a seventh would pass 20
  };
  for (const auto& c : cases) {
    // Empties the store so that each case lands in slot 0, which is the one read below.
    bookmarks_clear();
    ASSERT_EQ(bookmark_add(c.name.c_str(), 0), 1);
    EXPECT_EQ(std::string(bookmarks[0].name), c.kept);
  }
}

TEST_F(BookmarksTest, ListLinesShowNameAndPosition) {
  bookmark_add("Intro", 0);
  // A quarter beat is 480 ticks, so this is bar 12, beat 2, tick 7. The line pads the name to 20
  // columns and prints the bar in three, the beat in two and the tick in three.
  bookmark_add("Coda", bar_start(12) + 480 + 7);
  // Bar 1000 no longer fits the three columns for the bar, so the whole position is shown as
  // eights.
  bookmark_add("Far", bar_start(1000));
  EXPECT_EQ(bookmark_line(0), "Intro               \t  1:01:000");
  EXPECT_EQ(bookmark_line(1), "Coda                \t 12:02:007");
  EXPECT_EQ(bookmark_line(2), "Far                 \t888:88:888");
}

class BookmarkCommandsTest : public FilesTest {};

TEST_F(BookmarkCommandsTest, AddTakesThePositionOrTheSongPositionAndStopsAtAHundred) {
  curtime = 960;
  song_changed = false;
  ASSERT_EQ(bookmark_add_command({"Here", std::nullopt}), 1);
  ASSERT_EQ(bookmark_add_command({"Bar 3", BarBeatTick{3, 2, 5}}), 1);
  EXPECT_TRUE(song_changed);
  EXPECT_EQ(bookmark_get(0).time, 960u);
  // Beat 2 starts 480 ticks into the bar and 5 ticks follow, which gives 485.
  EXPECT_EQ(bookmark_get(1).time, bar_start(3) + 485);
  // Starts at 2 because two bookmarks are already in, so the loop ends with the store exactly
  // full.
  for (int i = 2; i < MAXBOOKMARKS; ++i) ASSERT_EQ(bookmark_add_command({"b", std::nullopt}), 1);
  // The 101st.
  EXPECT_EQ(bookmark_add_command({"one more", std::nullopt}), 0);
  EXPECT_EQ(notices(reporter_), std::vector<std::string>{"The song has 100 bookmarks, as many as it can hold."});
  EXPECT_EQ(num_bookmarks, MAXBOOKMARKS);
}

TEST_F(BookmarkCommandsTest, PositionsAndNamesOutsideTheirLimitsAreRefused) {
  meter_map_insert(5, 3, 8);  // from bar 5 a bar is three eighths
  // Bars run from 1 to 999, and beats and ticks depend on the meter at that bar. Bar 1 has four
  // beats of 480 ticks, so beat 5 and tick 480 fail; bar 5 has three beats of 240, so beat 4 and
  // tick 240 fail.
  const BarBeatTick wrong[] = {{0, 1, 0}, {1000, 1, 0}, {1, 0, 0}, {1, 5, 0}, {1, 1, 480}, {5, 4, 0}, {5, 1, 240}};
  for (const BarBeatTick& at : wrong) EXPECT_EQ(bookmark_add_command({"x", at}), 0) << at.bar << ":" << at.beat;
  // The very last tick of bar 5, and below it the last bar allowed: both limits are inclusive.
  EXPECT_EQ(bookmark_add_command({"x", BarBeatTick{5, 3, 239}}), 1);
  EXPECT_EQ(bookmark_add_command({"x", BarBeatTick{999, 1, 0}}), 1);
  // One byte over the limit. bookmark_add would cut this name, but the command refuses it and adds
  // nothing.
  EXPECT_EQ(bookmark_add_command({"twenty-one characters", std::nullopt}), 0);
  EXPECT_EQ(num_bookmarks, 2);
  int out_of_range = 0;
  // Adds 1 for each matching report; the seven wrong positions must give exactly seven.
  for (const Report& r : reporter_.reports) out_of_range += r.kind == ReportKind::Message && r.id == 17;
  EXPECT_EQ(out_of_range, 7);
  EXPECT_EQ(notices(reporter_),
            std::vector<std::string>{"The bookmark name \"twenty-one characters\" is longer than 20 bytes."});
}

TEST_F(BookmarkCommandsTest, EditMovesTheBookmarkToTheEndAndKeepsWhatIsLeftOut) {
  for (const char* name : {"A", "B", "C"}) bookmark_add(name, 0);
  // An edit takes the bookmark out and appends it, so the indexes after it drop by one: A moves
  // from 0 to 2.
  ASSERT_EQ(bookmark_edit_command({0, std::nullopt, BarBeatTick{2, 1, 0}}), 1);
  EXPECT_EQ(names(), "B;C;A;");
  EXPECT_EQ(bookmark_get(2).time, bar_start(2));
  ASSERT_EQ(bookmark_edit_command({0, std::string("Bee"), std::nullopt}), 1);
  EXPECT_EQ(names(), "C;A;Bee;");
  // Bee keeps time 0 from B, the bookmark it replaces, and not the start of bar 2 from its new
  // neighbour A.
  EXPECT_EQ(bookmark_get(2).time, 0u);
  EXPECT_EQ(bookmark_edit_command({3, std::string("D"), std::nullopt}), 0);
  EXPECT_EQ(bookmark_delete_command({-1}), 0);
  ASSERT_EQ(bookmark_delete_command({1}), 1);
  EXPECT_EQ(names(), "C;Bee;");
  EXPECT_EQ(notices(reporter_), (std::vector<std::string>{"There is no bookmark 3: the song has 3 (counted from 0).",
                                                          "There is no bookmark -1: the song has 3 (counted from 0)."}));
}

TEST_F(BookmarkCommandsTest, GotoReachesTheFirstOfANameOrAnIndex) {
  bookmark_add("Verse", 1920);
  bookmark_add("Chorus", 3840);
  bookmark_add("Verse", 5760);
  // Two bookmarks are called "Verse"; the name finds the one at index 0, and the later one is
  // reached by its index.
  ASSERT_EQ(goto_bookmark_command({std::string("Verse"), std::nullopt}), 1);
  EXPECT_EQ(curtime, 1920u);
  ASSERT_EQ(goto_bookmark_command({std::nullopt, 2}), 1);
  EXPECT_EQ(curtime, 5760u);
  EXPECT_EQ(goto_bookmark_command({std::string("Bridge"), std::nullopt}), 0);
  EXPECT_EQ(goto_bookmark_command({std::nullopt, 3}), 0);
  // Neither failed jump may move the song position.
  EXPECT_EQ(curtime, 5760u);
  EXPECT_EQ(notices(reporter_), (std::vector<std::string>{"There is no bookmark called \"Bridge\".",
                                                          "There is no bookmark 3: the song has 3 (counted from 0)."}));
}

class CommentsTest : public FilesTest {};

TEST_F(CommentsTest, AtMost1024BytesAreKeptEndingOnACharacterBoundary) {
  EXPECT_EQ(comments_set(std::string(1030, 'a')), 1024u);
  EXPECT_EQ(std::string(comments_buffer), std::string(1024, 'a'));
  // A two-byte letter across the limit goes whole.
  EXPECT_EQ(comments_set(std::string(1023, 'a') + "\u00e9b"), 1023u);
  EXPECT_EQ(std::string(comments_buffer), std::string(1023, 'a'));
  EXPECT_EQ(comments_set("short"), 5u);
  EXPECT_EQ(std::string(comments_buffer), "short");
  // The buffer held 1023 letters before. Byte 5 ends "short", so a zero at byte 6 shows that the
  // old text behind it was cleared too.
  EXPECT_EQ(comments_buffer[6], '\0');
}

TEST_F(CommentsTest, TheCommandTakesAFileThatFitsAndRefusesALongerOne) {
  comments_set("old");
  // One byte more than the comments hold. comments_set would cut such a text, whereas the command
  // must keep the old comments and leave song_changed alone.
  write_file(path("long.txt"), std::vector<std::uint8_t>(1025, 'x'));
  song_changed = false;
  EXPECT_EQ(comments_command({path("long.txt")}), 0);
  EXPECT_STREQ(comments_buffer, "old");
  EXPECT_FALSE(song_changed);
  EXPECT_EQ(notices(reporter_), std::vector<std::string>{path("long.txt") + " holds 1025 bytes; the comments hold at most 1024."});
  EXPECT_EQ(comments_command({path("missing.txt")}), 0);
  EXPECT_TRUE(reported(ReportKind::FileError));

  // The head is 24 bytes, as the accented letter takes two, so 1000 dots fill the buffer to its
  // last byte.
  const std::string head = "Take 3\nfor the \u00e9dition\n";
  const std::string text = head + std::string(COMMENTS_SIZE - head.size(), '.');  // exactly 1024 bytes
  write_file(path("notes.txt"), std::vector<std::uint8_t>(text.begin(), text.end()));
  ASSERT_EQ(comments_command({path("notes.txt")}), 1);
  EXPECT_EQ(std::string(comments_buffer), text);
  EXPECT_TRUE(song_changed);
}

}  // namespace
}  // namespace orv::test

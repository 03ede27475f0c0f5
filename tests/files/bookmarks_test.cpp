// The bookmark store.
#include "song/bookmarks.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/song/fixture.h"

namespace orv::test {
namespace {

class BookmarksTest : public SongTest {};

std::string names() {
  std::string out;
  for (int i = 0; i < num_bookmarks; ++i) out += std::string(bookmark_get(i).name) + ";";
  return out;
}

TEST_F(BookmarksTest, AddGetDelete) {
  EXPECT_EQ(bookmark_add("Intro", 0), 1);
  EXPECT_EQ(bookmark_add("Verse", 1920), 1);
  EXPECT_EQ(bookmark_add("Chorus of a very long song", 3840), 1);
  EXPECT_EQ(names(), "Intro;Verse;Chorus of a very lon;");
  EXPECT_EQ(bookmark_get(1).time, 1920u);

  bookmark_delete(0);
  EXPECT_EQ(names(), "Verse;Chorus of a very lon;");
  bookmark_delete(5);
  bookmark_delete(-1);
  EXPECT_EQ(num_bookmarks, 2);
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
  EXPECT_STREQ(bookmarks[0].name, "");
}

}  // namespace
}  // namespace orv::test

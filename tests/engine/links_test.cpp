// The rules of the pattern list a Link track plays.
#include <gtest/gtest.h>

#include "engine/links.h"
#include "tests/engine/engine_fixture.h"

namespace orv::test {
namespace {

class LinksTest : public EngineTest {};

TEST_F(LinksTest, ShowsTheLinksUpToTheFirstZeroAndAnEmptyLine) {
  trkinfo[3].links[1] = 7;
  trkinfo[3].links[3] = 9;  // after the end of the list: not shown
  LinksModel m(3);
  // The 4 is not set above: a fresh track's first link is its own number, counted from 1.
  EXPECT_EQ(m.lines(), (std::vector<std::uint16_t>{4, 7, 0}));
  EXPECT_EQ(m.selected(), 2);
}

TEST_F(LinksTest, AddsBeforeTheSelectionAndRemovesAllButTheEmptyLine) {
  LinksModel m(0);
  // The selection starts on the empty line, so adding there appends.
  EXPECT_EQ(m.add(3), LinksResult::Done);
  EXPECT_EQ(m.add(3), LinksResult::Done);
  EXPECT_EQ(m.lines(), (std::vector<std::uint16_t>{1, 3, 3, 0}));
  m.select(1);
  EXPECT_EQ(m.add(5), LinksResult::Done);
  EXPECT_EQ(m.lines(), (std::vector<std::uint16_t>{1, 5, 3, 3, 0}));
  EXPECT_EQ(m.selected(), 2) << "the line after the new one";
  for (int bad : {0, 65, -1}) EXPECT_EQ(m.add(bad), LinksResult::Beep) << bad;
  EXPECT_EQ(m.remove(), LinksResult::Done);
  EXPECT_EQ(m.lines(), (std::vector<std::uint16_t>{1, 5, 3, 0}));
  m.select(3);
  EXPECT_EQ(m.remove(), LinksResult::Beep);
  EXPECT_EQ(m.lines().size(), 4u);
}

TEST_F(LinksTest, HoldsAtMostSixtyFourLinesWithTheEmptyOne) {
  LinksModel m(0);
  // A fresh list has two lines, its own link and the empty one, so 62 adds succeed before the
  // refusal that ends the loop.
  while (m.add(2) == LinksResult::Done) {
  }
  EXPECT_EQ(m.lines().size(), 64u);
  EXPECT_EQ(m.lines().back(), 0);
  // A file's list of 64 links without an end shows 63 and the empty line.
  for (auto& l : trkinfo[1].links) l = 2;
  EXPECT_EQ(LinksModel(1).lines().size(), 64u);
}

TEST_F(LinksTest, NumbersTheVisibleLinesFromTheTopLine) {
  EXPECT_EQ(LinksModel::line_numbers(0)[0], 1);
  EXPECT_EQ(LinksModel::line_numbers(5)[9], 15);
}

TEST_F(LinksTest, OkStoresTheLinksAndPreparesPlayback) {
  trkinfo[0].links[1] = 9;
  trkinfo[0].links[2] = 9;
  LinksModel m(0);
  // From 1, 9, 9 one 9 is removed, then 3 goes in at the empty line: 1, 9, 3.
  m.select(1);
  ASSERT_EQ(m.remove(), LinksResult::Done);
  m.select(2);
  ASSERT_EQ(m.add(3), LinksResult::Done);
  // Cleared here so that only store() can have set it below.
  song_changed = false;
  m.store();
  EXPECT_EQ(trkinfo[0].links[0], 1);
  EXPECT_EQ(trkinfo[0].links[1], 9);
  EXPECT_EQ(trkinfo[0].links[2], 3);
  EXPECT_EQ(trkinfo[0].links[3], 0);
  EXPECT_TRUE(song_changed);
  // The stream is already rebuilt, once, and not left marked for later.
  EXPECT_FALSE(play_dirty);
  EXPECT_EQ(views.rebuilt, 1);
}

}  // namespace
}  // namespace orv::test

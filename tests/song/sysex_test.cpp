#include "song/sysex.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/song/fixture.h"

namespace orv::test {
namespace {

using SysexTest = SongTest;

std::vector<std::uint8_t> counting_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  return bytes;
}

std::vector<std::uint16_t> block_counts(std::uint16_t ref) {
  std::vector<std::uint16_t> counts;
  for (const SYSEX_BLOCK* b = sysex_block(ref); b; b = sysex_block(b->next))
    counts.push_back(b->count);
  return counts;
}

TEST_F(SysexTest, ChainsFillBlocksOf512Bytes) {
  const struct {
    std::size_t bytes;
    std::vector<std::uint16_t> counts;
  } cases[] = {
      {0, {0}},  // an empty message still has its block
      {1, {1}},
      {511, {511}},
      {512, {512}},
      {513, {512, 1}},
      {1024, {512, 512}},
      {1025, {512, 512, 1}},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes = counting_bytes(c.bytes);
    const std::uint16_t ref = sysex_create(bytes);
    ASSERT_NE(ref, 0) << c.bytes;
    EXPECT_EQ(block_counts(ref), c.counts) << c.bytes;
    EXPECT_EQ(sysex_length(ref), c.bytes);
    EXPECT_EQ(sysex_bytes(ref), bytes) << c.bytes;
    EXPECT_EQ(sysex_blocks_in_use(), c.counts.size());
    sysex_free(ref);
    EXPECT_EQ(sysex_blocks_in_use(), 0u);
  }
}

TEST_F(SysexTest, DuplicateCopiesBlockByBlock) {
  const std::uint16_t original = sysex_create(counting_bytes(1100));
  // A chain whose first block is only partly used, as an edit may leave it.
  sysex_block_mut(original)->count = 100;
  const std::vector<std::uint8_t> original_bytes = sysex_bytes(original);

  const std::uint16_t copy = sysex_duplicate(original);
  ASSERT_NE(copy, 0);
  EXPECT_EQ(block_counts(copy), (std::vector<std::uint16_t>{100, 512, 76}));
  EXPECT_EQ(sysex_bytes(copy), original_bytes);
  EXPECT_EQ(sysex_blocks_in_use(), 6u);

  // The copy shares no block with the original.
  sysex_block_mut(copy)->data[0] = 0xEE;
  EXPECT_EQ(sysex_bytes(original), original_bytes);
  sysex_free(original);
  EXPECT_EQ(sysex_block(original), nullptr);
  EXPECT_EQ(sysex_bytes(copy).size(), 688u);
  sysex_free(copy);

  EXPECT_EQ(sysex_duplicate(0), 0);
  EXPECT_EQ(sysex_duplicate(original), 0);  // freed
  EXPECT_EQ(sysex_blocks_in_use(), 0u);
}

TEST_F(SysexTest, FreedBlocksAreReused) {
  const std::uint16_t a = sysex_create(counting_bytes(600));
  const std::uint16_t b = sysex_create(counting_bytes(10));
  const std::uint16_t a2 = sysex_block(a)->next;
  sysex_free(a);
  EXPECT_EQ(sysex_block(a), nullptr);
  EXPECT_EQ(sysex_block(a2), nullptr);
  EXPECT_EQ(sysex_blocks_in_use(), 1u);
  sysex_free(a);  // freeing again, or freeing 0, does nothing
  sysex_free(0);
  EXPECT_EQ(sysex_blocks_in_use(), 1u);

  // The next chain takes the freed references instead of new ones.
  const std::uint16_t c = sysex_create(counting_bytes(700));
  const std::vector<std::uint16_t> reused = {c, sysex_block(c)->next};
  EXPECT_TRUE((reused == std::vector<std::uint16_t>{a, a2} ||
               reused == std::vector<std::uint16_t>{a2, a}));
  EXPECT_EQ(sysex_bytes(b), counting_bytes(10));
  sysex_free(b);
  sysex_free(c);
}

TEST_F(SysexTest, AChainBeyondTheReferencesTakesNothing) {
  // 65535 references exist; 65536 blocks cannot be had.
  const std::vector<std::uint8_t> huge(65536 * SYSEX_BLOCK_DATA, 1);
  EXPECT_EQ(sysex_create(huge), 0);
  EXPECT_EQ(sysex_blocks_in_use(), 0u);
}

// Editing a chain in place, as the system exclusive editor does.
std::vector<std::uint8_t> read_from(std::uint16_t ref, std::size_t pos, std::size_t n) {
  std::vector<std::uint8_t> out(n);
  out.resize(sysex_read(ref, pos, out));
  return out;
}

TEST_F(SysexTest, WritingPastTheEndGrowsTheMessageOverTheBlocksOwnBytes) {
  const std::uint16_t ref = sysex_create({});
  // The first byte of an empty message makes it 1 byte long.
  ASSERT_TRUE(sysex_set_byte(ref, 0, 0x7E));
  EXPECT_EQ(sysex_bytes(ref), (std::vector<std::uint8_t>{0x7E}));
  // Byte 5 makes it 6 long; bytes 1..4 are what the block held (0 when fresh).
  ASSERT_TRUE(sysex_set_byte(ref, 5, 0x41));
  EXPECT_EQ(sysex_bytes(ref), (std::vector<std::uint8_t>{0x7E, 0, 0, 0, 0, 0x41}));
  // Writing inside the message changes that byte only; bit 7 may be set.
  ASSERT_TRUE(sysex_set_byte(ref, 2, 0x90));
  EXPECT_EQ(sysex_length(ref), 6u);
  EXPECT_EQ(sysex_bytes(ref)[2], 0x90);
  // A block that does not exist takes nothing.
  EXPECT_FALSE(sysex_set_byte(ref, 512, 1));
  EXPECT_EQ(sysex_length(ref), 6u);
  sysex_free(ref);
}

TEST_F(SysexTest, TrimEndsTheMessageBeforeAByteAndReleasesTheLaterBlocks) {
  const std::uint16_t forty = sysex_create(counting_bytes(40));
  // The fourth byte: three are left, and the rest of the block reads 0 when it grows again.
  ASSERT_TRUE(sysex_trim(forty, 3));
  EXPECT_EQ(sysex_bytes(forty), counting_bytes(3));
  ASSERT_TRUE(sysex_set_byte(forty, 5, 9));
  EXPECT_EQ(sysex_bytes(forty), (std::vector<std::uint8_t>{0, 7, 14, 0, 0, 9}));
  // At or past the end nothing changes.
  EXPECT_FALSE(sysex_trim(forty, 6));
  EXPECT_FALSE(sysex_trim(forty, 700));
  EXPECT_EQ(sysex_length(forty), 6u);
  sysex_free(forty);

  const std::uint16_t long_one = sysex_create(counting_bytes(1300));
  ASSERT_TRUE(sysex_trim(long_one, 600));
  EXPECT_EQ(block_counts(long_one), (std::vector<std::uint16_t>{512, 88}));
  EXPECT_EQ(sysex_bytes(long_one), counting_bytes(600));
  EXPECT_EQ(sysex_blocks_in_use(), 2u);
  ASSERT_TRUE(sysex_trim(long_one, 512));  // the second block stays, empty
  EXPECT_EQ(block_counts(long_one), (std::vector<std::uint16_t>{512, 0}));
  ASSERT_TRUE(sysex_trim(long_one, 0));
  EXPECT_EQ(block_counts(long_one), (std::vector<std::uint16_t>{0}));
  EXPECT_EQ(sysex_blocks_in_use(), 1u);
  sysex_free(long_one);
}

TEST_F(SysexTest, ReadingRunsOverBlockBoundariesWithoutGaps) {
  const std::uint16_t ref = sysex_create(counting_bytes(1100));
  const std::vector<std::uint8_t> all = counting_bytes(1100);
  // Rows of 128 from offset 448 cross the first boundary, from 1024 meet the end.
  EXPECT_EQ(read_from(ref, 448, 128), std::vector<std::uint8_t>(all.begin() + 448, all.begin() + 576));
  EXPECT_EQ(read_from(ref, 1024, 128), std::vector<std::uint8_t>(all.begin() + 1024, all.end()));
  EXPECT_TRUE(read_from(ref, 1100, 128).empty());
  EXPECT_TRUE(read_from(ref, 4096, 128).empty());
  sysex_free(ref);
}

TEST_F(SysexTest, RoomIsMadeOnlyPastAFullLastBlock) {
  const std::uint16_t ref = sysex_create(counting_bytes(512));
  ASSERT_TRUE(sysex_make_room(ref, 512));  // nothing shown past the block
  EXPECT_EQ(block_counts(ref), (std::vector<std::uint16_t>{512}));
  ASSERT_TRUE(sysex_make_room(ref, 576));
  EXPECT_EQ(block_counts(ref), (std::vector<std::uint16_t>{512, 0}));
  ASSERT_TRUE(sysex_make_room(ref, 2048));  // the new last block is not full
  EXPECT_EQ(block_counts(ref), (std::vector<std::uint16_t>{512, 0}));
  // Typing continues in the new block.
  ASSERT_TRUE(sysex_set_byte(ref, 513, 5));
  EXPECT_EQ(sysex_length(ref), 514u);
  EXPECT_EQ(sysex_bytes(ref)[512], 0);
  sysex_free(ref);
  EXPECT_FALSE(sysex_make_room(0, 128));
}

}  // namespace
}  // namespace orv::test

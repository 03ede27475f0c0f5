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

}  // namespace
}  // namespace orv::test

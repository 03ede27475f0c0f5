// The read cursor's look ahead: a cursor over later bytes reads them
// without moving the one it comes from, from memory and from a file
// bigger than the cursor's buffer.
#include "platform/file/cursor.h"

#include <gtest/gtest.h>

#include <numeric>

#include "tests/files/files_fixture.h"

namespace orv::test {
namespace {

class CursorTest : public FilesTest {};

std::vector<std::uint8_t> numbered(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// Reads `n` bytes and checks they are the file's from `at`.
void expect_bytes(ReadCursor& in, const std::vector<std::uint8_t>& file, std::size_t at, std::size_t n) {
  std::vector<std::uint8_t> got(n);
  ASSERT_TRUE(in.read(got.data(), n));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), file.begin() + static_cast<std::ptrdiff_t>(at)));
}

TEST_F(CursorTest, AheadReadsLaterBytesAndLeavesTheCursorWhereItIs) {
  const std::vector<std::uint8_t> file = numbered(300000);
  write_file(path("BYTES"), file);
  InputFile opened(path("BYTES"));
  ASSERT_TRUE(opened.is_open());
  ReadCursor from_file(opened.fd(), opened.size());
  ReadCursor from_memory(file);
  for (ReadCursor* in : {&from_file, &from_memory}) {
    SCOPED_TRACE(in == &from_file ? "file" : "memory");
    expect_bytes(*in, file, 0, 10);  // part of a buffer taken, the rest unread
    {
      ReadCursor later = in->ahead(200000);
      EXPECT_EQ(later.remaining(), file.size() - 200010);
      expect_bytes(later, file, 200010, 70000);  // across its own buffers
      ReadCursor near = in->ahead(5);              // still in this cursor's buffer
      expect_bytes(near, file, 15, 100);
      EXPECT_EQ(in->ahead(file.size() - 10).remaining(), 0u);
      ReadCursor beyond = in->ahead(file.size());
      std::uint8_t byte;
      EXPECT_FALSE(beyond.read(byte));
    }
    EXPECT_EQ(in->offset(), 10u);
    expect_bytes(*in, file, 10, 150000);
    expect_bytes(*in, file, 150010, file.size() - 150010);
  }
}

}  // namespace
}  // namespace orv::test

// Expansion of distribution files: what Debian's mscompress wrote comes
// back byte for byte, other files are copied unchanged, damaged files and
// unsafe sources are refused, and a failed copy leaves the old file as it
// was and no temporary file behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/lzexpand/lzexpand.h"
#include "tests/install/fixture.h"

namespace orv::install::test {
namespace {

using namespace orv::lz;

// Drives the lz_* calls on real files in a scratch folder and compares results, error texts and
// folder contents. Most of the work goes through expand(), which opens a source, creates a
// destination inside a folder, copies and closes, and folds the outcome into one Result. The
// Expansion fixture supplies the folders and the compressed input; the last test calls the handle
// functions directly. A negative code is a failure and belongs with the error text read straight
// after the failing step.
struct Result {
  std::int64_t code = 0;  // bytes written, or the LZERROR_* code of the step that failed
  std::string error;
};

// Open, copy and close, as the installer does.
Result expand(const std::string& source, const std::string& dir, const std::string& name) {
  const int in = lz_open_file(source);
  // Braces evaluate from left to right and no other lz_* call comes between, so the text belongs
  // to this failure.
  if (in < 0) return {in, lz_error_text()};
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The folder's descriptor is closed right after this call, so the destination handle has to work
  // without it through the copy and the close.
  const int out = lz_create_file(dir_fd, name);
  ::close(dir_fd);
  if (out < 0) {
    lz_close(in);
    return {out, lz_error_text()};
  }
  // The braced list fixes the order: lz_copy runs first and lz_error_text then reads what it left.
  // Ordinary function arguments would not guarantee that.
  Result r{lz_copy(in, out), lz_error_text()};
  lz_close(in);
  const int closed = lz_close(out);
  // A failing close turns a good copy into a failure, but after a failed copy the first reason is
  // kept.
  if (r.code >= 0 && closed < 0) r = {closed, lz_error_text()};
  return r;
}

std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  // The lowest byte goes first, whatever the machine's byte order: 1000 is 0x3E8 and becomes E8 03
  // 00 00.
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

class Expansion : public ::testing::Test {
 protected:
  Scratch scratch;
  // Built from scratch, so it must stay declared after it; members are initialised in the order of
  // their declaration.
  std::string out_dir = scratch / "out";
  void SetUp() override { ::mkdir(out_dir.c_str(), 0755); }
  // Both the original and its packed form are written beside out_dir, not in it, so the checks on
  // what out_dir holds see just what the copy left. Tests that need the bytes under another name
  // or mode write the returned string themselves.
  std::string packed(const std::string& bytes, const std::string& name = "file") {
    write_file(scratch / name, bytes);
    compress(scratch / name, scratch / (name + ".packed"));
    return read_file(scratch / (name + ".packed"));
  }
};

TEST_F(Expansion, WhatMscompressWroteExpandsByteForByte) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"text", "[Orvanta]\r\nVersion=0.1\r\n"},
      {"repeating", std::string(200000, 'a')},
      {"mixed, several buffers long", sample_bytes(600000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(scratch / "source_", packed(c.bytes));
    const Result r = expand(scratch / "source_", out_dir, "target");
    ASSERT_EQ(r.code, static_cast<std::int64_t>(c.bytes.size())) << r.error;
    EXPECT_EQ(read_file(out_dir + "/target"), c.bytes);
  }
}

TEST_F(Expansion, AHeaderWithALengthOfZeroAndNoDataIsAnEmptyFile) {
  // The literal is split before "A" because A is a hexadecimal digit and would be read as part of
  // the \x33 escape. The length of 10 keeps the zero byte after it; with the four length bytes the
  // header is 14 bytes long.
  write_file(scratch / "source_", std::string("SZDD\x88\xF0\x27\x33" "A\0", 10) + le32(0));
  const Result r = expand(scratch / "source_", out_dir, "target");
  EXPECT_EQ(r.code, 0) << r.error;
  EXPECT_TRUE(exists(out_dir + "/target"));
  EXPECT_EQ(read_file(out_dir + "/target"), "");
}

TEST_F(Expansion, FilesWithoutTheSignatureAreCopiedUnchanged) {
  // The signature is eight bytes long: one case stops after seven of them and the next differs in
  // the eighth, 0x34 for 0x33. The lengths are explicit as in the header above.
  const std::string cases[] = {"", "SZD", "hello", std::string("SZDD\x88\xF0\x27", 7),
                               std::string("SZDD\x88\xF0\x27\x34 not quite", 17), sample_bytes(400000, 7)};
  for (const std::string& bytes : cases) {
    write_file(scratch / "plain.tx_", bytes, 0640);
    const Result r = expand(scratch / "plain.tx_", out_dir, "plain.txt");
    ASSERT_EQ(r.code, static_cast<std::int64_t>(bytes.size())) << r.error;
    EXPECT_EQ(read_file(out_dir + "/plain.txt"), bytes);
  }
}

TEST_F(Expansion, DamagedFilesAreRefusedAndLeaveTheOldFile) {
  const std::string original = sample_bytes(100000, 3);
  const std::string good = packed(original);
  std::string short_header = good;
  // The expanded length is stored in four bytes at offset 10, after the signature, the method byte
  // at offset 8 and one more byte.
  short_header.replace(10, 4, le32(0xFFFFFFF0u));  // claims almost 4 GB
  std::string long_header = good;
  long_header.replace(10, 4, le32(1000));
  std::string other_method = good;
  other_method[8] = 'B';
  struct Case {
    const char* what;
    std::string bytes;
    int code;
    const char* says;
  };
  // The cut to 11 bytes ends inside the length field, with one of its four bytes present. A wrong
  // length is noticed in both directions: data that runs out before it, and data that goes on
  // after it.
  const Case cases[] = {
      {"cut in half", good.substr(0, good.size() / 2), LZERROR_READ, "ends"},
      {"with bytes after its data", good + sample_bytes(5000, 9), LZERROR_READ, "beyond"},
      {"a length far beyond its data", short_header, LZERROR_READ, "ends"},
      {"a length short of its data", long_header, LZERROR_READ, "beyond the 1000 bytes"},
      {"only part of a header", good.substr(0, 11), LZERROR_READ, "header"},
      {"an unknown method", other_method, LZERROR_UNKNOWNALG, "method"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, so that a case that wrongly replaced the file cannot affect the
    // next one.
    write_file(out_dir + "/target", "the old file");
    write_file(scratch / "damaged_", c.bytes);
    const Result r = expand(scratch / "damaged_", out_dir, "target");
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    EXPECT_EQ(read_file(out_dir + "/target"), "the old file");
    EXPECT_EQ(names_in(out_dir), std::vector<std::string>{"target"}) << "no temporary file is left";
  }
}

TEST_F(Expansion, OnlyRegularFilesReachedWithoutALinkAreSources) {
  write_file(scratch / "real", "data");
  ASSERT_EQ(::symlink((scratch / "real").c_str(), (scratch / "link").c_str()), 0);
  // Nobody writes to this fifo, so a plain blocking open for reading would hang here instead of
  // returning LZERROR_BADVALUE.
  ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((scratch / "folder").c_str(), 0755), 0);
  const std::pair<const char*, int> cases[] = {
      {"link", LZERROR_BADVALUE}, {"fifo", LZERROR_BADVALUE}, {"folder", LZERROR_BADVALUE}, {"missing", LZERROR_BADINHANDLE}};
  for (const auto& [name, code] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(expand(scratch / name, out_dir, "target").code, code);
    EXPECT_FALSE(exists(out_dir + "/target"));
  }
}

TEST_F(Expansion, ACopyTakesTheSourcesModeAndTimeAndReplacesALinkWithoutFollowingIt) {
  write_file(scratch / "prog_", packed("#!/bin/sh\necho hi\n", "prog"), 0750);
  // The first entry is the access time, left as it is; the second sets the modification time to a
  // fixed second that a freshly written copy could not have by chance.
  const timespec when[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (scratch / "prog_").c_str(), when, 0), 0);
  write_file(scratch / "outside", "not to be touched");
  ASSERT_EQ(::symlink((scratch / "outside").c_str(), (out_dir + "/prog").c_str()), 0);

  ASSERT_GE(expand(scratch / "prog_", out_dir, "prog").code, 0);
  struct stat st;
  // lstat looks at the name itself; stat would follow a link left in place and report on the file
  // outside.
  ASSERT_EQ(::lstat((out_dir + "/prog").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(read_file(out_dir + "/prog"), "#!/bin/sh\necho hi\n");
  EXPECT_EQ(read_file(scratch / "outside"), "not to be touched");
}

TEST_F(Expansion, AFailedWriteSaysWhyAndLeavesNoPartialFile) {
  write_file(out_dir + "/target", "the old file");
  write_file(scratch / "big_", packed(sample_bytes(300000, 5), "big"));
  Result r;
  {
    // The limit lives for this block alone, so the compressed input is written before it and the
    // checks run after it. 64 * 1024 is 65536 bytes, well short of the 300000 the copy has to
    // write.
    const FileSizeLimit limit(64 * 1024);
    r = expand(scratch / "big_", out_dir, "target");
  }

  EXPECT_EQ(r.code, LZERROR_WRITE);
  EXPECT_EQ(r.error, std::strerror(EFBIG));
  EXPECT_EQ(read_file(out_dir + "/target"), "the old file");
  EXPECT_EQ(names_in(out_dir), std::vector<std::string>{"target"});
}

TEST(ExpansionHandles, WrongHandlesAreRefused) {
  Scratch scratch;
  write_file(scratch / "a", "abc");
  const int in = lz_open_file(scratch / "a");
  ASSERT_GE(in, 0);
  EXPECT_EQ(lz_copy(in, in), LZERROR_BADOUTHANDLE);
  // Neither argument fits its place here; the answer names the source, so that is the handle
  // judged first.
  EXPECT_EQ(lz_copy(12345, in), LZERROR_BADINHANDLE);
  const int dir = ::open(scratch.dir().c_str(), O_RDONLY | O_DIRECTORY);
  const int out = lz_create_file(dir, "b");
  ::close(dir);
  ASSERT_GE(out, 0);
  EXPECT_EQ(lz_copy(in, out), 3);
  EXPECT_EQ(lz_copy(in, out), LZERROR_BADOUTHANDLE) << "a destination takes one copy";
  EXPECT_EQ(lz_close(in), 0);
  EXPECT_EQ(lz_close(out), 0);
  // A closed handle is no longer known, so a second close is refused like a number that was never
  // given out.
  EXPECT_EQ(lz_close(out), LZERROR_BADINHANDLE);
  EXPECT_EQ(read_file(scratch / "b"), "abc");
}

}  // namespace
}  // namespace orv::install::test

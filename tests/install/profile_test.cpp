// The profile writer: entries replaced in place, added at the end of their
// section or in a new section, every other byte of the file kept, and the
// file replaced whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/profile/profile.h"
#include "tests/install/fixture.h"

namespace orv::install::test {
namespace {

// Runs the profile writer on real files and compares them byte for byte with the expected text.
// Each Entry is one set() call; apply() loads a file, makes the calls in order, saves and returns
// what is then on disk. The table of cases fixes where entries go and which line ending they get,
// and the later tests fix what happens to the file itself: missing folders, permission bits, links
// and a path that cannot be used.
struct Entry {
  const char* section;
  const char* key;
  const char* value;
};

std::string apply(const std::string& path, const std::vector<Entry>& entries) {
  profile::Profile p;
  std::string error;
  // A failed load is recorded without ending the test, and the file's final text is still returned
  // for the comparison.
  EXPECT_TRUE(p.load(path, error)) << error;
  for (const Entry& e : entries) p.set(e.section, e.key, e.value);
  EXPECT_TRUE(p.save(error)) << error;
  return read_file(path);
}

TEST(Profile, EntriesGoWhereTheyBelongAndEveryOtherLineStays) {
  struct Case {
    const char* what;
    std::string before;
    std::vector<Entry> entries;
    std::string after;
  };
  // Replacing keeps the line up to and including its "=" and changes the rest: "Load = old" set to
  // "new" becomes "Load =new", with the file's own spelling of the key. Added lines take the
  // ending the file already uses, and "\n" when the file is empty.
  const Case cases[] = {
      {"a value replaced in place, whatever the case of section and key",
       "; settings\n[Windows]\nLoad = old\nrun=\n", {{"windows", "LOAD", "new"}},
       "; settings\n[Windows]\nLoad =new\nrun=\n"},
      {"a new key after the last line of its section, before the blank lines",
       "[a]\nx=1\n\n[b]\ny=2\n", {{"A", "z", "3"}}, "[a]\nx=1\nz=3\n\n[b]\ny=2\n"},
      {"a new key in a section that has none", "[a]\n[b]\n", {{"a", "k", "v"}}, "[a]\nk=v\n[b]\n"},
      {"a new section appended after a blank line", "[a]\nx=1\n", {{"New", "k", "v"}}, "[a]\nx=1\n\n[New]\nk=v\n"},
      {"CR LF endings kept and used", "[a]\r\nx=1\r\n", {{"a", "y", "2"}, {"b", "k", "v"}},
       "[a]\r\nx=1\r\ny=2\r\n\r\n[b]\r\nk=v\r\n"},
      {"CR endings kept and used", "[a]\rx=1\r", {{"a", "x", "2"}, {"a", "y", "3"}}, "[a]\rx=2\ry=3\r"},
      {"a last line without an ending gets one before what follows", "[a]\nx=1", {{"a", "y", "2"}},
       "[a]\nx=1\ny=2\n"},
      {"comments and keys of other sections are not taken for the key",
       "[a]\n;k=commented\n[b]\nk=other\n", {{"a", "k", "v"}}, "[a]\n;k=commented\nk=v\n[b]\nk=other\n"},
      {"the first of two sections of one name is the one used", "[a]\nx=1\n[a]\nx=2\n", {{"a", "x", "9"}},
       "[a]\nx=9\n[a]\nx=2\n"},
      {"entries in order, a later one seeing an earlier one", "", {{"s", "k", "1"}, {"s", "k", "2"}, {"s", "j", "3"}},
       "[s]\nk=2\nj=3\n"},
  };
  Scratch scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = scratch / "WIN.INI";
    write_file(path, c.before);
    EXPECT_EQ(apply(path, c.entries), c.after);
  }
}

TEST(Profile, AMissingFileAndItsFoldersAreCreated) {
  Scratch scratch;
  const std::string path = scratch / "config/install/SYSTEM.INI";
  EXPECT_EQ(apply(path, {{"boot", "shell", "orvanta"}}), "[boot]\nshell=orvanta\n");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
  // 022 the new file is expected to have mode 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(Profile, ASaveKeepsTheModeAndWritesThroughALink) {
  Scratch scratch;
  write_file(scratch / "real.ini", "[a]\nx=1\n", 0600);
  ASSERT_EQ(::symlink((scratch / "real.ini").c_str(), (scratch / "WIN.INI").c_str()), 0);
  apply(scratch / "WIN.INI", {{"a", "x", "2"}});
  struct stat st;
  // lstat shows that the name is still a link; a save that renamed a new file over it would have
  // turned it into a regular file.
  ASSERT_EQ(::lstat((scratch / "WIN.INI").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(scratch / "real.ini"), "[a]\nx=2\n");
  ASSERT_EQ(::stat((scratch / "real.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Two names mean that no temporary file is left; capitals sort before small letters.
  EXPECT_EQ(names_in(scratch.dir()), (std::vector<std::string>{"WIN.INI", "real.ini"}));
}

TEST(Profile, AFileThatCannotBeWrittenSaysWhy) {
  Scratch scratch;
  write_file(scratch / "plain", "a file where the folder should be");
  profile::Profile p;
  std::string error;
  // A missing file loads as an empty profile, but a path leading through a regular file is an
  // error already at load, before anything is saved.
  EXPECT_FALSE(p.load(scratch / "plain/WIN.INI", error));
  // The / operator joins the folder and the text, so the path and the rest of the message are
  // given as one string.
  EXPECT_EQ(error, scratch / "plain/WIN.INI: Not a directory");
  EXPECT_EQ(read_file(scratch / "plain"), "a file where the folder should be");
}

}  // namespace
}  // namespace orv::install::test

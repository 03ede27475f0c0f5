// The installation script: its tables, its reading rules, and the faults
// for which a script is refused whole, each named with its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "install/paths.h"
#include "install/script.h"
#include "tests/install/fixture.h"

namespace orv::install::test {
namespace {

// Feeds script text to parse_script() and checks the tables it fills or the faults it reports.
// This sample holds the reading rules side by side: section and key names in either case, spaces
// around values, surplus fields, an unknown section, a repeated directory number and text after
// [END]. The tests after the first change its line endings, its size or a single line, and
// read_script() is given the same text from a file. The last test covers the path helpers the
// installer uses with these tables.
constexpr const char* kScript =
    "; a distribution\n"
    "[application]\n"
    "  AppName = Test Sequencer  \n"
    "DEFDIR=C:\\TESTSEQ\n"
    "SpaceNeeded=1200K\n"
    "DefPMGroup= TESTSEQ.GRP , Test Group \n"
    "Other=ignored\n"
    "[Disks]\n"
    "1=Program Disk\n"
    "2=Songs Disk\n"
    "[Unknown]\n"
    "9=skipped, as everything up to the next section\n"
    "[Dirs]\n"
    "1=.\n"
    "2=SONGS\n"
    "3=$\n"
    "4=#\\SUB\n"
    "5=SONGS\\OLD/NEW\n"
    "2=SONGS2\n"
    "[Files]\n"
    "ORVANTA.EXE,ORVANTA.EXE,1,1,extra,fields\n"
    "DEMO.SNG , demo.sng , 5 , 2\n"
    "PORTDRV.DLL,PORTDRV.DLL,3\n"
    "[PM Info]\n"
    "ORVANTA.EXE,Orvanta\n"
    "orvanta.exe,Orvanta icon,DEMO.SNG,3\n"
    "[WIN.INI Info]\n"
    "Extensions,sng,orvanta.exe ^.sng,ignored\n"
    "[SYSTEM.INI Info]\n"
    "boot,drivers,portdrv\n"
    "[END]\n"
    "[Files]\n"
    "AFTER.END,AFTER.END,1,1\n";

TEST(Script, ATableForEachSection) {
  Script s;
  std::vector<ScriptFault> faults;
  // faults.front() is evaluated only when the parse fails, since the streamed message is skipped
  // on success; on an empty list it would be invalid.
  ASSERT_TRUE(parse_script(kScript, s, faults)) << faults.front().line << ": " << faults.front().what;
  EXPECT_EQ(s.app_name, "Test Sequencer");
  EXPECT_EQ(s.def_dir, "C:\\TESTSEQ");
  // The number is read up to the "K" of "1200K".
  EXPECT_EQ(s.space_needed, 1200u);
  EXPECT_EQ(s.pm_group_file, "TESTSEQ.GRP");
  EXPECT_EQ(s.pm_group_name, "Test Group");
  ASSERT_EQ(s.disks.size(), 2u);
  EXPECT_EQ(s.disk(2)->label, "Songs Disk");
  EXPECT_EQ(s.disk(7), nullptr);

  // Five numbers but six entries: the repeated 2 is kept in the table, and it is the lookup by
  // number that settles on the later one.
  ASSERT_EQ(s.dirs.size(), 6u);
  EXPECT_EQ(s.dir(2)->path, "SONGS2") << "the entry nearest the end";
  EXPECT_EQ(s.dir(1)->base, Base::Install);
  // "." stands for the base directory itself and adds no parts. A leading "$" or "#" picks another
  // base, and what follows is split at both kinds of slash.
  EXPECT_TRUE(s.dir(1)->parts.empty());
  EXPECT_EQ(s.dir(3)->base, Base::System);
  EXPECT_TRUE(s.dir(3)->parts.empty());
  EXPECT_EQ(s.dir(4)->base, Base::Windows);
  EXPECT_EQ(s.dir(4)->parts, std::vector<std::string>{"SUB"});
  EXPECT_EQ(s.dir(5)->parts, (std::vector<std::string>{"SONGS", "OLD", "NEW"}));

  ASSERT_EQ(s.files.size(), 3u) << "nothing after [End] is read";
  EXPECT_EQ(s.files[1].source, "DEMO.SNG");
  EXPECT_EQ(s.files[1].destination, "demo.sng");
  EXPECT_EQ(s.files[1].dir, 5);
  EXPECT_EQ(s.files[1].disk, 2);
  EXPECT_EQ(s.files[2].disk, 0) << "a missing number is 0";
  // The lookup ignores case and returns the address of the table's own entry, not of a copy.
  EXPECT_EQ(s.file_named("DEMO.sng"), &s.files[1]);
  EXPECT_EQ(s.file_named("NONE"), nullptr);

  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].icon, "");
  EXPECT_EQ(s.items[0].icon_index, 0);
  EXPECT_EQ(s.items[1].icon, "DEMO.SNG");
  EXPECT_EQ(s.items[1].icon_index, 3);
  ASSERT_EQ(s.win_ini.size(), 1u);
  // In "orvanta.exe ^.sng,ignored" the space belongs to the value and the comma closes it.
  EXPECT_EQ(s.win_ini[0].value, "orvanta.exe ^.sng") << "the value ends at a further comma";
  ASSERT_EQ(s.system_ini.size(), 1u);
  EXPECT_EQ(s.system_ini[0].key, "drivers");
}

TEST(Script, LinesEndAtCrLfLfOrCrAndAByteOrderMarkIsSkipped) {
  std::string crlf, cr;
  for (const char c : std::string(kScript)) {
    // Both arms have to be strings here, because one of them adds two characters.
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  // The three bytes EF BB BF are the UTF-8 byte order mark. Left in place they would hide the
  // first character of the first line from the parser.
  for (const std::string& text : {crlf, cr, "\xEF\xBB\xBF" + std::string(kScript)}) {
    Script s;
    std::vector<ScriptFault> faults;
    ASSERT_TRUE(parse_script(text, s, faults));
    EXPECT_EQ(s.app_name, "Test Sequencer");
    EXPECT_EQ(s.files.size(), 3u);
    EXPECT_EQ(s.system_ini.size(), 1u);
  }
}

TEST(Script, TheTextEndsAtAZeroByteAndAScriptWithoutEndIsReadToItsEnd) {
  Script s;
  std::vector<ScriptFault> faults;
  // The length is given because a string built from the pointer alone would stop at the inner zero
  // byte, and the test would then prove nothing. That byte comes after the first 24, so the second
  // AppName lies beyond it.
  const std::string text = std::string("[Application]\nAppName=A\n\0AppName=B\n", 36);
  ASSERT_TRUE(parse_script(text, s, faults));
  EXPECT_EQ(s.app_name, "A");
  ASSERT_TRUE(parse_script("[Disks]\n1=One\n2=Two", s, faults));
  EXPECT_EQ(s.disks.size(), 2u);
}

TEST(Script, TextsShownToTheUserAreCutAtAWholeCharacter) {
  Script s;
  std::vector<ScriptFault> faults;
  // 38 letters then a two-byte letter: 40 bytes, one more than AppName holds.
  ASSERT_TRUE(parse_script("[Application]\nAppName=" + std::string(38, 'a') + "\xC3\xA9\n", s, faults));
  // A plain cut at 39 bytes would keep the first half of the two-byte letter, so the whole letter
  // goes and 38 bytes remain.
  EXPECT_EQ(s.app_name, std::string(38, 'a'));
}

// A script with one faulty line is refused, naming that line.
TEST(Script, EveryFaultIsRefusedWithItsLine) {
  struct Case {
    const char* section;
    std::string line;
    const char* says;
  };
  const std::string long_name(14, 'n');
  // The overlong values of 30, 14, 50, 66 and 80 characters are each one past their limit, as
  // 4294967296 is one past the largest 32-bit number. Unlike an overlong AppName, which is cut,
  // these refuse the script, since a shortened path or file name would mean a different file.
  const Case cases[] = {
      {"[Dirs]", "1=..", "climbs out"},
      {"[Dirs]", "1=A\\..\\..\\ETC", "climbs out"},
      {"[Dirs]", "1=\\ETC", "absolute"},
      {"[Dirs]", "1=/etc", "absolute"},
      {"[Dirs]", "1=C:\\ORVANTA", "drive"},
      {"[Dirs]", "1=$\\..\\..", "climbs out"},
      {"[Dirs]", "1=#C:", "drive"},
      {"[Dirs]", "1=#..", "climbs out"},  // found by the fuzz target
      {"[Dirs]", "1=$..\\..\\X", "climbs out"},
      {"[Dirs]", "1=" + std::string(30, 'd'), "longer than 29"},
      {"[Dirs]", "70000=X", "larger than 65535"},
      {"[Dirs]", "1=", "missing"},
      {"[Files]", "A,../../evil,1,1", "plain file name"},
      {"[Files]", "A,/etc/passwd,1,1", "plain file name"},
      {"[Files]", "A,C:EVIL,1,1", "plain file name"},
      {"[Files]", "A,..,1,1", "plain file name"},
      {"[Files]", "SUB\\A,A,1,1", "plain file name"},
      {"[Files]", "A,SUB/A,1,1", "plain file name"},
      {"[Files]", "A," + long_name + ",1,1", "longer than 13"},
      {"[Files]", std::string(50, 's') + ",A,1,1", "longer than 49"},
      {"[Files]", "A,B,9,1", "not in [Dirs]"},
      {"[Files]", "A,B,1,99999", "larger than 65535"},
      {"[Files]", ",B,1,1", "source name is missing"},
      {"[Files]", "A,,1,1", "destination name is missing"},
      {"[PM Info]", "BIN/ORVANTA,Orvanta", "plain file name"},
      {"[PM Info]", "ORVANTA,Orvanta,..\\ICON", "plain file name"},
      {"[PM Info]", "ORVANTA,Orvanta,ICON,70000", "larger than 65535"},
      {"[Application]", "DefPMGroup=..\\G.GRP,Group", "plain file name"},
      {"[Application]", "DefDir=" + std::string(66, 'd'), "longer than 65"},
      {"[Application]", "SpaceNeeded=4294967296", "larger than 4294967295"},
      {"[WIN.INI Info]", "a]\x01[b,k,v", "control character"},
      {"[WIN.INI Info]", "a],k,v", "\"[\" or \"]\""},
      {"[WIN.INI Info]", "s,k=v,v", "\"=\""},
      {"[WIN.INI Info]", "s,[boot],v", "start with"},
      {"[WIN.INI Info]", "s,;k,v", "start with"},
      {"[SYSTEM.INI Info]", "s,,v", "key is missing"},
      {"[SYSTEM.INI Info]", "s,k,v\tw", "control character"},
      {"[SYSTEM.INI Info]", "s,k," + std::string(80, 'v'), "longer than 79"},
      {"[Disks]", "1=" + std::string(120, 'l'), "longer than 99 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Script s;
    std::vector<ScriptFault> faults;
    const std::string text = "[Dirs]\n1=.\n; the faulty line:\n" + std::string(c.section) + "\n" + c.line + "\n";
    EXPECT_FALSE(parse_script(text, s, faults));
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults[0].line, 5);
    // Only the first fault is compared, so a line may give rise to further ones.
    EXPECT_NE(faults[0].what.find(c.says), std::string::npos) << faults[0].what;
  }
}

TEST(Script, TablesBeyondTheirCapacityAndScriptsBeyondTheirSizeAreRefused) {
  std::string files = "[Dirs]\n1=.\n[Files]\n";
  for (int i = 0; i < 201; ++i) files += "F" + std::to_string(i) + ",F" + std::to_string(i) + ",1,1\n";
  Script s;
  std::vector<ScriptFault> faults;
  EXPECT_FALSE(parse_script(files, s, faults));
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].line, 204);
  EXPECT_EQ(faults[0].what, "more than 200 files");

  // 10240 bytes are read; one more is too many.
  std::string text = "[Application]\nAppName=A\n";
  // The 3 stands for "; " and the final newline. With 24 bytes already there, 10240 - 24 - 3 gives
  // 10213 letters and a text of exactly SCRIPT_SIZE.
  text += "; " + std::string(SCRIPT_SIZE - text.size() - 3, 'c') + "\n";
  ASSERT_EQ(text.size(), SCRIPT_SIZE);
  EXPECT_TRUE(parse_script(text, s, faults));
  EXPECT_FALSE(parse_script(text + ";", s, faults));
  EXPECT_EQ(faults[0].line, 0);
  EXPECT_NE(faults[0].what.find("10240"), std::string::npos);
}

TEST(Script, ReadingAScriptFileTellsAMissingOneFromARefusedOne) {
  Scratch scratch;
  Script s;
  std::vector<ScriptFault> faults;
  EXPECT_EQ(read_script(scratch / "INSTALL.INF", s, faults), ReadResult::NotFound);
  // Semicolons alone would read as one comment line, so the size is the only reason to refuse this
  // file.
  write_file(scratch / "INSTALL.INF", std::string(SCRIPT_SIZE + 5, ';'));
  EXPECT_EQ(read_script(scratch / "INSTALL.INF", s, faults), ReadResult::Refused);
  write_file(scratch / "INSTALL.INF", kScript);
  EXPECT_EQ(read_script(scratch / "INSTALL.INF", s, faults), ReadResult::Ok);
  EXPECT_EQ(s.files.size(), 3u);
}

TEST(Paths, ProposedFullAndCompressedNames) {
  // The drive and the leading backslash are dropped and the rest goes below the home directory:
  // "C:\TESTSEQ" becomes "~/TESTSEQ", and "C:\" leaves just "~". An empty directory stays empty.
  const std::pair<const char*, const char*> proposals[] = {
      {"C:\\TESTSEQ", "~/TESTSEQ"}, {"c:\\A\\B", "~/A/B"}, {"\\TESTSEQ", "~/TESTSEQ"},
      {"C:\\", "~"},                {"SEQ", "~/SEQ"},           {"", ""}};
  for (const auto& [def_dir, proposed] : proposals) EXPECT_EQ(proposed_directory(def_dir), proposed) << def_dir;

  Scratch scratch;
  XdgHome home(scratch);
  EXPECT_EQ(full_path("~/TESTSEQ"), home.home + "/TESTSEQ");
  EXPECT_EQ(full_path("~"), home.home);
  // Dots are resolved in the text itself, as these folders need not exist: "b/.." cancels out, and
  // ".." at the root stays at the root. The trailing slash goes too.
  EXPECT_EQ(full_path("/a/./b/../c/"), "/a/c");
  EXPECT_EQ(full_path("/../x"), "/x");
  EXPECT_EQ(full_path("rel/x"), std::filesystem::current_path().string() + "/rel/x");
  // Folder paths end in a slash so that a file name can be appended directly.
  EXPECT_EQ(folder_path("/a/b"), "/a/b/");
  EXPECT_EQ(user_paths("/src/").windows_dir, home.config + "/install");
  EXPECT_EQ(user_paths("/src/").system_dir, home.config + "/install/SYSTEM");

  // The last character gives way to "_", so "EXE" becomes "EX_" and "A" becomes "_". A name ending
  // in a dot keeps the dot and gets the "_" after it.
  const std::pair<const char*, const char*> packed[] = {
      {"ORVANTA.EXE", "ORVANTA.EX_"}, {"README.", "README._"}, {"orvanta", "orvant_"}, {"A", "_"}};
  for (const auto& [name, expected] : packed) EXPECT_EQ(compressed_name(name), expected);
}

}  // namespace
}  // namespace orv::install::test

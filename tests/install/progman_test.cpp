// The program-group service: the files a group and its items become, as
// desktop-file-validate and an XML parser read them, the quoting of paths
// in Exec lines, replacing an earlier install, and negative answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "install/setup.h"
#include "platform/progman/progman.h"
#include "tests/install/fixture.h"

namespace orv::install::test {
namespace {

using progman::Conversation;
using progman::Places;

// Sends command strings to a Conversation and reads the files it writes. places_in() keeps the
// three output folders inside the test's scratch folder, away from the menus of the user running
// the tests. The written files are judged twice, by outside programs started through run() and by
// searching for exact lines. A Conversation remembers the open group between commands, so
// CreateGroup comes before AddItem, either in an earlier call or earlier in the same string.
Places places_in(const Scratch& s) {
  return Places{s / "data/applications", s / "data/desktop-directories", s / "config/menus/applications-merged"};
}

// The result is the raw status of the shell, which is 0 only when the command succeeded. A tool
// that is not installed gives another value, so the check fails instead of passing unnoticed.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// desktop-file-validate accepts the file: hints are allowed, errors and
// warnings are not.
bool validates(const std::string& path) { return run("desktop-file-validate '" + path + "'") == 0; }
// The path goes in as an argument, not as part of the Python text; a parse error raises an
// exception and so a non-zero exit.
bool well_formed_xml(const std::string& path) {
  return run("python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' '" + path + "'") == 0;
}

TEST(ProgramGroup, AGroupAndItsItemsBecomeValidMenuFiles) {
  Scratch s;
  write_file(s / "app/Orvanta", "#!/bin/sh\n", 0755);
  write_file(s / "app/README.TXT", "read me\n");
  write_file(s / "app/icon.png", "png");
  Conversation c(places_in(s));
  ASSERT_TRUE(c.execute("[CreateGroup(Orvanta & Friends,ORVANTA.GRP)]").positive);
  // The / operator binds tighter than +, so the full path is formed first and then joined into the
  // command.
  ASSERT_TRUE(c.execute("[AddItem(" + s / "app/Orvanta" + ",Orvanta," + s / "app/icon.png" + ",0)]").positive);
  ASSERT_TRUE(c.execute("[AddItem(" + s / "app/README.TXT" + ",Read Me,,0)]").positive);

  // File names come from file names in the commands, in lower case and without their extension:
  // ORVANTA.GRP gives "orvanta", and README.TXT gives "readme" although its title is "Read Me".
  const std::string dir = s / "data/desktop-directories/install-orvanta.directory";
  const std::string menu = s / "config/menus/applications-merged/install-orvanta.menu";
  const std::string program = s / "data/applications/install-orvanta-orvanta.desktop";
  const std::string readme = s / "data/applications/install-orvanta-readme.desktop";
  for (const std::string& f : {dir, program, readme}) EXPECT_TRUE(validates(f)) << read_file(f);
  EXPECT_TRUE(well_formed_xml(menu)) << read_file(menu);
  EXPECT_NE(read_file(dir).find("Name=Orvanta & Friends\n"), std::string::npos);
  // The same group name is written in two ways: "&" is an entity in the XML menu and stands as it
  // is in the .directory file.
  EXPECT_NE(read_file(menu).find("<Name>Orvanta &amp; Friends</Name>"), std::string::npos);
  // The category ties the parts together: the menu selects it and each item's desktop file carries
  // it, so both must use the same spelling.
  EXPECT_NE(read_file(menu).find("<Category>X-install-orvanta</Category>"), std::string::npos);

  const std::string p = read_file(program);
  EXPECT_NE(p.find("Exec=\"" + s / "app/Orvanta" + "\"\n"), std::string::npos) << p;
  EXPECT_NE(p.find("Icon=" + s / "app/icon.png" + "\n"), std::string::npos) << p;
  EXPECT_NE(p.find("Categories=X-install-orvanta;\n"), std::string::npos) << p;
  const std::string r = read_file(readme);
  EXPECT_NE(r.find("Exec=xdg-open \"" + s / "app/README.TXT" + "\"\n"), std::string::npos) << r;
  EXPECT_EQ(r.find("Icon="), std::string::npos) << "a text file is no icon";
}

TEST(ProgramGroup, ExecQuotesWhatTheShellAndTheFormatWouldReadAsTheirOwn) {
  struct Case {
    const char* folder;
    const char* exec;  // the folder as the desktop file's Exec line holds it
  };
  // Two layers of escaping apply. Inside the quoted argument "$", the backquote, the quote and the
  // backslash each get a backslash, and the file format then doubles every backslash. So "$" ends
  // up behind two backslashes, and a single backslash becomes four. A percent sign would start a
  // field code and is doubled instead.
  const Case cases[] = {
      {"my songs", "my songs"},
      {"a$HOME`x`", "a\\\\$HOME\\\\`x\\\\`"},
      {"100%", "100%%"},
      {"back\\slash", "back\\\\\\\\slash"},
      {"q\"uote, (x) [y]", "q\\\\\"uote, (x) [y]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Scratch s;
    const std::string program = s / (std::string(c.folder) + "/prog");
    write_file(program, "#!/bin/sh\n", 0755);
    Conversation conv(places_in(s));
    ASSERT_TRUE(conv.execute("[CreateGroup(G)]").positive);
    // The command's quoting carries the commas, brackets and quotes.
    const progman::Ack ack = conv.execute("[AddItem(" + command_field(program) + ",Program)]");
    // The reason is printed here because the checks below would otherwise fail on a file that was
    // not written.
    ASSERT_TRUE(ack.positive) << ack.reason;
    const std::string desktop = s / "data/applications/install-g-prog.desktop";
    EXPECT_NE(read_file(desktop).find("Exec=\"" + s.dir() + "/" + c.exec + "/prog\"\n"), std::string::npos)
        << read_file(desktop);
    EXPECT_TRUE(validates(desktop)) << read_file(desktop);
  }
}

TEST(ProgramGroup, ANewInstallReplacesTheItemsOfTheOldOne) {
  Scratch s;
  write_file(s / "a", "", 0755);
  write_file(s / "b", "", 0755);
  // This name has the prefix the service uses for group G, so a removal by name pattern alone
  // would take it too.
  write_file(s / "data/applications/install-g-mine.desktop", "[Desktop Entry]\nName=Not ours\n");
  {
    Conversation c(places_in(s));
    // Adding the same program twice must not overwrite the first entry; the second file gets "-2"
    // before its extension.
    ASSERT_TRUE(c.execute("[CreateGroup(G)][AddItem(" + s / "a" + ",A)][AddItem(" + s / "a" + ",A again)]").positive);
  }
  EXPECT_EQ(names_in(s / "data/applications"),
            (std::vector<std::string>{"install-g-a-2.desktop", "install-g-a.desktop", "install-g-mine.desktop"}));
  // A second Conversation stands for a later run of the installer; creating the group again clears
  // the earlier items.
  Conversation c(places_in(s));
  ASSERT_TRUE(c.execute("[CreateGroup(G)][AddItem(" + s / "b" + ",B)]").positive);
  EXPECT_EQ(names_in(s / "data/applications"),
            (std::vector<std::string>{"install-g-b.desktop", "install-g-mine.desktop"}))
      << "only the files this service wrote for the group go";
}

TEST(ProgramGroup, WhatCannotBeCarriedOutIsAnsweredNegatively) {
  Scratch s;
  write_file(s / "data", "a file where the data folder should be");
  // The file in place of the data folder matters to the first case. The others are faults in the
  // command or its order, and each case gets a new Conversation, so AddItem finds no open group.
  const std::pair<std::string, std::string> cases[] = {
      {"[CreateGroup(G)]", "Not a directory"},
      {"[AddItem(/bin/true,True)]", "no group is open"},
      {"[CreateGroup()]", "no name"},
      {"[DeleteGroup(G)]", "unknown command"},
      {"CreateGroup(G)", "must start"},
      {"[CreateGroup(\"G)]", "does not end"},
      {"[CreateGroup(G)", "must end"},
      {"[CreateGroup(a\x01z)]", "not printable"},
  };
  for (const auto& [command, reason] : cases) {
    SCOPED_TRACE(command);
    Conversation c(places_in(s));
    const progman::Ack ack = c.execute(command);
    EXPECT_FALSE(ack.positive);
    EXPECT_NE(ack.reason.find(reason), std::string::npos) << ack.reason;
  }
}

}  // namespace
}  // namespace orv::install::test

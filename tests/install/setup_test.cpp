// The installation's steps with a host that records and answers: the
// directory tree, the copy with its questions, the insert-disk loop,
// cancelling, damaged and unsafe files, the free space, the program group
// and the INI entries.
#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "install/setup.h"
#include "tests/install/fixture.h"

namespace orv::install::test {
namespace {

// Runs the installer's steps against a RecordingHost, which gives queued answers to the dialogs
// and keeps what it was shown. Each test builds a distribution with add(), joins this head with
// its own sections in installer(), and calls run_install() or a single step such as copy_files().
// It then compares the messages, in order, with the files on disk. The head gives four
// directories: the install path, SONGS below it, the system directory, and SUB in the windows
// directory.
constexpr const char* kHead =
    "[Application]\n"
    "AppName=Test Sequencer\n"
    "DefDir=C:\\TESTSEQ\n"
    "DefPMGroup=TESTSEQ.GRP,Test Sequencer\n"
    "[Disks]\n"
    "1=Program Disk\n"
    "2=Songs Disk\n"
    "[Dirs]\n"
    "1=.\n"
    "2=SONGS\n"
    "3=$\n"
    "4=#\\SUB\n";

class Setup : public ::testing::Test {
 protected:
  Scratch scratch;
  // Takes scratch, so it must be declared after it. It must also exist before installer() asks for
  // the user's paths and menu folders, which the tests expect below this scratch home.
  XdgHome xdg{scratch};
  RecordingHost host;
  std::string dist = scratch / "dist";
  std::string target = scratch / "target";

  // A distribution file: its bytes, compressed under its "_" name unless
  // `plain`.
  void add(const std::string& source, const std::string& bytes, bool plain = false, mode_t mode = 0644) {
    // The uncompressed bytes are kept outside dist for later comparison; the installer does not
    // look for them there.
    write_file(scratch / ("originals/" + source), bytes, mode);
    if (plain) write_file(dist + "/" + compressed_name(source), bytes, mode);
    else compress(scratch / ("originals/" + source), dist + "/" + compressed_name(source));
    ::chmod((dist + "/" + compressed_name(source)).c_str(), mode);
  }

  Installer installer(const std::string& rest) {
    Installer in;
    std::vector<ScriptFault> faults;
    EXPECT_TRUE(parse_script(std::string(kHead) + rest, in.script, faults))
        << (faults.empty() ? "" : std::to_string(faults[0].line) + ": " + faults[0].what);
    in.paths = user_paths(dist + "/");
    in.places = progman::default_places();
    // The installer keeps a pointer to the fixture's host. Tests that start over assign a new
    // RecordingHost to the same object, so the pointer stays good and the records begin empty.
    in.host = &host;
    return in;
  }

  // The third field is the directory and the fourth the disk: "DEMO.SNG,demo.sng,2,2" goes into
  // SONGS and comes from the disk labelled "Songs Disk". [PM Info] writes ORVANTA for the file
  // orvanta, as names are matched without regard to case.
  static constexpr const char* kFiles =
      "[Files]\n"
      "orvanta,orvanta,1,1\n"
      "DEMO.SNG,demo.sng,2,2\n"
      "PORTDRV.CFG,PORTDRV.CFG,3,1\n"
      "NOTES.TXT,NOTES.TXT,4,1\n"
      "README.TXT,README.TXT,1,1\n"
      "[PM Info]\n"
      "ORVANTA,Orvanta\n"
      "README.TXT,Read Me\n"
      "[WIN.INI Info]\n"
      "Extensions,sng,orvanta ^.sng\n"
      "[SYSTEM.INI Info]\n"
      "Orvanta,PortDrv,built-in\n";

  void add_all() {
    add("orvanta", sample_bytes(60000, 11), false, 0755);
    add("DEMO.SNG", sample_bytes(3000, 12));
    // Stored uncompressed but under its "_" name PORTDRV.CF_, so the copy has to recognise a
    // packed file by its contents and not by its name.
    add("PORTDRV.CFG", "backend=synth\n", true);
    add("NOTES.TXT", "notes for the notes folder\n");
    add("README.TXT", "read me before starting\n");
  }
};

TEST_F(Setup, AnInstallPutsEveryFileInItsDirectoryAndRegistersIt) {
  add_all();
  // An existing file with CR LF endings shows that the added section follows them, while
  // SYSTEM.INI does not exist yet and is created with plain newlines.
  write_file(xdg.config + "/install/WIN.INI", "[windows]\r\nrun=\r\n");
  Installer in = installer(kFiles);
  host.destinations = {target};
  EXPECT_EQ(run_install(in), Outcome::Installed);

  // The proposal is DefDir turned into a home path; the host answers with target instead, and
  // nothing goes to the proposed folder.
  EXPECT_EQ(host.proposals, std::vector<std::string>{"~/TESTSEQ"});
  EXPECT_EQ(read_file(target + "/orvanta"), read_file(scratch / "originals/orvanta"));
  EXPECT_EQ(read_file(target + "/SONGS/demo.sng"), read_file(scratch / "originals/DEMO.SNG"));
  EXPECT_EQ(read_file(xdg.config + "/install/SYSTEM/PORTDRV.CFG"), "backend=synth\n");
  EXPECT_EQ(read_file(xdg.config + "/install/SUB/NOTES.TXT"), "notes for the notes folder\n");
  struct stat st;
  ASSERT_EQ(::stat((target + "/orvanta").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u) << "the distribution file's permission bits";

  EXPECT_EQ(host.numbers(), std::vector<int>{MSG_INSTALLED});
  EXPECT_EQ(host.steps, (std::vector<std::string>{"Creating destination directory tree...", "Copying files..."}));
  EXPECT_EQ(host.parts_set, (std::vector<int>{5, 5})) << "four directories and the install path; five files";
  // Each phase starts its count at 0 and ends at its number of parts, so the bar is full before
  // the next phase resets it.
  EXPECT_EQ(host.completed_set, (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(host.items.back(), "README.TXT");
  EXPECT_EQ(host.readmes, std::vector<std::string>{target + "/README.TXT"});

  EXPECT_EQ(read_file(xdg.config + "/install/WIN.INI"), "[windows]\r\nrun=\r\n\r\n[Extensions]\r\nsng=orvanta ^.sng\r\n");
  EXPECT_EQ(read_file(xdg.config + "/install/SYSTEM.INI"), "[Orvanta]\nPortDrv=built-in\n");
  // "testseq" comes from the group file TESTSEQ.GRP in DefPMGroup, not from the group's title
  // "Test Sequencer".
  const std::string desktop = read_file(xdg.data + "/applications/install-testseq-orvanta.desktop");
  EXPECT_NE(desktop.find("Exec=\"" + target + "/orvanta\""), std::string::npos) << desktop;
  EXPECT_TRUE(exists(xdg.data + "/applications/install-testseq-readme.desktop"));
  EXPECT_TRUE(exists(xdg.config + "/menus/applications-merged/install-testseq.menu"));
}

TEST_F(Setup, AnExistingFileIsOverwrittenWithoutAskingOnlyWhenItsDayIsEarlier) {
  add("DEMO.SNG", "the new song, as distributed");
  const std::string dest = target + "/demo.sng";
  // Ten days back leaves room on both sides: the destination's times run from twelve days ago to
  // seven days ago, so even the newer one is not in the future.
  const std::time_t source_time = std::time(nullptr) - 10 * 86400;
  const timespec source_times[2] = {{source_time, 0}, {source_time, 0}};
  ::utimensat(AT_FDCWD, (dist + "/DEMO.SN_").c_str(), source_times, 0);
  struct Case {
    const char* what;
    std::time_t dest_time;
    std::deque<Reply> replies;
    bool asked;
    const char* after;
  };
  // Days are compared, not seconds. An equal time counts as the same day and brings the question;
  // two days earlier does not.
  const Case cases[] = {
      {"two days older", source_time - 2 * 86400, {}, false, "the new song, as distributed"},
      {"the same day, kept", source_time, {Reply::No}, true, "the old song, as installed"},
      {"the same day, overwritten", source_time, {Reply::Yes}, true, "the new song, as distributed"},
      {"newer, kept", source_time + 3 * 86400, {Reply::No}, true, "the old song, as installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writing sets the file's time to now, so the wanted time is set after it.
    write_file(dest, "the old song, as installed");
    const timespec dest_times[2] = {{c.dest_time, 0}, {c.dest_time, 0}};
    ::utimensat(AT_FDCWD, dest.c_str(), dest_times, 0);
    host = RecordingHost{};
    host.replies = c.replies;
    Installer in = installer("[Files]\nDEMO.SNG,demo.sng,1,1\n");
    // copy_files() is called without the destination dialog, which would otherwise set the install
    // path.
    in.paths.install_path = target;
    EXPECT_TRUE(copy_files(in));
    EXPECT_EQ(host.numbers(), c.asked ? std::vector<int>{MSG_NEWER} : std::vector<int>{});
    if (c.asked) {
      EXPECT_EQ(host.shown[0].args, std::vector<std::string>{dest});
    }
    EXPECT_EQ(read_file(dest), c.after);
  }
}

TEST_F(Setup, AFileNotFoundAsksForItsDiskUntilFoundOrCancelled) {
  add("DEMO.SNG", "a song of some length");
  const std::string disk2 = scratch / "disk2";
  // The packed file is moved to a second folder, so the distribution no longer has it and the disk
  // question has to come up.
  write_file(disk2 + "/DEMO.SN_", read_file(dist + "/DEMO.SN_"));
  ::unlink((dist + "/DEMO.SN_").c_str());
  Installer in = installer("[Files]\nDEMO.SNG,demo.sng,1,2\n");
  in.paths.install_path = target;
  ::mkdir(target.c_str(), 0755);
  // Cancel, then No to cancelling; a wrong folder; then the right one.
  host.disks = {std::nullopt, scratch / "nowhere", disk2};
  // This answers the question whether to cancel; No leads back to the disk dialog instead of
  // ending the copy.
  host.replies = {Reply::No};
  EXPECT_TRUE(copy_files(in));
  // Three requests for one file: the cancelled one, the folder without the file, and the one that
  // has it.
  EXPECT_EQ(host.disk_labels, (std::vector<std::string>(3, "Songs Disk")));
  EXPECT_EQ(host.numbers(), std::vector<int>{MSG_CANCEL});
  // The folder that worked becomes the source from then on, so later files of that disk are found
  // without asking.
  EXPECT_EQ(in.paths.source_dir, disk2 + "/");
  EXPECT_EQ(read_file(target + "/demo.sng"), "a song of some length");

  // Cancel confirmed: the copy fails.
  host = RecordingHost{};
  // Without this the file would be found in disk2, where the first copy left the source, and no
  // question would come.
  in.paths.source_dir = dist + "/";
  EXPECT_FALSE(copy_files(in));
  EXPECT_EQ(host.numbers(), std::vector<int>{MSG_CANCEL});
}

TEST_F(Setup, ACancelDuringTheTreeLeadsBackToTheDestinationAndDuringTheCopyEndsTheInstall) {
  add_all();
  host.destinations = {target};
  host.cancel_after = 0;  // at the first directory
  Installer in = installer(kFiles);
  EXPECT_EQ(run_install(in), Outcome::Quit);
  // The first answer is target, and the cancel during the tree brings the dialog up again. No
  // second destination is queued, so that ends the run with Quit.
  EXPECT_EQ(host.proposals.size(), 2u) << "asked for the destination again";
  EXPECT_FALSE(exists(target + "/orvanta"));

  host = RecordingHost{};
  host.destinations = {target};
  // The count covers both phases. Four checks are used up by the four directories of kHead, and
  // the fifth belongs to the first file.
  host.cancel_after = 4;  // the four directories' checks pass, the first file's does not
  EXPECT_EQ(run_install(in), Outcome::NotInstalled);
  EXPECT_EQ(host.numbers(), std::vector<int>{MSG_NOT_INSTALLED});
  EXPECT_FALSE(exists(target + "/orvanta"));
  // Settings and menu entries come after the copy, so a cancelled copy leaves neither.
  EXPECT_FALSE(exists(xdg.config + "/install/WIN.INI"));
  EXPECT_FALSE(exists(xdg.data + "/applications"));
}

TEST_F(Setup, ADamagedFileIsTriedOnceMoreThenNamedAndCanBeRetried) {
  add("DEMO.SNG", sample_bytes(50000));
  const std::string packed = read_file(dist + "/DEMO.SN_");
  // The header still gives the full length while the last 100 bytes of data are missing, which
  // shows up only when the expansion reaches the end.
  write_file(dist + "/DEMO.SN_", packed.substr(0, packed.size() - 100));
  Installer in = installer("[Files]\nDEMO.SNG,demo.sng,1,1\n");
  in.paths.install_path = target;
  ::mkdir(target.c_str(), 0755);
  // Retry answers the first damage message and brings the second, Cancel answers that one, and Yes
  // confirms the cancel question.
  host.replies = {Reply::Retry, Reply::Cancel, Reply::Yes};
  EXPECT_FALSE(copy_files(in));
  EXPECT_EQ(host.numbers(), (std::vector<int>{MSG_DAMAGED, MSG_DAMAGED, MSG_CANCEL}));
  EXPECT_EQ(host.shown[0].args[0], dist + "/DEMO.SN_");
  EXPECT_NE(host.shown[0].args[1].find("bytes before the length its header gives"), std::string::npos) << host.shown[0].args[1];
  // The failed attempts leave neither the file nor a temporary one.
  EXPECT_EQ(names_in(target), std::vector<std::string>{});
}

TEST_F(Setup, NothingIsWrittenThroughALinkOrOverTheDistribution) {
  add("DEMO.SNG", "a song of some length");
  write_file(scratch / "outside/keep", "outside");
  ::mkdir(target.c_str(), 0755);
  // The link has the name of directory 2, so files for SONGS would land in the folder outside if
  // it were followed.
  ASSERT_EQ(::symlink((scratch / "outside").c_str(), (target + "/SONGS").c_str()), 0);

  // A link where a directory of the tree should be.
  Installer in = installer("[Files]\nDEMO.SNG,demo.sng,2,1\n");
  in.paths.install_path = target;
  EXPECT_FALSE(create_tree(in));
  EXPECT_EQ(host.numbers(), std::vector<int>{MSG_NO_DIRECTORY});
  EXPECT_EQ(host.shown[0].args, std::vector<std::string>{target + "/SONGS"});
  EXPECT_EQ(names_in(scratch / "outside"), std::vector<std::string>{"keep"});

  // A link where a file goes.
  host = RecordingHost{};
  // The file now goes to directory 1, so the SONGS link is not on its way and the link at the
  // file's own name is what is tested. lz_copy alone would replace such a link; the installer
  // refuses earlier and tells the user.
  ASSERT_EQ(::symlink((scratch / "outside/keep").c_str(), (target + "/demo.sng").c_str()), 0);
  in = installer("[Files]\nDEMO.SNG,demo.sng,1,1\n");
  in.paths.install_path = target;
  EXPECT_FALSE(copy_files(in));
  EXPECT_EQ(host.numbers(), (std::vector<int>{MSG_REFUSED, MSG_CANCEL}));
  EXPECT_EQ(host.shown[0].args, (std::vector<std::string>{target + "/demo.sng", "it is a symbolic link"}));
  EXPECT_EQ(read_file(scratch / "outside/keep"), "outside");

  // The distribution's own file as the destination.
  host = RecordingHost{};
  in = installer("[Files]\nDEMO.SNG,DEMO.SN_,1,1\n");
  in.paths.install_path = dist;
  // The destination name equals the packed name of the source and the install path is dist, so
  // source and destination are the same file.
  EXPECT_FALSE(copy_files(in));
  EXPECT_EQ(host.numbers(), (std::vector<int>{MSG_REFUSED, MSG_CANCEL}));
  EXPECT_EQ(host.shown[0].args[1], "it is one of the distribution's own files");
}

TEST_F(Setup, TooLittleSpaceAsksForAnotherDestination) {
  add_all();
  // A second [Application] section adds to the one in kHead. The value is the largest the parser
  // accepts, in kilobytes about 4 TiB.
  Installer in = installer(std::string("[Application]\nSpaceNeeded=4294967295\n") + kFiles);
  host.destinations = {target};
  EXPECT_EQ(run_install(in), Outcome::Quit);
  ASSERT_EQ(host.numbers(), std::vector<int>{MSG_NO_SPACE});
  EXPECT_EQ(host.shown[0].args[0], target);
  // The free space as the installer measured it; other programs writing to
  // the same disk meanwhile may have moved it a little.
  const long long measured = std::stoll(host.shown[0].args[1]), now = static_cast<long long>(free_kilobytes(target));
  // Both numbers are in kilobytes, so the allowed difference is 256 MB.
  EXPECT_LT(std::llabs(measured - now), 256 * 1024) << measured << " KB then, " << now << " KB now";
  EXPECT_EQ(host.shown[0].args[2], "4294967295");
  EXPECT_EQ(host.proposals.size(), 2u);
  // The space is checked before the tree is made, so a refused destination is left untouched.
  EXPECT_FALSE(exists(target));
}

TEST_F(Setup, TheGroupLeavesOutMissingProgramsAndAFailedGroupStillWritesTheSettings) {
  add("orvanta", "#!/bin/sh\necho orvanta\n", false, 0755);
  add("README.TXT", "read me before starting\n");
  // The title holds parentheses, which would end the AddItem command early if the installer did
  // not quote the field. MISSING has no line in [Files].
  const std::string files =
      "[Files]\norvanta,orvanta,1,1\nREADME.TXT,README.TXT,1,1\n"
      "[PM Info]\nMISSING,Not installed\nORVANTA,Orvanta (the sequencer),README.TXT,2\n"
      "[WIN.INI Info]\nOrvanta,Version,0.1\n";
  Installer in = installer(files);
  host.destinations = {target};
  EXPECT_EQ(run_install(in), Outcome::Installed);
  EXPECT_EQ(host.numbers(), (std::vector<int>{MSG_LEFT_OUT, MSG_INSTALLED}));
  EXPECT_EQ(host.shown[0].args, std::vector<std::string>{"MISSING"});
  const std::string desktop = read_file(xdg.data + "/applications/install-testseq-orvanta.desktop");
  EXPECT_NE(desktop.find("Name=Orvanta (the sequencer)\n"), std::string::npos) << desktop;

  // Nothing writable for the group: 1010, then the settings and the read-me.
  std::filesystem::remove_all(xdg.data);
  // A regular file where the data folder belongs makes every folder below it impossible to create,
  // so CreateGroup is answered negatively.
  write_file(xdg.data, "a file where the data folder should be");
  host = RecordingHost{};
  host.destinations = {target};
  in = installer(files);
  EXPECT_EQ(run_install(in), Outcome::InstalledWithoutGroup);
  // MSG_NO_GROUP takes the place of MSG_INSTALLED. MSG_LEFT_OUT does not come again, as the group
  // fails before its items are reached.
  EXPECT_EQ(host.numbers(), (std::vector<int>{MSG_NEWER, MSG_NEWER, MSG_NO_GROUP}))
      << "the files of the first install are there, of the same day";
  // After two installs the entry is still there once, since the second replaces the value of the
  // first.
  EXPECT_EQ(read_file(xdg.config + "/install/WIN.INI"), "[Orvanta]\nVersion=0.1\n");
  EXPECT_EQ(host.readmes.size(), 1u);
}

TEST_F(Setup, AFullDiskNamesTheFileAndTheReasonAndLeavesNoPartialFile) {
  add("orvanta", sample_bytes(300000, 4), false, 0755);
  ::mkdir(target.c_str(), 0755);
  write_file(target + "/orvanta", "the old program");
  // One second after the epoch is earlier than the source's day, so the file is overwritten
  // without a question and the first message is the failure itself.
  const timespec old_times[2] = {{1, 0}, {1, 0}};
  ::utimensat(AT_FDCWD, (target + "/orvanta").c_str(), old_times, 0);
  Installer in = installer("[Files]\norvanta,orvanta,1,1\n");
  in.paths.install_path = target;
  // Declared outside the block so that the limit is gone before the checks run.
  bool copied;
  {
    const FileSizeLimit limit(100000);
    copied = copy_files(in);
  }

  EXPECT_FALSE(copied);
  ASSERT_EQ(host.numbers(), (std::vector<int>{MSG_NO_DESTINATION, MSG_CANCEL}));
  // The second argument is the system's own text for the error, here the one for a write past the
  // file size limit.
  EXPECT_EQ(host.shown[0].args, (std::vector<std::string>{target + "/orvanta", "File too large"}));
  EXPECT_EQ(read_file(target + "/orvanta"), "the old program");
  EXPECT_EQ(names_in(target), std::vector<std::string>{"orvanta"});
}

TEST(CommandField, FieldsThatWouldShiftTheCommandAreQuoted) {
  // Commas, parentheses, brackets and quotes have a meaning in a command, so they put the field in
  // quotes, and a quote inside is doubled. Spaces alone need none, and an empty field stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"plain name", "plain name"}, {"a,b", "\"a,b\""},         {"f(x)", "\"f(x)\""},
      {"[x]", "\"[x]\""},           {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"", ""}};
  for (const auto& [text, field] : cases) EXPECT_EQ(command_field(text), field);
}

TEST(FormatMessage, EachMarkTakesTheNextArgument) {
  // The arguments are text, so "%luK" just gives way to "12" and the K after it stays. "%%"
  // becomes one percent sign and uses up no argument.
  EXPECT_EQ(format_message("%s has %luK, %s needs %ldK; 100%%", {"/t", "12", "it", "34"}), "/t has 12K, it needs 34K; 100%");
  EXPECT_EQ(format_message("no marks", {"unused"}), "no marks");
  // A mark with no argument left becomes nothing, and a surplus argument, as in the line above, is
  // dropped.
  EXPECT_EQ(format_message("%s and %s", {"one"}), "one and ");
}

}  // namespace
}  // namespace orv::install::test

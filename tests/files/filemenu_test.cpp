// The File commands, driven the way the dialogs will drive them: scripted
// answers to the questions and scripted dialog choices.
#include "files/filemenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/loadfile.h"
#include "song/comments.h"
#include "tests/files/files_fixture.h"

namespace orv::test {
namespace {

class FileMenuTest : public FilesTest {
 protected:
  FileChoice choice(const std::string& name, bool exists = false) const {
    return {name, path(name), exists};
  }
  // A changed song on track 1, titled after `name` in the scratch directory.
  void changed_song(const std::string& name) {
    load_track(0, {note_on(0, 60), note_off(480, 60)}, 1920);
    set_song_file(path(name), name);
    song_changed = true;
  }
  int questions() const {
    return static_cast<int>(std::count_if(reporter_.reports.begin(), reporter_.reports.end(),
                                          [](const Report& r) { return r.kind == ReportKind::Question; }));
  }
};

TEST_F(FileMenuTest, MidiFileNames) {
  const std::pair<const char*, bool> cases[] = {
      {"SONG.MID", true}, {"song.mid", true}, {"x.Midi", true}, {"a.mid.sng", true},
      {"SONG.SNG", false}, {"MIDSONG.SNG", false}, {"/home/me/x.mid/SONG.SNG", false},
  };
  for (const auto& [name, midi] : cases) EXPECT_EQ(is_midi_file_name(name), midi) << name;
}

// The answer to "Save current changes?" decides whether New goes on. A Yes
// whose save does not happen (here: an untitled song whose Save As dialog
// is cancelled) keeps the song.
TEST_F(FileMenuTest, NewAsksToSaveChanges) {
  struct Case {
    const char* name;
    bool changed, titled;
    int answer;
    bool renewed;
  };
  const Case cases[] = {
      {"unchanged: no question", false, true, IDCANCEL, true},
      {"No", true, true, IDNO, true},
      {"Cancel", true, true, IDCANCEL, false},
      {"Yes, saved", true, true, IDYES, true},
      {"Yes, but the save is cancelled", true, false, IDYES, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    changed_song("SONG.SNG");
    if (!c.titled) make_untitled();
    song_changed = c.changed;
    reporter_.reports.clear();
    reporter_.answers = {c.answer};
    host_.replaced = 0;

    file_new();
    EXPECT_EQ(questions(), c.changed ? 1 : 0);
    EXPECT_EQ(host_.replaced, c.renewed ? 1 : 0);
    EXPECT_EQ(song_is_new_and_untitled(), c.renewed);
    if (c.renewed) {
      EXPECT_EQ(host_.title, "Orvanta - (untitled)");
    }
    if (c.answer == IDYES && c.titled) {
      EXPECT_EQ(read_file(path("SONG.SNG")).size(), 13533u + 16);
    }
  }
}

TEST_F(FileMenuTest, OpenLoadsTheChosenSongWithItsComments) {
  changed_song("ORIGINAL.SNG");
  std::strcpy(comments_buffer, "Take 3 is the keeper.");
  ASSERT_TRUE(file_save());
  EXPECT_FALSE(song_changed);

  file_new();
  EXPECT_STREQ(comments_buffer, "");
  host_.replaced = 0;
  host_.choices = {choice("original.sng")};
  write_file(path("original.sng"), read_file(path("ORIGINAL.SNG")));
  write_file(path("original.txt"), read_file(path("ORIGINAL.TXT")));
  ASSERT_TRUE(file_open());
  EXPECT_EQ(host_.dialogs, std::vector<std::string>{"open *.SNG"});
  EXPECT_EQ(host_.title, "Orvanta - ORIGINAL.SNG");
  EXPECT_EQ(current_song_path, path("original.sng"));
  EXPECT_EQ(patinfo[0].num_events(), 3u);
  EXPECT_STREQ(comments_buffer, "Take 3 is the keeper.");
  EXPECT_EQ(host_.replaced, 1);
  EXPECT_FALSE(song_changed);

  // A song without a comments file does not show the last song's comments.
  std::rename(path("original.txt").c_str(), path("other.txt").c_str());
  std::remove(path("ORIGINAL.TXT").c_str());
  ASSERT_TRUE(open_chosen_song(choice("original.sng")));
  EXPECT_STREQ(comments_buffer, "");
}

// The comments file is found whatever the case of its name, the documented
// one first, then the one that keeps the song's base name, then by byte
// order.
TEST_F(FileMenuTest, CommentsAreReadFromANameInEitherCase) {
  struct Case {
    const char* song;
    std::vector<const char*> files;  // each holds its own name
    const char* read;
  };
  const Case cases[] = {
      {"song.sng", {"SONG.TXT"}, "SONG.TXT"},
      {"song.sng", {"song.TXT"}, "song.TXT"},
      {"SONG.SNG", {"song.txt"}, "song.txt"},
      {"song.sng", {"SONG.TXT", "song.TXT", "song.txt"}, "song.txt"},
      {"song.sng", {"SONG.TXT", "song.TXT"}, "song.TXT"},
      {"song.sng", {"Song.Txt", "SONG.TXT"}, "SONG.TXT"},
      {"song.sng", {"song.txt.bak", "songs.txt"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.song << " " << c.files.size());
    const std::string dir = path(std::to_string(&c - cases));
    std::filesystem::create_directory(dir);
    for (const char* name : c.files) write_file(dir + "/" + name, std::vector<std::uint8_t>(name, name + std::strlen(name) + 1));
    set_song_file(dir + "/" + c.song, c.song);
    read_song_comments();
    EXPECT_STREQ(comments_buffer, c.read);
  }
}

TEST_F(FileMenuTest, OpenOfABadFileLeavesANewUntitledSong) {
  changed_song("SONG.SNG");
  song_changed = false;
  // Without the magic it is read as an older song file, which ends early.
  write_file(path("JUNK.SNG"), {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g'});
  EXPECT_FALSE(open_chosen_song(choice("JUNK.SNG")));
  EXPECT_TRUE(reported(ReportKind::Message, MSG_READ_PROBLEM));
  EXPECT_TRUE(song_is_new_and_untitled());
  EXPECT_EQ(host_.replaced, 0);
}

TEST_F(FileMenuTest, SaveAsAsksBeforeReplacingAFile) {
  changed_song("SONG.SNG");
  make_untitled();
  write_file(path("TAKEN.SNG"), {1, 2, 3});
  host_.choices = {choice("taken.sng", true), choice("taken.sng", true)};

  reporter_.answers = {IDNO};
  EXPECT_FALSE(file_save_as());
  EXPECT_EQ(reporter_.reports.back().text, "Replace existing TAKEN.SNG");
  EXPECT_EQ(read_file(path("TAKEN.SNG")), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(current_song_path.empty());

  reporter_.answers = {IDYES};
  EXPECT_TRUE(file_save_as());
  EXPECT_EQ(host_.dialogs[1], "save *.SNG \"Save Song or MIDI File\" ");
  EXPECT_EQ(current_song_path, path("taken.sng"));
  EXPECT_EQ(host_.title, "Orvanta - TAKEN.SNG");
  EXPECT_FALSE(song_changed);
  EXPECT_EQ(read_file(path("taken.sng")).size(), 13533u + 16);
  EXPECT_EQ(read_file(path("taken.txt")).size(), 1024u);
}

// Save As names the file even when the save fails; song_changed says it
// is not saved.
TEST_F(FileMenuTest, AFailedSaveAsKeepsTheSongChanged) {
  changed_song("SONG.SNG");
  const FileChoice nowhere{"X.SNG", path("no-such-dir/X.SNG"), false};
  EXPECT_FALSE(save_as_chosen(nowhere));
  EXPECT_TRUE(song_changed);
  EXPECT_EQ(current_song_path, nowhere.path);
  EXPECT_TRUE(reported(ReportKind::FileError));
}

TEST_F(FileMenuTest, MidiFilesGoToTheMidiImporterAndExporter) {
  changed_song("SONG.MID");
  ASSERT_TRUE(file_save());
  EXPECT_FALSE(song_changed);
  const std::vector<std::uint8_t> bytes = read_file(path("SONG.MID"));
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MThd");

  song_reset();
  ASSERT_TRUE(open_chosen_song(choice("SONG.MID")));
  ASSERT_EQ(patinfo[0].num_events(), 3u);
  EXPECT_TRUE(patinfo[0].begaddr()[0].is_note_on());
  EXPECT_EQ(patinfo[0].begaddr()[1].time, 480u);
  // Save As of a MIDI name offers MIDI files.
  file_save_as();
  EXPECT_EQ(host_.dialogs.back(), "save *.MID \"Save Song or MIDI File\" SONG.MID");
}

// Open of a MIDI file from a named song: what the title, the song path and
// song_changed say afterwards decides where the next Save writes. The old
// song file must never be overwritten by the imported song.
TEST_F(FileMenuTest, OpeningAMidiFileDecidesWhereTheNextSaveWrites) {
  // Format 1: a conductor chunk, one track with a note; `broken` adds a
  // third chunk of an unknown type, which ends the import not loaded.
  auto midi_file = [](bool broken) {
    std::vector<std::uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 1, 0xE0,
                                   'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0,
                                   'M', 'T', 'r', 'k', 0, 0, 0, 13, 0, 0x90, 62, 100,
                                   0x83, 0x60, 0x80, 62, 0, 0, 0xFF, 0x2F, 0,
                                   'J', 'U', 'N', 'K', 0, 0, 0, 0};
    if (!broken) {
      f[11] = 2;
      f.resize(f.size() - 8);
    }
    return f;
  };
  struct Case {
    const char* name;
    bool merge, broken;
    const char* title;  // after the Open
    bool titled_by_midi, untitled, changed;
  };
  const Case cases[] = {
      {"loaded: the song becomes the MIDI file", false, false, "Orvanta - TAKE.MID", true, false, false},
      // What was read changed the new song: closing it asks to save.
      {"not loaded: a new untitled song", false, true, "Orvanta - (untitled)", false, true, true},
      {"merged: the song keeps its own file", true, false, "Orvanta - ORIGINAL.SNG", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    changed_song("ORIGINAL.SNG");
    ASSERT_TRUE(file_save());
    ASSERT_TRUE(open_chosen_song(choice("ORIGINAL.SNG")));
    const std::vector<std::uint8_t> original = read_file(path("ORIGINAL.SNG"));
    write_file(path("take.mid"), midi_file(c.broken));
    midi_import_options.merge = c.merge;
    trkinfo[0].selected = !c.merge;
    trkinfo[1].selected = c.merge;
    host_.replaced = 0;
    host_.dialogs.clear();
    host_.choices = {choice("take.mid")};

    EXPECT_EQ(file_open(), !c.broken);
    EXPECT_EQ(host_.replaced, 1);
    EXPECT_EQ(host_.title, c.title);
    EXPECT_EQ(song_changed, c.changed);
    EXPECT_EQ(current_song_path.empty(), c.untitled);
    if (c.titled_by_midi) {
      EXPECT_EQ(current_song_path, path("take.mid"));
    }
    // The imported note: on track 1, or beside the song's own on the
    // selected track 2 when merged.
    const int imported = c.merge ? 1 : 0;
    ASSERT_EQ(patinfo[imported].num_events(), 3u);
    EXPECT_EQ(patinfo[imported].begaddr()[0].data1, 62);
    EXPECT_EQ(patinfo[0].begaddr()[0].data1, c.merge ? 60 : 62);

    // A Save after the Open: to the MIDI file, to a name the user is asked
    // for, or to the song's own file with the merged events.
    song_changed = true;
    file_save();
    EXPECT_EQ(host_.dialogs.back(), c.untitled ? "save *.SNG \"Save Song or MIDI File\" " : "open *.SNG");
    EXPECT_EQ(read_file(path("ORIGINAL.SNG")) == original, !c.merge);
    EXPECT_EQ(read_file(path("take.mid")) == midi_file(c.broken), !c.titled_by_midi);
  }
  midi_import_options = {};
}

TEST_F(FileMenuTest, StartUpOpensTheFileNamedOnTheCommandLine) {
  changed_song("START.SNG");
  std::strcpy(comments_buffer, "from the start");
  ASSERT_TRUE(save_song_file(path("start.song")));
  song_reset();
  comments_clear();
  make_untitled();

  EXPECT_FALSE(open_startup_file(""));
  EXPECT_FALSE(open_startup_file(path("absent.sng")));
  EXPECT_TRUE(reporter_.reports.empty());

  const std::string argument = path("sub/../start.song");
  std::filesystem::create_directory(path("sub"));
  ASSERT_TRUE(open_startup_file(argument));
  EXPECT_EQ(host_.title, "Orvanta - " + argument);
  EXPECT_EQ(current_song_path, path("start.song"));
  EXPECT_EQ(patinfo[0].num_events(), 3u);
  EXPECT_STREQ(comments_buffer, "from the start");
}

// A MIDI file named at start goes to the MIDI importer, as File Open takes
// it; what a file is comes from its first bytes, and from its name only
// when they tell neither. A file that cannot be read gets its reader's
// message and leaves a new song.
TEST_F(FileMenuTest, StartUpTakesMidiAndSongFilesByTheirFirstBytes) {
  changed_song("START.SNG");
  ASSERT_TRUE(host_.export_midi_file(path("source.mid")));
  ASSERT_TRUE(save_song_file(path("source.sng")));
  const std::vector<std::uint8_t> midi = read_file(path("source.mid"));
  const std::vector<std::uint8_t> song = read_file(path("source.sng"));
  const std::vector<std::uint8_t> junk = {'j', 'u', 'n', 'k', 0, 0, 0, 0};

  enum Outcome { Imported, Loaded, NotMidi, NotSong };
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
    Outcome outcome;
  };
  const Case cases[] = {
      {"tune.mid", midi, Imported},   {"TUNE.MID", midi, Imported},   {"tune.sng", midi, Imported},
      {"song.sng", song, Loaded},     {"song.mid", song, Loaded},     {"broken.mid", junk, NotMidi},
      {"broken.sng", junk, NotSong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path(c.name), c.bytes);
    song_reset();
    make_untitled();
    song_changed = false;
    reporter_.reports.clear();

    const bool opened = open_startup_file(path(c.name));
    EXPECT_EQ(opened, c.outcome == Imported || c.outcome == Loaded);
    EXPECT_EQ(reported(ReportKind::Message, MSG_NOT_A_MIDI_FILE), c.outcome == NotMidi);
    // Without the "WC" magic the older reader takes the file; eight bytes
    // end inside its header.
    EXPECT_EQ(reported(ReportKind::Message, MSG_READ_PROBLEM), c.outcome == NotSong);
    if (opened) {
      EXPECT_EQ(patinfo[0].num_events(), 3u);
      EXPECT_EQ(patinfo[0].begaddr()[1].time, 480u);
      // Imported or loaded, the song is the file's, as after File Open.
      EXPECT_FALSE(song_changed);
      EXPECT_EQ(current_song_path, path(c.name));
    } else {
      EXPECT_TRUE(song_is_new_and_untitled());
    }
  }
}

}  // namespace
}  // namespace orv::test

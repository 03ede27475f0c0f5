// A take the song could not hold, kept as a MIDI file: where it goes, under
// which name, and that it reads back into the song whole.
#include "files/takefile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "files/midifile.h"
#include "tests/files/files_fixture.h"

namespace orv::test {
namespace {

class TakeFileTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    state_.emplace("XDG_STATE_HOME", path("state"));
    for (int part = 0; part < 2; ++part) {
      TrackImage t;
      t.settings = trkinfo[0];
      t.settings.chan = 3;
      std::strcpy(t.settings.name, part ? "Piano (2)" : "Piano");
      for (ticks_t i = 0; i < 100; ++i) {
        t.events.push_back(note_on(part * 1000 + i * 10, 60));
        t.events.push_back(note_off(part * 1000 + i * 10 + 5, 60));
      }
      t.events.push_back(end_marker(1920));
      take.push_back(t);
    }
  }
  void TearDown() override {
    state_.reset();
    FilesTest::TearDown();
  }
  std::vector<TrackImage> take;

 private:
  std::optional<ScopedEnvironment> state_;
};

TEST_F(TakeFileTest, TakesGoBesideTheSongUnderTheFirstFreeName) {
  EXPECT_EQ(save_take_file(path("SONG.SNG"), take), path("SONG-take1.MID"));
  EXPECT_EQ(save_take_file(path("SONG.SNG"), take), path("SONG-take2.MID"));
  EXPECT_EQ(save_take_file(path("song.sng"), take), path("song-take1.mid"));
  EXPECT_TRUE(reporter_.reports.empty());

  // The file reads back as the take's tracks, channel and names included.
  ASSERT_EQ(import_midi_file(path("SONG-take1.MID"), {}), MidiImport::Loaded);
  for (int k = 0; k < 2; ++k) {
    std::vector<EVENT> events = track_events(k);
    events.pop_back();
    // As channel 3 plays it, after the pan a track with a channel sends.
    std::vector<EVENT> expected = {controller(0, 10, 64, 2)};
    for (EVENT e : take[static_cast<std::size_t>(k)].events) {
      if (e.is_end()) break;
      e.status = static_cast<std::uint8_t>(e.kind() | 2);
      expected.push_back(e);
    }
    EXPECT_EQ(events, expected);
    EXPECT_STREQ(trkinfo[k].name, take[static_cast<std::size_t>(k)].settings.name);
  }
}

TEST_F(TakeFileTest, AnUntitledSongOrAFolderThatTakesNoFileUsesTheStateDirectory) {
  EXPECT_EQ(save_take_file("", take), path("state/orvanta/untitled-take1.MID"));
  struct stat st;
  ASSERT_EQ(::stat(path("state/orvanta").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(save_take_file(path("gone/SONG.SNG"), take), path("state/orvanta/SONG-take1.MID"));
  EXPECT_TRUE(reporter_.reports.empty());

  // Where neither takes a file, the last refusal is said.
  ::setenv("XDG_STATE_HOME", path("SONG-take1.MID/x").c_str(), 1);
  write_file(path("SONG-take1.MID"), {1});
  EXPECT_EQ(save_take_file(path("gone/SONG.SNG"), take), "");
  ASSERT_EQ(reporter_.reports.size(), 1u);
  EXPECT_EQ(reporter_.reports[0].kind, ReportKind::FileError);
  EXPECT_EQ(reporter_.reports[0].path, path("SONG-take1.MID/x/orvanta"));
}

}  // namespace
}  // namespace orv::test

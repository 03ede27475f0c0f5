// The note and controller name tables and the name lookup the dialogs use.
#include <gtest/gtest.h>

#include "song/names.h"
#include "tests/song/fixture.h"

namespace orv {
namespace {

// An index splits into a pitch class and an octave that starts at -2: 60 is 5 x 12 + 0, so C and 5
// - 2 = 3, and 127 is 10 x 12 + 7, so G and 10 - 2 = 8. The two spellings differ only at the
// raised notes.
TEST(NoteNames, BothSpellingsNameEveryEntry) {
  struct Case {
    int index;
    const char* sharp;
    const char* flat;
  };
  const Case cases[] = {
      {0, "C-2", "C-2"},  {1, "C#-2", "Db-2"}, {2, "D-2", "D-2"},    {58, "A#2", "Bb2"},
      {59, "B2", "B2"},   {60, "C3", "C3"},    {61, "C#3", "Db3"},   {127, "G8", "G8"},
      // 128 % 12 = 8: the pitch classes go on from G# with "?" for the octave.
      {128, "G#?", "Ab?"}, {129, "A?", "A?"},  {134, "D?", "D?"},    {139, "G?", "G?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(note_names(Spelling::Sharps)[c.index], c.sharp) << c.index;
    EXPECT_EQ(note_names(Spelling::Flats)[c.index], c.flat) << c.index;
  }
}

// A controller without a name of its own reads "CONTROL CHANGE", three spaces and its number. The
// number is not padded, so 3 and 102 both follow the same three spaces.
TEST(ControllerNames, NamedAndNumberedEntries) {
  const ControllerNames& names = controller_names();
  EXPECT_EQ(names[0], "BANK SELECT");
  EXPECT_EQ(names[7], "VOLUME");
  EXPECT_EQ(names[19], "G.P. CONTROLLER 4");
  EXPECT_EQ(names[83], "G.P. CONTROLLER 8");
  EXPECT_EQ(names[92], "TREMELO DEPTH");
  EXPECT_EQ(names[127], "POLY ON (MONO OFF)");
  EXPECT_EQ(names[3], "CONTROL CHANGE   3");
  EXPECT_EQ(names[102], "CONTROL CHANGE   102");
  EXPECT_EQ(names[120], "CONTROL CHANGE   120");
  // Every name is upper case and no two are equal, so a lookup is unambiguous.
  for (int i = 0; i < CONTROLLER_COUNT; ++i) {
    for (char ch : names[i]) EXPECT_FALSE(ch >= 'a' && ch <= 'z') << names[i];
    EXPECT_EQ(find_name(names, CONTROLLER_COUNT - 1, names[i]), i) << names[i];
  }
}

// The second argument is the last index searched, itself included: "g#?" sits at 128, found with
// 139 and missed with 127. The whole text must match, so a trailing space gives -1.
TEST(FindName, IgnoresCaseAndStopsAtTheHighestIndex) {
  const NoteNames& sharps = note_names(Spelling::Sharps);
  EXPECT_EQ(find_name(sharps, 139, "c#3"), 61);
  EXPECT_EQ(find_name(note_names(Spelling::Flats), 139, "db3"), 61);
  EXPECT_EQ(find_name(note_names(Spelling::Flats), 139, "c#3"), -1);
  EXPECT_EQ(find_name(sharps, 139, "g#?"), 128);
  EXPECT_EQ(find_name(sharps, 127, "g#?"), -1);
  EXPECT_EQ(find_name(sharps, 139, "C3 "), -1);
  EXPECT_EQ(find_name(controller_names(), 127, "sustain pedal"), 64);
}

class NamesInForce : public test::SongTest {};

// Without an argument the spelling comes from seqinfo at the time of the call. Index 70 is 5 x 12
// + 10.
TEST_F(NamesInForce, KeyFlatsChoosesTheSpelling) {
  seqinfo.key_flats = 0;
  EXPECT_EQ(note_names()[70], "A#3");
  seqinfo.key_flats = 1;
  EXPECT_EQ(note_names()[70], "Bb3");
}

}  // namespace
}  // namespace orv

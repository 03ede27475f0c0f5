// The track operations without a window, on the engine's virtual backend:
// the settings as the dialogs give them, stored, refused and sent; Erase,
// Kill, Select, Copy and Merge with their system exclusive chains.
#include "edit/tracks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/getdata.h"
#include "engine/record.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "tests/engine/engine_fixture.h"

namespace orv::test {
namespace {

using portdrv::Nanos;
using Bytes = std::vector<std::uint8_t>;

class TrackOperations : public EngineTest {
 protected:
  // The immediate stream's messages since the last call.
  std::vector<Bytes> sent() {
    backend->advance(Nanos::from_ms(1));
    std::vector<Bytes> out;
    for (const Heard& h : heard()) out.push_back(h.bytes);
    backend->clear_sent();
    return out;
  }
  // Exactly these tracks selected, the first of them current.
  static void select(std::initializer_list<int> tracks) {
    for (TRKINFO& t : trkinfo) t.selected = 0;
    for (int k : tracks) trkinfo[k].selected = 1;
    cursor_track = *tracks.begin();
  }
  static EVENT sysex_event(ticks_t time, const Bytes& bytes) {
    EVENT e = make_event(SYSEX, time);
    e.set_sysex_ref(sysex_create(bytes));
    return e;
  }
  // Every track's settings, to compare before and after a refusal.
  static std::vector<std::uint8_t> settings() {
    std::vector<std::uint8_t> image(sizeof trkinfo);
    std::memcpy(image.data(), trkinfo.data(), sizeof trkinfo);
    return image;
  }
  std::vector<int> message_ids() const {
    std::vector<int> ids;
    for (const Report& r : reports()) ids.push_back(r.kind == ReportKind::OutOfMemory ? -1 : r.id);
    return ids;
  }
};

int stored(TrackField field, int trk) {
  const TRKINFO& t = trkinfo[trk];
  switch (field) {
    case TrackField::Status: return t.trkstatus;
    case TrackField::Mode: return t.mode;
    case TrackField::Pitch: return t.pitch;
    case TrackField::Pan: return t.pan;
    case TrackField::Port: return t.port;
    case TrackField::Channel: return t.chan;
    case TrackField::Bank: return t.bank;
    case TrackField::Patch: return t.patch;
    case TrackField::Volume: return t.vol;
  }
  return -1;
}

// A value as shown goes into every selected track in the sheet's stored
// form, and comes back the same through shown_value (none as -1).
TEST_F(TrackOperations, SettingsAreStoredOnEverySelectedTrack) {
  struct Case {
    TrackField field;
    int value;
    bool enable;
    int want;  // stored
    int shown;
  } cases[] = {
      {TrackField::Status, TRK_MUTE, true, 2, 2},
      {TrackField::Mode, MODE_LINK, true, 2, 2},
      {TrackField::Pitch, -127, true, -127, -127},
      {TrackField::Pitch, 127, true, 127, 127},
      {TrackField::Pan, -64, true, 0, -64},  // -64 + 64
      {TrackField::Pan, 63, true, 127, 63},
      {TrackField::Port, 1, true, 1, 1},  // the fixture's driver has two outputs
      {TrackField::Channel, 16, true, 16, 16},
      {TrackField::Channel, 0, true, 0, -1},   // 0 typed with Enable on: none
      {TrackField::Channel, 9, false, 0, -1},  // Enable off: none, the value not read
      {TrackField::Bank, 0, true, 1, 0},       // 0 + 1
      {TrackField::Bank, 127, true, 128, 127},
      {TrackField::Patch, 5, true, 6, 5},
      {TrackField::Patch, 200, false, 0, -1},
      {TrackField::Volume, 100, true, 101, 100},
  };
  for (const Case& c : cases) {
    select({2, 5});
    trkinfo[3].chan = 7;
    const int untouched = stored(c.field, 3);
    EXPECT_EQ(set_track_setting({c.field, c.value, c.enable}), 1) << c.value;
    for (int trk : {2, 5}) {
      EXPECT_EQ(stored(c.field, trk), c.want) << static_cast<int>(c.field) << " " << c.value;
      EXPECT_EQ(shown_value(c.field, trk), c.shown) << static_cast<int>(c.field) << " " << c.value;
    }
    EXPECT_EQ(stored(c.field, 3), untouched) << "not selected";
  }
  EXPECT_TRUE(message_ids().empty());
}

// Out of range: "Out of Range.", and no track changed.
TEST_F(TrackOperations, ValuesOutOfRangeChangeNothing) {
  struct Case {
    TrackField field;
    long long value;
  } cases[] = {
      {TrackField::Status, 0},  {TrackField::Status, 3},     {TrackField::Mode, 3},     {TrackField::Mode, -1},
      {TrackField::Pitch, 128}, {TrackField::Pitch, -128},   {TrackField::Pan, 64},     {TrackField::Pan, -65},
      {TrackField::Port, 2},    {TrackField::Port, -1},      {TrackField::Channel, 17}, {TrackField::Channel, -1},
      {TrackField::Bank, 128},  {TrackField::Patch, -1},     {TrackField::Volume, 200},
      {TrackField::Volume, 1LL << 40},
  };
  select({0, 1, 2});
  song_changed = false;
  const std::vector<std::uint8_t> before = settings();
  for (const Case& c : cases) {
    EXPECT_EQ(set_track_setting({c.field, c.value, true}), 0) << c.value;
    EXPECT_EQ(message_ids().back(), MSG_OUT_OF_RANGE);
  }
  EXPECT_EQ(message_ids().size(), std::size(cases));
  EXPECT_EQ(settings(), before);
  EXPECT_FALSE(song_changed);
}

// With three tracks selected, Patch 5 stores 6 on all three and sends a
// program change to the two that have a channel; Pan and Volume send
// controllers 10 and 7; Bank sends nothing. Only what the stream plays
// marks it dirty.
TEST_F(TrackOperations, PatchVolumeAndPanAreSentToTracksWithAChannel) {
  trkinfo[0].chan = 1;
  trkinfo[2].chan = 3;
  trkinfo[2].port = 1;
  select({0, 1, 2});
  play_dirty = false;
  ASSERT_EQ(set_track_setting({TrackField::Patch, 5, true}), 1);
  for (int trk : {0, 1, 2}) EXPECT_EQ(trkinfo[trk].patch, 6);
  EXPECT_TRUE(song_changed);
  EXPECT_FALSE(play_dirty);
  const std::vector<Heard> programs = [&] {
    backend->advance(Nanos::from_ms(1));
    std::vector<Heard> h = heard();
    backend->clear_sent();
    return h;
  }();
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_EQ(programs[0].bytes, (Bytes{0xC0, 5}));
  EXPECT_EQ(programs[1].bytes, (Bytes{0xC2, 5}));
  EXPECT_EQ(programs[1].output, 1) << "track 3 plays on the second output";

  set_track_setting({TrackField::Volume, 90, true});
  set_track_setting({TrackField::Pan, -14, true});
  EXPECT_EQ(sent(), (std::vector<Bytes>{{0xB0, 7, 90}, {0xB2, 7, 90}, {0xB0, 10, 50}, {0xB2, 10, 50}}));
  set_track_setting({TrackField::Patch, 0, false});  // none: nothing to send
  EXPECT_FALSE(play_dirty);
  set_track_setting({TrackField::Bank, 3, true});
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(play_dirty) << "the bank goes out before playback";
}

TEST_F(TrackOperations, NamesUpToTwentyBytesAreWrittenLongerOnesRefused) {
  select({1, 4});
  std::strcpy(trkinfo[1].name, "A much longer name");
  ASSERT_EQ(set_track_name({"Strings"}), 1);
  EXPECT_STREQ(track_name(1), "Strings");
  EXPECT_STREQ(track_name(4), "Strings");
  EXPECT_EQ(std::string(trkinfo[1].name, TRACK_NAME_SIZE), std::string("Strings") + std::string(14, '\0'));
  const std::string twenty(20, 'x');
  ASSERT_EQ(set_track_name({twenty}), 1);
  EXPECT_EQ(track_name(4), twenty);
  song_changed = false;
  EXPECT_EQ(set_track_name({twenty + "y"}), 0);
  EXPECT_EQ(set_track_name({std::string(10, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x"}), 0) << "21 bytes";
  EXPECT_EQ(track_name(4), twenty);
  EXPECT_FALSE(song_changed);
  EXPECT_EQ(reports().size(), 2u);
}

// Erase keeps the name and settings; Kill gives the defaults but keeps the
// track selected. Both free the chains and leave the end marker at 0.
TEST_F(TrackOperations, EraseAndKillEmptyTheSelectedTracks) {
  for (int trk : {1, 2, 3}) {
    load_track(trk, {note_on(0, 60), note_off(240, 60), sysex_event(480, {0x43, 0x10})}, 1920);
    std::strcpy(trkinfo[trk].name, "Keep");
    trkinfo[trk].chan = 5;
    trkinfo[trk].pan = 20;
    trkinfo[trk].trkstatus = TRK_MUTE;
    trkinfo[trk].links[0] = 4;
    trkinfo[trk].links[1] = 3;
    curevent[trk] = 2;
  }
  select({1, 2});
  ASSERT_EQ(erase_tracks(), 1);
  for (int trk : {1, 2}) {
    EXPECT_EQ(patinfo[trk].num_events(), 1u);
    EXPECT_EQ(patinfo[trk].last().time, 0u);
    EXPECT_STREQ(track_name(trk), "Keep");
    EXPECT_EQ(trkinfo[trk].chan, 5);
    EXPECT_EQ(trkinfo[trk].pan, 20);
    EXPECT_EQ(trkinfo[trk].trkstatus, TRK_PLAY);
    EXPECT_EQ(trkinfo[trk].links[0], 0);
    EXPECT_EQ(curevent[trk], 0u);
  }
  EXPECT_EQ(patinfo[3].num_events(), 4u) << "not selected";
  EXPECT_EQ(sysex_blocks_in_use(), 1u) << "the erased tracks' chains are freed";

  select({3});
  ASSERT_EQ(kill_tracks(), 1);
  EXPECT_EQ(patinfo[3].num_events(), 1u);
  EXPECT_STREQ(track_name(3), "");
  EXPECT_EQ(trkinfo[3].chan, 0);
  EXPECT_EQ(trkinfo[3].pan, 64);
  EXPECT_EQ(trkinfo[3].links[0], 4) << "its own number";
  EXPECT_EQ(trkinfo[3].links[1], 0);
  EXPECT_EQ(trkinfo[3].selected, 1);
  EXPECT_EQ(sysex_blocks_in_use(), 0u);
  EXPECT_TRUE(song_changed);
}

TEST_F(TrackOperations, SelectMakesOneTrackTheOnlySelectedAndCurrent) {
  select({1, 2, 3});
  ASSERT_EQ(select_track_only({40}), 1);
  EXPECT_EQ(curtrack(), 40);
  for (int trk = 0; trk < MAXTRACKS; ++trk) EXPECT_EQ(is_track_selected(trk), trk == 40) << trk;
  EXPECT_EQ(select_track_only({64}), 0);
  EXPECT_EQ(curtrack(), 40);
}

// A copy is exact and independent: erasing the source leaves the copy's
// system exclusive data intact. The destination's old chains are freed.
TEST_F(TrackOperations, CopyMakesAnExactIndependentCopy) {
  load_track(3, {note_on(0, 60), sysex_event(480, {0xF0, 0x43, 0x10, 0x4C, 0xF7}), note_off(960, 60),
                 sysex_event(960, Bytes(700, 0x11))},
             3840);
  std::strcpy(trkinfo[3].name, "Source");
  trkinfo[3].chan = 4;
  trkinfo[3].links[0] = 4;
  trkinfo[3].links[1] = 9;
  load_track(7, {sysex_event(0, {1, 2, 3})}, 1920);
  trkinfo[7].selected = 0;
  select({3});
  const std::size_t source_blocks = 1 + 2;
  ASSERT_EQ(sysex_blocks_in_use(), source_blocks + 1);

  ASSERT_EQ(copy_track({7}), 1);
  EXPECT_EQ(sysex_blocks_in_use(), 2 * source_blocks) << "the old chain freed, the source's duplicated";
  ASSERT_EQ(patinfo[7].num_events(), patinfo[3].num_events());
  for (std::uint32_t i = 0; i < patinfo[3].num_events(); ++i) {
    const EVENT& a = patinfo[3].events[i];
    const EVENT& b = patinfo[7].events[i];
    if (!a.is_sysex()) {
      EXPECT_EQ(a, b) << i;
      continue;
    }
    EXPECT_NE(a.sysex_ref(), b.sysex_ref()) << i;
    EXPECT_EQ(sysex_bytes(a.sysex_ref()), sysex_bytes(b.sysex_ref())) << i;
  }
  TRKINFO expected = trkinfo[3];
  expected.selected = 0;
  EXPECT_EQ(std::memcmp(&trkinfo[7], &expected, sizeof expected), 0) << "the whole TRKINFO, links included";
  EXPECT_TRUE(song_changed);
  EXPECT_TRUE(play_dirty);

  clear_track(3);
  EXPECT_EQ(sysex_bytes(patinfo[7].events[3].sysex_ref()), Bytes(700, 0x11));
  EXPECT_EQ(sysex_bytes(patinfo[7].events[1].sysex_ref()), (Bytes{0xF0, 0x43, 0x10, 0x4C, 0xF7}));
}

TEST_F(TrackOperations, CopyAndMergeNeedOneTrackAndADestinationOtherThanIt) {
  load_track(3, {note_on(0, 60), note_off(480, 60)}, 1920);
  load_track(7, {note_on(0, 72), note_off(480, 72)}, 1920);
  const std::vector<EVENT> seven = track_events(7);
  select({3, 4});
  song_changed = false;
  for (int (*op)(const TrackCopyOptions&) : {copy_track, merge_tracks}) {
    EXPECT_EQ(op({7}), 0);
    EXPECT_EQ(message_ids().back(), MSG_ONE_TRACK_ONLY);
  }
  select({3});
  EXPECT_EQ(copy_track({3}), 1) << "onto itself: nothing";
  EXPECT_EQ(merge_tracks({3}), 1);
  EXPECT_EQ(patinfo[3].num_events(), 3u);
  EXPECT_EQ(copy_track({64}), 0);
  EXPECT_EQ(track_events(7), seven);
  EXPECT_FALSE(song_changed);
  EXPECT_EQ(message_ids(), (std::vector<int>{MSG_ONE_TRACK_ONLY, MSG_ONE_TRACK_ONLY, MSG_OUT_OF_RANGE}));
}

// Merge keeps time order, the source's event first on equal times, one end
// marker (the later); the source stays as it was.
TEST_F(TrackOperations, MergeInterleavesTheSourceFirstOnEqualTimes) {
  load_track(1, {controller(0, 7, 1), note_on(480, 62), note_off(960, 62), sysex_event(960, {9, 9})}, 3840);
  load_track(5, {controller(0, 7, 2), note_on(240, 50), note_off(960, 50)}, 1920);
  const std::vector<EVENT> source = track_events(1);
  select({1});
  ASSERT_EQ(merge_tracks({5}), 1);
  const std::vector<EVENT>& merged = patinfo[5].events;
  ASSERT_EQ(merged.size(), 5u + 4u - 1u);
  EXPECT_EQ(merged[0], controller(0, 7, 1)) << "the source's first";
  EXPECT_EQ(merged[1], controller(0, 7, 2));
  EXPECT_EQ(merged[2], note_on(240, 50));
  EXPECT_EQ(merged[3], note_on(480, 62));
  EXPECT_EQ(merged[4], note_off(960, 62));
  EXPECT_TRUE(merged[5].is_sysex());
  EXPECT_EQ(merged[6], note_off(960, 50));
  EXPECT_EQ(merged[7], end_marker(3840)) << "the later end";
  EXPECT_EQ(track_events(1), source);
  EXPECT_NE(merged[5].sysex_ref(), source[3].sysex_ref()) << "a chain of its own";
  clear_track(1);
  EXPECT_EQ(sysex_bytes(merged[5].sysex_ref()), (Bytes{9, 9}));

  // An empty source merges nothing.
  song_changed = false;
  ASSERT_EQ(merge_tracks({5}), 1);
  EXPECT_EQ(patinfo[5].num_events(), 8u);
  EXPECT_FALSE(song_changed);
}

TEST_F(TrackOperations, MergePastTheLimitChangesNothing) {
  // 64000 + 64002 - 1 = 128001 events: one too many.
  patinfo[2].events.assign(63999, note_on(0, 60));
  patinfo[2].events.push_back(end_marker(0));
  patinfo[6].events.assign(64001, controller(0, 1, 1));
  patinfo[6].events.push_back(end_marker(0));
  select({2});
  const std::vector<EVENT> before = track_events(6);
  EXPECT_EQ(merge_tracks({6}), 0);
  EXPECT_EQ(message_ids(), std::vector<int>{MSG_TOO_MANY_EVENTS});
  EXPECT_EQ(track_events(6), before);
  // One fewer fits exactly.
  patinfo[6].events.erase(patinfo[6].events.begin());
  ASSERT_EQ(merge_tracks({6}), 1);
  EXPECT_EQ(patinfo[6].num_events(), MAXEVENTS);
}

// Without blocks for the copies' chains, Copy and Merge say "Out of
// Memory" and leave the song as it was, no chain made left behind.
TEST_F(TrackOperations, CopyAndMergeWithoutRoomForTheChainsChangeNothing) {
  load_track(0, {sysex_event(0, {1}), sysex_event(10, Bytes(1024, 2))}, 1920);
  load_track(9, {sysex_event(5, {3})}, 960);
  select({0});
  // Room for the first chain of the copy only.
  const std::uint16_t hog = sysex_create(Bytes((sysex_blocks_free() - 1) * SYSEX_BLOCK_DATA, 0));
  ASSERT_NE(hog, 0);
  const std::size_t in_use = sysex_blocks_in_use();
  const std::vector<EVENT> destination = track_events(9);
  song_changed = false;
  for (int (*op)(const TrackCopyOptions&) : {copy_track, merge_tracks}) {
    EXPECT_EQ(op({9}), 0);
    EXPECT_EQ(message_ids().back(), -1);
    EXPECT_EQ(sysex_blocks_in_use(), in_use);
    EXPECT_EQ(track_events(9), destination);
  }
  EXPECT_FALSE(song_changed);
  sysex_free(hog);
}

}  // namespace
}  // namespace orv::test

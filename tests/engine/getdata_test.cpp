// The feeder heard through the virtual backend: merge order, the track
// modes and their end rules, track settings, mute, and what happens when the
// sequencer ring is full.
#include <gtest/gtest.h>

#include "engine/getdata.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "tests/engine/engine_fixture.h"

namespace orv::test {
namespace {

class GetdataTest : public EngineTest {
 protected:
  // Expects exactly these note-ons, as (tick since the start, note).
  void expect_notes(std::vector<std::pair<ticks_t, int>> expected, ticks_t from = 0) {
    // `from` is the tick playback started at: a note at 2880 after a start at 2500 is due 380
    // ticks in, at 395.83 ms.
    const auto got = notes_heard();
    // A wrong count leaves the helper here, before the loop could index past the end of `got`.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].second, expected[i].second) << "note " << i;
      EXPECT_NEAR(got[i].first, ms_at_120(expected[i].first - from), 0.01) << "note " << i;
    }
  }
};

TEST_F(GetdataTest, SameTickGoesLowerTrackFirst) {
  // The tracks are loaded out of order, so that the order heard cannot come from the order of
  // loading.
  load_track(2, {note_on(0, 62), note_off(240, 62)}, 1920);
  load_track(0, {note_on(0, 60), note_on(480, 70), note_off(480, 60), note_off(720, 70)}, 1920);
  load_track(1, {note_on(0, 61), note_on(480, 71), note_off(481, 61), note_off(720, 71)}, 1920);
  play_song(2500);
  expect_notes({{0, 60}, {0, 61}, {0, 62}, {480, 70}, {480, 71}});
  // At tick 480 track 0's note-off follows its own note-on, before track 1's.
  std::vector<std::vector<std::uint8_t>> at_480;
  // Tick 480 is 500 ms. Track 1's note-off at 481 comes about 1 ms later, outside the tolerance,
  // so three messages are collected.
  for (const Heard& h : heard())
    if (std::abs(h.ms - ms_at_120(480)) < 0.01) at_480.push_back(h.bytes);
  EXPECT_EQ(at_480, (std::vector<std::vector<std::uint8_t>>{
                        bytes({0x90, 70, 100}), bytes({0x90, 60, 0}), bytes({0x90, 71, 100})}));
}

TEST_F(GetdataTest, LoopBesideLinearRepeatsUntilItsFirstEndAfterTheLinear) {
  load_track(0, {note_on(0, 60), note_off(100, 60)}, 5000);
  load_track(1, {note_on(0, 72), note_off(100, 72)}, 1920);
  trkinfo[1].mode = MODE_LOOP;
  // Playing on to 8000 leaves time for a wrong repetition at 5760 to be heard.
  play_song(ms_at_120(8000));
  // Repetitions start at 0, 1920 and 3840; the one ending at 5760 is the
  // first end after the Linear track's end at 5000, so nothing follows it.
  expect_notes({{0, 60}, {0, 72}, {1920, 72}, {3840, 72}});
}

TEST_F(GetdataTest, LoopAloneRepeatsOnlyWhileRecording) {
  for (const bool rec : {false, true}) {
    SCOPED_TRACE(rec ? "recording" : "playing");
    load_track(0, {note_on(0, 72), note_off(100, 72)}, 1920);
    trkinfo[0].mode = MODE_LOOP;
    recording = rec;
    // The recording track is another one than the loop's, so the loop is played back and not
    // recorded over.
    rec_track = rec ? 5 : -1;
    curtime = 0;
    mark_dirty();
    // start_playback() is called directly here, without play_song(), so the zero of heard() has to
    // be set by hand, once in each round.
    mark_start();
    ASSERT_TRUE(start_playback());
    play(ms_at_120(6000));
    // 6000 ticks reach into the fourth repetition, which starts at 3 x 1920 = 5760. Without
    // recording the same loop is heard once.
    if (rec) expect_notes({{0, 72}, {1920, 72}, {3840, 72}, {5760, 72}});
    else expect_notes({{0, 72}});
    stop_playback();
    pump();
    backend->clear_sent();
  }
}

TEST_F(GetdataTest, LoopJoinedLateKeepsRepeating) {
  // Started after the loop's only event, it still comes round again.
  load_track(0, {note_on(0, 60), note_off(100, 60)}, 7680);
  load_track(1, {note_on(0, 72), note_off(100, 72)}, 1920);
  trkinfo[1].mode = MODE_LOOP;
  // Tick 2500 lies in the loop's second round, 1920 to 3840, whose note has gone by. Playing 4000
  // ticks reaches 6500, so the rounds at 3840 and 5760 are heard and the one at 7680 is not.
  curtime = 2500;
  mark_dirty();
  play_song(ms_at_120(4000));
  expect_notes({{3840, 72}, {5760, 72}}, 2500);
}

TEST_F(GetdataTest, SongEndReachesTheDriverOnlyAfterALinearOrLinkTrack) {
  struct Case {
    const char* name;
    TrackMode last_mode;  // of track 1, which ends last
    bool rec;
    bool stops;
  };
  // Track 0 is Linear and ends at 960 in every case, so the outcome depends on track 1, which ends
  // at 1920, and on whether recording is on.
  const Case cases[] = {
      {"linear last", MODE_LINEAR, false, true},
      {"link last", MODE_LINK, false, true},
      {"loop last", MODE_LOOP, false, false},
      {"linear last while recording", MODE_LINEAR, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_track(0, {note_on(0, 60), note_off(100, 60)}, 960);
    load_track(1, {note_on(0, 61), note_off(100, 61)}, 1920);
    trkinfo[1].mode = c.last_mode;
    // Links count tracks from 1, so 2 is this track itself: in Link mode it plays its own pattern
    // once and also ends at 1920.
    trkinfo[1].links[0] = 2;
    recording = c.rec;
    rec_track = c.rec ? 5 : -1;
    curtime = 0;
    mark_dirty();
    ASSERT_TRUE(start_playback());
    // 4000 ticks is well past both ends, so a transport still running here was not stopped by the
    // song's end.
    play(ms_at_120(4000));
    EXPECT_EQ(running(), !c.stops);
    stop_playback();
    pump();
  }
}

TEST_F(GetdataTest, LinkPlaysItsPatternsWithOffsets) {
  // Links 1, 3, 3: its own bar (length 1920), then track 3 (length 960)
  // twice: 1920 + 0, 1920 + 480, 1920 + 960 + 0, 1920 + 960 + 480. The
  // chain ends at 1920 + 960 + 960 = 3840 and with it the song.
  struct Case {
    ticks_t from;
    std::vector<std::pair<ticks_t, int>> notes;
  };
  // A start at 2500 enters the chain inside its second pattern, 1920 to 2880, after that pattern's
  // last note at 2400. The first note heard is therefore the third pattern's, at 2880.
  const Case cases[] = {
      {0, {{0, 60}, {1920, 62}, {2400, 64}, {2880, 62}, {3360, 64}}},
      {2500, {{2880, 62}, {3360, 64}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    load_track(0, {note_on(0, 60), note_off(100, 60)}, 1920);
    load_track(2, {note_on(0, 62), note_off(100, 62), note_on(480, 64), note_off(580, 64)}, 960);
    trkinfo[0].mode = MODE_LINK;
    trkinfo[0].links[0] = 1;
    trkinfo[0].links[1] = 3;
    trkinfo[0].links[2] = 3;
    trkinfo[2].trkstatus = TRK_MUTE;  // heard only through the links
    curtime = c.from;
    mark_dirty();
    play_song(ms_at_120(5000));
    expect_notes(c.notes, c.from);
    // Both starts play 5000 ticks, beyond the chain's end at 3840, so the song has to have stopped
    // by itself.
    EXPECT_FALSE(running());
    backend->clear_sent();
  }
}

TEST_F(GetdataTest, TransposesWithinTheNoteRangeAndReplacesTheChannel) {
  struct Case {
    int pitch;
    int chan;
    int status;
    int note;
    int out_status;
    int out_note;
  };
  // A track channel of 0 keeps the event's own channel; 1 to 16 replace it. The last case lands
  // exactly on the highest note, 120 + 7 = 127.
  const Case cases[] = {
      {12, 0, 0x90, 120, 0x90, 120},  // 132 is no note: sent as it is
      {-12, 0, 0x90, 5, 0x90, 5},     // -7 likewise
      {12, 0, 0x93, 60, 0x93, 72},
      {-12, 3, 0x90, 60, 0x92, 48},   // channel 3 is nibble 2
      {7, 16, 0x91, 120, 0x9F, 127},
  };
  for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
    const Case& c = cases[k];
    // Each case has a track and a 480-tick slot of its own, so case k is heard as messages 2k and
    // 2k + 1. The last one starts at 1920 and ends at 2020, inside the time played.
    const auto t = static_cast<ticks_t>(480 * k);
    load_track(k, {make_event(static_cast<std::uint8_t>(c.status), t, static_cast<std::uint8_t>(c.note), 100),
                   make_event(static_cast<std::uint8_t>(c.status), t + 100, static_cast<std::uint8_t>(c.note), 0)},
               3840);
    trkinfo[k].pitch = static_cast<std::int16_t>(c.pitch);
    trkinfo[k].chan = static_cast<std::uint16_t>(c.chan);
  }
  play_song(ms_at_120(3000));
  const auto got = heard();
  ASSERT_EQ(got.size(), 2 * std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(k);
    const Case& c = cases[k];
    EXPECT_EQ(got[2 * k].bytes, bytes({c.out_status, c.out_note, 100}));
    // The note-off must be changed just as its note-on was, or the note sent would never be ended.
    EXPECT_EQ(got[2 * k + 1].bytes, bytes({c.out_status, c.out_note, 0}));  // the note ends
  }
}

TEST_F(GetdataTest, MutedTrackSendsNothingIsNotChasedAndGetsNoSettings) {
  seqinfo.send_program = seqinfo.send_volume = seqinfo.send_pan = seqinfo.chase_controllers = 1;
  for (int k : {0, 1}) {
    load_track(k, {make_event(static_cast<std::uint8_t>(0xC0 | k), 0, 5), controller(0, 7, 90, k),
                   note_on(1000, 60 + k, 100, k), note_off(1100, 60 + k, k)},
               1920);
    // Each track gets its own channel, nibble k, so that the messages can be counted per track
    // below.
    trkinfo[k].chan = static_cast<std::uint16_t>(k + 1);
    trkinfo[k].patch = 10;
    trkinfo[k].vol = 100;
  }
  trkinfo[1].trkstatus = TRK_MUTE;
  // The program change and the volume at tick 0 lie behind the start, so they can be heard only by
  // chasing; the note at 1000 is still ahead.
  curtime = 480;
  mark_dirty();
  play_song(ms_at_120(2000));
  int on_channel[2] = {0, 0};
  // System messages, from 0xF0 up, carry no channel and are not counted.
  for (const Heard& h : heard())
    if (h.bytes[0] < 0xF0) ++on_channel[h.bytes[0] & 0x0F];
  // The playing track: program, volume, pan, the chased program and
  // volume, and its note on and off.
  EXPECT_EQ(on_channel[0], 7);
  EXPECT_EQ(on_channel[1], 0);
}

TEST_F(GetdataTest, SoloHearsOnlyTheSoloTrack) {
  load_track(0, {note_on(0, 60), note_off(100, 60)}, 1920);
  load_track(1, {note_on(0, 61), note_off(100, 61)}, 1920);
  // solo counts tracks from 1, with 0 for none, so 2 is the track at index 1.
  solo = 2;
  play_song(ms_at_120(2400));
  expect_notes({{0, 61}});
  EXPECT_FALSE(running()) << "the skipped track still ends the song";
}

TEST_F(GetdataTest, SysexLongerThanTheRingIsResumedAndArrivesWhole) {
  std::vector<std::uint8_t> data(20000);
  // SysEx data bytes must stay below 0x80, hence the remainder by 128.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 128);
  EVENT sx = make_event(SYSEX, 0);
  sx.set_sysex_ref(sysex_create(data));
  load_track(0, {sx, note_on(480, 60), note_off(580, 60)}, 1920);
  mark_dirty();
  // Preparing fills the ring before the clock moves, so the interrupted message can be seen before
  // playback starts to drain it.
  prepare();
  EXPECT_TRUE(sysex_pending) << "the ring fills inside the message";
  play_song(ms_at_120(2400));
  // The stored data has neither F0 nor F7; the message heard is framed by both, 20002 bytes in one
  // piece.
  std::vector<std::uint8_t> whole = {0xF0};
  whole.insert(whole.end(), data.begin(), data.end());
  whole.push_back(0xF7);
  const auto got = heard();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].bytes, whole);
  // The note after the long message still comes at its own tick.
  expect_notes({{480, 60}});
  EXPECT_FALSE(sysex_pending);
}

TEST_F(GetdataTest, RefusedEventsAreOfferedAgainAndNothingIsLost) {
  // 6000 events on two tracks: three times what the ring holds.
  constexpr int kNotes = 1500;
  for (int k : {0, 1}) {
    clear_track(k);
    auto& ev = patinfo[k].events;
    ev.clear();
    for (int i = 0; i < kNotes; ++i) {
      // Track 0 plays at 0, 10, 20 and track 1 at 5, 15, 25, so the merged notes are 5 ticks
      // apart. Each note-off comes one tick before the other track's next note.
      const auto t = static_cast<ticks_t>(10 * i + 5 * k);
      ev.push_back(note_on(t, 40 + k + (i % 40)));
      ev.push_back(note_off(t + 4, 40 + k + (i % 40)));
    }
    ev.push_back(end_marker(10 * kNotes));
  }
  play_song(ms_at_120(10 * kNotes + 480));
  const auto got = notes_heard();
  ASSERT_EQ(got.size(), 2u * kNotes);
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_NEAR(got[i].first, ms_at_120(static_cast<ticks_t>(5 * i)), 0.01) << i;
    // Even places are track 0's and odd ones track 1's. Place 83 is track 1's note 41, at tick 415
    // with pitch 40 + 1 + 41 % 40 = 42, so a lost or swapped event shows at once.
    ASSERT_EQ(got[i].second, 40 + static_cast<int>(i % 2) + static_cast<int>(i / 2 % 40)) << i;
  }
  for (const auto& s : backend->sent()) ASSERT_EQ(s.ideal, s.actual) << "fed too late";
}

}  // namespace
}  // namespace orv::test

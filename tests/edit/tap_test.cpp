// Tap tempo: the taps of one track become tempo points, the other tracks
// move onto the beat grid, and every refusal leaves the song as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edit/commands.h"
#include "edit/tap.h"
#include "edit/undo.h"
#include "song/conduct.h"
#include "song/storage.h"
#include "tests/edit/edit_fixture.h"

namespace orv::test {
namespace {

using Events = std::vector<EVENT>;

// A track's events without its end marker.
Events body(int trk) {
  Events e = patinfo[trk].events;
  e.pop_back();
  return e;
}

// The tempo points of the conductor as (time, bpm).
std::vector<std::pair<ticks_t, int>> tempo_points() {
  std::vector<std::pair<ticks_t, int>> points;
  for (int i = 0; i < num_cond; ++i)
    if (conductor()[i].kind == COND_TEMPO) points.emplace_back(conductor()[i].time, conductor()[i].value);
  return points;
}

// Everything tap tempo may change, byte for byte.
std::string song_bytes() {
  std::string s(reinterpret_cast<const char*>(trkinfo.data()), sizeof trkinfo);
  s.append(reinterpret_cast<const char*>(&seqinfo), sizeof seqinfo);
  s.append(reinterpret_cast<const char*>(conductor()), sizeof(COND) * static_cast<std::size_t>(num_cond));
  for (const PATINFO& t : patinfo)
    s.append(reinterpret_cast<const char*>(t.begaddr()), sizeof(EVENT) * t.num_events());
  return s;
}

// Taps on track 1 as quarter notes of channel 1, each with its note-off.
void taps(std::initializer_list<ticks_t> times) {
  Events e;
  for (ticks_t t : times) {
    e.push_back(note_on(t, 60));
    e.push_back(note_off(t + 10, 60));
  }
  sort_events(e);
  clear_track(0);
  patinfo[0].events = e;
  patinfo[0].events.push_back(end_marker(0));
  update_end_marker(0);
}

class TapTempo : public EditingTest {
 protected:
  static int run(int track = 1, int beat = 4) { return tap_tempo({track, beat}); }
};

struct Case {
  const char* what;
  std::vector<ticks_t> taps;
  Events other;  // track 2 before
  std::vector<std::pair<ticks_t, int>> points;
  Events moved;  // track 2 after, sorted
  int tempo;     // seqinfo's tempo after
};

// Start tempo 120, resolution 480, beat "4" (D = 480). Each interval of
// delta ticks gets G = floor(120 x 480 / delta) and moves its events by
// r = G / 120 from newpos (480 per interval before it).
const Case kCases[] = {
    // G = floor(57600 / 500) = floor(115.2) = 115; 1250 -> floor(250 x 115 / 120) = 239; 900 stays.
    // After the last tap: 480 + floor(100 x 115 / 120) = 480 + 95 = 575.
    {"the example", {1000, 1500},
     {controller(900, 7, 1), controller(1250, 7, 2), controller(1600, 7, 3)},
     {{0, 120}, {1000, 115}, {1499, 115}},
     {controller(239, 7, 2), controller(575, 7, 3), controller(900, 7, 1)}, 120},
    // The second tap at 1000 is ignored: the same as the example.
    {"two taps at one tick", {1000, 1000, 1500},
     {controller(1250, 7, 2)}, {{0, 120}, {1000, 115}, {1499, 115}}, {controller(239, 7, 2)}, 120},
    // A tap at 0: 320 ticks give 180 (r 1.5) as the start tempo, then 960 give 60 (r 0.5) from 480.
    // The note at 100..400 spans the tap at 320: on 150, length 300 x 1.5 = 450, off at 600.
    // 320 lies in the first interval: 480. 800 -> 480 + 480 x 0.5 = 720. After: 960 + 200 x 0.5 = 1060.
    {"a tap at tick 0", {0, 320, 1280},
     {note_on(100, 64), controller(320, 10, 5), note_off(400, 64), controller(800, 10, 6), controller(1480, 10, 7)},
     {{0, 180}, {319, 180}, {320, 60}, {1279, 60}},
     {note_on(150, 64), controller(480, 10, 5), note_off(600, 64), controller(720, 10, 6), controller(1060, 10, 7)},
     180},
    // A note before the first tap stays, and so does its note-off after it; a note-off alone too.
    {"events before the first tap", {960, 1280},
     {note_on(900, 62), note_off(1000, 62), note_off(1100, 70), note_on(1120, 62), note_off(1200, 62)},
     {{0, 120}, {960, 180}, {1279, 180}},
     // 1120 -> floor(160 x 1.5) = 240, its note-off 80 later -> 240 + 120 = 360.
     {note_on(240, 62), note_off(360, 62), note_on(900, 62), note_off(1000, 62), note_off(1100, 70)}, 120},
};

TEST_F(TapTempo, TapsBecomeTempoPointsAndTheOtherTracksFollowTheGrid) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    song_reset();
    Events tap_track;
    Events e;
    for (ticks_t t : c.taps) e.push_back(note_on(t, 60));
    clear_track(0);
    patinfo[0].events = e;
    patinfo[0].events.push_back(end_marker(1920));
    tap_track = patinfo[0].events;
    load_track(1, {}, 0);
    patinfo[1].events.insert(patinfo[1].events.begin(), c.other.begin(), c.other.end());
    update_end_marker(1);
    select({1, 2});
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(tempo_points(), c.points);
    EXPECT_EQ(body(1), c.moved);
    EXPECT_EQ(seqinfo.tempo, c.tempo);
    EXPECT_EQ(patinfo[0].events, tap_track);  // the tap track is left as it is
    EXPECT_EQ(curtrack(), 0);
    EXPECT_TRUE(song_changed);
    EXPECT_TRUE(reports().empty());
  }
}

TEST_F(TapTempo, TheBeatLengthFollowsTheChoiceAndTheResolution) {
  // 1920, 960, 480, 240, 120, 60 at 480 ticks a quarter; 0 for no choice.
  const std::pair<int, ticks_t> lengths[] = {{1, 1920}, {2, 960}, {4, 480}, {8, 240}, {16, 120}, {32, 60}, {3, 0}};
  for (const auto& [beat, ticks] : lengths) EXPECT_EQ(tap_beat_ticks(beat), ticks) << beat;
  seqinfo.resolution = 192;
  EXPECT_EQ(tap_beat_ticks(8), 96u);
  seqinfo.resolution = 480;
  // Beat "8": 240 ticks between taps 480 apart give floor(120 x 240 / 480) = 60.
  taps({0, 480});
  load_track(1, {controller(240, 7, 1)}, 0);
  ASSERT_EQ(run(1, 8), 1);
  EXPECT_EQ(tempo_points(), (std::vector<std::pair<ticks_t, int>>{{0, 60}, {479, 60}}));
  EXPECT_EQ(body(1), (Events{controller(120, 7, 1)}));
}

TEST_F(TapTempo, TheWholeSongIsSavedForUndo) {
  // The first tap at 0 sets the start tempo and the song's tempo with it.
  taps({0, 320, 1000});
  load_track(1, {note_on(600, 60), note_off(900, 60)}, 0);
  load_track(5, {controller(1200, 7, 9)}, 0);
  select({1});
  const std::string before = song_bytes();
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(undo_menu_name(), "Tap Tempo");
  EXPECT_EQ(seqinfo.tempo, 180);
  EXPECT_NE(song_bytes(), before);
  ASSERT_EQ(edit_undo(), 1);
  // Every track was saved, so all come back, selected as the snapshot was.
  for (TRKINFO& t : trkinfo) t.selected = 0;
  trkinfo[1].selected = 1;
  EXPECT_EQ(song_bytes(), before);
}

TEST_F(TapTempo, BadInputIsRefusedWithItsMessageAndChangesNothing) {
  struct Refusal {
    const char* what;
    std::vector<ticks_t> taps;
    int track, beat;
    int message;
  } refusals[] = {
      {"no note-on in the tap track", {}, 1, 4, MSG_NO_TAP_NOTES},
      {"one tap", {1000}, 1, 4, MSG_NO_TAP_NOTES},
      {"taps at one time only", {1000, 1000}, 1, 4, MSG_NO_TAP_NOTES},
      // floor(57600 / 1) = 57600 > 300.
      {"taps too close", {1000, 1500, 1501}, 1, 4, MSG_CANT_FIT_TEMPO},
      // floor(57600 / 1000000) = 0 < 1.
      {"taps too far apart", {0, 1000000}, 1, 4, MSG_CANT_FIT_TEMPO},
      {"track 0", {0, 480}, 0, 4, MSG_OUT_OF_RANGE},
      {"track 65", {0, 480}, 65, 4, MSG_OUT_OF_RANGE},
      {"beat 3", {0, 480}, 1, 3, MSG_OUT_OF_RANGE},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    song_reset();
    recorded_reports().reports.clear();
    Events e;
    for (ticks_t t : r.taps) e.push_back(note_on(t, 60));
    e.push_back(controller(20, 7, 1));  // not a tap
    sort_events(e);
    clear_track(0);
    patinfo[0].events = e;
    patinfo[0].events.push_back(end_marker(1000000));
    load_track(1, {controller(700, 7, 3), note_on(800, 50), note_off(2000, 50)}, 3840);
    select({1});
    save_undo("Cut");
    song_changed = false;
    const std::string before = song_bytes();
    EXPECT_EQ(run(r.track, r.beat), 0);
    EXPECT_EQ(message_ids(), std::vector<int>{r.message});
    EXPECT_EQ(song_bytes(), before);
    EXPECT_FALSE(song_changed);
    EXPECT_EQ(undo_menu_name(), "Cut");  // the edit before keeps its undo
  }
}

TEST_F(TapTempo, AnEventThatWouldPassTheLastTickIsRefused) {
  // 192 ticks give 300 (r 2.5); 4000000000 after the last tap would go to
  // 480 + 2.5 x 3999999808, past 4294967295.
  taps({0, 192});
  load_track(1, {controller(4000000000u, 7, 1)}, 0);
  const std::string before = song_bytes();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(message_ids(), std::vector<int>{MSG_OUT_OF_RANGE});
  EXPECT_EQ(song_bytes(), before);
}

TEST_F(TapTempo, ANoteOffBeforeItsNoteOnIsReportedNotFollowed) {
  taps({1000, 1500});
  // Out of order, as no sorted track holds it: the note-off at 1100 after
  // the note-on at 1200.
  clear_track(1);
  patinfo[1].events = {note_on(1200, 60), note_off(1100, 60), end_marker(1920)};
  ASSERT_EQ(run(), 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].kind, ReportKind::Assertion);
  EXPECT_EQ(reports()[0].expression, "note_off->time >= e->time");
  EXPECT_EQ(reports()[0].module, "tap");
  EXPECT_EQ(reports()[0].line, 147);
  // The note-on moved (floor(200 x 115 / 120) = 191); the note-off stayed.
  EXPECT_EQ(body(1), (Events{note_on(191, 60), note_off(1100, 60)}));
}

TEST_F(TapTempo, TheTrackStartsFromTheCurrentOne) {
  select({1, 2});
  EXPECT_EQ(tap_track_preset(7), 7);  // several selected: none is current
  select_only_track(4);
  EXPECT_EQ(tap_track_preset(7), 5);
}

}  // namespace
}  // namespace orv::test

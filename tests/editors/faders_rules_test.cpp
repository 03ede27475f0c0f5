// The faders' rules without a window: the position a scroll gives, what a
// move sends, and the scans that make the faders follow the song.
#include <gtest/gtest.h>

#include "editors/faders_rules.h"
#include "engine/getdata.h"
#include "song/storage.h"
#include "tests/engine/engine_fixture.h"

namespace orv::test {
namespace {

class FaderRules : public EngineTest {};

TEST_F(FaderRules, TheScrollCodesMoveWithinTheEnds) {
  struct Case {
    int from;
    FaderScroll scroll;
    int thumb;
    int to;
  } cases[] = {
      {0, FaderScroll::LineUp, 0, 0},      {1, FaderScroll::LineUp, 0, 0},     {127, FaderScroll::LineDown, 0, 127},
      {126, FaderScroll::LineDown, 0, 127}, {9, FaderScroll::PageUp, 0, 9},     {10, FaderScroll::PageUp, 0, 0},
      {118, FaderScroll::PageDown, 0, 118}, {117, FaderScroll::PageDown, 0, 127}, {40, FaderScroll::Thumb, 99, 99},
      {40, FaderScroll::Other, 99, 40},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fader_position_after(c.from, c.scroll, c.thumb), c.to) << c.from << " " << static_cast<int>(c.scroll);
}

TEST_F(FaderRules, AMoveSendsAtOnceOnThePortAndOnlyInRange) {
  FaderRecord r;
  r.controller = 11;
  r.out_port = 1;
  mark_start();
  move_fader(r, 9, 27);
  move_fader(r, 9, 128);  // outside the fader: nothing
  move_fader(r, 16, 0);   // no such fader: nothing
  play(5);
  const std::vector<Heard> out = heard();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].output, 1);
  EXPECT_EQ(out[0].bytes, bytes({0xB9, 11, 100}));
  EXPECT_EQ(r.fader_pos[9], 27);
}

TEST_F(FaderRules, ScansTakeTheLastValueBeforeThePositionPerChannel) {
  FaderRecord r;  // volume on port 0
  // Track 1: its own channels; two values for channel 1, the later one holds.
  load_track(0, {controller(0, 7, 10, 0), controller(100, 7, 20, 0), controller(100, 10, 64, 1),
                 controller(300, 7, 30, 1)},
             1920);
  // Track 2 forces channel 4 and has a volume setting (value 90).
  trkinfo[1].chan = 4;
  trkinfo[1].vol = 91;
  load_track(1, {controller(400, 7, 5, 0)}, 1920);
  // Damaged values (a data byte above 127, a volume setting above 128, a
  // channel setting above 16) are held to the fader's ends.
  trkinfo[2].chan = 20;
  load_track(2, {controller(0, 7, 200, 6)}, 1920);
  trkinfo[3].chan = 8;
  trkinfo[3].vol = 300;
  curtime = 350;
  rebuild_faders(r);
  EXPECT_EQ(r.fader_pos[0], 127 - 20);
  EXPECT_EQ(r.fader_pos[1], 127 - 30);
  EXPECT_EQ(r.fader_pos[3], 127 - 90);
  EXPECT_EQ(r.fader_pos[6], 0);
  EXPECT_EQ(r.fader_pos[7], 0);
  EXPECT_EQ(r.scan_pos[0], 4u);  // the end marker: everything was before 350
  EXPECT_EQ(r.scan_pos[1], 0u);  // its event at 400 is still ahead
  // Follow looks only at tracks up to the last active one.
  curtime = 500;
  last_active = 0;
  follow_faders(r);
  EXPECT_EQ(r.fader_pos[3], 127 - 90);
  last_active = 1;
  follow_faders(r);
  EXPECT_EQ(r.fader_pos[3], 127 - 5);
}

TEST_F(FaderRules, AKeptPlaceBeyondAShortenedTrackIsHeldAtItsEnd) {
  FaderRecord r;
  load_track(0, {controller(0, 7, 1), controller(10, 7, 2), controller(20, 7, 3)}, 1920);
  curtime = 1000;
  rebuild_faders(r);
  ASSERT_EQ(r.scan_pos[0], 3u);
  // The track loses its events before any rebuild comes.
  clear_track(0);
  last_active = 0;
  follow_faders(r);
  EXPECT_EQ(r.scan_pos[0], 0u);
  EXPECT_EQ(r.fader_pos[0], 127 - 3);
}

TEST_F(FaderRules, ThePortBoxNamesEveryOutput) {
  EXPECT_EQ(fader_port_names(), (std::vector<std::string>{"Out 1 Output 1", "Out 2 Output 2"}));
}

}  // namespace
}  // namespace orv::test

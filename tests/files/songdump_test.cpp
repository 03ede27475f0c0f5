// orvanta-tool dump: the text of a small song, worked out by hand.
#include "tools/songdump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "song/bookmarks.h"
#include "song/conduct.h"
#include "song/sysex.h"
#include "song/timebase.h"
#include "tests/song/fixture.h"

namespace orv::test {
namespace {

class SongDumpTest : public SongTest {};

TEST_F(SongDumpTest, ASmallSong) {
  seqinfo.key_flats = 1;
  TRKINFO& bass = trkinfo[1];
  std::strcpy(bass.name, "Bass");
  bass.chan = 3;
  bass.patch = 34;
  bass.pan = 40;
  bass.pitch = -2;
  const std::uint8_t message[] = {0x43, 0x10, 0x4c};
  EVENT sysex = make_event(SYSEX, 3840);
  sysex.set_sysex_ref(sysex_create(message));
  load_track(1,
             {note_on(0, 40, 100, 1), note_off(480, 40, 1), controller(1920, 7, 100, 1), sysex,
              make_event(SYSEX, 3840), make_event(0xE1, 5000, 0, 64)},
             7680);
  bass.links[0] = 2;  // the track's own links went with its events
  bass.links[1] = 4;
  trkinfo[4].mode = MODE_LOOP;
  ASSERT_EQ(meter_map_insert(3, 3, 4), 1);
  ASSERT_EQ(conductor_insert(1920, COND_TEMPO, 100), 1);
  bookmark_add("Chorus", 3840);
  bookmark_add("Say \"hi\"", 0);

  // Bars 1 and 2 are 4/4 (1920 ticks), from bar 3 (tick 3840) 3/4 (1440):
  //   5000 = 3840 + 2 x 480 + 200 -> 3:03:200
  //   7680 = 3840 + 2 x 1440 + 2 x 480 -> 5:03:000
  // The meter change sits one tick before bar 3 in the conductor.
  EXPECT_EQ(dump_song(),
            "song resolution=480 tempo=120 meter=4/4 key_flats=1\n"
            "settings tempo=120 min_tempo=1 max_tempo=300 meter_num=4 meter_den=4 leadin_beats=4 "
            "leadin_record=0 leadin_play=0 auto_rewind=0 start_enabled=0 stop_enabled=0 start_time=0 "
            "stop_time=0 click_record=0 click_play=0 click_accent=1 click_source=1 "
            "reserved38=0000000000000000 chan_filter=1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1 overdub=1 echo=5 "
            "resolution=480 key_flats=1 "
            // 36 reserved bytes from offset 86: the word at 120 (byte 34) holds 1.
            "reserved86=000000000000000000000000000000000000000000000000000000000000000000000100 "
            "chase_controllers=1 zero_controllers=1 send_program=0 send_volume=1 send_pan=1 "
            "punch_enabled=0 punch_in=0 punch_out=0 record_tempo=0 follow_track=0 "
            "reserved146=000000000000000000000000000000000000\n"
            "track 2 name=\"Bass\" instrument=\"\" chan=3 port=0 status=1 patch=34 bank=0 vol=0 "
            "pan=40 pitch=-2 mode=0 links=2,4,0 events=7\n"
            "event 2 0 0 1:01:000 91 28 64\n"
            "event 2 1 480 1:02:000 91 28 00\n"
            "event 2 2 1920 2:01:000 b1 07 64\n"
            "event 2 3 3840 3:01:000 f0 - -\n"
            "sysex 2 3 3 43104c\n"
            "event 2 4 3840 3:01:000 f0 - -\n"
            "sysex 2 4 0 \n"
            "event 2 5 5000 3:03:200 e1 00 40\n"
            "event 2 6 7680 5:03:000 fc 00 00\n"
            "track 5 name=\"\" instrument=\"\" chan=0 port=0 status=1 patch=0 bank=0 vol=0 "
            "pan=64 pitch=0 mode=1 links=5,0 events=1\n"
            "event 5 0 0 1:01:000 fc 00 00\n"
            "conductor 0 f1 0 120\n"
            "conductor 1 f2 0 4\n"
            "conductor 2 f3 0 480\n"
            "conductor 3 f1 1920 100\n"
            "conductor 4 f2 3839 3\n"
            "conductor 5 f3 3839 480\n"
            "conductor 6 fc 3839 0\n"
            "meter 0 1 4 4\n"
            "meter 1 3 3 4\n"
            "bookmark 0 3840 \"Chorus\"\n"
            "bookmark 1 0 \"Say \\x22hi\\x22\"\n"
            "instruments \"instrmnt.db\"\n");
}

// The numbers are written by hand; every event line must read exactly as
// printf writes it: each width of every number, positions on both sides of
// bar and beat lines under meter changes and an odd resolution, times out
// of order, the largest times, indexes past 9, 99, 999 and 9999.
TEST_F(SongDumpTest, EventLinesReadAsPrintfWritesThem) {
  seqinfo.resolution = 96;
  ASSERT_EQ(meter_map_insert(3, 7, 8), 1);
  ASSERT_EQ(meter_map_insert(5, 5, 32), 1);
  ASSERT_EQ(meter_map_insert(40000, 3, 1), 1);
  std::vector<ticks_t> times = {0, 1, 9, 10, 99, 100, 999, 1000, 4294967294u, 4294967295u};
  for (std::uint32_t bar : {1u, 2u, 3u, 4u, 5u, 6u, 39999u, 40000u, 40001u})
    for (ticks_t beat = 0; beat < 3; ++beat)
      for (const int d : {-1, 0, 1}) {
        const std::int64_t t = std::int64_t{bar_start(bar)} + beat * beat_length_at_bar(bar) + d;
        if (t >= 0) times.push_back(static_cast<ticks_t>(t));
      }
  std::uint32_t seed = 7;
  const auto next = [&seed] { return seed = seed * 22695477u + 1u; };
  while (times.size() < 12000) times.push_back(next() % (bar_start(40002) + 5000));
  std::vector<EVENT> events;
  for (std::size_t i = 0; i < times.size(); ++i)
    events.push_back(make_event(static_cast<std::uint8_t>(0x80 + next() % 0x70), times[i],
                                static_cast<std::uint8_t>(next() % 256), static_cast<std::uint8_t>(next() % 256)));
  events.push_back(end_marker(0));  // storage order, not time order: as a damaged file may hold it
  patinfo[63].events = events;
  for (int i = 0; i < MAXTRACKS; ++i) trkinfo[63].links[i] = static_cast<std::uint16_t>(65535 - i);
  trkinfo[63].pitch = -127;

  const std::string text = dump_song();
  const auto from = text.find("track 64 ");
  ASSERT_NE(from, std::string::npos);
  std::string expected;
  char line[512];
  std::snprintf(line, sizeof line,
                "track 64 name=\"\" instrument=\"\" chan=0 port=0 status=1 patch=0 bank=0 vol=0 pan=64 "
                "pitch=-127 mode=0 links=");
  expected += line;
  for (int i = 0; i < MAXTRACKS; ++i) expected += (i ? "," : "") + std::to_string(65535 - i);
  expected += " events=" + std::to_string(events.size()) + "\n";
  for (std::size_t i = 0; i < events.size(); ++i) {
    const EVENT& e = events[i];
    const BarBeatTick at = time_to_bbt(e.time);
    std::snprintf(line, sizeof line, "event 64 %zu %u %u:%02d:%03d %02x %02x %02x\n", i, std::uint32_t{e.time},
                  at.bar, static_cast<int>(at.beat), static_cast<int>(at.tick), unsigned{e.status},
                  unsigned{e.data1}, unsigned{e.data2});
    expected += line;
  }
  EXPECT_EQ(text.substr(from, expected.size()), expected);
}

}  // namespace
}  // namespace orv::test

// Older song files: every section lands where it belongs, times move to 480
// ticks per quarter note, and damaged or hostile files are refused whole.
#include "files/oldfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include "files/loadfile.h"
#include "song/bookmarks.h"
#include "song/conduct.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "tests/files/files_fixture.h"
#include "tests/files/older_song.h"

namespace orv::test {
namespace {

std::uint16_t word_at(const void* record, std::size_t offset) {
  std::uint8_t b[2];
  std::memcpy(b, static_cast<const std::uint8_t*>(record) + offset, 2);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

class OlderSongTest : public FilesTest {
 protected:
  bool load(const OlderSong& song, SongReadError* why = nullptr) {
    write_file(path("OLD.SNG"), song.build().bytes);
    return load_song_file(path("OLD.SNG"), why);
  }
  bool load_bytes(const std::vector<std::uint8_t>& bytes, SongReadError* why) {
    write_file(path("OLD.SNG"), bytes);
    return load_song_file(path("OLD.SNG"), why);
  }
  std::vector<COND> conductor_entries() const { return {conductor(), conductor() + num_cond}; }
};

bool same_cond(const COND& a, const COND& b) {
  return a.kind == b.kind && a.time == b.time && a.value == b.value;
}

TEST_F(OlderSongTest, TheFirstWordIsTheTempoOrTheVersion) {
  struct Case {
    const char* what;
    std::optional<std::int16_t> version;
    bool extension_read;
  };
  const Case cases[] = {
      {"no version word: the file starts with the tempo", std::nullopt, false},
      {"version 0", 0, false},
      {"version -119", -119, false},
      {"version -120", -120, true},
      {"version -300", -300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OlderSong song;
    song.version = c.version;
    song.set_word(0, 97);
    for (std::size_t i = 0; i < song.extension.size(); ++i) song.extension[i] = static_cast<std::uint8_t>(0xA0 + i);
    ASSERT_TRUE(load(song));
    EXPECT_EQ(seqinfo.tempo, 97);
    EXPECT_EQ(seqinfo.resolution, 480);
    if (c.extension_read) {
      EXPECT_EQ(0, std::memcmp(seqinfo.reserved2, song.extension.data(), 32));
    } else {
      EXPECT_EQ(0, std::memcmp(seqinfo.reserved2, seqdefault.reserved2, 32));
    }
  }
}

// A file without the version word would be read from its second byte on if
// it were taken for a versioned one; one of version -119 with 32 bytes too
// many is read whole, the rest left alone.
TEST_F(OlderSongTest, NothingAfterTheResolutionIsReadWithoutTheExtension) {
  OlderSong song;
  song.version = -119;
  auto bytes = song.build().bytes;
  bytes.resize(bytes.size() + 32, 0xEE);
  SongReadError why;
  EXPECT_TRUE(load_bytes(bytes, &why)) << why.what;
}

TEST_F(OlderSongTest, HeaderWordsGoToTheirSettingsInTheirOddOrder) {
  OlderSong song;
  // Every header word a value of its own: position + 1000.
  for (std::size_t at = 0; at < 88; at += 2) song.set_word(at, static_cast<std::uint16_t>(1000 + at));
  song.set_word(2, 3);   // meter_num
  song.set_word(4, 8);   // meter_den
  song.set_long(22, 123456789);
  song.set_long(26, 987654321);
  ASSERT_TRUE(load(song));
  struct Field {
    const char* name;
    std::size_t seqinfo_offset;
    std::size_t position;
  };
  const Field fields[] = {
      {"tempo", 0, 0},           {"leadin_beats", 10, 6},       {"leadin_record", 12, 8},
      {"leadin_play", 14, 10},   {"echo", 80, 12},              {"overdub", 78, 14},
      {"auto_rewind", 16, 16},   {"stop_enabled", 20, 18},      {"start_enabled", 18, 20},
      {"key_flats", 84, 30},     {"reserved 118", 118, 32},     {"reserved 120", 120, 34},
      {"chase_controllers", 122, 36}, {"zero_controllers", 124, 38}, {"click_accent", 34, 42},
      {"click_record", 30, 44},  {"click_play", 32, 46},        {"chan_filter 1", 46, 48},
      {"chan_filter 16", 76, 78}, {"reserved 38", 38, 80},      {"reserved 44", 44, 86},
  };
  for (const Field& f : fields)
    EXPECT_EQ(word_at(&seqinfo, f.seqinfo_offset), 1000 + f.position) << f.name;
  EXPECT_EQ(seqinfo.meter_num, 3);
  EXPECT_EQ(seqinfo.meter_den, 8);
  // Times of the song settings keep their stored numbers.
  EXPECT_EQ(seqinfo.start_time, 123456789u);
  EXPECT_EQ(seqinfo.stop_time, 987654321u);
  // What the file does not hold: seqdefault's, with punch off.
  EXPECT_EQ(seqinfo.click_source, seqdefault.click_source);
  EXPECT_EQ(seqinfo.send_volume, seqdefault.send_volume);
  EXPECT_EQ(seqinfo.min_tempo, 1);
  EXPECT_EQ(seqinfo.max_tempo, 300);
  EXPECT_EQ(seqinfo.punch_enabled, 0);
}

TEST_F(OlderSongTest, TrackRecordsBecomeTrackSettings) {
  // The previous song's bank and instrument must not survive.
  trkinfo[2].bank = 5;
  std::strcpy(trkinfo[2].instrument, "Organ");
  OlderSong song;
  struct Pan {
    std::uint16_t stored;
    std::uint16_t pan;
  };
  const Pan pans[] = {{0, 64}, {1, 0}, {65, 64}, {128, 127}};
  for (std::size_t i = 0; i < std::size(pans); ++i) song.tracks[i].pan_plus_1 = pans[i].stored;
  OlderTrack& t = song.tracks[2];
  t.chan = 10;
  t.port = 1;
  t.trkstatus = 2;
  t.patch = 34;
  t.selected = 1;
  t.mode = 2;
  t.pitch = -12;
  t.vol = 101;
  t.name = "Twenty characters!!!";  // fills the field: no NUL
  t.links = {3, 5, 7};
  t.link_pos = 1;
  song.tracks[3].name = "Bass";
  ASSERT_TRUE(load(song));
  for (std::size_t i = 0; i < std::size(pans); ++i) EXPECT_EQ(trkinfo[i].pan, pans[i].pan) << pans[i].stored;
  const TRKINFO& r = trkinfo[2];
  EXPECT_EQ(r.chan, 10);
  EXPECT_EQ(r.port, 1);
  EXPECT_EQ(r.trkstatus, 2);
  EXPECT_EQ(r.patch, 34);
  EXPECT_EQ(r.selected, 1);
  EXPECT_EQ(r.mode, 2);
  EXPECT_EQ(r.pitch, -12);
  EXPECT_EQ(r.vol, 101);
  EXPECT_STREQ(r.name, "Twenty characters!!!");
  EXPECT_EQ(r.links[0], 3);
  EXPECT_EQ(r.links[2], 7);
  EXPECT_EQ(r.links[3], 0);
  EXPECT_EQ(r.link_pos, 1);
  EXPECT_EQ(r.bank, 0);
  EXPECT_STREQ(r.instrument, "");
  EXPECT_STREQ(trkinfo[3].name, "Bass");
}

TEST_F(OlderSongTest, TimesMoveToTheNewResolution) {
  struct Case {
    std::uint16_t resolution;
    std::uint32_t stored;
    std::uint32_t loaded;
  };
  const Case cases[] = {
      {120, 30, 120},  // x 4
      {192, 1, 2},     // 1 x 5 / 2 = 2.5, truncated
      {192, 3, 7},     // 3 x 5 / 2 = 7.5
      {192, 1000000000, 2500000000u},  // the product passes 32 bits, the time does not
      {240, 5, 10},    // x 2
      {480, 77, 77},
      {96, 77, 77},    // no other resolution is known: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.resolution) + ": " + std::to_string(c.stored));
    OlderSong song;
    song.resolution = c.resolution;
    song.set_long(22, 1000);  // start_time, kept as stored
    song.tracks[5].events = {{c.stored, 0x90, 60, 100}, {c.stored, 0xFC, 0, 0}};
    song.conductor = {{0, 1, 120}, {c.stored, 1, 90}, {c.stored, 8, 0}};
    ASSERT_TRUE(load(song));
    ASSERT_EQ(patinfo[5].num_events(), 2u);
    EXPECT_EQ(patinfo[5].events[0].time, c.loaded);
    EXPECT_EQ(patinfo[5].last().time, c.loaded);
    const std::vector<COND> cond = conductor_entries();
    const auto point = std::find_if(cond.begin(), cond.end(), [](const COND& e) { return e.kind == COND_TEMPO && e.value == 90; });
    ASSERT_NE(point, cond.end());
    EXPECT_EQ(point->time, c.loaded);
    EXPECT_EQ(cond.back().time, c.loaded);
    EXPECT_EQ(seqinfo.start_time, 1000u);
    EXPECT_EQ(seqinfo.resolution, 480);
  }
}

TEST_F(OlderSongTest, KindCodesBecomeConductorEntries) {
  OlderSong song;
  song.set_word(0, 100);  // header tempo, the conductor's start tempo as well
  song.set_word(2, 3);
  song.set_word(4, 4);
  song.meters = {{1, 3, 4}};
  song.conductor = {
      {0, 1, 100},       // tempo
      {0, 2, 0x0103},    // numerator: the low byte
      {0, 11, 4},        // beat unit 4: 1920 / 4 = 480
      {10, 10, 105},     // intermediate tempo
      {20, 7, 99},       // no such kind code: dropped
      {40, 1, 110},
      {40, 8, 1234},     // end; its value is not taken
  };
  song.resolution = 480;
  ASSERT_TRUE(load(song));
  // The start tempo is set again as a song reset sets it, which puts it
  // after the meter entries at 0 and computes the ramp anew: from 100 to
  // 110 over 40 ticks its steps would be closer than 480 / 8, so there is
  // none. Unknown kind code 7 is gone.
  const std::vector<COND> expected = {make_cond(0, COND_METER_NUM, 3), make_cond(0, COND_BEAT_LENGTH, 480),
                                      make_cond(0, COND_TEMPO, 100), make_cond(40, COND_TEMPO, 110),
                                      make_cond(40, COND_END, 0)};
  const std::vector<COND> c = conductor_entries();
  ASSERT_EQ(c.size(), expected.size());
  for (std::size_t i = 0; i < c.size(); ++i) EXPECT_TRUE(same_cond(c[i], expected[i])) << i;
}

// The conductor gets the meter map's start meter when it has none at 0,
// and the header's tempo and meter become the song's start.
TEST_F(OlderSongTest, TheSettingsBecomeTheConductorsStart) {
  OlderSong song;
  song.set_word(0, 133);
  song.set_word(2, 6);
  song.set_word(4, 8);
  song.meters = {{1, 6, 8}, {5, 2, 4}};
  song.conductor = {{0, 1, 90}, {0, 8, 0}};
  ASSERT_TRUE(load(song));
  EXPECT_EQ(start_tempo(), 133);
  EXPECT_EQ(num_meters, 2);
  EXPECT_EQ(metermap[0].num, 6);
  EXPECT_EQ(metermap[0].den, 8);
  const std::vector<COND> c = conductor_entries();
  auto at_zero = [&](std::uint8_t kind) {
    return std::count_if(c.begin(), c.end(), [&](const COND& e) { return e.kind == kind && e.time == 0; });
  };
  EXPECT_EQ(at_zero(COND_METER_NUM), 1);
  EXPECT_EQ(at_zero(COND_BEAT_LENGTH), 1);
  // Bar 5's meter change, one tick before the bar: 4 bars of 6/8 at 480.
  EXPECT_TRUE(std::any_of(c.begin(), c.end(), [](const COND& e) {
    return e.kind == COND_METER_NUM && e.value == 2 && e.time == 4u * 6 * 240 - 1;
  }));
}

TEST_F(OlderSongTest, EventsAndEndMarkers) {
  OlderSong song;
  song.resolution = 240;
  song.tracks[0].events = {{0, 0x91, 64, 90}, {10, 0xF0, 0x12, 0x34}, {20, 0x81, 64, 0}, {100, 0xFC, 1, 2}};
  ASSERT_TRUE(load(song));
  const std::vector<EVENT> expected = {make_event(0x91, 0, 64, 90), make_event(0xF0, 20, 0, 0),
                                       make_event(0x81, 40, 64, 0), make_event(0xFC, 200, 1, 2)};
  EXPECT_EQ(track_events(0), expected);
  // The system exclusive event is an empty message: no chain is taken.
  EXPECT_EQ(sysex_blocks_in_use(), 0u);
  EXPECT_EQ(sysex_length(patinfo[0].events[1].sysex_ref()), 0u);
}

// Tracks long enough to be converted many events at a time, with a tail
// that is not a whole number of steps.
TEST_F(OlderSongTest, LongTracksConvertEveryEvent) {
  struct Case {
    std::uint16_t resolution;
    std::uint32_t stored_step, loaded_step;  // time of event i: i x step
  };
  const Case cases[] = {{120, 1, 4}, {192, 2, 5}, {240, 1, 2}, {96, 1, 1}};
  const std::uint8_t statuses[] = {0x90, 0x80, 0xF0, 0xB3, 0xFF, 0xE1, 0xF0, 0xC0, 0xD2, 0xA5, 0xF8};
  constexpr std::uint32_t kCount = 45;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    OlderSong song;
    song.resolution = c.resolution;
    std::vector<EVENT> expected;
    for (std::uint32_t i = 0; i < kCount; ++i) {
      const std::uint8_t status = i + 1 == kCount ? DATA_END : statuses[i % std::size(statuses)];
      const auto data1 = static_cast<std::uint8_t>(i), data2 = static_cast<std::uint8_t>(200 - i);
      song.tracks[2].events.push_back({i * c.stored_step, status, data1, data2});
      expected.push_back(status == SYSEX ? make_event(status, i * c.loaded_step, 0, 0)
                                         : make_event(status, i * c.loaded_step, data1, data2));
    }
    song.tracks[2].events.erase(song.tracks[2].events.begin());  // the default end marker
    ASSERT_TRUE(load(song));
    EXPECT_EQ(track_events(2), expected);
    EXPECT_EQ(sysex_blocks_in_use(), 0u);
  }
}

// The reason names the first faulty event of the track, wherever it stands
// among the events converted together.
TEST_F(OlderSongTest, AFaultIsNamedWhereverItStands) {
  constexpr std::uint32_t kCount = 40;
  struct Fault {
    const char* what;
    std::function<void(OlderEvent&)> damage;
    std::function<std::string(std::uint32_t)> reason;
  };
  const Fault faults[] = {
      {"status below 0x80", [](OlderEvent& e) { e.status = 0x40; },
       [](std::uint32_t at) { return "track 3: event " + std::to_string(at) + " has status 64"; }},
      {"an end marker", [](OlderEvent& e) { e.status = DATA_END; },
       [](std::uint32_t at) { return "track 3: end marker at event " + std::to_string(at) + " of 40"; }},
      {"a time beyond 32 bits", [](OlderEvent& e) { e.time = 0x40000000; },
       [](std::uint32_t at) {
         return "track 3: event " + std::to_string(at) +
                " at tick 1073741824 lies beyond the last tick at 480 per quarter note";
       }},
  };
  for (const Fault& f : faults)
    for (const std::uint32_t at : {0u, 1u, 3u, 4u, 7u, 8u, 15u, 16u, 31u, 35u, 38u}) {
      SCOPED_TRACE(std::string(f.what) + " at " + std::to_string(at));
      OlderSong song;
      song.resolution = 120;
      std::vector<OlderEvent>& events = song.tracks[2].events;
      events.clear();
      for (std::uint32_t i = 0; i + 1 < kCount; ++i) events.push_back({i, 0x90, 60, 100});
      events.push_back({kCount, DATA_END, 0, 0});
      f.damage(events[at]);
      if (at < 30) f.damage(events[at + 9]);  // a later fault is not the one named
      SongReadError why;
      EXPECT_FALSE(load(song, &why));
      EXPECT_EQ(why.what, f.reason(at));
    }
}

// A file with two faults is refused for the one that comes first in the
// file, a fault of the times counting after every section is read.
TEST_F(OlderSongTest, OfTwoFaultsTheFirstInTheFileIsNamed) {
  const auto bad_status = [](OlderSong& s) { s.tracks[0].events = {{0, 0x90, 1, 2}, {0, 0x40}, {0, 0xFC}}; };
  struct Case {
    const char* what;
    std::function<void(OlderSong&)> damage;
    std::optional<std::size_t> cut_in_meters;
    SongFault fault;
    std::string reason;
  };
  const Case cases[] = {
      {"a later track without its end marker",
       [&](OlderSong& s) {
         bad_status(s);
         s.tracks[5].events = {{0, 0x90, 60, 64}};
       },
       std::nullopt, SongFault::ReadProblem, "track 6: last event is not the end marker"},
      {"a meter map cut short", bad_status, 4, SongFault::ReadProblem, "file ends in the meter map"},
      {"an empty meter map",
       [&](OlderSong& s) {
         bad_status(s);
         s.meters.clear();
       },
       std::nullopt, SongFault::Malformed, "the meter map is empty"},
      {"a later track's time beyond 32 bits",
       [&](OlderSong& s) {
         bad_status(s);
         s.resolution = 120;
         s.tracks[1].events = {{0x40000000, 0xFC}};
       },
       std::nullopt, SongFault::Malformed, "track 1: event 1 has status 64"},
      {"a conductor time beyond 32 bits",
       [&](OlderSong& s) {
         s.tracks[3].events = {{0, 0xFC}, {1, 0xFC}};
         s.resolution = 240;
         s.conductor = {{0, 1, 120}, {0x80000000u, 8, 0}};
       },
       std::nullopt, SongFault::Malformed, "track 4: end marker at event 0 of 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OlderSong song;
    c.damage(song);
    OlderSong::Bytes built = song.build();
    if (c.cut_in_meters) built.bytes.resize(built.at.at("meters") + *c.cut_in_meters);
    SongReadError why;
    EXPECT_FALSE(load_bytes(built.bytes, &why));
    EXPECT_EQ(why.fault, c.fault);
    EXPECT_EQ(why.what, c.reason);
  }
}

TEST_F(OlderSongTest, TheSongKeepsItsBookmarksAndInstrumentDatabase) {
  bookmark_add("Chorus", 1920);
  instrument_db = "band.db";
  OlderSong song;
  ASSERT_TRUE(load(song));
  ASSERT_EQ(num_bookmarks, 1);
  EXPECT_STREQ(bookmarks[0].name, "Chorus");
  EXPECT_EQ(instrument_db, "band.db");
  EXPECT_FALSE(song_changed);
}

TEST_F(OlderSongTest, ATrackHoldsAtMost9200Events) {
  for (const int count : {9200, 9201}) {
    SCOPED_TRACE(count);
    OlderSong song;
    std::vector<OlderEvent>& events = song.tracks[11].events;
    events.clear();
    for (int i = 0; i + 1 < count; ++i)
      events.push_back({static_cast<std::uint32_t>(i), 0x90, 60, static_cast<std::uint8_t>(i % 2 ? 0 : 99)});
    events.push_back({static_cast<std::uint32_t>(count), 0xFC, 0, 0});
    SongReadError why;
    reporter_.reports.clear();
    const bool loaded = load(song, &why);
    EXPECT_EQ(loaded, count == 9200);
    if (count == 9200) {
      EXPECT_EQ(patinfo[11].num_events(), 9200u);
    } else {
      EXPECT_EQ(why.what, "track 12: count 9201 above 9200");
      EXPECT_TRUE(reported(ReportKind::Message, MSG_NOT_A_SONG_FILE));
      EXPECT_TRUE(song_is_new_and_untitled());
    }
  }
}

// One table of damaged and hostile files: each is refused with its message
// and leaves a new untitled song, whatever song was there before.
TEST_F(OlderSongTest, DamagedFilesAreRefusedWhole) {
  struct Bad {
    const char* what;
    int message;
    std::function<void(OlderSong&)> damage;
    std::function<void(std::vector<std::uint8_t>&, const std::map<std::string, std::size_t>&)> cut;
  };
  const auto cut_in = [](const char* section, std::size_t extra) {
    return [=](std::vector<std::uint8_t>& b, const std::map<std::string, std::size_t>& at) {
      b.resize(at.at(section) + extra);
    };
  };
  const auto none = [](OlderSong&) {};
  const auto raw = [](std::size_t offset, std::uint8_t value) {
    return [=](std::vector<std::uint8_t>& b, const std::map<std::string, std::size_t>& at) {
      b[at.at("events") + offset] = value;
    };
  };
  const std::vector<Bad> cases = {
      // Cut inside each section: a read problem.
      {"cut in the version word", MSG_NOT_A_SONG_FILE, none, cut_in("header", -1)},
      {"cut in the header", MSG_READ_PROBLEM, none, cut_in("header", 40)},
      {"cut in the track settings", MSG_READ_PROBLEM, none, cut_in("tracks", 1000)},
      {"cut in the track table", MSG_READ_PROBLEM, none, cut_in("table", 7)},
      {"cut in the filler", MSG_READ_PROBLEM, none, cut_in("filler", 100)},
      {"cut in the conductor", MSG_READ_PROBLEM, none, cut_in("conductor", 5)},
      {"cut in the events", MSG_READ_PROBLEM, none, cut_in("events", 100)},
      {"cut before the meter map", MSG_READ_PROBLEM, none, cut_in("meters", 1)},
      {"cut in the skipped meter bytes", MSG_READ_PROBLEM, none, cut_in("meters", 6)},
      {"cut in the bank sizes", MSG_READ_PROBLEM, none, cut_in("banks", 10)},
      {"cut in a bank", MSG_READ_PROBLEM, [](OlderSong& s) { s.bank_sizes[3] = 500; },
       [](std::vector<std::uint8_t>& b, const std::map<std::string, std::size_t>& at) {
         b.resize(at.at("resolution") - 100);
       }},
      {"cut before the resolution", MSG_READ_PROBLEM, none, cut_in("resolution", 1)},
      {"cut in the extension", MSG_READ_PROBLEM, [](OlderSong& s) { s.version = -130; },
       cut_in("extension", 31)},
      // The end marker.
      {"a track's last event is no end marker", MSG_READ_PROBLEM,
       [](OlderSong& s) { s.tracks[9].events = {{0, 0x90, 60, 64}}; }, nullptr},
      {"an end marker before the last event", MSG_NOT_A_SONG_FILE,
       [](OlderSong& s) { s.tracks[9].events = {{0, 0xFC}, {0, 0xFC}}; }, nullptr},
      {"a status below 0x80", MSG_NOT_A_SONG_FILE,
       [](OlderSong& s) { s.tracks[0].events = {{0, 0x90, 1, 2}, {0, 0xFC}}; }, raw(4, 0x40)},
      // Counts beyond what the places hold, and counts of nothing.
      {"a track count of 0", MSG_NOT_A_SONG_FILE, [](OlderSong& s) { s.tracks[0].count = 0; }, nullptr},
      {"a negative track count", MSG_NOT_A_SONG_FILE, [](OlderSong& s) { s.tracks[63].count = -1; }, nullptr},
      {"a track count of 32767", MSG_NOT_A_SONG_FILE, [](OlderSong& s) { s.tracks[1].count = 32767; }, nullptr},
      {"a conductor of 9101 entries", MSG_NOT_A_SONG_FILE, [](OlderSong& s) { s.conductor_count = 9101; },
       nullptr},
      {"a conductor of 65535 entries", MSG_NOT_A_SONG_FILE, [](OlderSong& s) { s.conductor_count = 65535; },
       nullptr},
      {"an empty conductor", MSG_NOT_A_SONG_FILE, [](OlderSong& s) { s.conductor.clear(); }, nullptr},
      {"a conductor without its end", MSG_NOT_A_SONG_FILE, [](OlderSong& s) { s.conductor = {{0, 1, 120}}; },
       nullptr},
      {"a conductor out of time order", MSG_NOT_A_SONG_FILE,
       [](OlderSong& s) { s.conductor = {{50, 1, 120}, {10, 1, 90}, {60, 8, 0}}; }, nullptr},
      {"a meter map of 0 entries", MSG_NOT_A_SONG_FILE, [](OlderSong& s) { s.meters.clear(); }, nullptr},
      {"a meter map of 101 entries", MSG_NOT_A_SONG_FILE,
       [](OlderSong& s) {
         s.meters.clear();
         for (std::uint16_t bar = 1; bar <= 101; ++bar) s.meters.push_back({bar, 4, 4});
       },
       nullptr},
      {"a meter map not starting at bar 1", MSG_NOT_A_SONG_FILE, [](OlderSong& s) { s.meters = {{2, 4, 4}}; },
       nullptr},
      {"a meter map out of bar order", MSG_NOT_A_SONG_FILE,
       [](OlderSong& s) { s.meters = {{1, 4, 4}, {9, 3, 4}, {5, 3, 4}}; }, nullptr},
      // Values that would be divided by or overflow.
      {"a header beat unit of 0", MSG_NOT_A_SONG_FILE, [](OlderSong& s) { s.set_word(4, 0); }, nullptr},
      {"a header meter of 33", MSG_NOT_A_SONG_FILE, [](OlderSong& s) { s.set_word(2, 33); }, nullptr},
      {"a header beat unit of 64", MSG_NOT_A_SONG_FILE, [](OlderSong& s) { s.set_word(4, 64); }, nullptr},
      {"a first meter entry of beat unit 0", MSG_NOT_A_SONG_FILE, [](OlderSong& s) { s.meters = {{1, 4, 0}}; },
       nullptr},
      {"a beat unit of 0 in the conductor", MSG_NOT_A_SONG_FILE,
       [](OlderSong& s) { s.conductor = {{0, 11, 0}, {0, 8, 0}}; }, nullptr},
      {"an event time beyond 32 bits at 480", MSG_NOT_A_SONG_FILE,
       [](OlderSong& s) { s.tracks[4].events = {{0x40000000, 0xFC}}; }, nullptr},
      {"a conductor time beyond 32 bits at 480", MSG_NOT_A_SONG_FILE,
       [](OlderSong& s) {
         s.resolution = 240;
         s.conductor = {{0, 1, 120}, {0x80000000u, 8, 0}};
       },
       nullptr},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    load_track(3, {note_on(0, 60)}, 480);
    bookmark_add("Kept", 10);
    set_song_file(path("BEFORE.SNG"), "BEFORE.SNG");
    OlderSong song;
    c.damage(song);
    OlderSong::Bytes built = song.build();
    if (c.cut) c.cut(built.bytes, built.at);
    reporter_.reports.clear();
    SongReadError why;
    EXPECT_FALSE(load_bytes(built.bytes, &why));
    EXPECT_FALSE(why.what.empty());
    EXPECT_TRUE(reported(ReportKind::Message, c.message)) << why.what;
    EXPECT_EQ(reporter_.reports.size(), 1u);
    EXPECT_TRUE(song_is_new_and_untitled());
    EXPECT_FALSE(song_changed);
  }
}

// A song file whose magic is damaged is no song file: the older reader
// takes it, and refuses it for what its bytes mean there.
TEST_F(OlderSongTest, AFileWithoutTheMagicGoesToTheOlderReader) {
  std::vector<std::uint8_t> bytes = song_bytes();
  bytes[0] = 'X';
  SongReadError why;
  EXPECT_FALSE(load_bytes(bytes, &why));
  EXPECT_EQ(why.fault, SongFault::BeyondLimits);
  EXPECT_EQ(why.what, "meter numerator 100 above 32");  // "WC" and the version 100 are not a header
}

// The same bytes through the reader alone: nothing in the model moves while
// the image is read.
TEST_F(OlderSongTest, ReadingTouchesNothingBeforeInstalling) {
  load_track(0, {note_on(0, 60)}, 480);
  trkinfo[0].pan = 3;
  OlderSong song;
  song.tracks[0].events = {{0, 0x90, 61, 1}, {7, 0xFC}};
  const auto bytes = song.build().bytes;
  ReadCursor in(bytes);
  SongImage image;
  ASSERT_FALSE(read_older_song(in, image));
  EXPECT_EQ(image.format, SongFormat::Older);
  EXPECT_EQ(patinfo[0].num_events(), 2u);
  EXPECT_EQ(trkinfo[0].pan, 3);
  ASSERT_FALSE(install_song(image));
  EXPECT_EQ(patinfo[0].last().time, 28u);
  EXPECT_EQ(trkinfo[0].pan, 64);
}

}  // namespace
}  // namespace orv::test

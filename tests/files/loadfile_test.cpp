// The song file: what a save writes, that a load gives the same song back,
// and how the reader refuses and mends files it cannot trust.
#include "files/loadfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "files/filemenu.h"
#include "song/bookmarks.h"
#include "song/comments.h"
#include "song/conduct.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "tests/files/files_fixture.h"

namespace orv::test {
namespace {

// 4 + 164 + 64 x 192 + 64 x 8 = 12968, so the first TRKINFO starts at 168 and the track table at
// 12456. The tests below use 168 and 12456 as plain numbers; a change of a record size has to
// reach those too.
constexpr std::size_t kHeaderBytes = 12968;  // magic, version, SEQINFO, 64 TRKINFO, track table

// Low byte first, as the song file stores its numbers. It overwrites two bytes in place and never
// grows the vector, so at + 1 must lie inside it.
void put_u16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Values stay below 128 because system exclusive data has bit 7 clear. With seed 3 the bytes run
// 3, 10, 17 and so on, repeating after 128 bytes, so a lost or swapped byte shows up in a
// comparison.
std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 7 + seed) % 128);
  return v;
}

// An empty message gets reference 0 instead of a chain, which is also what a load is expected to
// give back for it.
EVENT sysex_event(ticks_t time, std::span<const std::uint8_t> bytes) {
  EVENT e = make_event(SYSEX, time);
  e.set_sysex_ref(bytes.empty() ? std::uint16_t{0} : sysex_create(bytes));
  return e;
}

// Where the parts of the file written for the model lie, worked out from
// the model itself.
struct Layout {
  // Offset of the first event of track k + 1; the track's sysex messages follow its events.
  std::size_t track[MAXTRACKS];
  std::size_t conductor, meters, bookmarks, name;
};

// Walks the model in the order of the file, so the model must still be the song the bytes were
// made from. After a song_reset or a load the offsets would describe another file.
Layout layout_of_model() {
  Layout l{};
  std::size_t at = kHeaderBytes;
  for (int k = 0; k < MAXTRACKS; ++k) {
    l.track[k] = at;
    at += patinfo[k].num_events() * 8u;
    // The messages stand together behind the track's whole event block, not beside their events.
    // Each adds a 4-byte length and its bytes: track 3 of the rich song takes 5 x 8 + (4 + 1200) +
    // (4 + 0) = 1248 bytes.
    for (const EVENT& e : patinfo[k].events)
      if (e.is_sysex()) at += 4 + sysex_length(e.sysex_ref());
  }
  l.conductor = at;
  // Conductor, meter map and bookmarks each start with a 2-byte count, followed by entries of 7, 6
  // and 25 bytes. Four conductor entries thus take 2 + 28 = 30 bytes.
  l.meters = l.conductor + 2 + 7u * static_cast<std::size_t>(num_cond);
  l.bookmarks = l.meters + 2 + 6u * static_cast<std::size_t>(num_meters);
  l.name = l.bookmarks + 2 + 25u * static_cast<std::size_t>(num_bookmarks);
  return l;
}

// Everything a song file keeps, with sysex chains as their bytes.
struct SongSnapshot {
  // Whole records as raw bytes, so a new field in one of them is compared without a change here.
  std::vector<std::uint8_t> seqinfo, trkinfo, conductor, meters, bookmarks;
  std::vector<std::vector<EVENT>> events;
  // In track order, then event order; which event a message belongs to follows from the SYSEX
  // events in the list above.
  std::vector<std::vector<std::uint8_t>> sysex;
  std::string instrument_db;
};

// n counts elements of T, not bytes. An n of 0 gives an empty vector.
template <typename T>
std::vector<std::uint8_t> raw(const T* p, std::size_t n) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(p);
  return {b, b + n * sizeof(T)};
}

// Takes chain references out of the comparison: they may differ between two loads of one song,
// while the bytes behind them must not.
SongSnapshot snapshot() {
  SongSnapshot s;
  s.seqinfo = raw(&seqinfo, 1);
  s.trkinfo = raw(trkinfo.data(), trkinfo.size());
  s.conductor = raw(conductor(), static_cast<std::size_t>(num_cond));
  s.meters = raw(metermap, static_cast<std::size_t>(num_meters));
  s.bookmarks = raw(bookmarks, static_cast<std::size_t>(num_bookmarks));
  for (const PATINFO& p : patinfo) {
    // Works on a copy, because clearing the references in the model itself would cut the song off
    // from its chains.
    std::vector<EVENT> events = p.events;
    for (EVENT& e : events)
      if (e.is_sysex()) {
        // The bytes have to be read before the next line clears the reference that leads to them.
        s.sysex.push_back(sysex_bytes(e.sysex_ref()));
        e.set_sysex_ref(0);
      }
    s.events.push_back(std::move(events));
  }
  s.instrument_db = instrument_db;
  return s;
}

// Uses EXPECT throughout, so one run shows all the parts that differ, not just the first.
void expect_same_song(const SongSnapshot& a, const SongSnapshot& b) {
  EXPECT_EQ(a.seqinfo, b.seqinfo);
  EXPECT_EQ(a.trkinfo, b.trkinfo);
  EXPECT_EQ(a.events, b.events);
  EXPECT_EQ(a.sysex, b.sysex);
  EXPECT_EQ(a.conductor, b.conductor);
  EXPECT_EQ(a.meters, b.meters);
  EXPECT_EQ(a.bookmarks, b.bookmarks);
  EXPECT_EQ(a.instrument_db, b.instrument_db);
}

class SongFileTest : public FilesTest {
 protected:
  // A song that uses every part of the file: settings off their defaults,
  // notes, controllers, a 1200-byte and an empty system exclusive message,
  // 300 events on track 10, tempo changes, a meter change, bookmarks.
  void build_rich_song() {
    seqinfo.key_flats = 1;
    seqinfo.click_play = 1;
    seqinfo.stop_time = 123456;
    // Punch and tempo limits are set off their defaults so that the load can be seen to put them
    // back to 0 and to 1 and 300.
    seqinfo.punch_enabled = 1;
    seqinfo.punch_in = 480;
    seqinfo.punch_out = 960;
    seqinfo.min_tempo = 40;
    seqinfo.max_tempo = 200;

    TRKINFO& lead = trkinfo[0];
    std::strcpy(lead.name, "Melody");
    std::strcpy(lead.instrument, "Grand Piano");
    lead.chan = 1;
    lead.patch = 5;
    lead.vol = 101;
    lead.pan = 30;
    lead.pitch = -12;
    EVENT spare = note_on(0, 60);
    spare.spare = 0x5A;
    load_track(0, {spare, note_off(480, 60), controller(480, 7, 90)}, 1920);

    TRKINFO& linked = trkinfo[2];
    // A link track that also holds events of its own; the file has to keep both.
    linked.mode = MODE_LINK;
    linked.links[1] = 5;
    linked.selected = 1;
    linked.port = 1;
    sysex1200 = bytes_of(1200, 3);
    // load_track adds the end marker, so the track holds five events. The offset 5 * 8 used on
    // this track further down, where the 1200-byte message's length stands, depends on that.
    load_track(2, {make_event(0xE0, 0, 0, 64), sysex_event(10, sysex1200), sysex_event(20, {}),
                   make_event(0xC3, 30, 17, 0)},
               1920);

    std::vector<EVENT> ten;
    for (ticks_t i = 0; i < 150; ++i) {
      ten.push_back(note_on(i * 120, 40 + static_cast<int>(i % 40)));
      ten.push_back(note_off(i * 120 + 60, 40 + static_cast<int>(i % 40)));
    }
    // The events go straight into patinfo, so the marker is added by hand, at 18000, after the
    // last note off at 149 x 120 + 60 = 17940. That makes 301 events.
    ten.push_back(end_marker(150 * 120));
    patinfo[9].events = ten;

    // A failing ASSERT leaves this function but not the test that called it, so the test would go
    // on with half a song.
    ASSERT_EQ(meter_map_insert(5, 3, 4), 1);
    ASSERT_EQ(conductor_insert(3840, COND_TEMPO, 140), 1);
    ASSERT_EQ(recompute_intermediate_tempos(), 1);
    bookmark_add("Verse", 1920);
    // 27 characters, more than a bookmark holds; the first 20 are expected back.
    bookmark_add("A name that is far too long", 7680);
    instrument_db = "STUDIO.DB";
  }

  bool load(const std::string& file, SongReadError* why = nullptr) { return load_song_file(file, why); }

  // Filled by build_rich_song and empty before it; kept here because tests compare it with what a
  // load returns.
  std::vector<std::uint8_t> sysex1200;
};

TEST_F(SongFileTest, NewSongSavesTo13533BytesWithItsComments) {
  ASSERT_TRUE(save_song_file(path("NEW.SNG")));
  const auto bytes = read_file(path("NEW.SNG"));
  // 4 + 164 + 12288 + 512 header, 64 x 8 end markers, 2 + 4 x 7 conductor,
  // 2 + 6 meter map, 2 bookmark count, 13 name = 13533.
  ASSERT_EQ(bytes.size(), 13533u);
  EXPECT_EQ(bytes[0], 'W');
  EXPECT_EQ(bytes[1], 'C');
  EXPECT_EQ(bytes[2] | bytes[3] << 8, 100);
  // The name field is the last 13 bytes, 13533 - 13 = 13520. The string is read up to its zero
  // byte, so the field must contain one.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[13520])), "instrmnt.db");
  EXPECT_EQ(read_file(path("NEW.TXT")).size(), 1024u);
  // The exact listing also shows that the save leaves no other file behind in the folder.
  EXPECT_EQ(directory_listing(), (std::vector<std::string>{"NEW.SNG", "NEW.TXT"}));
}

TEST_F(SongFileTest, SaveAndLoadGiveTheSameSongBack) {
  build_rich_song();
  // Taken before the save, so a save that altered the model would show up as a difference as well.
  SongSnapshot before = snapshot();
  ASSERT_TRUE(save_song_file(path("RICH.SNG")));

  // Empties the model first, so the song compared below can have come from the file alone. Setting
  // song_changed likewise makes the check after the load mean something.
  song_reset();
  song_changed = true;
  ASSERT_TRUE(load(path("RICH.SNG")));
  EXPECT_FALSE(song_changed);
  EXPECT_TRUE(reporter_.reports.empty());

  // Punch and tempo limits are not taken from the file.
  SEQINFO expected;
  // Rebuilds the settings from the snapshot's bytes to patch the five that a load resets. The
  // other settings are still compared as they were before the save.
  std::memcpy(&expected, before.seqinfo.data(), sizeof expected);
  expected.punch_enabled = 0;
  expected.punch_in = 0;
  expected.punch_out = 0;
  expected.min_tempo = 1;
  expected.max_tempo = 300;
  before.seqinfo = raw(&expected, 1);
  expect_same_song(snapshot(), before);

  // The 1200-byte message survives in its own chain; the empty one has none.
  EXPECT_EQ(sysex_bytes(patinfo[2].events[1].sysex_ref()), sysex1200);
  EXPECT_EQ(patinfo[2].events[2].sysex_ref(), 0);
  EXPECT_EQ(std::string(bookmarks[1].name), "A name that is far t");
}

// Playback leaves the tempo and meter the song reached in the read-outs'
// settings (here 140 and the 3/4 of bar 5). A save after it must still
// give back the song's own start, not move the start of the tempo ramp or
// the meter of bar 1 to where playback stopped.
TEST_F(SongFileTest, ASaveAfterPlaybackKeepsTheSongsStartTempoAndMeter) {
  build_rich_song();
  // Both the settings and the conductor are copied before the lines below overwrite the settings
  // and the load replaces the conductor.
  const std::uint16_t tempo = seqinfo.tempo, num = seqinfo.meter_num, den = seqinfo.meter_den;
  const std::vector<COND> conductor_before(conductor(), conductor() + num_cond);
  seqinfo.tempo = 140;
  seqinfo.meter_num = 3;
  seqinfo.meter_den = 4;
  ASSERT_TRUE(save_song_file(path("PLAYED.SNG")));

  song_reset();
  ASSERT_TRUE(load(path("PLAYED.SNG")));
  EXPECT_EQ(seqinfo.tempo, tempo);
  EXPECT_EQ(seqinfo.meter_num, num);
  EXPECT_EQ(seqinfo.meter_den, den);
  // The start tempo and meter are kept in two places, the settings and the conductor or meter map,
  // and both must agree after the load.
  EXPECT_EQ(start_tempo(), tempo);
  EXPECT_EQ(metermap[0].num, num);
  // An ASSERT, since the loop below indexes conductor_before by num_cond.
  ASSERT_EQ(num_cond, static_cast<int>(conductor_before.size()));
  for (int i = 0; i < num_cond; ++i) {
    EXPECT_EQ(conductor()[i].time, conductor_before[static_cast<std::size_t>(i)].time) << i;
    EXPECT_EQ(conductor()[i].value, conductor_before[static_cast<std::size_t>(i)].value) << i;
  }
}

// Nothing of this program's memory (addresses, chain references) reaches
// the file: a loaded song saves to the bytes it was loaded from.
TEST_F(SongFileTest, ALoadedSongSavesToTheSameBytes) {
  // B and C are compared, not A: the load resets the punch and tempo limits the rich song sets, so
  // the song saved as B is no longer quite the one saved as A.
  build_rich_song();
  ASSERT_TRUE(save_song_file(path("A.SNG")));
  ASSERT_TRUE(load(path("A.SNG")));
  ASSERT_TRUE(save_song_file(path("B.SNG")));
  const std::uint16_t unused = sysex_create(std::vector<std::uint8_t>{1});  // moves the references
  ASSERT_TRUE(load(path("B.SNG")));
  // Freed after the load, so that the block is still taken while the load hands out its
  // references.
  sysex_free(unused);
  ASSERT_TRUE(save_song_file(path("C.SNG")));
  EXPECT_EQ(read_file(path("B.SNG")), read_file(path("C.SNG")));
}

struct BadFile {
  const char* name;
  // Gets a copy of the good bytes and may shorten or overwrite it. The track table has 8 bytes a
  // track with the event count in the last four, so 12456 + 8 * 4 + 4 is the count of track 5.
  std::function<void(std::vector<std::uint8_t>&, const Layout&)> damage;
  // A count over its limit is BeyondLimits even if the file is also too short for it: 65535
  // conductor entries break both rules. 9000 entries are within the limit but longer than the
  // file, hence Malformed.
  SongFault fault;
};

// Track 3 (index 2) holds the 1200-byte message as its second event and
// the empty one as its third; track 10 holds 301 events.
const BadFile kBadFiles[] = {
    {"empty file", [](auto& b, auto&) { b.clear(); }, SongFault::Malformed},
    {"cut in the track settings", [](auto& b, auto&) { b.resize(5000); }, SongFault::Malformed},
    {"cut inside the events of track 10",
     [](auto& b, auto& l) { b.resize(l.track[9] + 150 * 8 + 3); }, SongFault::Malformed},
    {"cut inside a sysex message",
     [](auto& b, auto& l) { b.resize(l.track[2] + 5 * 8 + 4 + 600); }, SongFault::Malformed},
    {"cut in the meter map", [](auto& b, auto& l) { b.resize(l.meters + 5); }, SongFault::Malformed},
    {"track of 0 events", [](auto& b, auto&) { put_u32(b, 12456 + 8 * 4 + 4, 0); }, SongFault::Malformed},
    {"track of MAXEVENTS + 1 events",
     [](auto& b, auto&) { put_u32(b, 12456 + 8 * 4 + 4, MAXEVENTS + 1); }, SongFault::BeyondLimits},
    {"track of 2^32 - 1 events",
     [](auto& b, auto&) { put_u32(b, 12456 + 8 * 63 + 4, 0xFFFFFFFF); }, SongFault::BeyondLimits},
    {"more events than bytes left",
     [](auto& b, auto&) { put_u32(b, 12456 + 8 * 4 + 4, 100000); }, SongFault::Malformed},
    {"sysex length past the end",
     [](auto& b, auto& l) { put_u32(b, l.track[2] + 5 * 8, 0x7FFFFFFF); }, SongFault::Malformed},
    {"sysex length of 4 GB",
     [](auto& b, auto& l) { put_u32(b, l.track[2] + 5 * 8, 0xFFFFFFFF); }, SongFault::Malformed},
    {"conductor of 9101 entries", [](auto& b, auto& l) { put_u16(b, l.conductor, 9101); },
     SongFault::BeyondLimits},
    {"conductor of 65535 entries", [](auto& b, auto& l) { put_u16(b, l.conductor, 65535); },
     SongFault::BeyondLimits},
    {"conductor longer than the file", [](auto& b, auto& l) { put_u16(b, l.conductor, 9000); },
     SongFault::Malformed},
    {"conductor of 0 entries", [](auto& b, auto& l) { put_u16(b, l.conductor, 0); }, SongFault::Malformed},
    {"conductor without its end entry", [](auto& b, auto& l) { b[l.meters - 7] = COND_TEMPO; },
     SongFault::Malformed},
    {"meter map of 101 entries", [](auto& b, auto& l) { put_u16(b, l.meters, 101); },
     SongFault::BeyondLimits},
    {"meter map not starting at bar 1", [](auto& b, auto& l) { put_u16(b, l.meters + 2, 2); },
     SongFault::Malformed},
    {"101 bookmarks", [](auto& b, auto& l) { put_u16(b, l.bookmarks, 101); }, SongFault::BeyondLimits},
    {"more bookmarks than bytes left", [](auto& b, auto& l) { put_u16(b, l.bookmarks, 60); },
     SongFault::Malformed},
};

TEST_F(SongFileTest, UntrustworthyFilesGiveANewUntitledSong) {
  build_rich_song();
  // Layout and bytes are taken from the same model before the loop starts to replace it.
  const Layout layout = layout_of_model();
  const auto good = song_bytes();
  for (const BadFile& c : kBadFiles) {
    SCOPED_TRACE(c.name);
    auto bytes = good;
    c.damage(bytes, layout);
    write_file(path("BAD.SNG"), bytes);
    song_reset();
    // Each case starts from a full song with a file name, so the new untitled song found
    // afterwards is the work of the failed load.
    build_rich_song();
    set_song_file(path("OLD.SNG"), "OLD.SNG");
    reporter_.reports.clear();

    SongReadError why{};
    EXPECT_FALSE(load(path("BAD.SNG"), &why));
    EXPECT_EQ(why.fault, c.fault) << why.what;
    ASSERT_EQ(reporter_.reports.size(), 1u);
    EXPECT_TRUE(reported(ReportKind::Message, MSG_NOT_A_SONG_FILE));
    EXPECT_TRUE(song_is_new_and_untitled());
    EXPECT_FALSE(song_changed);
    // Counts the chains of the old song and those read before the fault was met; the failed load
    // must free both.
    EXPECT_EQ(sysex_blocks_in_use(), 0u);
  }
}

TEST_F(SongFileTest, AFileThatCannotBeOpenedLeavesTheSongAlone) {
  build_rich_song();
  const SongSnapshot before = snapshot();
  EXPECT_FALSE(load(path("MISSING.SNG")));
  ASSERT_EQ(reporter_.reports.size(), 1u);
  EXPECT_EQ(reporter_.reports[0].kind, ReportKind::FileError);
  EXPECT_EQ(reporter_.reports[0].error, ENOENT);
  EXPECT_EQ(reporter_.reports[0].path, path("MISSING.SNG"));
  // Opening fails before anything in the model is touched, unlike a fault found while reading,
  // which costs the old song.
  expect_same_song(snapshot(), before);
}

TEST_F(SongFileTest, TolerableOddities) {
  build_rich_song();
  const Layout layout = layout_of_model();
  const auto good = song_bytes();
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> change;
    // Runs after the load and looks at the global model.
    std::function<void()> expect;
  };
  // Name and instrument lie at 20 and 171 in a track record and take 21 bytes; without a
  // terminator the first 20 letters are kept. Sysex bytes of 0x80 and above are dropped from the
  // message, so 0xF7 and 0x80 at its start leave the other 1198.
  const Case cases[] = {
      {"another version word", [](auto& b) { put_u16(b, 2, 7); },
       [] { EXPECT_EQ(instrument_db, "STUDIO.DB"); }},
      {"ends before the instrument database name", [&](auto& b) { b.resize(layout.name); },
       [] { EXPECT_EQ(instrument_db, "KEEP.DB"); }},
      {"ends inside the instrument database name", [&](auto& b) { b.resize(layout.name + 5); },
       [] { EXPECT_EQ(instrument_db, "KEEP.DB"); }},
      {"names without their terminator",
       [](auto& b) { std::memset(&b[168 + 20], 'A', 21); std::memset(&b[168 + 171], 'B', 21); },
       [] {
         EXPECT_EQ(std::string(trkinfo[0].name), std::string(20, 'A'));
         EXPECT_EQ(std::string(trkinfo[0].instrument), std::string(20, 'B'));
       }},
      {"sysex bytes with bit 7 set",
       [&](auto& b) { b[layout.track[2] + 5 * 8 + 4] = 0xF7; b[layout.track[2] + 5 * 8 + 5] = 0x80; },
       [&] {
         EXPECT_EQ(sysex_bytes(patinfo[2].events[1].sysex_ref()),
                   std::vector<std::uint8_t>(sysex1200.begin() + 2, sysex1200.end()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = good;
    c.change(bytes);
    write_file(path("ODD.SNG"), bytes);
    // Neither the default nor the name in the file, so it shows whether the load kept the present
    // name or replaced it.
    instrument_db = "KEEP.DB";
    reporter_.reports.clear();
    ASSERT_TRUE(load(path("ODD.SNG")));
    EXPECT_TRUE(reporter_.reports.empty());
    c.expect();
  }
}

// A track whose last event is not its end marker is cut after its first
// event with a status below 0x80, or else has its last event made the end
// marker (time and data kept).
TEST_F(SongFileTest, MissingEndMarkersAreRepaired) {
  const std::vector<std::uint8_t> message = {1, 2, 3};
  // The status 0x40 at tick 100 becomes the end marker, and the two notes behind it are lost.
  patinfo[0].events = {note_on(0, 60), make_event(0x40, 100, 1, 2), note_off(200, 60), note_on(300, 62)};
  patinfo[1].events = {note_on(0, 60), note_off(240, 60, 0)};
  // Here the event turned into the marker owns a chain, which has to be freed and its reference
  // cleared; the marker is expected with data 0.
  patinfo[2].events = {note_on(0, 60), sysex_event(480, message)};
  ASSERT_TRUE(save_song_file(path("ENDS.SNG")));
  // Empties the tracks so that the events and the block count checked below come from the load.
  for (int k = 0; k < 3; ++k) clear_track(k);

  ASSERT_TRUE(load(path("ENDS.SNG")));
  EXPECT_EQ(track_events(0), (std::vector<EVENT>{note_on(0, 60), make_event(DATA_END, 100, 1, 2)}));
  EXPECT_EQ(track_events(1), (std::vector<EVENT>{note_on(0, 60), make_event(DATA_END, 240, 60, 0)}));
  EXPECT_EQ(track_events(2), (std::vector<EVENT>{note_on(0, 60), make_event(DATA_END, 480)}));
  EXPECT_EQ(sysex_blocks_in_use(), 0u);
}

TEST_F(SongFileTest, TruncatedFileLeavesASongThatSaveAsksANameFor) {
  build_rich_song();
  ASSERT_TRUE(save_song_file(path("SONG.SNG")));
  auto bytes = read_file(path("SONG.SNG"));
  // 100 bytes are 12 whole events and half of the next. The layout is asked for while the model is
  // still the rich song, before the load fails.
  bytes.resize(layout_of_model().track[9] + 100);
  write_file(path("CUT.SNG"), bytes);
  EXPECT_FALSE(load(path("CUT.SNG")));

  EXPECT_TRUE(song_is_new_and_untitled());
  // The failed load must not leave CUT.SNG as the song's file, or this save would write an empty
  // song over it without asking. The recorded dialog shows that it asks.
  EXPECT_FALSE(file_save());
  EXPECT_EQ(host_.dialogs, (std::vector<std::string>{"save *.SNG \"Save Song or MIDI File\" "}));
}

}  // namespace
}  // namespace orv::test

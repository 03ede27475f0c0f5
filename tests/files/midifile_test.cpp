// Import and export of Standard MIDI Files on small files put together by
// hand, byte by byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "files/midifile.h"
#include "song/conduct.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "tests/files/files_fixture.h"

namespace orv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes its left side by value and appends to that copy, so the operands stay as they were and the
// constants below can be reused in many files.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// MIDI files store numbers high byte first: 0x01020304 becomes 01 02 03 04.
Bytes be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

// Reads exactly four characters of type. The length is computed from the data and so is right by
// construction; cases that need a wrong length write the chunk header by hand.
Bytes chunk(const char* type, const Bytes& data) {
  return Bytes(type, type + 4) + be32(static_cast<std::uint32_t>(data.size())) + data;
}

// chunks counts the conductor chunk too. A division is taken as it is, so 0xE728, with its top bit
// set, gives the SMPTE form.
Bytes header(int format, int chunks, int division) {
  return chunk("MThd", {0, static_cast<std::uint8_t>(format), static_cast<std::uint8_t>(chunks >> 8),
                        static_cast<std::uint8_t>(chunks), static_cast<std::uint8_t>(division >> 8),
                        static_cast<std::uint8_t>(division)});
}

const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// A format 1 file: the conductor chunk, then one chunk per track; every
// chunk gets its End of Track.
Bytes smf(int division, const Bytes& conductor, std::initializer_list<Bytes> tracks) {
  // One more chunk than there are tracks, for the conductor: two tracks give a header count of 3.
  Bytes file = header(1, static_cast<int>(tracks.size()) + 1, division) + chunk("MTrk", conductor + kEndOfTrack);
  for (const Bytes& t : tracks) file = file + chunk("MTrk", t + kEndOfTrack);
  return file;
}

// The delta is a one-byte VLQ and must stay below 0x80. The tempo takes 24 bits, high byte first:
// 500000 is 07 A1 20.
Bytes tempo(std::uint8_t delta, std::uint32_t micros) {
  return {delta, 0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16), static_cast<std::uint8_t>(micros >> 8),
          static_cast<std::uint8_t>(micros)};
}

// The denominator is given as a power of two, so 3 and 2 mean 3/4 and 6 and 3 mean 6/8. The last
// two bytes are the usual 24 clocks a click and 8 thirty-second notes a quarter.
Bytes time_signature(std::uint8_t delta, std::uint8_t num, std::uint8_t power) {
  return {delta, 0xFF, 0x58, 0x04, num, power, 24, 8};
}

// The length is a single byte too, which limits the text to 127 characters.
Bytes text_meta(std::uint8_t type, const std::string& text) {
  Bytes b = {0x00, 0xFF, type, static_cast<std::uint8_t>(text.size())};
  return b + Bytes(text.begin(), text.end());
}

// The conductor also holds meter entries; a new song has four entries, of which one is a tempo
// point.
std::vector<COND> tempo_points() {
  std::vector<COND> points;
  for (int i = 0; i < num_cond; ++i)
    if (conductor()[i].kind == COND_TEMPO) points.push_back(conductor()[i]);
  return points;
}

class MidiFileTest : public FilesTest {
 protected:
  // No track selected: the import fills from track 1, the export takes the
  // tracks holding events.
  void SetUp() override {
    FilesTest::SetUp();
    // Done after the base class has set up, so that no selection made there is left.
    for (TRKINFO& t : trkinfo) t.selected = 0;
  }

  int import(const Bytes& file, MidiImportOptions options = {}) {
    // Clears the reports first, so messages() speaks of this import alone. In the tests below a
    // result of 0 goes with a message and 1 with none.
    reporter_.reports.clear();
    return import_midi_data(file, options);
  }
  Bytes export_song(MidiExportOptions options = {}) {
    const auto bytes = export_midi_data(options);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. A failed export
    // then gives empty bytes and fails the caller's comparison.
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(Bytes{});
  }
  // The ids of the messages shown, in order.
  std::vector<int> messages() const {
    // Leaves out reports of other kinds, such as internal errors, which a test has to look up for
    // itself.
    std::vector<int> ids;
    for (const Report& r : reporter_.reports)
      if (r.kind == ReportKind::Message) ids.push_back(r.id);
    return ids;
  }
  static std::vector<EVENT> events_of(int trk) {
    std::vector<EVENT> events = track_events(trk);
    // Drops the end marker. The pop needs at least one event, and a track without music still
    // holds its marker.
    events.pop_back();
    return events;
  }
};

// ---------------------------------------------------------------------------
// Import

TEST_F(MidiFileTest, EventTimesAreConvertedToTheSongResolutionByRounding) {
  struct Case {
    int division;
    // Written as a one-byte delta, so it must stay below 128.
    std::uint8_t file_tick;
    ticks_t song_tick;
  };
  const Case cases[] = {
      // 100 x 480 / 96 = 500
      {96, 100, 500},
      // 3 x 480 / 256 + 0.5 = 6.125, whole part 6
      {256, 3, 6},
      // 1 x 480 / 960 + 0.5 = 1.0
      {960, 1, 1},
      // 3 x 0.5 + 0.5 = 2.0
      {960, 3, 2},
      {480, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.division);
    // An import without merge replaces the song, so the notes of one case do not pile up on the
    // next.
    ASSERT_EQ(import(smf(c.division, {}, {{c.file_tick, 0x90, 60, 100}})), 1);
    ASSERT_EQ(events_of(0), (std::vector<EVENT>{note_on(c.song_tick, 60)}));
  }
}

TEST_F(MidiFileTest, TempoChangesBecomeTempoPointsThatKeepTheTempoFlatUpToTheChange) {
  // Division 96: a change at tick 97 lands at 97 x 5 = 485, with the tempo
  // before it (the song's start tempo, 120) held at 484. 500001 us is
  // 60000000 / 500001 = 119 bpm, whole part; 400000 us is 150 bpm.
  ASSERT_EQ(import(smf(96, tempo(97, 500001) + tempo(3, 400000), {})), 1);
  const std::vector<COND> points = tempo_points();
  // Guards the loop below, which reads expected by the same index.
  ASSERT_EQ(points.size(), 5u);
  // Each change brings a second point one tick before it with the old tempo: 484 holds 120 before
  // 485, and 499 holds 119 before 500. Without it the tempo would ramp towards the change.
  const std::pair<ticks_t, int> expected[] = {{0, 120}, {484, 120}, {485, 119}, {499, 119}, {500, 150}};
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].time, expected[i].first) << i;
    EXPECT_EQ(points[i].value, expected[i].second) << i;
  }
}

TEST_F(MidiFileTest, TempoAtTheStartSetsTheStartTempo) {
  struct Case {
    std::uint32_t micros;
    int bpm;
  };
  // 60000000 / 500000 = 120; 60000000 / 500001 = 119.99..., whole part 119.
  for (const Case c : {Case{500000, 120}, Case{500001, 119}, Case{600000, 100}}) {
    ASSERT_EQ(import(smf(480, tempo(0, c.micros), {})), 1);
    EXPECT_EQ(start_tempo(), c.bpm);
    EXPECT_EQ(seqinfo.tempo, c.bpm);
    // A change at tick 0 replaces the start point instead of adding one, so there is no holding
    // point either.
    EXPECT_EQ(tempo_points().size(), 1u);
  }
}

TEST_F(MidiFileTest, OptionsOffAndUnusableValuesChangeNothing) {
  // The events fall at ticks 0, 10, 10 and 137. With the options on they would change both maps;
  // with them off the four conductor entries and one meter of a new song remain.
  const Bytes conductor = tempo(0, 600000) + tempo(10, 300000) + time_signature(0, 3, 2) + time_signature(0x7F, 2, 2);
  ASSERT_EQ(import(smf(480, conductor, {}), {.keep_tempo = false, .keep_meter = false}), 1);
  EXPECT_EQ(num_cond, 4);
  EXPECT_EQ(num_meters, 1);
  EXPECT_EQ(start_tempo(), 120);
  EXPECT_EQ(metermap[0].num, 4);
  // A tempo of 0 us and a denominator power of 6 (2^6 = 64) are refused.
  ASSERT_EQ(import(smf(480, tempo(0, 0) + tempo(10, 0) + time_signature(0, 3, 6) + time_signature(0x7F, 3, 6), {})), 1);
  EXPECT_EQ(num_cond, 4);
  EXPECT_EQ(num_meters, 1);
  EXPECT_EQ(metermap[0].num, 4);
  // Unusable values are dropped silently: no message, and the import still returns 1.
  EXPECT_TRUE(messages().empty());
}

TEST_F(MidiFileTest, TimeSignaturesBecomeTheStartMeterAndMeterMapEntries) {
  // 3/4 from the start; 6/8 two bars of 3/4 (2 x 1440 ticks) later, so in
  // bar 3, whose conductor entries stand one tick before it at 2879. The
  // same 6/8 again in another chunk is no conflict; power 6 is ignored.
  // 2880 is the VLQ 0x96 0x40.
  ASSERT_EQ(import(smf(480, time_signature(0, 3, 2) + Bytes{0x96, 0x40} + Bytes{0xFF, 0x58, 0x04, 6, 3, 24, 8},
                       {Bytes{0x00, 0xFF, 0x58, 0x04, 4, 6, 24, 8}, Bytes{0x96, 0x40, 0xFF, 0x58, 0x04, 6, 3, 24, 8}})),
            1);
  EXPECT_EQ(messages(), std::vector<int>{});
  EXPECT_EQ(seqinfo.meter_num, 3);
  EXPECT_EQ(seqinfo.meter_den, 4);
  // The start meter is entry 0; the three 6/8 and 3/4 signatures together add just one more,
  // although 6/8 occurs in two chunks.
  ASSERT_EQ(num_meters, 2);
  EXPECT_EQ(metermap[1].bar, 3);
  EXPECT_EQ(metermap[1].num, 6);
  EXPECT_EQ(metermap[1].den, 8);
  // A meter change takes two conductor entries, a numerator and a beat length, and both stand at 2
  // x 1440 - 1 = 2879.
  int at_2879 = 0;
  for (int i = 0; i < num_cond; ++i)
    at_2879 += conductor()[i].time == 2879u &&
               (conductor()[i].kind == COND_METER_NUM || conductor()[i].kind == COND_BEAT_LENGTH);
  EXPECT_EQ(at_2879, 2);
}

TEST_F(MidiFileTest, AConflictingMeterForADefinedBarIsRefusedOnce) {
  // 0x8F 0x00 is 15 x 128 = 1920.
  const Bytes six_eight = {0x8F, 0x00, 0xFF, 0x58, 0x04, 6, 3, 24, 8};   // tick 1920, bar 2
  const Bytes two_four = {0x8F, 0x00, 0xFF, 0x58, 0x04, 2, 2, 24, 8};
  ASSERT_EQ(import(smf(480, six_eight, {two_four, two_four})), 0);
  // Both track chunks conflict with the conductor's 6/8, but the user is told once, and the first
  // definition stays.
  EXPECT_EQ(messages(), std::vector<int>{MSG_BAR_DEFINED});
  ASSERT_EQ(num_meters, 2);
  EXPECT_EQ(metermap[1].num, 6);
}

TEST_F(MidiFileTest, RunningStatusCarriesAcrossMessagesOfOneAndTwoDataBytes) {
  // C0 05, then 06 alone: a second program change with data2 0; then a note
  // on and a second one under running status.
  ASSERT_EQ(import(smf(480, {}, {{0x00, 0xC0, 0x05, 0x00, 0x06, 0x00, 0x91, 60, 100, 0x10, 62, 0}})), 1);
  // A note on with velocity 0 stays a note on; the import does not turn it into a note off. The
  // last delta, 0x10, puts it at 16.
  EXPECT_EQ(events_of(0), (std::vector<EVENT>{make_event(0xC0, 0, 5, 0), make_event(0xC0, 0, 6, 0),
                                              make_event(0x91, 0, 60, 100), make_event(0x91, 16, 62, 0)}));
}

TEST_F(MidiFileTest, ConductorChunkGivesMetaEventsOnlyAndTracksTakeNamesAndChannel) {
  // Neither the title nor the note of the conductor chunk may turn up on track 1.
  const Bytes conductor = text_meta(0x03, "Song title") + Bytes{0x00, 0x90, 60, 100};
  ASSERT_EQ(import(smf(480, conductor,
                       {text_meta(0x03, "A name longer than twenty") + text_meta(0x04, "Piano") +
                            Bytes{0x00, 0xFF, 0x20, 0x01, 0x05} + Bytes{0x00, 0x92, 64, 90},
                        {0x00, 0xB0, 7, 100}})),
            1);
  // The note keeps channel 2 from its own status byte, while the channel prefix 5 goes to the
  // track's setting and changes no event.
  EXPECT_EQ(events_of(0), std::vector<EVENT>{note_on(0, 64, 90, 2)});
  EXPECT_STREQ(trkinfo[0].name, "A name longer than t");
  EXPECT_STREQ(trkinfo[0].instrument, "Piano");
  EXPECT_EQ(trkinfo[0].chan, 5);
  // Controller 7 stays an event in the track.
  EXPECT_EQ(events_of(1), std::vector<EVENT>{controller(0, 7, 100)});
  EXPECT_STREQ(trkinfo[1].name, "");
}

TEST_F(MidiFileTest, FormatZeroPutsEverythingOnTheBaseTrack) {
  // 0x83 0x60 is 3 x 128 + 96 = 480.
  const Bytes events = tempo(0, 400000) + time_signature(0, 3, 2) + Bytes{0x00, 0x90, 60, 100, 0x00, 0x91, 64, 100} +
                       Bytes{0x83, 0x60, 0x80, 60, 0};
  ASSERT_EQ(import(header(0, 1, 480) + chunk("MTrk", events + kEndOfTrack)), 1);
  // The status 0x80 is kept as it stands in the file, so make_event is used: note_off makes a note
  // on with velocity 0.
  EXPECT_EQ(events_of(0), (std::vector<EVENT>{note_on(0, 60), note_on(0, 64, 100, 1), make_event(0x80, 480, 60, 0)}));
  EXPECT_EQ(start_tempo(), 150);
  EXPECT_EQ(seqinfo.meter_num, 3);
  for (int k = 1; k < MAXTRACKS; ++k) EXPECT_EQ(patinfo[k].num_events(), 1u);
}

TEST_F(MidiFileTest, SeventyChunksFillTheTracksFromTheBaseTrackToTrack64) {
  Bytes file = header(1, 70, 480) + chunk("MTrk", kEndOfTrack);
  // The note number is the number of the chunk, so a note tells which chunk filled a track.
  // Sixty-nine track chunks for 64 tracks leave five over.
  for (int i = 1; i < 70; ++i) file = file + chunk("MTrk", Bytes{0x00, 0x90, static_cast<std::uint8_t>(i), 1} + kEndOfTrack);

  ASSERT_EQ(import(file), 0);
  EXPECT_EQ(messages(), std::vector<int>{36});  // "Extra tracks are being ignored", once
  for (int k = 0; k < MAXTRACKS; ++k) ASSERT_EQ(events_of(k), std::vector<EVENT>{note_on(0, k + 1, 1)}) << k;

  song_reset();
  load_track(0, {controller(5, 1, 1)});
  // Makes track 60 the base, so with merge only five chunks fit, on tracks 60 to 64. Index k then
  // holds chunk k - 58: index 59 has note 1 and index 63 note 5.
  trkinfo[59].selected = 1;  // track 60
  ASSERT_EQ(import(file, {.merge = true}), 0);
  EXPECT_EQ(messages(), std::vector<int>{36});
  EXPECT_EQ(events_of(0), std::vector<EVENT>{controller(5, 1, 1)});
  for (int k = 1; k < 59; ++k) EXPECT_EQ(patinfo[k].num_events(), 1u) << k;
  for (int k = 59; k < MAXTRACKS; ++k) EXPECT_EQ(events_of(k), std::vector<EVENT>{note_on(0, k - 58, 1)}) << k;
}

TEST_F(MidiFileTest, MergeKeepsTheTimesOfTracksTheImportDoesNotFill) {
  load_track(4, {note_on(100, 60), note_off(200, 60)}, 1920);
  // The chunk replaces what track 5 held, so the notes at 100 and 200 are gone afterwards.
  trkinfo[4].selected = 1;  // the base track
  load_track(7, {controller(97, 1, 2)}, 1920);
  // 0x61 is 97, the same tick as the controller on track 8, so a conversion applied to all tracks
  // would move that controller to 485.
  ASSERT_EQ(import(smf(96, tempo(10, 500000), {{0x61, 0x90, 60, 100}}), {.merge = true}), 1);
  // Track 5 took the chunk (97 x 5 = 485); track 8 kept tick 97.
  EXPECT_EQ(events_of(4), std::vector<EVENT>{note_on(485, 60)});
  EXPECT_EQ(events_of(7), std::vector<EVENT>{controller(97, 1, 2)});
  EXPECT_EQ(track_length(7), 1920u);
}

TEST_F(MidiFileTest, EndMarkersGoToTheBarAfterTheLastEvent) {
  // Division 96, 4/4 with 1920 ticks per bar: a note at 400 x 5 = 2000 is
  // in bar 2, so the end is 3840; a controller at 960 x 5 = 4800 in bar 3
  // gives 5760. A chunk without events ends where its End of Track is:
  // 960 x 5 = 4800.
  ASSERT_EQ(import(smf(96, {}, {{0x83, 0x10, 0x90, 60, 100}, {0x87, 0x40, 0xB0, 1, 1}, {0x87, 0x40, 0xFF, 0x01, 0x00}})), 1);
  // 0x83 0x10 is 400 and 0x87 0x40 is 960. The third chunk carries its 960 on an empty text event,
  // followed by End of Track with delta 0.
  EXPECT_EQ(track_length(0), 3840u);
  EXPECT_EQ(track_length(1), 5760u);
  EXPECT_EQ(patinfo[2].num_events(), 1u);
  EXPECT_EQ(track_length(2), 4800u);
}

TEST_F(MidiFileTest, SystemExclusiveBecomesAnEventOwningItsBytes) {
  // The stored message has neither the leading F0 nor the closing F7, so the length 5 in the file
  // becomes 4 bytes in the song.
  const Bytes track = Bytes{0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7} +
                      // A message in two packets, joined.
                      Bytes{0x10, 0xF0, 0x03, 0x43, 0x12, 0x00, 0x05, 0xF7, 0x03, 0x43, 0x12, 0xF7} +
                      // An escape, skipped.
                      Bytes{0x00, 0xF7, 0x02, 0xF8, 0xFA} + Bytes{0x00, 0x90, 60, 100};
  ASSERT_EQ(import(smf(480, Bytes{0x00, 0xF0, 0x02, 0x01, 0xF7}, {track})), 1);
  const std::vector<EVENT> events = events_of(0);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].status, SYSEX);
  EXPECT_EQ(sysex_bytes(events[0].sysex_ref()), (Bytes{0x7E, 0x7F, 0x09, 0x01}));
  EXPECT_EQ(events[1].status, SYSEX);
  // A joined message stands at the time of its first packet, 16. The second packet's delta of 5
  // still counts, which puts the note after it at 21.
  EXPECT_EQ(events[1].time, 16u);
  EXPECT_EQ(sysex_bytes(events[1].sysex_ref()), (Bytes{0x43, 0x12, 0x00, 0x43, 0x12}));
  EXPECT_EQ(events[2], note_on(21, 60));
  EXPECT_EQ(sysex_blocks_in_use(), 2u);  // the conductor chunk's message is dropped
}

// What the song cannot use is dropped without a message, but counted by
// kind for whoever wants to say so; what the options leave out is not.
TEST_F(MidiFileTest, UnusableTempoAndMeterEventsAreCountedByKind) {
  // Two tempos of 0; a denominator power of 7, a numerator of 0 and one of
  // 40 (at most 32 beats a bar); one good time signature and tempo.
  const Bytes conductor = tempo(0, 0) + tempo(10, 0) + tempo(0, 500000) + time_signature(0, 4, 7) +
                          time_signature(0, 0, 2) + time_signature(0, 40, 2) + time_signature(0, 3, 2);
  // Goes through a file, since the import helper above has no way to hand over the drop counts.
  write_file(path("odd.mid"), smf(480, conductor, {}));
  MidiImportDrops drops;
  ASSERT_EQ(import_midi_file(path("odd.mid"), {}, &drops), MidiImport::Loaded);
  EXPECT_EQ(drops.zero_tempos, 2u);
  EXPECT_EQ(drops.unusable_meters, 3u);
  EXPECT_TRUE(reporter_.reports.empty());
  // The good signature comes at tick 10, still within bar 1, and so becomes the start meter.
  EXPECT_EQ(metermap[0].num, 3);

  // Cleared so that the counts of the first import cannot be taken for those of the second.
  drops = {};
  ASSERT_EQ(import_midi_file(path("odd.mid"), {.keep_tempo = false, .keep_meter = false}, &drops), MidiImport::Loaded);
  EXPECT_EQ(drops.zero_tempos, 0u);
  EXPECT_EQ(drops.unusable_meters, 0u);
}

TEST_F(MidiFileTest, AChunkWithTooManyEventsKeepsTheFirst127999) {
  // 130000 notes under running status, three bytes each.
  Bytes events = {0x00, 0x90, 1, 1};
  // Delta 0, note 60 and velocity 1, with the status left to the first event.
  for (int i = 1; i < 130000; ++i) events.insert(events.end(), {0x00, 60, 1});
  // The second chunk shows that reading goes on with the next track after the first one is full.
  ASSERT_EQ(import(smf(480, {}, {events, {0x00, 0x90, 2, 2}})), 0);
  EXPECT_EQ(messages(), std::vector<int>{MSG_TOO_MANY_EVENTS});
  EXPECT_EQ(reporter_.reports[0].track, 1) << "the message names the track";
  // The limit includes the end marker, which takes the last place after 127999 notes.
  EXPECT_EQ(patinfo[0].num_events(), MAXEVENTS);
  EXPECT_TRUE(patinfo[0].last().is_end());
  EXPECT_EQ(events_of(1), std::vector<EVENT>{note_on(0, 2, 2)});
}

TEST_F(MidiFileTest, BadFilesAreReportedAndKeepWhatWasRead) {
  const Bytes good = {0x00, 0x90, 60, 100};
  struct Case {
    const char* what;
    Bytes file;
    // What the import returns: 0 for the faults that bring a message, 1 for a file that merely
    // ends inside a track or has junk before MThd.
    int result;
    std::vector<int> messages;
    // 1 means nothing was read into track 1 and 2 that the one good note was kept. For the skipped
    // M chunk it is 1 because that chunk uses up track 1.
    std::size_t track1_events;  // end marker included
  };
  const Bytes track_one = chunk("MTrk", good + kEndOfTrack);
  const Bytes conductor = chunk("MTrk", kEndOfTrack);
  const Case cases[] = {
      {"no MThd", {'R', 'I', 'F', 'F', 0, 0}, 0, {3}, 1},
      {"junk before MThd", Bytes{'R', 'I', 'F', 'F'} + smf(480, {}, {good}), 1, {}, 2},
      {"SMPTE division", header(1, 2, 0xE728) + conductor + track_one, 0, {35}, 1},
      {"format 2", header(2, 2, 480) + conductor + track_one, 0, {34}, 1},
      {"division 0", header(1, 2, 0) + conductor + track_one, 0, {3}, 1},
      {"header shorter than 6", chunk("MThd", {0, 1, 0}) + conductor + track_one, 0, {3}, 1},
      {"foreign chunk stops reading", header(1, 3, 480) + conductor + track_one + chunk("XFIL", {}), 0, {3}, 2},
      {"M chunk skipped, counts as one", header(1, 3, 480) + conductor + chunk("MXYZ", {1, 2}) + track_one, 1, {}, 1},
      {"fewer chunks than the header says", header(1, 3, 480) + conductor + track_one, 0, {3}, 2},
      {"file ends inside a track", header(1, 2, 480) + conductor + Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 9} + good +
                                       Bytes{0x00, 0x90},
       1, {}, 2},
      {"meta length past the end", header(1, 2, 480) + conductor + Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 9} + good +
                                       Bytes{0x00, 0xFF, 0x01, 0x7F, 'a'},
       1, {}, 2},
      {"five-byte VLQ", smf(480, {}, {good + Bytes{0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 1, 1}}), 0, {3}, 2},
      {"data before any status", smf(480, {}, {Bytes{0x00, 60, 100}}), 0, {3}, 1},
      {"status byte as data", smf(480, {}, {good + Bytes{0x00, 0x90, 0x90, 1}}), 0, {3}, 2},
      {"system real-time byte", smf(480, {}, {good + Bytes{0x00, 0xF8}}), 0, {3}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Some files are refused before the song is replaced, so without this reset the note of an
    // earlier case could still be on track 1.
    song_reset();
    EXPECT_EQ(import(c.file), c.result);
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(patinfo[0].num_events(), c.track1_events);
  }
}

TEST_F(MidiFileTest, AMalformedChunkStillLetsTheNextChunkBeRead) {
  // The velocity is a status byte, which ends the first chunk with message 3. Its length still
  // leads to the second chunk, whose note lands on track 2.
  ASSERT_EQ(import(smf(480, {}, {{0x00, 0x90, 60, 0x90}, {0x00, 0x91, 61, 1}})), 0);
  EXPECT_EQ(messages(), std::vector<int>{3});
  EXPECT_EQ(events_of(1), std::vector<EVENT>{note_on(0, 61, 1, 1)});
}

// "Can't Open File", naming the file and why.
TEST_F(MidiFileTest, AFileThatCannotBeOpenedLeavesTheSongAlone) {
  load_track(2, {note_on(0, 60)}, 1920);
  // A directory exists but cannot be read as a file, so its error is EISDIR where the absent name
  // gives ENOENT.
  std::filesystem::create_directory(path("dir.mid"));
  for (const auto& [name, error] : {std::pair{"missing.mid", ENOENT}, std::pair{"dir.mid", EISDIR}}) {
    reporter_.reports.clear();
    EXPECT_EQ(import_midi_file(path(name), {}), MidiImport::Untouched);
    EXPECT_EQ(messages(), std::vector<int>{42});  // "Can't Open File"
    EXPECT_EQ(reporter_.reports[0].path, path(name));
    EXPECT_EQ(reporter_.reports[0].error, error);
  }
  EXPECT_EQ(events_of(2), std::vector<EVENT>{note_on(0, 60)});
}

// ---------------------------------------------------------------------------
// Export

TEST_F(MidiFileTest, ExportWritesTheConductorAndEachTrackByteForByte) {
  // note_off gives a note on with velocity 0, so it can share the running status 0x90. The program
  // change on 0xC1 breaks that, and the status is written again after it.
  load_track(0, {note_on(0, 60), note_on(0, 64), note_off(480, 60), make_event(0xC1, 960, 5), note_off(960, 64)},
             1920);
  std::strcpy(trkinfo[0].name, "Lead");
  // Inserted without recomputing the tempos in between, so the conductor chunk has just two tempo
  // events to write.
  conductor_insert(20000, COND_TEMPO, 100);
  const Bytes expected =
      header(1, 2, 480) +
      chunk("MTrk", Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 120 bpm: 500000 us
                          0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8,  // 4/4 at time 0
                          // 20000 = 0x81 0x9C 0x20 as a VLQ; 100 bpm: 600000 us
                          0x81, 0x9C, 0x20, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, 0x00, 0xFF, 0x2F, 0x00}) +
      chunk("MTrk", Bytes{0x00, 0xFF, 0x03, 0x04, 'L', 'e', 'a', 'd', 0x00, 0xFF, 0x04, 0x00,
                          // Running status until the program change.
                          0x00, 0x90, 60, 100, 0x00, 64, 100, 0x83, 0x60, 60, 0, 0x83, 0x60, 0xC1, 5, 0x00, 0x90,
                          64, 0,
                          // 1920 - 960 = 960 = 0x87 0x40
                          0x87, 0x40, 0xFF, 0x2F, 0x00});
  EXPECT_EQ(export_song(), expected);
}

TEST_F(MidiFileTest, ExportedTracksFollowTheTrackChoice) {
  // Holds a note but is not selected, while the selected track 6 is empty; the two track choices
  // therefore give different files.
  load_track(1, {note_on(0, 60)}, 1920);
  trkinfo[5].selected = 1;  // empty
  // The prefix carries the channel as 3, but the status byte counts from 0, hence 0xB2. The volume
  // 101 goes out as 100, one less, and the pan 20 unchanged.
  trkinfo[5].chan = 3;
  trkinfo[5].vol = 101;
  trkinfo[5].pan = 20;
  // The empty selected track: names, its channel settings on channel 3,
  // End of Track.
  const Bytes empty_track =
      chunk("MTrk", Bytes{0x00, 0xFF, 0x03, 0x00, 0x00, 0xFF, 0x04, 0x00, 0x00, 0xFF, 0x20, 0x01, 3, 0x00, 0xB2,
                          7, 100, 0x00, 0xB2, 10, 20, 0x00, 0xFF, 0x2F, 0x00});
  // With tempo and meter off the conductor chunk is still written, holding nothing but its End of
  // Track.
  const Bytes selected = export_song({.tracks = TrackChoice::Selected, .save_tempo = false, .save_meter = false});
  EXPECT_EQ(selected, header(1, 2, 480) + chunk("MTrk", kEndOfTrack) + empty_track);

  const Bytes all = export_song({.tracks = TrackChoice::All});
  // The chunk count stands at bytes 10 and 11, after the 8-byte chunk head and the format. The 62
  // other tracks are not written.
  EXPECT_EQ(Bytes(all.begin() + 10, all.begin() + 12), (Bytes{0, 3}));  // conductor and two tracks
  EXPECT_EQ(Bytes(all.end() - static_cast<std::ptrdiff_t>(empty_track.size()), all.end()), empty_track);
}

TEST_F(MidiFileTest, ALinkTrackIsExportedAsTheConcatenationOfItsTracks) {
  load_track(0, {note_on(0, 60), note_off(100, 60)}, 1920);
  load_track(1, {note_on(10, 62)}, 960);
  trkinfo[2].mode = MODE_LINK;
  // Links name tracks from 1 and may repeat one: here the order is track 1, track 2, track 1.
  trkinfo[2].links[0] = 1;
  trkinfo[2].links[1] = 2;
  trkinfo[2].links[2] = 1;
  trkinfo[2].selected = 1;
  const Bytes file = export_song({.tracks = TrackChoice::Selected, .save_tempo = false, .save_meter = false});
  // Reads the export back to check it. Without merge it goes to track 1, although track 3 was the
  // selected one.
  ASSERT_EQ(import(file), 1);
  // Track 2 at 1920, track 1 again at 1920 + 960 = 2880; the end at
  // 2880 + 1920 = 4800.
  EXPECT_EQ(events_of(0), (std::vector<EVENT>{note_on(0, 60), note_off(100, 60), note_on(1930, 62),
                                              note_on(2880, 60), note_off(2980, 60)}));
  const Bytes tail = {0x8E, 0x1C, 0xFF, 0x2F, 0x00};  // 4800 - 2980 = 1820 = 14 x 128 + 28
  EXPECT_EQ(Bytes(file.end() - 5, file.end()), tail);
}

TEST_F(MidiFileTest, ChunkLengthsEqualTheirBytes) {
  // Fifty changes from 20000 to 67040, with tempos between 60 and 156, to make the conductor chunk
  // long.
  for (ticks_t t = 20000; t < 20000 + 50 * 960; t += 960) conductor_insert(t, COND_TEMPO, static_cast<std::uint16_t>(60 + t % 97));
  recompute_intermediate_tempos();
  meter_map_insert(5, 7, 8);
  // The gap of 5000000 ticks lies above 2^21 and so needs a four-byte VLQ, which a length counted
  // too simply would get wrong.
  load_track(3, {note_on(0, 60), note_off(5000000, 60)}, 5000000);
  const Bytes file = export_song();
  // The header chunk takes 8 + 6 = 14 bytes. From there each length must lead exactly to the next
  // chunk.
  std::size_t at = 14, chunks = 0;
  while (at + 8 <= file.size()) {
    ASSERT_EQ(std::string(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at) + 4), "MTrk");
    const std::size_t length = std::size_t{file[at + 4]} << 24 | std::size_t{file[at + 5]} << 16 |
                               std::size_t{file[at + 6]} << 8 | file[at + 7];
    at += 8 + length;
    ++chunks;
    // Has to hold before the next line reads the three bytes in front of at.
    ASSERT_LE(at, file.size());
    EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(at) - 3, file.begin() + static_cast<std::ptrdiff_t>(at)),
              (Bytes{0xFF, 0x2F, 0x00}));
  }
  // The last chunk must end with the file, with no bytes left over.
  EXPECT_EQ(at, file.size());
  EXPECT_EQ(chunks, 2u);
}

TEST_F(MidiFileTest, ExportAndImportGiveBackTheSong) {
  meter_map_insert(3, 5, 8);
  set_start_meter(3, 4);
  const std::uint16_t block = sysex_create(Bytes{0x41, 0x10, 0x42});
  load_track(0, {make_event(SYSEX, 0, 0, 0), note_on(0, 60), controller(0, 7, 99, 3), note_off(480, 60),
                 make_event(0xE0, 500, 0, 64), make_event(0xD5, 700, 33), make_event(0xA2, 800, 60, 20)},
             1920);
  patinfo[0].events[0].set_sysex_ref(block);
  // 0x20000000 is 2^29, while a four-byte VLQ ends at 2^28 - 1, so the gap cannot be written as
  // one delta.
  load_track(2, {note_on(0, 70), note_off(0x20000000, 70)});
  // Puts the markers by the same rule as an import, or the lengths compared at the end would
  // differ.
  update_end_marker(0);
  update_end_marker(2);
  std::strcpy(trkinfo[0].name, "Strings");
  std::strcpy(trkinfo[0].instrument, "Synth");
  std::strcpy(trkinfo[2].name, "Long");
  // Copied now, because the import below replaces the song.
  const std::vector<EVENT> track0 = events_of(0), track2 = events_of(2);
  const ticks_t end0 = track_length(0), end2 = track_length(2);

  const Bytes file = export_song();
  ASSERT_EQ(import(file), 1);
  EXPECT_EQ(messages(), std::vector<int>{});
  const std::vector<EVENT> back = events_of(0);
  ASSERT_EQ(back.size(), track0.size());
  EXPECT_EQ(sysex_bytes(back[0].sysex_ref()), (Bytes{0x41, 0x10, 0x42}));
  // Leaves out the first event: its chain reference may have changed, so the message was compared
  // by its bytes above.
  EXPECT_EQ(std::vector<EVENT>(back.begin() + 1, back.end()), std::vector<EVENT>(track0.begin() + 1, track0.end()));
  EXPECT_EQ(track_length(0), end0);
  // The 2^29-tick gap passes a VLQ's reach; track 3 came back as track 2.
  EXPECT_EQ(events_of(1), track2);
  EXPECT_EQ(track_length(1), end2);
  EXPECT_STREQ(trkinfo[0].name, "Strings");
  EXPECT_STREQ(trkinfo[0].instrument, "Synth");
  EXPECT_STREQ(trkinfo[1].name, "Long");
  EXPECT_EQ(metermap[0].num, 3);
  ASSERT_EQ(num_meters, 2);
  EXPECT_EQ(metermap[1].bar, 3);
  EXPECT_EQ(metermap[1].num, 5);
  EXPECT_EQ(metermap[1].den, 8);
}

TEST_F(MidiFileTest, AMeterChangeWithoutItsBeatLengthIsReportedAndLeftOut) {
  // A numerator with no beat length beside it at 959; the pair at 1919 is complete but unusable.
  // Each of the two is reported once.
  conductor_insert(959, COND_METER_NUM, 3);
  conductor_insert(1919, COND_METER_NUM, 3);
  conductor_insert(1919, COND_BEAT_LENGTH, 7);  // 1920 / 7 = 274: no denominator
  const Bytes file = export_song({.save_tempo = false});
  // Only the meter at time 0 is written; the conductor ends at 1919.
  EXPECT_EQ(Bytes(file.begin() + 14, file.begin() + 14 + 21),
            chunk("MTrk", {0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8, 0x8E, 0x7F, 0xFF, 0x2F, 0x00}));
  EXPECT_EQ(std::count_if(reporter_.reports.begin(), reporter_.reports.end(),
                          [](const Report& r) { return r.kind == ReportKind::InternalError && r.module == "midifile"; }),
            2);
  EXPECT_EQ(import(file), 1);
}

// Every export that cannot be written says so as a song file's save does,
// naming the file and the reason, and leaves a file already there as it was.
TEST_F(MidiFileTest, EveryFailedExportIsSaidAndKeepsTheOldFile) {
  load_track(0, {note_on(0, 60)}, 1920);
  const Bytes old = {1, 2, 3};
  std::filesystem::create_directory(path("ro"));
  // Written before the folder is made read-only.
  write_file(path("ro/song.mid"), old);
  ::chmod(path("ro").c_str(), 0555);
  std::filesystem::create_directory(path("dir.mid"));
  std::filesystem::create_directory(path("disk"));
  struct Case {
    const char* name;
    std::string target;
    ReportKind kind;
    int error;
    // Root ignores permission bits, so EACCES can be seen only after the process has given up its
    // privileges.
    bool unprivileged = false;
    bool small_disk = false;
  };
  const Case cases[] = {
      {"read-only folder", path("ro/song.mid"), ReportKind::FileError, EACCES, true},
      {"a directory", path("dir.mid"), ReportKind::FileError, EISDIR},
      {"a missing folder", path("no/such/dir/song.mid"), ReportKind::FileError, ENOENT},
      {"a full device", "/dev/full", ReportKind::Message, ENOSPC},
      // Four pages: the old file takes one, the new one needs more than three.
      {"a full disk", path("disk/song.mid"), ReportKind::Message, ENOSPC, false, true},
  };
  // A new file of 16 KiB and more.
  std::vector<EVENT> many(8000, note_on(0, 62));
  // 8000 notes at three bytes each under running status come to about 24000 bytes, more than the
  // 16 KiB disk holds in all.
  many.push_back(end_marker(1920));
  patinfo[1].events = many;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Returns a number for the first check that failed, 1 to 5, or 0, because it is run through
    // in_child or on_small_disk and its result comes back as their status.
    const auto attempt = [&] {
      if (c.unprivileged) become_unprivileged();
      // The old file has to be written here, once the small disk is in place, so that it lies on
      // that disk and takes up its page.
      if (c.small_disk) write_file(c.target, old);
      reporter_.reports.clear();
      if (export_midi_file(c.target, {}) != 0) return 1;
      const auto& r = reporter_.reports;
      // Exactly one report, with kind, path and error as expected; the size is tested first so
      // that r[0] exists.
      if (r.size() != 1 || r[0].kind != c.kind || r[0].path != c.target || r[0].error != c.error) return 2;
      if (c.kind == ReportKind::Message && r[0].id != MSG_WRITE_FAILED) return 3;
      std::error_code ignored;
      // Leaves out the directory and /dev/full, which are not regular files; reading /dev/full
      // would never come to an end.
      if (std::filesystem::is_regular_file(c.target, ignored) && read_file(c.target) != old) return 4;
      // No temporary file is left beside the target.
      const std::filesystem::path target(c.target);
      // With the error code a folder that does not exist gives an empty loop instead of an
      // exception.
      for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ignored))
        if (entry.path().filename().string().starts_with("." + target.filename().string())) return 5;
      return 0;
    };
    const int status = c.small_disk ? on_small_disk(path("disk"), 16 * 1024, attempt) : in_child(attempt);
    if (status == kNoMount) continue;  // this machine mounts no disk for a test
    // An EXPECT, so that a failing case still lets the line after the loop make the folder
    // writable again.
    EXPECT_EQ(status, 0);
  }
  ::chmod(path("ro").c_str(), 0755);

  // And where it can be written, it is.
  reporter_.reports.clear();
  // Here an old file is in the way as well, and a successful export must replace it completely.
  write_file(path("song.mid"), old);
  ASSERT_EQ(export_midi_file(path("song.mid"), {}), 1);
  EXPECT_TRUE(reporter_.reports.empty());
  EXPECT_EQ(read_file(path("song.mid")), export_song());
  EXPECT_EQ(import_midi_file(path("song.mid"), {}), MidiImport::Loaded);
  EXPECT_EQ(events_of(0), std::vector<EVENT>{note_on(0, 60)});
}

}  // namespace
}  // namespace orv::test

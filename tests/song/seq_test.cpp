/*
 * Checks the song's global state and the byte layout of its records. The tests change globals such
 * as seqinfo, seqdefault, trkinfo and curevent directly, call one song function and compare what
 * it left behind, relying on SongTest to start each test from a fresh song. Building the defaults
 * and resetting the song must leave the tracks alike, so both tests share one set of track checks.
 * Layout is checked by copying a record into bytes and reading words at fixed offsets.
 */
#include "song/seq.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "song/sysex.h"
#include "tests/song/fixture.h"

namespace orv::test {
namespace {

using SeqTest = SongTest;

// Copies the object's raw bytes, so a comparison covers the whole record and not just the fields a
// test names. Record must be trivially copyable for memcpy to be valid.
template <typename Record>
std::vector<std::uint8_t> image(const Record& r) {
  std::vector<std::uint8_t> bytes(sizeof r);
  std::memcpy(bytes.data(), &r, sizeof r);
  return bytes;
}

// Puts the low byte first whatever the host's byte order. The offset is not checked, so both it
// and offset + 1 must lie inside the image.
std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// The selected flag is left out because it is not the same for every track after the defaults are
// built.
void expect_track_defaults(std::size_t k) {
  const TRKINFO& t = trkinfo[k];
  EXPECT_EQ(t.chan, 0);
  EXPECT_EQ(t.trkstatus, TRK_PLAY);
  EXPECT_EQ(t.patch, 0);
  EXPECT_EQ(t.mode, MODE_LINEAR);
  EXPECT_EQ(t.pan, 64);
  EXPECT_EQ(t.bank, 0);
  EXPECT_EQ(t.pitch, 0);
  EXPECT_EQ(t.vol, 0);
  EXPECT_STREQ(t.name, "");
  EXPECT_STREQ(t.instrument, "");
  // The first link holds the track's own number counted from one, so track 63 holds 64; the rest
  // are zero.
  EXPECT_EQ(t.links[0], k + 1);
  for (int i = 1; i < MAXTRACKS; ++i) EXPECT_EQ(t.links[i], 0);
  EXPECT_EQ(patinfo[k].events, std::vector<EVENT>{end_marker(0)});
  EXPECT_EQ(curevent[k], 0u);
}

TEST_F(SeqTest, SeqdefaultTakesTheDriversSettings) {
  DriverDefaults& d = driver_defaults();
  d.set_parameter(PARAM_TEMPO, 96);
  d.set_parameter(PARAM_BEATS_PER_BAR, 3);
  d.set_parameter(PARAM_BEAT_LENGTH, 240);  // 1920 / 240: eighth-note beats
  d.set_parameter(PARAM_LEADIN_BEATS, 2);
  d.set_parameter(PARAM_ACCENT, 0);
  d.set_parameter(PARAM_CLICK_SOURCE, 2);
  // The parameters must be set before this call, which turns them into seqdefault's fields.
  build_seqdefault();

  const SEQINFO& s = seqdefault;
  EXPECT_EQ(s.tempo, 96);
  EXPECT_EQ(s.meter_num, 3);
  EXPECT_EQ(s.meter_den, 8);
  EXPECT_EQ(s.leadin_beats, 2);
  EXPECT_EQ(s.click_accent, 0);
  EXPECT_EQ(s.click_source, 2);
  EXPECT_EQ(s.min_tempo, 1);
  EXPECT_EQ(s.max_tempo, 300);
  for (const le_u16& f : s.chan_filter) EXPECT_EQ(f, 1);
  EXPECT_EQ(s.overdub, 1);
  EXPECT_EQ(s.echo, 5);
  EXPECT_EQ(s.resolution, 480);
  EXPECT_EQ(s.key_flats, 0);
  EXPECT_EQ(s.chase_controllers, 1);
  EXPECT_EQ(s.zero_controllers, 1);
  EXPECT_EQ(s.send_program, 0);
  EXPECT_EQ(s.send_volume, 1);
  EXPECT_EQ(s.send_pan, 1);
  EXPECT_EQ(s.punch_enabled, 0);
  const std::vector<std::uint8_t> bytes = image(s);
  // These two words are read by their byte offset in the image, not through a field.
  EXPECT_EQ(word_at(bytes, 118), 0);
  EXPECT_EQ(word_at(bytes, 120), 1);

  EXPECT_EQ(trkinfo[0].selected, 1);
  for (std::size_t k = 1; k < trkinfo.size(); ++k) EXPECT_EQ(trkinfo[k].selected, 0);
  for (std::size_t k = 0; k < trkinfo.size(); ++k) expect_track_defaults(k);
}

// Counts the calls, so that a repeated notification fails the test as well as a missing one.
class ResetWatcher : public SongEvents {
 public:
  void song_was_reset() override { ++resets; }
  int resets = 0;
};

TEST_F(SeqTest, SongResetEmptiesTheSongAndRestoresTheSettings) {
  load_track(0, {note_on(0, 60), note_off(480, 60)}, 1920);
  EVENT sysex = make_event(SYSEX, 10);
  // Gives the last track a sysex chain, which the reset must free along with the event that refers
  // to it.
  sysex.set_sysex_ref(sysex_create(std::vector<std::uint8_t>(900, 1)));
  load_track(63, {sysex}, 1920);
  TRKINFO& t = trkinfo[63];
  t.trkstatus = TRK_MUTE;
  t.pan = 0;
  t.pitch = -12;
  t.mode = MODE_LINK;
  t.links[0] = 2;
  t.links[1] = 3;
  std::strcpy(t.name, "Bass");
  curevent[0] = 2;
  curtime = 5000;
  instrument_db = "other.db";

  // The punch settings and tempo limits are cleared even when seqdefault
  // holds others.
  seqdefault.tempo = 90;
  seqdefault.meter_den = 8;
  seqdefault.punch_enabled = 1;
  seqdefault.punch_in = 100;
  seqdefault.punch_out = 200;
  seqdefault.min_tempo = 40;
  seqdefault.max_tempo = 200;
  seqinfo.key_flats = 1;
  ResetWatcher watcher;
  install_song_events(&watcher);

  song_reset();
  // The watcher is a local object, so it is uninstalled before it goes out of scope.
  install_song_events(nullptr);

  EXPECT_EQ(sysex_blocks_in_use(), 0u);
  for (std::size_t k = 0; k < trkinfo.size(); ++k) expect_track_defaults(k);
  EXPECT_EQ(instrument_db, DEFAULT_INSTRUMENT_DB);

  // Apart from these five fields the reset must copy seqdefault exactly; the key_flats set in
  // seqinfo above has to disappear too.
  SEQINFO expected = seqdefault;
  expected.punch_enabled = 0;
  expected.punch_in = 0;
  expected.punch_out = 0;
  expected.min_tempo = 1;
  expected.max_tempo = 300;
  EXPECT_EQ(image(seqinfo), image(expected));

  // The reset also hands the settings back to the driver. The denominator 8 becomes a beat length
  // again: 1920 / 8 = 240.
  EXPECT_EQ(driver_defaults().get_parameter(PARAM_TEMPO), 90);
  EXPECT_EQ(driver_defaults().get_parameter(PARAM_BEAT_LENGTH), 240);
  EXPECT_EQ(driver_defaults().get_parameter(PARAM_BEATS_PER_BAR), seqdefault.meter_num);
  EXPECT_EQ(curtime, 0u);
  EXPECT_EQ(watcher.resets, 1);
  EXPECT_FALSE(song_changed);
}

// The current track is worked out from the selection flags, so setting a flag directly is enough
// to change the answer.
TEST_F(SeqTest, MakingATrackCurrentSelectsItAlone) {
  select_only_track(5);
  EXPECT_EQ(curtrack(), 5);
  for (int k = 0; k < MAXTRACKS; ++k) EXPECT_EQ(is_track_selected(k), k == 5) << k;

  trkinfo[9].selected = 1;  // a second selected track: no single current track
  EXPECT_EQ(curtrack(), -1);
  select_only_track(9);
  EXPECT_EQ(curtrack(), 9);

  std::strcpy(trkinfo[9].name, "Drums");
  EXPECT_STREQ(track_name(9), "Drums");
}

// The event takes eight bytes without padding: status, four bytes of time from the odd offset 1,
// two data bytes and the spare byte.
TEST_F(SeqTest, RecordsAreLittleEndianFileImages) {
  EVENT e = make_event(0x93, 0x12345678, 60, 100);
  e.spare = 0xAB;
  EXPECT_EQ(image(e), (std::vector<std::uint8_t>{0x93, 0x78, 0x56, 0x34, 0x12, 60, 100, 0xAB}));
  e.set_sysex_ref(0xBEEF);
  EXPECT_EQ(e.data1, 0xEF);
  EXPECT_EQ(e.data2, 0xBE);
  EXPECT_EQ(e.sysex_ref(), 0xBEEF);

  TRKINFO t{};
  t.pitch = -2;
  t.links[1] = 0x0102;
  t.link_pos = 7;
  const std::vector<std::uint8_t> trk = image(t);
  EXPECT_EQ(word_at(trk, 16), 0xFFFE);
  // Each link takes two bytes, so link 1 is at 41 + 2 = 43.
  EXPECT_EQ(word_at(trk, 43), 0x0102);  // links start at the odd offset 41
  EXPECT_EQ(word_at(trk, 169), 7);

  SEQINFO s{};
  s.punch_in = 0x01020304;
  const std::vector<std::uint8_t> seq = image(s);
  EXPECT_EQ((std::vector<std::uint8_t>(seq.begin() + 134, seq.begin() + 138)),
            (std::vector<std::uint8_t>{4, 3, 2, 1}));
}

TEST_F(SeqTest, EventsDecodeTheirMidiMeaning) {
  const struct {
    std::uint8_t status, data1, data2;
    bool note_on, note_off;
  } notes[] = {
      {0x90, 60, 1, true, false},
      {0x9F, 60, 0, false, true},  // velocity 0 ends a note
      {0x85, 60, 64, false, true},
      {0xB0, 60, 0, false, false},
  };
  for (const auto& n : notes) {
    const EVENT e = make_event(n.status, 0, n.data1, n.data2);
    EXPECT_EQ(e.is_note_on(), n.note_on) << int{n.status};
    EXPECT_EQ(e.is_note_off(), n.note_off) << int{n.status};
  }

  // The bend is msb x 128 + lsb - 8192: 64 x 128 - 8192 = 0, and 127 x 128 + 127 - 8192 = 8191.
  const struct {
    std::uint8_t lsb, msb;
    int value;
  } bends[] = {{0, 64, 0}, {127, 127, 8191}, {0, 0, -8192}};
  for (const auto& b : bends) EXPECT_EQ(make_event(0xE0, 0, b.lsb, b.msb).pitch_bend(), b.value);
}

}  // namespace
}  // namespace orv::test

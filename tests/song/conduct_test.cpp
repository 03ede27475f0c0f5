/*
 * Drives the conductor, a time-ordered list of tempo and meter entries closed by an end entry, and
 * the meter map from which the meter entries are placed. A test edits them through the song's
 * calls, then compares value copies of the live entries, often filtered by kind, with a list
 * worked out by hand. Both structures are globals, so the fixture resets the song before each test
 * and hooks in a recorder that supplies the recording state and collects undo names and tempos.
 * Times are in ticks: a 4/4 bar is 1920, and a beat length is 1920 over the denominator.
 */
#include "song/conduct.h"

#include <ostream>
#include <string>
#include <vector>

#include "song/timebase.h"
#include "tests/song/fixture.h"

namespace orv::test {
namespace {

struct Entry {
  int kind;
  ticks_t time;
  int value;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// GoogleTest finds this by argument lookup when a comparison fails. The stream goes back to
// decimal after the kind, or the time and value would print in hex too.
void PrintTo(const Entry& e, std::ostream* os) {
  *os << std::hex << "{0x" << e.kind << std::dec << ", " << e.time << ", " << e.value << '}';
}

// Reads num_cond entries and no further, so the end entry is in the list and whatever lies behind
// it in the buffer is not.
std::vector<Entry> entries() {
  std::vector<Entry> list;
  for (int i = 0; i < num_cond; ++i) list.push_back({conductor()[i].kind, conductor()[i].time, conductor()[i].value});
  return list;
}

// Keeps the conductor's own order whatever the order of `kinds`. The end entry drops out unless
// its kind is asked for.
std::vector<Entry> entries_of(std::initializer_list<int> kinds) {
  std::vector<Entry> list;
  for (const Entry& e : entries())
    for (int k : kinds)
      if (e.kind == k) list.push_back(e);
  return list;
}

std::vector<Entry> tempo_entries() { return entries_of({COND_TEMPO, COND_RAMP}); }
std::vector<Entry> meter_entries() { return entries_of({COND_METER_NUM, COND_BEAT_LENGTH}); }

// Writes a conductor of `count` entries past the model's rules: tempo 120
// at 0, meter numerators at 0 as filler, `last` and the end entry.
void write_conductor(int count, Entry last) {
  // Needs a count from 2 to MAXCOND. At 2, `last` replaces the tempo at 0. The head word is left
  // as it was, so tests using this look at the entries and num_cond instead.
  COND* e = tempobuf.entries;
  for (int i = 0; i < count; ++i) {
    e[i].kind = i == 0 ? COND_TEMPO : COND_METER_NUM;
    e[i].time = 0;
    e[i].value = i == 0 ? 120 : 4;
  }
  e[count - 2].kind = static_cast<std::uint8_t>(last.kind);
  e[count - 2].time = last.time;
  e[count - 2].value = static_cast<std::uint16_t>(last.value);
  e[count - 1].kind = COND_END;
  e[count - 1].time = last.time;
  num_cond = count;
}

class Song : public SongEvents {
 public:
  // A test flips is_recording in mid-run to see which edits are refused while recording.
  bool recording() const override { return is_recording; }
  void tempo_changed_while_recording(std::uint16_t bpm) override { recorded_tempos.push_back(bpm); }
  void save_undo(const char* name) override { undo_names.emplace_back(name); }

  bool is_recording = false;
  std::vector<int> recorded_tempos;
  std::vector<std::string> undo_names;
};

class ConductorTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    // Must follow the base SetUp, which installs a null events object and would undo this.
    install_song_events(&song);
  }
  void TearDown() override {
    // The global hook points at a member of this fixture, so it is taken out before the fixture is
    // destroyed.
    install_song_events(nullptr);
    SongTest::TearDown();
  }
  // One number is compared with both the id and the line of a report, so the kind has to tell the
  // two uses apart.
  bool reported(ReportKind kind, int id_or_line) const {
    for (const Report& r : reports())
      if (r.kind == kind && (r.id == id_or_line || r.line == id_or_line)) return true;
    return false;
  }

  Song song;
};

constexpr int F1 = COND_TEMPO, F2 = COND_METER_NUM, F3 = COND_BEAT_LENGTH, F5 = COND_RAMP, FC = COND_END;

TEST_F(ConductorTest, ResetWritesStartTempoAndMeter) {
  EXPECT_EQ(entries(), (std::vector<Entry>{{F1, 0, 120}, {F2, 0, 4}, {F3, 0, 480}, {FC, 0, 0}}));
  EXPECT_EQ(tempobuf.head, 7);

  seqdefault.tempo = 90;
  metermap[0].num = 3;
  metermap[0].den = 8;
  // This extra tempo point must be gone after the reset, which takes the tempo from seqdefault but
  // the meter from the first meter map entry: 3/8 gives beats of 1920 / 8 = 240.
  conductor_insert(960, F1, 100);
  conductor_reset();
  EXPECT_EQ(entries(), (std::vector<Entry>{{F1, 0, 90}, {F2, 0, 3}, {F3, 0, 240}, {FC, 0, 0}}));
  EXPECT_EQ(tempobuf.head, 7);
}

TEST_F(ConductorTest, InsertGoesAfterEqualTimesAndCarriesTheEndAlong) {
  EXPECT_EQ(conductor_insert(960, F1, 100), 1);
  EXPECT_EQ(conductor_insert(960, F2, 3), 1);
  EXPECT_EQ(conductor_insert(480, F1, 110), 1);
  EXPECT_EQ(entries(), (std::vector<Entry>{{F1, 0, 120}, {F2, 0, 4}, {F3, 0, 480}, {F1, 480, 110},
                                          {F1, 960, 100}, {F2, 960, 3}, {FC, 960, 0}}));
  // Same time and kind: success, and the value already there stays.
  EXPECT_EQ(conductor_insert(960, F1, 200), 1);
  EXPECT_EQ(conductor()[4].value, 100);
  EXPECT_EQ(num_cond, 7);
  // The head word grows by 7 for an entry: three insertions added 21, and the fourth call, a
  // duplicate, added nothing.
  EXPECT_EQ(tempobuf.head, 7 + 3 * 7);
}

TEST_F(ConductorTest, HeadWordMovesOnlyWhileTheDriverIsOpen) {
  conductor_insert(960, F1, 100);
  // The insertion took the head word to 14 and this removal brings it back to 7. Once the driver
  // is closed the entries still change, 4 + 2 - 1 = 5, but the word stands still.
  conductor_remove(0);
  EXPECT_EQ(tempobuf.head, 7);
  driver_defaults().set_open(false);
  conductor_insert(960, F2, 3);
  conductor_insert(1920, F2, 2);
  conductor_remove(0);
  EXPECT_EQ(tempobuf.head, 7);
  EXPECT_EQ(num_cond, 5);
}

TEST_F(ConductorTest, FullConductorRefusesInsertion) {
  write_conductor(MAXCOND, {F1, 1920, 130});
  EXPECT_EQ(conductor_insert(3840, F1, 140), 0);
  EXPECT_EQ(num_cond, MAXCOND);
  EXPECT_EQ(conductor()[MAXCOND - 1].kind, FC);
}

TEST_F(ConductorTest, ConductorWithoutEndEntryIsReportedAndStaysOrdered) {
  num_cond = 2;  // the end entry is lost: {F1 0 120}, {F2 0 4}
  EXPECT_EQ(conductor_insert(100, F1, 90), 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].kind, ReportKind::Assertion);
  EXPECT_EQ(reports()[0].expression, "x != 0");
  EXPECT_EQ(reports()[0].module, "conduct");
  EXPECT_EQ(reports()[0].line, 102);
  EXPECT_EQ(entries(), (std::vector<Entry>{{F1, 0, 120}, {F2, 0, 4}, {F1, 100, 90}}));
}

TEST_F(ConductorTest, RemovalsMatchExactlyAndNeverTakeTheEnd) {
  for (ticks_t t : {100u, 200u, 300u, 400u}) conductor_insert(t, F5, 100);
  conductor_insert(200, F1, 100);
  // The end entry's own index, the one past it and a negative one are all ignored. The count stays
  // at the 4 entries of the reset plus the 5 inserted.
  conductor_remove(num_cond - 1);
  conductor_remove(num_cond);
  conductor_remove(-1);
  EXPECT_EQ(num_cond, 9);

  // These three calls each miss the ramp entry {100, 100} in one field: the value, the kind, then
  // the time.
  conductor_remove_matching(100, F5, 101);
  conductor_remove_matching(100, F1, 100);
  conductor_remove_matching(101, F5, 100);
  EXPECT_EQ(num_cond, 9);
  conductor_remove_matching(100, F5, 100);
  // Both ends of the range count; other kinds in it stay.
  conductor_remove_kind_in_range(F5, 200, 300);
  EXPECT_EQ(tempo_entries(), (std::vector<Entry>{{F1, 0, 120}, {F1, 200, 100}, {F5, 400, 100}}));
  EXPECT_EQ(entries().back(), (Entry{FC, 400, 0}));
}

TEST_F(ConductorTest, StartTempoIsTheFirstTempoPoint) {
  set_start_tempo(96);
  EXPECT_EQ(start_tempo(), 96);
  // With no tempo point left, start_tempo answers 0 and reports an internal error instead of
  // reading some other entry.
  conductor_remove_kind_in_range(F1, 0, MAX_TICKS);
  EXPECT_EQ(start_tempo(), 0);
  EXPECT_TRUE(reported(ReportKind::InternalError, 126));
}

TEST_F(ConductorTest, RampsRunInWholeBeatsPerMinuteBetweenTempoPoints) {
  // `ramp` lists the entries expected between the two tempo points. An entry appears where the
  // tempo cut to a whole number changes: 121.5 is still 121 and adds none, while 121.9375 falling
  // from 122 is already 121. A falling ramp therefore reaches its target before the closing point.
  struct Row {
    int from, to;
    ticks_t span;
    std::vector<Entry> ramp;
  };
  const Row rows[] = {
      // step (1920 / 2) / 2 = 480, increment 2 / (1920 / 480) = 0.5:
      // 120, 120.5, 121 at 960, 121.5
      {120, 122, 1920, {{F5, 960, 121}}},
      // falling: the step is the smallest, 60; increment -2 / 32:
      // 121.9375 at 60, 120.9375 at 17 x 60 = 1020
      {122, 120, 1920, {{F5, 60, 121}, {F5, 1020, 120}}},
      // step (300 / 3) / 2 = 50 is below 60; increment 3 / 5 = 0.6:
      // 100.6, 101.2 at 120, 101.8, 102.4 at 240
      {100, 103, 300, {{F5, 120, 101}, {F5, 240, 102}}},
      {120, 120, 1920, {}},
  };
  for (const Row& r : rows) {
    // Without the reset, the second row's insertion at 1920 would meet the first row's tempo point
    // there, and a duplicate keeps the old value.
    conductor_reset();
    set_start_tempo(static_cast<std::uint16_t>(r.from));
    conductor_insert(r.span, F1, static_cast<std::uint16_t>(r.to));
    EXPECT_EQ(recompute_intermediate_tempos(), 1);
    std::vector<Entry> expected{{F1, 0, r.from}};
    expected.insert(expected.end(), r.ramp.begin(), r.ramp.end());
    expected.push_back({F1, r.span, r.to});
    EXPECT_EQ(tempo_entries(), expected) << r.from << " to " << r.to;
  }
}

TEST_F(ConductorTest, RecomputingReplacesEveryRampAndWalksAllPairs) {
  conductor_insert(1000, F5, 77);  // stale
  conductor_insert(1920, F1, 122);
  conductor_insert(3840, F1, 122);
  conductor_insert(5760, F1, 120);
  ASSERT_EQ(recompute_intermediate_tempos(), 1);
  // The second run must give the same list: old ramp entries are dropped before new ones are
  // written, so they don't pile up. The level pair from 1920 to 3840 gets none.
  ASSERT_EQ(recompute_intermediate_tempos(), 1);
  // The last pair falls as in the table above, 3840 later: 3900 and 4860.
  EXPECT_EQ(tempo_entries(), (std::vector<Entry>{{F1, 0, 120}, {F5, 960, 121}, {F1, 1920, 122},
                                                {F1, 3840, 122}, {F5, 3900, 121}, {F5, 4860, 120},
                                                {F1, 5760, 120}}));
}

TEST_F(ConductorTest, RampThatDoesNotFitIsReported) {
  // 120 to 124 needs 121, 122 and 123; there is room for one.
  write_conductor(MAXCOND - 1, {F1, 1920, 124});
  // The ramp entry that fitted stays behind although the call fails, which is why the conductor
  // ends up full. set_start_tempo passes the same failure on.
  EXPECT_EQ(recompute_intermediate_tempos(), 0);
  EXPECT_EQ(num_cond, MAXCOND);
  EXPECT_EQ(set_start_tempo(120), 0);
  EXPECT_TRUE(reported(ReportKind::Message, MSG_CONDUCTOR_FULL));
}

TEST_F(ConductorTest, SetStartTempoReplacesTheFirstPointAndRebuildsRamps) {
  conductor_insert(1920, F1, 122);
  ASSERT_EQ(set_start_tempo(118), 1);
  // step (1920 / 4) / 2 = 240, increment 0.5: a whole tempo every 480
  EXPECT_EQ(tempo_entries(), (std::vector<Entry>{{F1, 0, 118}, {F5, 480, 119}, {F5, 960, 120},
                                                {F5, 1440, 121}, {F1, 1920, 122}}));
  song.is_recording = true;
  EXPECT_EQ(set_start_tempo(100), 0);
  EXPECT_EQ(start_tempo(), 118);
}

TEST_F(ConductorTest, KillTempoMapKeepsOnlyTheStartTempo) {
  conductor_insert(1920, F1, 122);
  conductor_insert(3840, F1, 130);
  // Builds the ramps of both pairs, which the plain insertions above do not do.
  set_start_tempo(118);
  song_changed = false;

  // The tempo window's range form: only the points in the range go. The
  // ramp from 118 to 122 is the one of the test above.
  kill_tempo_map(2000, 4000);
  EXPECT_EQ(tempo_entries(), (std::vector<Entry>{{F1, 0, 118}, {F5, 480, 119}, {F5, 960, 120},
                                                {F5, 1440, 121}, {F1, 1920, 122}}));

  kill_tempo_map();
  EXPECT_EQ(tempo_entries(), (std::vector<Entry>{{F1, 0, 118}}));
  EXPECT_EQ(meter_entries(), (std::vector<Entry>{{F2, 0, 4}, {F3, 0, 480}}));
  EXPECT_EQ(song.undo_names, (std::vector<std::string>{"Delete", "Delete"}));
  EXPECT_TRUE(song_changed);

  song.is_recording = true;
  conductor_insert(960, F1, 100);
  kill_tempo_map();
  // The start tempo and the point just inserted: while recording, the call neither deletes nor
  // saves an undo point.
  EXPECT_EQ(tempo_entries().size(), 2u);
  EXPECT_EQ(song.undo_names.size(), 2u);
}

TEST_F(ConductorTest, SetTempoKeepsToTheLimitsAndTellsTheRecorder) {
  set_tempo(140);
  EXPECT_EQ(seqinfo.tempo, 140);
  EXPECT_EQ(driver_defaults().get_parameter(PARAM_TEMPO), 140);
  for (int bpm : {0, 301}) set_tempo(static_cast<std::uint16_t>(bpm));
  // The limits are 1 to 300, and min_tempo raises the lower one. 59 is refused here, while 60, the
  // limit itself, passes below.
  seqinfo.min_tempo = 60;
  set_tempo(59);
  EXPECT_EQ(seqinfo.tempo, 140);
  EXPECT_EQ(driver_defaults().get_parameter(PARAM_TEMPO), 140);
  EXPECT_TRUE(song.recorded_tempos.empty());

  song.is_recording = true;
  set_tempo(60);
  EXPECT_EQ(song.recorded_tempos, (std::vector<int>{60}));
  EXPECT_EQ(start_tempo(), 120);  // the conductor is the recorder's business
}

TEST_F(ConductorTest, SetMeterTellsTheDriverAndRefusesInvalidMeters) {
  set_meter(3, 8);
  EXPECT_EQ(seqinfo.meter_num, 3);
  EXPECT_EQ(seqinfo.meter_den, 8);
  EXPECT_EQ(driver_defaults().get_parameter(PARAM_BEATS_PER_BAR), 3);
  EXPECT_EQ(driver_defaults().get_parameter(PARAM_BEAT_LENGTH), 240);
  // A numerator runs from 1 to 32 and a denominator is a power of two up to 32. The pairs break
  // the first rule twice, then the second three times.
  const std::uint16_t invalid[][2] = {{0, 4}, {33, 4}, {4, 0}, {4, 3}, {4, 64}};
  for (const auto& m : invalid) {
    set_meter(m[0], m[1]);
    EXPECT_EQ(set_start_meter(m[0], m[1]), 0);
  }
  EXPECT_EQ(seqinfo.meter_num, 3);
  EXPECT_EQ(seqinfo.meter_den, 8);
  EXPECT_EQ(driver_defaults().get_parameter(PARAM_BEAT_LENGTH), 240);
  EXPECT_EQ(metermap[0].den, 4);
}

TEST_F(ConductorTest, MeterEntriesSitOneTickBeforeTheirBar) {
  // Bar 5 goes in first, so the later insertion at bar 3 has to sort before it and also pull its
  // entries back, from 7679 to 6719, because bars 3 and 4 have become shorter.
  ASSERT_EQ(meter_map_insert(5, 2, 4), 1);
  ASSERT_EQ(meter_map_insert(3, 3, 4), 1);
  EXPECT_EQ(num_meters, 3);
  EXPECT_EQ(metermap[1].bar, 3);
  EXPECT_EQ(metermap[2].bar, 5);
  // bar 3: 2 x 1920 - 1; bar 5: 3840 + 2 x 1440 - 1
  EXPECT_EQ(meter_entries(), (std::vector<Entry>{{F2, 0, 4}, {F3, 0, 480}, {F2, 3839, 3}, {F3, 3839, 480},
                                                {F2, 6719, 2}, {F3, 6719, 480}}));
  EXPECT_TRUE(song_changed);
  EXPECT_EQ(meter_list_line(0), "1    4/4");
  EXPECT_EQ(meter_list_line(1), "3    3/4");

  // 4/4 from the start again: bar 5 now starts at 4 x 1920.
  ASSERT_EQ(set_start_meter(3, 4), 1);
  // bar 3: 2 x 1440 - 1; bar 5: 2880 + 2 x 1440 - 1
  EXPECT_EQ(meter_entries(), (std::vector<Entry>{{F2, 0, 3}, {F3, 0, 480}, {F2, 2879, 3}, {F3, 2879, 480},
                                                {F2, 5759, 2}, {F3, 5759, 480}}));
  EXPECT_EQ(metermap[0].num, 3);
  song.is_recording = true;
  EXPECT_EQ(set_start_meter(4, 4), 0);
  EXPECT_EQ(metermap[0].num, 3);
}

TEST_F(ConductorTest, MeterMapInsertRefusals) {
  ASSERT_EQ(meter_map_insert(3, 3, 4), 1);
  const std::vector<Entry> before = entries();
  EXPECT_EQ(meter_map_insert(3, 6, 8), 0);
  // Bar 1 is taken from the start by the song's own meter.
  EXPECT_EQ(meter_map_insert(1, 6, 8), 0);
  EXPECT_EQ(reports().size(), 2u);
  EXPECT_TRUE(reported(ReportKind::Message, MSG_BAR_DEFINED));
  EXPECT_EQ(meter_map_insert(4, 4, 6), 0);  // not a beat unit
  EXPECT_EQ(num_meters, 2);
  EXPECT_EQ(metermap[1].num, 3);
  EXPECT_EQ(entries(), before);

  // The map then holds bars 1 and 3 and all from 4 on, so index i is bar i + 2 and the last, index
  // 99, is bar 101.
  for (std::uint16_t bar = 4; num_meters < MAXMETERS; ++bar) ASSERT_EQ(meter_map_insert(bar, 1, 4), 1);
  EXPECT_EQ(meter_map_insert(200, 1, 4), 0);
  EXPECT_TRUE(reported(ReportKind::Message, MSG_MAP_FULL));
  EXPECT_EQ(meter_list_line(MAXMETERS - 1), "101  1/4");

  // Empties the full map first, or the next insertion would be refused for that reason. A meter
  // change needs two conductor entries, and the one free slot is not enough.
  meter_map_reset();
  write_conductor(MAXCOND - 1, {F1, 0, 120});
  EXPECT_EQ(meter_map_insert(3, 3, 4), 0);
  EXPECT_TRUE(reported(ReportKind::Message, MSG_CONDUCTOR_FULL));
}

TEST_F(ConductorTest, EditingAnEntryMovesItsChangeAndTheLaterOnes) {
  meter_map_insert(3, 3, 4);
  meter_map_insert(5, 2, 4);
  // Moves index 1 from bar 3 to bar 4 and makes it 6/8. Bar 4 is then 1440 long, so the untouched
  // change at bar 5 moves as well.
  ASSERT_EQ(meter_map_edit(1, 4, 6, 8), 1);
  ASSERT_EQ(num_meters, 3);
  EXPECT_EQ(meter_list_line(1), "4    6/8");
  // bar 4: 3 x 1920 - 1; bar 5: 5760 + 6 x 240 - 1
  EXPECT_EQ(meter_entries(), (std::vector<Entry>{{F2, 0, 4}, {F3, 0, 480}, {F2, 5759, 6}, {F3, 5759, 240},
                                                {F2, 7199, 2}, {F3, 7199, 480}}));

  const std::vector<Entry> before = entries();
  // Bar 5 belongs to index 2, and the refusal must leave both the map and the conductor as they
  // were.
  EXPECT_EQ(meter_map_edit(1, 5, 3, 4), 0);
  EXPECT_TRUE(reported(ReportKind::Message, MSG_BAR_DEFINED));
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(metermap[1].bar, 4);

  // The first entry keeps bar 1 and sets the song's meter.
  ASSERT_EQ(meter_map_edit(0, 9, 2, 2), 1);
  EXPECT_EQ(metermap[0].bar, 1);
  EXPECT_EQ(seqinfo.meter_num, 2);
  EXPECT_EQ(seqinfo.meter_den, 2);
  EXPECT_EQ(driver_defaults().get_parameter(PARAM_BEAT_LENGTH), 960);
  EXPECT_EQ(meter_list_line(0), "1    2/2");
  // 2/2 bars are 1920 as 4/4 ones: nothing later moves.
  EXPECT_EQ(meter_entries()[0], (Entry{F2, 0, 2}));
  EXPECT_EQ(meter_entries()[2], (Entry{F2, 5759, 6}));
}

TEST_F(ConductorTest, DeleteTakesTheEntryAndItsChangeButNeverTheFirst) {
  meter_map_insert(3, 3, 4);
  meter_map_insert(5, 2, 4);
  EXPECT_EQ(meter_map_delete(0), 0);
  // Index 3 is one past the last of the three entries.
  EXPECT_EQ(meter_map_delete(3), 0);
  ASSERT_EQ(meter_map_delete(1), 1);
  EXPECT_EQ(num_meters, 2);
  // bar 5 in 4/4 throughout: 4 x 1920 - 1
  EXPECT_EQ(meter_entries(), (std::vector<Entry>{{F2, 0, 4}, {F3, 0, 480}, {F2, 7679, 2}, {F3, 7679, 480}}));
}

TEST_F(ConductorTest, NewKeepsTheFirstMeterAndDropsEveryOtherChange) {
  // Differs from the 3 set next, so the result shows that the meter comes from the map and not
  // from the defaults.
  seqdefault.meter_num = 4;
  meter_map_edit(0, 1, 3, 4);
  meter_map_insert(3, 2, 4);
  // A meter entry that the map knows nothing of. It has to go too.
  conductor_insert(100, F2, 7);
  song_changed = false;
  meter_map_new();
  EXPECT_EQ(num_meters, 1);
  EXPECT_EQ(meter_list_line(0), "1    3/4");
  EXPECT_EQ(seqinfo.meter_num, 3);
  EXPECT_EQ(meter_entries(), (std::vector<Entry>{{F2, 0, 3}, {F3, 0, 480}}));
  EXPECT_TRUE(song_changed);
}

TEST_F(ConductorTest, SteppingControlsWrap) {
  struct Row {
    int value;
    Step step;
    int expected;
  };
  const Row tempo[] = {{120, Step::Up, 121}, {300, Step::Up, 1}, {1, Step::Down, 300}};
  for (const Row& r : tempo) {
    // The step starts from seqinfo, so setting the field is enough. The result also goes to the
    // conductor's start tempo, yet song_changed stays false, unlike with the two meter steps
    // below.
    seqinfo.tempo = static_cast<std::uint16_t>(r.value);
    song_changed = false;
    step_tempo(r.step);
    EXPECT_EQ(seqinfo.tempo, r.expected) << r.value;
    EXPECT_EQ(start_tempo(), r.expected) << r.value;
    EXPECT_FALSE(song_changed);
  }
  const Row numerator[] = {{4, Step::Up, 5}, {32, Step::Up, 1}, {1, Step::Down, 32}};
  for (const Row& r : numerator) {
    seqinfo.meter_num = static_cast<std::uint16_t>(r.value);
    song_changed = false;
    step_numerator(r.step);
    EXPECT_EQ(seqinfo.meter_num, r.expected) << r.value;
    EXPECT_EQ(metermap[0].num, r.expected) << r.value;
    EXPECT_TRUE(song_changed);
  }
  // Beat units step by doubling or halving and wrap between 32 and 1.
  const Row beat_unit[] = {{4, Step::Up, 8}, {32, Step::Up, 1}, {4, Step::Down, 2}, {1, Step::Down, 32}};
  for (const Row& r : beat_unit) {
    seqinfo.meter_den = static_cast<std::uint16_t>(r.value);
    song_changed = false;
    step_beat_unit(r.step);
    EXPECT_EQ(seqinfo.meter_den, r.expected) << r.value;
    EXPECT_EQ(meter_entries()[1], (Entry{F3, 0, 1920 / r.expected})) << r.value;
    EXPECT_TRUE(song_changed);
  }
}

}  // namespace
}  // namespace orv::test

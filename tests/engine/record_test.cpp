// Recording on the virtual backend: input injected at known clock times,
// or written straight into the input ring where a test needs bytes the
// driver would never split that way.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <tuple>

#include "engine/getdata.h"
#include "engine/record.h"
#include "song/conduct.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "tests/engine/engine_fixture.h"

namespace orv {

void PrintTo(const EVENT& e, std::ostream* os) {
  char text[40];
  std::snprintf(text, sizeof text, "{%02x @%u %u %u}", e.status, static_cast<unsigned>(e.time), e.data1,
                e.data2);
  *os << text;
}

namespace test {
namespace {

using portdrv::Nanos;

// Answers "Save recording?" as told and keeps every other report.
struct AnsweringReporter : RecordingReporter {
  int show(const Report& r) override {
    if (r.kind != ReportKind::Question) return RecordingReporter::show(r);
    questions.push_back(r.text);
    return answer;
  }
  int answer = IDYES;
  std::vector<std::string> questions;
};

struct CommandLog : RecordViews {
  void input_command(int command, std::uint16_t value) override { commands.emplace_back(command, value); }
  void take_finished(int trk) override { finished.push_back(trk); }
  std::vector<std::pair<int, int>> commands;
  std::vector<int> finished;
};

EVENT note_off_80(ticks_t time, int note, int channel = 0) {
  return make_event(static_cast<std::uint8_t>(0x80 | channel), time, static_cast<std::uint8_t>(note), 0);
}

EVENT sysex_event(ticks_t time, std::uint16_t ref) {
  EVENT e = make_event(SYSEX, time);
  e.set_sysex_ref(ref);
  return e;
}

// An input ring entry as the driver writes it: status, input, time, data.
std::vector<std::uint8_t> entry(std::uint8_t status, ticks_t time, std::initializer_list<int> data = {}) {
  std::vector<std::uint8_t> out = {status, 0};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(time >> (8 * i)));
  for (int d : data) out.push_back(static_cast<std::uint8_t>(d));
  return out;
}

std::vector<std::uint8_t> data_bytes(std::size_t n, int first = 0) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>((first + static_cast<int>(i)) % 128));
  return out;
}

class RecordTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    install_reporter(&answers);
    install_record_views(&log);
  }
  void TearDown() override {
    install_record_views(nullptr);
    install_reporter(nullptr);
    EngineTest::TearDown();
  }

  // Presses r with `trk` the current track; the take starts at tick 0.
  void start_take(int trk) {
    select_only_track(trk);
    go_to_start();
    pump();
    mark_start();
    transport_key(TransportKey::Record);
    pump();
    ASSERT_TRUE(recording);
    ASSERT_TRUE(running());
  }
  void stop_take() {
    transport_key(TransportKey::Stop);
    pump();
  }
  // Input arriving at `tick` of the take (120 bpm: 3 ticks are 3125 us).
  void inject_at_tick(ticks_t tick, std::vector<std::uint8_t> message) {
    backend->inject_at(0, std::move(message), Nanos{start_ns + std::int64_t{tick} * 3125000 / 3});
  }
  static void write_ring(const std::vector<std::uint8_t>& b) { ASSERT_TRUE(portdrv::Ring(seq_input()).write(b)); }
  std::vector<Report> reports_of(ReportKind kind) const {
    std::vector<Report> out;
    for (const Report& r : answers.reports)
      if (r.kind == kind) out.push_back(r);
    return out;
  }

  AnsweringReporter answers;
  CommandLog log;
};

TEST_F(RecordTest, NotesStillHeldAtTheStopAreClosedThere) {
  start_take(2);
  inject_at_tick(96, bytes({0x90, 60, 100}));
  inject_at_tick(96, bytes({0x90, 62, 90}));
  inject_at_tick(192, bytes({0x80, 60, 0}));
  inject_at_tick(240, bytes({0x90, 64, 80}));  // two note-ons of one note, no note-off
  inject_at_tick(288, bytes({0x80, 67, 0}));   // a note held since before the take...
  inject_at_tick(336, bytes({0x90, 64, 70}));
  inject_at_tick(384, bytes({0x90, 67, 60}));  // ...and then held again
  inject_at_tick(432, bytes({0x92, 60, 50}));
  play(1000);
  stop_take();
  ASSERT_EQ(answers.questions, std::vector<std::string>{"Save recording?"});
  EXPECT_FALSE(recording);
  EXPECT_EQ(rec_track, -1);
  const ticks_t end = curtime;
  ASSERT_GT(end, 432u);
  ASSERT_LE(end, 960u);
  const std::vector<EVENT> expected = {
      note_on(96, 60, 100), note_on(96, 62, 90), note_off_80(192, 60), note_on(240, 64, 80),
      note_off_80(288, 67), note_on(336, 64, 70), note_on(384, 67, 60), note_on(432, 60, 50, 2),
      // Closing note-offs, channel by channel and note by note.
      note_off(end, 62), note_off(end, 64), note_off(end, 64), note_off(end, 67), note_off(end, 60, 2),
      end_marker(1920)};
  EXPECT_EQ(track_events(2), expected);
  EXPECT_EQ(trkinfo[2].trkstatus, TRK_PLAY);
  EXPECT_TRUE(song_changed);
  EXPECT_EQ(log.finished, std::vector<int>{2});
}

TEST_F(RecordTest, ChannelFilterDropsItsChannelButNotSystemExclusive) {
  seqinfo.chan_filter[9] = 0;
  start_take(0);
  inject_at_tick(48, bytes({0x99, 36, 100}));
  inject_at_tick(48, bytes({0x90, 60, 100}));
  inject_at_tick(96, bytes({0xF0, 0x43, 0x10, 0x4C, 0xF7}));
  inject_at_tick(144, bytes({0x89, 36, 0}));
  inject_at_tick(192, bytes({0x80, 60, 0}));
  play(300);
  stop_take();
  const auto events = track_events(0);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], note_on(48, 60, 100));
  EXPECT_EQ(events[1].status, SYSEX);
  EXPECT_EQ(events[1].time, 96u);
  EXPECT_EQ(sysex_bytes(events[1].sysex_ref()), bytes({0x43, 0x10, 0x4C}));
  EXPECT_EQ(events[2], note_off_80(192, 60));
  EXPECT_EQ(events[3], end_marker(1920));
}

TEST_F(RecordTest, OverdubMergesAndReplaceDiscardsTheTracksEvents) {
  struct Case {
    int overdub;
    bool keeps_old;
  };
  for (const Case c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(testing::Message() << "overdub " << c.overdub);
    seqinfo.overdub = static_cast<std::uint16_t>(c.overdub);
    const std::uint16_t old_chain = sysex_create(bytes({1, 2}));
    load_track(1, {controller(0, 7, 90), sysex_event(0, old_chain), note_on(48, 72), note_off(96, 72)}, 1920);
    start_take(1);
    inject_at_tick(144, bytes({0x90, 60, 100}));
    inject_at_tick(240, bytes({0x80, 60, 0}));
    play(300);
    stop_take();
    std::vector<EVENT> expected;
    if (c.keeps_old) expected = {controller(0, 7, 90), sysex_event(0, old_chain), note_on(48, 72), note_off(96, 72)};
    for (const EVENT& e : {note_on(144, 60, 100), note_off_80(240, 60), end_marker(1920)}) expected.push_back(e);
    EXPECT_EQ(track_events(1), expected);
    // The replaced track's chain is freed with its event.
    EXPECT_EQ(sysex_blocks_in_use(), c.keeps_old ? 1u : 0u);
    clear_track(1);
  }
}

TEST_F(RecordTest, AnsweringNoKeepsTheTrackAndFreesTheTakesSysex) {
  answers.answer = IDNO;
  seqinfo.overdub = 0;
  const std::uint16_t old_chain = sysex_create(bytes({5, 6, 7}));
  load_track(3, {sysex_event(0, old_chain), note_on(48, 72), note_off(96, 72)}, 1920);
  trkinfo[3].trkstatus = TRK_MUTE;
  song_changed = false;
  const auto before = track_events(3);
  start_take(3);
  inject_at_tick(48, bytes({0x90, 60, 100}));
  std::vector<std::uint8_t> long_message{0xF0};
  for (std::uint8_t b : data_bytes(700)) long_message.push_back(b);
  long_message.push_back(0xF7);
  inject_at_tick(96, long_message);
  play(300);
  stop_take();
  EXPECT_EQ(answers.questions.size(), 1u);
  EXPECT_EQ(track_events(3), before);
  EXPECT_EQ(trkinfo[3].trkstatus, TRK_MUTE);
  EXPECT_FALSE(song_changed);
  EXPECT_EQ(sysex_blocks_in_use(), 1u) << "only the track's own chain is left";
  EXPECT_EQ(log.finished, std::vector<int>{3});
}

TEST_F(RecordTest, ALongSysexIsStoredWholeAndPlaysBackUnchanged) {
  std::vector<std::uint8_t> message{0xF0};
  for (std::uint8_t b : data_bytes(1200, 7)) message.push_back(b);
  message.push_back(0xF7);
  start_take(0);
  inject_at_tick(96, message);
  play(300);
  stop_take();
  const auto events = track_events(0);
  ASSERT_EQ(events.size(), 2u);
  ASSERT_EQ(events[0].status, SYSEX);
  EXPECT_EQ(events[0].time, 96u);
  // 1200 bytes: 512 + 512 + 176.
  std::vector<int> counts;
  for (const SYSEX_BLOCK* b = sysex_block(events[0].sysex_ref()); b; b = sysex_block(b->next))
    counts.push_back(b->count);
  EXPECT_EQ(counts, (std::vector<int>{512, 512, 176}));

  go_to_start();
  pump();
  backend->clear_sent();
  play_song(300);
  std::vector<std::vector<std::uint8_t>> sysex_heard;
  for (const Heard& h : heard())
    if (h.bytes[0] == SYSEX) sysex_heard.push_back(h.bytes);
  ASSERT_EQ(sysex_heard.size(), 1u);
  EXPECT_EQ(sysex_heard[0], message);
}

TEST_F(RecordTest, PauseAndResumeKeepOneTakeAskedAboutOnceAtTheEnd) {
  start_take(0);
  inject_at_tick(96, bytes({0x90, 60, 100}));
  play(200);  // the song stands at tick 192
  transport_key(TransportKey::Pause);
  pump();
  ASSERT_TRUE(paused);
  ASSERT_FALSE(running());
  backend->inject(0, bytes({0x90, 62, 100}));  // while paused: at the pause position
  play(1000);
  EXPECT_TRUE(answers.questions.empty());
  EXPECT_TRUE(recording);
  transport_key(TransportKey::Pause);
  pump();
  ASSERT_TRUE(running());
  // The song goes on from tick 192; 100 ms later it is at 288.
  backend->inject_at(0, bytes({0x90, 64, 100}), backend->clock().after(Nanos::from_ms(100)));
  play(300);
  stop_take();
  EXPECT_EQ(answers.questions.size(), 1u);
  std::vector<std::pair<ticks_t, int>> notes;
  for (const EVENT& e : track_events(0))
    if (e.is_note_on()) notes.emplace_back(e.time, e.note());
  EXPECT_EQ(notes, (std::vector<std::pair<ticks_t, int>>{{96, 60}, {192, 62}, {288, 64}}));
}

// Far more input than the driver can hold for a reader that comes every
// 5 ms: 5000 messages at once (more than the backend's queue to the timing
// thread holds), then 1000 a tick for 15 ticks (more than it owes the ring).
// What the take keeps and what was lost add up to what came, and the
// take's end says how many were lost, before the question.
TEST_F(RecordTest, InputTooFastToKeepIsCountedAndSaidAtTheTakesEnd) {
  start_take(0);
  int sent = 0;
  for (ticks_t tick = 48; tick < 64; ++tick)
    for (int i = 0; i < (tick == 48 ? 5000 : 1000); ++i, ++sent)
      // Note-offs, so that the take adds no closing note-offs of its own.
      inject_at_tick(tick, bytes({0x80 | (sent % 16), sent % 128, sent / 128 % 128}));
  play(1500);
  stop_take();
  const std::size_t kept = track_events(0).size() - 1;
  const std::uint64_t lost = lost_input_of_take();
  EXPECT_GT(lost, 0u);
  EXPECT_GT(kept, 0u);
  EXPECT_EQ(kept + lost, static_cast<std::uint64_t>(sent));
  const auto said = reports_of(ReportKind::Message);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].id, 0);
  EXPECT_EQ(said[0].text, std::to_string(lost) + " incoming messages were lost on input 1.");
  EXPECT_EQ(answers.questions, std::vector<std::string>{"Save recording?"});

  // The next take starts counting again.
  start_take(1);
  inject_at_tick(48, bytes({0x90, 60, 100}));
  play(100);
  stop_take();
  EXPECT_EQ(lost_input_of_take(), 0u);
  EXPECT_EQ(reports_of(ReportKind::Message).size(), 1u);
}

// A take paused when the backend goes away has no stop to come: it ends
// there and is kept, and the loss is said.
TEST_F(RecordTest, ALostBackendEndsAPausedTake) {
  start_take(0);
  inject_at_tick(96, bytes({0x90, 60, 100}));
  play(200);
  transport_key(TransportKey::Pause);
  pump();
  ASSERT_TRUE(paused);
  backend->lose("its server stopped");
  play(10);
  EXPECT_FALSE(recording);
  EXPECT_FALSE(paused);
  EXPECT_EQ(answers.questions, std::vector<std::string>{"Save recording?"});
  ASSERT_EQ(reports_of(ReportKind::Message).size(), 1u);
  EXPECT_EQ(reports_of(ReportKind::Message)[0].id, 112);
  std::vector<ticks_t> notes;
  for (const EVENT& e : track_events(0))
    if (e.is_note_on()) notes.push_back(e.time);
  EXPECT_EQ(notes, std::vector<ticks_t>{96});
}

TEST_F(RecordTest, PunchWindowReplacesOnlyWhatStartsInsideIt) {
  // Window [bar 5, bar 9): ticks 7680..15359, both ends included.
  seqinfo.punch_enabled = 1;
  seqinfo.punch_in = 7680;
  seqinfo.punch_out = 15359;
  load_track(0, {note_on(1920, 60), note_off(2400, 60),     // before: stays
                 note_on(9600, 62),                         // inside: goes, with the
                 note_on(17280, 64), note_off(17760, 64),   // after: stays
                 note_off(19200, 62)},                      // note-off beyond the window
             19200);
  start_take(0);
  for (const EVENT& e : {note_on(3840, 65), note_off(4320, 65),        // outside: dropped
                         note_on(11520, 67),                            // inside: kept, and its
                         note_on(15359, 69), note_off(15400, 69),       // at the window's end
                         note_off(16000, 67)})                          // note-off past it too
    append_recorded_event(&e);
  play(100);
  stop_take();
  EXPECT_EQ(track_events(0), (std::vector<EVENT>{note_on(1920, 60), note_off(2400, 60), note_on(11520, 67),
                                                 note_on(15359, 69), note_off(15400, 69), note_off(16000, 67),
                                                 note_on(17280, 64), note_off(17760, 64), end_marker(19200)}));

  // On an empty track too only the window is recorded.
  start_take(5);
  for (const EVENT& e : {note_on(3840, 65), note_off(4320, 65), note_on(11520, 67), note_off(12000, 67)})
    append_recorded_event(&e);
  stop_take();
  EXPECT_EQ(track_events(5), (std::vector<EVENT>{note_on(11520, 67), note_off(12000, 67), end_marker(13440)}));
}

TEST_F(RecordTest, ASysexWhoseDataStopEndsAfterASecondOrAtTheStop) {
  start_take(0);
  write_ring(entry(SYSEX, 96));
  write_ring(data_bytes(100));
  read_input();
  EXPECT_TRUE(sysex_mode) << "reading does not wait for the rest";
  play(500);
  write_ring(data_bytes(50, 100));
  read_input();
  play(900);
  EXPECT_TRUE(sysex_mode) << "0.9 s without data";
  play(200);
  EXPECT_FALSE(sysex_mode) << "1.1 s without data";
  // The rest of the ended message is passed over, its 0xF7 without a report.
  write_ring(data_bytes(20));
  write_ring(entry(0xF7, 0));
  write_ring(entry(0x90, 1500, {60, 100}));
  read_input();
  EXPECT_TRUE(reports_of(ReportKind::InternalError).empty());
  // A 0xF7 with no message before it is a fault.
  write_ring(entry(0xF7, 0));
  read_input();
  const auto errors = reports_of(ReportKind::InternalError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].module, "getdata");
  EXPECT_EQ(errors[0].line, 170);
  // A message open at the stop keeps what arrived.
  write_ring(entry(SYSEX, 1600));
  write_ring(data_bytes(10, 3));
  read_input();
  stop_take();
  const auto events = track_events(0);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].time, 96u);
  std::vector<std::uint8_t> first = data_bytes(100);
  for (std::uint8_t b : data_bytes(50, 100)) first.push_back(b);
  EXPECT_EQ(sysex_bytes(events[0].sysex_ref()), first);
  EXPECT_EQ(events[1], note_on(1500, 60, 100));
  EXPECT_EQ(events[2].time, 1600u);
  EXPECT_EQ(sysex_bytes(events[2].sysex_ref()), data_bytes(10, 3));
  EXPECT_EQ(events[3], note_off(events[3].time, 60));
}

TEST_F(RecordTest, InputGoesToTheActiveWindowWhileNotRecording) {
  backend->inject(0, bytes({0x90, 60, 100}));
  backend->inject(0, bytes({0x80, 60, 16}));
  backend->inject(0, bytes({0x90, 62, 0}));
  backend->inject(0, bytes({0xB0, 7, 100}));
  backend->inject(0, bytes({0xC0, 5}));
  backend->inject(0, bytes({0xE0, 0, 64}));
  backend->inject(0, bytes({0xF0, 1, 2, 0xF7}));
  backend->inject(0, bytes({0x91, 64, 1}));
  backend->advance(Nanos::from_ms(1));
  pump();
  EXPECT_EQ(log.commands, (std::vector<std::pair<int, int>>{{CMD_INPUT_NOTE_ON, 60 * 256 + 100},
                                                            {CMD_INPUT_NOTE_OFF, 60 * 256 + 16},
                                                            {CMD_INPUT_NOTE_OFF, 62 * 256},
                                                            {CMD_INPUT_CONTROLLER, 7},
                                                            {CMD_INPUT_PROGRAM, 5},
                                                            {CMD_INPUT_NOTE_ON, 64 * 256 + 1}}));
  for (int k = 0; k < MAXTRACKS; ++k) EXPECT_EQ(patinfo[k].num_events(), 1u);
}

TEST_F(RecordTest, MisuseIsRefusedAndReported) {
  trkinfo[0].selected = 1;
  trkinfo[1].selected = 1;
  transport_key(TransportKey::Record);
  pump();
  EXPECT_FALSE(recording);
  EXPECT_FALSE(running());
  ASSERT_FALSE(views.pressed.empty());
  EXPECT_EQ(views.pressed.back(), TransportButton::Stop);
  ASSERT_EQ(answers.reports.size(), 1u);
  EXPECT_EQ(answers.reports[0].id, MSG_ONE_TRACK_ONLY);

  finish_recording();
  append_recorded_event(nullptr);
  ASSERT_EQ(answers.reports.size(), 3u);
  EXPECT_EQ(answers.reports[1].kind, ReportKind::InternalError);
  EXPECT_EQ(answers.reports[1].line, 338);
  EXPECT_EQ(answers.reports[2].kind, ReportKind::Assertion);
  EXPECT_EQ(answers.reports[2].expression, "event != 0");
  EXPECT_EQ(answers.reports[2].line, 348);
}

TEST_F(RecordTest, TempoChangesWhileRecordingBecomeTempoPoints) {
  ASSERT_TRUE(own_tempo_map);
  install_song_events(&engine_song_events());
  seqinfo.record_tempo = 1;
  start_take(0);
  play(500);
  const ticks_t first = curtime;
  set_tempo(140);
  play(500);
  const ticks_t second = curtime;
  set_tempo(90);
  set_tempo(100);  // the later of two at one position holds
  inject_at_tick(48, bytes({0x90, 60, 100}));
  stop_take();
  std::vector<std::pair<ticks_t, int>> points;
  for (int i = 0; i < num_cond; ++i)
    if (conductor()[i].kind == COND_TEMPO) points.emplace_back(conductor()[i].time, conductor()[i].value);
  EXPECT_EQ(points, (std::vector<std::pair<ticks_t, int>>{{0, 120}, {first, 140}, {second, 100}}));
  install_song_events(nullptr);
}

// ---------------------------------------------------------------------------
// Takes larger than a track holds

// The take's events (notes, controllers) as one multiset, to be found again
// whole among the tracks.
using EventBag = std::multiset<std::tuple<std::uint8_t, ticks_t, std::uint8_t, std::uint8_t>>;
void bag_add(EventBag& bag, const EVENT& e) { bag.insert({e.status, e.time, e.data1, e.data2}); }

// Every note-off of the track ends a note-on before it in the same track,
// and every note-on is ended.
bool notes_pair_up(const std::vector<EVENT>& events) {
  std::map<int, int> open;
  for (const EVENT& e : events) {
    const int key = e.channel() * 128 + e.note();
    if (e.is_note_on()) ++open[key];
    else if (e.is_note_off() && open[key]-- == 0) return false;
  }
  return std::all_of(open.begin(), open.end(), [](const auto& n) { return n.second == 0; });
}

class LargeTakeTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    install_record_views(&aside);
  }
  // Keeps what it is handed, as the file it names would.
  struct Aside : CommandLog {
    std::string keep_take_aside(std::span<const TrackImage> tracks) override {
      kept.assign(tracks.begin(), tracks.end());
      return path;
    }
    std::vector<TrackImage> kept;
    std::string path = "/songs/SONG-take1.MID";
  };
  std::vector<std::string> notices() const {
    std::vector<std::string> out;
    for (const Report& r : reports_of(ReportKind::Message))
      if (r.id == 0) out.push_back(r.text);
    return out;
  }
  // Track `trk` as the take's settings: channel 3, port 1, patch 5, "Piano".
  static void name_the_track(int trk) {
    trkinfo[trk].chan = 3;
    trkinfo[trk].port = 1;
    trkinfo[trk].patch = 5;
    std::strcpy(trkinfo[trk].name, "Piano");
  }
  Aside aside;
};

// 70,000 notes played into a track that already holds 1,000 events: what
// does not fit goes on in the next free track, none lost, in time order,
// each note-off beside its note-on; the track's own events stay.
TEST_F(LargeTakeTest, WhatTheTrackCannotHoldGoesOnInTheNextFreeTrack) {
  seqinfo.overdub = 1;
  name_the_track(0);
  std::vector<EVENT> old;
  for (ticks_t i = 0; i < 500; ++i) {
    old.push_back(note_on(i * 4, 100));
    old.push_back(note_off(i * 4 + 2, 100));
  }
  old.push_back(end_marker(1920));
  patinfo[0].events = old;
  old.pop_back();
  std::strcpy(trkinfo[1].name, "Bass");  // named: not free, though empty

  start_take(0);
  // Groups of ten notes every 6 ticks (a tick is 3125/3 us at 120 bpm, so
  // these fall on whole microseconds): each group ends the notes of the one
  // before and starts ten others (two alternating sets, so that no note-off
  // directly meets a note-on of its own note).
  constexpr int kGroups = 7000, kNotes = 10;
  EventBag played;
  for (int g = 0; g <= kGroups; ++g) {
    const auto tick = static_cast<ticks_t>(6 * g);
    for (int n = 0; g > 0 && n < kNotes; ++n) {
      const int note = (g - 1) % 2 * 40 + 20 + n;
      inject_at_tick(tick, bytes({0x80, note, 0}));
      bag_add(played, note_off_80(tick, note));
    }
    for (int n = 0; g < kGroups && n < kNotes; ++n) {
      const int note = g % 2 * 40 + 20 + n;
      inject_at_tick(tick, bytes({0x90, note, 64 + n}));
      bag_add(played, note_on(tick, note, 64 + n));
    }
    backend->advance(Nanos{start_ns + std::int64_t{tick} * 3125000 / 3 + 1000 - backend->clock().ns});
    pump();
  }
  play(100);
  stop_take();
  ASSERT_EQ(played.size(), 140000u);

  EXPECT_EQ(notices(), std::vector<std::string>{"Take continued on track 3."});
  EXPECT_EQ(last_take_overflow().continued_on, std::vector<int>{2});
  EXPECT_EQ(reports_of(ReportKind::Message).size(), 1u) << "nothing said but the notice";
  const std::vector<EVENT> first = track_events(0), second = track_events(2);
  // Full but for a place a note-on and its note-off would not both fit.
  EXPECT_GE(first.size(), MAXEVENTS - 1);
  EXPECT_LE(first.size(), MAXEVENTS);
  EXPECT_EQ(track_events(1).size(), 1u);
  // Every event played is in one of the two tracks, besides the old ones.
  EventBag found, old_bag;
  for (const EVENT& e : old) bag_add(old_bag, e);
  for (const std::vector<EVENT>* t : {&first, &second})
    for (const EVENT& e : *t)
      if (!e.is_end()) bag_add(found, e);
  for (const auto& e : old_bag) {
    const auto at = found.find(e);
    ASSERT_NE(at, found.end()) << "an old event is gone";
    found.erase(at);
  }
  EXPECT_EQ(found, played);
  // In time order: the second track starts where the take left the first.
  ticks_t last_in_first = 0;
  for (const EVENT& e : first)
    if (e.is_note_on() && e.note() != 100) last_in_first = std::max<ticks_t>(last_in_first, e.time);
  for (const EVENT& e : second)
    if (e.is_note_on()) {
      ASSERT_GE(e.time, last_in_first);
    }
  EXPECT_TRUE(notes_pair_up(first));
  EXPECT_TRUE(notes_pair_up(second));
  // The record track's settings, the name marked as its second part.
  EXPECT_EQ(trkinfo[2].chan, 3);
  EXPECT_EQ(trkinfo[2].port, 1);
  EXPECT_EQ(trkinfo[2].patch, 5);
  EXPECT_STREQ(trkinfo[2].name, "Piano (2)");
  EXPECT_EQ(trkinfo[2].links[0], 3);
  EXPECT_EQ(trkinfo[2].trkstatus, TRK_PLAY);
}

// The rules of the record track hold for the part that stays in it: overdub
// keeps the track's events, replace drops them (and their chains), a punch
// keeps only the window's part of the take and the track outside it. The
// take spills over into as many free tracks as it needs, passing over a
// Link track and a track a Link track plays.
TEST_F(LargeTakeTest, EachRuleHoldsForTheRecordTrackAndTheRestGoesOn) {
  struct Case {
    const char* name;
    TakeMerge rule;
  };
  for (const Case c : {Case{"overdub", TakeMerge::Overdub}, Case{"replace", TakeMerge::Replace},
                       Case{"punch", TakeMerge::Punch}}) {
    SCOPED_TRACE(c.name);
    for (int k = 0; k < MAXTRACKS; ++k) {
      clear_track(k);
      track_defaults(k);
    }
    answers.reports.clear();
    seqinfo.overdub = c.rule == TakeMerge::Overdub;
    seqinfo.punch_enabled = c.rule == TakeMerge::Punch;
    seqinfo.punch_in = 1000;
    seqinfo.punch_out = 999999;
    const std::uint16_t chain = sysex_create(bytes({1, 2, 3}));
    load_track(10, {sysex_event(0, chain), note_on(500, 60), note_off(600, 60), note_on(2000, 62),
                    note_off(2100, 62)},
               1920);
    trkinfo[12].mode = MODE_LINK;  // a Link track, empty as it is...
    trkinfo[12].links[0] = 14;      // ...and the track it plays
    trkinfo[12].links[1] = 0;
    start_take(10);
    // 350,000 controllers, the first 50,000 before the window: three
    // tracks' worth under every rule.
    EventBag inside;
    for (ticks_t t = 0; t < 350000; ++t) {
      const EVENT e = controller(t < 50000 ? t / 100 : t * 2, 1, static_cast<int>(t % 128));
      append_recorded_event(&e);
      if (c.rule != TakeMerge::Punch || e.time >= 1000) bag_add(inside, e);
    }
    stop_take();
    const std::vector<int> spilled = last_take_overflow().continued_on;
    EXPECT_EQ(spilled, (std::vector<int>{11, 14}));
    EXPECT_EQ(patinfo[12].num_events() + patinfo[13].num_events(), 2u);
    EventBag found, kept_old;
    for (int k : {10, 11, 14})
      for (const EVENT& e : track_events(k)) {
        if (e.is_end()) continue;
        if (e.is_controller()) bag_add(found, e);
        else bag_add(kept_old, e);
      }
    EXPECT_EQ(found, inside);
    for (int k : spilled) EXPECT_LE(patinfo[k].num_events(), MAXEVENTS);
    EventBag expected_old;
    if (c.rule == TakeMerge::Overdub) {
      for (const EVENT& e : {sysex_event(0, chain), note_on(500, 60), note_off(600, 60), note_on(2000, 62),
                             note_off(2100, 62)})
        bag_add(expected_old, e);
    } else if (c.rule == TakeMerge::Punch) {
      for (const EVENT& e : {sysex_event(0, chain), note_on(500, 60), note_off(600, 60)}) bag_add(expected_old, e);
    }
    EXPECT_EQ(kept_old, expected_old);
    EXPECT_EQ(sysex_blocks_in_use(), c.rule == TakeMerge::Replace ? 0u : 1u);
  }
}

// With no track free after the record track, the song stays as it was and
// the whole take is handed over in parts a track can hold, named in the
// message.
TEST_F(LargeTakeTest, WithNoFreeTrackTheWholeTakeIsKeptAside) {
  seqinfo.overdub = 1;
  name_the_track(62);
  load_track(62, {note_on(0, 60), note_off(10, 60)}, 1920);
  const std::vector<EVENT> before = track_events(62);
  std::strcpy(trkinfo[63].name, "Strings");
  start_take(62);
  EventBag played;
  for (ticks_t t = 0; t < 130000; ++t) {
    const EVENT e = t % 2 ? note_off(t, 40 + static_cast<int>(t / 2 % 40)) : note_on(t, 40 + static_cast<int>(t / 2 % 40));
    append_recorded_event(&e);
    bag_add(played, e);
  }
  stop_take();
  EXPECT_EQ(track_events(62), before);
  EXPECT_EQ(last_take_overflow().kept_aside, aside.path);
  EXPECT_EQ(notices(), std::vector<std::string>{"The take did not fit the song. It was saved as " + aside.path + "."});
  ASSERT_EQ(aside.kept.size(), 2u);
  EventBag found;
  for (const TrackImage& t : aside.kept) {
    EXPECT_LE(t.events.size(), MAXEVENTS);
    EXPECT_TRUE(t.events.back().is_end());
    EXPECT_TRUE(notes_pair_up(t.events));
    for (const EVENT& e : t.events)
      if (!e.is_end()) bag_add(found, e);
  }
  EXPECT_EQ(found, played);
  EXPECT_STREQ(aside.kept[0].settings.name, "Piano");
  EXPECT_STREQ(aside.kept[1].settings.name, "Piano (2)");
  EXPECT_EQ(aside.kept[1].settings.chan, 3);

  // Where no file can be written either, the message says that it is gone.
  aside.path.clear();
  answers.reports.clear();
  start_take(62);
  for (ticks_t t = 0; t < 130000; ++t) {
    const EVENT e = controller(t, 1, 1);
    append_recorded_event(&e);
  }
  stop_take();
  EXPECT_TRUE(last_take_overflow().lost);
  EXPECT_EQ(notices(), std::vector<std::string>{"The take did not fit the song and could not be saved."});
  EXPECT_EQ(track_events(62), before);
}

}  // namespace
}  // namespace test
}  // namespace orv

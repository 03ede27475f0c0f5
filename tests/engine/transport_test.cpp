// The transport on the virtual backend: the sends before playback, the
// stop time, the keys, the notification handlers, the rebuild timer, MIDI
// thru, note previews and tempo ramps.
#include <gtest/gtest.h>

#include <functional>

#include "engine/getdata.h"
#include "song/conduct.h"
#include "tests/engine/engine_fixture.h"

namespace orv::test {
namespace {

using portdrv::Nanos;

// A message without its time, so that a whole run of sends can be checked for output, bytes and
// order with one comparison.
struct Sent {
  int output;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const Sent&, const Sent&) = default;
};

std::vector<Sent> outputs_of(const std::vector<Heard>& heard) {
  std::vector<Sent> out;
  for (const Heard& h : heard) out.push_back({h.output, h.bytes});
  return out;
}

class TransportTest : public EngineTest {};

TEST_F(TransportTest, SettingsAndChaseGoOutBeforePlaybackInTheirOrder) {
  seqinfo.zero_controllers = seqinfo.send_program = seqinfo.send_volume = 1;
  seqinfo.send_pan = seqinfo.chase_controllers = 1;
  // Track 1: its own channel 1 on port 1 with every setting.
  load_track(0, {controller(0, 7, 90), make_event(0xC0, 100, 9), note_on(500, 60), note_off(600, 60),
                 controller(2000, 10, 5)},
             3840);
  trkinfo[0].chan = 1;
  // Port 1 is the second output: what belongs to this track is expected as output 1 below, while
  // track 2, whose port is not set here, goes to output 0.
  trkinfo[0].port = 1;
  trkinfo[0].patch = 5;
  trkinfo[0].bank = 3;
  trkinfo[0].vol = 101;
  trkinfo[0].pan = 20;
  // Track 2: each event on its own channel, so only chased.
  load_track(1, {controller(0, 1, 50, 4)}, 1920);
  // Set to show that it is not sent: the expected list holds no program change for this track,
  // just its chased controller.
  trkinfo[1].patch = 7;
  // The chase stops here, so track 1's controller at tick 2000 must not appear, and its notes at
  // 500 and 600 are not chased at all.
  curtime = 960;
  mark_dirty();
  mark_start();
  prepare();
  backend->advance(Nanos::from_ms(1));

  std::vector<Sent> expected;
  // The zero set covers each of the 16 channels of both outputs, used by a track or not: 2 x 16 x
  // 6 = 192 messages before the first track setting. The pitch bend data 0, 64 is the centre, 64 x
  // 128 = 8192.
  for (int out = 0; out < 2; ++out)
    for (int ch = 0; ch < 16; ++ch)
      for (const auto& m : {bytes({0xB0 | ch, 121, 0}), bytes({0xB0 | ch, 1, 0}), bytes({0xE0 | ch, 0, 64}),
                            bytes({0xB0 | ch, 8, 64}), bytes({0xB0 | ch, 10, 64}), bytes({0xB0 | ch, 7, 127})})
        expected.push_back({out, m});
  // Patch, bank and volume are kept one higher than the byte sent (5 goes out as 4, 3 as 2, 101 as
  // 100), while pan 20 goes out as 20.
  expected.push_back({1, bytes({0xC0, 4})});       // patch 5
  expected.push_back({1, bytes({0xB0, 0, 2})});    // bank 3
  expected.push_back({1, bytes({0xB0, 7, 100})});  // vol 101
  expected.push_back({1, bytes({0xB0, 10, 20})});  // pan
  // The chase has to follow the settings: the channel must end with the volume 90 and the program
  // 9 that the track's events had reached by tick 960, not with the settings' 100 and 4.
  expected.push_back({1, bytes({0xB0, 7, 90})});   // chase, up to tick 960 only
  expected.push_back({1, bytes({0xC0, 9})});
  expected.push_back({0, bytes({0xB4, 1, 50})});
  EXPECT_EQ(outputs_of(heard()), expected);
}

TEST_F(TransportTest, ChaseOfALoopLeavesTheStateOfTheWholeWalk) {
  seqinfo.chase_controllers = 1;
  load_track(0, {controller(0, 7, 10), controller(100, 7, 20)}, 480);
  trkinfo[0].mode = MODE_LOOP;
  // 48050 = 100 x 480 + 50, so the position lies between the repetition's events at 0 and 100. The
  // value 20 left by the repetition before has already been replaced by 10.
  curtime = 480 * 100 + 50;  // in the 101st repetition, before its second value
  mark_dirty();
  mark_start();
  prepare();
  backend->advance(Nanos::from_ms(1));
  const auto got = outputs_of(heard());
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), (Sent{0, bytes({0xB0, 7, 10})}));
  // Walking through every repetition would send 100 x 2 + 1 = 201 messages. The bound leaves room
  // for one whole repetition and the first event of the current one.
  EXPECT_LE(got.size(), 3u) << "whole repetitions before the last are skipped";
}

TEST_F(TransportTest, StopsAtTheFirstPositionAtOrPastTheStopTime) {
  load_track(0, {note_on(0, 60), note_on(480, 61), note_on(960, 62), note_on(1440, 63)}, 1920);
  seqinfo.stop_enabled = 1;
  seqinfo.stop_time = 960;
  // Plays for twice the time to the stop, 2000 ms against 1000 ms, so the transport must have
  // stopped by itself.
  play_song(ms_at_120(1920));
  EXPECT_FALSE(running());
  // p shows Play pressed; the stop shows Stop.
  EXPECT_EQ(views.pressed, (std::vector<TransportButton>{TransportButton::Play, TransportButton::Stop}));
  const auto notes = notes_heard();
  ASSERT_GE(notes.size(), 2u);
  EXPECT_EQ(notes[1].second, 61);
  // A note exactly at the stop time may sound or not, but the one at tick 1440, due at 1500 ms,
  // must not.
  for (const auto& [ms, note] : notes) EXPECT_LE(ms, ms_at_120(960) + 0.01) << note;
  EXPECT_GE(curtime, 940u);
  EXPECT_LT(curtime, 960u);
}

TEST_F(TransportTest, PlayWhileRunningStops) {
  // 7680 ticks last 8 seconds at 120 bpm, so after 100 ms the stop can come from the second key
  // press alone and not from the song's end.
  load_track(0, {note_on(0, 60)}, 7680);
  transport_key(*transport_key_for_char('p'));
  play(100);
  ASSERT_TRUE(running());
  transport_key(*transport_key_for_function(2));
  pump();
  EXPECT_FALSE(running());
}

TEST_F(TransportTest, KeysMapToTheirActions) {
  EXPECT_EQ(transport_key_for_char('P'), TransportKey::Play);
  EXPECT_EQ(transport_key_for_char('w'), TransportKey::Rewind);
  EXPECT_EQ(transport_key_for_char(' '), TransportKey::Pause);
  EXPECT_EQ(transport_key_for_char('x'), std::nullopt);
  // Control characters, those below the space, are not transport keys.
  EXPECT_EQ(transport_key_for_char(0x10), std::nullopt);
  EXPECT_EQ(transport_key_for_function(3), TransportKey::Record);
  EXPECT_EQ(transport_key_for_function(6), TransportKey::FastForward);
  EXPECT_EQ(transport_key_for_function(7), std::nullopt);
}

TEST_F(TransportTest, ABurstOfEditsRebuildsOnceEightTicksAfterTheLast) {
  mark_dirty();
  for (int tick = 1; tick <= 20; ++tick) {
    // The edit comes before the timer call of the same pass, so that call is the first of the
    // eight: 6 to 13. Were the count not restarted by each edit, the rebuild would come with tick
    // 8. The passes after 13 show that it is not repeated.
    if (tick == 3 || tick == 6) mark_dirty();
    timer_tick();
    pump();
    // The last edit came before tick 6, so the rebuild comes with tick 13.
    EXPECT_EQ(views.rebuilt, tick < 13 ? 0 : 1) << "tick " << tick;
  }
  EXPECT_FALSE(play_dirty);
}

TEST_F(TransportTest, TimerLeavesARunningTransportAlone) {
  load_track(0, {note_on(0, 60)}, 7680);
  play_song(50);
  mark_dirty();
  // Ten ticks are more than the eight after which a stopped transport would rebuild.
  for (int tick = 0; tick < 10; ++tick) timer_tick();
  pump();
  EXPECT_TRUE(running());
}

TEST_F(TransportTest, ItsOwnClickAndLeadInSettingsDoNotBecomeTheUsersChoice) {
  load_track(0, {note_on(0, 60)}, 7680);
  // The two click settings differ on purpose. Starting playback switches the driver's click on,
  // and if the driver's report of that were taken for a user's change, click_record would become 1
  // as well.
  seqinfo.click_play = 1;
  seqinfo.click_record = 0;
  seqinfo.leadin_play = 0;
  play_song(50);
  EXPECT_EQ(driver->get_parameter(PARAM_CLICK), 1);
  EXPECT_EQ(seqinfo.click_record, 0);
  // A change the driver reports later is taken for both.
  driver->set_parameter(PARAM_CLICK, 0);
  pump();
  EXPECT_EQ(seqinfo.click_play, 0);
  EXPECT_EQ(seqinfo.click_record, 0);
}

TEST_F(TransportTest, ParameterNotificationsUpdateTheSong) {
  // The echo notifications carry no track number; their channel and port go to the current track,
  // which is why the cases read trkinfo[4].
  select_only_track(4);
  struct Case {
    int number;
    std::intptr_t value;
    // A function rather than a value, so that the field is read after the notification is handled
    // and not when the table is built.
    std::function<int()> read;
    int expected;
  };
  // The echo value sits above the low 16 bits. Channel 4 counted from 0 becomes track channel 5,
  // and 255 becomes 0, a track without a channel of its own. The cases run in order on one song,
  // so that 0 replaces the 5 set just before.
  const Case cases[] = {
      {PARAM_TEMPO, 90, [] { return int{seqinfo.tempo}; }, 90},
      {PARAM_BEATS_PER_BAR, 3, [] { return int{seqinfo.meter_num}; }, 3},
      {PARAM_BEAT_LENGTH, 240, [] { return int{seqinfo.meter_den}; }, 8},  // 1920 / 240
      {PARAM_LEADIN_BEATS, 2, [] { return int{seqinfo.leadin_beats}; }, 2},
      {portdrv::CHANGE_ECHO_CHANNEL, 4 << 16, [] { return int{trkinfo[4].chan}; }, 5},
      {portdrv::CHANGE_ECHO_CHANNEL, 255 << 16, [] { return int{trkinfo[4].chan}; }, 0},
      {portdrv::CHANGE_ECHO_PORT, 1 << 16, [] { return int{trkinfo[4].port}; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_TRUE(handle_notification(portdrv::NOTIFY_PARAMETER, static_cast<std::uintptr_t>(c.number), c.value));
    EXPECT_EQ(c.read(), c.expected);
  }
  // One update for each of the three echo cases, none for the four song parameters.
  EXPECT_EQ(views.track_sheet, 3);
}

TEST_F(TransportTest, RewindGoesToTheStartTimeWithItsSettingsAndChase) {
  // One value on either side of the start time 1920: the chase must give 33 and not reach the 44
  // at tick 3000.
  load_track(0, {controller(960, 7, 33), controller(3000, 7, 44)}, 3840);
  trkinfo[0].chan = 2;
  seqinfo.start_enabled = 1;
  seqinfo.start_time = 1920;
  mark_start();
  transport_key(TransportKey::Rewind);
  backend->advance(Nanos::from_ms(1));
  pump();
  EXPECT_EQ(curtime, 1920u);
  const auto got = outputs_of(heard());
  // Sent whatever the options say: the zero set on both outputs, the pan,
  // then the chase.
  ASSERT_EQ(got.size(), 2u * 16 * 6 + 2);
  EXPECT_EQ(got[2 * 16 * 6], (Sent{0, bytes({0xB1, 10, 64})}));
  EXPECT_EQ(got.back(), (Sent{0, bytes({0xB1, 7, 33})}));
  EXPECT_EQ(views.rebuilt, 1) << "the driver's located notification prepared";
  EXPECT_FALSE(play_dirty);

  // start_time still holds 1920, but with the option off the rewind goes to 0.
  seqinfo.start_enabled = 0;
  transport_key(TransportKey::Rewind);
  pump();
  EXPECT_EQ(curtime, 0u);
  EXPECT_TRUE(play_dirty);
}

// The take is set up by hand through recording and rec_track, and the hook counts how often the
// transport ends it. Pausing stops the driver too, so the transport has to tell a pause from the
// end of the take.
TEST_F(TransportTest, SpacePausesAndResumesATakeThatEndsOnce) {
  struct Hooks : RecordHooks {
    void finish_recording() override { ++finished; }
    int finished = 0;
  } hooks;
  install_record_hooks(&hooks);
  load_track(0, {note_on(0, 60)}, 7680);
  recording = true;
  rec_track = 3;
  ASSERT_TRUE(start_playback());
  play(50);
  transport_key(TransportKey::Pause);
  pump();
  EXPECT_TRUE(paused);
  EXPECT_FALSE(running());
  transport_key(TransportKey::Play);  // ignored while recording
  EXPECT_FALSE(running());
  transport_key(TransportKey::Pause);
  pump();
  EXPECT_FALSE(paused);
  EXPECT_TRUE(running());
  transport_key(TransportKey::Pause);
  pump();
  // The driver is already standing still here, yet the take must still be ended. The count of 1
  // below also shows that neither pause ended it.
  transport_key(TransportKey::Stop);  // from the pause
  pump();
  EXPECT_FALSE(paused);
  EXPECT_FALSE(running());
  EXPECT_EQ(hooks.finished, 1);
  install_record_hooks(nullptr);
}

// The backend goes away while the song plays (its server stopped): the
// transport stops, message 112 says why and what plays now, and the next
// Play finds the backend again.
TEST_F(TransportTest, ALostBackendStopsTheTransportSaysWhyAndPlayTakesItBack) {
  load_track(0, {note_on(0, 60), note_off(240, 60), note_on(480, 62), note_off(720, 62), note_on(1920, 64),
                 note_off(2160, 64)},
             7680);
  // 300 ms is tick 288, in the gap between the note-off at 240 and the note-on at 480, so no note
  // is sounding when the backend goes.
  play_song(300);
  backend->lose("its server stopped");
  play(10);
  EXPECT_FALSE(running());
  ASSERT_FALSE(views.pressed.empty());
  EXPECT_EQ(views.pressed.back(), TransportButton::Stop);
  EXPECT_EQ(driver->backend_name(), "null");
  // A reference to the reporter's own list, so the last check of the test also sees reports made
  // after the restart.
  const auto& reports = recorded_reports().reports;
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].id, 112);
  EXPECT_EQ(reports[0].text, "virtual: its server stopped\nMIDI plays through null (No MIDI (silence)): nothing is heard.");

  // Its server is back: Play plays on it again, from where it stopped.
  const ticks_t stopped_at = curtime;
  ASSERT_GT(stopped_at, 0u);
  mark_start();
  transport_key(TransportKey::Play);
  EXPECT_EQ(driver->backend_name(), "virtual");
  EXPECT_TRUE(running());
  // 600 ms are 576 ticks at 120 bpm, enough to get from about tick 288 past the note at 480.
  play(600);
  EXPECT_FALSE(notes_heard().empty());
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(TransportTest, PreviewSoundsForItsTimerAndEndsTheOneBefore) {
  struct Timer : PreviewTimer {
    void start(int ms) override { started.push_back(ms); }
    void stop() override { ++stops; }
    std::vector<int> started;
    int stops = 0;
  } timer;
  install_preview_timer(&timer);
  trkinfo[2].chan = 3;
  preview_note(2, note_on(0, 60, 100), 1);
  // The first note's timer has not fired yet, so this preview has to end note 60 itself before it
  // starts note 64.
  preview_note(2, note_on(0, 64, 90), 1);
  note_timer_fired();
  note_timer_fired();  // nothing left to end
  backend->advance(Nanos::from_ms(1));
  EXPECT_EQ(timer.started, (std::vector<int>{500, 500}));
  EXPECT_EQ(timer.stops, 2);
  // Channel 3 gives status 0x92, and a preview is ended by a note-on with velocity 0 on the same
  // output and channel.
  EXPECT_EQ(outputs_of(heard()), (std::vector<Sent>{{1, bytes({0x92, 60, 100})},
                                                    {1, bytes({0x92, 60, 0})},
                                                    {1, bytes({0x92, 64, 90})},
                                                    {1, bytes({0x92, 64, 0})}}));
  install_preview_timer(nullptr);
}

TEST_F(TransportTest, InputIsEchoedOnTheCurrentTracksChannelAndPort) {
  driver->set_parameter(PARAM_ECHO, 1);
  select_only_track(6);
  trkinfo[6].chan = 4;
  trkinfo[6].port = 1;
  // Channel and port were changed after the track was selected, so the echo has to be routed
  // again.
  route_echo();
  pump();
  // The channel makes a round trip, counted from 1 in the track and from 0 in the notification; a
  // slip in either conversion would change the 4 here.
  EXPECT_EQ(trkinfo[6].chan, 4) << "the driver's echo notification agrees";
  mark_start();
  backend->inject(0, bytes({0x90, 60, 100}));
  backend->advance(Nanos::from_ms(1));
  EXPECT_EQ(outputs_of(heard()), (std::vector<Sent>{{1, bytes({0x93, 60, 100})}}));
}

TEST_F(TransportTest, TempoRampShortensTheTimeBetweenEvents) {
  // 120 bpm at 0 rising to 240 at bar 3 (tick 3840), one note a beat.
  ASSERT_TRUE(conductor_insert(3840, COND_TEMPO, 240));
  ASSERT_TRUE(recompute_intermediate_tempos());
  constexpr int kBeats = 11;
  auto& ev = patinfo[0].events;
  // An empty track already holds its end marker, which would otherwise stand before the notes.
  ev.clear();
  for (int beat = 0; beat < kBeats; ++beat) {
    ev.push_back(note_on(static_cast<ticks_t>(480 * beat), 60));
    ev.push_back(note_off(static_cast<ticks_t>(480 * beat + 100), 60));
  }
  ev.push_back(end_marker(480 * kBeats));
  // Even at 120 bpm throughout the ramp the last note, beat 10, would come at 8 x 500 + 2 x 250 =
  // 4500 ms, so 5000 ms are enough for all eleven.
  play_song(5000);
  const auto notes = notes_heard();
  ASSERT_EQ(notes.size(), static_cast<std::size_t>(kBeats));
  auto beat_ms = [&](std::size_t i) { return notes[i].first - notes[i - 1].first; };
  // Every beat of the ramp is shorter than the one before; from bar 3 on a
  // beat lasts 60000 / 240 = 250 ms.
  for (std::size_t i = 2; i <= 8; ++i) EXPECT_LT(beat_ms(i), beat_ms(i - 1)) << i;
  EXPECT_GT(beat_ms(8), 250.0);
  EXPECT_NEAR(beat_ms(9), 250.0, 0.01);
  EXPECT_NEAR(beat_ms(10), 250.0, 0.01);
  EXPECT_LT(notes[8].first, 8 * 500.0);
  // Each message left exactly when it was due, so the intervals measured above are those of the
  // tempo map and not of late feeding.
  for (const auto& s : backend->sent()) EXPECT_EQ(s.ideal, s.actual) << "fed too late";
}

// After playing into a tempo ramp, every locate (rewind, Goto, a click in
// a view) shows the tempo and meter in force where the song now stands.
TEST_F(TransportTest, ALocateShowsTheTempoAndMeterAtTheNewPosition) {
  // 112 bpm at 0 rising to 132 at bar 3 (tick 3840); 3/4 from bar 2.
  ASSERT_TRUE(set_start_tempo(112));
  ASSERT_TRUE(conductor_insert(3840, COND_TEMPO, 132));
  ASSERT_TRUE(recompute_intermediate_tempos());
  ASSERT_EQ(meter_map_insert(2, 3, 4), 1);
  load_track(0, {note_on(0, 60), note_off(100, 60)}, 5760);
  // Twelve beats at the slowest tempo, 112 bpm, take about 6430 ms, so the song ends by itself and
  // leaves the final tempo and meter showing. The locate to 0 then has to bring the earlier ones
  // back.
  play_song(8000);
  EXPECT_FALSE(running());
  EXPECT_EQ(seqinfo.tempo, 132);
  EXPECT_EQ(seqinfo.meter_num, 3);

  struct Case {
    ticks_t at;
    int tempo, meter_num;
  };
  // Halfway up the ramp (tick 1920): 112 + 20 x 1920 / 3840 = 122.
  const Case cases[] = {{0, 112, 4}, {1920, 122, 3}, {4000, 132, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    driver->locate(c.at);
    backend->advance(Nanos::from_ms(1));
    pump();
    EXPECT_EQ(curtime, c.at);
    EXPECT_EQ(seqinfo.tempo, c.tempo);
    EXPECT_EQ(seqinfo.meter_num, c.meter_num);
  }
}

TEST_F(TransportTest, DriverStartingOnItsOwnFromTheStartRebuildsAtZero) {
  curtime = 960;
  // Handed straight to the handler, without a transport key or a running driver. The old position
  // 960 must give way to 0 before playback is prepared.
  EXPECT_TRUE(handle_notification(portdrv::NOTIFY_PLAYING, 1, 0));
  EXPECT_EQ(curtime, 0u);
  EXPECT_EQ(views.rebuilt, 1);
  EXPECT_EQ(views.pressed.back(), TransportButton::Play);
}

TEST_F(TransportTest, SongResetPreparesFromZeroAndResetsTheDriver) {
  // Connects the song code to the engine, so that song_reset reaches the transport and the driver.
  install_song_events(&engine_song_events());
  load_track(0, {note_on(0, 60)}, 1920);
  curtime = 960;
  song_reset();
  pump();
  EXPECT_EQ(curtime, 0u);
  EXPECT_GE(views.rebuilt, 1);
  // What is left is the end marker; the loaded note is gone.
  EXPECT_EQ(patinfo[0].num_events(), 1u);
  install_song_events(nullptr);
}

}  // namespace
}  // namespace orv::test

/*
 * Turns transport keys into driver commands, and the driver's notifications into changes of the
 * song state and the windows. Keys enter through transport_key and notifications through
 * handle_notification; a stop or locate is only asked for by the key code, and on_stopped or
 * on_located does the rest when the driver reports it. The two sides share curtime, paused,
 * recording and play_dirty. mark_dirty notes that the prepared event stream no longer fits the
 * song, and prepare rebuilds it, so whatever moves the position or changes the song must mark
 * before it prepares.
 */
#include "engine/transport.h"

#include <chrono>
#include <thread>

#include "engine/getdata.h"
#include "engine/port.h"
#include "engine/record.h"
#include "song/storage.h"
#include "song/timebase.h"

namespace orv {

// While false, input, stop, idle and parameter notifications are dropped; the other notifications
// are still handled.
bool program_ready = false;

namespace {

using portdrv::NOTIFY_BACKEND_LOST;
using portdrv::NOTIFY_BEAT;
using portdrv::NOTIFY_IDLE;
using portdrv::NOTIFY_INPUT;
using portdrv::NOTIFY_INPUT_LOST;
using portdrv::NOTIFY_LOCATED;
using portdrv::NOTIFY_PARAMETER;
using portdrv::NOTIFY_PLAYING;
using portdrv::NOTIFY_POSITION;
using portdrv::NOTIFY_STOPPED;
using portdrv::NOTIFY_TEMPO_MAP_TAKEN;

// These three pointers are borrowed: nothing here deletes them, so an installed object must
// outlive its use or be replaced by null first.
TransportViews* installed_views = nullptr;
RecordHooks* installed_hooks = nullptr;
PreviewTimer* preview_timer = nullptr;

// Counted from the last mark_dirty(), which restarts the count, so a run of quick edits leads to
// one rebuild after it ends.
inline constexpr int kDirtyTicksToRebuild = 8;
inline constexpr int kPreviewMilliseconds = 500;
// How long start waits for the settings to leave the immediate ring.
inline constexpr auto kImmediateDrainLimit = std::chrono::milliseconds(500);

// Set by start_playback just before its own locate, so that on_located does not treat that
// notification as a move and rebuild the stream a second time.
bool ignore_next_locate = false;
// True while on_position works; a position that arrives from inside one of its redraws returns at
// once.
bool in_position = false;
// Notifications our own click and lead-in settings will cause.
int click_skip = 0;
int leadin_skip = 0;
// Ticks in a beat, read from the driver at each start_playback and used by on_beat to number the
// beats.
std::int32_t beat_length = 480;

// The one preview note that may be sounding. Status and port are kept as they were sent, so the
// note is ended on the same channel and port even if the track's settings have changed since.
struct Preview {
  bool sounding = false;
  std::uint8_t status = 0;
  std::uint8_t note = 0;
  std::uint8_t port = 0;
};
Preview preview;

// Keeps a value within the seven bits of a MIDI data byte. It wraps and does not clamp: 200
// becomes 72.
std::uint8_t byte(int v) { return static_cast<std::uint8_t>(v & 0x7F); }

// Asks the driver directly; callers check port_is_open() first.
std::int32_t parameter(int number) { return port_driver().get_parameter(number); }

// Sets a click or lead-in parameter; a real change will come back as a
// notification that must not be taken for the user's choice.
void set_skipped(int number, std::int32_t value, int& skip) {
  // Setting an equal value is no change, so no notification would use up the count, and the user's
  // next real choice would be swallowed instead.
  if (parameter(number) == value) return;
  port_driver().set_parameter(number, value);
  ++skip;
}

enum class ClickFor { Playback, Recording };

void set_click_and_leadin(ClickFor use) {
  const bool rec = use == ClickFor::Recording;
  set_skipped(PARAM_CLICK, rec ? seqinfo.click_record : seqinfo.click_play, click_skip);
  set_skipped(PARAM_LEADIN, rec ? seqinfo.leadin_record : seqinfo.leadin_play, leadin_skip);
  // Needs no skip count: its notification only writes the same number back into
  // seqinfo.leadin_beats.
  port_driver().set_parameter(PARAM_LEADIN_BEATS, seqinfo.leadin_beats);
}

bool fast_forwarding() { return parameter(PARAM_SPEED) > portdrv::SPEED_NORMAL; }

// Polls on the calling thread and gives up at the limit, so a ring that never drains delays a
// start but cannot block it.
void wait_for_immediate_ring() {
  const portdrv::Ring ring(imm_output());
  const auto limit = std::chrono::steady_clock::now() + kImmediateDrainLimit;
  while (ring.readable() != 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
}

// Brings all 16 channels of every output to a neutral state, which is not zero throughout: balance
// and pan go to their centre of 64 and volume to 127. Controller 121 (reset all controllers) goes
// first, so that it cannot undo the values after it. That is 96 messages for each output.
void zero_controllers() {
  const std::int32_t outputs = parameter(PARAM_OUTPUTS);
  for (int out = 0; out < outputs; ++out) {
    const auto port = static_cast<std::uint8_t>(out);
    for (int ch = 0; ch < 16; ++ch) {
      const auto cc = static_cast<std::uint8_t>(0xB0 | ch);
      send_now(cc, 121, 0, port);
      send_now(cc, 1, 0, port);
      // Pitch bend centre: the low seven bits come first, so 0 and 64 make 64 x 128 = 8192.
      send_now(static_cast<std::uint8_t>(0xE0 | ch), 0, 64, port);
      send_now(cc, 8, 64, port);
      send_now(cc, 10, 64, port);
      send_now(cc, 7, 127, port);
    }
  }
}

// Sends `send(track, channel, port)` for every playing track that has a
// channel of its own.
template <typename Send>
void for_tracks_with_channel(Send send) {
  // Runs in track order, so when two playing tracks share a channel and port, the later track's
  // setting is the one that stays.
  for (int k = 0; k < MAXTRACKS; ++k) {
    const TRKINFO& t = trkinfo[k];
    const int ch = track_channel(k);
    if (t.trkstatus != TRK_PLAY || ch < 0) continue;
    send(t, static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(t.port));
  }
}

void play_key();
void stop_key();
void rewind_key();

void record_key() {
  // A paused take is still open, so the key must not begin another one over it.
  if (paused) return;
  if (is_running()) {
    // During a take the key ends it; during plain playback it does nothing.
    if (recording) stop_key();
    return;
  }
  if (!port_is_open()) return;
  transport_views().show_pressed(TransportButton::Record);
  set_click_and_leadin(ClickFor::Recording);
  record_hooks().start_recording();
}

void play_key() {
  if (recording || disable_playback || !port_is_open()) return;
  // In fast forward the key goes back to normal speed rather than stopping.
  if (fast_forwarding()) {
    if (is_running()) port_driver().normal_speed();
    return;
  }
  if (is_running()) {
    stop_key();
    return;
  }
  // Set before the start, so that the driver begins with the playback lead-in and not the one left
  // from recording.
  set_click_and_leadin(ClickFor::Playback);
  // The driver tells of starts it makes on its own only; this one the
  // transport shows itself.
  if (start_playback()) transport_views().show_pressed(TransportButton::Play);
}

void stop_key() {
  if (!port_is_open()) return;
  // A paused take ends through the driver's stopped notification, so the
  // driver runs once more to stop.
  if (paused) port_driver().start();
  // Cleared before the stop, because on_stopped closes a take only when it is not paused.
  paused = false;
  stop_playback();
}

void rewind_key() {
  if (!port_is_open()) return;
  // A paused take has to go through stop_key to be finished; stop_playback does nothing when the
  // driver is not running.
  if (paused) stop_key();
  else stop_playback();
  // All sends the controller reset and every kind of track setting, whatever the song's options
  // say.
  send_track_settings(SettingsChoice::All);
  if (seqinfo.start_enabled) {
    curtime = seqinfo.start_time;
    mark_dirty();
    chase();
    port_driver().locate(curtime);
  } else {
    go_to_start();
  }
  paused = false;
}

void fast_forward_key() {
  if (recording || !port_is_open()) return;
  if (fast_forwarding()) {
    if (is_running()) port_driver().normal_speed();
    return;
  }
  set_click_and_leadin(ClickFor::Playback);
  // fast_forward() follows only a start that succeeded.
  if (start_playback()) port_driver().fast_forward();
}

void pause_key() {
  // With no take open, pause is the same as play, which also stops.
  if (!recording) {
    play_key();
    return;
  }
  if (is_running()) {
    port_driver().stop();
    // Must be set by the time on_stopped runs: the flag is what tells it to leave the take open
    // and not to rewind.
    paused = true;
  } else if (paused) {
    port_driver().start();
    paused = false;
  }
}

void end_preview() {
  if (!preview.sounding) return;
  // Cleared first, so a second call, such as the timer firing after the note was ended, sends
  // nothing.
  preview.sounding = false;
  if (preview_timer) preview_timer->stop();
  // A note-on with velocity 0 acts as a note-off, so the stored status can be sent again.
  send_now(preview.status, preview.note, 0, preview.port);
}

class EngineSongEvents : public SongEvents {
 public:
  // The orv:: is needed: inside the class the bare name means this method, not the global flag.
  bool recording() const override { return orv::recording; }
  void tempo_changed_while_recording(std::uint16_t bpm) override { record_hooks().capture_tempo(bpm); }
  // The driver's reset drops what waits in the ring, so it comes first.
  void song_was_reset() override {
    if (port_is_open()) port_driver().reset();
    // With the port closed prepare() returns at once and the mark stays, so the stream is built by
    // the first prepare() after the port opens.
    mark_dirty();
    prepare();
  }
};

}  // namespace

TransportViews& transport_views() {
  static TransportViews silent;
  return installed_views ? *installed_views : silent;
}

RecordHooks& record_hooks() { return installed_hooks ? *installed_hooks : recorder_hooks(); }

void install_transport_views(TransportViews* views) { installed_views = views; }
void install_record_hooks(RecordHooks* hooks) { installed_hooks = hooks; }
// With a null timer a preview is not cut off by time; it sounds until the next preview_note ends
// it.
void install_preview_timer(PreviewTimer* timer) {
  preview_timer = timer;
  preview = {};
}

SongEvents& engine_song_events() {
  static EngineSongEvents events;
  return events;
}

void mark_dirty() {
  play_dirty = true;
  dirty_ticks = 0;
}

// Does nothing when the stream still fits, so it can be called freely. The ring is emptied before
// feed() writes to it, or old events would play ahead of the new ones.
void prepare() {
  if (!port_is_open() || !play_dirty) return;
  prime();
  seq_ring_empty();
  feed();
  play_dirty = false;
  send_track_settings(SettingsChoice::ByControlsOptions);
  if (seqinfo.chase_controllers) chase();
  dirty_ticks = 0;
  transport_views().stream_rebuilt();
}

bool start_playback() {
  if (!port_is_open() || is_running()) return false;
  // Comes before prepare(): a successful reconnect marks the stream dirty, which makes prepare()
  // send the track settings again, now to the right backend.
  reconnect_backend();
  portdrv::Driver& d = port_driver();
  ignore_next_locate = true;
  d.locate(curtime);
  prepare();
  beat_length = parameter(PARAM_BEAT_LENGTH);
  // The settings prepare() sent should be out before the first notes sound.
  wait_for_immediate_ring();
  if (!d.start()) {
    transport_views().beep();
    return false;
  }
  return true;
}

void stop_playback() {
  if (is_running()) port_driver().stop();
}

void go_to_start() {
  // Refuses while running, so callers stop the transport first.
  if (!port_is_open() || is_running()) return;
  reset_play_state();
  mark_dirty();
  port_driver().reset();
  transport_views().redraw_transport();
}

bool reconnect_backend() {
  // The tests run in this order, so port_reconnect() is tried only for a lost backend while
  // stopped.
  if (!port_is_open() || is_running() || !port_driver().lost() || !port_reconnect()) return false;
  // The settings before playback went to the other backend.
  mark_dirty();
  return true;
}

void send_track_settings(SettingsChoice choice) {
  if (!port_is_open()) return;
  const bool all = choice == SettingsChoice::All;
  // Goes first: it sets volume 127 and pan 64 everywhere, and the tracks' own values below must
  // come after it to hold.
  if (all || seqinfo.zero_controllers) zero_controllers();
  if (all || seqinfo.send_program)
    for_tracks_with_channel([](const TRKINFO& t, std::uint8_t ch, std::uint8_t port) {
      // Patches are stored one higher than sent, with 0 for none set: patch 1 sends program 0,
      // patch 128 sends 127.
      if (t.patch != 0) send_now(static_cast<std::uint8_t>(0xC0 | ch), byte(t.patch - 1), 0, port);
      if (t.bank != 0) send_now(static_cast<std::uint8_t>(0xB0 | ch), 0, byte(t.bank - 1), port);
    });
  if (all || seqinfo.send_volume)
    for_tracks_with_channel([](const TRKINFO& t, std::uint8_t ch, std::uint8_t port) {
      // Stored like the patch: 0 sends nothing, 1 sends volume 0, 128 sends 127.
      if (t.vol != 0) send_now(static_cast<std::uint8_t>(0xB0 | ch), 7, byte(t.vol - 1), port);
    });
  if (all || seqinfo.send_pan)
    for_tracks_with_channel([](const TRKINFO& t, std::uint8_t ch, std::uint8_t port) {
      // Pan has no value for "not set", so it is sent as it stands for every track reached.
      send_now(static_cast<std::uint8_t>(0xB0 | ch), 10, byte(t.pan), port);
    });
}

std::optional<TransportKey> transport_key_for_function(int f_number) {
  switch (f_number) {
    case 2: return TransportKey::Play;
    case 3: return TransportKey::Record;
    case 4: return TransportKey::Stop;
    case 5: return TransportKey::Rewind;
    case 6: return TransportKey::FastForward;
    default: return std::nullopt;
  }
}

std::optional<TransportKey> transport_key_for_char(int ch) {
  if (ch < 32) return std::nullopt;
  // Capitals count as their small letters: 'R' is 82, and 82 - 65 + 97 = 114, which is 'r'.
  switch (ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch) {
    case 'p': return TransportKey::Play;
    case 'r': return TransportKey::Record;
    case 's': return TransportKey::Stop;
    case 'w': return TransportKey::Rewind;
    case 'f': return TransportKey::FastForward;
    case ' ': return TransportKey::Pause;
    default: return std::nullopt;
  }
}

void transport_key(TransportKey key) {
  switch (key) {
    case TransportKey::Play: play_key(); break;
    case TransportKey::Record: record_key(); break;
    case TransportKey::Stop: stop_key(); break;
    case TransportKey::Rewind: rewind_key(); break;
    case TransportKey::FastForward: fast_forward_key(); break;
    case TransportKey::Pause: pause_key(); break;
  }
}

void on_input_waiting() {
  if (program_ready) record_hooks().read_input();
}

void on_playing_began(bool from_start) {
  if (disable_playback) return;
  if (from_start) curtime = 0;
  // Marked without a test, because the start may be at a place the stream was not built for.
  mark_dirty();
  prepare();
  if (!recording) transport_views().show_pressed(TransportButton::Play);
}

void on_stopped() {
  if (!program_ready || disable_playback) return;
  // A stop made by pause_key also arrives here; paused keeps the take open then.
  if (recording && !paused) record_hooks().finish_recording();
  TransportViews& v = transport_views();
  v.show_pressed(TransportButton::Stop);
  set_play_indices();
  // The driver may have taken events ahead of the stop from the ring:
  // playing on rebuilds the stream from where it stopped.
  mark_dirty();
  // A paused take stays where it is; rewinding would end it unseen.
  if (seqinfo.auto_rewind && !paused) {
    rewind_key();
    return;
  }
  v.redraw_song_editor();
  v.refresh_position_windows();
  v.redraw_transport();
}

void on_position(ticks_t position) {
  if (!port_is_open() || in_position) return;
  if (is_running() && !disable_playback) {
    in_position = true;
    // A take also reads on every position, so that a system exclusive
    // message whose data stopped is ended in time.
    if (recording) record_hooks().read_input();
    // Positions come in steps and may pass the stop time: with a stop at 1920 and positions 1900
    // and 1930, the stop is made at 1930.
    if (seqinfo.stop_enabled && position >= seqinfo.stop_time) {
      stop_key();
    } else {
      TransportViews& v = transport_views();
      curtime = position;
      v.redraw_position();
      // Redrawing takes time while the driver goes on playing, so the stream is topped up after
      // each window and not once at the end.
      feed();
      v.refresh_position_windows();
      feed();
      v.redraw_tempo_window();
      feed();
      v.redraw_song_editor();
      feed();
      v.refresh_time_windows();
      feed();
    }
    in_position = false;
  }
  // Acknowledged also when ignored, so the driver goes on posting.
  port_driver().position_acknowledged(seq_handle());
}

void on_beat() {
  if (!port_is_open() || beat_length <= 0) return;
  // Beats count from 1 at the song's start: with 480 ticks a beat, position 959 is beat 2 and 960
  // is beat 3.
  transport_views().show_beat(parameter(PARAM_POSITION) / beat_length + 1);
}

void on_input_lost(int input, std::uint32_t count) {
  // Lost input while not recording was only on its way to a window.
  if (recording) record_hooks().input_lost(input, count);
}

void on_backend_lost() {
  // The driver stopped playing on it; the stop, when it ran, follows.
  port_fall_back();
  // A paused take has no stop to come: it ends here, as on s.
  if (recording && paused && !is_running()) {
    // Cleared before the call, since on_stopped would otherwise leave the take open.
    paused = false;
    on_stopped();
  }
  // Makes the next prepare() send the track settings to the backend now in use.
  mark_dirty();
  transport_views().redraw_transport();
}

void on_idle() {
  if (!program_ready || is_running()) return;
  reset_play_state();
  mark_dirty();
}

void on_located(ticks_t position) {
  const bool ignore = ignore_next_locate;
  // Cleared before the tests below, so one request hides one notification even when playback is
  // disabled.
  ignore_next_locate = false;
  if (ignore || disable_playback) return;
  curtime = position;
  mark_dirty();
  prepare();
  set_play_indices();
  single_track_index_set = false;
  TransportViews& v = transport_views();
  v.refresh_position_windows();
  v.redraw_song_editor();
  v.redraw_tempo_window();
  v.redraw_transport();
}

void on_tempo_map_taken() {
  if (port_is_open()) port_driver().attach_conductor(seq_handle(), nullptr);
  own_tempo_map = false;
}

// Changes made by this program come back here as well as the user's. The value can carry two
// 16-bit halves; the echo cases use the upper one.
void on_parameter_changed(int number, std::intptr_t value) {
  if (!program_ready) return;
  TransportViews& v = transport_views();
  const auto word = static_cast<std::uint16_t>(value);
  const auto high = static_cast<std::uint16_t>((value >> 16) & 0xFFFF);
  switch (number) {
    case PARAM_SYNC: v.redraw_sync(); break;
    case PARAM_TEMPO:
      seqinfo.tempo = word;
      v.redraw_tempo();
      break;
    case PARAM_BEATS_PER_BAR:
      seqinfo.meter_num = word;
      v.redraw_meter();
      break;
    case PARAM_CLICK:
      // One notification is dropped for each change set_skipped made; any further one is the
      // user's choice and sets both the playback and the recording click.
      if (click_skip > 0) --click_skip;
      else seqinfo.click_record = seqinfo.click_play = word;
      break;
    case PARAM_LEADIN:
      if (leadin_skip > 0) --leadin_skip;
      else seqinfo.leadin_record = seqinfo.leadin_play = word;
      break;
    case PARAM_LEADIN_BEATS: seqinfo.leadin_beats = word; break;
    case PARAM_SPEED: v.show_pressed(TransportButton::FastForward); break;
    case portdrv::CHANGE_NORMAL_SPEED: v.show_pressed(TransportButton::Play); break;
    case PARAM_BEAT_LENGTH:
      // The meter's lower number is how many beats fit in a whole note: a beat a quarter as long
      // gives 4, an eighth gives 8. The test keeps zero from being divided by.
      if (value > 0) seqinfo.meter_den = static_cast<std::uint16_t>(WHOLE_NOTE_1920 / value);
      v.redraw_meter();
      break;
    case portdrv::CHANGE_ECHO_CHANNEL:
    case portdrv::CHANGE_ECHO_PORT: {
      const int trk = curtrack();
      if (trk < 0) break;
      // The driver counts channels from 0 with 255 for none, the track from 1 with 0 for none: 9
      // is stored as 10, 255 as 0.
      if (number == portdrv::CHANGE_ECHO_PORT) trkinfo[trk].port = high;
      else trkinfo[trk].chan = high == 255 ? std::uint16_t{0} : static_cast<std::uint16_t>(high + 1);
      v.redraw_track_sheet();
      break;
    }
    default: break;
  }
}

// Returns false for a message that is not the transport's, so the caller can pass it on.
bool handle_notification(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  const auto position = static_cast<ticks_t>(lparam);
  switch (msg) {
    case NOTIFY_INPUT: on_input_waiting(); return true;
    case NOTIFY_PLAYING: on_playing_began(wparam != 0); return true;
    case NOTIFY_STOPPED: on_stopped(); return true;
    case NOTIFY_POSITION: on_position(position); return true;
    case NOTIFY_BEAT: on_beat(); return true;
    case NOTIFY_INPUT_LOST: on_input_lost(static_cast<int>(wparam), static_cast<std::uint32_t>(lparam)); return true;
    case NOTIFY_BACKEND_LOST: on_backend_lost(); return true;
    case NOTIFY_IDLE: on_idle(); return true;
    case NOTIFY_LOCATED: on_located(position); return true;
    case NOTIFY_TEMPO_MAP_TAKEN: on_tempo_map_taken(); return true;
    case NOTIFY_PARAMETER: on_parameter_changed(static_cast<int>(wparam), lparam); return true;
    default: return false;
  }
}

void timer_tick() {
  if (disable_playback) return;
  if (++dirty_ticks < kDirtyTicksToRebuild) return;
  // The rebuild itself happens when the driver answers this locate: on_located calls prepare().
  dirty_ticks = 0;
  // A change made while running waits for the stop: locating would stop
  // the transport.
  if (play_dirty && port_is_open() && !is_running()) port_driver().locate(curtime);
}

void route_echo() {
  if (!port_is_open()) return;
  portdrv::Driver& d = port_driver();
  const int trk = curtrack();
  const std::int32_t inputs = parameter(PARAM_INPUTS);
  for (int in = 0; in < inputs; ++in) {
    // With no current track, -1 for the channel turns the echo of this input off.
    if (trk < 0) {
      d.echo_channel(in, -1);
      continue;
    }
    d.echo_channel(in, track_channel(trk));
    d.echo_port(in, trkinfo[trk].port);
  }
  if (trk >= 0 && seqinfo.follow_track) transport_views().follow_track(trk);
}

void preview_note(int trk, const EVENT& note, std::uint8_t port) {
  // Only one note is remembered, so the previous one must be ended before its status and port are
  // overwritten, or it would go on sounding.
  end_preview();
  const std::uint8_t status = on_track_channel(trk, note.status);
  if (preview_timer) preview_timer->start(kPreviewMilliseconds);
  preview = {true, status, note.data1, port};
  send_now(status, note.data1, note.data2, port);
}

void note_timer_fired() { end_preview(); }

void apply_running_click() {
  // While stopped nothing needs sending: the play, record and fast forward keys set the click
  // before they start.
  if (!port_is_open() || !is_running()) return;
  set_skipped(PARAM_CLICK, recording ? seqinfo.click_record : seqinfo.click_play, click_skip);
}

void toggle_echo() {
  if (!port_is_open()) return;
  // Flips what the driver reports, not what the song has stored, so the two agree afterwards.
  const std::int32_t on = parameter(PARAM_ECHO) ? 0 : 1;
  port_driver().set_parameter(PARAM_ECHO, on);
  seqinfo.echo = static_cast<std::uint16_t>(on);
}

void toggle_overdub() { seqinfo.overdub = seqinfo.overdub ? 0 : 1; }

// While set, the play key starts nothing, positions are acknowledged without feeding the stream,
// and timer_tick, on_stopped and on_located leave the song state alone.
void toggle_disable_playback() { disable_playback = !disable_playback; }

}  // namespace orv

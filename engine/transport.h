// The transport: what the transport keys, the driver's notifications and
// the frame's timers do to playback.
//
// Stopped -> (p) playing <-> (f) fast forward; playing -> (s, the song's
// end, the stop time) stopped; stopped -> (r) recording -> (s, the stop
// time, the end) stopped, or (space) paused <-> recording. Running always
// means the driver's parameter 7 is set.
//
// The prepared stream is rebuilt lazily. An edit, or a move of `curtime`
// while stopped, marks it dirty (`play_dirty`, `dirty_ticks` = 0); the
// frame's 100 ms timer counts `dirty_ticks` and, eight ticks after the last
// change, locates the driver at `curtime`. The driver answers with its
// located notification, whose handler prepares: play positions moved to
// `curtime`, the sequencer ring emptied and filled, the settings and the
// chase sent on the immediate stream. A burst of edits therefore rebuilds
// once. While running, the position notification keeps the ring fed
// between the redraws it asks for.
//
// Everything runs on the program's thread. The windows, the recorder and
// the preview timer are reached through the small interfaces below. The
// windows and the timer have a silent stand-in until the layer that owns
// them installs its own; the recorder is engine/record.h's unless a test
// installs another.
#pragma once

#include <cstdint>
#include <optional>

#include "song/host.h"
#include "song/seq.h"

namespace orv {

enum class TransportButton { Stop, Play, Record, FastForward };

// What the engine asks of the windows.
class TransportViews {
 public:
  virtual ~TransportViews() = default;
  virtual void show_pressed(TransportButton) {}
  virtual void redraw_transport() {}
  // The transport's time, SMPTE and meter read-outs.
  virtual void redraw_position() {}
  virtual void show_beat(std::int32_t /*beat*/) {}
  // The tempo read-out and an open tempo dialog.
  virtual void redraw_tempo() {}
  virtual void redraw_meter() {}
  virtual void redraw_sync() {}
  // The windows that follow the song position (command 2000).
  virtual void refresh_position_windows() {}
  virtual void refresh_time_windows() {}
  virtual void redraw_tempo_window() {}
  virtual void redraw_song_editor() {}
  virtual void redraw_track_sheet() {}
  // The playback stream was rebuilt (command 2004).
  virtual void stream_rebuilt() {}
  // The windows that follow the current track switch to `trk` (command 2007).
  virtual void follow_track(int /*trk*/) {}
  virtual void beep() {}
};

// What the engine asks of the recorder.
class RecordHooks {
 public:
  virtual ~RecordHooks() = default;
  // Key r while stopped, after the click and lead-in are set for recording.
  virtual void start_recording() {}
  // The driver has input waiting in the sequencer stream's ring; also
  // called on every position while recording.
  virtual void read_input() {}
  // The transport stopped while recording and not paused.
  virtual void finish_recording() {}
  virtual void capture_tempo(std::uint16_t /*bpm*/) {}
  // While recording: `count` messages that arrived at `input` found no
  // room in the input ring (told by the driver at each stop).
  virtual void input_lost(int /*input*/, std::uint32_t /*count*/) {}
};

// A one-shot timer on the program's message loop. When it fires, the owner
// calls note_timer_fired().
class PreviewTimer {
 public:
  virtual ~PreviewTimer() = default;
  virtual void start(int milliseconds) = 0;
  virtual void stop() = 0;
};

TransportViews& transport_views();
RecordHooks& record_hooks();
void install_transport_views(TransportViews* views);
void install_record_hooks(RecordHooks* hooks);
void install_preview_timer(PreviewTimer* timer);

// The model's news for the engine: whether a take runs, and the song reset
// (playback prepared from 0, the driver reset). Tempo changes while
// recording go on to the recorder. The shell installs it as the model's
// SongEvents.
SongEvents& engine_song_events();

// Start-up has finished; notifications that need the whole program wait
// for it.
extern bool program_ready;

// The playback stream no longer matches the song or the position.
void mark_dirty();

// Rebuilds the stream at `curtime` when the driver is open and the stream
// is dirty.
void prepare();
// From `curtime`: locate, prepare, start the driver. Beeps and gives false
// when the driver does not start.
bool start_playback();
void stop_playback();
// While stopped: back to tick 0.
void go_to_start();
// While stopped after the driver lost its backend: plays through it again
// when it starts now (its server is back), with the stream rebuilt.
bool reconnect_backend();

enum class SettingsChoice { ByControlsOptions, All };
// The settings sent on the immediate stream before playback: controllers
// back to rest on every output, then program and bank, volume and pan of
// every playing track with a channel of its own.
void send_track_settings(SettingsChoice choice);

// A setting of track `trk` the track views changed, sent at once on the
// track's channel and port: the program change of `patch`, controller 7 of
// `vol`, controller 10 of `pan`. Nothing when the track has no channel of
// its own, the setting is none (0) or the driver is closed.
enum class TrackSend { Patch, Volume, Pan };
void send_track_value(int trk, TrackSend what);

enum class TransportKey { Play, Record, Stop, Rewind, FastForward, Pause };
// F2..F6 stand for p, r, s, w, f.
std::optional<TransportKey> transport_key_for_function(int f_number);
// p, r, s, w, f and space, in either case; nothing for other characters
// and for control characters.
std::optional<TransportKey> transport_key_for_char(int ch);
void transport_key(TransportKey key);

// The driver's notifications, as the frame window receives them.
void on_input_waiting();                     // 0x1110
void on_playing_began(bool from_start);      // 0x1111
void on_stopped();                           // 0x1112
void on_position(ticks_t position);          // 0x1113
void on_beat();                              // 0x1114
void on_input_lost(int input, std::uint32_t count);  // 0x1115
void on_idle();                              // 0x1122
void on_located(ticks_t position);           // 0x1123
void on_backend_lost();                      // 0x1124
void on_tempo_map_taken();                   // 0x1181
void on_parameter_changed(int number, std::intptr_t value);  // 0x1190
// Dispatches any of the above by message number; false for other messages.
bool handle_notification(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam);

// The frame's 100 ms timer.
void timer_tick();

// MIDI thru: the driver's inputs echo onto the current track's channel and
// port (each message's own channel when there is no single current track).
void route_echo();

// Sounds `note` (a note-on) for 500 ms on `port`, on the channel of track
// `trk` when it has one; a preview still sounding ends first.
void preview_note(int trk, const EVENT& note, std::uint8_t port);
void note_timer_fired();

// While running: the click (parameter 10) as the take or playback wants it,
// after the metronome settings changed.
void apply_running_click();

// The menu options "Midi Echo", "Overdub" and "Disable Playback".
void toggle_echo();
void toggle_overdub();
void toggle_disable_playback();

}  // namespace orv

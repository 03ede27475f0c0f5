// Recording: what arrives at the driver's inputs while the song plays,
// gathered into a take and, once the user keeps it, merged into the record
// track.
//
// A take is a chain of record blocks of 64 EVENTs, in the order the events
// arrived; their times are the driver's tick positions at arrival. A system
// exclusive message becomes one 0xF0 event whose chain (song/sysex.h) holds
// the bytes between its 0xF0 and 0xF7. The message is complete at its 0xF7
// or at the next status byte; one whose data stop arriving is ended, with
// what arrived, after one second of song time without data (on the driver's
// position), or at the stop. Reading never waits for the rest.
//
// Input the driver could not keep (a flood faster than the ring is read)
// is counted per input at each stop; when a take lost any, its end says
// "N incoming messages were lost" before the question.
//
// When the transport stops (not when the space bar pauses it) the user is
// asked "Save recording?". A kept take is closed at the stop position: each
// note still held gets a note-off (0x9n, velocity 0) there. It is merged
// into the record track by the rule the song's settings choose (TakeMerge),
// the track is sorted and set to Play. A take not kept leaves the track as
// it was and frees its chains.
//
// A kept take is never thrown away for want of room. What the record track
// cannot hold (MAXEVENTS with its end marker) continues, in time order, in
// the next free tracks after it: each note-off stays in the track of the
// note-on it ends, and each of those tracks takes the record track's
// settings and its name with " (2)", " (3)"... A free track holds nothing
// but its end marker, has no name, is no Link track and is played by none.
// The message says where the take went ("Take continued on tracks 2 and
// 3."). When too few tracks are free, the song stays as it was and the
// whole take is handed to RecordViews::keep_take_aside to be kept as a file
// of its own, which the message names.
//
// While not recording, notes, controllers and program changes go on to the
// active window as commands, so dialogs and editors can take values from a
// keyboard.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/transport.h"
#include "song/seq.h"

namespace orv {

// MIDI input forwarded to the active window while not recording.
inline constexpr int CMD_INPUT_NOTE_ON = 1200;     // note x 256 + velocity
inline constexpr int CMD_INPUT_CONTROLLER = 1201;  // controller number
inline constexpr int CMD_INPUT_PROGRAM = 1202;     // program number
inline constexpr int CMD_INPUT_NOTE_OFF = 1203;    // note x 256 + velocity

inline constexpr int MSG_ONE_TRACK_ONLY = 22;
inline constexpr std::size_t MAX_TEMPO_CAPTURE = 1000;

// What the recorder asks of the windows. The silent stand-in is in place
// until the shell installs its own.
class RecordViews {
 public:
  virtual ~RecordViews() = default;
  // One of the CMD_INPUT_ commands for the active window.
  virtual void input_command(int /*command*/, std::uint16_t /*value*/) {}
  // A take has ended: the track views and the editors of `trk` redraw.
  virtual void take_finished(int /*trk*/) {}
  // A take the song has no room for, as tracks, to be kept in a file of its
  // own: that file's full path, or empty when it could not be written (the
  // failure has been said).
  virtual std::string keep_take_aside(std::span<const TrackImage> /*tracks*/) { return {}; }
};
RecordViews& record_views();
void install_record_views(RecordViews* views);

inline constexpr int RECORD_BLOCK_EVENTS = 64;
struct RECORD_BLOCK {
  std::array<EVENT, RECORD_BLOCK_EVENTS> events;
  std::uint16_t count = 0;
};

// How a kept take reaches the record track.
enum class TakeMerge {
  Overdub,  // merged with the track's events, the take's first on a tie
  Replace,  // the track's events are discarded
  Punch,    // only inside [punch_in, punch_out]: the take's events there replace the track's
};
// The rule `punch_enabled` and `overdub` choose.
TakeMerge take_merge_in_force();

// Where the last take kept went when its track could not hold it all.
struct TakeOverflow {
  std::vector<int> continued_on;  // the tracks after the record track it went on in
  std::string kept_aside;         // the file that holds it whole
  bool lost = false;              // there was no room and no file could be written
  bool happened() const { return !continued_on.empty() || !kept_aside.empty() || lost; }
};
const TakeOverflow& last_take_overflow();

// A system exclusive message is being received.
extern bool sysex_mode;

// Key r while stopped: a take on the current track, then playback.
void start_recording();
// Reads what waits in the sequencer stream's input ring: into the take
// while recording, as commands to the active window otherwise.
void read_input();
// The transport stopped while recording and not paused.
void finish_recording();
// Puts `event` into the take while recording (the faders write their moves
// this way). An end marker is not taken: the stop ends the take.
void append_recorded_event(const EVENT* event);
// A tempo set while recording, kept for the conductor when `record_tempo`
// is on (at most MAX_TEMPO_CAPTURE a take).
void capture_tempo(std::uint16_t bpm);
// While recording: `count` messages of `input` were lost on their way.
void count_lost_input(int input, std::uint32_t count);
// The incoming messages the last take lost (reported at its end).
std::uint64_t lost_input_of_take();

// The recorder as the transport reaches it.
RecordHooks& recorder_hooks();

}  // namespace orv

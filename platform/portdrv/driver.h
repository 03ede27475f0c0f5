// The MIDI port driver.
//
// The driver owns the clock and the MIDI ports (through one backend, see
// backend.h). A program opens up to two streams on it: the sequencer stream
// (mode 1), whose output ring holds timed events the driver plays when their
// tick comes, and the immediate stream (mode 4), whose output ring holds
// untimed messages sent at once. Each stream may also give an input ring,
// which the driver fills with what arrives at its inputs (time = the tick
// position at arrival) and announces with NOTIFY_INPUT. The rings are the
// program's memory; their rules are in ring.h.
//
// A timing thread of the driver's own does the playing. It turns ticks into
// time through the tempo map: the attached conductor (tempo points, the
// intermediate ramp tempos, meter entries; every tempo entry takes effect at
// its time rounded up to a MIDI clock), or parameters 8, 9 and 33 when no
// conductor is attached. It plays both output rings, stops at the song's
// DATA_END, clicks the metronome and the lead-in, follows fast forward, echoes
// input to an output, and follows an external MIDI clock or MTC when the
// sync parameter says so.
//
// The program's thread and the timing thread meet only in the rings, in
// the parameters (atomic values), in notifications posted through the
// NotificationSink (which must be thread-safe), and in commands: start,
// stop, locate, reset and the others are handed to the timing thread, and
// the call returns once the thread has carried them out. The conductor is
// read on the caller's thread at attach, start and locate and published to
// the timing thread as a copy, so edits never tear what is playing; attach
// again to publish edits made while running.
//
// Notifications while running: NOTIFY_POSITION on every MIDI clock, but not
// sooner than 10 ms after the last and only once the last was acknowledged;
// NOTIFY_BEAT on every beat; NOTIFY_PARAMETER when a parameter in the list
// below changes, by a call or by the driver itself (tempo and meter from the
// conductor, fast forward, normal speed).
//
// Incoming messages that find no room on their way to a stream's input
// ring (a flood faster than the program reads) are dropped and counted per
// stream and input; each stop posts NOTIFY_INPUT_LOST for every input that
// lost any since the start, before NOTIFY_STOPPED.
//
// Every call is made on one thread, the program's. A failing call returns
// 0, false or an invalid handle, and last_error() tells why.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/portdrv/backend.h"
#include "platform/portdrv/config.h"
#include "platform/portdrv/ring.h"
#include "song/conduct.h"
#include "song/host.h"
#include "song/seq.h"

namespace orv::portdrv {

enum Notification : unsigned {
  NOTIFY_INPUT = 0x1110,     // input waiting in the stream's input ring
  NOTIFY_PLAYING = 0x1111,   // began playing on its own; wparam != 0: from the song start
  NOTIFY_STOPPED = 0x1112,
  NOTIFY_POSITION = 0x1113,  // lparam = position in ticks
  NOTIFY_BEAT = 0x1114,      // a beat began; parameter 6 has the position
  NOTIFY_INPUT_LOST = 0x1115,  // at a stop: wparam = input, lparam = messages lost since the start
  NOTIFY_IDLE = 0x1122,      // after reset
  NOTIFY_LOCATED = 0x1123,   // lparam = position in ticks
  NOTIFY_BACKEND_LOST = 0x1124,  // the backend went away: call fall_back()
  NOTIFY_TEMPO_MAP_TAKEN = 0x1181,
  NOTIFY_PARAMETER = 0x1190,  // wparam = parameter (or a code below), lparam = value
};

// NOTIFY_PARAMETER codes besides the parameter numbers 3, 8, 9, 10, 27, 28,
// 31 and 33 (whose lparam is the new value).
inline constexpr int CHANGE_NORMAL_SPEED = 32;
inline constexpr int CHANGE_ECHO_CHANNEL = 100;  // lparam: channel << 16 | input, 255 = unchanged
inline constexpr int CHANGE_ECHO_PORT = 101;     // lparam: port << 16 | input

enum SyncMode : std::int32_t { SYNC_INTERNAL = 0, SYNC_MIDI_CLOCK = 1, SYNC_MTC_SMPTE = 2 };
enum ClickSource : std::int32_t { CLICK_MIDI = 1, CLICK_SPEAKER = 2 };
inline constexpr std::int32_t SPEED_NORMAL = 1;
inline constexpr std::int32_t SPEED_FAST = 4;  // parameter 31 while fast forwarding

// The MIDI click: channel 10 of the first output.
inline constexpr std::uint8_t CLICK_STATUS = 0x99;
inline constexpr std::uint8_t CLICK_NOTE_ACCENT = 76;
inline constexpr std::uint8_t CLICK_NOTE = 77;
inline constexpr std::uint8_t CLICK_VELOCITY_ACCENT = 127;
inline constexpr std::uint8_t CLICK_VELOCITY = 90;

enum class StreamMode : int { Sequencer = 1, Immediate = 4 };

// A stream handle; below FIRST_HANDLE means open failed.
using Handle = int;
inline constexpr Handle FIRST_HANDLE = 32;

class NotificationSink {
 public:
  virtual ~NotificationSink() = default;
  // Called from the timing thread as well as from the caller's; must be
  // thread-safe and must not call back into the driver.
  virtual void post(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) = 0;
};

enum class Error {
  None,
  NoBackend,       // not even the null backend started (message 112)
  NoInputBuffer,   // a ring whose size field is wrong (108)
  NoOutputBuffer,  // (109)
  BadTempoBuffer,  // (114)
  BadMode,
  StreamInUse,     // that mode is already open
  BadHandle,
  NotOpen,
  BadParameter,    // unknown number, or read-only
  NotRunning,
};
// The program's message number for the error (107..115), or 0 for errors
// that are the caller's mistake.
int message_number(Error error);
const char* describe(Error error);

// A backend that could not start, and why; the next one was tried.
struct BackendFailure {
  std::string backend;
  std::string reason;
};

struct DriverOptions {
  Config config;
  // Used instead of the configured list when given (tests: the virtual one).
  std::unique_ptr<Backend> backend;
  std::uint16_t resolution = 480;  // ticks per quarter note
};

class DriverCore;

class Driver {
 public:
  explicit Driver(DriverOptions options = {});
  ~Driver();  // closes what is open
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // The first open starts the backend (the configured ones in order, then
  // null) and the timing thread. `output` is required; `input` may be null.
  Handle open(NotificationSink& sink, StreamMode mode, InputBuffer* input, OutputBuffer* output);
  // The last close stops the transport, the timing thread and the backend.
  void close(Handle handle);

  Error last_error() const;
  // Backends tried and failed at the first open, in order; after a fall
  // back, the one lost first, then those that could not start instead.
  const std::vector<BackendFailure>& backend_failures() const;
  // Configuration name of the backend in use ("" while closed).
  std::string_view backend_name() const;
  // The backend in use for the user: its name, display name and where the
  // music goes ("synth (Built-in synthesizer (General MIDI)): audio to
  // pulseaudio"); "" while closed.
  std::string describe_backend() const;

  // A backend can be lost while open (a JACK server that stops). The
  // timing thread notices within a millisecond, plays nothing more on it,
  // posts NOTIFY_BACKEND_LOST and then stops a running transport as stop()
  // does (NOTIFY_STOPPED). The program then calls fall_back(): the lost
  // backend is closed and the next one of the configuration after it is
  // started as at open (null last; after a backend given in DriverOptions,
  // null), with the streams, rings and parameters kept. False when no
  // backend was lost.
  bool fall_back();
  // The backend lost, and why, from the fall back until a reconnect.
  const std::optional<BackendFailure>& lost() const;
  // While stopped after a fall back: tries the lost backend again (its
  // server may be back). True when it plays again; otherwise the driver
  // plays on where it fell back to.
  bool reconnect();

  // Parameters (orv::DriverParam): 0 inputs, 1 outputs (read-only);
  // 3 sync; 5 echo on; 6 position in 1920ths of a whole note (read-only);
  // 7 running (read-only); 8 tempo; 9 beats per bar; 10 click on; 18 accent;
  // 27 lead-in on; 28 lead-in beats; 31 speed (read-only); 33 beat length in
  // 1920ths; 34 click source; 37 and 38 SMPTE frames absolute and relative
  // (read-only). Unknown numbers read 0.
  std::int32_t get_parameter(int number) const;
  bool set_parameter(int number, std::int32_t value);

  // The name of output `output` (0-based) as its backend shows it; returns
  // the device's output number, or -1 when there is no such output.
  int output_name(int output, std::string& name) const;

  // Sequencer stream: the event with its time, on `port`. Immediate stream:
  // status, data1 and data2 of the event (time ignored), sent at once. False
  // when the ring has no room (nothing written).
  bool send(Handle handle, const EVENT& event, int port);

  // While stopped; a running transport stops first. Posts NOTIFY_LOCATED.
  bool locate(ticks_t position);
  // `frames` at the MTC rate of the configuration.
  bool locate_smpte(std::uint32_t frames);
  // From the located position, after the lead-in when parameter 27 is on.
  bool start();
  bool stop();
  bool fast_forward();
  bool normal_speed();
  void position_acknowledged(Handle handle);
  // Copies the conductor of `buffer` and plays from it; null detaches. True
  // means this program owns the tempo map. A stream that held it before is
  // told NOTIFY_TEMPO_MAP_TAKEN.
  bool attach_conductor(Handle handle, const TEMPOBUF* buffer);
  // What input `input` echoes: onto `channel` (0..15; -1 = each message's
  // own) and to output `port`.
  bool echo_channel(int input, int channel);
  bool echo_port(int input, int port);
  // Stops, silences every output, goes to tick 0 at normal speed and drops
  // what waits in the sequencer ring; posts NOTIFY_IDLE.
  void reset();

 private:
  std::unique_ptr<DriverCore> core_;
};

}  // namespace orv::portdrv

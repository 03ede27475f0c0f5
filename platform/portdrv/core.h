// The driver's inside: the streams the program opened, the parameters, and
// the timing thread with everything it owns.
//
// The program's thread (calls through Driver) and the timing thread share
// only atomics: the parameters, the echo routing, the acknowledgement flag
// and the command slot. A command is written by the program's thread,
// published by raising `command_seq_`, carried out by the timing thread,
// which then raises `done_seq_`; the caller waits for that. Tempo maps are
// built on the program's thread and handed over in a command, the old one
// handed back the same way, so the thread never allocates one.
//
// The timing thread maps backend time to song time with an anchor: song
// time s(t) = anchor_song + (t - anchor_backend) x rate, where rate is the
// fast-forward speed, or follows an external MIDI clock or MTC; while
// following, nothing later than `limit_song` is played until the next clock
// or quarter frame moves the anchor on.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/portdrv/capture.h"
#include "platform/portdrv/driver.h"
#include "platform/portdrv/fifo.h"
#include "platform/portdrv/tempomap.h"

namespace orv::portdrv {

inline constexpr int NUM_PARAMS = 64;
inline constexpr int MAX_PORTS = 16;

// One entry of an output ring, read but not yet taken.
struct Entry {
  std::uint8_t status = 0;
  int port = 0;
  ticks_t tick = 0;
  std::uint8_t data[2]{};
  int length = 0;  // bytes it takes in the ring
};

// Reads the entries of one output ring, system exclusive messages whole.
class EntryReader {
 public:
  explicit EntryReader(bool timed) : timed_(timed) {}
  // The next ordinary entry (not taken), or a completed system exclusive
  // message in `sysex` (already taken). False when nothing is complete yet.
  bool next(Ring ring, Entry& entry, std::vector<std::uint8_t>& sysex);
  void forget() { in_sysex_ = false; }

 private:
  bool timed_;
  bool in_sysex_ = false;
  Entry sysex_head_;
  std::vector<std::uint8_t> sysex_;
};

class DriverCore : public InputHandler {
 public:
  explicit DriverCore(DriverOptions options);
  ~DriverCore() override;

  // What the program opened; the program's thread's own.
  struct Stream {
    bool open = false;
    NotificationSink* sink = nullptr;
    InputBuffer* input = nullptr;
    OutputBuffer* output = nullptr;
    const TEMPOBUF* conductor = nullptr;
  };

  enum class Command { Start, Stop, Locate, FastForward, NormalSpeed, Reset, Map, Streams, Quit };

  // Program's thread.
  Handle open(NotificationSink& sink, StreamMode mode, InputBuffer* input, OutputBuffer* output);
  void close(Handle handle);
  bool fall_back();
  bool reconnect();
  // Hands the command to the timing thread and waits until it is done.
  bool run(Command command, std::int64_t argument = 0);
  Stream* stream(Handle handle);
  bool running() const { return params_[PARAM_RUNNING].load() != 0; }
  bool any_open() const { return streams_[0].open || streams_[1].open; }
  void wake() { backend_->wake(); }
  Backend* backend() const { return backend_; }
  // Rebuilds the tempo map from the attached conductor or the parameters
  // and hands it to the timing thread; `override_bpm` > 0 puts that tempo in
  // force from the current position.
  void publish_map(std::uint16_t override_bpm = 0);
  void post_main(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam);
  void post(NotificationSink* sink, unsigned msg, std::uintptr_t wparam, std::intptr_t lparam);

  // Backend threads.
  void received(int input, std::span<const std::uint8_t> message, Nanos when) override;

  DriverOptions options_;
  std::vector<BackendFailure> failures_;
  std::optional<BackendFailure> lost_;  // since open, until a reconnect
  Error error_ = Error::None;
  std::array<Stream, 2> streams_;  // sequencer, immediate
  int map_owner_ = -1;             // stream whose conductor plays
  std::unique_ptr<TempoMap> shadow_;  // a copy of the map last handed over

  std::array<std::atomic<std::int32_t>, NUM_PARAMS> params_{};
  std::array<std::atomic<int>, MAX_PORTS> echo_channel_{};
  std::array<std::atomic<int>, MAX_PORTS> echo_port_{};
  std::atomic<bool> acked_{true};
  std::atomic<std::uint32_t> acks_{0};
  std::atomic<ticks_t> position_tick_{0};
  // Incoming messages per stream and input that found no room on their
  // way to the stream's input ring, since the transport started.
  std::array<std::array<std::atomic<std::uint32_t>, MAX_PORTS>, 2> input_lost_{};

 private:
  // What the timing thread knows of a stream.
  struct Live {
    NotificationSink* sink = nullptr;
    InputBuffer* input = nullptr;
    OutputBuffer* output = nullptr;
    // Input bytes owed to the ring; the bool says whether they may be split.
    std::deque<std::pair<std::vector<std::uint8_t>, bool>> owed;
    std::size_t owed_bytes = 0;
  };

  // The backends in the order they are tried: the configured ones, or the
  // one given; null last.
  std::vector<std::string> backends_to_try() const;
  // Starts the first of backends_to_try()[first, end) that starts, saying
  // in failures_ why each before it did not.
  bool start_backend(std::size_t first, std::size_t end);
  // Stops the timing thread, then the backend in use.
  void stop_backend();
  void start_thread();
  bool restart_from(std::size_t first);

  std::unique_ptr<Backend> given_;  // by the caller, kept for the driver's life
  std::unique_ptr<Backend> made_;   // from the configuration, while in use
  Backend* backend_ = nullptr;      // in use: given_ or made_; null while closed
  std::size_t backend_index_ = 0;   // in backends_to_try()
  std::size_t lost_index_ = 0;

  // Timing thread.
  void thread_main();
  bool carry_out(Command command, std::int64_t argument);
  void take_input(Nanos now);
  void follow_midi_clock(std::span<const std::uint8_t> message, Nanos when);
  void follow_mtc(std::uint8_t data, Nanos when);
  void write_input(int input, std::span<const std::uint8_t> message, Nanos when);
  void pay_input_owed();
  void play_immediate(Nanos now);
  Nanos play(Nanos now);
  void begin(Nanos now);
  void begin_following(Nanos now, bool on_its_own, bool from_start);
  void halt(Nanos now, bool notify);
  void deliver(int output, std::span<const std::uint8_t> message, Nanos when);
  // Every message reaches the backend through here, copied to the capture.
  void hand_over(int output, std::span<const std::uint8_t> message, Nanos when);
  void click(bool accent, ticks_t tick, Nanos when);
  Nanos report(Nanos now);
  // Under internal sync: the tempo and meter parameters become those in
  // force at `tick`, each change posted.
  void follow_map(ticks_t tick);
  void set_param(int number, std::int32_t value, bool notify);
  Nanos song_at(Nanos backend_time) const;
  Nanos due(ticks_t tick) const;  // backend time, or NEVER
  ticks_t position(Nanos now) const;
  void set_rate(Nanos now, std::int64_t num, std::int64_t den);
  void silence(Nanos now, bool all_channels);
  void post_thread(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam);

  std::thread thread_;
  std::atomic<std::uint32_t> command_seq_{0};
  std::atomic<std::uint32_t> done_seq_{0};
  Command command_ = Command::Start;
  std::int64_t argument_ = 0;
  bool result_ = false;
  std::unique_ptr<TempoMap> handover_;  // in: the new map; out: the old one

  MessageFifo input_fifo_{1 << 16};
  std::vector<std::uint8_t> scratch_;

  // Everything below belongs to the timing thread.
  std::array<Live, 2> live_;
  bool lost_seen_ = false;  // the backend said it was lost
  std::unique_ptr<TempoMap> map_;
  bool running_ = false;
  bool moving_ = false;            // the song clock runs (internal, or a clock arrived)
  bool wait_for_ack_ = false;      // began on its own: the program prepares first
  std::uint32_t acks_at_begin_ = 0;
  ticks_t start_tick_ = 0;
  Nanos anchor_backend_;
  Nanos anchor_song_;
  std::int64_t rate_num_ = 1, rate_den_ = 1;
  Nanos limit_song_;
  int leadin_left_ = 0;
  int leadin_index_ = 0;
  Nanos leadin_next_;
  Nanos leadin_beat_;
  std::uint16_t leadin_num_ = 4;

  EntryReader seq_reader_{true};
  EntryReader imm_reader_{false};
  bool holding_ = false;
  Entry held_;
  bool held_sysex_ = false;
  std::vector<std::uint8_t> sysex_;
  std::vector<std::uint8_t> imm_sysex_;
  bool end_seen_ = false;
  ticks_t end_tick_ = 0;

  Beat next_beat_;
  Beat next_click_;
  bool click_off_pending_ = false;
  Nanos click_off_when_;
  std::uint8_t click_off_note_ = 0;
  ticks_t last_clock_ = 0;
  bool clock_reported_ = true;
  Nanos last_report_;

  // External sync.
  ticks_t ext_clock_tick_ = 0;
  bool ext_first_clock_ = true;
  Nanos ext_last_clock_;
  std::array<std::uint8_t, 8> mtc_pieces_{};
  int mtc_next_piece_ = -1;
  bool mtc_locked_ = false;
  std::int64_t mtc_quarters_ = 0;  // quarter frames since 00:00:00:00
  int mtc_fps_ = 30;
  Nanos mtc_last_;

  std::vector<std::array<std::bitset<128>, 16>> sounding_;
  CaptureFile capture_;
};

}  // namespace orv::portdrv

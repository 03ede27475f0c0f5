/*
 * Plays MIDI from the program's output rings against a song clock and passes incoming MIDI to its
 * input rings. Driver's methods run on the program's thread; they change atomics or hand one
 * command at a time to the timing thread, which carries it out between rounds of its loop. Each
 * round takes input, sends immediate messages, plays what falls due and pays out input still owed,
 * then sleeps. The song clock is an anchor pair and a rate, moved on by internal speed changes,
 * MIDI clock or MTC. The first open must start the backend and the thread before commands can
 * work, and the last close ends both.
 */
#include "platform/portdrv/driver.h"

#include <algorithm>
#include <limits>

#include "platform/portdrv/core.h"

namespace orv::portdrv {
namespace {

__extension__ typedef __int128 wide;

// Larger than the times it is compared with, so it drops out of std::min by itself. As limit_song_
// it means that nothing holds the song back.
constexpr Nanos NEVER{std::numeric_limits<std::int64_t>::max()};
constexpr Nanos REPORT_GAP = Nanos::from_ms(10);
// A quarter frame at 24 frames per second lasts about 10.4 ms, so the transport stops after more
// than nine have failed to come.
constexpr Nanos MTC_TIMEOUT = Nanos::from_ms(100);
// Bytes one stream may have waiting for its input ring before further messages are counted as
// lost.
constexpr std::size_t OWED_LIMIT = 1 << 16;

constexpr int SEQ = 0;
constexpr int IMM = 1;

int stream_index(StreamMode mode) { return mode == StreamMode::Sequencer ? SEQ : IMM; }

Nanos earlier(Nanos a, Nanos b) { return std::min(a, b); }
// NEVER must stay NEVER; shifted by the lookahead it would turn into an ordinary, very late time.
Nanos before(Nanos t, Nanos length) { return t == NEVER ? NEVER : Nanos{t.ns - length.ns}; }

// Driver::set_parameter uses the number as an index into params_ right after this check, so a
// number not listed here, negative or too large ones included, has to return false.
bool is_valid(int number, std::int32_t value) {
  switch (number) {
    case PARAM_SYNC: return value >= SYNC_INTERNAL && value <= SYNC_MTC_SMPTE;
    case PARAM_TEMPO: return value >= 1 && value <= 1000;
    case PARAM_BEATS_PER_BAR: return value >= 1 && value <= 255;
    case PARAM_BEAT_LENGTH: return value >= 1 && value <= 1920;
    case PARAM_LEADIN_BEATS: return value >= 0 && value <= 99;
    case PARAM_CLICK_SOURCE: return value == CLICK_MIDI || value == CLICK_SPEAKER;
    case PARAM_ECHO:
    case PARAM_CLICK:
    case PARAM_ACCENT:
    case PARAM_LEADIN: return true;
    default: return false;  // unknown or read-only
  }
}

// Parameters whose setting by the program is posted back to it, even when the value is unchanged.
// The others, such as echo and accent, change silently.
bool notifies(int number) {
  switch (number) {
    case PARAM_SYNC:
    case PARAM_TEMPO:
    case PARAM_BEATS_PER_BAR:
    case PARAM_CLICK:
    case PARAM_LEADIN:
    case PARAM_LEADIN_BEATS:
    case PARAM_BEAT_LENGTH: return true;
    default: return false;
  }
}

}  // namespace

// ---------------------------------------------------------------- errors

int message_number(Error error) {
  switch (error) {
    case Error::NoBackend: return 112;
    case Error::NoInputBuffer: return 108;
    case Error::NoOutputBuffer: return 109;
    case Error::BadTempoBuffer: return 114;
    default: return 0;
  }
}

const char* describe(Error error) {
  switch (error) {
    case Error::None: return "no error";
    case Error::NoBackend: return "no MIDI backend could start";
    case Error::NoInputBuffer: return "the input ring is missing or not 800 bytes";
    case Error::NoOutputBuffer: return "the output ring is missing or not 16384 bytes";
    case Error::BadTempoBuffer: return "the tempo buffer is not 63700 bytes";
    case Error::BadMode: return "a stream is mode 1 (sequencer) or 4 (immediate)";
    case Error::StreamInUse: return "a stream of that mode is already open";
    case Error::BadHandle: return "not a handle of an open stream";
    case Error::NotOpen: return "the driver is not open";
    case Error::BadParameter: return "no such parameter, a read-only one, or a value out of range";
    case Error::NotRunning: return "the transport is not running";
  }
  return "unknown error";
}

// ---------------------------------------------------------- entry reader

bool EntryReader::next(Ring ring, Entry& entry, std::vector<std::uint8_t>& sysex) {
  // An ordinary entry is only peeked at, and the caller consumes entry.length bytes when it really
  // sends it. System exclusive data is taken out as it arrives, so a message longer than the ring
  // can still pass through.
  const int header = entry_header_length(timed_);
  for (;;) {
    std::size_t n = ring.readable();
    if (in_sysex_) {
      std::size_t i = 0;
      while (i < n && ring.peek(i) < 0x80) sysex_.push_back(ring.peek(i++));
      ring.consume(i);
      n -= i;
      // in_sysex_ stays set, and the next call goes on collecting where this one stopped.
      if (n == 0) return false;
      // A status byte ends the message; only an 0xF7 entry belongs to it.
      if (ring.peek() == 0xF7) {
        // The closing entry has a full header of its own. Until all of it has arrived it stays in
        // the ring, and the next call finds the 0xF7 again.
        if (n < static_cast<std::size_t>(header)) return false;
        ring.consume(static_cast<std::size_t>(header));
      }
      // When another status byte ended the message, that byte is left in the ring as the start of
      // the next entry. The collected message gets its 0xF7 either way.
      in_sysex_ = false;
      sysex_.push_back(0xF7);
      sysex.swap(sysex_);
      sysex_.clear();
      // Port and tick come from the entry that began the message. Its length is 0 because nothing
      // is left for the caller to consume.
      entry = sysex_head_;
      return true;
    }
    if (n == 0) return false;
    const std::uint8_t status = ring.peek();
    if (status < 0x80 || status == 0xF7) {  // stray byte: skip it
      ring.consume(1);
      continue;
    }
    if (n < static_cast<std::size_t>(header)) return false;
    entry.status = status;
    entry.port = ring.peek(1);
    entry.tick = timed_ ? ring.peek_le32(2) : 0;
    if (status == SYSEX) {
      ring.consume(static_cast<std::size_t>(header));
      in_sysex_ = true;
      sysex_head_ = entry;
      sysex_head_.length = 0;
      sysex_.assign(1, SYSEX);
      continue;
    }
    const int data = status == DATA_END ? 0 : midi_data_length(status);
    if (n < static_cast<std::size_t>(header + data)) return false;
    for (int i = 0; i < data; ++i) entry.data[i] = ring.peek(static_cast<std::size_t>(header + i));
    entry.length = header + data;
    return true;
  }
}

// ------------------------------------------------------- program's thread

DriverCore::DriverCore(DriverOptions options) : options_(std::move(options)), given_(std::move(options_.backend)) {
  // options_ is declared before given_, so it is already built when the backend is moved out of
  // it. A resolution of 0 would make the tick arithmetic divide by zero.
  if (options_.resolution == 0) options_.resolution = 480;
  params_[PARAM_INPUTS] = static_cast<std::int32_t>(options_.config.setup.inputs.size());
  params_[PARAM_OUTPUTS] = static_cast<std::int32_t>(options_.config.setup.outputs.size());
  for (const int n : {PARAM_ECHO, PARAM_TEMPO, PARAM_BEATS_PER_BAR, PARAM_ACCENT, PARAM_LEADIN_BEATS,
                      PARAM_BEAT_LENGTH, PARAM_CLICK_SOURCE, PARAM_SPEED})
    params_[n] = default_driver_parameter(n);
  // -1 leaves echoed messages on the channel they came in on.
  for (auto& c : echo_channel_) c = -1;
}

// Closing the last open stream also joins the timing thread, which must happen before thread_ is
// destroyed.
DriverCore::~DriverCore() {
  for (int i = 0; i < 2; ++i)
    if (streams_[i].open) close(FIRST_HANDLE + i);
}

// Maps a handle to its slot: FIRST_HANDLE is the sequencer stream, the next one the immediate
// stream. A null result has already set error_.
DriverCore::Stream* DriverCore::stream(Handle handle) {
  const int i = handle - FIRST_HANDLE;
  if (i < 0 || i > 1 || !streams_[i].open) {
    error_ = Error::BadHandle;
    return nullptr;
  }
  return &streams_[i];
}

Handle DriverCore::open(NotificationSink& sink, StreamMode mode, InputBuffer* input, OutputBuffer* output) {
  // All arguments are checked before anything starts, so a refused open leaves the driver as it
  // was. 0 is the failure value, not a handle.
  error_ = Error::None;
  if (mode != StreamMode::Sequencer && mode != StreamMode::Immediate) error_ = Error::BadMode;
  else if (!output || output->header.size != OUTPUT_RING_SIZE) error_ = Error::NoOutputBuffer;
  else if (input && input->header.size != INPUT_RING_SIZE) error_ = Error::NoInputBuffer;
  else if (streams_[stream_index(mode)].open) error_ = Error::StreamInUse;
  if (error_ != Error::None) return 0;

  // Only the first stream starts the machinery. The backend comes first because the capture takes
  // its origin from the backend's clock; the map must exist before the thread that reads it.
  if (!any_open()) {
    failures_.clear();
    lost_.reset();
    // A backend given by the caller is the only one tried at open.
    if (!start_backend(0, given_ ? 1 : SIZE_MAX)) {
      error_ = Error::NoBackend;
      return 0;
    }
    // A plain map to begin with; publish_map below replaces it with one made from the parameters.
    map_ = std::make_unique<TempoMap>(options_.resolution, 120, 4, 480);
    running_ = false;
    capture_.open(options_.config.capture, backend_->now());
    start_thread();
  }
  Stream& s = streams_[stream_index(mode)];
  s = Stream{true, &sink, input, output, nullptr};
  // streams_ is filled in first, because the timing thread copies it into live_ while it carries
  // out this command and the caller waits.
  run(Command::Streams);
  publish_map();
  return FIRST_HANDLE + stream_index(mode);
}

std::vector<std::string> DriverCore::backends_to_try() const {
  // At open the search ends after the given backend, so null comes into play only when a lost one
  // is replaced.
  if (given_) return {std::string(given_->name()), "null"};
  std::vector<std::string> names = options_.config.backends;
  if (std::find(names.begin(), names.end(), "null") == names.end()) names.push_back("null");
  return names;
}

// The first backend whose start returns an empty text wins. One that fails is destroyed at the end
// of its round, unless the caller gave it, and its reason is kept.
bool DriverCore::start_backend(std::size_t first, std::size_t end) {
  const std::vector<std::string> names = backends_to_try();
  for (std::size_t i = first; i < std::min(end, names.size()); ++i) {
    std::string why;
    std::unique_ptr<Backend> made;
    Backend* b = nullptr;
    if (given_ && i == 0) {
      b = given_.get();
    } else if ((made = make_backend(names[i], &why))) {
      b = made.get();
    }
    if (b) why = b->start(options_.config.setup, *this);
    if (b && why.empty()) {
      made_ = std::move(made);
      backend_ = b;
      backend_index_ = i;
      // One set of notes per configured output. The size is also the bound deliver checks output
      // numbers against.
      sounding_.assign(options_.config.setup.outputs.size(), {});
      return true;
    }
    failures_.push_back({names[i], why});
  }
  return false;
}

// The order matters: Quit silences the sounding notes while the backend still works, the join ends
// the last use of backend_, and only then is the backend stopped and freed.
void DriverCore::stop_backend() {
  run(Command::Quit);
  thread_.join();
  backend_->stop();
  backend_ = nullptr;
  made_.reset();
}

void DriverCore::start_thread() {
  // thread_main counts from 0 as well. A number left over from the previous thread would look like
  // a new command and be carried out again.
  command_seq_ = 0;
  done_seq_ = 0;
  lost_seen_ = false;
  thread_ = std::thread([this] { thread_main(); });
}

// After a loss: the backends after the lost one, as at open, or the lost
// one again and those after it (reconnect).
bool DriverCore::restart_from(std::size_t first) {
  stop_backend();
  if (!start_backend(first, SIZE_MAX)) return false;
  // The new backend has its own clock, so capture times count from its present time.
  capture_.restart(backend_->now());
  start_thread();
  run(Command::Streams);
  // The old thread's map is replaced too, by one rebuilt from the conductor or the parameters.
  publish_map();
  return true;
}

bool DriverCore::fall_back() {
  if (!any_open()) return false;
  const std::string why = backend_->lost();
  if (why.empty()) return false;
  // Name and reason are copied now, since restart_from may destroy the backend they come from.
  lost_ = BackendFailure{std::string(backend_->name()), why};
  lost_index_ = backend_index_;
  failures_.assign(1, *lost_);
  // The null backend, last in every list, always starts.
  return restart_from(lost_index_ + 1);
}

// Works only while the transport is stopped and a loss is on record. If the search ends at a later
// backend instead of the lost one, the result is false, lost_ stays and the earlier failure list
// is put back.
bool DriverCore::reconnect() {
  if (!any_open() || running() || !lost_) return false;
  const std::vector<BackendFailure> failures = failures_;
  failures_.clear();
  if (restart_from(lost_index_) && backend_index_ == lost_index_) {
    lost_.reset();
    return true;
  }
  failures_ = failures;
  return false;
}

void DriverCore::close(Handle handle) {
  Stream* s = stream(handle);
  if (!s) return;
  const int index = handle - FIRST_HANDLE;
  if (!streams_[1 - index].open) {
    // Stop goes first, while the timing thread still has the sink, so a running program gets its
    // stop notice.
    run(Command::Stop);
    stop_backend();
    capture_.close();
    *s = Stream{};
    map_owner_ = -1;
    return;
  }
  *s = Stream{};
  // After this returns, the timing thread no longer holds the closed stream's sink or rings.
  run(Command::Streams);
  // The closed stream's conductor went with it, so the tempo falls back to the parameters.
  if (map_owner_ == index) {
    map_owner_ = -1;
    publish_map();
  }
}

bool DriverCore::run(Command command, std::int64_t argument) {
  if (!thread_.joinable()) {
    error_ = Error::NotOpen;
    return false;
  }
  // command_ and argument_ are plain fields. The release store of the sequence number publishes
  // them and the acquire load in thread_main makes them visible, so they must be written before
  // it. There is a single slot, hence one calling thread and one command at a time.
  command_ = command;
  argument_ = argument;
  const std::uint32_t seq = command_seq_.load(std::memory_order_relaxed) + 1;
  command_seq_.store(seq, std::memory_order_release);
  backend_->wake();
  for (std::uint32_t done = done_seq_.load(std::memory_order_acquire); done != seq;
       done = done_seq_.load(std::memory_order_acquire))
    done_seq_.wait(done, std::memory_order_acquire);
  // After a Map command this holds the old map, which is freed here and not on the timing thread.
  handover_.reset();
  return result_;
}

void DriverCore::publish_map(std::uint16_t override_bpm) {
  const auto bpm = static_cast<std::uint16_t>(params_[PARAM_TEMPO].load());
  const auto num = static_cast<std::uint16_t>(params_[PARAM_BEATS_PER_BAR].load());
  const auto length = static_cast<std::uint16_t>(params_[PARAM_BEAT_LENGTH].load());
  const TEMPOBUF* c = map_owner_ >= 0 ? streams_[map_owner_].conductor : nullptr;
  // The change builds on shadow_ because map_ belongs to the timing thread. It starts at the next
  // whole clock: with 20 ticks a clock, position 1001 gives 1020, while 1000 stays 1000.
  if (override_bpm > 0 && shadow_) {
    const ticks_t clock = shadow_->clock_ticks();
    const ticks_t at = (position_tick_.load() + clock - 1) / clock * clock;
    shadow_ = std::make_unique<TempoMap>(shadow_->with_tempo_from(at, override_bpm));
  } else if (c) {
    shadow_ = std::make_unique<TempoMap>(
        TempoMap::from_conductor(c->entries, MAXCOND, options_.resolution, bpm, num, length));
  } else {
    shadow_ = std::make_unique<TempoMap>(options_.resolution, bpm, num, length);
  }
  // The timing thread gets a copy; shadow_ stays here for the next tempo change and for
  // locate_smpte.
  handover_ = std::make_unique<TempoMap>(*shadow_);
  run(Command::Map);
}

void DriverCore::post(NotificationSink* sink, unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  if (sink) sink->post(msg, wparam, lparam);
}

// The sequencer stream hears the news if it is open, otherwise the immediate one.
void DriverCore::post_main(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  post(streams_[SEQ].open ? streams_[SEQ].sink : streams_[IMM].sink, msg, wparam, lparam);
}

void DriverCore::received(int input, std::span<const std::uint8_t> message, Nanos when) {
  // Only queues the message, since this runs on a backend's thread; take_input handles it on the
  // timing thread. Empty messages are dropped, which lets take_input read the first byte
  // unchecked.
  if (message.empty() || input_fifo_.push(input, when, message)) return;
  // No stream gets it.
  if (input >= 0 && input < MAX_PORTS)
    for (auto& lost : input_lost_) lost[input].fetch_add(1, std::memory_order_relaxed);
}

// --------------------------------------------------------- timing thread

void DriverCore::thread_main() {
  std::uint32_t done = 0;
  for (;;) {
    const std::uint32_t seq = command_seq_.load(std::memory_order_acquire);
    if (seq != done) {
      const Command c = command_;
      result_ = carry_out(c, argument_);
      done = seq;
      // result_ is written before this release store, so the waiting caller reads the finished
      // value.
      done_seq_.store(seq, std::memory_order_release);
      done_seq_.notify_all();
      if (c == Command::Quit) return;
      // Looks for another command before any timed work, so commands that follow each other are
      // not held up by a wait.
      continue;
    }
    const Nanos now = backend_->now();
    if (!lost_seen_ && !backend_->lost().empty()) {
      // Nothing more goes to it; the program falls back to another.
      lost_seen_ = true;
      // lost_seen_ is already set, so the halt below sends nothing to the dead backend. The
      // program hears of the loss before it hears of the stop.
      post_thread(NOTIFY_BACKEND_LOST, 0, 0);
      if (running_) halt(now, true);
    }
    // Input goes first because a clock or quarter frame in it moves the anchor that play is about
    // to use. The wait then lasts one poll interval at the longest.
    take_input(now);
    play_immediate(now);
    Nanos next = now.after(backend_->poll_interval());
    if (running_) next = earlier(next, play(now));
    pay_input_owed();
    backend_->wait_until(next);
  }
}

void DriverCore::post_thread(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  post(live_[SEQ].sink ? live_[SEQ].sink : live_[IMM].sink, msg, wparam, lparam);
}

void DriverCore::set_param(int number, std::int32_t value, bool notify) {
  // exchange returns the old value, so news goes out only on a real change.
  if (params_[number].exchange(value) != value && notify)
    post_thread(NOTIFY_PARAMETER, static_cast<std::uintptr_t>(number), value);
}

bool DriverCore::carry_out(Command command, std::int64_t argument) {
  const Nanos now = backend_->now();
  switch (command) {
    case Command::Streams:
      for (int i = 0; i < 2; ++i) {
        // Bytes owed to the old ring may include half of a message and must not run into the new
        // one.
        if (live_[i].input != streams_[i].input) {
          live_[i].owed.clear();
          live_[i].owed_bytes = 0;
        }
        live_[i].sink = streams_[i].sink;
        live_[i].input = streams_[i].input;
        live_[i].output = streams_[i].output;
      }
      return true;
    case Command::Map: {
      std::unique_ptr<TempoMap> old = std::move(map_);
      map_ = std::move(handover_);
      // A new map gives the same tick another time, so the anchor is set afresh. At 480 ticks a
      // beat, 3 ms past tick 960, going from 120 to 60 bpm moves song time from 1.003 s to 2.003 s
      // while the tick stays. With another rate, as one measured between MIDI clocks, the anchor
      // is left for the next clock to set.
      if (running_ && moving_ && rate_num_ == rate_den_ * params_[PARAM_SPEED].load()) {
        // Keep the position: the same tick, and how far past it we are.
        const Nanos s = song_at(now);
        const ticks_t tick = old->tick_at(s);
        const Nanos past = distance(old->time_of(tick), s);
        anchor_backend_ = now;
        anchor_song_ = map_->time_of(tick).after(past);
        next_beat_ = map_->beat_at_or_after(tick + 1);
        next_click_ = next_beat_;
      }
      handover_ = std::move(old);  // freed by the program's thread
      // While stopped, the read-outs follow the new map at the start position without any notice.
      if (!running_) {
        params_[PARAM_TEMPO] = map_->tempo_at(start_tick_);
        params_[PARAM_BEATS_PER_BAR] = map_->beats_per_bar_at(start_tick_);
        params_[PARAM_BEAT_LENGTH] = map_->beat_length_at(start_tick_);
      }
      return true;
    }
    case Command::Start:
      if (running_) return true;
      if (lost_seen_) return false;
      begin(now);
      return true;
    case Command::Stop:
      if (!running_) return false;
      halt(now, true);
      return true;
    case Command::Locate:
      // The halt must come first, since it sets start_tick_ to the place where the song stopped.
      // The program sees the stop before the new position.
      if (running_) halt(now, true);
      start_tick_ = static_cast<ticks_t>(argument);
      position_tick_ = start_tick_;
      // The parameter counts 480 ticks where the map counts its own resolution: at 960, tick 1920
      // is shown as 960. The product is taken in 64 bits.
      params_[PARAM_POSITION] = static_cast<std::int32_t>(static_cast<std::uint64_t>(start_tick_) * 480 / map_->resolution());
      end_seen_ = false;
      // The read-outs show the tempo and meter of where the song now stands.
      follow_map(start_tick_);
      post_thread(NOTIFY_LOCATED, 0, static_cast<std::intptr_t>(start_tick_));
      return true;
    case Command::FastForward:
      // Under external sync the rate belongs to the incoming clock or time code.
      if (!running_ || params_[PARAM_SYNC] != SYNC_INTERNAL) return false;
      if (params_[PARAM_SPEED] != SPEED_FAST) {
        set_rate(now, SPEED_FAST, 1);
        set_param(PARAM_SPEED, SPEED_FAST, true);
      }
      return true;
    case Command::NormalSpeed:
      if (params_[PARAM_SPEED] == SPEED_NORMAL) return running_;
      set_rate(now, 1, 1);
      // Stored directly and not through set_param, because this change is posted under
      // CHANGE_NORMAL_SPEED.
      params_[PARAM_SPEED] = SPEED_NORMAL;
      post_thread(NOTIFY_PARAMETER, CHANGE_NORMAL_SPEED, SPEED_NORMAL);
      return true;
    case Command::Reset:
      if (running_) halt(now, true);
      silence(now, true);
      start_tick_ = 0;
      position_tick_ = 0;
      params_[PARAM_POSITION] = 0;
      params_[PARAM_SPEED] = SPEED_NORMAL;
      // Entries the program had queued for the sequencer are thrown away, so the next start does
      // not play them.
      if (live_[SEQ].output) Ring(*live_[SEQ].output).skip_all();
      end_seen_ = false;
      post_thread(NOTIFY_IDLE, 0, 0);
      return true;
    case Command::Quit:
      silence(now, false);
      return true;
  }
  return false;
}

// ---- the song clock

Nanos DriverCore::song_at(Nanos t) const {
  // With one song clock of 20 ms measured as 25 ms, the rate is 20/25, and 5 ms after the anchor
  // the song has moved 4 ms. The result is held at limit_song_, so the song waits there for a late
  // clock.
  const wide s = anchor_song_.ns + static_cast<wide>(t.ns - anchor_backend_.ns) * rate_num_ / rate_den_;
  return {static_cast<std::int64_t>(std::min<wide>(s, limit_song_.ns))};
}

// Rounded up, so that the song has reached the tick when its time comes.
Nanos DriverCore::due(ticks_t tick) const {
  // The inverse of song_at. At rate 3/1 a tick 10 ns past the anchor gives 3 with remainder 1, so
  // 4: after 3 ns the song would stand at 9, after 4 ns at 12. For a tick before the anchor,
  // truncation toward zero already rounds up.
  const Nanos s = map_->time_of(tick);
  if (s > limit_song_) return NEVER;
  const wide x = static_cast<wide>(s.ns - anchor_song_.ns) * rate_den_;
  const wide q = x / rate_num_ + (x % rate_num_ > 0 ? 1 : 0);
  return {anchor_backend_.ns + static_cast<std::int64_t>(q)};
}

// While the song stands still or the lead-in runs, this is the start tick. It never reports a
// place before the start.
ticks_t DriverCore::position(Nanos now) const {
  if (!moving_ || now < anchor_backend_) return start_tick_;
  return std::max(start_tick_, map_->tick_at(song_at(now)));
}

void DriverCore::set_rate(Nanos now, std::int64_t num, std::int64_t den) {
  // Taking the present place as the new anchor keeps the song from jumping when the rate changes.
  // During a lead-in the anchor lies ahead and stays there.
  if (now >= anchor_backend_) {
    anchor_song_ = song_at(now);
    anchor_backend_ = now;
  }
  rate_num_ = num;
  rate_den_ = den;
}

// Sets up a run from start_tick_ for both the Start command and begin_following. It posts nothing
// itself.
void DriverCore::begin(Nanos now) {
  // Input lost while stopped belongs to no run.
  for (auto& stream : input_lost_)
    for (auto& n : stream) n.store(0, std::memory_order_relaxed);
  running_ = true;
  params_[PARAM_RUNNING] = 1;
  params_[PARAM_SPEED] = SPEED_NORMAL;
  end_seen_ = false;
  holding_ = false;
  wait_for_ack_ = false;
  rate_num_ = rate_den_ = 1;
  anchor_song_ = map_->time_of(start_tick_);
  next_beat_ = next_click_ = map_->beat_at_or_after(start_tick_);
  last_clock_ = start_tick_ / map_->clock_ticks();
  clock_reported_ = true;
  last_report_ = now;
  leadin_left_ = 0;
  // The song starts one lookahead from now, so that its first events can still be handed over
  // ahead of their time.
  const Nanos first = now.after(backend_->lookahead());
  if (params_[PARAM_SYNC] != SYNC_INTERNAL) {
    // Nothing plays until the first clock or time code.
    moving_ = false;
    anchor_backend_ = first;
    // One nanosecond short of the start, so due answers NEVER even for the first tick until a
    // clock or time code moves the limit.
    limit_song_ = Nanos{anchor_song_.ns - 1};
    ext_first_clock_ = true;
    mtc_locked_ = false;
    mtc_next_piece_ = -1;
    return;
  }
  moving_ = true;
  limit_song_ = NEVER;
  anchor_backend_ = first;
  const int beats = params_[PARAM_LEADIN].load() ? params_[PARAM_LEADIN_BEATS].load() : 0;
  if (beats > 0) {
    // A beat length of 240 at resolution 960 is 480 ticks. The minimum of 1 keeps a coarse
    // resolution from giving a beat of no length.
    const ticks_t beat_ticks = std::max<ticks_t>(map_->beat_length_at(start_tick_) * map_->resolution() / 480u, 1);
    leadin_beat_ = distance(map_->time_of(start_tick_), map_->time_of(start_tick_ + beat_ticks));
    leadin_left_ = beats;
    leadin_index_ = 0;
    leadin_next_ = first;
    leadin_num_ = map_->beats_per_bar_at(start_tick_);
    // Four beats of 500 ms click at 0, 500, 1000 and 1500 ms after first, and the song itself
    // starts at 2000 ms.
    anchor_backend_ = Nanos{first.ns + beats * leadin_beat_.ns};
  }
}

void DriverCore::begin_following(Nanos now, bool on_its_own, bool from_start) {
  if (from_start) start_tick_ = 0;
  // Read before begin, which sets running_. The waiting flag is also set after begin, because
  // begin clears it.
  const bool was_running = running_;
  begin(now);
  moving_ = true;
  if (on_its_own || !was_running) {
    // The program prepares its stream on this news; read it only after
    // it has acknowledged a position.
    wait_for_ack_ = true;
    acks_at_begin_ = acks_.load();
    // Together these let report send a position as soon as it runs: no acknowledgement is
    // outstanding, a clock is unreported and the last report looks one gap old. The program needs
    // that position to have something to acknowledge, and play reads no entries until it does.
    acked_ = true;
    clock_reported_ = false;
    last_report_ = Nanos{now.ns - REPORT_GAP.ns};
    post_thread(NOTIFY_PLAYING, from_start ? 1 : 0, 0);
  }
}

void DriverCore::halt(Nanos now, bool notify) {
  // Must be read while moving_ is still set; afterwards position would return the old start tick.
  // A later Start goes on from here.
  start_tick_ = position(now);
  position_tick_ = start_tick_;
  running_ = false;
  moving_ = false;
  params_[PARAM_RUNNING] = 0;
  params_[PARAM_SPEED] = SPEED_NORMAL;
  leadin_left_ = 0;
  // An ordinary held entry is still in the ring, since play consumes it only when it sends it.
  holding_ = false;
  seq_reader_.forget();
  mtc_locked_ = false;
  silence(now, false);
  if (!notify) return;
  // What each stream lost of its input during the run, before the stop.
  for (std::size_t i = 0; i < live_.size(); ++i)
    for (int input = 0; input < MAX_PORTS; ++input)
      if (const std::uint32_t n = input_lost_[i][input].exchange(0); n > 0 && live_[i].input)
        post(live_[i].sink, NOTIFY_INPUT_LOST, static_cast<std::uintptr_t>(input), n);
  post_thread(NOTIFY_STOPPED, 0, 0);
}

void DriverCore::deliver(int output, std::span<const std::uint8_t> message, Nanos when) {
  if (lost_seen_ || output < 0 || output >= static_cast<int>(sounding_.size()) || message.empty()) return;
  const std::uint8_t kind = message[0] & 0xF0;
  // Remembers which notes sound so that silence can end them. A note on with velocity 0 counts as
  // a note off: 90 3C 00 clears note 60 on the first channel.
  if ((kind == 0x80 || kind == 0x90) && message.size() >= 3) {
    auto& notes = sounding_[output][message[0] & 0x0F];
    notes.set(message[1] & 0x7F, kind == 0x90 && message[2] > 0);
  }
  hand_over(output, message, when);
}

void DriverCore::hand_over(int output, std::span<const std::uint8_t> message, Nanos when) {
  capture_.write(output, message, when);
  backend_->deliver(output, message, when);
}

void DriverCore::silence(Nanos now, bool all_channels) {
  if (lost_seen_) {
    // No path to the notes is left.
    for (auto& output : sounding_)
      for (auto& notes : output) notes.reset();
    click_off_pending_ = false;
    return;
  }
  // Clicks go straight to hand_over and are not in sounding_, so their pending note off needs its
  // own step.
  if (click_off_pending_) {
    const std::uint8_t off[3] = {CLICK_STATUS, click_off_note_, 0};
    hand_over(0, off, now);
    click_off_pending_ = false;
  }
  for (int out = 0; out < static_cast<int>(sounding_.size()); ++out) {
    for (int ch = 0; ch < 16; ++ch) {
      auto& notes = sounding_[out][ch];
      // The loop ends as soon as the last sounding note is cleared. Each off also clears its bit,
      // so a second call sends nothing for it.
      for (int n = 0; n < 128 && notes.any(); ++n) {
        if (!notes.test(n)) continue;
        const std::uint8_t off[3] = {static_cast<std::uint8_t>(0x80 | ch), static_cast<std::uint8_t>(n), 0};
        hand_over(out, off, now);
        notes.reset(n);
      }
      // On a reset, each channel also gets controller 123, all notes off, which reaches notes this
      // driver did not track.
      if (all_channels) {
        const std::uint8_t all_off[3] = {static_cast<std::uint8_t>(0xB0 | ch), 123, 0};
        hand_over(out, all_off, now);
      }
    }
  }
}

void DriverCore::click(bool accent, ticks_t tick, Nanos when) {
  if (params_[PARAM_CLICK_SOURCE] == CLICK_SPEAKER) {
    backend_->speaker_click(accent, when);
    return;
  }
  // Only one note off can be remembered, so a click that still sounds is ended before the next
  // begins.
  if (click_off_pending_) {
    const std::uint8_t off[3] = {CLICK_STATUS, click_off_note_, 0};
    hand_over(0, off, when);
  }
  const std::uint8_t note = accent ? CLICK_NOTE_ACCENT : CLICK_NOTE;
  const std::uint8_t on[3] = {CLICK_STATUS, note, accent ? CLICK_VELOCITY_ACCENT : CLICK_VELOCITY};
  hand_over(0, on, when);
  // The click lasts one MIDI clock at the tempo it sounds in.
  const Nanos clock = distance(map_->time_of(tick), map_->time_of(tick + map_->clock_ticks()));
  click_off_pending_ = true;
  click_off_note_ = note;
  // The length in song time is turned into backend time: a 20 ms clock at rate 20/25 lasts 25 ms,
  // and at fast-forward speed the click is shorter.
  click_off_when_ = Nanos{when.ns + static_cast<std::int64_t>(static_cast<wide>(clock.ns) * rate_den_ / rate_num_)};
}

Nanos DriverCore::play(Nanos now) {
  // Merges four sources in order of time: sequencer entries, lead-in clicks, click offs and
  // metronome clicks. What falls within the lookahead is handed over with its exact time; the
  // result says when the next item comes into reach.
  const Nanos ahead = backend_->lookahead();
  const Nanos horizon = now.after(ahead);
  // After a start that came from outside, the ring stays unread until the acknowledgement count
  // has moved on.
  const bool may_read = !wait_for_ack_ || acks_.load() != acks_at_begin_;
  if (may_read) wait_for_ack_ = false;
  Nanos wake = NEVER;
  for (;;) {
    if (!holding_ && !end_seen_ && may_read && live_[SEQ].output) {
      holding_ = seq_reader_.next(Ring(*live_[SEQ].output), held_, sysex_);
      held_sysex_ = holding_ && held_.status == SYSEX;
    }
    const Nanos t_event = holding_ ? due(held_.tick) : NEVER;
    const Nanos t_lead = leadin_left_ > 0 ? leadin_next_ : NEVER;
    const Nanos t_off = click_off_pending_ ? click_off_when_ : NEVER;
    const Nanos t_click = moving_ && params_[PARAM_CLICK].load() ? due(next_click_.tick) : NEVER;
    const Nanos t = std::min({t_event, t_lead, t_off, t_click});
    // With nothing pending t is NEVER, which also ends the loop here.
    if (t > horizon) {
      wake = before(t, ahead);
      break;
    }
    // The order of these tests settles ties: a click off goes before a click at the same moment,
    // and clicks go before the song's own events.
    if (t == t_lead) {
      // The accent returns every leadin_num_ beats: eight lead-in beats in a bar of four accent
      // the first and the fifth.
      click(params_[PARAM_ACCENT] && leadin_index_ % leadin_num_ == 0, start_tick_, t);
      ++leadin_index_;
      --leadin_left_;
      leadin_next_ = leadin_next_.after(leadin_beat_);
    } else if (t == t_off) {
      const std::uint8_t off[3] = {CLICK_STATUS, click_off_note_, 0};
      hand_over(0, off, t);
      click_off_pending_ = false;
    } else if (t == t_click) {
      click(params_[PARAM_ACCENT] && next_click_.first_in_bar, next_click_.tick, t);
      next_click_ = map_->beat_at_or_after(next_click_.tick + 1);
    } else {
      holding_ = false;
      // The reader has already taken a system exclusive message out of the ring, so only an
      // ordinary entry is consumed here.
      if (held_sysex_) {
        deliver(held_.port, sysex_, t);
      } else {
        Ring(*live_[SEQ].output).consume(static_cast<std::size_t>(held_.length));
        if (held_.status == DATA_END) {
          end_seen_ = true;
          end_tick_ = held_.tick;
        } else {
          const std::uint8_t bytes[3] = {held_.status, held_.data[0], held_.data[1]};
          // The length follows the status byte, so a program change goes out as two bytes and not
          // three.
          deliver(held_.port, std::span(bytes, static_cast<std::size_t>(1 + midi_data_length(held_.status))), t);
        }
      }
    }
  }
  if (end_seen_) {
    // Compared with now and not with the horizon: events may be handed over early, but the
    // transport stops only when the end has really come. An end beyond limit_song_ gives NEVER and
    // waits.
    const Nanos t_end = due(end_tick_);
    if (now >= t_end) {
      halt(now, true);
      return NEVER;
    }
    wake = earlier(wake, t_end);
  }
  if (params_[PARAM_SYNC] == SYNC_MTC_SMPTE && mtc_locked_) {
    if (distance(mtc_last_, now) >= MTC_TIMEOUT) {
      halt(now, true);
      return NEVER;
    }
    wake = earlier(wake, mtc_last_.after(MTC_TIMEOUT));
  }
  return earlier(wake, report(now));
}

// Position, beat, tempo and meter news; returns when the next is due.
void DriverCore::follow_map(ticks_t tick) {
  // With an external clock the tempo shown is the measured one, and the map must not overwrite it.
  if (params_[PARAM_SYNC] != SYNC_INTERNAL) return;
  set_param(PARAM_TEMPO, map_->tempo_at(tick), true);
  set_param(PARAM_BEATS_PER_BAR, map_->beats_per_bar_at(tick), true);
  set_param(PARAM_BEAT_LENGTH, map_->beat_length_at(tick), true);
}

Nanos DriverCore::report(Nanos now) {
  // During the lead-in there is nothing to report before the song starts, so that moment is
  // returned as the next wake-up.
  if (!moving_ || now < anchor_backend_) return moving_ ? anchor_backend_ : NEVER;
  const ticks_t tick = position(now);
  position_tick_ = tick;
  params_[PARAM_POSITION] = static_cast<std::int32_t>(static_cast<std::uint64_t>(tick) * 480 / map_->resolution());
  const int fps = params_[PARAM_SYNC] == SYNC_MTC_SMPTE ? mtc_fps_ : options_.config.mtc_rate;
  // Song time times frame rate: 2.5 s at 30 frames per second is frame 75.
  const auto frames = static_cast<std::int32_t>(static_cast<wide>(song_at(now).ns) * fps / 1000000000);
  params_[PARAM_SMPTE_ABSOLUTE] = frames;
  params_[PARAM_SMPTE_RELATIVE] = frames;
  // If several beats went by since the last round, one notice covers them and the next is sought
  // after the present tick.
  if (next_beat_.tick <= tick) {
    post_thread(NOTIFY_BEAT, 0, static_cast<std::intptr_t>(tick));
    next_beat_ = map_->beat_at_or_after(tick + 1);
  }
  follow_map(tick);
  const ticks_t clock = map_->clock_ticks();
  if (tick / clock != last_clock_) {
    last_clock_ = tick / clock;
    clock_reported_ = false;
  }
  Nanos next = earlier(due((last_clock_ + 1) * clock), due(next_beat_.tick));
  // A position goes out only when the last one was acknowledged and the gap has passed. Until then
  // the clock stays unreported, and a slow program later gets the newest position instead of a
  // backlog.
  if (!clock_reported_ && acked_.load()) {
    if (distance(last_report_, now) >= REPORT_GAP) {
      acked_ = false;
      clock_reported_ = true;
      last_report_ = now;
      post_thread(NOTIFY_POSITION, 0, static_cast<std::intptr_t>(tick));
    } else {
      next = earlier(next, last_report_.after(REPORT_GAP));
    }
  }
  return next;
}

void DriverCore::play_immediate(Nanos now) {
  if (!live_[IMM].output) return;
  Entry e;
  // Sends everything complete in the ring at once, stamped with the present time; an unfinished
  // entry waits for a later round. End marks have no meaning here and are skipped.
  while (imm_reader_.next(Ring(*live_[IMM].output), e, imm_sysex_)) {
    if (e.status == SYSEX) {
      deliver(e.port, imm_sysex_, now);
      continue;
    }
    Ring(*live_[IMM].output).consume(static_cast<std::size_t>(e.length));
    if (e.status == DATA_END) continue;
    const std::uint8_t bytes[3] = {e.status, e.data[0], e.data[1]};
    deliver(e.port, std::span(bytes, static_cast<std::size_t>(1 + midi_data_length(e.status))), now);
  }
}

// ---- input

void DriverCore::take_input(Nanos now) {
  MessageFifo::Header h;
  while (input_fifo_.front(h)) {
    scratch_.resize(h.length);
    input_fifo_.pop(scratch_);
    const Nanos when{h.when_ns};
    const std::uint8_t status = scratch_[0];
    const std::int32_t sync = params_[PARAM_SYNC];
    // Clock and transport messages act only under MIDI clock sync, but they are taken out here in
    // any case and do not reach the input rings.
    if (status == 0xF8 || status == 0xFA || status == 0xFB || status == 0xFC || status == 0xF2) {
      if (sync == SYNC_MIDI_CLOCK) follow_midi_clock(scratch_, when);
      continue;
    }
    if (status == 0xF1) {
      if (sync == SYNC_MTC_SMPTE && scratch_.size() >= 2) follow_mtc(scratch_[1], when);
      continue;
    }
    if (status >= 0xF4) continue;  // real time, tune request and the undefined
    const int input = h.port;
    if (params_[PARAM_ECHO].load() && input >= 0 && input < MAX_PORTS) {
      std::vector<std::uint8_t> echo = scratch_;
      const int channel = echo_channel_[input].load();
      // Only channel messages are changed: status 93 with echo channel 0 becomes 90. System
      // exclusive messages keep their first byte.
      if (status >= 0x80 && status < 0xF0 && channel >= 0)
        echo[0] = static_cast<std::uint8_t>((status & 0xF0) | (channel & 0x0F));
      // Goes through deliver, so echoed notes are tracked and a stop ends them too.
      deliver(echo_port_[input].load(), echo, now);
    }
    write_input(input, scratch_, when);
  }
}

void DriverCore::write_input(int input, std::span<const std::uint8_t> message, Nanos when) {
  // Stamped with the place at which the message arrived, not at which it is handled. While stopped
  // it gets the start tick.
  const ticks_t tick = running_ ? position(when) : start_tick_;
  // Status, input and the tick with its lowest byte first, six bytes in all: tick 1234 hex is
  // stored as 34 12 00 00.
  auto header = [&](std::uint8_t status) {
    return std::vector<std::uint8_t>{status, static_cast<std::uint8_t>(input), static_cast<std::uint8_t>(tick),
                                     static_cast<std::uint8_t>(tick >> 8), static_cast<std::uint8_t>(tick >> 16),
                                     static_cast<std::uint8_t>(tick >> 24)};
  };
  for (std::size_t stream = 0; stream < live_.size(); ++stream) {
    Live& s = live_[stream];
    if (!s.input) continue;
    // 12 is the two headers of a system exclusive message. Checking the whole size before anything
    // is queued means a message is taken entirely or counted as lost.
    if (s.owed_bytes + message.size() + 12 > OWED_LIMIT) {
      if (input >= 0 && input < MAX_PORTS) input_lost_[stream][input].fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    // Becomes an entry header, the data and a closing 0xF7 entry. F0 7E 7F F7 takes 6 + 2 + 6 = 14
    // bytes. Only the data may be split, so a long dump can trickle into a small ring.
    if (message[0] == SYSEX) {
      s.owed.emplace_back(header(SYSEX), false);
      std::vector<std::uint8_t> data;
      for (std::size_t i = 1; i < message.size() && message[i] < 0x80; ++i) data.push_back(message[i]);
      s.owed_bytes += data.size() + 12;
      s.owed.emplace_back(std::move(data), true);
      s.owed.emplace_back(header(0xF7), false);
    } else {
      std::vector<std::uint8_t> entry = header(message[0]);
      const std::size_t data = static_cast<std::size_t>(midi_data_length(message[0]));
      // Data bytes missing from a short message are filled with 0, so the entry has the length its
      // status promises.
      for (std::size_t i = 1; i <= data; ++i) entry.push_back(i < message.size() ? message[i] : 0);
      s.owed_bytes += entry.size();
      s.owed.emplace_back(std::move(entry), false);
    }
  }
}

void DriverCore::pay_input_owed() {
  for (Live& s : live_) {
    if (!s.input || s.owed.empty()) continue;
    Ring ring(*s.input);
    bool wrote = false;
    while (!s.owed.empty()) {
      auto& [bytes, splittable] = s.owed.front();
      std::size_t n = 0;
      if (splittable) n = ring.write_some(bytes);
      else if (ring.write(bytes)) n = bytes.size();
      // Stops at a full ring and keeps the order. Empty data, as from F0 F7, also gives n = 0 but
      // must be popped, or it would block the queue.
      if (n == 0 && !bytes.empty()) break;
      wrote = true;
      s.owed_bytes -= n;
      bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      if (!bytes.empty()) break;
      s.owed.pop_front();
    }
    // One notice per round, however many entries were written.
    if (wrote) post(s.sink, NOTIFY_INPUT, 0, 0);
  }
}

// ---- external sync

void DriverCore::follow_midi_clock(std::span<const std::uint8_t> message, Nanos when) {
  switch (message[0]) {
    case 0xFA:
      // A start message returns to tick 0 even in the middle of a run; continue, below, keeps the
      // current start tick.
      begin_following(when, true, true);
      break;
    case 0xFB:
      begin_following(when, !running_, false);
      break;
    case 0xFC:
      if (running_) halt(when, true);
      break;
    case 0xF2:
      // Ignored once clocks are moving the song, since the place then comes from counting them.
      if (message.size() >= 3 && (!running_ || ext_first_clock_)) {
        // Two 7-bit halves, the low one first: bytes 00 01 mean 128. With 20 ticks a clock, song
        // position 8 is 8 x 6 x 20 = tick 960.
        const ticks_t spp = static_cast<ticks_t>(message[1] | message[2] << 7);
        start_tick_ = spp * 6 * map_->clock_ticks();  // a song position counts sixteenths
        position_tick_ = start_tick_;
        post_thread(NOTIFY_LOCATED, 0, static_cast<std::intptr_t>(start_tick_));
      }
      break;
    case 0xF8: {
      if (!running_) break;
      const ticks_t clock = map_->clock_ticks();
      // The first clock marks the start tick itself; each later one is a clock further on.
      const ticks_t tick = ext_first_clock_ ? start_tick_ : ext_clock_tick_ + clock;
      const Nanos s0 = map_->time_of(tick);
      const Nanos s1 = map_->time_of(tick + clock);
      // With no earlier clock to measure from, the map's own tempo serves for the first interval.
      // The minimum of 1 keeps two clocks with the same time from causing a division by zero.
      const std::int64_t interval = ext_first_clock_ ? s1.ns - s0.ns : std::max<std::int64_t>(distance(ext_last_clock_, when).ns, 1);
      ext_first_clock_ = false;
      ext_clock_tick_ = tick;
      ext_last_clock_ = when;
      moving_ = true;
      anchor_backend_ = when;
      anchor_song_ = s0;
      // The song covers one clock of map time in the interval just measured, so a change of speed
      // at the sender shows with one clock's delay. The limit stops just short of the next clock's
      // tick, which plays only when that clock arrives.
      rate_num_ = std::max<std::int64_t>(s1.ns - s0.ns, 1);
      rate_den_ = interval;
      limit_song_ = Nanos{s1.ns - 1};
      // An interval of 20833333 ns times 24 is just under half a second, which gives 120.
      set_param(PARAM_TEMPO, static_cast<std::int32_t>(60000000000LL / (interval * 24)), true);
      break;
    }
    default:
      break;
  }
}

void DriverCore::follow_mtc(std::uint8_t data, Nanos when) {
  const int piece = (data >> 4) & 7;
  mtc_pieces_[piece] = data & 0x0F;
  // A full time code takes eight pieces, so between codes the place is kept by counting quarter
  // frames.
  if (mtc_locked_) ++mtc_quarters_;
  // Pieces must come as 0 to 7 without a gap. After a miss, the value -1 matches no piece, and the
  // count waits for the next 0.
  if (piece == 0) mtc_next_piece_ = 1;
  else if (piece == mtc_next_piece_) ++mtc_next_piece_;
  else mtc_next_piece_ = -1;
  if (piece == 7 && mtc_next_piece_ == 8) {
    static constexpr int RATES[4] = {24, 25, 30, 30};
    const auto& p = mtc_pieces_;
    mtc_fps_ = RATES[(p[7] >> 1) & 3];
    // Each field is a low and a high half. 00:00:02:10 at 25 frames per second is 10 + 25 x 2 = 60
    // frames. The mask removes the rate bits that share the last piece with the hours.
    const std::int64_t frames = (p[0] | p[1] << 4) +
                                mtc_fps_ * ((p[2] | p[3] << 4) + 60 * ((p[4] | p[5] << 4) + 60 * ((p[6] | p[7] << 4) & 0x1F)));
    // The time code names the frame of piece 0, seven quarters ago.
    mtc_quarters_ = frames * 4 + 7;
    if (!mtc_locked_) {
      const Nanos s{static_cast<std::int64_t>(static_cast<wide>(mtc_quarters_) * 250000000 / mtc_fps_)};
      start_tick_ = map_->tick_at(s);
      begin_following(when, !running_, start_tick_ == 0);
      // Set only after begin_following, because begin clears it.
      mtc_locked_ = true;
    }
  }
  if (!mtc_locked_) return;
  mtc_last_ = when;
  const wide quarter = static_cast<wide>(250000000) / mtc_fps_;
  moving_ = true;
  anchor_backend_ = when;
  anchor_song_ = Nanos{static_cast<std::int64_t>(static_cast<wide>(mtc_quarters_) * 250000000 / mtc_fps_)};
  rate_num_ = rate_den_ = 1;
  // The song may run two quarter frames past the last one, 20 ms at 25 frames per second, so a
  // slightly late piece causes no break. After that it stands until the next piece or the timeout
  // in play.
  limit_song_ = Nanos{static_cast<std::int64_t>(anchor_song_.ns + 2 * quarter)};
  params_[PARAM_SMPTE_ABSOLUTE] = static_cast<std::int32_t>(mtc_quarters_ / 4);
}

// ------------------------------------------------------------------ Driver

Driver::Driver(DriverOptions options) : core_(std::make_unique<DriverCore>(std::move(options))) {}
Driver::~Driver() = default;

Handle Driver::open(NotificationSink& sink, StreamMode mode, InputBuffer* input, OutputBuffer* output) {
  return core_->open(sink, mode, input, output);
}

void Driver::close(Handle handle) { core_->close(handle); }
Error Driver::last_error() const { return core_->error_; }
const std::vector<BackendFailure>& Driver::backend_failures() const { return core_->failures_; }
// No backend is in use while the driver is closed, hence the empty name.
std::string_view Driver::backend_name() const {
  return core_->any_open() ? core_->backend()->name() : std::string_view();
}

std::string Driver::describe_backend() const {
  if (!core_->any_open()) return {};
  const Backend& b = *core_->backend();
  const std::string output = b.output_description();
  return std::string(b.name()) + " (" + std::string(b.display_name()) + ")" + (output.empty() ? "" : ": " + output);
}

const std::optional<BackendFailure>& Driver::lost() const { return core_->lost_; }
bool Driver::fall_back() { return core_->fall_back(); }
bool Driver::reconnect() { return core_->reconnect(); }

std::int32_t Driver::get_parameter(int number) const {
  return number >= 0 && number < NUM_PARAMS ? core_->params_[number].load() : 0;
}

bool Driver::set_parameter(int number, std::int32_t value) {
  if (!is_valid(number, value)) {
    core_->error_ = Error::BadParameter;
    return false;
  }
  core_->params_[number] = value;
  if (notifies(number)) core_->post_main(NOTIFY_PARAMETER, static_cast<std::uintptr_t>(number), value);
  // Without a conductor the parameters are the map, so it is rebuilt. With one, only a tempo set
  // during a run matters, and it applies from the present position; the next start reads the
  // conductor again and drops it.
  if (core_->any_open() && (number == PARAM_TEMPO || number == PARAM_BEATS_PER_BAR || number == PARAM_BEAT_LENGTH)) {
    const bool conductor = core_->map_owner_ >= 0;
    if (!conductor) core_->publish_map();
    else if (number == PARAM_TEMPO && core_->running()) core_->publish_map(static_cast<std::uint16_t>(value));
  }
  return true;
}

int Driver::output_name(int output, std::string& name) const {
  const auto& outputs = core_->options_.config.setup.outputs;
  if (output < 0 || output >= static_cast<int>(outputs.size())) return -1;
  // The backend's own name for the port comes first, then the configured one, then a numbered one.
  // An output out of range gives -1 and leaves name alone.
  name = core_->backend() ? core_->backend()->port_name(output) : std::string();
  if (name.empty()) name = outputs[output].name;
  if (name.empty()) name = "Output " + std::to_string(output + 1);
  return output;
}

bool Driver::send(Handle handle, const EVENT& event, int port) {
  DriverCore::Stream* s = core_->stream(handle);
  if (!s) return false;
  const bool timed = handle == FIRST_HANDLE + SEQ;
  // A timed note on fills all eight bytes: status, port, four tick bytes and two data bytes. An
  // immediate one has no tick and takes four.
  std::uint8_t bytes[8];
  std::size_t n = 0;
  bytes[n++] = event.status;
  bytes[n++] = static_cast<std::uint8_t>(port);
  if (timed) {
    const ticks_t t = event.time;
    for (int i = 0; i < 4; ++i) bytes[n++] = static_cast<std::uint8_t>(t >> (8 * i));
  }
  const int data = event.status == DATA_END ? 0 : midi_data_length(event.status);
  if (data > 0) bytes[n++] = event.data1;
  if (data > 1) bytes[n++] = event.data2;
  if (!Ring(*s->output).write(std::span(bytes, n))) return false;
  // Immediate entries should not wait for the next poll. Timed ones are picked up by play in one
  // of its rounds.
  if (!timed) core_->wake();
  return true;
}

bool Driver::locate(ticks_t position) {
  // The conductor is read here, on the thread that edits it, so that the
  // tempo and meter shown after the locate are the song's as it stands.
  if (core_->any_open() && core_->map_owner_ >= 0) core_->publish_map();
  return core_->run(DriverCore::Command::Locate, position);
}

bool Driver::locate_smpte(std::uint32_t frames) {
  // No map exists before the first open. Afterwards shadow_ answers here, as map_ is the timing
  // thread's: frame 75 at 30 frames per second is 2.5 s, and the map gives its tick.
  if (!core_->shadow_) return core_->run(DriverCore::Command::Locate, 0);
  const int fps = core_->options_.config.mtc_rate > 0 ? core_->options_.config.mtc_rate : 30;
  const Nanos t{static_cast<std::int64_t>(frames) * 1000000000 / fps};
  return core_->run(DriverCore::Command::Locate, core_->shadow_->tick_at(t));
}

bool Driver::start() {
  // The conductor is read here, on the thread that edits it.
  if (core_->any_open() && core_->map_owner_ >= 0) core_->publish_map();
  return core_->run(DriverCore::Command::Start);
}

bool Driver::stop() { return core_->run(DriverCore::Command::Stop); }
bool Driver::fast_forward() { return core_->run(DriverCore::Command::FastForward); }
bool Driver::normal_speed() { return core_->run(DriverCore::Command::NormalSpeed); }

void Driver::position_acknowledged(Handle handle) {
  if (!core_->stream(handle)) return;
  // The count releases a start that is waiting for the program, and the flag allows the next
  // position notice.
  core_->acks_.fetch_add(1);
  core_->acked_ = true;
}

bool Driver::attach_conductor(Handle handle, const TEMPOBUF* buffer) {
  DriverCore::Stream* s = core_->stream(handle);
  if (!s) return false;
  if (buffer && buffer->size != 0 && buffer->size != sizeof(buffer->entries)) {
    core_->error_ = Error::BadTempoBuffer;
    return false;
  }
  const int index = handle - FIRST_HANDLE;
  // The buffer is kept by pointer and read again at later starts and locates, so it must stay
  // alive until it is detached or the stream is closed.
  s->conductor = buffer;
  const int previous = core_->map_owner_;
  // The last stream to attach owns the map. Detaching gives it up only if this stream was the
  // owner.
  core_->map_owner_ = buffer ? index : (previous == index ? -1 : previous);
  if (buffer && previous >= 0 && previous != index)
    core_->post(core_->streams_[previous].sink, NOTIFY_TEMPO_MAP_TAKEN, 0, 0);
  core_->publish_map();
  // False also after a successful detach: it says whether a conductor is now attached.
  return buffer != nullptr;
}

bool Driver::echo_channel(int input, int channel) {
  if (input < 0 || input >= MAX_PORTS || channel < -1 || channel > 15) {
    core_->error_ = Error::BadParameter;
    return false;
  }
  // News goes out only on a change, with the channel above the input: channel 3 on input 2 is
  // 30002 hex, and 255 stands for no channel.
  if (core_->echo_channel_[input].exchange(channel) != channel)
    core_->post_main(NOTIFY_PARAMETER, CHANGE_ECHO_CHANNEL, ((channel < 0 ? 255 : channel) << 16) | input);
  return true;
}

bool Driver::echo_port(int input, int port) {
  if (input < 0 || input >= MAX_PORTS || port < 0 || port >= MAX_PORTS) {
    core_->error_ = Error::BadParameter;
    return false;
  }
  if (core_->echo_port_[input].exchange(port) != port)
    core_->post_main(NOTIFY_PARAMETER, CHANGE_ECHO_PORT, (port << 16) | input);
  return true;
}

void Driver::reset() { core_->run(DriverCore::Command::Reset); }

}  // namespace orv::portdrv

/*
 * Plays a fixed song with tempo steps and ramps through a Driver on the jack backend and measures
 * how many frames each note lands from the place computed from the conductor. play_through_jack
 * starts a server, opens a recording client on it, links the driver's one output to that client
 * and queues the notes. Recorder::process then runs in JACK's callback and stores frames, while
 * the calling thread polls until the transport stops. The two threads share the Recorder, so the
 * client is deactivated before its arrays are compared with seconds_of.
 */
#include "tests/portdrv/jack_playback.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/portdrv/driver.h"
#include "song/conduct.h"
#include "tests/common/dummy_jack.h"

namespace orv::portdrv::test {
namespace {

using namespace std::chrono_literals;

// The run polls PARAM_RUNNING instead of waiting for news, so whatever the driver posts is
// dropped.
struct DroppingSink : NotificationSink {
  void post(unsigned, std::uintptr_t, std::intptr_t) override {}
};

COND cond(std::uint8_t kind, ticks_t time, std::uint16_t value) { return make_cond(time, kind, value); }

constexpr std::uint32_t RATE = 48000;

// Records the absolute frame of every MIDI event it receives, and the
// periods the server skipped.
struct Recorder {
  // The song has 115 notes, at ticks 0 to 798 in steps of 7, so this leaves ample room; events
  // beyond it are ignored, not written past the arrays.
  static constexpr std::size_t MAX = 4096;
  jack_port_t* port = nullptr;
  std::array<std::int64_t, MAX> frames{};
  std::array<std::uint8_t, MAX> notes{};
  // Raised only after the frame and note of an entry are stored, so a reader that sees k finds
  // entries 0 to k - 1 complete.
  std::atomic<std::size_t> count{0};
  std::atomic<std::int64_t> dropped{0};
  // Unsigned 32 bits like JACK's frame counter, so the difference to the next cycle stays right
  // when the counter wraps.
  std::uint32_t last_cycle = 0;
  bool started = false;

  static int process(jack_nframes_t n, void* self) {
    auto* r = static_cast<Recorder*>(self);
    const jack_nframes_t first = jack_last_frame_time(r->client);
    // Consecutive cycles lie n frames apart. With n = 256 and a distance of 768, 768 / 256 - 1 = 2
    // periods were skipped. The first call has no earlier cycle to measure from.
    if (r->started && first - r->last_cycle > n) r->dropped += (first - r->last_cycle) / n - 1;
    r->started = true;
    r->last_cycle = first;
    void* buffer = jack_port_get_buffer(r->port, n);
    for (std::uint32_t i = 0; i < jack_midi_get_event_count(buffer); ++i) {
      jack_midi_event_t ev;
      // Keeps note-ons only: any other message, such as a note-off sent at the stop, would shift
      // the pairing of entries with the ticks sent.
      if (jack_midi_event_get(&ev, buffer, i) != 0 || ev.size < 3 || (ev.buffer[0] & 0xF0) != 0x90) continue;
      const std::size_t k = r->count.load();
      if (k >= MAX) continue;
      // The event's time counts from the start of the period, so the cycle's first frame is added.
      r->frames[k] = static_cast<std::int64_t>(first) + ev.time;
      r->notes[k] = ev.buffer[1];
      r->count.store(k + 1);
    }
    return 0;
  }
  jack_client_t* client = nullptr;
};

// Exact seconds of `tick`: every tempo entry takes effect at its time
// rounded up to a MIDI clock (20 ticks at 480 per quarter).
long double seconds_of(const std::vector<COND>& conductor, ticks_t tick) {
  long double seconds = 0;
  ticks_t at = 0;
  unsigned bpm = 0;
  for (const COND& c : conductor) {
    if (c.kind != COND_TEMPO && c.kind != COND_RAMP) continue;
    // Adding 19 before dividing rounds up: 133 becomes 140, while 500 stays 500.
    const ticks_t from = (ticks_t{c.time} + 19) / 20 * 20;
    // Relies on the entries being in order of time.
    if (from > tick) break;
    if (bpm) seconds += static_cast<long double>(from - at) * 60 / (static_cast<long double>(bpm) * 480);
    at = from;
    bpm = c.value;
  }
  // Needs a tempo entry at or before `tick`. For tick 147 of the song below: 140 ticks at 120 and
  // 7 at 150 give 0.15167 s, which is frame 7280 at 48000.
  return seconds + static_cast<long double>(tick - at) * 60 / (static_cast<long double>(bpm) * 480);
}

}  // namespace

JackPlayback play_through_jack(std::uint32_t period) {
  JackPlayback out;
  // The server goes first on every way out: it closes the recording
  // client, whose callback writes into `rec`.
  Recorder rec;
  auto server = std::make_unique<orv::test::DummyJack>(RATE, period);
  rec.client = server->open_client("recorder");
  if (!rec.client) {
    out.why = "jackd -d dummy did not start";
    return out;
  }
  rec.port = jack_port_register(rec.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  // The callback uses rec.client and rec.port, so both are set before activation lets it run.
  jack_set_process_callback(rec.client, &Recorder::process, &rec);
  if (!rec.port || jack_activate(rec.client) != 0) {
    out.why = "the recording client could not start";
    return out;
  }

  // The song: tempo 120, a step to 150 between clocks, a ramp to 96 and a
  // ramp up to 200; notes at odd ticks so that they fall all over periods.
  std::vector<COND> conductor = {cond(COND_TEMPO, 0, 120), cond(COND_METER_NUM, 0, 4),
                                 cond(COND_BEAT_LENGTH, 0, 480), cond(COND_TEMPO, 133, 150)};
  // Eight entries, from 149 at tick 250 down to 100 at tick 460; the tempo entry at 500 completes
  // the ramp.
  for (unsigned v = 149, t = 250; v >= 96; v -= 7, t += 30) conductor.push_back(cond(COND_RAMP, t, static_cast<std::uint16_t>(v)));
  conductor.push_back(cond(COND_TEMPO, 500, 96));
  // Seven entries, from 110 at tick 530 up to 200 at tick 710.
  for (unsigned v = 110, t = 530; v <= 200; v += 15, t += 30) conductor.push_back(cond(COND_RAMP, t, static_cast<std::uint16_t>(v)));
  auto buf = std::make_unique<TEMPOBUF>();
  for (std::size_t i = 0; i < conductor.size(); ++i) buf->entries[i] = conductor[i];
  buf->entries[conductor.size()] = cond(COND_END, 710, 0);

  DriverOptions options;
  options.config.backends = {"jack"};
  options.config.setup.server = server->name();
  options.config.setup.client_name = "orvanta";
  // The client's name is asked of JACK, which may have given it another than the one requested.
  options.config.setup.outputs = {PortSpec{"out", {std::string(jack_get_client_name(rec.client)) + ":in"}}};
  options.config.setup.inputs.clear();
  DroppingSink sink;
  Driver driver(std::move(options));
  OutputBuffer seq_out;
  const Handle seq = driver.open(sink, StreamMode::Sequencer, nullptr, &seq_out);
  if (seq < FIRST_HANDLE || driver.backend_name() != "jack") {
    out.why = "the jack backend did not start";
    return out;
  }
  driver.attach_conductor(seq, buf.get());
  std::vector<ticks_t> ticks;
  for (ticks_t t = 0; t < 800; t += 7) ticks.push_back(t);
  for (std::size_t i = 0; i < ticks.size(); ++i)
    driver.send(seq, make_event(0x90, ticks[i], static_cast<std::uint8_t>(i % 128), 64), 0);
  // Stops the transport by itself at tick 799, which ends the polling below.
  driver.send(seq, make_event(DATA_END, ticks.back() + 1), 0);
  driver.start();
  // The song lasts less than a second; the limit only bounds a run that does not stop.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (driver.get_parameter(PARAM_RUNNING) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  // Events already handed over may still wait for coming cycles: three periods and 20 ms, 84 ms at
  // 1024 frames.
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * period * 1000 / RATE + 20));
  driver.close(seq);
  // From here the callback no longer runs, so the recorded entries hold still.
  jack_deactivate(rec.client);

  out.ran = true;
  out.events = rec.count.load();
  out.dropped = rec.dropped.load();
  // Entries are matched to ticks by index, so one missing event would make every later distance
  // meaningless; -1 marks it as not measured.
  if (out.events != ticks.size()) {
    out.why = "events missing";
    out.worst = -1;
    return out;
  }
  for (std::size_t i = 0; i < out.events; ++i) {
    const auto ideal = static_cast<std::int64_t>(std::llround(seconds_of(conductor, ticks[i]) * RATE));
    // Counted from the first note, which is at tick 0, so the latency of the start cancels out.
    const std::int64_t got = rec.frames[i] - rec.frames[0];
    out.worst = std::max(out.worst, std::abs(got - ideal));
  }
  return out;
}

}  // namespace orv::portdrv::test

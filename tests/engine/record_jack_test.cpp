// The engine end to end through a real JACK server the test starts
// (`jackd -d dummy`).
//
// Recording: while the engine records on the jack backend a client of the
// test's own plays a known phrase into the engine's input, each message at
// a frame of its choosing. The kept take must hold every message at the
// tick of the frame it was sent at, within one tick.
//
// A server killed while the song plays: the transport stops and the loss
// is said within a second, the driver falls back, and Play reconnects once
// the server runs again.
//
// Tick 0 is found in frames by a marker note the song plays at tick 0 to a
// second client of the test. The phrase client feeds the engine's input
// and the marker client hears its output, so the JACK graph has no loop and
// neither side is a period late.
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>

#include "engine/getdata.h"
#include "engine/notify.h"
#include "engine/port.h"
#include "engine/record.h"
#include "engine/transport.h"
#include "platform/portdrv/driver.h"
#include "tests/common/dummy_jack.h"
#include "tests/song/fixture.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kPeriod = 1024;
// 480 ticks a quarter at 120 bpm: 960 ticks a second, 50 frames a tick.
constexpr std::int64_t kFramesPerTick = kRate / 960;
constexpr std::array<std::uint8_t, 3> kMarker = {0x9F, 1, 100};

struct Message {
  std::int64_t frame;  // after tick 0
  std::array<std::uint8_t, 3> bytes;
};

// Notes on three channels, inside ticks and anywhere inside periods;
// note-offs overlap the next note-ons now and then. Each message is at
// least 5 frames from a tick's edge, so that tick 0 falling between two
// frames cannot move it into the next tick.
std::vector<Message> phrase() {
  std::vector<Message> out;
  for (int k = 0; k < 16; ++k) {
    const std::int64_t on = 240 + 108 * k + 16 * (k % 4);
    const auto status = static_cast<std::uint8_t>(k % 3);
    const auto note = static_cast<std::uint8_t>(60 + k);
    out.push_back({on * kFramesPerTick + 5 + (7 * k) % 41, {static_cast<std::uint8_t>(0x90 | status), note, static_cast<std::uint8_t>(40 + k)}});
    out.push_back({(on + 77) * kFramesPerTick + 5 + (13 * k) % 41, {static_cast<std::uint8_t>(0x80 | status), note, 64}});
  }
  std::stable_sort(out.begin(), out.end(), [](const Message& a, const Message& b) { return a.frame < b.frame; });
  return out;
}

// The two clients of the test, run by JACK's threads.
struct Clients {
  std::vector<Message> messages = phrase();
  jack_client_t* listener = nullptr;
  jack_client_t* player = nullptr;
  jack_port_t* in = nullptr;
  jack_port_t* out = nullptr;
  std::atomic<std::int64_t> origin{-1};  // the absolute frame of tick 0
  std::atomic<std::size_t> sent{0};

  static int listen(jack_nframes_t n, void* self) {
    auto* c = static_cast<Clients*>(self);
    void* buffer = jack_port_get_buffer(c->in, n);
    const std::int64_t first = jack_last_frame_time(c->listener);
    for (std::uint32_t i = 0; i < jack_midi_get_event_count(buffer); ++i) {
      jack_midi_event_t ev;
      if (jack_midi_event_get(&ev, buffer, i) != 0 || ev.size != 3) continue;
      if (std::equal(kMarker.begin(), kMarker.end(), ev.buffer) && c->origin.load() < 0) c->origin = first + ev.time;
    }
    return 0;
  }
  static int play(jack_nframes_t n, void* self) {
    auto* c = static_cast<Clients*>(self);
    void* buffer = jack_port_get_buffer(c->out, n);
    jack_midi_clear_buffer(buffer);
    const std::int64_t origin = c->origin.load();
    if (origin < 0) return 0;
    const std::int64_t first = jack_last_frame_time(c->player);
    std::size_t k = c->sent.load();
    for (; k < c->messages.size() && origin + c->messages[k].frame < first + n; ++k) {
      const auto offset = static_cast<std::uint32_t>(std::max<std::int64_t>(origin + c->messages[k].frame - first, 0));
      jack_midi_event_write(buffer, offset, c->messages[k].bytes.data(), 3);
    }
    c->sent = k;
    return 0;
  }
};


struct KeepTake : RecordingReporter {
  int show(const Report& r) override { return r.kind == ReportKind::Question ? IDYES : RecordingReporter::show(r); }
};

// The engine's hold on the driver, let go on every way out.
struct EngineOpen {
  explicit EngineOpen(KeepTake& reporter) { install_reporter(&reporter); }
  ~EngineOpen() {
    program_ready = false;
    port_close();
    install_reporter(nullptr);
  }
};

// Waits, pumping, until `done` or the deadline; false at the deadline.
template <typename Done>
bool pump_until(NotificationQueue& queue, std::chrono::milliseconds most, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
    queue.pump();
  }
  return true;
}

class RecordJackTest : public SongTest {};

TEST_F(RecordJackTest, EveryNoteLandsWithinATickOfWhenItWasSent) {
  // The clients' callbacks run until the server has closed them.
  Clients clients;
  auto server = std::make_unique<DummyJack>(kRate, kPeriod);
  clients.listener = server->open_client("listener");
  if (!clients.listener) GTEST_SKIP() << "JACK cannot run here: jackd -d dummy did not start";
  clients.player = server->open_client("player");
  ASSERT_NE(clients.player, nullptr);
  clients.in = jack_port_register(clients.listener, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  clients.out = jack_port_register(clients.player, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  ASSERT_TRUE(clients.in && clients.out);
  jack_set_process_callback(clients.listener, &Clients::listen, &clients);
  jack_set_process_callback(clients.player, &Clients::play, &clients);
  ASSERT_EQ(jack_activate(clients.listener), 0);
  ASSERT_EQ(jack_activate(clients.player), 0);

  portdrv::DriverOptions options;
  options.config.backends = {"jack"};
  options.config.setup.server = server->name();
  options.config.setup.client_name = "orvanta";
  options.config.setup.outputs = {portdrv::PortSpec{"out", {"listener:in"}}};
  options.config.setup.inputs = {portdrv::PortSpec{"in", {"player:out"}}};
  portdrv::Driver driver(std::move(options));
  NotificationQueue queue;
  KeepTake reporter;
  EngineOpen engine(reporter);
  ASSERT_TRUE(port_open(driver, queue));
  ASSERT_EQ(driver.backend_name(), "jack");
  driver.set_parameter(PARAM_ECHO, 0);
  program_ready = true;
  queue.pump();

  // The marker at tick 0 on a track of its own; the song runs on for 40 s.
  load_track(0, {make_event(kMarker[0], 0, kMarker[1], kMarker[2]), make_event(kMarker[0], 10, kMarker[1], 0)},
             20 * 1920);
  select_only_track(1);
  transport_key(TransportKey::Record);
  queue.pump();
  ASSERT_TRUE(recording);
  ASSERT_TRUE(pump_until(queue, 10s, [&] { return clients.sent.load() == clients.messages.size(); }))
      << "marker heard: " << (clients.origin.load() >= 0) << ", sent " << clients.sent.load();
  // The last note-off has reached the input ring and the engine.
  const auto settle = std::chrono::steady_clock::now() + 100ms;
  pump_until(queue, 200ms, [&] { return std::chrono::steady_clock::now() > settle; });
  transport_key(TransportKey::Stop);
  ASSERT_TRUE(pump_until(queue, 3s, [] { return !recording; }));

  std::map<std::array<std::uint8_t, 3>, ticks_t> recorded;
  for (const EVENT& e : track_events(1))
    if (!e.is_end()) recorded[{e.status, e.data1, e.data2}] = e.time;
  ASSERT_EQ(recorded.size(), clients.messages.size()) << "every message once, and nothing else";
  // The tick a message was sent in, and how far from it the take has it.
  std::int64_t worst = 0;
  for (const Message& m : clients.messages) {
    const auto it = recorded.find(m.bytes);
    ASSERT_NE(it, recorded.end()) << "missing " << int{m.bytes[0]} << " " << int{m.bytes[1]};
    const std::int64_t sent_tick = m.frame / kFramesPerTick;
    worst = std::max(worst, std::abs(static_cast<std::int64_t>(it->second) - sent_tick));
  }
  EXPECT_LE(worst, 1);
  std::printf("%zu messages recorded, worst %lld ticks from the tick they were sent in (period %u frames)\n",
              clients.messages.size(), static_cast<long long>(worst), kPeriod);
  RecordProperty("worst_deviation_ticks", std::to_string(worst));
}

// What the transport showed.
struct PressedLog : TransportViews {
  void show_pressed(TransportButton b) override { pressed.push_back(b); }
  std::vector<TransportButton> pressed;
};

TEST_F(RecordJackTest, AKilledServerStopsTheSongSaysSoAndPlayReconnectsWhenItIsBack) {
  auto server = std::make_unique<DummyJack>(kRate, 256);
  if (!server->open_client("watcher")) GTEST_SKIP() << "JACK cannot run here: jackd -d dummy did not start";
  portdrv::DriverOptions options;
  options.config.backends = {"jack", "nosuch"};
  options.config.setup.server = server->name();
  options.config.setup.outputs = {portdrv::PortSpec{"out", {}}};
  options.config.setup.inputs = {};
  portdrv::Driver driver(std::move(options));
  NotificationQueue queue;
  KeepTake reporter;
  EngineOpen engine(reporter);
  PressedLog views;
  install_transport_views(&views);
  ASSERT_TRUE(port_open(driver, queue));
  ASSERT_EQ(driver.backend_name(), "jack");
  program_ready = true;
  queue.pump();
  // A note on every beat for a minute.
  std::vector<EVENT>& events = patinfo[0].events;
  events.clear();
  for (ticks_t beat = 0; beat < 120; ++beat) {
    events.push_back(note_on(beat * 480, 60));
    events.push_back(note_off(beat * 480 + 240, 60));
  }
  events.push_back(end_marker(120 * 480));

  transport_key(TransportKey::Play);
  ASSERT_TRUE(is_running());
  pump_until(queue, 300ms, [] { return false; });
  ASSERT_TRUE(is_running());
  ASSERT_TRUE(reporter.reports.empty());

  server->kill_server();
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(pump_until(queue, 5s, [&] { return !is_running() && !reporter.reports.empty(); }));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
  EXPECT_LT(took, 1s);
  std::printf("the loss was said and the transport stopped %lld ms after the server was killed\n",
              static_cast<long long>(took.count()));
  RecordProperty("loss_said_after_ms", std::to_string(took.count()));
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].id, 112);
  EXPECT_EQ(reporter.reports[0].text,
            "jack: the JACK server stopped\n"
            "nosuch: not built into this program\n"
            "MIDI plays through null (No MIDI (silence)): nothing is heard.");
  ASSERT_FALSE(views.pressed.empty());
  EXPECT_EQ(views.pressed.back(), TransportButton::Stop);
  EXPECT_EQ(driver.backend_name(), "null");

  // The server runs again: Play plays through it, without a new open.
  const std::string name = server->name();
  server.reset();
  server = std::make_unique<DummyJack>(kRate, 256, name);
  ASSERT_NE(server->open_client("watcher"), nullptr);
  transport_key(TransportKey::Play);
  EXPECT_EQ(driver.backend_name(), "jack");
  EXPECT_TRUE(is_running());
  transport_key(TransportKey::Stop);
  ASSERT_TRUE(pump_until(queue, 2s, [] { return !is_running(); }));
  EXPECT_EQ(reporter.reports.size(), 1u);
  install_transport_views(nullptr);
  port_close();
}

}  // namespace
}  // namespace orv::test

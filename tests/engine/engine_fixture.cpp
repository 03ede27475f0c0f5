/*
 * Drives the engine from a test without real time or real ports. Notifications from the driver are
 * only queued by post(); pump() delivers them, and play() alternates clock steps with pumping.
 * play_song() marks the clock before pressing Play, and heard() and notes_heard() give times from
 * that mark, so start_ns ties the two halves together.
 */
#include "tests/engine/engine_fixture.h"

#include "engine/getdata.h"

namespace orv::test {

using portdrv::Nanos;

void EngineTest::SetUp() {
  SongTest::SetUp();
  // The driver takes the backend over through options, so the raw pointer is kept first and is
  // good only while the driver lives.
  auto virt = std::make_unique<portdrv::VirtualBackend>();
  backend = virt.get();
  portdrv::DriverOptions options;
  options.backend = std::move(virt);
  options.config.setup.outputs = {portdrv::PortSpec{"Out 1", {}}, portdrv::PortSpec{"Out 2", {}}};
  driver = std::make_unique<portdrv::Driver>(std::move(options));
  ASSERT_TRUE(port_open(*driver, *this));

  // These globals outlive a test, so each starts from known values.
  solo = 0;
  recording = false;
  rec_track = -1;
  paused = false;
  disable_playback = false;
  seqinfo.zero_controllers = 0;
  seqinfo.send_program = 0;
  seqinfo.send_volume = 0;
  seqinfo.send_pan = 0;
  seqinfo.chase_controllers = 0;
  install_transport_views(&views);
  program_ready = true;
  pump();
  backend->clear_sent();
  views = ViewsLog{};
}

// The last notifications are handled while the port is open, and the port closes before its driver
// goes.
void EngineTest::TearDown() {
  pump();
  program_ready = false;
  install_transport_views(nullptr);
  port_close();
  driver.reset();
  SongTest::TearDown();
}

void EngineTest::post(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  std::lock_guard lock(mu_);
  queue_.emplace_back(msg, wparam, lparam);
}

// The lock is dropped before the handler runs, so a handler may post again; the loop then delivers
// that too.
void EngineTest::pump() {
  for (;;) {
    std::tuple<unsigned, std::uintptr_t, std::intptr_t> n;
    {
      std::lock_guard lock(mu_);
      if (queue_.empty()) return;
      n = queue_.front();
      queue_.pop_front();
    }
    handle_notification(std::get<0>(n), std::get<1>(n), std::get<2>(n));
  }
}

void EngineTest::play(double ms) {
  constexpr std::int64_t kStepUs = 5000;
  // Time moves in whole steps: play(12) runs three of them, 15 ms.
  for (std::int64_t done = 0; done < static_cast<std::int64_t>(ms * 1000); done += kStepUs) {
    backend->advance(Nanos::from_us(kStepUs));
    pump();
  }
}

void EngineTest::mark_start() { start_ns = backend->clock().ns; }

void EngineTest::play_song(double ms) {
  mark_start();
  transport_key(TransportKey::Play);
  pump();
  play(ms);
}

std::vector<Heard> EngineTest::heard() const {
  std::vector<Heard> out;
  for (const auto& s : backend->sent())
    if (s.ideal.ns >= start_ns)
      out.push_back({static_cast<double>(s.ideal.ns - start_ns) / 1e6, s.output, s.bytes});
  return out;
}

std::vector<std::pair<double, int>> EngineTest::notes_heard() const {
  std::vector<std::pair<double, int>> out;
  // A note-on with velocity 0 is a note-off and is left out.
  for (const Heard& h : heard())
    if (h.bytes.size() == 3 && (h.bytes[0] & 0xF0) == 0x90 && h.bytes[2] > 0) out.emplace_back(h.ms, h.bytes[1]);
  return out;
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

}  // namespace orv::test

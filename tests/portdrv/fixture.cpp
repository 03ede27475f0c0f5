/*
 * Runs a driver against a virtual clock so that tests control time exactly. Setup hands the
 * backend to the driver and opens both streams on one sink; put then fills the sequencer ring, and
 * play_for advances time while moving notifications from the sink to the log that posted searches.
 */
#include "tests/portdrv/fixture.h"

namespace orv::portdrv::test {

DriverFixture::DriverFixture(int outputs, int inputs) : outputs_(outputs), inputs_(inputs) {}

void DriverFixture::SetUp() {
  DriverOptions options;
  options.config.setup.outputs.resize(static_cast<std::size_t>(outputs_));
  options.config.setup.inputs.resize(static_cast<std::size_t>(inputs_));
  auto backend = std::make_unique<VirtualBackend>();
  clock = backend.get();
  options.backend = std::move(backend);
  driver = std::make_unique<Driver>(std::move(options));
  seq = driver->open(sink, StreamMode::Sequencer, &seq_in, &seq_out);
  imm = driver->open(sink, StreamMode::Immediate, &imm_in, &imm_out);
  ASSERT_GE(seq, FIRST_HANDLE);
  ASSERT_GE(imm, FIRST_HANDLE);
  // Drops anything posted while opening, so tests see only their own news.
  sink.take();
}

// The sink and rings are declared after the driver and would be destroyed before it, so it must go
// first.
void DriverFixture::TearDown() { driver.reset(); }

void DriverFixture::put(std::uint8_t status, ticks_t time, std::uint8_t d1, std::uint8_t d2, int port) {
  ASSERT_TRUE(driver->send(seq, make_event(status, time, d1, d2), port));
}

void DriverFixture::play_for(Nanos length, Nanos step) {
  const Nanos end = clock->clock().after(length);
  while (clock->clock() < end) {
    // The last step is shortened to land exactly on the end.
    clock->advance(std::min(step, distance(clock->clock(), end)));
    for (Posted p : sink.take()) {
      p.at = clock->clock();
      if (p.msg == NOTIFY_POSITION) driver->position_acknowledged(seq);
      log.push_back(p);
    }
  }
}

std::vector<Posted> DriverFixture::posted(unsigned msg) const {
  std::vector<Posted> out;
  for (const Posted& p : log)
    if (p.msg == msg) out.push_back(p);
  return out;
}

std::vector<VirtualBackend::Sent> DriverFixture::sent_on(int output) const {
  std::vector<VirtualBackend::Sent> out;
  for (const auto& s : clock->sent())
    if (s.output == output && s.bytes[0] != CLICK_STATUS) out.push_back(s);
  return out;
}

}  // namespace orv::portdrv::test

// A driver on the virtual backend, with its rings and a sink that keeps
// every notification, for tests that play through the timing thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/portdrv/driver.h"
#include "platform/portdrv/virtual/virtual.h"

namespace orv::portdrv::test {

struct Posted {
  unsigned msg;
  std::uintptr_t wparam;
  std::intptr_t lparam;
  Nanos at;  // virtual clock when the test collected it
};

class KeepingSink : public NotificationSink {
 public:
  void post(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) override {
    std::lock_guard lock(mu_);
    pending_.push_back({msg, wparam, lparam, {}});
  }
  // Everything posted since the last call.
  std::vector<Posted> take() {
    std::lock_guard lock(mu_);
    std::vector<Posted> out;
    out.swap(pending_);
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<Posted> pending_;
};

inline Nanos ms(std::int64_t v) { return Nanos::from_ms(v); }
inline COND cond(std::uint8_t kind, ticks_t time, std::uint16_t value) { return make_cond(time, kind, value); }

class DriverFixture : public ::testing::Test {
 protected:
  explicit DriverFixture(int outputs = 2, int inputs = 1);
  void SetUp() override;
  void TearDown() override;

  // Writes events to the sequencer ring; they must fit.
  void put(std::uint8_t status, ticks_t time, std::uint8_t d1 = 0, std::uint8_t d2 = 0, int port = 0);
  // Advances the clock in steps of `step`, acknowledging every position as
  // the program would, and keeps what was posted (with its time).
  void play_for(Nanos length, Nanos step = ms(1));
  std::vector<Posted> posted(unsigned msg) const;
  // Messages sent on `output` whose status is not the metronome's.
  std::vector<VirtualBackend::Sent> sent_on(int output) const;

  VirtualBackend* clock = nullptr;  // owned by the driver
  std::unique_ptr<Driver> driver;
  KeepingSink sink;
  InputBuffer seq_in, imm_in;
  OutputBuffer seq_out, imm_out;
  Handle seq = 0, imm = 0;
  std::vector<Posted> log;
  int outputs_, inputs_;
};

}  // namespace orv::portdrv::test

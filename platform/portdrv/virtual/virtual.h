// The virtual backend: simulated ports on a simulated clock.
//
// Its clock stands still until the test moves it with advance(); the
// driver's timing thread first takes what the test wrote into the rings
// meanwhile (at the clock's time), then does everything that falls due, in
// order, exactly at its time, and advance() returns once the thread waits
// for a time past the new one. Nothing sleeps, so a minute of music takes
// milliseconds, and a run gives the same record every time.
//
// Every message the driver hands over is kept with its ideal time (when the
// driver wanted it) and its actual time (the clock when it was handed over);
// the two differ only when the ring was fed too late. Input is injected as
// if it arrived on a port, now or at a later clock time. The backend can be
// made to lose its ports as a real one loses its server; it starts again
// whole.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/portdrv/backend.h"

namespace orv::portdrv {

class VirtualBackend : public Backend {
 public:
  struct Sent {
    int output = 0;
    std::vector<std::uint8_t> bytes;
    Nanos ideal;
    Nanos actual;
  };
  struct Click {
    bool accent = false;
    Nanos when;
  };

  std::string_view name() const override { return "virtual"; }
  std::string_view display_name() const override { return "Virtual ports (simulated clock)"; }
  std::string port_name(int output) const override;

  // Test side, from the thread that uses the driver.
  void advance(Nanos length);
  Nanos clock() const;
  void inject(int input, std::vector<std::uint8_t> message) { inject_at(input, std::move(message), clock()); }
  void inject_at(int input, std::vector<std::uint8_t> message, Nanos when);
  std::vector<Sent> sent() const;
  std::vector<Click> clicks() const;
  void clear_sent();
  // From now on the backend is lost for `why` (until it starts again).
  void lose(std::string why);
  std::string lost() const override;

 protected:
  std::string start(const BackendSetup& setup, InputHandler& input) override;
  void stop() override;
  Nanos now() override { return clock(); }
  void wait_until(Nanos deadline) override;
  void wake() override;
  // advance() wakes the timing thread: it never needs to look for itself.
  Nanos poll_interval() const override { return Nanos::from_ms(1000000); }
  void deliver(int output, std::span<const std::uint8_t> message, Nanos when) override;
  void speaker_click(bool accent, Nanos when) override;

 private:
  struct Pending {
    int input;
    std::vector<std::uint8_t> message;
    Nanos when;
  };
  void deliver_input_due();  // with mu_ held
  void signal();             // with mu_ held, after any change
  template <typename Ready>
  void await(std::unique_lock<std::mutex>& lock, Ready ready);

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::atomic<std::uint64_t> epoch_{0};
  Nanos now_;
  Nanos target_;
  bool waiting_ = false;  // the timing thread sleeps past target_
  bool woken_ = false;
  bool running_ = false;
  std::string lost_;
  InputHandler* input_ = nullptr;
  BackendSetup setup_;
  std::vector<Pending> pending_;
  std::vector<Sent> sent_;
  std::vector<Click> clicks_;
};

}  // namespace orv::portdrv

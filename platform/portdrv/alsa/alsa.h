// The ALSA backend: ALSA sequencer ports that other programs connect to.
//
// Each driver output is a readable sequencer port and each input a writable
// one. Backend time is the steady clock from start, and a sequencer queue
// started at the same moment schedules every message at its real time, so
// the kernel sends it then. Input is read by a thread of the backend's own
// and stamped with the time it arrived.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "platform/portdrv/backend.h"
#include "platform/portdrv/ports.h"
#include "platform/portdrv/steady.h"

namespace orv::portdrv {

class AlsaBackend : public SteadyBackend {
 public:
  ~AlsaBackend() override;
  std::string_view name() const override { return "alsa"; }
  std::string_view display_name() const override { return "ALSA sequencer ports"; }
  std::string port_name(int output) const override;
  std::string output_description() const override;
  // The sequencer ports of the other clients.
  static PortList other_ports();

 protected:
  std::string start(const BackendSetup& setup, InputHandler& input) override;
  void stop() override;
  Nanos lookahead() const override { return Nanos::from_ms(20); }
  void deliver(int output, std::span<const std::uint8_t> message, Nanos when) override;

 private:
  void read_input();

  void* seq_ = nullptr;      // snd_seq_t
  void* encoder_ = nullptr;  // snd_midi_event_t
  int queue_ = -1;
  std::vector<int> outputs_;
  std::vector<int> inputs_;
  BackendSetup setup_;
  InputHandler* input_ = nullptr;
  std::thread reader_;
  std::atomic<bool> reading_{false};
};

}  // namespace orv::portdrv

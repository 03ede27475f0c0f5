// The JACK backend: JACK MIDI ports, every event at its exact frame.
//
// Backend time is the JACK frame count since start, in nanoseconds. The
// timing thread hands each message over up to two periods plus a
// millisecond early; deliver() turns its time into a frame (rounded to the
// nearest) and queues it, and the process callback writes every message of
// the period at its offset inside it. A message already late goes out at
// the start of the next period. Input events carry the frame they arrived
// at. The process callback neither locks nor allocates.
//
// When the server goes away, JACK calls the shutdown callback; the backend
// is lost from then on ("the JACK server stopped") and wakes the timing
// thread, which stops playing on it within a millisecond.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/portdrv/backend.h"
#include "platform/portdrv/fifo.h"
#include "platform/portdrv/ports.h"
#include "platform/portdrv/steady.h"

namespace orv::portdrv {

class JackBackend : public SteadyBackend {
 public:
  JackBackend();
  ~JackBackend() override;
  std::string_view name() const override { return "jack"; }
  std::string_view display_name() const override { return "JACK MIDI ports"; }
  std::string port_name(int output) const override;
  std::string output_description() const override;
  std::string lost() const override;
  // The MIDI ports of the other clients of the server `setup` names.
  static PortList other_ports(const BackendSetup& setup);

 protected:
  std::string start(const BackendSetup& setup, InputHandler& input) override;
  void stop() override;
  Nanos now() override;
  Nanos lookahead() const override { return lookahead_; }
  void deliver(int output, std::span<const std::uint8_t> message, Nanos when) override;

 private:
  static int process(std::uint32_t frames, void* self);
  static void shutdown(void* self);
  void cycle(std::uint32_t frames);
  std::int64_t frame_of(Nanos t) const;
  Nanos time_of_frame(std::int64_t frame) const;

  BackendSetup setup_;
  void* client_ = nullptr;  // jack_client_t
  std::vector<void*> outputs_;  // jack_port_t
  std::vector<void*> inputs_;
  InputHandler* input_ = nullptr;
  std::uint32_t rate_ = 48000;
  std::uint32_t origin_ = 0;  // frame at start
  Nanos lookahead_;
  std::atomic<bool> alive_{false};
  std::atomic<bool> shut_down_{false};  // by the server, while started
  MessageFifo queue_{1 << 20};
  std::array<std::uint8_t, 1 << 16> scratch_{};
};

}  // namespace orv::portdrv

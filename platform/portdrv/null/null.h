// The null backend: clocked silence.
//
// It keeps time on the steady clock and drops every message, so the program
// runs the same with no MIDI anywhere. The driver falls back to it when no
// other backend starts, and says so once (a BackendFailure per backend
// that failed).
#pragma once

#include "platform/portdrv/backend.h"
#include "platform/portdrv/steady.h"

namespace orv::portdrv {

class NullBackend : public SteadyBackend {
 public:
  std::string_view name() const override { return "null"; }
  std::string_view display_name() const override { return "No MIDI (silence)"; }
  std::string output_description() const override { return "nothing is heard"; }

 protected:
  std::string start(const BackendSetup&, InputHandler&) override {
    clock_.restart();
    return {};
  }
  void stop() override {}
  void deliver(int, std::span<const std::uint8_t>, Nanos) override {}
};

}  // namespace orv::portdrv

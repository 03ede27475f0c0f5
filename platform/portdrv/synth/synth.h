// The synth backend: a General MIDI synthesizer built in, so that a machine
// with no MIDI hardware plays out loud.
//
// FluidSynth with the TimGM6mb sound font renders every output; the audio
// goes to the system's sound server (PipeWire, PulseAudio), to JACK when a
// JACK server is named in the configuration, or to ALSA, whichever starts
// first. Backend time is the steady clock. Each audio block plays the
// messages due inside it at their sample, and the speaker click is a short
// tone mixed in at its sample. render.h renders the same way into a file,
// faster than real time.
#pragma once

#include <memory>
#include <string>

#include "platform/portdrv/backend.h"
#include "platform/portdrv/fifo.h"
#include "platform/portdrv/steady.h"

namespace orv::portdrv {

class SynthEngine;

class SynthBackend : public SteadyBackend {
 public:
  SynthBackend();
  ~SynthBackend() override;
  std::string_view name() const override { return "synth"; }
  std::string_view display_name() const override { return "Built-in synthesizer (General MIDI)"; }
  std::string port_name(int output) const override;
  std::string output_description() const override;

 protected:
  std::string start(const BackendSetup& setup, InputHandler& input) override;
  void stop() override;
  Nanos lookahead() const override { return Nanos::from_ms(30); }
  void deliver(int output, std::span<const std::uint8_t> message, Nanos when) override;
  void speaker_click(bool accent, Nanos when) override;

 private:
  static int render(void* self, int len, int nfx, float* fx[], int nout, float* out[]);

  std::unique_ptr<SynthEngine> engine_;
  void* audio_ = nullptr;  // fluid_audio_driver_t
  std::string audio_driver_;  // FluidSynth's name for it: "pulseaudio", ...
  BackendSetup setup_;
  MessageFifo queue_{1 << 20};
};

}  // namespace orv::portdrv

// One FluidSynth instance and what plays through it: MIDI messages, the
// speaker click, and audio rendered in pieces between them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace orv::portdrv {

class SynthEngine {
 public:
  // Loads `sound_font` (empty: the default) at `rate` samples per second.
  SynthEngine();
  ~SynthEngine();
  std::string load(const std::string& sound_font, double rate);
  _fluid_hashtable_t* settings() { return settings_; }
  _fluid_synth_t* synth() { return synth_; }

  void apply(std::span<const std::uint8_t> message);
  // Starts a click at the next rendered sample.
  void click(bool accent);
  // Renders `frames` samples into left[0..) and right[0..), adding the click.
  void render(float* left, float* right, int frames);

 private:
  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  double rate_ = 44100;
  int click_left_ = 0;  // samples of the click still to play
  float click_gain_ = 0;
};

}  // namespace orv::portdrv

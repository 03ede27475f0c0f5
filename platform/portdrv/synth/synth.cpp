/*
 * Plays MIDI through FluidSynth, either live to an audio device or into a WAV file. Live, deliver
 * and speaker_click put timed entries in a queue, and the audio driver's callback takes them out,
 * rendering up to each entry's sample before applying it. The file path walks its messages in the
 * same render-then-apply way, but derives positions from the message times alone and needs no
 * clock. Both use SynthEngine, which must be loaded before anything is applied or rendered. The
 * module entry at the end offers both to the host.
 */
#include "platform/portdrv/synth/synth.h"

#include <fluidsynth.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/portdrv/hooks.h"
#include "platform/portdrv/module.h"
#include "platform/portdrv/synth/engine.h"
#include "platform/portdrv/synth/render.h"

namespace orv::portdrv {

// ---------------------------------------------------------------- engine

SynthEngine::SynthEngine() = default;

// The synthesizer was made from the settings, so it has to go before them.
SynthEngine::~SynthEngine() {
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

// Returns an empty string on success. After a failure the engine is not fit for playing, but the
// destructor still frees whatever was made.
std::string SynthEngine::load(const std::string& sound_font, double rate) {
  rate_ = rate;
  settings_ = new_fluid_settings();
  if (!settings_) return "the synthesizer cannot start";
  // These are set before new_fluid_synth because the synthesizer takes its sample rate from the
  // settings when it is created.
  fluid_settings_setnum(settings_, "synth.sample-rate", rate);
  fluid_settings_setint(settings_, "synth.cpu-cores", 1);
  fluid_settings_setnum(settings_, "synth.gain", 0.6);
  synth_ = new_fluid_synth(settings_);
  if (!synth_) return "the synthesizer cannot start";
  const std::string font = sound_font.empty() ? DEFAULT_SOUND_FONT : sound_font;
  // The 1 has FluidSynth assign the channels' presets anew from the loaded font.
  if (fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED) return "cannot load the sound font " + font;
  return {};
}

void SynthEngine::apply(std::span<const std::uint8_t> m) {
  if (m.empty()) return;
  const int ch = m[0] & 0x0F;
  // Missing data bytes count as 0, so a short message never reads past its end.
  const int a = m.size() > 1 ? m[1] : 0, b = m.size() > 2 ? m[2] : 0;
  switch (m[0] & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth_, ch, a); break;
    // By the MIDI convention a note-on with velocity 0 is a note-off.
    case 0x90: b ? fluid_synth_noteon(synth_, ch, a, b) : fluid_synth_noteoff(synth_, ch, a); break;
    case 0xA0: fluid_synth_key_pressure(synth_, ch, a, b); break;
    case 0xB0: fluid_synth_cc(synth_, ch, a, b); break;
    case 0xC0: fluid_synth_program_change(synth_, ch, a); break;
    case 0xD0: fluid_synth_channel_pressure(synth_, ch, a); break;
    // Joins two 7-bit halves, low one first: a = 0 and b = 64 give 8192, the centre position.
    case 0xE0: fluid_synth_pitch_bend(synth_, ch, a | b << 7); break;
    case 0xF0:
      if (m[0] == 0xF0 && m.size() >= 2) {
        // FluidSynth wants the body without its F0 and F7 framing. For the six bytes F0 7E 7F 09
        // 01 F7, n is 4; a message without the closing F7 loses only its first byte.
        const std::size_t n = m.size() - (m.back() == 0xF7 ? 2 : 1);
        fluid_synth_sysex(synth_, reinterpret_cast<const char*>(m.data() + 1), static_cast<int>(n), nullptr, nullptr,
                          nullptr, 0);
      }
      break;
    default: break;
  }
}

void SynthEngine::click(bool accent) {
  // 192 samples at 48000 Hz. A click still sounding starts over.
  click_left_ = static_cast<int>(rate_ * 0.004);  // 4 ms
  click_gain_ = accent ? 0.5f : 0.3f;
}

void SynthEngine::render(float* left, float* right, int frames) {
  // This call overwrites the buffers, so the click has to be added after it.
  fluid_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1);
  // The click: a square wave of 2 kHz, fading out.
  const int period = std::max(static_cast<int>(rate_ / 2000), 2);
  // At 48000 Hz the period is 24 samples and the length 192: samples 0 to 11 are positive, 12 to
  // 23 negative, and the level falls in a straight line. click_left_ lasts between calls, so a
  // click cut by the end of a piece goes on in phase in the next.
  const int length = static_cast<int>(rate_ * 0.004);
  for (int i = 0; i < frames && click_left_ > 0; ++i, --click_left_) {
    const int at = length - click_left_;
    const float v = click_gain_ * (at % period < period / 2 ? 1.f : -1.f) * static_cast<float>(click_left_) / static_cast<float>(length);
    left[i] += v;
    right[i] += v;
  }
}

// --------------------------------------------------------------- backend

namespace {
// Shares the queue with real messages; deliver drops messages that begin with this byte, so the
// callback cannot confuse the two.
constexpr std::uint8_t CLICK_MARK = 0xFF;  // a queued speaker click
}

SynthBackend::SynthBackend() = default;
SynthBackend::~SynthBackend() { stop(); }

std::string SynthBackend::port_name(int output) const {
  if (output < 0 || output >= static_cast<int>(setup_.outputs.size())) return {};
  return "Built-in synthesizer " + std::to_string(output + 1);
}

std::string SynthBackend::start(const BackendSetup& setup, InputHandler&) {
  setup_ = setup;
  engine_ = std::make_unique<SynthEngine>();
  // The rate must equal the one render uses to turn times into sample offsets.
  if (std::string why = engine_->load(setup.sound_font, 48000); !why.empty()) {
    engine_.reset();
    return why;
  }
  fluid_settings_t* s = engine_->settings();
  std::vector<const char*> drivers = {"pipewire", "pulseaudio", "jack", "alsa"};
  // A named server means JACK or nothing; the other drivers are not tried as a fallback.
  if (!setup.server.empty()) drivers = {"jack"};
  // A sound server is used when it runs; none is started for us.
  setenv("JACK_NO_START_SERVER", "1", 0);
  // The first driver that opens wins. Each attempt reuses the same settings object, changing just
  // the driver's entries.
  for (const char* d : drivers) {
    fluid_settings_setstr(s, "audio.driver", d);
    if (std::string(d) == "jack") {
      fluid_settings_setint(s, "audio.jack.autoconnect", 1);
      if (!setup.server.empty()) fluid_settings_setstr(s, "audio.jack.server", setup.server.c_str());
    }
    if ((audio_ = new_fluid_audio_driver2(s, &SynthBackend::render, this))) {
      audio_driver_ = d;
      break;
    }
  }
  if (!audio_) {
    engine_.reset();
    return "no sound server or audio device to play to";
  }
  // Backend time counts from here, once an audio driver is running.
  clock_.restart();
  return {};
}

std::string SynthBackend::output_description() const { return audio_ ? "audio to " + audio_driver_ : ""; }

void SynthBackend::stop() {
  // The driver goes first because its callback uses engine_. With null checks and resets, a second
  // call, as from the destructor, does nothing.
  if (audio_) delete_fluid_audio_driver(static_cast<fluid_audio_driver_t*>(audio_));
  audio_ = nullptr;
  engine_.reset();
}

void SynthBackend::deliver(int, std::span<const std::uint8_t> message, Nanos when) {
  // Every output plays through the one synthesizer.
  if (!message.empty() && message[0] != CLICK_MARK) queue_.push(0, when, message);
}

void SynthBackend::speaker_click(bool accent, Nanos when) {
  // The second byte carries the accent as 0 or 1.
  const std::uint8_t mark[2] = {CLICK_MARK, accent};
  queue_.push(0, when, mark);
}

// Called by the audio driver for each block of `len` samples. In a block of 480, a message due 5
// ms after the start has offset 240: samples 0 to 239 are rendered, the message is applied, and
// the rest follows. Fewer than two output buffers is an error, as the engine renders stereo.
int SynthBackend::render(void* self, int len, int, float*[], int nout, float* out[]) {
  auto* b = static_cast<SynthBackend*>(self);
  if (nout < 2) return FLUID_FAILED;
  const Nanos start = b->clock_.now();
  const double rate = 48000;
  int done = 0;
  std::array<std::uint8_t, 4096> bytes{};
  MessageFifo::Header h;
  while (b->queue_.front(h)) {
    // Late messages land at offset 0. Clamping before the conversion keeps a far-off time from
    // overflowing the int.
    const auto offset = static_cast<int>(std::clamp<double>(static_cast<double>(h.when_ns - start.ns) * rate / 1e9, 0, len));
    // Due in a later block; it stays at the front of the queue.
    if (offset >= len) break;
    if (offset > done) {
      b->engine_->render(out[0] + done, out[1] + done, offset - done);
      done = offset;
    }
    const std::size_t n = std::min<std::size_t>(h.length, bytes.size());
    // A message too big for the buffer is popped into an empty span and skipped, so that it cannot
    // block those behind it.
    b->queue_.pop(std::span(bytes.data(), h.length <= bytes.size() ? h.length : 0));
    if (h.length > bytes.size()) continue;
    if (bytes[0] == CLICK_MARK) b->engine_->click(bytes[1] != 0);
    else b->engine_->apply(std::span(bytes.data(), n));
  }
  if (done < len) b->engine_->render(out[0] + done, out[1] + done, len - done);
  return FLUID_OK;
}

// ---------------------------------------------------------------- render

namespace {

std::string render_through_synth(const std::vector<TimedMessage>& messages, Nanos length,
                                 const std::string& sound_font, const std::string& path) {
  constexpr int RATE = 44100;
  SynthEngine engine;
  if (std::string why = engine.load(sound_font, RATE); !why.empty()) return why;
  const Nanos last = messages.empty() ? Nanos{} : messages.back().when;
  // With the last message at 10 s and a length of 5 s, the file lasts 12 s, which is 529200 sample
  // pairs.
  const Nanos end = std::max(length, last.after(Nanos::from_ms(2000)));
  const auto total = static_cast<std::int64_t>(static_cast<double>(end.ns) * RATE / 1e9);
  std::vector<float> left(static_cast<std::size_t>(total)), right(static_cast<std::size_t>(total));
  std::int64_t done = 0;
  for (const TimedMessage& m : messages) {
    // The lower bound `done` makes a message with an earlier time than its predecessor play at
    // once, so the count to render is never negative.
    const auto at = std::clamp<std::int64_t>(static_cast<std::int64_t>(static_cast<double>(m.when.ns) * RATE / 1e9), done, total);
    if (at > done) engine.render(left.data() + done, right.data() + done, static_cast<int>(at - done));
    done = at;
    engine.apply(m.bytes);
  }
  if (total > done) engine.render(left.data() + done, right.data() + done, static_cast<int>(total - done));

  // Written beside the target and renamed at the end, so a failed write leaves an existing file at
  // `path` as it was.
  const std::string temp = path + ".new";
  std::ofstream out(temp, std::ios::binary);
  if (!out) return "cannot write " + path;
  auto u32 = [&](std::uint32_t v) { out.put(static_cast<char>(v)).put(static_cast<char>(v >> 8)).put(static_cast<char>(v >> 16)).put(static_cast<char>(v >> 24)); };
  auto u16 = [&](std::uint16_t v) { out.put(static_cast<char>(v)).put(static_cast<char>(v >> 8)); };
  const auto data_bytes = static_cast<std::uint32_t>(total * 4);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36.
  u32(36 + data_bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  // Format 1 is plain PCM; the fields after it are channels, sample rate, bytes per second, bytes
  // per sample pair and bits per sample.
  u16(1);
  u16(2);
  u32(RATE);
  u32(RATE * 4);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(data_bytes);
  // Samples are interleaved left then right. Values beyond full scale are clipped, as they would
  // wrap round in 16 bits.
  for (std::int64_t i = 0; i < total; ++i)
    for (float v : {left[static_cast<std::size_t>(i)], right[static_cast<std::size_t>(i)]})
      u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.f, 1.f) * 32767))));
  // Closing flushes the buffer, so the check below also catches an error in the last writes.
  out.close();
  if (!out || std::rename(temp.c_str(), path.c_str()) != 0) return "cannot write " + path;
  return {};
}

}  // namespace

}  // namespace orv::portdrv

extern "C" const orv::portdrv::BackendModule* orv_backend_module(const orv::portdrv::ModuleHost* host) {
  using namespace orv::portdrv;
  route_library_messages(host);
  // Static, because the host keeps using the returned pointer after this function ends.
  static const BackendModule module{
      MODULE_VERSION, [] { return std::unique_ptr<Backend>(std::make_unique<SynthBackend>()); }, nullptr,
      &render_through_synth};
  return &module;
}

// What the port driver asks of a backend.
//
// A backend owns the real MIDI ports and a clock. The driver's timing thread
// asks it for the time (`now`), sleeps on it (`wait_until`, cut short by
// `wake`) and hands it every outgoing message with the exact backend time it
// is due at; the backend plays it then (a JACK backend at its frame inside
// the period, the virtual one records it). Messages are handed over
// `lookahead` early at most, so a backend that works in periods can place
// them. Input arrives through the InputHandler the driver gives at start,
// with the backend time it was received.
//
// Each backend lives in a folder of its own and gives a stable `name` (the
// configuration file's word for it) and a `display_name` (for the setup
// program). This header includes no JACK, ALSA or FluidSynth header: the
// backends that need those libraries are modules of their own, loaded when
// the backend is asked for (module.h).
//
// A backend that loses its server while it plays (a JACK server that
// stops) says so through `lost()`, and wakes the timing thread; the driver
// then stops playing on it and the program falls back to another.
//
// The driver spells the lifecycle once: it calls the protected steps in the
// order start, (now, wait_until, deliver, ...), stop, and never after stop.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::portdrv {

// A backend time or a length of time, in nanoseconds.
struct Nanos {
  std::int64_t ns = 0;
  static constexpr Nanos from_us(std::int64_t us) { return {us * 1000}; }
  static constexpr Nanos from_ms(std::int64_t ms) { return {ms * 1000000}; }
  constexpr Nanos after(Nanos length) const { return {ns + length.ns}; }
  friend constexpr auto operator<=>(Nanos, Nanos) = default;
};
constexpr Nanos distance(Nanos from, Nanos to) { return {to.ns - from.ns}; }

// One port as the configuration names it.
struct PortSpec {
  std::string name;                  // our port's name
  std::vector<std::string> connect;  // other programs' ports to link it to
};

struct BackendSetup {
  std::string client_name = "Orvanta";
  std::vector<PortSpec> outputs;
  std::vector<PortSpec> inputs;
  std::string sound_font;  // synth only; empty = the system's default
  std::string server;      // jack only; empty = the default server
};

class InputHandler {
 public:
  virtual ~InputHandler() = default;
  // One complete message (a system exclusive one with its 0xF0 and 0xF7)
  // received on `input` at backend time `when`. Called from the backend's
  // own thread or from wait_until; must not block.
  virtual void received(int input, std::span<const std::uint8_t> message, Nanos when) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::string_view name() const = 0;
  virtual std::string_view display_name() const = 0;
  // The name other programs see for output `index`, after start.
  virtual std::string port_name(int /*output*/) const { return {}; }
  // Where the music goes, in a few words for the user (after start):
  // "audio to pulseaudio", "JACK server default, output 1 not linked".
  virtual std::string output_description() const { return {}; }
  // Why the backend can no longer play ("the JACK server stopped"); empty
  // while it can. Callable from any thread.
  virtual std::string lost() const { return {}; }

 protected:
  friend class DriverCore;
  friend class TapBackend;  // tap.h: hands every call on to the backend it wraps

  // Opens the client and the ports. Returns an empty string, or what went
  // wrong in words.
  virtual std::string start(const BackendSetup& setup, InputHandler& input) = 0;
  virtual void stop() = 0;

  virtual Nanos now() = 0;
  // Returns at `deadline` (by this backend's clock) or earlier after wake().
  virtual void wait_until(Nanos deadline) = 0;
  // Callable from any thread.
  virtual void wake() = 0;
  virtual Nanos lookahead() const { return {}; }
  // How often the timing thread looks at the rings when nothing falls due.
  virtual Nanos poll_interval() const { return Nanos::from_ms(1); }

  // `message` is complete. A `when` already past is played at once.
  virtual void deliver(int output, std::span<const std::uint8_t> message, Nanos when) = 0;
  // A short click from the machine itself. Backends without a sound of
  // their own drop it.
  virtual void speaker_click(bool /*accent*/, Nanos /*when*/) {}
};

// A backend by its configuration name; null, with the reason in `why` when
// given, for a name we do not build or a module that cannot be loaded.
std::unique_ptr<Backend> make_backend(std::string_view name, std::string* why = nullptr);
// The configuration names of the backends this build has, in the order the
// driver tries them by default.
std::vector<std::string_view> backend_names();

}  // namespace orv::portdrv

/*
 * Sends and receives MIDI through JACK ports, with time counted in frames since start() and handed
 * out as nanoseconds. Outgoing messages go from deliver() through a queue to cycle(), which JACK
 * runs once a period on its own thread; incoming events go from cycle() straight to the
 * InputHandler. start() registers the ports, activates the client and then links it, and stop()
 * takes this down, also after a start that failed halfway. When the server goes, now() turns to
 * the steady clock.
 */
#include "platform/portdrv/jack/jack.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>

#include "platform/portdrv/hooks.h"
#include "platform/portdrv/module.h"

namespace orv::portdrv {
namespace {

// Frame and nanosecond products need more than 64 bits: at 48000 Hz, t.ns * rate_ would overflow
// after about 53 hours.
__extension__ typedef __int128 wide;

jack_client_t* client_of(void* p) { return static_cast<jack_client_t*>(p); }

// A client on the server named (the default one when none is), never
// starting a server. The library's own complaints (no server) go to the
// log; the caller says why in its own words.
jack_client_t* open_client(const std::string& name, const std::string& server) {
  jack_status_t status{};
  if (server.empty()) return jack_client_open(name.c_str(), JackNoStartServer, &status);
  // JackServerName tells the library to read the extra server argument, so the flag and the
  // argument must go together.
  return jack_client_open(name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                          server.c_str());
}

constexpr const char* kNoServer = "no JACK server is running";
jack_port_t* port_of(void* p) { return static_cast<jack_port_t*>(p); }

}  // namespace

JackBackend::JackBackend() = default;
JackBackend::~JackBackend() { stop(); }

std::string JackBackend::start(const BackendSetup& setup, InputHandler& input) {
  jack_client_t* c = open_client(setup.client_name, setup.server);
  if (!c) return kNoServer;
  // Stored before anything else can fail, because stop() does nothing without a client.
  client_ = c;
  setup_ = setup;
  input_ = &input;
  shut_down_ = false;
  rate_ = jack_get_sample_rate(c);
  // Needs rate_ set first. With 1024-frame periods at 48000 Hz, two periods are 42666667 ns, and
  // the millisecond makes 43666667.
  lookahead_ = Nanos{time_of_frame(2 * static_cast<std::int64_t>(jack_get_buffer_size(c))).ns}.after(Nanos::from_ms(1));
  auto register_ports = [&](const std::vector<PortSpec>& wanted, unsigned long flags, std::vector<void*>& ports) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const std::string name = wanted[i].name.empty() ? "port " + std::to_string(i + 1) : wanted[i].name;
      jack_port_t* p = jack_port_register(c, name.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
      if (!p) return false;
      ports.push_back(p);
    }
    return true;
  };
  if (!register_ports(setup.outputs, JackPortIsOutput, outputs_) || !register_ports(setup.inputs, JackPortIsInput, inputs_)) {
    stop();
    return "cannot register the JACK MIDI ports";
  }
  // Both callbacks must be in place before jack_activate(), after which process() may run at once;
  // origin_ and the port lists are ready by then for the same reason.
  jack_set_process_callback(c, &JackBackend::process, this);
  jack_on_shutdown(c, &JackBackend::shutdown, this);
  origin_ = jack_frame_time(c);
  alive_ = true;
  if (jack_activate(c) != 0) {
    stop();
    return "cannot activate the JACK client";
  }
  // Links that fail (a port that is not there) are left out.
  for (std::size_t i = 0; i < setup.outputs.size(); ++i)
    for (const std::string& other : setup.outputs[i].connect)
      jack_connect(c, jack_port_name(port_of(outputs_[i])), other.c_str());
  // JACK takes the source port first, so the other program's port leads here, while ours leads for
  // outputs. Links can only be made once the client is active.
  for (std::size_t i = 0; i < setup.inputs.size(); ++i)
    for (const std::string& other : setup.inputs[i].connect)
      jack_connect(c, other.c_str(), jack_port_name(port_of(inputs_[i])));
  clock_.restart();
  return {};
}

// Does nothing when already stopped, so the destructor may call it again. Deactivating ends the
// process callback before the port lists it reads are cleared.
void JackBackend::stop() {
  if (!client_) return;
  alive_ = false;
  shut_down_ = false;
  jack_deactivate(client_of(client_));
  jack_client_close(client_of(client_));
  client_ = nullptr;
  outputs_.clear();
  inputs_.clear();
}

PortList JackBackend::other_ports(const BackendSetup& setup) {
  PortList list;
  jack_client_t* c = open_client(setup.client_name + " setup", setup.server);
  if (!c) {
    list.problem = kNoServer;
    return list;
  }
  // The flags describe the other program's port: one that is an input to its owner is a
  // destination for us. JACK gives null when nothing matches, which leaves the list empty.
  auto fill = [&](unsigned long flags, std::vector<std::string>& out) {
    if (const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_MIDI_TYPE, flags)) {
      for (const char** p = ports; *p; ++p) out.emplace_back(*p);
      jack_free(static_cast<void*>(ports));
    }
  };
  fill(JackPortIsInput, list.destinations);
  fill(JackPortIsOutput, list.sources);
  jack_client_close(c);
  return list;
}

std::string JackBackend::port_name(int output) const {
  if (output < 0 || output >= static_cast<int>(outputs_.size())) return {};
  return jack_port_name(port_of(outputs_[output]));
}

std::string JackBackend::output_description() const {
  std::string text = "JACK server " + (setup_.server.empty() ? std::string("default") : setup_.server);
  if (outputs_.empty()) return text;
  return text + ", output 1 " + port_name(0) + links_text(setup_.outputs[0].connect);
}

std::string JackBackend::lost() const { return shut_down_ ? "the JACK server stopped" : ""; }

// Adding half the divisor rounds to the nearest nanosecond: at 48000 Hz frame 1 is 20833 ns, and
// frame_of(20833) gives 1 again.
Nanos JackBackend::time_of_frame(std::int64_t frame) const {
  return {static_cast<std::int64_t>((static_cast<wide>(frame) * 1000000000 + rate_ / 2) / rate_)};
}

std::int64_t JackBackend::frame_of(Nanos t) const {
  return static_cast<std::int64_t>((static_cast<wide>(t.ns) * rate_ + 500000000) / 1000000000);
}

Nanos JackBackend::now() {
  if (!alive_) return clock_.now();
  // The unsigned 32-bit difference holds across a wrap of JACK's counter: origin 4294967000 and a
  // frame time of 200 give 496.
  return time_of_frame(static_cast<std::uint32_t>(jack_frame_time(client_of(client_)) - origin_));
}

void JackBackend::deliver(int output, std::span<const std::uint8_t> message, Nanos when) {
  // The queue's when_ns carries a frame number here, not nanoseconds, and cycle() compares it as
  // such. Messages larger than scratch_ are dropped, since cycle() copies each one into it; so are
  // those the full queue refuses.
  if (message.size() <= scratch_.size()) queue_.push(output, Nanos{frame_of(when)}, message);
}

int JackBackend::process(std::uint32_t frames, void* self) {
  static_cast<JackBackend*>(self)->cycle(frames);
  return 0;
}

// Called on a thread of JACK's own when the server goes away.
void JackBackend::shutdown(void* self) {
  auto* b = static_cast<JackBackend*>(self);
  // Cleared first, so that the thread woken below finds the backend lost and no longer asks the
  // server for the time.
  b->alive_ = false;
  b->shut_down_ = true;
  b->clock_.wake();
}

void JackBackend::cycle(std::uint32_t frames) {
  jack_client_t* c = client_of(client_);
  const std::int64_t first = static_cast<std::uint32_t>(jack_last_frame_time(c) - origin_);
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    void* buffer = jack_port_get_buffer(port_of(inputs_[i]), frames);
    const std::uint32_t n = jack_midi_get_event_count(buffer);
    for (std::uint32_t e = 0; e < n; ++e) {
      jack_midi_event_t ev;
      if (jack_midi_event_get(&ev, buffer, e) == 0)
        input_->received(static_cast<int>(i), {ev.buffer, ev.size}, time_of_frame(first + ev.time));
    }
  }
  std::array<void*, 16> buffers{};
  std::array<std::uint32_t, 16> last{};
  // Outputs past the sixteenth get no buffer, and the loop below discards messages for them.
  const std::size_t outs = std::min(outputs_.size(), buffers.size());
  for (std::size_t i = 0; i < outs; ++i) {
    buffers[i] = jack_port_get_buffer(port_of(outputs_[i]), frames);
    // JACK requires an output buffer to be cleared every period before events are written to it.
    jack_midi_clear_buffer(buffers[i]);
  }
  MessageFifo::Header h;
  // Stops at the first message due in a later period, leaving it and all behind it queued.
  while (queue_.front(h) && h.when_ns < first + frames) {
    const std::span<std::uint8_t> bytes(scratch_.data(), h.length);
    queue_.pop(bytes);
    if (h.port < 0 || static_cast<std::size_t>(h.port) >= outs) continue;
    // Offsets only grow inside a period; a late message goes first.
    const auto offset = static_cast<std::uint32_t>(std::max<std::int64_t>(h.when_ns - first, last[h.port]));
    // JACK refuses events out of order. With first at 48000, frame 48100 gets offset 100, and a
    // following 48090 also gets 100, not 90; frame 47990, coming first, gets 0.
    jack_midi_event_write(buffers[h.port], offset, bytes.data(), bytes.size());
    last[h.port] = offset;
  }
}

}  // namespace orv::portdrv

extern "C" const orv::portdrv::BackendModule* orv_backend_module(const orv::portdrv::ModuleHost* host) {
  using namespace orv::portdrv;
  // Done before any backend exists, so that even a failed client open reports through the host.
  route_library_messages(host);
  static const BackendModule module{
      MODULE_VERSION, [] { return std::unique_ptr<Backend>(std::make_unique<JackBackend>()); },
      &JackBackend::other_ports, nullptr};
  return &module;
}

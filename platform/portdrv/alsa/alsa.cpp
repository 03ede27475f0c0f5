/*
 * Plays and receives MIDI through the ALSA sequencer. Starting opens a client, creates and links
 * the ports, starts a queue together with the backend clock and launches the reader thread.
 * Outgoing messages are encoded into events and scheduled on that queue; incoming events are
 * decoded by the reader and passed to the input handler. Port listing uses a short-lived client of
 * its own, and the exported function at the end offers all this as a loadable module.
 */
#include "platform/portdrv/alsa/alsa.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <array>

#include "platform/portdrv/hooks.h"
#include "platform/portdrv/module.h"

namespace orv::portdrv {
namespace {

snd_seq_t* seq_of(void* p) { return static_cast<snd_seq_t*>(p); }
snd_midi_event_t* coder_of(void* p) { return static_cast<snd_midi_event_t*>(p); }

// The sequencer, or null. The library's own complaints (no sequencer
// device) go to the log; the caller says why in its own words.
snd_seq_t* open_sequencer() {
  snd_seq_t* seq = nullptr;
  return snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0 ? nullptr : seq;
}

constexpr const char* kNoSequencer = "no ALSA sequencer on this machine";

}  // namespace

// Must run before the members go: destroying a std::thread that is still joinable ends the
// program.
AlsaBackend::~AlsaBackend() { stop(); }

std::string AlsaBackend::start(const BackendSetup& setup, InputHandler& input) {
  snd_seq_t* seq = open_sequencer();
  if (!seq) return kNoSequencer;
  seq_ = seq;
  setup_ = setup;
  input_ = &input;
  snd_seq_set_client_name(seq, setup.client_name.c_str());
  for (const PortSpec& p : setup.outputs) {
    const int port = snd_seq_create_simple_port(seq, p.name.c_str(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // Leaves the list shorter than the setup's, which the size comparison below turns into a
    // failed start.
    if (port < 0) break;
    outputs_.push_back(port);
  }
  for (const PortSpec& p : setup.inputs) {
    const int port = snd_seq_create_simple_port(seq, p.name.c_str(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) break;
    inputs_.push_back(port);
  }
  snd_midi_event_t* coder = nullptr;
  if (outputs_.size() != setup.outputs.size() || inputs_.size() != setup.inputs.size() ||
      snd_midi_event_new(1 << 16, &coder) < 0 || (queue_ = snd_seq_alloc_queue(seq)) < 0) {
    stop();
    return "cannot create the ALSA sequencer ports";
  }
  encoder_ = coder;
  snd_midi_event_no_status(coder, 1);
  // Links that fail (a port that is not there) are left out.
  snd_seq_addr_t addr;
  for (std::size_t i = 0; i < setup.outputs.size(); ++i)
    for (const std::string& other : setup.outputs[i].connect)
      if (snd_seq_parse_address(seq, &addr, other.c_str()) == 0) snd_seq_connect_to(seq, outputs_[i], addr.client, addr.port);
  for (std::size_t i = 0; i < setup.inputs.size(); ++i)
    for (const std::string& other : setup.inputs[i].connect)
      if (snd_seq_parse_address(seq, &addr, other.c_str()) == 0) snd_seq_connect_from(seq, inputs_[i], addr.client, addr.port);
  // Starting the queue only buffers an event; the drain sends it. The clock restarts right after,
  // so that queue time and clock time count from nearly the same moment.
  snd_seq_start_queue(seq, queue_, nullptr);
  snd_seq_drain_output(seq);
  clock_.restart();
  // Set before the thread exists, or its loop could find false and end at once.
  reading_ = true;
  reader_ = std::thread([this] { read_input(); });
  return {};
}

// Joins the reader before closing the sequencer and clearing the ports, because the thread uses
// both. The checks make a second call harmless, as when the destructor follows an explicit stop.
void AlsaBackend::stop() {
  reading_ = false;
  if (reader_.joinable()) reader_.join();
  if (encoder_) snd_midi_event_free(coder_of(encoder_));
  encoder_ = nullptr;
  if (seq_) snd_seq_close(seq_of(seq_));
  seq_ = nullptr;
  outputs_.clear();
  inputs_.clear();
  queue_ = -1;
}

PortList AlsaBackend::other_ports() {
  PortList list;
  snd_seq_t* seq = open_sequencer();
  if (!seq) {
    list.problem = kNoSequencer;
    return list;
  }
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_malloc(&client);
  snd_seq_port_info_malloc(&port);
  // The query moves on to the next higher number, so -1 makes it begin with the first client; the
  // port loop below does the same for each client.
  snd_seq_client_info_set_client(client, -1);
  const int self = snd_seq_client_id(seq);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(port);
      if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
      // The form is client name and port number, such as "Piano:0", which snd_seq_parse_address
      // accepts in a connect list.
      const std::string name =
          std::string(snd_seq_client_info_get_name(client)) + ":" + std::to_string(snd_seq_port_info_get_port(port));
      const unsigned to = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
      const unsigned from = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
      // Both bits are needed, since a port without the subscription bit cannot be linked to. A
      // port that has both pairs goes into both lists.
      if ((caps & to) == to) list.destinations.push_back(name);
      if ((caps & from) == from) list.sources.push_back(name);
    }
  }
  snd_seq_port_info_free(port);
  snd_seq_client_info_free(client);
  snd_seq_close(seq);
  return list;
}

std::string AlsaBackend::port_name(int output) const {
  // Once started, outputs_ and setup_.outputs have the same length, so one range check serves
  // both.
  if (!seq_ || output < 0 || output >= static_cast<int>(outputs_.size())) return {};
  return setup_.client_name + ":" + setup_.outputs[output].name;
}

std::string AlsaBackend::output_description() const {
  if (!seq_ || outputs_.empty()) return "ALSA sequencer";
  return "ALSA sequencer, output 1 " + port_name(0) + links_text(setup_.outputs[0].connect);
}

void AlsaBackend::deliver(int output, std::span<const std::uint8_t> message, Nanos when) {
  if (output < 0 || output >= static_cast<int>(outputs_.size())) return;
  snd_seq_t* seq = seq_of(seq_);
  snd_midi_event_t* coder = coder_of(encoder_);
  // Drops any partial message left in the encoder, so that it cannot run into this one.
  snd_midi_event_reset_encode(coder);
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  if (snd_midi_event_encode(coder, message.data(), static_cast<long>(message.size()), &ev) <= 0 ||
      ev.type == SND_SEQ_EVENT_NONE)
    return;
  snd_seq_ev_set_source(&ev, static_cast<unsigned char>(outputs_[output]));
  snd_seq_ev_set_subs(&ev);
  // A time already past becomes the present one. The split below turns 1500000000 ns into 1 s and
  // 500000000 ns.
  const std::int64_t ns = std::max<std::int64_t>(when.ns, clock_.now().ns);
  snd_seq_real_time_t at{static_cast<unsigned>(ns / 1000000000), static_cast<unsigned>(ns % 1000000000)};
  // The 0 marks the time as absolute on the queue, not relative to now.
  snd_seq_ev_schedule_real(&ev, static_cast<unsigned char>(queue_), 0, &at);
  snd_seq_event_output(seq, &ev);
  snd_seq_drain_output(seq);
}

void AlsaBackend::read_input() {
  snd_seq_t* seq = seq_of(seq_);
  // A coder of this thread's own, because deliver() uses encoder_ from another thread.
  snd_midi_event_t* decoder = nullptr;
  if (snd_midi_event_new(1 << 16, &decoder) < 0) return;
  // Turns running status off, so each decoded message carries its status byte.
  snd_midi_event_no_status(decoder, 1);
  std::vector<pollfd> fds(static_cast<std::size_t>(snd_seq_poll_descriptors_count(seq, POLLIN)));
  snd_seq_poll_descriptors(seq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
  std::vector<std::uint8_t> bytes(1 << 16);
  while (reading_) {
    // The 50 ms limit lets the loop notice that reading_ was cleared even when no input arrives.
    if (poll(fds.data(), fds.size(), 50) <= 0) continue;
    snd_seq_event_t* ev = nullptr;
    // One poll may stand for several events, and those already fetched into the library's buffer
    // no longer wake it, so all are taken here.
    while (snd_seq_event_input_pending(seq, 1) > 0 && snd_seq_event_input(seq, &ev) >= 0 && ev) {
      int input = -1;
      // Turns the port number into the driver's index: with ports {1, 2}, an event for port 2 is
      // input 1. Other ports leave -1 and are dropped.
      for (std::size_t i = 0; i < inputs_.size(); ++i)
        if (inputs_[i] == ev->dest.port) input = static_cast<int>(i);
      snd_midi_event_reset_decode(decoder);
      // Events with no MIDI form, such as announcements of a new link, give a negative result and
      // are skipped.
      const long n = snd_midi_event_decode(decoder, bytes.data(), static_cast<long>(bytes.size()), ev);
      if (input >= 0 && n > 0) input_->received(input, std::span(bytes.data(), static_cast<std::size_t>(n)), clock_.now());
    }
  }
  snd_midi_event_free(decoder);
}

}  // namespace orv::portdrv

extern "C" const orv::portdrv::BackendModule* orv_backend_module(const orv::portdrv::ModuleHost* host) {
  using namespace orv::portdrv;
  route_library_messages(host);
  // Static, because the caller keeps using the returned pointer after this function ends.
  static const BackendModule module{
      MODULE_VERSION, [] { return std::unique_ptr<Backend>(std::make_unique<AlsaBackend>()); },
      [](const BackendSetup&) { return AlsaBackend::other_ports(); }, nullptr};
  return &module;
}

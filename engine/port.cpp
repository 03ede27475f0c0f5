/*
 * Keeps one static Port with both stream handles, the rings and the link to the song model.
 * port_open() fills it and port_close() undoes it; the link's driver pointer doubles as the open
 * flag. Sends and state queries test that flag first, then go to the driver with the handle of
 * their stream. Raw sequencer bytes bypass the driver's send and go straight into the ring.
 */
#include "engine/port.h"

#include "engine/getdata.h"
#include "platform/portdrv/log.h"
#include "song/conduct.h"
#include "song/host.h"

namespace orv {
namespace {

using portdrv::Driver;
using portdrv::FIRST_HANDLE;
using portdrv::Handle;
using portdrv::Ring;

// The real driver as the song model sees it.
class PortDriverLink : public DriverLink {
 public:
  bool is_open() const override { return driver != nullptr; }
  std::int32_t get_parameter(int number) const override {
    // With no driver attached every parameter reads 0, and writes below are dropped.
    return driver ? driver->get_parameter(number) : 0;
  }
  void set_parameter(int number, std::int32_t value) override {
    if (driver) driver->set_parameter(number, value);
  }
  Driver* driver = nullptr;
};

struct Port {
  PortDriverLink link;
  Handle seq = 0;
  Handle imm = 0;
  portdrv::InputBuffer seq_in;
  portdrv::OutputBuffer seq_out;
  portdrv::OutputBuffer imm_out;
};

// Built on first use and kept until the program ends, so the rings outlast each open and close of
// the driver.
Port& the_port() {
  static Port port;
  return port;
}

Ring seq_ring() { return Ring(seq_output()); }

// The driver refused a stream for a fault of ours (a mode already open).
inline constexpr int kLineOpenRefused = 40;

void report_open_failure(Driver& driver) {
  // An error without a message number gives 0 and is reported as an internal error instead.
  const int message = portdrv::message_number(driver.last_error());
  if (message != 0) message_box(message);
  else internal_error("port", kLineOpenRefused);
}

inline constexpr int kMsgCantSetupPort = 112;

}  // namespace

bool port_open(Driver& driver, portdrv::NotificationSink& sink) {
  // An earlier session must end first, since the resets below need rings that no driver is
  // reading.
  port_close();
  Port& p = the_port();
  // Nobody reads the rings while the driver is closed.
  Ring(p.seq_in).reset();
  Ring(p.seq_out).reset();
  Ring(p.imm_out).reset();
  p.seq = driver.open(sink, portdrv::StreamMode::Sequencer, &p.seq_in, &p.seq_out);
  if (p.seq < FIRST_HANDLE) {
    report_open_failure(driver);
    return false;
  }
  // Nothing reads input on the immediate stream.
  p.imm = driver.open(sink, portdrv::StreamMode::Immediate, nullptr, &p.imm_out);
  if (p.imm < FIRST_HANDLE) {
    report_open_failure(driver);
    // port_close() would not release this stream: the link has no driver yet, so it would return
    // at once.
    driver.close(p.seq);
    p.seq = 0;
    return false;
  }
  // Set only once both streams are open, so port_is_open() implies two valid handles.
  p.link.driver = &driver;
  install_driver(&p.link);
  own_tempo_map = driver.attach_conductor(p.seq, &tempobuf);
  return true;
}

// Each backend that could not play, and why; then the one that plays.
void report_backend_failures() {
  if (!port_is_open() || port_driver().backend_failures().empty()) return;
  std::string text;
  for (const portdrv::BackendFailure& f : port_driver().backend_failures()) text += f.backend + ": " + f.reason + "\n";
  message_box(kMsgCantSetupPort, text + "MIDI plays through " + port_driver().describe_backend() + ".");
}

void announce_backend() {
  if (port_is_open()) portdrv::announce("MIDI plays through " + port_driver().describe_backend());
}

void port_fall_back() {
  if (port_is_open() && port_driver().fall_back()) report_backend_failures();
}

bool port_reconnect() {
  if (!port_is_open() || !port_driver().reconnect()) return false;
  announce_backend();
  return true;
}

void port_close() {
  Port& p = the_port();
  if (!p.link.driver) return;
  // The song model lets go of the link before the streams close and the pointer is cleared.
  install_driver(nullptr);
  p.link.driver->close(p.imm);
  p.link.driver->close(p.seq);
  p.link.driver = nullptr;
  p.seq = p.imm = 0;
  own_tempo_map = false;
}

bool port_is_open() { return the_port().link.driver != nullptr; }
// Dereferences the pointer unchecked, so callers test port_is_open() first, as the && chains below
// do.
Driver& port_driver() { return *the_port().link.driver; }
Handle seq_handle() { return the_port().seq; }
Handle imm_handle() { return the_port().imm; }
portdrv::InputBuffer& seq_input() { return the_port().seq_in; }
portdrv::OutputBuffer& seq_output() { return the_port().seq_out; }
portdrv::OutputBuffer& imm_output() { return the_port().imm_out; }

bool is_running() { return port_is_open() && port_driver().get_parameter(PARAM_RUNNING) != 0; }

bool seq_send(const EVENT& e, std::uint8_t port) {
  return port_is_open() && port_driver().send(seq_handle(), e, port);
}

std::size_t seq_ring_room() { return seq_ring().free_space(); }

void seq_ring_write(std::span<const std::uint8_t> bytes) { seq_ring().write(bytes); }

void seq_ring_empty() { seq_ring().reset(); }

bool send_now(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint8_t port) {
  // The event time is 0, as this stream does not wait for a song position.
  return port_is_open() && port_driver().send(imm_handle(), make_event(status, 0, data1, data2), port);
}

}  // namespace orv

// The engine's hold on the port driver.
//
// The program opens two streams on the driver: the sequencer stream, whose
// output ring the feeder fills with timed events and whose input ring the
// recorder reads, and the immediate stream, whose messages go out at once
// (settings before playback, the chase, note previews). The four rings are
// the program's memory and live here, beside the open driver and its two
// handles. The writer's side of an output ring is the head; the driver
// reads at the tail (platform/portdrv/ring.h).
//
// While the driver is open it is also the song model's DriverLink, so
// seqinfo's settings reach its parameters; closing restores the stand-in.
//
// Which backend plays is told to the user: backends that could not start
// at open, or a backend lost while open (a JACK server that stopped), give
// message 112 with why and which backend plays instead; announce_backend()
// puts one line on the terminal naming the backend and where it plays to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/portdrv/driver.h"
#include "song/seq.h"

namespace orv {

// Opens both streams with their rings, posting notifications to `sink`,
// hands the driver the conductor and installs it as the model's driver.
// A failure is reported with the driver's message (107..115) and gives
// false, with nothing left open.
bool port_open(portdrv::Driver& driver, portdrv::NotificationSink& sink);
// After the open: the backends that could not start before the one that
// did, and why, with message 112; nothing when the first one started.
void report_backend_failures();
// "MIDI plays through BACKEND (NAME): WHERE" on the terminal.
void announce_backend();
// The backend in use was lost: the driver falls back to the next, and
// message 112 says why and which plays now.
void port_fall_back();
// After a fall back: the lost backend again, when it starts now (said on
// the terminal). False when it does not, or nothing was lost.
bool port_reconnect();
void port_close();
bool port_is_open();
// The open driver; only while port_is_open().
portdrv::Driver& port_driver();
portdrv::Handle seq_handle();
portdrv::Handle imm_handle();
portdrv::InputBuffer& seq_input();
portdrv::OutputBuffer& seq_output();
portdrv::OutputBuffer& imm_output();

bool is_running();

// Sequencer stream. An event is written whole or refused (ring full).
bool seq_send(const EVENT& e, std::uint8_t port);
std::size_t seq_ring_room();
// Raw bytes at the head; they must fit (seq_ring_room).
void seq_ring_write(std::span<const std::uint8_t> bytes);
// head = tail = 0.
void seq_ring_empty();

// Immediate stream: sent at once; false when its ring is full.
bool send_now(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint8_t port);

}  // namespace orv

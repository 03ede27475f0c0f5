// A fresh song and a port driver on the virtual backend for every test.
//
// The engine is the program's: it opens both streams, and the driver's
// notifications are queued as the frame window would receive them and
// handed to the engine by pump(). play() moves the simulated clock in steps
// shorter than a MIDI clock and pumps after each, as the message loop
// would. Nothing sleeps.
//
// The Controls options that send settings before playback start off, so
// that what is heard is the song; the tests of those sends turn them on.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <tuple>
#include <vector>

#include "engine/port.h"
#include "engine/transport.h"
#include "platform/portdrv/virtual/virtual.h"
#include "tests/song/fixture.h"

namespace orv::test {

// One message the virtual backend put out.
struct Heard {
  double ms;  // ideal time since the start of playback
  int output;
  std::vector<std::uint8_t> bytes;
};

// Counts what the engine asked of the windows.
struct ViewsLog : TransportViews {
  void show_pressed(TransportButton b) override { pressed.push_back(b); }
  void stream_rebuilt() override { ++rebuilt; }
  void show_beat(std::int32_t beat) override { beats.push_back(beat); }
  void beep() override { ++beeps; }
  void redraw_track_sheet() override { ++track_sheet; }
  std::vector<TransportButton> pressed;
  std::vector<std::int32_t> beats;
  int rebuilt = 0;
  int beeps = 0;
  int track_sheet = 0;
};

class EngineTest : public SongTest, public portdrv::NotificationSink {
 protected:
  void SetUp() override;
  void TearDown() override;

  void post(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) override;
  // Hands every queued notification to the engine, as the frame would.
  void pump();
  // Moves the clock on by `ms`, feeding on the way.
  void play(double ms);
  // Presses p and plays for `ms`.
  void play_song(double ms);

  // Messages put out since the clock stood at `start_ns` (set by
  // play_song and by mark_start).
  std::vector<Heard> heard() const;
  // Only the note-ons, as (ms, note) pairs.
  std::vector<std::pair<double, int>> notes_heard() const;
  void mark_start();
  bool running() const { return is_running(); }

  portdrv::VirtualBackend* backend = nullptr;
  std::unique_ptr<portdrv::Driver> driver;
  ViewsLog views;
  std::int64_t start_ns = 0;

 private:
  std::mutex mu_;
  std::deque<std::tuple<unsigned, std::uintptr_t, std::intptr_t>> queue_;
};

// Milliseconds of `ticks` at 120 beats per minute and 480 ticks a beat.
constexpr double ms_at_120(ticks_t ticks) { return ticks * 500.0 / 480.0; }

std::vector<std::uint8_t> bytes(std::initializer_list<int> values);

}  // namespace orv::test

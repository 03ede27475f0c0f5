/*
 * Brings the song's globals to a known state around each test, and builds the events and
 * environment variables that tests need.
 */
#include "tests/song/fixture.h"

#include <stdlib.h>

#include "song/storage.h"
#include "song/sysex.h"

namespace orv::test {

void SongTest::SetUp() {
  install_driver(nullptr);
  install_reporter(nullptr);
  install_edit_scope(nullptr);
  install_song_events(nullptr);
  driver_defaults() = DriverDefaults{};
  build_seqdefault();
  song_reset();
  // Cleared after the reset, so that reports raised during set-up don't count in the test.
  recorded_reports() = RecordingReporter{};
  ASSERT_EQ(sysex_blocks_in_use(), 0u);
}

void SongTest::TearDown() {
  for (int k = 0; k < MAXTRACKS; ++k) clear_track(k);
  EXPECT_EQ(sysex_blocks_in_use(), 0u) << "a test left sysex chains behind";
}

void SongTest::load_track(int trk, std::initializer_list<EVENT> events, ticks_t end_time) {
  // Events are stored in the order given, with the end marker added here.
  clear_track(trk);
  patinfo[trk].events.assign(events);
  patinfo[trk].events.push_back(end_marker(end_time));
}

std::vector<EVENT> SongTest::track_events(int trk) { return patinfo[trk].events; }

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  // The old value is copied before setenv can invalidate the pointer. A variable that was unset is
  // removed again at the end, not left empty.
  if (const char* old = std::getenv(name)) saved_ = old;
  ::setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (saved_) ::setenv(name_, saved_->c_str(), 1);
  else ::unsetenv(name_);
}

static std::uint8_t byte(int v) { return static_cast<std::uint8_t>(v); }

EVENT note_on(ticks_t time, int note, int velocity, int channel) {
  return make_event(byte(0x90 | channel), time, byte(note), byte(velocity));
}
// A note-on with velocity 0, which MIDI reads as a note-off, so expected lists hold status 0x90
// and not 0x80.
EVENT note_off(ticks_t time, int note, int channel) {
  return make_event(byte(0x90 | channel), time, byte(note), 0);
}
EVENT controller(ticks_t time, int number, int value, int channel) {
  return make_event(byte(0xB0 | channel), time, byte(number), byte(value));
}
EVENT end_marker(ticks_t time) { return make_event(DATA_END, time); }

}  // namespace orv::test

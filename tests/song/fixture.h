// A fresh song for every test: the stand-in driver and reporter, seqdefault
// built from the driver's defaults, every track empty, no reports recorded.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "song/host.h"
#include "song/seq.h"

namespace orv::test {

class SongTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The reports recorded since SetUp.
  const std::vector<Report>& reports() const { return recorded_reports().reports; }

  // Replaces track `trk` with `events` followed by DATA_END at `end_time`.
  static void load_track(int trk, std::initializer_list<EVENT> events, ticks_t end_time = 0);
  static std::vector<EVENT> track_events(int trk);
};

// Sets an environment variable for its own lifetime, then puts back what
// was there before.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

EVENT note_on(ticks_t time, int note, int velocity = 100, int channel = 0);
EVENT note_off(ticks_t time, int note, int channel = 0);  // 0x9n, velocity 0
EVENT controller(ticks_t time, int number, int value, int channel = 0);
EVENT end_marker(ticks_t time);

}  // namespace orv::test

// A fresh song with the editing layer installed: the marked regions and
// the event filter as the song model's editing scope, track 1 current, an
// empty region table, the filter at its start values, an empty clipboard,
// no undo, and an undo directory of the test's own.
#pragma once

#include <string>
#include <vector>

#include "song/seq.h"
#include "tests/song/fixture.h"

namespace orv::test {

inline constexpr ticks_t kBeat = 480;
inline constexpr ticks_t kBar = 4 * kBeat;  // 4/4 at 480
// The first tick of bar `bar` (1-based) in 4/4.
constexpr ticks_t bar(int n) { return static_cast<ticks_t>(n - 1) * kBar; }

class EditingTest : public SongTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Exactly these tracks (0-based) selected.
  static void select(std::initializer_list<int> tracks);
  // The ids of the messages reported since SetUp, notices as 0.
  std::vector<int> message_ids() const;

  std::string undo_dir_;
};

}  // namespace orv::test

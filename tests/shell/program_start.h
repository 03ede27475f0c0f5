// The whole program started for a picture program or a benchmark: on the
// virtual backend, without a test clock.
#pragma once

#include <memory>
#include <string>

#include "platform/portdrv/virtual/virtual.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/orvanta.h"

namespace orv::test {

// The program started on `song` (none when empty) with the virtual
// backend, its frame `width` x `height`; null when it did not start.
inline win::HWND start_program(const std::string& song, int width, int height) {
  win::testing::init_for_tests();
  StartOptions options;
  options.backend = std::make_unique<portdrv::VirtualBackend>();
  options.song = song;
  const win::HWND frame = start_orvanta(std::move(options));
  if (!frame) return {};
  win::move_window(frame, 0, 0, width, height);
  win::testing::pump();
  return frame;
}

}  // namespace orv::test

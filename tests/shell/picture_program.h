// What the picture programs (orv-*-screens) share: each picture saved
// through the window layer, with whether every one was; and, for those
// that run the whole program on a song, its start.
#pragma once

#include <memory>
#include <string>

#include "platform/portdrv/virtual/virtual.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/orvanta.h"

namespace orv::test {

inline bool all_pictures_saved = true;

inline void shoot(win::HWND window, const std::string& path) {
  all_pictures_saved = win::testing::save_picture(window, path) && all_pictures_saved;
}

// The program started on `song` with the virtual backend, its frame
// `width` x `height`; null when it did not start.
inline win::HWND start_on_song(const std::string& song, int width, int height) {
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

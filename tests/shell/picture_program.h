// What the picture programs (orv-*-screens) share: each picture saved
// through the window layer, with whether every one was; and the start of
// those that run the whole program (tests/shell/program_start.h).
#pragma once

#include <string>

#include "platform/window/testing.h"
#include "tests/shell/program_start.h"

namespace orv::test {

inline bool all_pictures_saved = true;

inline void shoot(win::HWND window, const std::string& path) {
  all_pictures_saved = win::testing::save_picture(window, path) && all_pictures_saved;
}

}  // namespace orv::test

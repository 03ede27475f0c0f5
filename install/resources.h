// The installer's resource script (install/install.rc), which the build
// puts into the program.
#pragma once

#include <string_view>

namespace orv::install {

std::string_view install_resources();

}  // namespace orv::install

#include "files/dialogdirs.h"

namespace orv {

std::string song_dir;

}  // namespace orv

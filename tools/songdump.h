// The song as text, one record per line, for orvanta-tool dump. The format
// is stable and documented in docs/orvanta-tool.md.
#pragma once

#include <string>

namespace orv {

// The dump of the song now in the model.
std::string dump_song();

}  // namespace orv

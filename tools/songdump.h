// The song as text, one record per line, for orvanta-tool dump. The format
// is stable and documented in docs/orvanta-tool.md.
#pragma once

#include <string>

namespace orv {

// The dump of the song now in the model.
std::string dump_song();

// A name as the dump writes it: in double quotes, a quote, a backslash or a
// byte outside the printable ASCII range written as \xHH.
std::string quoted(const char* name);

}  // namespace orv

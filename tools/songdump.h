// The song as text, one record per line, for orvanta-tool dump. The format
// is stable and documented in docs/orvanta-tool.md.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orv {

// Takes the next piece of the text; false when it could not be kept, which
// ends the dump.
using DumpWriter = std::function<bool(std::string_view)>;

// The dump of the song now in the model, handed to `write` in pieces of up
// to a megabyte; false when `write` refused one.
bool dump_song(const DumpWriter& write);
// The same as one string.
std::string dump_song();

// A name as the dump writes it: in double quotes, a quote, a backslash or a
// byte outside the printable ASCII range written as \xHH.
std::string quoted(const char* name);

// A name as the dump writes it: in double quotes, a quote, a backslash or a
// byte outside the printable ASCII range written as \xHH.
std::string quoted(const char* name);

}  // namespace orv

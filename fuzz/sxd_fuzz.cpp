// Fuzz target for the system exclusive text reader.
//
// Any input must be read without a fault of memory or arithmetic, give the
// same result whole and cut into two pieces at any point, and when it is
// accepted hold only data bytes (below 0x80) that its own written text
// reads back unchanged and that a chain holds whole. A refused input names
// a line inside the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/sysexfile.h"
#include "song/sysex.h"

namespace {

using namespace orv;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SxdReader whole;
  whole.feed(text);
  const std::optional<SxdError> error = whole.finish();

  SxdReader split;
  const std::size_t cut = size ? data[0] % (size + 1) : 0;
  if (split.feed(text.substr(0, cut))) split.feed(text.substr(cut));
  const std::optional<SxdError> split_error = split.finish();
  check(error.has_value() == split_error.has_value());
  check(split.bytes() == whole.bytes());

  if (error) {
    check(error->fault == split_error->fault && error->line == split_error->line);
    const auto lines = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    check(error->fault == SxdFault::Empty || error->fault == SxdFault::TooLarge ||
          (error->line >= 1 && error->line <= lines));
    check(whole.bytes().empty());
    return 0;
  }
  const std::vector<std::uint8_t>& bytes = whole.bytes();
  check(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; }));
  SxdReader again;
  again.feed(sxd_text(bytes));
  check(!again.finish() && again.bytes() == bytes);

  const std::uint16_t chain = sysex_create(bytes);
  check(chain != 0 && sysex_bytes(chain) == bytes);
  sysex_free(chain);
  check(sysex_blocks_in_use() == 0);
  return 0;
}

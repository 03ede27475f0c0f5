// Fuzz target for the screen layout file reader.
//
// Any input must be read without a fault of memory; an accepted layout
// lists at most 50 editor windows and writes back as the very bytes it was
// read from.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/file/cursor.h"
#include "files/setupfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  ReadCursor in({data, size});
  LayoutImage layout;
  if (read_layout(in, layout)) return 0;
  MemorySink out;
  if (layout.editors.size() > LAYOUT_MAX_EDITORS || !write_layout(out, layout)) std::abort();
  if (out.bytes.size() != in.offset() || std::memcmp(out.bytes.data(), data, out.bytes.size()) != 0) std::abort();
  return 0;
}

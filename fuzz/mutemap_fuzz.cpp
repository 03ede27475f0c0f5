// Fuzz target for the mute map file reader.
//
// Any input must be read without a fault of memory; an accepted map holds
// one status for each whole word of the input up to 64, each Play or Mute.
#include <cstdint>
#include <cstdlib>

#include "platform/file/cursor.h"
#include "files/setupfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  ReadCursor in({data, size});
  std::vector<std::uint16_t> statuses;
  if (read_mute_map(in, statuses)) return 0;
  if (statuses.size() != std::min<std::size_t>(size / 2, MUTE_MAP_WORDS)) std::abort();
  for (std::size_t k = 0; k < statuses.size(); ++k)
    if (statuses[k] != TRK_PLAY && statuses[k] != TRK_MUTE) std::abort();
  return 0;
}

// Fuzz target for the instrument database reader.
//
// Any input must be read without a fault of memory; an accepted database
// holds one record for each whole 71 bytes of the input, at most 10,000,
// each name ending inside its field, and the records are the input's
// bytes but for the names' last byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/file/cursor.h"
#include "files/instruments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  ReadCursor in({data, size});
  std::vector<INSTRUMENT> records;
  if (read_instrument_records(in, records)) {
    if (size / sizeof(INSTRUMENT) <= MAX_INSTRUMENTS) std::abort();
    return 0;
  }
  if (records.size() != size / sizeof(INSTRUMENT)) std::abort();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::uint8_t* stored = data + i * sizeof(INSTRUMENT);
    const auto* read = reinterpret_cast<const std::uint8_t*>(&records[i]);
    if (read[INSTRUMENT_NAME_SIZE - 1] != 0) std::abort();
    if (std::memcmp(read, stored, INSTRUMENT_NAME_SIZE - 1) != 0 ||
        std::memcmp(read + INSTRUMENT_NAME_SIZE, stored + INSTRUMENT_NAME_SIZE,
                    sizeof(INSTRUMENT) - INSTRUMENT_NAME_SIZE) != 0)
      std::abort();
  }
  return 0;
}

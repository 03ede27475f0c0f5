// Fuzz target for the setup file reader.
//
// Any input must be read without a fault of memory; an accepted setup has
// version 100, every text ends inside its field, and it is the input's
// first 467 bytes exactly.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/file/cursor.h"
#include "files/setupfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  ReadCursor in({data, size});
  SETUPFILE setup;
  if (read_setup_image(in, setup)) return 0;
  if (setup.version != SETUP_FILE_VERSION || size < sizeof setup || std::memcmp(&setup, data, sizeof setup) != 0)
    std::abort();
  for (const char* text : {setup.song_dir, setup.layout_dir, setup.mute_dir})
    if (strnlen(text, DIRECTORY_FIELD) == DIRECTORY_FIELD) std::abort();
  if (strnlen(setup.instrument_db, sizeof setup.instrument_db) == sizeof setup.instrument_db) std::abort();
  return 0;
}

// Fuzz target for the song file reader.
//
// Any input must be read without a fault of memory or arithmetic, and must
// either be refused or become a song. A song that was accepted must write
// out, read back and write out again to the very same bytes, and must dump.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/file/cursor.h"
#include "files/loadfile.h"
#include "song/host.h"
#include "song/seq.h"
#include "tools/songdump.h"

namespace {

using namespace orv;

// Reports are not kept: a long run would pile them up.
class Silence : public Reporter {
 public:
  int show(const Report&) override { return IDNO; }
};

bool read_and_install(std::span<const std::uint8_t> bytes) {
  ReadCursor in(bytes);
  SongImage song;
  return !read_song(in, song) && !install_song(song);
}

void prepare() {
  static Silence silence;
  install_reporter(&silence);
  build_seqdefault();
  song_reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool prepared = (prepare(), true);
  static_cast<void>(prepared);
  if (!read_and_install({data, size})) return 0;

  MemorySink first;
  if (!write_song(first)) std::abort();
  if (dump_song().empty()) std::abort();
  if (!read_and_install(first.bytes)) std::abort();
  MemorySink second;
  if (!write_song(second) || second.bytes != first.bytes) std::abort();
  return 0;
}

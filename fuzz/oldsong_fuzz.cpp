// Fuzz target for the older song file reader.
//
// Any input must be read without a fault of memory or arithmetic, and must
// either be refused or become a song whose every track ends with its one
// end marker, with no status below 0x80, no system exclusive data, a
// conductor ending with its end entry and a meter map from bar 1. An
// accepted song must save as a song file that reads back to the same
// bytes, and must dump.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/file/cursor.h"
#include "files/loadfile.h"
#include "files/oldfile.h"
#include "song/conduct.h"
#include "song/host.h"
#include "song/seq.h"
#include "song/sysex.h"
#include "tools/songdump.h"

namespace {

using namespace orv;

// Reports are not kept: a long run would pile them up.
class Silence : public Reporter {
 public:
  int show(const Report&) override { return IDNO; }
};

void check(bool ok) {
  if (!ok) std::abort();
}

void prepare() {
  static Silence silence;
  install_reporter(&silence);
  build_seqdefault();
  song_reset();
}

void check_song() {
  for (const PATINFO& p : patinfo) {
    check(p.num_events() >= 1 && p.num_events() <= OLDER_MAX_EVENTS && p.last().is_end());
    for (std::uint32_t i = 0; i + 1 < p.num_events(); ++i)
      check(p.events[i].status >= 0x80 && !p.events[i].is_end());
  }
  check(sysex_blocks_in_use() == 0);
  check(num_cond >= 1 && num_cond <= MAXCOND && conductor()[num_cond - 1].kind == COND_END);
  check(num_meters >= 1 && num_meters <= MAXMETERS && metermap[0].bar == 1);
  check(seqinfo.resolution == 480);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool prepared = (prepare(), true);
  static_cast<void>(prepared);
  {
    ReadCursor in({data, size});
    SongImage song;
    if (read_older_song(in, song) || install_song(song)) return 0;
  }
  check_song();
  check(!dump_song().empty());
  MemorySink first;
  check(write_song(first));
  ReadCursor again(first.bytes);
  SongImage song;
  check(!read_song(again, song) && !install_song(song));
  MemorySink second;
  check(write_song(second) && second.bytes == first.bytes);
  return 0;
}

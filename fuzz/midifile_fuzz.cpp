// Fuzz target for the MIDI file reader.
//
// Any input must be read without a fault of memory or arithmetic, into a
// new song and merged into that song again with the tempo and meter
// options off, and must leave a consistent song: every track in time order
// with one end marker and at most MAXEVENTS events, the conductor in time
// order ending with its end entry, the meter map sorted by bar.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "files/midifile.h"
#include "song/conduct.h"
#include "song/host.h"
#include "song/seq.h"

namespace {

using namespace orv;

// Reports are not kept: a long run would pile them up.
class Silence : public Reporter {
 public:
  int show(const Report&) override { return IDOK; }
};

void prepare() {
  static Silence silence;
  install_reporter(&silence);
  build_seqdefault();
}

void check(bool ok) {
  if (!ok) std::abort();
}

void check_song() {
  for (const PATINFO& p : patinfo) {
    check(p.num_events() >= 1 && p.num_events() <= MAXEVENTS && p.last().is_end());
    for (std::uint32_t i = 0; i + 1 < p.num_events(); ++i) {
      check(!p.events[i].is_end());
      check(p.events[i].time <= p.events[i + 1].time);
    }
  }
  check(num_cond >= 1 && num_cond <= MAXCOND && conductor()[num_cond - 1].kind == COND_END);
  for (int i = 0; i + 1 < num_cond; ++i) check(conductor()[i].time <= conductor()[i + 1].time);
  check(num_meters >= 1 && num_meters <= MAXMETERS && metermap[0].bar == 1);
  for (int i = 0; i + 1 < num_meters; ++i) check(metermap[i].bar < metermap[i + 1].bar);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool prepared = (prepare(), true);
  static_cast<void>(prepared);
  const std::span<const std::uint8_t> file(data, size);
  import_midi_data(file, {});
  check_song();
  import_midi_data(file, {.merge = true, .keep_tempo = false, .keep_meter = false});
  check_song();
  return 0;
}

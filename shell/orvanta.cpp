// Orvanta's entry point. Until the main window exists it runs a short
// headless demonstration of the song model and says so.
#include <cstdio>

#include "song/conduct.h"
#include "song/edit.h"
#include "song/host.h"
#include "song/seq.h"
#include "song/timebase.h"

int main() {
  using namespace orv;
  std::puts("Orvanta: the main window is not built yet; this is a headless demonstration of the song model.\n");
  build_seqdefault();
  song_reset();
  std::printf("New song: %u bpm, %u/%u, %u ticks per quarter note\n", unsigned{seqinfo.tempo},
              unsigned{seqinfo.meter_num}, unsigned{seqinfo.meter_den}, unsigned{seqinfo.resolution});
  return 0;
}

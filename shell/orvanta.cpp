// Orvanta's entry point. Until the main window exists it runs a short
// headless demonstration of the song model and says so.
#include <cstdio>

#include "song/conduct.h"
#include "song/edit.h"
#include "song/host.h"
#include "song/seq.h"
#include "song/timebase.h"

namespace {

using namespace orv;

void show_track(int trk) {
  std::printf("Track %d \"%s\":\n", trk + 1, track_name(trk));
  const EVENT* e = patinfo[trk].begaddr();
  for (std::uint32_t i = 0; i < patinfo[trk].num_events(); ++i, ++e) {
    const std::string at = format_position(e->time);
    if (e->is_note_on())
      std::printf("  %s  note %3u vel %3u  length %s\n", at.c_str(), unsigned{e->note()},
                  unsigned{e->velocity()}, format_length(e->time, note_duration(e)).c_str());
    else if (e->is_end())
      std::printf("  %s  end of track\n", at.c_str());
  }
}

}  // namespace

int main() {
  std::puts(
      "Orvanta: the main window is not built yet; this is a headless demonstration\n"
      "of the song model (tracks, storage primitives, meter map and tempo map).\n");
  build_seqdefault();
  song_reset();
  std::printf("New song: %u bpm, %u/%u, %u ticks per quarter note\n\n", unsigned{seqinfo.tempo},
              unsigned{seqinfo.meter_num}, unsigned{seqinfo.meter_den},
              unsigned{seqinfo.resolution});

  // A rising phrase of quarter notes on track 1.
  std::snprintf(trkinfo[0].name, TRACK_NAME_SIZE, "Melody");
  const std::uint8_t phrase[] = {60, 62, 64, 65, 67, 65, 64, 62, 60};
  ticks_t t = 0;
  for (std::uint8_t note : phrase) {
    insert_event(0, make_event(0x90, t, note, 96), 400);
    t += 480;
  }
  show_track(0);

  // Two bars of 3/4 from bar 3 on, and a tempo ramp from 120 to 132 over two bars.
  meter_map_insert(3, 3, 4);
  conductor_insert(3840, COND_TEMPO, 132);
  recompute_intermediate_tempos();
  std::printf("\nWith 3/4 from bar 3: tick 3840 is %s, tick 5280 is %s\n",
              format_position(3840).c_str(), format_position(5280).c_str());
  int ramps = 0;
  for (int i = 0; i < num_cond; ++i) ramps += conductor()[i].kind == COND_RAMP;
  std::printf("Tempo 120 at bar 1 to 132 at bar 3: %d intermediate tempo steps\n", ramps);
  return 0;
}

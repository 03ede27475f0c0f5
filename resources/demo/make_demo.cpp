// orv-make-demo OUT.SNG: writes the demo song that `make run` opens, eight
// bars of 4/4 on four tracks (melody, bass, chords, drums) over C, A minor,
// F and G: 112 bpm for three bars, then a ramp through bar 4 up to 132 bpm
// from bar 5 on.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/loadfile.h"
#include "song/conduct.h"
#include "song/storage.h"
#include "song/seq.h"
#include "song/timebase.h"

namespace {

using namespace orv;

constexpr ticks_t BEAT = 480;
constexpr ticks_t BAR = 4 * BEAT;

void name_track(int trk, const char* name, int channel, int program) {
  std::snprintf(trkinfo[trk].name, TRACK_NAME_SIZE, "%s", name);
  trkinfo[trk].chan = static_cast<std::uint16_t>(channel);
  trkinfo[trk].patch = static_cast<std::uint16_t>(program);  // 0 none, else program + 1
}

void note(int trk, int channel, ticks_t at, int pitch, int velocity, ticks_t length) {
  insert_event(trk, make_event(static_cast<std::uint8_t>(0x90 | (channel - 1)), at, static_cast<std::uint8_t>(pitch),
                               static_cast<std::uint8_t>(velocity)),
               length);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-make-demo OUT.SNG\n");
    return 2;
  }
  build_seqdefault();
  song_reset();
  set_tempo(112);

  name_track(0, "Melody", 1, 1 + 73);   // flute
  name_track(1, "Bass", 2, 1 + 33);     // fingered bass
  name_track(2, "Chords", 3, 1 + 48);   // strings
  name_track(3, "Drums", 10, 0);

  // Root, then the chord's three notes, per bar: C, Am, F, G twice.
  const int roots[4] = {48, 45, 41, 43};
  const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {57, 60, 65}, {55, 59, 62}};
  // Two bars of melody in eighths (0: rest), played four times a step apart.
  const int tune[16] = {72, 0, 76, 79, 77, 76, 74, 0, 72, 74, 76, 72, 69, 0, 71, 74};
  for (int bar = 0; bar < 8; ++bar) {
    const ticks_t start = static_cast<ticks_t>(bar) * BAR;
    const int step = bar % 4;
    for (int b = 0; b < 4; ++b) note(1, 2, start + b * BEAT, roots[step] - 12 + (b == 2 ? 7 : 0), 100, BEAT - 40);
    for (int pitch : chords[step]) note(2, 3, start, pitch, 70, BAR - 20);
    for (int e = 0; e < 8; ++e) {
      const ticks_t at = start + e * (BEAT / 2);
      note(3, 10, at, 42, e % 2 ? 60 : 85, 60);                   // closed hi-hat
      if (e % 4 == 0) note(3, 10, at, 36, 110, 60);                // kick on 1 and 3
      if (e % 4 == 2) note(3, 10, at, 38, 100, 60);                // snare on 2 and 4
    }
    const int* half = tune + (bar % 2) * 8;
    for (int e = 0; e < 8; ++e)
      if (half[e]) note(0, 1, start + e * (BEAT / 2), half[e] + (bar >= 4 ? 2 : 0), 96, BEAT / 2 - 30);
  }
  note(2, 3, 8 * BAR, 60, 70, BAR);  // the closing chord
  note(2, 3, 8 * BAR, 64, 70, BAR);
  note(2, 3, 8 * BAR, 67, 70, BAR);
  note(1, 2, 8 * BAR, 36, 100, BAR);

  // Tempo points ramp linearly to the next one.
  conductor_insert(3 * BAR, COND_TEMPO, 112);
  conductor_insert(4 * BAR, COND_TEMPO, 132);
  recompute_intermediate_tempos();

  if (!save_song_file(argv[1])) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
    return 1;
  }
  // The song has no comments; the empty comments file beside it goes.
  std::filesystem::remove(comments_path(argv[1]));
  return 0;
}

// What the MIDI file benchmarks share: the file they read (a conductor
// chunk and 16 tracks of 100,000 channel messages each, about 6 MB, the
// same on every run) and a song model that says nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "song/host.h"
#include "song/seq.h"

namespace orv::bench {

// A new song, its reports answered OK without a word.
inline void start_quiet_song() {
  class Silence : public Reporter {
   public:
    int show(const Report&) override { return IDOK; }
  };
  static Silence silence;
  install_reporter(&silence);
  build_seqdefault();
  song_reset();
}

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kTracks = 16;
inline constexpr int kEventsPerTrack = 100000;

inline void put_vlq(Bytes& out, std::uint32_t v) {
  std::uint8_t groups[4];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

inline void put_chunk(Bytes& file, const Bytes& data) {
  const auto n = static_cast<std::uint32_t>(data.size());
  file.insert(file.end(), {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                           static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
  file.insert(file.end(), data.begin(), data.end());
}

// Notes, controllers and pitch bends as a sequencer writes them: mostly
// short deltas and running status, now and then a longer delta.
inline Bytes generated_file() {
  Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks + 1, 0x01, 0xE0};
  put_chunk(file, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8, 0x00, 0xFF, 0x2F, 0x00});
  std::uint32_t seed = 1;
  const auto next = [&seed] { return (seed = seed * 22695477u + 1u) >> 16; };
  for (int t = 0; t < kTracks; ++t) {
    Bytes track = {0x00, 0xFF, 0x03, 0x05, 'T', 'r', 'a', 'c', 'k'};
    const auto channel = static_cast<std::uint8_t>(t);
    for (int i = 0; i < kEventsPerTrack; ++i) {
      put_vlq(track, i % 50 == 0 ? 200 + next() % 800 : next() % 24);
      const auto a = static_cast<std::uint8_t>(next() % 128), b = static_cast<std::uint8_t>(next() % 128);
      switch (i % 8) {
        case 0: track.insert(track.end(), {static_cast<std::uint8_t>(0x90 | channel), a, b}); break;
        case 4: track.insert(track.end(), {static_cast<std::uint8_t>(0xB0 | channel), 7, a}); break;
        case 6: track.insert(track.end(), {static_cast<std::uint8_t>(0xE0 | channel), a, b}); break;
        case 7: track.insert(track.end(), {static_cast<std::uint8_t>(0x90 | channel), a, 0}); break;
        default: track.insert(track.end(), {a, b}); break;
      }
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    put_chunk(file, track);
  }
  return file;
}

}  // namespace orv::bench

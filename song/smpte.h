// Song positions as SMPTE time.
//
// The frame count of a position is the time the driver takes to play up to
// it at a display frame rate of 30, 25 or 24 frames per second. The driver
// changes tempo only on MIDI clocks, so every tempo entry of the conductor
// (tempo points and ramps) takes effect at its time rounded up to a whole
// clock, and an entry that repeats the tempo in force is no change at all.
// Each stretch of one tempo adds ticks x 60 x fps / bpm (integer division);
// the sum / resolution is the frame count. When the driver follows MTC it
// counts the frames itself.
#pragma once

#include <cstdint>
#include <string>

#include "song/seq.h"

namespace orv {

// Frames since the song start.
struct Frames {
  std::uint64_t count = 0;
  friend bool operator==(const Frames&, const Frames&) = default;
};

// The display settings of the "SMPTE" dialog; a rate is stored as its choice.
enum FrameRate : int { FPS_30 = 0, FPS_25 = 1, FPS_24 = 2 };
enum SmpteFormat : int { SMPTE_RELATIVE = 0, SMPTE_ABSOLUTE = 1 };

struct SmpteSettings {
  FrameRate rate = FPS_30;
  SmpteFormat format = SMPTE_RELATIVE;
};
extern SmpteSettings smpte_settings;

int frames_per_second(FrameRate rate);
// A stored choice outside 0..2 reads as 30 frames per second.
FrameRate frame_rate_of_choice(int choice);

Frames song_time_to_smpte(ticks_t time, FrameRate rate);

struct SmpteTime {
  int hours = 0;  // modulo 24
  int minutes = 0;
  int seconds = 0;
  int frames = 0;
  friend bool operator==(const SmpteTime&, const SmpteTime&) = default;
};
SmpteTime split_frames(Frames frames, FrameRate rate);
// The frame count of a time of day; the reverse of split_frames.
Frames join_frames(const SmpteTime& time, FrameRate rate);
// "%02d:%02d:%02d:%02d".
std::string format_smpte(const SmpteTime& time);

// The frame count the transport shows for `time` under smpte_settings: from
// the driver (parameter 37 absolute, 38 relative) while it syncs to MTC.
Frames display_frames(ticks_t time);

}  // namespace orv

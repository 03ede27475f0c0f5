/*
 * Converts song positions to SMPTE frame counts and splits, joins and formats those counts.
 * display_frames picks the source: the driver's own count under MTC sync, otherwise a walk over
 * the conductor's tempo entries. The settings are shared state, read only by display_frames; the
 * other functions take the rate as an argument.
 */
#include "song/smpte.h"

#include <algorithm>
#include <cstdio>

#include "song/conduct.h"
#include "song/host.h"
#include "song/timebase.h"

namespace orv {

SmpteSettings smpte_settings;

int frames_per_second(FrameRate rate) {
  switch (rate) {
    case FPS_25:
      return 25;
    case FPS_24:
      return 24;
    case FPS_30:
      break;
  }
  // A value outside the enum also lands here, so callers that divide by the result never get zero.
  return 30;
}

FrameRate frame_rate_of_choice(int choice) {
  return choice == FPS_25 || choice == FPS_24 ? static_cast<FrameRate>(choice) : FPS_30;
}

Frames song_time_to_smpte(ticks_t time, FrameRate rate) {
  const std::uint64_t per_minute = 60u * static_cast<std::uint64_t>(frames_per_second(rate));
  std::uint64_t sum = 0;   // of ticks x frames per minute / bpm, per stretch
  std::uint64_t from = 0;  // where the stretch at `bpm` began
  std::uint32_t bpm = 0;
  for (int i = 0; i < num_cond; ++i) {
    const COND& c = conductor()[i];
    // A tempo of 0 would stop the clock; the driver cannot play it either.
    if ((c.kind != COND_TEMPO && c.kind != COND_RAMP) || c.value == 0 || c.value == bpm) continue;
    if (bpm == 0) {  // the first tempo holds from the song start
      bpm = c.value;
      continue;
    }
    const std::uint64_t at = round_up_to_midi_clock(c.time);
    // Stopping here relies on conductor entries in time order, as does the unsigned subtraction
    // below.
    if (at >= time) break;
    sum += (at - from) * per_minute / bpm;
    from = at;
    bpm = c.value;
  }
  if (bpm == 0) bpm = seqinfo.tempo;
  if (bpm == 0) return {};
  sum += (time - from) * per_minute / bpm;
  // Dividing once, after summing, keeps each stretch from losing a part frame: 960 ticks at 120
  // bpm, 30 fps and resolution 480 give 960 * 1800 / 120 = 14400, then 30 frames.
  return {sum / std::max<std::uint64_t>(seqinfo.resolution, 1)};
}

SmpteTime split_frames(Frames frames, FrameRate rate) {
  const std::uint64_t fps = static_cast<std::uint64_t>(frames_per_second(rate)), n = frames.count;
  // At 25 fps, 93784 frames become 01:02:31:09.
  return {static_cast<int>(n / (3600 * fps) % 24), static_cast<int>(n / (60 * fps) % 60),
          static_cast<int>(n / fps % 60), static_cast<int>(n % fps)};
}

Frames join_frames(const SmpteTime& t, FrameRate rate) {
  const auto fps = static_cast<std::uint64_t>(frames_per_second(rate));
  const auto seconds = (static_cast<std::uint64_t>(t.hours) * 60 + static_cast<std::uint64_t>(t.minutes)) * 60 +
                       static_cast<std::uint64_t>(t.seconds);
  return {seconds * fps + static_cast<std::uint64_t>(t.frames)};
}

std::string format_smpte(const SmpteTime& t) {
  // Fits four 11-character ints, three colons and the terminator.
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", t.hours, t.minutes, t.seconds, t.frames);
  return text;
}

Frames display_frames(ticks_t time) {
  const DriverLink& d = driver();
  if (d.is_open() && d.get_parameter(PARAM_SYNC) == SYNC_MTC) {
    const int param = smpte_settings.format == SMPTE_ABSOLUTE ? PARAM_SMPTE_ABSOLUTE : PARAM_SMPTE_RELATIVE;
    // A relative count before its offset shows as the start.
    return {static_cast<std::uint64_t>(std::max(d.get_parameter(param), 0))};
  }
  return song_time_to_smpte(time, smpte_settings.rate);
}

}  // namespace orv

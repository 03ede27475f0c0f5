/*
 * Converts between pitches, key rows and pixels, and picks notes out of a track for display and
 * navigation. PitchAxis::of fixes the key sizes; note_top, pitch_at and drag_pitch then all
 * measure upwards from the bottom of the area, which is why y is subtracted from nh().
 * fill_note_cache joins that axis with a TimeAxis to build the boxes, and hit_box searches those
 * boxes instead of the track.
 */
#include "editors/noteedit_rules.h"

#include <algorithm>

#include "song/storage.h"
#include "song/timebase.h"

namespace orv {
namespace {

// The pitch classes of the white keys, bottom row first.
constexpr int WHITE[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr bool IS_BLACK[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

// The white key of a row counted from the bottom of the area.
int white_key_of_row(int row, int low_octave) { return WHITE[row % 7] + 12 * (low_octave + row / 7); }

}  // namespace

int octaves_for(int keyboard_bottom) { return std::clamp(keyboard_bottom / OCTAVE_PIXELS, 1, OCTAVE_COUNT); }

// octaves must not exceed OCTAVE_COUNT, or the upper bound falls below 0 and std::clamp is
// undefined; octaves_for keeps within that.
int clamp_low_octave(int low_octave, int octaves) { return std::clamp(low_octave, 0, OCTAVE_COUNT - octaves); }

PitchAxis PitchAxis::of(int keyboard_height, int octaves, int low_octave) {
  PitchAxis a;
  a.octaves = std::clamp(octaves, 1, OCTAVE_COUNT);
  a.low_octave = low_octave;
  // Whole-pixel division may leave part of the keyboard unused: 300 pixels over 5 octaves give
  // key_h 8 and nh() 280.
  a.key_h = std::max(1, keyboard_height / (7 * a.octaves));
  a.black_h = 3 * a.key_h / 4;
  return a;
}

int PitchAxis::reference(int pitch_class) const {
  const int white_row[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
  const int line = white_row[pitch_class] * key_h;
  return IS_BLACK[pitch_class] ? line - black_h / 2 : line;
}

// A note below lowest_note() would make s negative and index outside the tables. With key_h 8 and
// one octave, C gets 56 - 0 - 4 - 2 = 50 and C# gets 56 - 5 - 4 = 47.
int PitchAxis::note_top(int note) const {
  const int s = note - lowest_note();
  const int pitch_class = s % 12;
  const int top = nh() - (reference(pitch_class) + 7 * key_h * (s / 12)) - key_h / 2;
  return IS_BLACK[pitch_class] ? top : top - key_h / 4;
}

int PitchAxis::pitch_at(int y) const {
  const int d = nh() - std::clamp(y, 0, nh() - 1) - 1;
  const int r = d % key_h;
  const int q = key_h / 4;
  int pitch = white_key_of_row(d / key_h, low_octave);
  // E and B have no black key above them, so their top quarter already reads as F or C. In the
  // lowest row the step down can name the note just below lowest_note().
  if (r >= key_h - q) ++pitch;
  else if (r <= q) --pitch;
  return std::max(pitch, 0);
}

int PitchAxis::drag_pitch(int mouse_y, int rect_top, DragRule rule) const {
  const int row = (nh() - std::clamp(mouse_y, 0, nh() - 1) - 1) / key_h;
  const int d = row * key_h;
  const int above = nh() - rect_top;
  int pitch = white_key_of_row(row, low_octave);
  const bool strict = rule == DragRule::Strict;
  // With key_h 8 and the mouse in the bottom row, a rectangle top 8 pixels above the bottom keeps
  // the white key under Strict but rises one at the release.
  if (strict ? d + key_h < above : d + key_h <= above) ++pitch;
  else if (strict ? above - key_h / 2 < d : above - key_h / 2 <= d) --pitch;
  return std::clamp(pitch, 0, 127);
}

SubdivisionRule::SubdivisionRule(int edit_measures)
    : measures_(edit_measures), exponent_(edit_measures == 1 ? 3 : edit_measures == 3 ? 2 : 0) {}

Subdivision SubdivisionRule::next(ticks_t beat, std::uint32_t beats) {
  // This test comes first because 30 and 15 are also below 96 and must override it. One measure of
  // four 120-tick beats keeps exponent 3 and yields 32 parts of 15 ticks.
  if (beat < 96) exponent_ = 2;
  const int divisor = beats < 9 || measures_ > 8 ? 1 : 2;
  if (beat == 30) exponent_ = 1;
  if (beat == 15) exponent_ = 0;
  const int s = exponent_ / divisor;
  return {beats << s, beat >> s};
}

NoteCacheFill fill_note_cache(std::span<NOTEBOX> boxes, int trk, const TimeAxis& time, const PitchAxis& pitch) {
  NoteCacheFill fill;
  const PATINFO& track = patinfo[trk];
  const EventSpan span = visible_events(track, time);
  const EVENT* events = track.begaddr();
  const std::int64_t right_limit = time.width() + 1;
  for (std::uint32_t i = span.first; i < span.end; ++i) {
    const EVENT& e = events[i];
    if (!e.is_note_on() || !pitch.places(e.note())) continue;
    // Tested only once another note qualifies, so a cache that is exactly full is not crowded.
    if (fill.count == static_cast<int>(boxes.size())) {
      fill.crowded = true;
      break;
    }
    const std::int32_t duration = note_duration(&e);
    const std::int64_t left = time.x_of(e.time);
    NOTEBOX& box = boxes[static_cast<std::size_t>(fill.count++)];
    box.event = e;
    box.index = i;
    box.rect.left = static_cast<int>(left);
    // The minimum is taken in 64 bits before narrowing, so a very long note cannot overflow the
    // edge. A negative duration counts as 0.
    box.rect.right = static_cast<int>(std::min(left + time.width_of(duration < 0 ? 0u : static_cast<std::uint64_t>(duration)), right_limit));
    box.rect.top = pitch.note_top(e.note());
    box.rect.bottom = pitch.note_bottom(e.note());
  }
  return fill;
}

int hit_box(std::span<const NOTEBOX> boxes, int x, int y) {
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i].rect.contains(x, y)) return static_cast<int>(i);
  return -1;
}

std::optional<std::uint32_t> next_note_target(int trk, std::uint32_t from, ticks_t now) {
  const PATINFO& track = patinfo[trk];
  const std::uint32_t last = track.num_events() - 1;  // the DATA_END
  const EVENT* events = track.begaddr();
  from = std::min(from, last);
  if (from == last) return std::nullopt;
  if (events[from].time > now) return from;
  for (std::uint32_t i = from + 1; i < last; ++i)
    if (events[i].is_note_on()) return i;
  return std::nullopt;
}

std::optional<std::uint32_t> previous_note_target(int trk, std::uint32_t from) {
  const PATINFO& track = patinfo[trk];
  const EVENT* events = track.begaddr();
  // The index is tested before it is decremented, so the search starts at from - 1 and the
  // unsigned value never wraps inside the loop.
  for (std::uint32_t i = std::min(from, track.num_events() - 1); i-- > 0;)
    if (events[i].is_note_on()) return i;
  return std::nullopt;
}

int low_octave_showing(int note, int low_octave, int octaves) {
  while (note < 12 * low_octave && low_octave > 0) --low_octave;
  while (note >= 12 * (low_octave + octaves) && low_octave < OCTAVE_COUNT - octaves) ++low_octave;
  return low_octave;
}

}  // namespace orv

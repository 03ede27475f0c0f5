// The piano roll's geometry and its searches, without a window: where a
// pitch is drawn, which pitch a point means, which notes a view shows and
// which one a click hits, where Left and Right go, how the grid is cut.
//
// The note area is 7 x key_h x octaves pixels high (NH), octave k counted
// from the bottom holding notes 12 (low_octave + k) .. + 11. The white keys
// C D E F G A B take rows of key_h pixels from the bottom of each octave up;
// every pitch has a reference line at its distance from the bottom of its
// octave: C 0, C# key_h - black_h / 2, D key_h, D# 2 key_h - black_h / 2,
// E 2 key_h, F 3 key_h, F# 4 key_h - black_h / 2, G 4 key_h, G# 5 key_h -
// black_h / 2, A 5 key_h, A# 6 key_h - black_h / 2, B 6 key_h (black_h =
// 3 key_h / 4). A note's rectangle is key_h / 2 + 1 high: a white key's in
// the middle of its row, a black key's across the line between two rows.
// Coordinates are relative to the note area's top-left corner; y grows
// downwards, so pitches rise as y falls.
//
// Time runs along a TimeAxis (views/timeaxis.h): a note's left edge is the
// pixel of its start, its width the pixels of its duration.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "song/seq.h"
#include "views/timeaxis.h"

namespace orv {

inline constexpr int OCTAVE_COUNT = 10;       // octaves 0..9 may be shown
inline constexpr int OCTAVE_PIXELS = 56;      // keyboard pixels per octave shown
inline constexpr int MAXBOXES = 1000;         // visible notes cached, drawn and hit

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  // left <= x < right and top <= y < bottom.
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  friend bool operator==(const Box&, const Box&) = default;
};

// One visible note: a copy of its note-on, its rectangle in the note area,
// the note-on's index in the track.
struct NOTEBOX {
  EVENT event;
  Box rect;
  std::uint32_t index = 0;
};

// How many octaves a keyboard strip ending at `keyboard_bottom` (client y)
// shows: one per 56 pixels, 1..10.
int octaves_for(int keyboard_bottom);
// `low_octave` kept inside 0 .. 10 - octaves.
int clamp_low_octave(int low_octave, int octaves);

// Which of the two rules of a move drag: while dragging, a pitch changes
// only past the line (Strict); at the release, on the line too.
enum class DragRule { Strict, AtRelease };

struct PitchAxis {
  int key_h = 1;    // a white key's height (at least 1)
  int black_h = 0;  // 3 key_h / 4
  int low_octave = 3;
  int octaves = 1;

  // key_h from the keyboard's height (at least 1 pixel).
  static PitchAxis of(int keyboard_height, int octaves, int low_octave);

  int nh() const { return 7 * key_h * octaves; }
  int lowest_note() const { return 12 * low_octave; }
  // Notes from lowest_note() up are placed (and may lie above the area).
  bool places(int note) const { return note >= lowest_note(); }
  // The reference line of pitch class 0..11 above the bottom of its octave.
  int reference(int pitch_class) const;
  // Top and bottom of the rectangle of note `note` (at least lowest_note()).
  int note_top(int note) const;
  int note_bottom(int note) const { return note_top(note) + key_h / 2 + 1; }
  // The pitch under y (0 <= y < nh()): the white key of its row, one up in
  // the row's top quarter, one down in its bottom quarter; never below 0.
  int pitch_at(int y) const;
  // The pitch a moved rectangle with top `rect_top` takes under the mouse
  // at `mouse_y`: the white key of the mouse's row, one up when the row lies
  // wholly below the rectangle's top, one down when the rectangle's top is
  // less than half a key above the row's bottom. 0..127.
  int drag_pitch(int mouse_y, int rect_top, DragRule rule) const;
};

// The ticks-per-beat grid of one measure: the measure is cut into `parts`
// parts of `part` ticks each, and a dot marks every row boundary at the end
// of each part but the last.
struct Subdivision {
  std::uint32_t parts = 0;
  ticks_t part = 0;
};
// The cut of each measure in turn. The exponent starts at 3 for one
// measure shown, 2 for three, else 0; a beat shorter than 96 ticks sets it
// to 2, one of 30 ticks to 1, one of 15 to 0, and these stay for the
// measures after. Measures of nine beats or more are cut half as finely
// unless nine measures are shown.
class SubdivisionRule {
 public:
  explicit SubdivisionRule(int edit_measures);
  Subdivision next(ticks_t beat, std::uint32_t beats);

 private:
  int measures_;
  int exponent_;
};

// The visible notes of track `trk`: each note-on with velocity above 0 that
// starts in the view (start <= time < end) at or above the lowest note,
// in track order, at most boxes.size(). Its rectangle's right edge is kept
// within a pixel past the view, so a long note is drawn to the view's edge.
// `crowded` says when more notes would have followed.
struct NoteCacheFill {
  int count = 0;
  bool crowded = false;
};
NoteCacheFill fill_note_cache(std::span<NOTEBOX> boxes, int trk, const TimeAxis& time, const PitchAxis& pitch);
// The first box (in track order) whose rectangle holds the point, or -1.
int hit_box(std::span<const NOTEBOX> boxes, int x, int y);

// Right: the event at `from` when it starts after `now`; else the first
// later sounding note-on. Nothing at the end of the track.
std::optional<std::uint32_t> next_note_target(int trk, std::uint32_t from, ticks_t now);
// Left: the last sounding note-on before `from`.
std::optional<std::uint32_t> previous_note_target(int trk, std::uint32_t from);
// The lowest octave after scrolling an octave at a time until `note` shows,
// as far as the octaves allow.
int low_octave_showing(int note, int low_octave, int octaves);

}  // namespace orv

// The transformations of the Edit menu: Quantize, Humanize, Slide, Length,
// Rechannel, Retrograde, Transpose and Remap.
//
// Each changes the marked events of the selected tracks in place
// (edit/scope.h: in a marked region, passing the event filter; Transpose
// from a range to a range takes every note-on in a region, whatever the
// filter says). A marked note-on takes its note-off along, the first later
// note-off of its channel and note that no earlier note-on has taken,
// marked or not; a note-off is changed only with its note-on. The pairs of
// a whole track are found in one pass (edit/waiting.h), so long held notes
// cost no more than short ones.
//
// Every operation is one function taking its options. It checks
// everything it can refuse first, over every selected track: its options
// (the ranges of its dialog's fields, "Out of Range."), a note that would
// leave 0..127, an event that would move before tick 0 or past the last
// tick. Only then does it save the undo state under its name, change the
// song and return 1; a refusal says why and returns 0, the song and the
// undo state as they were. Operations that move events in time sort the
// track afterwards (song/storage.h, which also moves its end marker). The
// caller redraws the windows.
//
// The options each operation was last run with are kept for the run of the
// program, as its dialog keeps its fields; `*_on_opening` gives them as the
// dialog shows them when it opens, with the fields it resets at their reset
// values. orvanta-tool's verbs start from the same.
#pragma once

#include <cstdint>

#include "song/seq.h"
#include "song/timebase.h"

namespace orv {

// ---- Quantize ------------------------------------------------------------------------

inline constexpr int QUANTIZE_GRIDS = 12;  // the "&Resolution" choices
inline constexpr int OTHER_GRID = 11;      // its "&Other": a grid of the `other` ticks
inline constexpr int MAX_OTHER_GRID = 999;
inline constexpr int MAX_STRENGTH = 100;

enum class QuantizeMethod { Coherent, NoteOnOnly, Duration };

struct QuantizeOptions {
  int grid = 4;        // index 0..11: "32", "32T", "16", ... "1", "&Other"
  int other = 60;      // 0..999 ticks; a grid of 0 is refused
  int strength = 100;  // 1..100 percent of the way to the grid line
  QuantizeMethod method = QuantizeMethod::Coherent;
};

// The label of grid `index` ("32", "32T", ..., "1"; "other" for index 11).
const char* quantize_grid_word(int index);
// Grid `index` 0..10 in ticks at the song's resolution; `other` for 11.
ticks_t quantize_grid(int index, int other);
// `time` moved `strength` percent of the way to the nearest line of a
// grid of `grid` ticks (> 0); at exactly half a grid the line below is the
// nearest. The result may lie past the last tick.
std::uint64_t quantize_time(ticks_t time, ticks_t grid, int strength);

// Note Coherent moves the note-off by as much as its note-on; Note On
// Only leaves it, unless the note-on moves past it (the note-off then
// stays with the note-on); Duration quantizes it too, to one tick before
// a grid line at least one grid after the note-on.
int quantize_notes(const QuantizeOptions& options);
QuantizeOptions quantize_on_opening();

// ---- Humanize ------------------------------------------------------------------------

inline constexpr int MAX_VELOCITY_RANGE = 30;
inline constexpr int MAX_POSITION_RANGE = 120;
inline constexpr int MAX_DURATION_RANGE = 120;

struct HumanizeOptions {
  int velocity = 0;  // 0..30: the velocity changes by -range/2 .. range/2, within 1..127
  int position = 0;  // 0..120: the note is delayed by 0 .. range - 1 ticks
  int duration = 0;  // 0..120: its note-off by 0 .. range - 1 ticks more
};

// Draws from the program's generator (song/random.h) for each marked
// note-on: for the velocity, the position and the duration, in that order,
// each whose range is not 0 (the duration's even for a note without its
// note-off, which then does not change). A refusal draws nothing.
int humanize_notes(const HumanizeOptions& options);
HumanizeOptions humanize_on_opening();  // every range 0

// ---- Slide ---------------------------------------------------------------------------

enum class SlideDirection { Forward, Reverse };

struct SlideOptions {
  int bars = 0;   // 0..999
  int beats = 0;  // 0 to the song's starting numerator
  int ticks = 0;  // within a beat of the starting meter
  SlideDirection direction = SlideDirection::Forward;
};

// The largest bars, beats and ticks a slide takes.
struct SlideLimits {
  int bars, beats, ticks;
};
SlideLimits slide_limits();

// The distance in ticks: the length of the bars, beats and ticks counted
// from the bar:beat:tick of marked_start, negative in reverse.
std::int64_t slide_distance(const SlideOptions& options);
// Moves every marked event (a note-on with its note-off) by the distance.
// A distance of 0 changes nothing and saves no undo state. Refused with
// "Can't shift ahead of beginning." when an event would move before tick 0.
int slide_events(const SlideOptions& options);
SlideOptions slide_on_opening();

// ---- Length --------------------------------------------------------------------------

inline constexpr int MAX_PERCENT = 999;

struct LengthOptions {
  int time = 100;      // 0..999 percent of each event's time from the song start
  int duration = 100;  // 0..999 percent of each note's length
};
int scale_lengths(const LengthOptions& options);
LengthOptions length_on_opening();  // both 100

// ---- Rechannel -----------------------------------------------------------------------

struct RechannelOptions {
  int channel = 1;  // 1..16
};
// Channel messages only; system exclusive and other events stay.
int rechannel_events(const RechannelOptions& options);
RechannelOptions rechannel_on_opening();  // channel 1

// ---- Retrograde ----------------------------------------------------------------------

// Each marked note-on mirrored inside the first region that covers it
// (start + end - time), its note-off moved by as much. With no region the
// song is mirrored as a whole, from tick 0 to the latest end of the
// selected tracks, which also stands for the end of a region marked to
// the end of the song.
int retrograde_notes();

// ---- Transpose -----------------------------------------------------------------------

inline constexpr int MAX_TRANSPOSE = 127;

enum class TransposeMode { Amount, Range };

struct TransposeOptions {
  TransposeMode mode = TransposeMode::Amount;
  int amount = 0;  // -127..127 semitones
  // Range: note numbers 0..127 from low..high are mapped onto the line
  // through (from_low, to_low) and (from_high, to_high), rounded toward
  // to_low.
  int from_low = 0, from_high = 127;
  int to_low = 0, to_high = 127;
};
// By an amount: refused when a marked note of any selected track would
// leave 0..127 ("Found note too high to transpose. Data not affected.",
// or too low).
int transpose_notes(const TransposeOptions& options);
TransposeOptions transpose_on_opening();  // amount 0

// ---- Remap ---------------------------------------------------------------------------

inline constexpr int REMAP_CONTROLLERS = 120;  // the controllers the dialog lists

enum class RemapKind { Controller, AfterTouch, PitchBend };

struct RemapOptions {
  RemapKind source = RemapKind::Controller;
  RemapKind destination = RemapKind::Controller;
  int source_controller = 0;       // 0..119, for a controller source
  int destination_controller = 0;  // 0..119, for a controller destination
};
// Control changes of the source controller, channel after touch or pitch
// bends become the destination kind on their channel: a value becomes a
// pressure or a bend's MSB (its LSB 0), and back. Key after touch never.
int remap_events(const RemapOptions& options);
RemapOptions remap_on_opening();  // both controllers 0

}  // namespace orv

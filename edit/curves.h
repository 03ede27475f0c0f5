// The continuous data of one track as curves, and the edits of the
// continuous-data editors: the region tools (Invert, Shift, Scale, Limit,
// Thin, Smooth, Delete), the pencil's strokes and the Delete key, shared by
// the editor windows (editors/curvedit.h) and `orvanta-tool edit`.
//
// A curve is one value per event of one kind (its own events):
//
//   kind         its events                               value
//   velocity     note-ons with velocity > 0, any channel  the velocity, 1..127
//   controller   0xBn, n = channel, data1 = controller    data2, 0..127
//   after touch  0xDn, n = channel                        data1, 0..127
//   pitch bend   0xEn, n = channel                        data1 + 128 data2 - 8192,
//                                                         -8192..8191
//
// The region tools change the curve's events that Next selected event
// yields (in a marked region, passing the event filter) on the target's
// track; Delete takes every event of the curve in the regions, the filter
// not consulted. Each shows the wait cursor, saves the track for undo under
// its name (save_undo_for_track: the track edited is restored whatever the
// selection) just before its change, and sets song_changed. Values never
// leave their kind's range; a velocity in particular never becomes 0, which
// would turn the note-on into a note-off.
//
// Times of a view: a view runs from `view_start` to `view_end`, both
// included, across `columns` pixel columns. Column i stands for the tick
// offset floor(i x span / columns) (span = view_end - view_start, the step
// span / columns in floating point), so the pencil's columns and the ticks
// its events go to come from one rule.
//
// Every function returns 1 when done and 0 when refused after saying why
// (song/host.h); a refused edit changes nothing and keeps the last undo.
// An edit whose lists cannot be allocated is refused with the out-of-memory
// message.
#pragma once

#include <cstdint>
#include <vector>

#include "song/seq.h"

namespace orv {

enum class CurveKind { Velocity, Controller, AfterTouch, PitchBend };

// Which curve an edit works on.
struct CurveTarget {
  int track = 0;     // 0..63
  CurveKind kind = CurveKind::Velocity;
  int channel = 0;     // 0..15; velocity: every channel
  int controller = 1;  // 0..127, controller curves only
};

// A curve moved to `track`, on the channel the track forces when it
// forces one (velocity curves take every channel).
void move_curve_target(CurveTarget& target, int track);
// The track a curve editor opened now shows: the current track, else the
// first.
int curve_editor_track();

struct ValueRange {
  int low = 0;
  int high = 127;
};
inline constexpr int BEND_CENTRE = 8192;
// The values a kind's events hold: velocity 1..127, controller and after
// touch 0..127, pitch bend -8192..8191.
constexpr ValueRange value_range(CurveKind kind) {
  switch (kind) {
    case CurveKind::Velocity: return {1, 127};
    case CurveKind::Controller:
    case CurveKind::AfterTouch: return {0, 127};
    case CurveKind::PitchBend: return {-BEND_CENTRE, BEND_CENTRE - 1};
  }
  return {};
}

// An event of the curve. (These four are inline: the tools ask them of
// every event of a track.)
inline bool is_curve_event(const CurveTarget& t, const EVENT& e) {
  switch (t.kind) {
    case CurveKind::Velocity: return e.is_note_on();
    case CurveKind::Controller: return e.status == (0xB0 | t.channel) && e.data1 == t.controller;
    case CurveKind::AfterTouch: return e.status == (0xD0 | t.channel);
    case CurveKind::PitchBend: return e.status == (0xE0 | t.channel);
  }
  return false;
}
// An event the editor's keys act on (Enter, Delete, Left, Right): of the
// curve's kind on any channel, a controller's only of its number.
inline bool is_curve_kind_event(const CurveTarget& t, const EVENT& e) {
  switch (t.kind) {
    case CurveKind::Velocity: return e.is_note_on();
    case CurveKind::Controller: return e.kind() == 0xB0 && e.data1 == t.controller;
    case CurveKind::AfterTouch: return e.kind() == 0xD0;
    case CurveKind::PitchBend: return e.kind() == 0xE0;
  }
  return false;
}
inline int curve_value(CurveKind kind, const EVENT& e) {
  switch (kind) {
    case CurveKind::Velocity:
    case CurveKind::Controller: return e.data2;
    case CurveKind::AfterTouch: return e.data1;
    case CurveKind::PitchBend: return e.pitch_bend();
  }
  return 0;
}
// The value is held to the kind's range.
inline void set_curve_value(CurveKind kind, EVENT& e, int value) {
  const ValueRange r = value_range(kind);
  const int v = value < r.low ? r.low : value > r.high ? r.high : value;
  switch (kind) {
    case CurveKind::Velocity:
    case CurveKind::Controller: e.data2 = static_cast<std::uint8_t>(v); return;
    case CurveKind::AfterTouch: e.data1 = static_cast<std::uint8_t>(v); return;
    case CurveKind::PitchBend:
      e.data1 = static_cast<std::uint8_t>((v + BEND_CENTRE) & 0x7F);
      e.data2 = static_cast<std::uint8_t>((v + BEND_CENTRE) >> 7);
      return;
  }
}
// A new event of the curve (not for velocity, whose events are notes).
EVENT curve_event(const CurveTarget& target, ticks_t at, int value);
// The amounts of Shift: -127..127.
inline constexpr ValueRange SHIFT_RANGE{-127, 127};
// The value "zero" of a kind: 0, pitch bend -8192 (data bytes both 0).
int zero_value(CurveKind kind);

enum class CurveTool { Invert, Shift, Scale, Limit, Thin, Smooth, Delete };
// Velocity has Invert, Shift, Scale and Limit; pitch bend all but Shift;
// controller and after touch all seven.
bool has_tool(CurveKind kind, CurveTool tool);

// Invert: velocity 128 - v; controller and after touch 128 - v for v > 0
// (0 stays); pitch bend -v, -8192 becoming 8191.
int curve_invert(const CurveTarget& target);

// Shift: v + amount within 1..127 for v > 0 (a controller's or pressure's
// 0 stays). No pitch bend.
struct CurveShift {
  CurveTarget target;
  int amount = 0;
};
int curve_shift(const CurveShift& shift);

// Scale: v x percent / 100 truncated toward zero (in 64 bits, so any
// percentage), then within velocity 1..127, controller and after touch
// 0..127, pitch bend -8191..8191.
struct CurveScale {
  CurveTarget target;
  int percent = 100;
};
int curve_scale(const CurveScale& scale);

// Limit: the bounds swapped when upper < lower and held to the kind's
// range; a value above upper becomes upper, one below lower lower.
struct CurveLimit {
  CurveTarget target;
  int lower = 0;
  int upper = 127;
};
int curve_limit(const CurveLimit& limit);

// Thin: the curve's marked events counted in order from 0; each whose
// count is a multiple of 4 goes unless its value is the kind's zero; every
// event advances the count. Not velocity.
int curve_thin(const CurveTarget& target);

// Smooth: needs a marked region; with several, message 46 asks first (OK
// goes on with the first region, the one that starts first, Cancel stops).
// The curve's marked events in that region are the points of a B-spline
// (edit/spline.h), times counted from the region's start; when it gives 8
// points or more, the curve's events in the region are rewritten from them
// as a pencil stroke writes (the first point, then each point whose value
// differs from the one before). Not velocity.
enum class SmoothResult { Smoothed, NoRegion, Cancelled, TooFew, Refused };
SmoothResult curve_smooth(const CurveTarget& target);
// The events Smooth needs: 4 (4 points give 10 samples, 3 give 7).
inline constexpr int SMOOTH_LEAST_EVENTS = 4;

// Delete: every event of the curve in a marked region (all of them with no
// region), whatever the filter. Not velocity.
int curve_delete(const CurveTarget& target);

// The tick offset of column `i` of a view `span` ticks wide across
// `columns` columns, and the column of a tick offset.
ticks_t column_offset(ticks_t span, int columns, int i);
int column_at(ticks_t span, int columns, ticks_t offset);

// A column the pencil did not draw in.
inline constexpr int NOT_DRAWN = -1;

// The velocity pencil: `columns` holds the velocity drawn in each column of
// the view (NOT_DRAWN where the stroke did not pass). Each note-on of the
// track (velocity > 0, any channel) with view_start <= time <= view_end
// whose stem stands in column c takes the velocity of column c + 1 (the
// last column at the view's end) when the stroke drew there; a velocity 0
// becomes 1. Undo "Edit", taken only when a note changes.
struct VelocityStroke {
  int track = 0;
  ticks_t view_start = 0;
  ticks_t view_end = 0;
  std::vector<int> columns;
};
int velocity_stroke(const VelocityStroke& stroke);

// The pencil of the other curves: `columns` holds the value of every column
// of the view. The curve's events with view_start <= time <= view_end are
// replaced by one event at the first column and one at each column whose
// value differs from the column before (undo "Edit"). Refused with "Too
// many events." when the track would pass 128000 events.
struct CurveStroke {
  CurveTarget target;
  ticks_t view_start = 0;
  ticks_t view_end = 0;
  std::vector<int> columns;
};
int curve_stroke(const CurveStroke& stroke);

// The Delete key: event `index` of the target's track when it is of the
// curve's kind (is_curve_kind_event), a note with its note-off; undo
// "Delete", every track's play index found again at curtime. 0 without a
// message when the event is of another kind.
int delete_curve_event(const CurveTarget& target, std::uint32_t index);

}  // namespace orv

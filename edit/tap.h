// Tap tempo: a track of tapped notes (one note-on per beat, played along
// with a freely timed performance) becomes tempo points, and every other
// track is re-timed so that each interval between two taps becomes exactly
// one beat.
//
// With T0 the start tempo and D the beat length in ticks, an interval of
// delta ticks between two taps gets the tempo G = floor(T0 x D / delta):
// at G, D ticks last as long as the delta ticks did at T0. G is put into
// the conductor at the interval's first tap and one tick before its second,
// at the tap track's own times (a first tap at tick 0 sets the start tempo
// instead). Taps at the time of the tap before them are ignored.
//
// The events of the other tracks map linearly onto the beat grid, the first
// tap going to tick 0: an event that starts in the interval after the tap at
// prev moves to newpos + floor((t - prev) x r), with r = G / T0 and newpos
// = D times the intervals before; a note's note-off follows its note-on at
// floor(length x r), so a note spanning a tap keeps the ratio of the
// interval it starts in. Events before the first tap stay where they are,
// events after the last tap go on with the last interval's ratio, note-offs
// move only with their note-on, and the tap track stays as it is. Every
// other track is sorted afterwards.
//
// Everything that can refuse is checked before anything changes: no note-on
// in the tap track, or no two taps at different times ("No notes available
// for determining tempo."); a tempo outside the song's limits ("Can't fit
// tempo in that time."); an event that would move past the last tick ("Out
// of Range."). A refused run leaves the song exactly as it was and keeps the
// undo of the edit before it. Otherwise the whole song is saved for undo as
// "Tap Tempo" first, and the tap track is left as the current track.
#pragma once

#include <array>

#include "song/host.h"
#include "song/seq.h"

namespace orv {

inline constexpr int MSG_NO_TAP_NOTES = 49;

// The note values a tap can stand for, as the dialog's "Beat" offers them.
inline constexpr std::array<int, 6> TAP_BEATS{1, 2, 4, 8, 16, 32};

struct TapTempoOptions {
  int track = 1;  // 1..64: the track that holds the taps
  int beat = 4;   // one of TAP_BEATS: a whole note (1) down to a 32nd (32)
};

// Tap Tempo (404) and `orvanta-tool edit tap-tempo`: 1 done, 0 refused
// after saying why (a track or beat out of range is "Out of Range."). The
// caller redraws every view, and the transport's tempo when seqinfo's tempo
// changed (a first tap at tick 0).
int tap_tempo(const TapTempoOptions& options);

// The length in ticks of a beat of `beat` (a TAP_BEATS value) at the song's
// resolution; 0 for any other value.
ticks_t tap_beat_ticks(int beat);

// The track the dialog and the verb start from: the current track (1-based)
// when there is one, else `otherwise`.
int tap_track_preset(int otherwise);

}  // namespace orv

// The playback feeder: the 64 tracks merged into one time-ordered stream and
// written into the driver's sequencer ring a little at a time.
//
// Each track has a play position: `playptr`, the index of its next event in
// the pattern now playing, and `playoff`, the ticks added to that pattern's
// event times (the length of the repetitions or patterns already played).
// An event's effective time is its `time` + `playoff`. The pattern is the
// track's own array, except for a Link track, which plays in turn the
// tracks named in its `links` (TRKINFO `link_pos` says which entry), and
// for the record track while recording neither overdubs nor punches, which
// plays an empty pattern.
//
// At a pattern's end marker a Linear track is done; a Link track goes on
// with the next entry of its links (`playoff` grows by the pattern's end
// marker time), done after the last; a Loop track starts its pattern again
// (`playoff` grows by its end marker time). While feeding, a Loop track
// repeats only while some non-Loop track still plays, or while recording,
// and only when its last repetition gave something to hear (`looped`), so a
// silent loop cannot spin for ever.
//
// The feed always takes the event with the smallest effective time, the
// lowest track on a tie, and applies mute, solo, transposition, channel and
// port. The song's end reaches the driver as a DATA_END event when the last
// track to finish is a Linear or Link track. Nothing is written that does not
// fit: a refused event is offered again by the next feed, and a system
// exclusive message that fills the ring is resumed where it stopped
// (`sysex_pending`).
#pragma once

#include <array>
#include <cstdint>

#include "song/seq.h"

namespace orv {

extern std::array<std::uint32_t, MAXTRACKS> playptr;
extern std::array<ticks_t, MAXTRACKS> playoff;
extern std::array<bool, MAXTRACKS> playdone;
extern std::array<bool, MAXTRACKS> looped;
extern int last_active;     // highest track that started not done, -1 for none
extern bool sysex_pending;  // a system exclusive message is partly in the ring
extern bool feed_done;      // every track is done

extern int solo;  // 0 none, 1..64 only that track is heard
extern bool recording;
extern int rec_track;  // -1 when not recording
extern bool paused;    // recording paused by the space bar
extern bool disable_playback;
extern bool own_tempo_map;  // the driver plays this program's conductor

// The next event of track `trk`, from the pattern it plays now.
const EVENT& play_event(int trk);

// Every track back to its start, `curtime` = 0.
void reset_play_state();
// Play positions moved to `curtime`, which is kept.
void prime();
// Fills the sequencer ring with as much of the stream as fits.
void feed();

// Sends at once the program and controller changes of every playing track
// up to and including `curtime`, so the instruments stand as the song has
// set them there.
void chase();

// How a note or channel message of track `trk` goes out: transposed when the
// result stays a note, on the track's channel when it has one.
EVENT apply_track_settings(int trk, EVENT e);
// The channel track `trk` plays on, or -1 when each event keeps its own.
int track_channel(int trk);
// A channel message's status on track `trk`'s channel, when it has one.
std::uint8_t on_track_channel(int trk, std::uint8_t status);

}  // namespace orv

// What the faders window keeps and does, without the window: sixteen
// faders, one per MIDI channel, for one controller on one output port.
//
// A fader's position runs 0..127 from the top; the controller value it
// shows and sends is 127 - position, so a new window shows every fader at
// the top, value 127. Moving fader i sends {0xB0 + i, controller, value}
// at once on the immediate stream of the chosen output, whatever plays on
// the sequencer stream; while recording the same event goes into the take
// at the driver's position, so that it lands in the record track when the
// take is closed.
//
// The faders follow the song: they show, per channel, the last value of
// the controller that the playing tracks on the chosen port sent before
// the song position. A rebuild (the playback stream was rebuilt) scans
// every track from its first event, after taking the track's volume or pan
// setting for controllers 7 and 10; a follow (the position moved on) scans
// on from where the last scan stopped in each track, so it looks only at
// the events passed since, and a locate backwards changes nothing. The
// places kept are indexes into the track arrays: a change to the events
// invalidates them, and every change is followed by a rebuild. A channel
// without such events keeps its fader where it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "song/seq.h"

namespace orv {

inline constexpr int NUM_FADERS = 16;
inline constexpr int FADER_TOP = 0;
inline constexpr int FADER_BOTTOM = 127;
inline constexpr int FADER_CONTROLLERS = 120;  // controllers 0..119 can be ridden
inline constexpr int FADER_UNSHOWN = -1;

// The window's record.
struct FaderRecord {
  int controller = 7;  // "VOLUME"
  int out_port = 0;    // 0-based, as TRKINFO's port
  std::array<int, NUM_FADERS> fader_pos{};  // FADER_TOP .. FADER_BOTTOM
  // The position whose value text was drawn last; FADER_UNSHOWN draws it again.
  std::array<int, NUM_FADERS> shown_pos;
  // Per track, the index of the next event a follow looks at.
  std::array<std::uint32_t, MAXTRACKS> scan_pos{};

  FaderRecord() { shown_pos.fill(FADER_UNSHOWN); }
};

inline int fader_value(int position) { return FADER_BOTTOM - position; }

// A fader's scroll notification, as the rule reads it.
enum class FaderScroll { LineUp, LineDown, PageUp, PageDown, Thumb, Other };
// The position after `scroll` from `position`: a line moves by 1 within
// 0..127; a page by 10, and not at all when that would pass an end (page
// up from 5 stays at 5); a thumb goes to `thumb`; anything else (the end
// of a scroll, top, bottom) leaves it.
int fader_position_after(int position, FaderScroll scroll, int thumb);

// Fader `fader` to `position` (0..127; anything else does nothing): the
// controller is sent on the output at once and, while recording, put into
// the take at the driver's position.
void move_fader(FaderRecord& record, int fader, int position);

// After a rebuild of the playback stream (command 2004): every track
// scanned from its first event.
void rebuild_faders(FaderRecord& record);
// After the song position moved (command 2000): each track up to the
// highest one playing scanned on from where the last scan stopped.
void follow_faders(FaderRecord& record);

// The port box's lines: "%s Output %d" with each driver output's name and
// its device output number + 1; none while the driver is closed.
std::vector<std::string> fader_port_names();

}  // namespace orv

// What the transport bar does to the song, without a window: the states its
// five buttons show, the click zones of its value fields and their steps,
// and what each read-out shows and when it must be drawn again.
//
// Positions are in the bar's client pixels, measured in the column unit
// u = screen width / 80. The position read-out starts at P = 43u + u/2 and
// its measure, beat and tick take 6u, 4u and 6u with a 2u colon between
// them; the meter sits at 64u..70u (numerator above the split line,
// denominator below it) and the tempo at 70u..75u. A left click raises
// the field under the mouse, a right click lowers it.
//
// The read-outs are drawn again only when what they show changed since
// they were last drawn; a forced redraw forgets what was drawn. While the
// transport runs, the position shows the start of its beat, so it changes
// once per beat, and the SMPTE time once per second.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "song/conduct.h"
#include "song/seq.h"

namespace orv {

// ---- buttons ----------------------------------------------------------------------------------

// The buttons by index; the index is also the transport state a button shows.
enum TransportButtonIndex : int { BTN_RECORD = 0, BTN_PLAY = 1, BTN_REWIND = 2, BTN_FAST_FORWARD = 3, BTN_STOP = 4 };
inline constexpr int TRANSPORT_BUTTONS = 5;

struct ButtonState {
  bool enabled = true;
  bool down = false;
};
using TransportButtons = std::array<ButtonState, TRANSPORT_BUTTONS>;

// Every button enabled and up, except Stop, which is down.
TransportButtons initial_buttons();
// State Record, Play, Fast forward or Stop: that button alone down (Rewind
// keeps its own), Play and Fast forward enabled unless Record is down,
// Record enabled unless Play or Fast forward is down.
void show_transport_state(TransportButtons& buttons, int state);

// ---- click zones ------------------------------------------------------------------------------

enum class TransportZone { None, Measure, Beat, Tick, Numerator, Denominator, Tempo };

struct ZoneLayout {
  int u = 8;
  int meter_split = 17;        // y of the line between numerator and denominator
  bool position_shown = true;  // the zones exist once their read-out was drawn
  bool meter_shown = true;
};
int position_x(int u);
// The split line of the meter by screen class: 12 (classes 1, 3), 17 (2, 4), 22 (5, 6).
int meter_split(int screen_class);
TransportZone transport_zone(const ZoneLayout& layout, int x, int y);

// One click's step of the field: the position while stopped (measure and
// beat stop at 1, a tick before the first one stays at 0, a beat or tick
// past the end of its bar or beat carries into the next), the meter while
// stopped (the numerator wraps 32 <-> 1, the beat unit doubles and halves
// through 1..32 wrapping), the tempo also while running (wrapping between
// max_tempo and min_tempo). False when nothing changed.
bool step_field(TransportZone zone, Step step);

// Previous and Next Measure and the editors' paging: the first tick of the
// measure `n` before or after the one holding `time`, not before measure 1.
ticks_t measure_start_from(ticks_t time, int n);

// ---- read-outs --------------------------------------------------------------------------------

// Driver parameter 3: "Internal Sync", "MIDI Sync" (1), "MTC/SMPTE" (2).
const char* sync_text(int sync);
std::string tempo_text(int bpm);         // "%-3d "
std::string beat_count_text(int beat);   // "%-10d"

enum class ReadoutColour { Black, Red, DarkGreen };
// Of the SMPTE and position read-outs: red while recording, dark green
// while fast forwarding.
ReadoutColour time_colour(bool recording, int speed);

// A value last drawn; update() says whether it must be drawn again.
template <class T>
class DrawnValue {
 public:
  bool update(const T& value) {
    if (drawn_ && *drawn_ == value) return false;
    drawn_ = value;
    return true;
  }
  void clear() { drawn_.reset(); }

 private:
  std::optional<T> drawn_;
};

// The position read-out: the text to draw for `time`, or nothing when the
// read-out stays as it is.
class PositionReadout {
 public:
  std::optional<std::string> next(ticks_t time, bool running);
  void clear();

 private:
  DrawnValue<ticks_t> time_;
  DrawnValue<BarBeatTick> beat_;  // while running
};

// The SMPTE read-out: drawn while stopped, and while running when the
// whole second changed.
class SmpteReadout {
 public:
  std::optional<std::string> next(ticks_t time, bool running);
  void clear() { seconds_.clear(); }

 private:
  DrawnValue<std::uint8_t> seconds_;
};

}  // namespace orv

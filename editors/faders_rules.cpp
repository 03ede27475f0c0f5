/*
 * Turns scroll actions into positions, positions into controller messages, and the controller
 * events of playing tracks back into positions. A position runs opposite to its value, so
 * conversions go through position_of and fader_value. The scan keeps an index for each track and
 * only moves forward: follow_faders continues from it, while rebuild_faders starts at zero, as is
 * needed after the song position goes back or a track's events change.
 */
#include "editors/faders_rules.h"

#include <algorithm>

#include "engine/getdata.h"
#include "engine/port.h"
#include "engine/record.h"
#include "song/host.h"
#include "song/timebase.h"

namespace orv {
namespace {

constexpr int kPage = 10;

// A value from the song (a setting or an event's data byte) as a position;
// values beyond MIDI's range, from a damaged file, are held to its ends.
int position_of(int value) { return std::clamp(FADER_BOTTOM - value, FADER_TOP, FADER_BOTTOM); }

// The fader of a track that forces a channel, or -1.
int forced_fader(const TRKINFO& t) { return t.chan >= 1 && t.chan <= NUM_FADERS ? t.chan - 1 : -1; }

enum class Scan { Rebuild, Follow };

void scan(FaderRecord& r, Scan mode, int last_track) {
  const ticks_t now = curtime;
  for (int trk = 0; trk <= last_track && trk < MAXTRACKS; ++trk) {
    const TRKINFO& t = trkinfo[trk];
    // A track passed over keeps its scan index, so it catches up from there once it qualifies.
    if (t.trkstatus != TRK_PLAY || t.port != r.out_port) continue;
    const int forced = forced_fader(t);
    // The track's own settings come first, so that controller events before the current time can
    // override them.
    if (mode == Scan::Rebuild && forced >= 0) {
      // vol holds the volume + 1; pan the value itself.
      if (r.controller == 7 && t.vol != 0) r.fader_pos[forced] = position_of(t.vol - 1);
      if (r.controller == 10) r.fader_pos[forced] = position_of(t.pan);
    }
    const std::vector<EVENT>& events = patinfo[trk].events;
    // An index left from before a change can never read past the end marker.
    std::uint32_t i = std::min<std::uint32_t>(r.scan_pos[trk], patinfo[trk].num_events() - 1);
    // Events exactly at the current time wait for a later scan.
    for (; !events[i].is_end() && events[i].time < now; ++i) {
      const EVENT& e = events[i];
      if (!e.is_controller() || e.controller() != r.controller) continue;
      // The latest event wins, and between tracks the higher-numbered one. A forced channel
      // replaces the event's own.
      r.fader_pos[forced >= 0 ? forced : e.channel()] = position_of(e.data2);
    }
    r.scan_pos[trk] = i;
  }
}

}  // namespace

int fader_position_after(int p, FaderScroll scroll, int thumb) {
  switch (scroll) {
    case FaderScroll::LineUp: return p > FADER_TOP ? p - 1 : p;
    case FaderScroll::LineDown: return p < FADER_BOTTOM ? p + 1 : p;
    // A page that would overshoot is refused, not shortened: from FADER_TOP + 9 nothing moves,
    // from FADER_TOP + 10 it lands on the top.
    case FaderScroll::PageUp: return p >= FADER_TOP + kPage ? p - kPage : p;
    case FaderScroll::PageDown: return p <= FADER_BOTTOM - kPage ? p + kPage : p;
    case FaderScroll::Thumb: return thumb;
    case FaderScroll::Other: return p;
  }
  return p;
}

void move_fader(FaderRecord& r, int fader, int position) {
  if (fader < 0 || fader >= NUM_FADERS || position < FADER_TOP || position > FADER_BOTTOM) return;
  // Fader 2 gives status 0xB2, a control change on the third channel.
  const auto status = static_cast<std::uint8_t>(0xB0 + fader);
  const auto controller = static_cast<std::uint8_t>(r.controller);
  const auto value = static_cast<std::uint8_t>(fader_value(position));
  send_now(status, controller, value, static_cast<std::uint8_t>(r.out_port));
  if (recording && port_is_open()) {
    // The event is timed by the driver's position, converted to ticks, rather than by curtime.
    const auto at = static_cast<std::uint64_t>(port_driver().get_parameter(PARAM_POSITION));
    const EVENT e = make_event(status, ticks_of_driver_position(at), controller, value);
    append_recorded_event(&e);
  }
  r.fader_pos[fader] = position;
}

void rebuild_faders(FaderRecord& r) {
  r.scan_pos.fill(0);
  scan(r, Scan::Rebuild, MAXTRACKS - 1);
}

// Looks no further than last_active, where a rebuild goes through all tracks.
void follow_faders(FaderRecord& r) { scan(r, Scan::Follow, last_active); }

std::vector<std::string> fader_port_names() {
  std::vector<std::string> names;
  if (!port_is_open()) return names;
  const int outputs = port_driver().get_parameter(PARAM_OUTPUTS);
  for (int o = 0; o < outputs; ++o) {
    std::string name;
    const int device = port_driver().output_name(o, name);
    // Devices count from 0 but are shown from 1, so device 0 reads "Output 1".
    if (device >= 0) names.push_back(format_text("%s Output %d", name.c_str(), device + 1));
  }
  return names;
}

}  // namespace orv

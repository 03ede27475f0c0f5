/*
 * Turns clicks into changes of the song position, meter or tempo and decides when a read-out needs
 * new text. transport_zone finds the field under the mouse and step_field changes it, refusing
 * position and meter while the transport runs. The read-out objects remember what they last handed
 * out, so the caller must draw every text that next() returns.
 */
#include "views/transport_rules.h"

#include <algorithm>
#include <cstdio>

#include "engine/port.h"
#include "engine/transport.h"
#include "song/smpte.h"
#include "song/timebase.h"

namespace orv {

namespace {

bool step_position(TransportZone zone, Step step) {
  const bool up = step == Step::Up;
  ticks_t time = curtime;
  // Counted on the absolute time, so a tick down crosses beat and bar lines; lowering the tick
  // field alone could not borrow from the beat.
  if (zone == TransportZone::Tick && !up) {
    if (time > 0) --time;
  } else {
    BarBeatTick p = time_to_bbt(time);
    std::uint32_t& field = zone == TransportZone::Measure ? p.bar : zone == TransportZone::Beat ? p.beat : p.tick;
    if (up) ++field;
    else if (field > 1) --field;
    time = bbt_to_time(p);
  }
  // At a limit, such as measure 1 going down, nothing is marked dirty and the caller skips its
  // redraw.
  if (time == curtime) return false;
  curtime = time;
  mark_dirty();
  return true;
}

std::string formatted(const char* format, int value) {
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

TransportButtons initial_buttons() {
  TransportButtons b;
  b[BTN_STOP].down = true;
  return b;
}

void show_transport_state(TransportButtons& b, int state) {
  for (int i = 0; i < TRANSPORT_BUTTONS; ++i)
    if (i != BTN_REWIND) b[static_cast<std::size_t>(i)].down = i == state;
  // Derived from the `down` flags set just above: state 1 disables Record, state 0 disables Play
  // and Fast forward, state 4 enables all three.
  b[BTN_PLAY].enabled = b[BTN_FAST_FORWARD].enabled = !b[BTN_RECORD].down;
  b[BTN_RECORD].enabled = !b[BTN_PLAY].down && !b[BTN_FAST_FORWARD].down;
}

int position_x(int u) { return 43 * u + u / 2; }

int meter_split(int screen_class) {
  switch (screen_class) {
    case 1:
    case 3: return 12;
    case 2:
    case 4: return 17;
    default: return 22;
  }
}

TransportZone transport_zone(const ZoneLayout& l, int x, int y) {
  const int u = l.u, p = position_x(u);
  // Half-open ranges keep neighbours apart. With u = 8 the measure takes x 348 to 395, the beat
  // 412 to 443 and the tick 460 to 507; the colons between give None.
  const auto within = [x](int from, int to) { return x >= from && x < to; };
  if (l.position_shown) {
    if (within(p, p + 6 * u)) return TransportZone::Measure;
    if (within(p + 8 * u, p + 12 * u)) return TransportZone::Beat;
    if (within(p + 14 * u, p + 20 * u)) return TransportZone::Tick;
  }
  if (l.meter_shown && within(65 * u, 70 * u)) {
    if (y >= 0 && y < l.meter_split) return TransportZone::Numerator;
    if (y >= l.meter_split + 1) return TransportZone::Denominator;
  }
  if (within(70 * u, 75 * u)) return TransportZone::Tempo;
  return TransportZone::None;
}

bool step_field(TransportZone zone, Step step) {
  switch (zone) {
    case TransportZone::Measure:
    case TransportZone::Beat:
    case TransportZone::Tick: return !is_running() && step_position(zone, step);
    case TransportZone::Numerator:
      if (is_running()) return false;
      step_numerator(step);
      return true;
    case TransportZone::Denominator:
      if (is_running()) return false;
      step_beat_unit(step);
      return true;
    case TransportZone::Tempo: step_tempo(step); return true;
    case TransportZone::None: return false;
  }
  return false;
}

ticks_t measure_start_from(ticks_t time, int n) {
  // Widened to 64 bits so that a negative sum cannot wrap: measure 3 with n = -5 gives -2, clamped
  // to 1.
  const auto bar = static_cast<std::int64_t>(time_to_bbt(time).bar) + n;
  return bar_start(static_cast<std::uint32_t>(std::clamp<std::int64_t>(bar, 1, UINT32_MAX)));
}

const char* sync_text(int sync) {
  switch (sync) {
    case 1: return "MIDI Sync";
    case SYNC_MTC: return "MTC/SMPTE";
    default: return "Internal Sync";
  }
}

std::string tempo_text(int bpm) { return formatted("%-3d ", bpm); }

std::string beat_count_text(int beat) { return formatted("%-10d", beat); }

ReadoutColour time_colour(bool recording, int speed) {
  if (recording) return ReadoutColour::Red;
  return speed > 1 ? ReadoutColour::DarkGreen : ReadoutColour::Black;
}

std::optional<std::string> PositionReadout::next(ticks_t time, bool running) {
  if (!time_.update(time)) return std::nullopt;
  if (!running) {
    // Forgotten while stopped, so the first call after a start draws the beat even if it is the
    // one last shown running.
    beat_.clear();
    return format_position(time);
  }
  BarBeatTick p = time_to_bbt(time);
  // At 3:2:57 the text is 3:2:0, and later ticks of that beat return nothing.
  const ticks_t beat_start = time - p.tick;
  p.tick = 0;
  if (!beat_.update(p)) return std::nullopt;
  return format_position(beat_start);
}

void PositionReadout::clear() {
  time_.clear();
  beat_.clear();
}

std::optional<std::string> SmpteReadout::next(ticks_t time, bool running) {
  const Frames frames = display_frames(time);
  const auto fps = static_cast<std::uint64_t>(frames_per_second(smpte_settings.rate));
  const auto seconds = static_cast<std::uint8_t>((frames.count / fps) & 0xFF);
  // update() stands first so that the second is remembered while stopped too; behind `running` it
  // would be skipped.
  if (!seconds_.update(seconds) && running) return std::nullopt;
  return format_smpte(split_frames(frames, smpte_settings.rate));
}

}  // namespace orv

/*
 * Defines the global song state and the routines that set it up and reset it. build_seqdefault
 * reads the driver's parameters into seqdefault; song_reset later copies that record into seqinfo,
 * and the settings go from there back to the driver and into the conductor. So build_seqdefault
 * has to run before the first song_reset. Track numbers index the arrays unchecked and must be
 * 0..63.
 */
#include "song/seq.h"

#include <cstring>

#include "song/bookmarks.h"
#include "song/conduct.h"
#include "song/storage.h"
#include "song/host.h"
#include "song/timebase.h"

namespace orv {

std::array<PATINFO, MAXTRACKS> patinfo;
std::array<TRKINFO, MAXTRACKS> trkinfo;
std::array<std::uint32_t, MAXTRACKS> curevent;
SEQINFO seqinfo;
SEQINFO seqdefault;
ticks_t curtime = 0;
bool song_changed = false;
bool play_dirty = false;
int dirty_ticks = 0;
int cursor_track = 0;
std::string instrument_db = DEFAULT_INSTRUMENT_DB;
std::string default_instrument_db = DEFAULT_INSTRUMENT_DB;

void mark_song_changed() {
  song_changed = true;
  play_dirty = true;
  // Restarting the count at each change means a run of edits keeps putting off the rebuild of the
  // playback stream.
  dirty_ticks = 0;
}

void track_defaults(int trk) {
  TRKINFO& t = trkinfo[trk];
  // The selection is carried across the wipe, so resetting a track's settings does not alter which
  // tracks are selected.
  const std::uint16_t selected = t.selected;
  t = TRKINFO{};
  t.selected = selected;
  t.trkstatus = TRK_PLAY;
  t.mode = MODE_LINEAR;
  t.pan = 64;
  t.links[0] = static_cast<std::uint16_t>(trk + 1);
}

void build_seqdefault() {
  const DriverLink& d = driver();
  SEQINFO s{};
  s.tempo = static_cast<std::uint16_t>(d.get_parameter(PARAM_TEMPO));
  s.min_tempo = 1;
  s.max_tempo = 300;
  s.meter_num = static_cast<std::uint16_t>(d.get_parameter(PARAM_BEATS_PER_BAR));
  const std::int32_t beat_length = d.get_parameter(PARAM_BEAT_LENGTH);
  // A beat length of 480 gives 1920 / 480 = 4, a quarter-note beat. The test also keeps a zero
  // length from being a divisor.
  s.meter_den = static_cast<std::uint16_t>(beat_length > 0 ? 1920 / beat_length : 4);
  s.leadin_beats = static_cast<std::uint16_t>(d.get_parameter(PARAM_LEADIN_BEATS));
  s.click_accent = static_cast<std::uint16_t>(d.get_parameter(PARAM_ACCENT));
  s.click_source = static_cast<std::uint16_t>(d.get_parameter(PARAM_CLICK_SOURCE));
  for (auto& f : s.chan_filter) f = 1;
  s.overdub = 1;
  s.echo = 5;
  s.resolution = 480;
  // Two words in the reserved area that nothing reads but files carry.
  le_u16 one(1);
  // reserved2 starts at byte 86 of the record, so index 120 - 86 = 34 is byte 120; the two bytes
  // written are the last of its 36.
  std::memcpy(&s.reserved2[120 - 86], &one, sizeof one);
  s.chase_controllers = 1;
  s.zero_controllers = 1;
  s.send_volume = 1;
  s.send_pan = 1;
  seqdefault = s;
  default_instrument_db = DEFAULT_INSTRUMENT_DB;

  for (int k = 0; k < MAXTRACKS; ++k) {
    // A default EVENT is a DATA_END at time 0, which gives the one-element array an empty track
    // must hold.
    patinfo[k].events.assign(1, EVENT{});
    curevent[k] = 0;
    // Wiped here first because track_defaults would otherwise keep an old selected flag.
    trkinfo[k] = TRKINFO{};
    track_defaults(k);
  }
  trkinfo[0].selected = 1;
}

void take_song_settings(const SEQINFO& settings) {
  seqinfo = settings;
  seqinfo.punch_enabled = 0;
  seqinfo.punch_in = 0;
  seqinfo.punch_out = 0;
  seqinfo.min_tempo = 1;
  seqinfo.max_tempo = 300;
}

void push_driver_settings() {
  DriverLink& d = driver();
  if (!d.is_open()) return;
  d.set_parameter(PARAM_TEMPO, seqinfo.tempo);
  d.set_parameter(PARAM_BEATS_PER_BAR, seqinfo.meter_num);
  d.set_parameter(PARAM_CLICK_SOURCE, seqinfo.click_source);
  d.set_parameter(PARAM_BEAT_LENGTH, beat_length_1920(seqinfo.meter_den));
  d.set_parameter(PARAM_ACCENT, seqinfo.click_accent);
  d.set_parameter(PARAM_LEADIN_BEATS, seqinfo.leadin_beats);
}

void apply_song_settings(const SEQINFO& settings) {
  // Must come first: the calls after it read seqinfo, not the argument.
  take_song_settings(settings);
  push_driver_settings();
  set_start_tempo(seqinfo.tempo);
  set_start_meter(seqinfo.meter_num, seqinfo.meter_den);
}

void song_reset() {
  for (int k = 0; k < MAXTRACKS; ++k) {
    clear_track(k);
    track_defaults(k);
  }
  instrument_db = default_instrument_db;

  apply_song_settings(seqdefault);

  curtime = 0;
  meter_map_reset();
  conductor_reset();
  bookmarks_clear();
  song_events().song_was_reset();
  // Cleared last, so a change mark set by any step above does not leave the fresh song flagged as
  // changed.
  song_changed = false;
}

bool is_track_selected(int trk) { return trkinfo[trk].selected != 0; }

int curtrack() {
  int selected = 0;
  for (const TRKINFO& t : trkinfo) selected += t.selected != 0;
  // With no track selected the cursor track still counts as current; only two or more give -1.
  return selected < 2 ? cursor_track : -1;
}

void select_only_track(int trk) {
  for (TRKINFO& t : trkinfo) t.selected = 0;
  trkinfo[trk].selected = 1;
  cursor_track = trk;
}

const char* track_name(int trk) { return trkinfo[trk].name; }

}  // namespace orv

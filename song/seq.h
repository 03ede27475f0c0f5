// The song held in memory.
//
// A song is 64 tracks of time-ordered MIDI events, one settings record per
// track (TRKINFO) and one record of song-wide settings (SEQINFO). The records
// are byte-exact images of what the song file stores, so their layouts are
// fixed here and checked at compile time.
//
// Each track owns one contiguous array of 8-byte EVENTs that always ends with
// exactly one DATA_END, whose time is the track's length in ticks. Times are
// unsigned 32-bit ticks from the song start, `resolution` per quarter note.
// Only the storage primitives (song/storage.h) change the length of a track.
//
// A system exclusive event does not hold its bytes: data1/data2 form a 16-bit
// reference to a chain of 516-byte blocks (song/sysex.h) that the event owns.
//
// The model is global, as the whole program shares one song: `patinfo`,
// `trkinfo`, `seqinfo`, `seqdefault`, `curtime`, `curevent`, `song_changed`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "song/le.h"

namespace orv {

inline constexpr int MAXTRACKS = 64;
inline constexpr std::uint32_t MAXEVENTS = 128000;  // per track, end marker included
inline constexpr std::uint8_t DATA_END = 0xFC;
inline constexpr std::uint8_t SYSEX = 0xF0;

using ticks_t = std::uint32_t;

// One MIDI event. Notes are a note-on plus a separate note-off (0x8n, or 0x9n
// with velocity 0); their duration is the distance between the two.
struct EVENT {
  std::uint8_t status = DATA_END;
  le_u32 time;
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  std::uint8_t spare = 0;

  std::uint8_t kind() const { return status & 0xF0; }
  std::uint8_t channel() const { return status & 0x0F; }
  bool is_channel_message() const { return status >= 0x80 && status < 0xF0; }
  bool is_note_on() const { return kind() == 0x90 && data2 > 0; }
  bool is_note_off() const { return kind() == 0x80 || (kind() == 0x90 && data2 == 0); }
  bool is_note() const { return kind() == 0x80 || kind() == 0x90; }
  bool is_controller() const { return kind() == 0xB0; }
  bool is_sysex() const { return status == SYSEX; }
  bool is_end() const { return status == DATA_END; }
  std::uint8_t note() const { return data1; }
  std::uint8_t velocity() const { return data2; }
  std::uint8_t controller() const { return data1; }
  // Pitch bend: data1 is the LSB, data2 the MSB; centre (0, 64) reads 0.
  int pitch_bend() const { return data1 + 128 * data2 - 8192; }
  std::uint16_t sysex_ref() const { return static_cast<std::uint16_t>(data1 | (data2 << 8)); }
  void set_sysex_ref(std::uint16_t ref) {
    data1 = static_cast<std::uint8_t>(ref & 0xFF);
    data2 = static_cast<std::uint8_t>(ref >> 8);
  }
  friend bool operator==(const EVENT& a, const EVENT& b) {
    return a.status == b.status && a.time == b.time && a.data1 == b.data1 &&
           a.data2 == b.data2 && a.spare == b.spare;
  }
};
static_assert(sizeof(EVENT) == 8 && alignof(EVENT) == 1);
static_assert(offsetof(EVENT, time) == 1 && offsetof(EVENT, data1) == 5 &&
              offsetof(EVENT, data2) == 6 && offsetof(EVENT, spare) == 7);

inline EVENT make_event(std::uint8_t status, ticks_t time, std::uint8_t data1 = 0,
                        std::uint8_t data2 = 0) {
  EVENT e;
  e.status = status;
  e.time = time;
  e.data1 = data1;
  e.data2 = data2;
  return e;
}

// Track modes and play states as stored in TRKINFO.
enum TrackMode : std::uint16_t { MODE_LINEAR = 0, MODE_LOOP = 1, MODE_LINK = 2 };
enum TrackStatus : std::uint16_t { TRK_PLAY = 1, TRK_MUTE = 2 };

inline constexpr int TRACK_NAME_SIZE = 21;  // 20 characters and the terminator

// Settings of one track. Settings that send a MIDI value store value + 1 and
// use 0 for "none" (chan, patch, bank, vol).
struct TRKINFO {
  le_u16 chan;       // 0: each event's own channel; 1..16: replace the channel nibble
  le_u16 port;       // output port index
  le_u16 trkstatus;  // TRK_PLAY or TRK_MUTE
  le_u16 patch;      // 0 none, 1..128 program change patch-1 before playback
  le_u16 selected;
  le_u16 mode;  // TrackMode
  le_u16 pan;   // controller 10 value, always sent
  le_u16 bank;  // 0 none, 1..128 controller 0 value bank-1
  le_i16 pitch;  // transposition in semitones, -127..127
  le_u16 vol;    // 0 none, 1..128 controller 7 value vol-1
  char name[TRACK_NAME_SIZE];
  le_u16 links[MAXTRACKS];  // 1-based track numbers played in turn; 0 ends the list
  le_u16 link_pos;          // playback state: index into links of the pattern playing
  char instrument[TRACK_NAME_SIZE];
};
static_assert(sizeof(TRKINFO) == 192 && alignof(TRKINFO) == 1);
static_assert(offsetof(TRKINFO, chan) == 0 && offsetof(TRKINFO, port) == 2 &&
              offsetof(TRKINFO, trkstatus) == 4 && offsetof(TRKINFO, patch) == 6 &&
              offsetof(TRKINFO, selected) == 8 && offsetof(TRKINFO, mode) == 10 &&
              offsetof(TRKINFO, pan) == 12 && offsetof(TRKINFO, bank) == 14 &&
              offsetof(TRKINFO, pitch) == 16 && offsetof(TRKINFO, vol) == 18 &&
              offsetof(TRKINFO, name) == 20 && offsetof(TRKINFO, links) == 41 &&
              offsetof(TRKINFO, link_pos) == 169 && offsetof(TRKINFO, instrument) == 171);

// Song-wide settings. Several fields mirror parameters of the port driver.
struct SEQINFO {
  le_u16 tempo;  // beats per minute
  le_u16 min_tempo;
  le_u16 max_tempo;
  le_u16 meter_num;  // beats per bar, 1..32
  le_u16 meter_den;  // beat unit 1, 2, 4, 8, 16, 32
  le_u16 leadin_beats;
  le_u16 leadin_record;
  le_u16 leadin_play;
  le_u16 auto_rewind;
  le_u16 start_enabled;
  le_u16 stop_enabled;
  le_u32 start_time;
  le_u32 stop_time;
  le_u16 click_record;
  le_u16 click_play;
  le_u16 click_accent;
  le_u16 click_source;  // 1 MIDI, 2 PC speaker
  std::uint8_t reserved1[8];
  le_u16 chan_filter[16];  // per channel: 1 recorded, 0 ignored
  le_u16 overdub;
  le_u16 echo;
  le_u16 resolution;  // ticks per quarter note
  le_u16 key_flats;
  std::uint8_t reserved2[36];
  le_u16 chase_controllers;
  le_u16 zero_controllers;
  le_u16 send_program;
  le_u16 send_volume;
  le_u16 send_pan;
  le_u16 punch_enabled;
  le_u32 punch_in;
  le_u32 punch_out;
  le_u16 record_tempo;
  le_u16 follow_track;
  std::uint8_t reserved3[18];
};
static_assert(sizeof(SEQINFO) == 164 && alignof(SEQINFO) == 1);
static_assert(offsetof(SEQINFO, tempo) == 0 && offsetof(SEQINFO, min_tempo) == 2 &&
              offsetof(SEQINFO, max_tempo) == 4 && offsetof(SEQINFO, meter_num) == 6 &&
              offsetof(SEQINFO, meter_den) == 8 && offsetof(SEQINFO, leadin_beats) == 10 &&
              offsetof(SEQINFO, leadin_record) == 12 && offsetof(SEQINFO, leadin_play) == 14 &&
              offsetof(SEQINFO, auto_rewind) == 16 && offsetof(SEQINFO, start_enabled) == 18 &&
              offsetof(SEQINFO, stop_enabled) == 20 && offsetof(SEQINFO, start_time) == 22 &&
              offsetof(SEQINFO, stop_time) == 26 && offsetof(SEQINFO, click_record) == 30 &&
              offsetof(SEQINFO, click_play) == 32 && offsetof(SEQINFO, click_accent) == 34 &&
              offsetof(SEQINFO, click_source) == 36 && offsetof(SEQINFO, reserved1) == 38 &&
              offsetof(SEQINFO, chan_filter) == 46 && offsetof(SEQINFO, overdub) == 78 &&
              offsetof(SEQINFO, echo) == 80 && offsetof(SEQINFO, resolution) == 82 &&
              offsetof(SEQINFO, key_flats) == 84 && offsetof(SEQINFO, reserved2) == 86 &&
              offsetof(SEQINFO, chase_controllers) == 122 &&
              offsetof(SEQINFO, zero_controllers) == 124 && offsetof(SEQINFO, send_program) == 126 &&
              offsetof(SEQINFO, send_volume) == 128 && offsetof(SEQINFO, send_pan) == 130 &&
              offsetof(SEQINFO, punch_enabled) == 132 && offsetof(SEQINFO, punch_in) == 134 &&
              offsetof(SEQINFO, punch_out) == 138 && offsetof(SEQINFO, record_tempo) == 142 &&
              offsetof(SEQINFO, follow_track) == 144 && offsetof(SEQINFO, reserved3) == 146);

// One track's event array. The vector is the owning block; begaddr() is the
// address of its first EVENT. The block is never empty: an empty track holds
// exactly its DATA_END.
struct PATINFO {
  std::vector<EVENT> events{EVENT{}};

  EVENT* begaddr() { return events.data(); }
  const EVENT* begaddr() const { return events.data(); }
  std::uint32_t num_events() const { return static_cast<std::uint32_t>(events.size()); }
  EVENT& last() { return events.back(); }
  const EVENT& last() const { return events.back(); }
};

// A track held outside the track table: its settings and its events, which
// end with their DATA_END as a track's do (a take that did not fit the song,
// on its way to a file of its own).
struct TrackImage {
  TRKINFO settings;
  std::vector<EVENT> events;
};

extern std::array<PATINFO, MAXTRACKS> patinfo;
extern std::array<TRKINFO, MAXTRACKS> trkinfo;
extern std::array<std::uint32_t, MAXTRACKS> curevent;  // first event not before curtime
extern SEQINFO seqinfo;
extern SEQINFO seqdefault;
extern ticks_t curtime;
extern bool song_changed;

// The prepared playback stream no longer matches the song; the playback
// engine rebuilds it a moment after the last change (dirty_ticks counts the
// 100 ms timer ticks since the last one).
extern bool play_dirty;
extern int dirty_ticks;

// The track last made current by the track views.
extern int cursor_track;

// Name of the instrument database that belongs to the song, and the one a
// song reset gives it: DEFAULT_INSTRUMENT_DB until a setup file names
// another.
extern std::string instrument_db;
extern std::string default_instrument_db;
inline constexpr const char* DEFAULT_INSTRUMENT_DB = "instrmnt.db";

// Every change to events, track settings or the conductor comes through here.
void mark_song_changed();

// Applies the TRKINFO defaults to track `trk` (links[0] = its own number).
void track_defaults(int trk);

// Builds seqdefault from the driver's parameters, names the default
// instrument database and gives every track an empty array. Done once at
// start-up, after the driver is open.
void build_seqdefault();

// seqinfo = settings, with punch recording off and the tempo limits reset:
// what a song reset, a loaded song and a loaded setup start from.
void take_song_settings(const SEQINFO& settings);

// Gives the driver seqinfo's tempo, meter, click and lead-in settings.
void push_driver_settings();

// take_song_settings, pushed to the driver, and seqinfo's tempo and meter
// made the start of the conductor: what a song reset and a setup file do.
void apply_song_settings(const SEQINFO& settings);

// File New, loading a song and start-up: empties every track, restores the
// settings and tells the layers above (song/host.h) to reset their state.
void song_reset();

// Track accessors.
bool is_track_selected(int trk);
// The current track, or -1 when two or more tracks are selected.
int curtrack();
// Makes `trk` the current track: it alone is selected.
void select_only_track(int trk);
const char* track_name(int trk);

}  // namespace orv

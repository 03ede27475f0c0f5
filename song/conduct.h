// The meter map and the conductor (the tempo map).
//
// The meter map holds up to 100 entries {bar, num, den}, sorted by bar with
// no two equal bars. Entry 0 is always bar 1 and mirrors seqinfo's
// meter_num/meter_den.
//
// The conductor is a sequence of 7-byte entries in non-decreasing time order
// ending with an end entry (kind 0xFC, whose time follows the last entry).
// It is what the port driver plays the song's tempo and meter from:
//   0xF1 tempo point, beats per minute
//   0xF2 meter numerator (low byte)
//   0xF3 beat length in 1920ths of a whole note (1920 / den)
//   0xF5 intermediate tempo, computed on the straight line between two
//        tempo points, in whole beats per minute
// The meter at the song start sits at time 0. Every later meter map entry
// has its 0xF2 and 0xF3 one tick before the first tick of its bar; the
// meter map operations below keep these in step with the bars, also when
// an earlier change moves where a bar starts.
//
// The conductor lives in the data area of the tempo buffer shared with the
// driver: a 14-byte header (size, head, tail, 8 bytes left alone) and 63700
// bytes of entries. While the driver is open every insertion adds 7 to the
// head word and every removal subtracts 7; a conductor reset sets it to 7.
// Only the functions below change the conductor.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "song/le.h"
#include "song/seq.h"
#include "song/timebase.h"

namespace orv {

inline constexpr int MAXMETERS = 100;
inline constexpr int MAXCOND = 9100;  // end entry included

struct METER {
  le_u16 bar;
  le_u16 num;
  le_u16 den;
};
static_assert(sizeof(METER) == 6);

enum CondKind : std::uint8_t {
  COND_TEMPO = 0xF1,
  COND_METER_NUM = 0xF2,
  COND_BEAT_LENGTH = 0xF3,
  COND_RAMP = 0xF5,
  COND_END = 0xFC,
};

struct COND {
  std::uint8_t kind = COND_END;
  le_u32 time;
  le_u16 value;
};
static_assert(sizeof(COND) == 7 && alignof(COND) == 1);

inline COND make_cond(ticks_t time, std::uint8_t kind, std::uint16_t value) {
  COND c;
  c.kind = kind;
  c.time = time;
  c.value = value;
  return c;
}

struct TEMPOBUF {
  le_u16 size;
  le_u16 head;
  le_u16 tail;
  std::uint8_t reserved[8];
  COND entries[MAXCOND];
};
static_assert(sizeof(TEMPOBUF) == 14 + 63700);

extern METER metermap[MAXMETERS];
extern int num_meters;

extern TEMPOBUF tempobuf;
extern int num_cond;  // entries in use, end entry included
inline const COND* conductor() { return tempobuf.entries; }

// Meter map: one entry {1, meter_num, meter_den} of seqdefault.
void meter_map_reset();
// Adds an entry at bar 2 or later with its conductor entries. 1, or 0 after
// message MSG_MAP_FULL, MSG_BAR_DEFINED or MSG_CONDUCTOR_FULL; an invalid
// meter is refused with 0.
int meter_map_insert(std::uint16_t bar, std::uint16_t num, std::uint16_t den);
// Gives entry `index` a new bar and meter. The first entry keeps bar 1 and
// takes the meter (set meter and set start meter); another moves with its
// conductor entries to `bar`, refused with MSG_BAR_DEFINED when another
// entry holds that bar. 1, or 0 as for the insert.
int meter_map_edit(int index, std::uint16_t bar, std::uint16_t num, std::uint16_t den);
// Removes entry `index` and its conductor entries; 0 for the first entry.
int meter_map_delete(int index);
// Back to a single entry with the first entry's meter, and no meter changes
// in the conductor after time 0.
void meter_map_new();
// The meter map list line of entry `index`: "%-4d %d/%d", "1    %d/%d" first.
std::string meter_list_line(int index);

// Four entries: tempo, numerator and beat length of meter entry 0 at time 0,
// and the end entry; the shared buffer's head word becomes 7.
void conductor_reset();
// Whether `entries` can be a conductor: 1..MAXCOND entries in time order,
// the end entry last and only there.
bool is_valid_conductor(std::span<const COND> entries);
// The whole conductor replaced by valid `entries`; the shared buffer's head
// word follows. Invalid entries are refused with false, and nothing changes.
bool conductor_replace(std::span<const COND> entries);
// 1 = inserted or already present (same time and kind; its value stays),
// 0 = the conductor is full.
int conductor_insert(ticks_t time, std::uint8_t kind, std::uint16_t value);
// Removing the end entry does nothing.
void conductor_remove(int index);
// Removes the first entry equal in all three.
void conductor_remove_matching(ticks_t time, std::uint8_t kind, std::uint16_t value);
// Removes every entry of `kind` with from <= time <= to.
void conductor_remove_kind_in_range(std::uint8_t kind, ticks_t from, ticks_t to);
// Value of the first tempo point; 0 (reported) when there is none.
std::uint16_t start_tempo();
// Rebuilds the 0xF5 entries between consecutive tempo points. 1, or 0 when
// the conductor filled up.
int recompute_intermediate_tempos();
// Removes the tempo points and ramps with from <= time <= to and keeps the
// start tempo, after saving the song for undo as "Delete". Not while
// recording.
void kill_tempo_map(ticks_t from = 0, ticks_t to = MAX_TICKS);

// Ignored unless min_tempo <= bpm <= max_tempo.
void set_tempo(std::uint16_t bpm);
// seqinfo's meter and the driver's; an invalid meter is ignored.
void set_meter(std::uint16_t num, std::uint16_t den);
// The start tempo and start meter are refused while recording (0). They
// return 0 also after MSG_CONDUCTOR_FULL, and set_start_meter for an
// invalid meter.
int set_start_tempo(std::uint16_t bpm);
int set_start_meter(std::uint16_t num, std::uint16_t den);

// The transport's stepping controls. Tempo wraps between min_tempo and
// max_tempo; the numerator between 32 and 1; the beat unit doubles or
// halves, wrapping between 32 and 1. The meter steps set song_changed, the
// tempo steps do not.
enum class Step { Down, Up };
void step_tempo(Step step);
void step_numerator(Step step);
void step_beat_unit(Step step);

}  // namespace orv

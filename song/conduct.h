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
// It lives in the data area of the tempo buffer shared with the driver: a
// 14-byte header (size, head, tail, 8 bytes left alone) and 63700 bytes of
// entries. While the driver is open every insertion adds 7 to the head word
// and every removal subtracts 7; a conductor reset sets it to 7.
#pragma once

#include <cstdint>

#include "song/le.h"
#include "song/seq.h"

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
inline COND* conductor() { return tempobuf.entries; }

// Meter map: one entry {1, meter_num, meter_den} of seqdefault.
void meter_map_reset();
// Four entries: tempo, numerator and beat length of meter entry 0 at time 0,
// and the end entry; the shared buffer's head word becomes 7.
void conductor_reset();

// 1 = inserted or already present (same time and kind; its value stays),
// 0 = the conductor is full.
int conductor_insert(ticks_t time, std::uint8_t kind, std::uint16_t value);
void conductor_remove(int index);
void conductor_remove_matching(ticks_t time, std::uint8_t kind, std::uint16_t value);
void conductor_remove_kind_in_range(std::uint8_t kind, ticks_t from, ticks_t to);
// Value of the first tempo point; 0 (reported) when there is none.
std::uint16_t start_tempo();
// Rebuilds the 0xF5 entries between consecutive tempo points. 1, or 0 when
// the conductor filled up.
int recompute_intermediate_tempos();
// Removes every tempo point and ramp and keeps the start tempo.
void kill_tempo_map();

void set_tempo(std::uint16_t bpm);
void set_meter(std::uint16_t num, std::uint16_t den);
void set_start_tempo(std::uint16_t bpm);
void set_start_meter(std::uint16_t num, std::uint16_t den);

}  // namespace orv

#include "song/conduct.h"

#include <algorithm>
#include <cstdio>

#include "song/host.h"

namespace orv {

METER metermap[MAXMETERS];
int num_meters = 1;
TEMPOBUF tempobuf = [] {
  TEMPOBUF b;
  b.size = sizeof b.entries;
  return b;
}();
// Until the first reset the conductor is its end entry alone, so that the
// first song reset can already insert into it.
int num_cond = 1;

namespace {

constexpr std::uint16_t COND_BYTES = sizeof(COND);

// The two primitives that change the number of entries.
void insert_at(int i, const COND& c) {
  COND* e = tempobuf.entries;
  std::copy_backward(e + i, e + num_cond, e + num_cond + 1);
  e[i] = c;
  ++num_cond;
  if (driver().is_open()) tempobuf.head += COND_BYTES;
}

void erase_at(int i) {
  COND* e = tempobuf.entries;
  std::copy(e + i + 1, e + num_cond, e + i);
  --num_cond;
  if (driver().is_open()) tempobuf.head -= COND_BYTES;
}

// Index of the first tempo point at or after `from`, or num_cond.
int next_tempo_point(int from) {
  while (from < num_cond && tempobuf.entries[from].kind != COND_TEMPO) ++from;
  return from;
}

// Gives the entry of `kind` at `time` the value, inserting it if there is none.
int conductor_put(ticks_t time, std::uint8_t kind, std::uint16_t value) {
  for (int i = 0; i < num_cond; ++i) {
    COND& c = tempobuf.entries[i];
    if (c.kind == kind && c.time == time) {
      c.value = value;
      return 1;
    }
  }
  return conductor_insert(time, kind, value);
}

// Inserts the ramp between tempo points a and b. They are copies, as the
// insertions move the entries.
int ramp(const COND a, const COND b) {
  const std::int64_t span = std::int64_t{b.time} - std::int64_t{a.time};
  const int diff = int{b.value} - int{a.value};
  if (diff == 0 || span <= 0) return 1;
  const std::int64_t min_step = std::max(seqinfo.resolution / 8, 1);
  // Falling tempos give a negative step and so take the smallest one.
  const std::int64_t step = std::max(span / diff / 2, min_step);
  const double increment = diff / (static_cast<double>(span) / static_cast<double>(step));
  int written = a.value;
  std::int64_t k = 0;
  for (std::int64_t w = a.time; w < b.time; w += step, ++k) {
    // The point on the line, not a running sum, so no rounding drifts in.
    const int bpm = static_cast<int>(a.value + static_cast<double>(k) * increment);
    if (w != 0 && bpm != written) {
      if (!conductor_insert(static_cast<ticks_t>(w), COND_RAMP, static_cast<std::uint16_t>(bpm))) return 0;
      written = bpm;
    }
  }
  return 1;
}

// The conductor's meter changes for meter entries 1 on: one tick before the
// first tick of the entry's bar.
struct MeterChange {
  ticks_t time;
  std::uint16_t num;
  std::uint16_t beat_length;
};

struct MeterChanges {
  int count = 0;
  MeterChange at[MAXMETERS];
};

MeterChanges meter_changes() {
  MeterChanges changes;
  for (int i = 1; i < num_meters; ++i) {
    const ticks_t start = bar_start(metermap[i].bar);
    changes.at[changes.count++] = {start > 0 ? start - 1 : 0, metermap[i].num,
                                   beat_length_1920(metermap[i].den)};
  }
  return changes;
}

// After the meter map changed: takes the meter changes it had out of the
// conductor and puts those it has now in. Every entry moves, as a change of
// one bar's meter moves the start of every later bar. 0 when the conductor
// filled up.
int move_meter_changes(const MeterChanges& before) {
  for (int i = 0; i < before.count; ++i) {
    const MeterChange& c = before.at[i];
    conductor_remove_matching(c.time, COND_METER_NUM, c.num);
    conductor_remove_matching(c.time, COND_BEAT_LENGTH, c.beat_length);
  }
  const MeterChanges after = meter_changes();
  for (int i = 0; i < after.count; ++i) {
    const MeterChange& c = after.at[i];
    if (!conductor_insert(c.time, COND_METER_NUM, c.num) ||
        !conductor_insert(c.time, COND_BEAT_LENGTH, c.beat_length))
      return 0;
  }
  return 1;
}

int meter_map_changed(const MeterChanges& before) {
  mark_song_changed();
  if (move_meter_changes(before)) return 1;
  message_box(MSG_CONDUCTOR_FULL);
  return 0;
}

// Index of the first meter entry whose bar is not before `bar`, or num_meters.
int meter_place(std::uint16_t bar) {
  int i = 0;
  while (i < num_meters && metermap[i].bar < bar) ++i;
  return i;
}

void insert_meter(std::uint16_t bar, std::uint16_t num, std::uint16_t den) {
  const int i = meter_place(bar);
  std::copy_backward(metermap + i, metermap + num_meters, metermap + num_meters + 1);
  metermap[i] = {bar, num, den};
  ++num_meters;
}

void erase_meter(int i) {
  std::copy(metermap + i + 1, metermap + num_meters, metermap + i);
  --num_meters;
}

// Bar 1 belongs to the first entry.
bool bar_defined(std::uint16_t bar, int except) {
  const int i = meter_place(bar);
  return bar <= 1 || (i < num_meters && i != except && metermap[i].bar == bar);
}

}  // namespace

void meter_map_reset() {
  metermap[0].bar = 1;
  metermap[0].num = seqdefault.meter_num;
  metermap[0].den = seqdefault.meter_den;
  num_meters = 1;
}

int meter_map_insert(std::uint16_t bar, std::uint16_t num, std::uint16_t den) {
  if (num_meters >= MAXMETERS) {
    message_box(MSG_MAP_FULL);
    return 0;
  }
  if (!is_valid_meter(num, den)) return 0;
  if (bar_defined(bar, -1)) {
    message_box(MSG_BAR_DEFINED);
    return 0;
  }
  const MeterChanges before = meter_changes();
  insert_meter(bar, num, den);
  return meter_map_changed(before);
}

int meter_map_edit(int index, std::uint16_t bar, std::uint16_t num, std::uint16_t den) {
  if (index < 0 || index >= num_meters || !is_valid_meter(num, den)) return 0;
  if (index == 0) {
    set_meter(num, den);
    const int done = set_start_meter(num, den);
    mark_song_changed();
    return done;
  }
  if (bar_defined(bar, index)) {
    message_box(MSG_BAR_DEFINED);
    return 0;
  }
  const MeterChanges before = meter_changes();
  erase_meter(index);
  insert_meter(bar, num, den);
  return meter_map_changed(before);
}

int meter_map_delete(int index) {
  if (index <= 0 || index >= num_meters) return 0;
  const MeterChanges before = meter_changes();
  erase_meter(index);
  return meter_map_changed(before);
}

void meter_map_new() {
  const std::uint16_t num = metermap[0].num, den = metermap[0].den;
  meter_map_reset();
  conductor_remove_kind_in_range(COND_METER_NUM, 0, MAX_TICKS);
  conductor_remove_kind_in_range(COND_BEAT_LENGTH, 0, MAX_TICKS);
  set_meter(num, den);
  set_start_meter(num, den);
  mark_song_changed();
}

std::string meter_list_line(int index) {
  const METER& m = metermap[index];
  char line[32];
  if (index == 0)
    std::snprintf(line, sizeof line, "1    %d/%d", int{m.num}, int{m.den});
  else
    std::snprintf(line, sizeof line, "%-4d %d/%d", int{m.bar}, int{m.num}, int{m.den});
  return line;
}

void conductor_reset() {
  COND* e = tempobuf.entries;
  e[0] = make_cond(0, COND_TEMPO, seqdefault.tempo);
  e[1] = make_cond(0, COND_METER_NUM, metermap[0].num);
  e[2] = make_cond(0, COND_BEAT_LENGTH, beat_length_1920(metermap[0].den));
  e[3] = make_cond(0, COND_END, 0);
  num_cond = 4;
  tempobuf.head = COND_BYTES;
}

bool is_valid_conductor(std::span<const COND> entries) {
  if (entries.empty() || entries.size() > MAXCOND || entries.back().kind != COND_END) return false;
  for (std::size_t i = 0; i + 1 < entries.size(); ++i)
    if (entries[i].kind == COND_END || entries[i].time > entries[i + 1].time) return false;
  return true;
}

bool conductor_replace(std::span<const COND> entries) {
  if (!is_valid_conductor(entries)) return false;
  std::copy(entries.begin(), entries.end(), tempobuf.entries);
  num_cond = static_cast<int>(entries.size());
  if (driver().is_open()) tempobuf.head = static_cast<std::uint16_t>((num_cond - 1) * COND_BYTES);
  return true;
}

int conductor_insert(ticks_t time, std::uint8_t kind, std::uint16_t value) {
  if (num_cond >= MAXCOND) return 0;
  const COND* e = tempobuf.entries;
  int i = 0;
  for (; i < num_cond && e[i].kind != COND_END && e[i].time <= time; ++i)
    if (e[i].time == time && e[i].kind == kind) return 1;
  // Without its end entry the conductor still stays in time order.
  if (i == num_cond) assertion_failed("x != 0", "conduct", 102);
  insert_at(i, make_cond(time, kind, value));
  if (i + 1 < num_cond && e[i + 1].kind == COND_END) tempobuf.entries[i + 1].time = time;
  return 1;
}

void conductor_remove(int index) {
  if (index < 0 || index >= num_cond || tempobuf.entries[index].kind == COND_END) return;
  erase_at(index);
}

void conductor_remove_matching(ticks_t time, std::uint8_t kind, std::uint16_t value) {
  for (int i = 0; i < num_cond; ++i) {
    const COND& c = tempobuf.entries[i];
    if (c.time == time && c.kind == kind && c.value == value) {
      conductor_remove(i);
      return;
    }
  }
}

void conductor_remove_kind_in_range(std::uint8_t kind, ticks_t from, ticks_t to) {
  if (kind == COND_END) return;
  for (int i = 0; i < num_cond;) {
    const COND& c = tempobuf.entries[i];
    if (c.kind == kind && c.time >= from && c.time <= to)
      erase_at(i);
    else
      ++i;
  }
}

std::uint16_t start_tempo() {
  const int i = next_tempo_point(0);
  if (i < num_cond) return tempobuf.entries[i].value;
  internal_error("conduct", 126);
  return 0;
}

int recompute_intermediate_tempos() {
  conductor_remove_kind_in_range(COND_RAMP, 0, MAX_TICKS);
  for (int a = next_tempo_point(0);;) {
    const int b = next_tempo_point(a + 1);
    if (b >= num_cond) return 1;
    if (!ramp(tempobuf.entries[a], tempobuf.entries[b])) return 0;
    // The ramp went in between the two points; the next pair starts at b.
    a = next_tempo_point(a + 1);
  }
}

void kill_tempo_map(ticks_t from, ticks_t to) {
  if (song_events().recording()) return;
  song_events().save_undo("Delete");
  const std::uint16_t noted = start_tempo();
  conductor_remove_kind_in_range(COND_RAMP, from, to);
  conductor_remove_kind_in_range(COND_TEMPO, from, to);
  // A conductor without a tempo point (reported above) gets the song's tempo.
  set_start_tempo(noted ? noted : std::uint16_t{seqinfo.tempo});
  mark_song_changed();
}

void set_tempo(std::uint16_t bpm) {
  if (bpm < seqinfo.min_tempo || bpm > seqinfo.max_tempo) return;
  seqinfo.tempo = bpm;
  if (driver().is_open()) driver().set_parameter(PARAM_TEMPO, bpm);
  if (song_events().recording()) song_events().tempo_changed_while_recording(bpm);
}

void set_meter(std::uint16_t num, std::uint16_t den) {
  if (!is_valid_meter(num, den)) return;
  seqinfo.meter_num = num;
  seqinfo.meter_den = den;
  DriverLink& d = driver();
  if (d.is_open()) {
    d.set_parameter(PARAM_BEATS_PER_BAR, num);
    d.set_parameter(PARAM_BEAT_LENGTH, beat_length_1920(den));
  }
}

int set_start_tempo(std::uint16_t bpm) {
  if (song_events().recording()) return 0;
  conductor_remove_kind_in_range(COND_TEMPO, 0, 0);
  if (!conductor_insert(0, COND_TEMPO, bpm) || !recompute_intermediate_tempos()) {
    message_box(MSG_CONDUCTOR_FULL);
    return 0;
  }
  return 1;
}

int set_start_meter(std::uint16_t num, std::uint16_t den) {
  if (song_events().recording() || !is_valid_meter(num, den)) return 0;
  const MeterChanges before = meter_changes();
  metermap[0] = {1, num, den};
  if (!conductor_put(0, COND_METER_NUM, num) ||
      !conductor_put(0, COND_BEAT_LENGTH, beat_length_1920(den)) || !move_meter_changes(before)) {
    message_box(MSG_CONDUCTOR_FULL);
    return 0;
  }
  return 1;
}

void step_tempo(Step step) {
  const std::uint16_t bpm = seqinfo.tempo, lo = seqinfo.min_tempo, hi = seqinfo.max_tempo;
  if (step == Step::Up)
    set_tempo(bpm >= hi ? lo : static_cast<std::uint16_t>(bpm + 1));
  else
    set_tempo(bpm <= lo ? hi : static_cast<std::uint16_t>(bpm - 1));
  set_start_tempo(seqinfo.tempo);
}

void step_numerator(Step step) {
  const std::uint16_t num = seqinfo.meter_num, den = seqinfo.meter_den;
  const std::uint16_t next = step == Step::Up ? (num >= 32 ? 1 : static_cast<std::uint16_t>(num + 1))
                                              : (num <= 1 ? 32 : static_cast<std::uint16_t>(num - 1));
  set_meter(next, den);
  set_start_meter(next, den);
  mark_song_changed();
}

void step_beat_unit(Step step) {
  const std::uint16_t num = seqinfo.meter_num, den = seqinfo.meter_den;
  const std::uint16_t next = step == Step::Up ? (den >= 32 ? 1 : static_cast<std::uint16_t>(den * 2))
                                              : (den <= 1 ? 32 : static_cast<std::uint16_t>(den / 2));
  set_meter(num, next);
  set_start_meter(num, next);
  mark_song_changed();
}

}  // namespace orv

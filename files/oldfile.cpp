// The older song file, section by section (little-endian, nothing padded,
// nothing located by offset):
//
//   version   if the first word, signed, is above 0 it is the tempo: the
//             file has no version word and counts as version -100.
//             Otherwise it is the version (0 or below) and the header
//             follows it.
//   header    88 bytes, into the song settings (order as stored):
//               0 tempo  2 meter_num  4 meter_den  6 leadin_beats
//               8 leadin_record  10 leadin_play  12 echo  14 overdub
//               16 auto_rewind  18 stop_enabled  20 start_enabled
//               22 u32 start_time  26 u32 stop_time (both kept as stored)
//               30 key_flats  32, 34 the reserved words at SEQINFO 118, 120
//               36 chase_controllers  38 zero_controllers  40 unused
//               42 click_accent  44 click_record  46 click_play
//               48 chan_filter (16 words)  80 the 8 reserved bytes at SEQINFO 38
//   tracks    64 x 170 bytes: chan, port, trkstatus, patch, selected, mode,
//             pan + 1 (0: centre), unused, pitch, vol (words), name (20
//             bytes, NUL-terminated when shorter), 64 link words, link_pos.
//             bank and instrument are not stored (none).
//   table     64 x { 4 bytes unused, i16 event count with the end marker }
//   filler    205 bytes
//   conductor u16 n, n x { u32 time, u8 kind code, u16 value, 2 bytes unused };
//             kind codes 1 tempo, 2 meter numerator (low byte), 8 end,
//             10 intermediate tempo, 11 beat unit (entry 1920 / value)
//   events    per track, its count x { u32 time, status, data1, data2 }
//   meters    u16 m, m x 11 bytes unused, m x METER (bar, num, den)
//   banks     32 x u16 size, then per bank 13 bytes and `size` bytes; unused
//   ticks     u16 ticks per quarter note of every stored time
//   extension versions -120 and below: 32 bytes into SEQINFO 86..117
//
// Times become times at 480 ticks per quarter note: x4 from 120, x5/2 from
// 192, x2 from 240, unchanged from any other resolution.
//
// What the reader refuses: as a read problem, a file that ends before a
// section is whole or a track whose last event is not DATA_END; as not a
// valid song file, a meter above 32 or a beat unit of 0 (header, first
// meter entry, kind code 11), a track count of 0, below 0 or above 9200, a
// conductor above 9100 entries, a meter map of 0 or above 100 entries, an
// event status below 0x80 or a DATA_END before a track's last event, a time
// that does not fit in 32 bits at the new resolution, and a conductor or
// meter map that a song file could not hold either (files/loadfile.h).
// Conductor entries of other kind codes are dropped. An 0xF0 event carries
// no data here: it becomes an empty system exclusive message.
#include "files/oldfile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "song/conduct.h"
#include "song/le.h"
#include "song/seq.h"
#include "song/timebase.h"

namespace orv {
namespace {

struct OLDHEADER {
  le_u16 tempo, meter_num, meter_den;
  le_u16 leadin_beats, leadin_record, leadin_play;
  le_u16 echo, overdub, auto_rewind, stop_enabled, start_enabled;
  le_u32 start_time, stop_time;
  le_u16 key_flats;
  le_u16 reserved118, reserved120;
  le_u16 chase_controllers, zero_controllers;
  le_u16 unused;
  le_u16 click_accent, click_record, click_play;
  le_u16 chan_filter[16];
  std::uint8_t reserved38[8];
};
static_assert(sizeof(OLDHEADER) == 88 && offsetof(OLDHEADER, start_time) == 22 &&
              offsetof(OLDHEADER, key_flats) == 30 && offsetof(OLDHEADER, click_accent) == 42 &&
              offsetof(OLDHEADER, chan_filter) == 48 && offsetof(OLDHEADER, reserved38) == 80);

inline constexpr std::size_t OLD_NAME_SIZE = 20;

struct OLDTRACK {
  le_u16 chan, port, trkstatus, patch, selected, mode;
  le_u16 pan_plus_1;
  le_u16 unused;
  le_i16 pitch;
  le_u16 vol;
  char name[OLD_NAME_SIZE];
  le_u16 links[MAXTRACKS];
  le_u16 link_pos;
};
static_assert(sizeof(OLDTRACK) == 170 && offsetof(OLDTRACK, name) == 20 &&
              offsetof(OLDTRACK, links) == 40 && offsetof(OLDTRACK, link_pos) == 168);

struct OLDTABLEENTRY {
  std::uint8_t unused[4];
  le_i16 num_events;
};
static_assert(sizeof(OLDTABLEENTRY) == 6);

struct OLDCOND {
  le_u32 time;
  std::uint8_t kind;
  le_u16 value;
  le_u16 unused;
};
static_assert(sizeof(OLDCOND) == 9);

struct OLDEVENT {
  le_u32 time;
  std::uint8_t status, data1, data2;
};
static_assert(sizeof(OLDEVENT) == 7);

inline constexpr std::size_t FILLER_BYTES = 205;
inline constexpr std::size_t METER_SKIPPED_BYTES = 11;
inline constexpr int OLDER_BANKS = 32;
inline constexpr std::size_t BANK_NAME_BYTES = 13;
inline constexpr std::size_t EXTENSION_BYTES = 32;
inline constexpr std::int16_t EXTENDED_VERSION = -120;  // and below
inline constexpr std::int16_t UNVERSIONED = -100;
inline constexpr std::uint16_t MAX_METER = 32;

SongReadError cut_short(const std::string& what) { return {SongFault::ReadProblem, "file ends " + what}; }
SongReadError invalid(std::string what) { return {SongFault::Malformed, std::move(what)}; }
SongReadError beyond(std::string what) { return {SongFault::BeyondLimits, std::move(what)}; }

std::string track_label(int k) { return "track " + std::to_string(k + 1); }

// The song settings of the header, on top of seqdefault.
std::optional<SongReadError> take_header(const OLDHEADER& h, SEQINFO& s) {
  if (h.meter_num > MAX_METER)
    return beyond("meter numerator " + std::to_string(h.meter_num) + " above " + std::to_string(MAX_METER));
  if (h.meter_den > MAX_METER)
    return beyond("beat unit " + std::to_string(h.meter_den) + " above " + std::to_string(MAX_METER));
  if (h.meter_den == 0) return invalid("beat unit 0");
  s = seqdefault;
  s.tempo = h.tempo;
  s.meter_num = h.meter_num;
  s.meter_den = h.meter_den;
  s.leadin_beats = h.leadin_beats;
  s.leadin_record = h.leadin_record;
  s.leadin_play = h.leadin_play;
  s.echo = h.echo;
  s.overdub = h.overdub;
  s.auto_rewind = h.auto_rewind;
  s.stop_enabled = h.stop_enabled;
  s.start_enabled = h.start_enabled;
  s.start_time = h.start_time;
  s.stop_time = h.stop_time;
  s.key_flats = h.key_flats;
  std::memcpy(&s.reserved2[118 - 86], &h.reserved118, sizeof h.reserved118);
  std::memcpy(&s.reserved2[120 - 86], &h.reserved120, sizeof h.reserved120);
  s.chase_controllers = h.chase_controllers;
  s.zero_controllers = h.zero_controllers;
  s.click_accent = h.click_accent;
  s.click_record = h.click_record;
  s.click_play = h.click_play;
  std::copy(std::begin(h.chan_filter), std::end(h.chan_filter), s.chan_filter);
  std::memcpy(s.reserved1, h.reserved38, sizeof s.reserved1);
  return std::nullopt;
}

TRKINFO take_track(const OLDTRACK& o) {
  TRKINFO t{};
  t.chan = o.chan;
  t.port = o.port;
  t.trkstatus = o.trkstatus;
  t.patch = o.patch;
  t.selected = o.selected;
  t.mode = o.mode;
  t.pan = o.pan_plus_1 == 0 ? std::uint16_t{64} : static_cast<std::uint16_t>(o.pan_plus_1 - 1);
  t.pitch = o.pitch;
  t.vol = o.vol;
  std::memcpy(t.name, o.name, strnlen(o.name, OLD_NAME_SIZE));
  std::copy(std::begin(o.links), std::end(o.links), t.links);
  t.link_pos = o.link_pos;
  return t;
}

// A conductor entry of the older kind codes; nothing for an unknown code.
std::optional<COND> take_cond(const OLDCOND& o, std::size_t index, std::optional<SongReadError>& error) {
  switch (o.kind) {
    case 1: return make_cond(o.time, COND_TEMPO, o.value);
    case 2: return make_cond(o.time, COND_METER_NUM, o.value & 0xFF);
    case 8: return make_cond(o.time, COND_END, 0);
    case 10: return make_cond(o.time, COND_RAMP, o.value);
    case 11: {
      const auto unit = static_cast<std::int16_t>(o.value);
      if (unit == 0) {
        error = invalid("conductor entry " + std::to_string(index) + ": beat unit 0");
        return std::nullopt;
      }
      return make_cond(o.time, COND_BEAT_LENGTH, static_cast<std::uint16_t>(1920 / int{unit}));
    }
    default: return std::nullopt;
  }
}

// How a stored time becomes a time at 480 ticks per quarter note:
// time x factor / 2^shift, in 64 bits.
struct TimeScale {
  std::uint64_t factor = 1;
  unsigned shift = 0;
};

TimeScale scale_from(std::uint16_t old_resolution) {
  switch (old_resolution) {
    case 120: return {4, 0};
    case 192: return {5, 1};
    case 240: return {2, 0};
    default: return {};
  }
}

std::optional<ticks_t> at_480(ticks_t time, TimeScale scale) {
  const std::uint64_t t = (std::uint64_t{time} * scale.factor) >> scale.shift;
  if (t > std::numeric_limits<ticks_t>::max()) return std::nullopt;
  return static_cast<ticks_t>(t);
}

SongReadError beyond_last_tick(const std::string& what, ticks_t time) {
  return beyond(what + " at tick " + std::to_string(time) + " lies beyond the last tick at 480 per quarter note");
}

// The fault of a track's event `i` of `count`, as the file has it (`o`):
// looked for once the conversion below has met a fault there.
std::optional<SongReadError> event_fault(int k, const OLDEVENT& o, std::size_t i, std::size_t count, TimeScale scale) {
  if (o.status < 0x80)
    return invalid(track_label(k) + ": event " + std::to_string(i) + " has status " + std::to_string(o.status));
  if (o.status == DATA_END && i + 1 != count)
    return invalid(track_label(k) + ": end marker at event " + std::to_string(i) + " of " + std::to_string(count));
  if (!at_480(o.time, scale)) return beyond_last_tick(track_label(k) + ": event " + std::to_string(i), o.time);
  return std::nullopt;
}

// The 8 bytes at `p` as a little-endian word, and back: one load or store
// where the host is little-endian.
std::uint64_t load_word(const std::uint8_t* p) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, sizeof word);
  } else {
    for (unsigned b = 0; b < sizeof word; ++b) word |= std::uint64_t{p[b]} << (8 * b);
  }
  return word;
}
void store_word(std::uint8_t* p, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &word, sizeof word);
  } else {
    for (unsigned b = 0; b < sizeof word; ++b) p[b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
}

// For each status of a stored event, which bytes of its word the EVENT
// keeps besides status and time: data1 and data2 (bits 40 to 55), none for
// a system exclusive event (of this format it has no data: an empty
// message). Bit 0 marks a status no event before the last may have: below
// 0x80, or the end marker's.
constexpr std::uint64_t kFault = 1;
constexpr std::array<std::uint64_t, 256> kStoredStatus = [] {
  std::array<std::uint64_t, 256> kinds{};
  for (unsigned status = 0; status < 256; ++status)
    kinds[status] = status < 0x80 || status == DATA_END ? kFault : status == SYSEX ? 0 : std::uint64_t{0xFFFF} << 40;
  return kinds;
}();

// A track of `count` events is read into the last 7 x count bytes of its
// event array and turned there into EVENTs at 480 ticks per quarter note,
// time x kFactor / 2^kShift, first to last, while its bytes are still in
// the cache. EVENT i lies at 8i, before or on its record at count + 7i, so
// it overwrites only records already converted.
//
// The events before the end marker, from event `from` on: the index of the
// first faulty one, or count - 1 when there is none. A record is read as
// the 8 bytes from its start (the last one belongs to the next record) and
// its EVENT put together as one 64-bit word: data1 and data2 already stand
// where the EVENT has them. This is the way on every host, and the one
// that finishes the work of the vector kernels below from the first step
// that meets a fault.
template <std::uint64_t kFactor, unsigned kShift>
std::size_t convert_before_end(std::uint8_t* events, std::size_t count, std::size_t from) {
  static_assert(offsetof(OLDEVENT, status) == 4 && offsetof(OLDEVENT, data1) == 5 && offsetof(EVENT, time) == 1 &&
                offsetof(EVENT, data1) == 5);
  const std::uint8_t* const records = events + count;
  for (std::size_t i = from; i + 1 < count; ++i) {
    const std::uint64_t word = load_word(records + i * sizeof(OLDEVENT));
    const std::uint64_t status = (word >> 32) & 0xFF;
    const std::uint64_t keeps = kStoredStatus[status];
    const std::uint64_t time = ((word & 0xFFFFFFFF) * kFactor) >> kShift;
    if ((keeps & kFault) != 0 || (kFactor > 1 && (time >> 32) != 0)) return i;
    store_word(events + i * sizeof(EVENT), status | time << 8 | (word & keeps));
  }
  return count - 1;
}

#if defined(__x86_64__)
// The same conversion four events a step: each 128-bit half takes two
// records (14 bytes), one byte shuffle lays out the times and one the
// status and data bytes. The second half reads 2 bytes past the step's
// records, of a record before the end marker's, and drops them.
template <std::uint64_t kFactor, unsigned kShift>
__attribute__((target("avx2"))) std::size_t convert_before_end_avx2(std::uint8_t* events, std::size_t count) {
  const __m256i times = _mm256_setr_epi8(0, 1, 2, 3, -1, -1, -1, -1, 7, 8, 9, 10, -1, -1, -1, -1,  //
                                         0, 1, 2, 3, -1, -1, -1, -1, 7, 8, 9, 10, -1, -1, -1, -1);
  const __m256i rest = _mm256_setr_epi8(4, -1, -1, -1, -1, 5, 6, -1, 11, -1, -1, -1, -1, 12, 13, -1,  //
                                        4, -1, -1, -1, -1, 5, 6, -1, 11, -1, -1, -1, -1, 12, 13, -1);
  const __m256i factor = _mm256_set1_epi64x(kFactor);
  const __m256i status_byte = _mm256_set1_epi64x(0xFF);
  const __m256i end = _mm256_set1_epi64x(DATA_END), sysex = _mm256_set1_epi64x(SYSEX);
  const __m256i high_bit = _mm256_set1_epi64x(0x80), zero = _mm256_setzero_si256();
  const std::uint8_t* const records = events + count;
  std::size_t i = 0;
  for (; i + 5 < count; i += 4) {
    const std::uint8_t* const from = records + i * sizeof(OLDEVENT);
    const __m256i four = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(from + 2 * sizeof(OLDEVENT)),
                                             reinterpret_cast<const __m128i*>(from));
    __m256i time = _mm256_shuffle_epi8(four, times);
    __m256i event = _mm256_shuffle_epi8(four, rest);
    if constexpr (kFactor > 1) time = _mm256_mul_epu32(time, factor);
    if constexpr (kShift > 0) time = _mm256_srli_epi64(time, kShift);
    const __m256i status = _mm256_and_si256(event, status_byte);
    const __m256i fault = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi64(status, end), _mm256_cmpeq_epi64(_mm256_and_si256(status, high_bit), zero)),
        _mm256_srli_epi64(time, 32));
    if (!_mm256_testz_si256(fault, fault)) break;
    event = _mm256_blendv_epi8(event, status, _mm256_cmpeq_epi64(status, sysex));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(events + i * sizeof(EVENT)),
                        _mm256_or_si256(event, _mm256_slli_epi64(time, 8)));
  }
  return convert_before_end<kFactor, kShift>(events, count, i);
}

// Eight events a step: one masked load of 56 bytes, one byte permute for
// the times and one for the status and data bytes.
template <std::uint64_t kFactor, unsigned kShift>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t convert_before_end_avx512(std::uint8_t* events,
                                                                                               std::size_t count) {
  // Byte b of EVENT e: its time from the record's bytes 0-3, its status
  // from byte 4, data1 and data2 from 5 and 6, where the masks keep them.
  alignas(64) std::uint8_t time_index[64], rest_index[64];
  for (unsigned e = 0; e < 8; ++e)
    for (unsigned b = 0; b < 8; ++b) {
      time_index[8 * e + b] = static_cast<std::uint8_t>(7 * e + b);
      rest_index[8 * e + b] = static_cast<std::uint8_t>(7 * e + (b == 0 ? 4 : b));
    }
  const __m512i times = _mm512_load_si512(time_index), rest = _mm512_load_si512(rest_index);
  const __mmask64 time_bytes = 0x0F0F0F0F0F0F0F0F, rest_bytes = 0x6161616161616161;
  // The zero-masking forms of the shifts and the multiply, all lanes kept:
  // the plain ones trip GCC's uninitialised-value warning.
  const __mmask8 every_event = 0xFF;
  const __m512i factor = _mm512_set1_epi64(kFactor), status_byte = _mm512_set1_epi64(0xFF);
  const __m512i end = _mm512_set1_epi64(DATA_END), sysex = _mm512_set1_epi64(SYSEX);
  const __m512i first_status = _mm512_set1_epi64(0x80), beyond_32_bits = _mm512_set1_epi64(~0xFFFFFFFFll);
  const std::uint8_t* const records = events + count;
  std::size_t i = 0;
  for (; i + 8 < count; i += 8) {
    const __m512i eight = _mm512_maskz_loadu_epi8(0x00FFFFFFFFFFFFFF, records + i * sizeof(OLDEVENT));
    __m512i time = _mm512_maskz_permutexvar_epi8(time_bytes, times, eight);
    __m512i event = _mm512_maskz_permutexvar_epi8(rest_bytes, rest, eight);
    if constexpr (kFactor > 1) time = _mm512_maskz_mul_epu32(every_event, time, factor);
    if constexpr (kShift > 0) time = _mm512_maskz_srli_epi64(every_event, time, kShift);
    const __m512i status = _mm512_and_si512(event, status_byte);
    const __mmask8 fault = _mm512_cmpeq_epi64_mask(status, end) | _mm512_cmplt_epu64_mask(status, first_status) |
                           _mm512_test_epi64_mask(time, beyond_32_bits);
    if (fault) break;
    event = _mm512_mask_mov_epi64(event, _mm512_cmpeq_epi64_mask(status, sysex), status);
    _mm512_storeu_si512(events + i * sizeof(EVENT),
                        _mm512_or_si512(event, _mm512_maskz_slli_epi64(every_event, time, 8)));
  }
  return convert_before_end<kFactor, kShift>(events, count, i);
}
#endif

// The widest conversion the processor has, chosen once.
template <std::uint64_t kFactor, unsigned kShift>
std::size_t convert_before_end_fastest(std::uint8_t* events, std::size_t count) {
#if defined(__x86_64__)
  if constexpr (std::endian::native == std::endian::little) {
    using Kernel = std::size_t (*)(std::uint8_t*, std::size_t);
    static const Kernel kernel = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw")
                                     ? convert_before_end_avx512<kFactor, kShift>
                                 : __builtin_cpu_supports("avx2") ? convert_before_end_avx2<kFactor, kShift>
                                                                  : nullptr;
    if (kernel) return kernel(events, count);
  }
#endif
  return convert_before_end<kFactor, kShift>(events, count, 0);
}

// A whole track, its end marker last: the index of its first faulty event,
// or `count` when there is none.
template <std::uint64_t kFactor, unsigned kShift>
std::size_t convert_stored(std::uint8_t* events, std::size_t count) {
  const std::size_t fault = convert_before_end_fastest<kFactor, kShift>(events, count);
  if (fault + 1 < count) return fault;
  OLDEVENT last;
  std::memcpy(&last, events + count + (count - 1) * sizeof(OLDEVENT), sizeof last);
  const std::optional<ticks_t> time = at_480(last.time, {kFactor, kShift});
  if (!time) return count - 1;
  EVENT& end = reinterpret_cast<EVENT*>(events)[count - 1];
  end = make_event(DATA_END, *time, last.data1, last.data2);
  return count;
}

// Reads a track's events and, with the file's time scale when it is
// known, converts them; a fault of the conversion goes to `fault` when it
// is the first one, to be reported after every read problem.
std::optional<SongReadError> read_events(ReadCursor& in, int k, std::vector<EVENT>& events,
                                         std::optional<TimeScale> scale, std::optional<SongReadError>& fault) {
  const std::size_t count = events.size();
  auto* const bytes = reinterpret_cast<std::uint8_t*>(events.data());
  std::uint8_t* const records = bytes + count;
  const std::size_t size = count * sizeof(OLDEVENT);
  if (size > in.remaining() || !in.read(records, size)) return cut_short("in the events of " + track_label(k));
  if (records[size - sizeof(OLDEVENT) + offsetof(OLDEVENT, status)] != DATA_END)
    return SongReadError{SongFault::ReadProblem, track_label(k) + ": last event is not the end marker"};
  if (!scale || fault) return std::nullopt;
  std::size_t at = count;
  if (scale->factor == 4) at = convert_stored<4, 0>(bytes, count);
  else if (scale->factor == 5) at = convert_stored<5, 1>(bytes, count);
  else if (scale->factor == 2) at = convert_stored<2, 0>(bytes, count);
  else at = convert_stored<1, 0>(bytes, count);
  if (at < count) {
    OLDEVENT o;
    std::memcpy(&o, records + at * sizeof(OLDEVENT), sizeof o);
    fault = event_fault(k, o, at, count, *scale).value_or(invalid(track_label(k)));
  }
  return std::nullopt;
}

std::optional<SongReadError> skip_banks(ReadCursor& in) {
  le_u16 sizes[OLDER_BANKS];
  if (!in.read(sizes)) return cut_short("in the bank sizes");
  for (const le_u16& size : sizes)
    if (!in.skip(BANK_NAME_BYTES + size)) return cut_short("in the banks");
  return std::nullopt;
}

std::optional<SongReadError> convert_conductor(std::vector<COND>& conductor, TimeScale scale) {
  for (std::size_t i = 0; i < conductor.size(); ++i) {
    COND& c = conductor[i];
    const auto t = at_480(c.time, scale);
    if (!t) return beyond_last_tick("conductor entry " + std::to_string(i), c.time);
    c.time = *t;
  }
  return std::nullopt;
}

// What follows the events, up to the resolution word and the extension:
// the file's time scale.
std::optional<SongReadError> read_after_events(ReadCursor& in, std::int16_t version, SongImage& song,
                                               TimeScale& scale) {
  le_u16 num_meters;
  if (!in.read(num_meters)) return cut_short("before the meter map");
  if (num_meters == 0) return invalid("the meter map is empty");
  if (num_meters > MAXMETERS)
    return beyond("meter map of " + std::to_string(num_meters) + " entries, at most " + std::to_string(MAXMETERS) +
                  " fit");
  if (!in.skip(std::uint64_t{num_meters} * METER_SKIPPED_BYTES)) return cut_short("in the meter map");
  song.meters.resize(num_meters);
  if (!in.read(song.meters.data(), song.meters.size() * sizeof(METER))) return cut_short("in the meter map");
  if (song.meters[0].den == 0) return invalid("meter map entry 0: beat unit 0");

  if (auto error = skip_banks(in)) return error;
  le_u16 old_resolution;
  if (!in.read(old_resolution)) return cut_short("before its resolution");
  if (version <= EXTENDED_VERSION && !in.read(song.seqinfo.reserved2, EXTENSION_BYTES))
    return cut_short("in the extension");
  song.seqinfo.resolution = 480;
  scale = scale_from(old_resolution);
  return std::nullopt;
}

std::optional<SongReadError> read_parts(ReadCursor& in, SongImage& song) {
  song.format = SongFormat::Older;
  for (auto& payloads : song.sysex) payloads.clear();
  song.bookmarks.clear();
  song.instrument_db.reset();

  // The first word is the version, or already the header's tempo.
  std::uint8_t bytes[sizeof(OLDHEADER)];
  if (!in.read(bytes, 2)) return cut_short("before its header");
  le_i16 first;
  std::memcpy(&first, bytes, sizeof first);
  std::int16_t version = UNVERSIONED;
  std::size_t have = sizeof first;
  if (first <= 0) {
    version = first;
    have = 0;
  }
  if (!in.read(bytes + have, sizeof bytes - have)) return cut_short("in the header");
  OLDHEADER header;
  std::memcpy(&header, bytes, sizeof header);
  if (auto error = take_header(header, song.seqinfo)) return error;

  std::array<OLDTRACK, MAXTRACKS> tracks;
  if (!in.read(tracks)) return cut_short("in the track settings");
  for (int k = 0; k < MAXTRACKS; ++k) song.trkinfo[k] = take_track(tracks[k]);

  std::array<OLDTABLEENTRY, MAXTRACKS> table;
  if (!in.read(table)) return cut_short("in the track table");
  for (int k = 0; k < MAXTRACKS; ++k) {
    const int n = table[k].num_events;
    if (n > OLDER_MAX_EVENTS || n < 0)
      return beyond(track_label(k) + ": count " + std::to_string(n) +
                    (n < 0 ? " below 0" : " above " + std::to_string(OLDER_MAX_EVENTS)));
    if (n == 0) return invalid(track_label(k) + ": count 0, not even its end marker");
  }
  if (!in.skip(FILLER_BYTES)) return cut_short("in the filler");

  le_u16 num_cond;
  if (!in.read(num_cond)) return cut_short("before the conductor");
  if (num_cond > MAXCOND)
    return beyond("conductor of " + std::to_string(num_cond) + " entries, at most " + std::to_string(MAXCOND) +
                  " fit");
  std::vector<OLDCOND> stored_cond(num_cond);
  if (!in.read(stored_cond.data(), stored_cond.size() * sizeof(OLDCOND))) return cut_short("in the conductor");
  song.conductor.clear();
  for (std::size_t i = 0; i < stored_cond.size(); ++i) {
    std::optional<SongReadError> error;
    if (const auto c = take_cond(stored_cond[i], i, error)) song.conductor.push_back(*c);
    if (error) return error;
  }

  // The resolution comes after the events: it is read first, so that each
  // track is converted as it is read. Faults are reported in the file's
  // order all the same: the events' read problems, then those of the
  // sections after them, then the conversion's.
  std::uint64_t event_bytes = 0;
  for (const OLDTABLEENTRY& entry : table) event_bytes += std::uint64_t(entry.num_events) * sizeof(OLDEVENT);
  TimeScale scale;
  ReadCursor after_events = in.ahead(event_bytes);
  const std::optional<SongReadError> after_error = read_after_events(after_events, version, song, scale);
  const auto known_scale = after_error ? std::nullopt : std::optional<TimeScale>(scale);
  std::optional<SongReadError> conversion_fault;
  for (int k = 0; k < MAXTRACKS; ++k) {
    std::vector<EVENT>& events = song.tracks[k];
    events.resize(static_cast<std::size_t>(table[k].num_events));
    if (auto error = read_events(in, k, events, known_scale, conversion_fault)) return error;
  }
  if (after_error) return after_error;
  if (conversion_fault) return conversion_fault;
  if (auto error = convert_conductor(song.conductor, scale)) return error;
  if (auto error = check_conductor(song.conductor)) return error;
  return check_meters(song.meters);
}

}  // namespace

std::optional<SongReadError> read_older_song(ReadCursor& in, SongImage& song) {
  try {
    return read_parts(in, song);
  } catch (const std::bad_alloc&) {
    return SongReadError{SongFault::NoMemory, "no memory for the song"};
  }
}

}  // namespace orv

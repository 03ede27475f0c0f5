#include "tools/songdump.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "song/bookmarks.h"
#include "song/conduct.h"
#include "song/seq.h"
#include "song/sysex.h"
#include "song/timebase.h"

namespace orv {
namespace {

// The text goes into one buffer, handed on whenever it fills. Numbers are
// written by hand, two digits at a time: a dump of a large song is tens of
// millions of them.
class Text {
 public:
  // Every record but a sysex line fits in this much.
  static constexpr std::size_t kLongestRecord = 1024;

  explicit Text(const DumpWriter& write) : write_(write), buffer_(kBufferSize) {}

  // Room for `n` more bytes at the returned place.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(buffer_.data() + buffer_.size() - end_) >= n) return end_;
    flush();
    if (buffer_.size() < n) {
      buffer_.resize(n);
      end_ = buffer_.data();
    }
    return end_;
  }
  void done(char* end) { end_ = end; }
  bool flush() {
    if (ok_ && end_ != buffer_.data())
      ok_ = write_(std::string_view(buffer_.data(), static_cast<std::size_t>(end_ - buffer_.data())));
    end_ = buffer_.data();
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;
  const DumpWriter& write_;
  std::vector<char> buffer_;
  char* end_ = buffer_.data();
  bool ok_ = true;
};

constexpr char kHex[] = "0123456789abcdef";

// "00" "01" ... "99".
constexpr auto kPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// From the bit length: bits x log10(2) (1233 / 4096) is the number of
// digits, or one more than it.
inline int decimal_digits(std::uint32_t v) {
  static constexpr std::uint32_t kPowers[] = {0,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};
  const int guess = (std::bit_width(v | 1u) * 1233) >> 12;
  return guess + (v >= kPowers[guess] ? 1 : 0);
}

// `v` in decimal, at least `width` digits (zeros before), as "%0*u" does.
inline char* put_u32(char* p, std::uint32_t v, int width = 1) {
  const int digits = decimal_digits(v);
  for (int i = digits; i < width; ++i) *p++ = '0';
  char* const end = p + digits;
  char* q = end;
  while (v >= 100) {
    q -= 2;
    std::memcpy(q, &kPairs[(v % 100) * 2], 2);
    v /= 100;
  }
  if (v >= 10) {
    q -= 2;
    std::memcpy(q, &kPairs[v * 2], 2);
  } else {
    *--q = static_cast<char>('0' + v);
  }
  return end;
}

char* put_i32(char* p, std::int32_t v) {
  if (v >= 0) return put_u32(p, static_cast<std::uint32_t>(v));
  *p++ = '-';
  return put_u32(p, 0u - static_cast<std::uint32_t>(v));
}

// "00" "01" ... "ff".
constexpr auto kHexPairs = [] {
  std::array<char, 512> pairs{};
  for (std::size_t i = 0; i < 256; ++i) {
    pairs[2 * i] = kHex[i >> 4];
    pairs[2 * i + 1] = kHex[i & 15];
  }
  return pairs;
}();

inline char* put_hex2(char* p, std::uint8_t b) {
  std::memcpy(p, &kHexPairs[2u * b], 2);
  return p + 2;
}

char* put_text(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// A name in double quotes; a quote, a backslash or a byte outside the
// printable ASCII range is written as \xHH. At most 4 bytes a character
// and the quotes: names are short fields.
char* put_quoted(char* p, const char* name, std::size_t size) {
  *p++ = '"';
  for (std::size_t i = 0; i < size && name[i]; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
      p = put_text(p, "\\x");
      p = put_hex2(p, c);
    } else {
      *p++ = static_cast<char>(c);
    }
  }
  *p++ = '"';
  return p;
}

template <std::size_t N>
char* put_quoted(char* p, const char (&name)[N]) {
  return put_quoted(p, name, N);
}

// " name=" then the bytes in two-digit lower-case hex.
char* put_hex_field(char* p, std::string_view name, const std::uint8_t* b, std::size_t n) {
  *p++ = ' ';
  p = put_text(p, name);
  *p++ = '=';
  for (std::size_t i = 0; i < n; ++i) p = put_hex2(p, b[i]);
  return p;
}

// Every song setting in the order SEQINFO holds them.
char* put_settings_line(char* p) {
  const SEQINFO& s = seqinfo;
  const auto number = [&](std::string_view name, std::uint32_t value) {
    *p++ = ' ';
    p = put_text(p, name);
    *p++ = '=';
    p = put_u32(p, value);
  };
  p = put_text(p, "settings");
  number("tempo", s.tempo);
  number("min_tempo", s.min_tempo);
  number("max_tempo", s.max_tempo);
  number("meter_num", s.meter_num);
  number("meter_den", s.meter_den);
  number("leadin_beats", s.leadin_beats);
  number("leadin_record", s.leadin_record);
  number("leadin_play", s.leadin_play);
  number("auto_rewind", s.auto_rewind);
  number("start_enabled", s.start_enabled);
  number("stop_enabled", s.stop_enabled);
  number("start_time", s.start_time);
  number("stop_time", s.stop_time);
  number("click_record", s.click_record);
  number("click_play", s.click_play);
  number("click_accent", s.click_accent);
  number("click_source", s.click_source);
  p = put_hex_field(p, "reserved38", s.reserved1, sizeof s.reserved1);
  p = put_text(p, " chan_filter=");
  for (std::size_t ch = 0; ch < std::size(s.chan_filter); ++ch) {
    if (ch) *p++ = ',';
    p = put_u32(p, s.chan_filter[ch]);
  }
  number("overdub", s.overdub);
  number("echo", s.echo);
  number("resolution", s.resolution);
  number("key_flats", s.key_flats);
  p = put_hex_field(p, "reserved86", s.reserved2, sizeof s.reserved2);
  number("chase_controllers", s.chase_controllers);
  number("zero_controllers", s.zero_controllers);
  number("send_program", s.send_program);
  number("send_volume", s.send_volume);
  number("send_pan", s.send_pan);
  number("punch_enabled", s.punch_enabled);
  number("punch_in", s.punch_in);
  number("punch_out", s.punch_out);
  number("record_tempo", s.record_tempo);
  number("follow_track", s.follow_track);
  p = put_hex_field(p, "reserved146", s.reserved3, sizeof s.reserved3);
  *p++ = '\n';
  return p;
}

// BAR:BEAT:TICK of successive times. Events come mostly in time order and
// many to a beat, so the beat last found is kept, "BAR:BEAT:" already
// written out, and a time inside it needs only its tick; any other time
// asks the meter map.
class Positions {
 public:
  char* put(char* p, ticks_t t) {
    if (t < from_ || t >= to_) find(t);
    std::memcpy(p, beat_text_, sizeof beat_text_);
    return put_u32(p + beat_text_size_, static_cast<std::uint32_t>(t - from_), 3);
  }

 private:
  void find(ticks_t t) {
    const BarBeatTick at = time_to_bbt(t);
    from_ = t - at.tick;
    // The beat's last tick must read as the same beat, else only this tick
    // is known.
    const std::uint64_t to = std::uint64_t{from_} + beat_length_at_bar(at.bar);
    const BarBeatTick last = time_to_bbt(static_cast<ticks_t>(std::min<std::uint64_t>(to - 1, MAX_TICKS)));
    const bool whole_beat = to - 1 <= MAX_TICKS && last.bar == at.bar && last.beat == at.beat &&
                            last.tick == to - 1 - from_;
    to_ = whole_beat ? to : std::uint64_t{t} + 1;
    char* p = put_u32(beat_text_, at.bar);
    *p++ = ':';
    p = put_u32(p, at.beat, 2);
    *p++ = ':';
    beat_text_size_ = static_cast<std::size_t>(p - beat_text_);
  }

  std::uint64_t from_ = 1, to_ = 0;  // the beat known: [from_, to_)
  char beat_text_[24] = {};          // its "BAR:BEAT:"
  std::size_t beat_text_size_ = 0;
};

// 0, 1, 2, ... in decimal, counted up in place.
class Counter {
 public:
  char* put(char* p) const {
    std::memcpy(p, digits_, sizeof digits_);
    return p + size_;
  }
  void next() {
    std::size_t i = size_;
    while (i > 0 && digits_[i - 1] == '9') digits_[--i] = '0';
    if (i > 0) {
      ++digits_[i - 1];
      return;
    }
    // 9...9 became 10...0.
    digits_[0] = '1';
    digits_[size_++] = '0';
  }

 private:
  char digits_[16] = {'0'};  // the first size_ of them
  std::size_t size_ = 1;
};

bool default_track(int k) {
  const TRKINFO& t = trkinfo[k];
  if (patinfo[k].num_events() != 1 || patinfo[k].last().time != 0) return false;
  if (t.name[0] || t.instrument[0] || t.chan != 0 || t.port != 0 || t.trkstatus != TRK_PLAY ||
      t.patch != 0 || t.bank != 0 || t.vol != 0 || t.pan != 64 || t.pitch != 0 || t.mode != MODE_LINEAR)
    return false;
  if (t.links[0] != k + 1) return false;
  for (int i = 1; i < MAXTRACKS; ++i)
    if (t.links[i] != 0) return false;
  return true;
}

char* put_track_line(char* p, int k) {
  const TRKINFO& t = trkinfo[k];
  p = put_text(p, "track ");
  p = put_u32(p, static_cast<std::uint32_t>(k + 1));
  p = put_text(p, " name=");
  p = put_quoted(p, t.name);
  p = put_text(p, " instrument=");
  p = put_quoted(p, t.instrument);
  const auto field = [&](std::string_view name, std::uint32_t value) {
    p = put_text(p, name);
    p = put_u32(p, value);
  };
  field(" chan=", t.chan);
  field(" port=", t.port);
  field(" status=", t.trkstatus);
  field(" patch=", t.patch);
  field(" bank=", t.bank);
  field(" vol=", t.vol);
  field(" pan=", t.pan);
  p = put_text(p, " pitch=");
  p = put_i32(p, t.pitch);
  field(" mode=", t.mode);
  // The link table up to and including its first 0.
  p = put_text(p, " links=");
  for (int i = 0; i < MAXTRACKS; ++i) {
    if (i) *p++ = ',';
    p = put_u32(p, t.links[i]);
    if (t.links[i] == 0) break;
  }
  field(" events=", patinfo[k].num_events());
  *p++ = '\n';
  return p;
}

void dump_track(Text& out, Positions& positions, int k) {
  out.done(put_track_line(out.room(Text::kLongestRecord), k));
  // "event K " is the same on every line of the track.
  char prefix[16];
  char* const prefix_end = put_u32(put_text(prefix, "event "), static_cast<std::uint32_t>(k + 1));
  *prefix_end = ' ';
  const auto prefix_size = static_cast<std::size_t>(prefix_end + 1 - prefix);
  const EVENT* e = patinfo[k].begaddr();
  Counter index;
  for (std::uint32_t i = 0; i < patinfo[k].num_events(); ++i, ++e, index.next()) {
    // The longest line: "event 64 4294967295 4294967295 4294967295:4294967295:4294967295 ff ff ff\n".
    char* p = out.room(96);
    std::memcpy(p, prefix, sizeof prefix);
    p += prefix_size;
    p = index.put(p);
    *p++ = ' ';
    p = put_u32(p, e->time);
    *p++ = ' ';
    p = positions.put(p, e->time);
    *p++ = ' ';
    p = put_hex2(p, e->status);
    *p++ = ' ';
    if (!e->is_sysex()) {
      p = put_hex2(p, e->data1);
      *p++ = ' ';
      p = put_hex2(p, e->data2);
      *p++ = '\n';
      out.done(p);
      continue;
    }
    p = put_text(p, "- -\nsysex ");
    p = put_u32(p, static_cast<std::uint32_t>(k + 1));
    *p++ = ' ';
    p = put_u32(p, i);
    *p++ = ' ';
    const std::vector<std::uint8_t> bytes = sysex_bytes(e->sysex_ref());
    p = put_u32(p, static_cast<std::uint32_t>(bytes.size()));
    *p++ = ' ';
    out.done(p);
    // The bytes in pieces that each fit the buffer.
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
      p = out.room(2 * kPiece);
      for (std::size_t j = at; j < std::min(bytes.size(), at + kPiece); ++j) p = put_hex2(p, bytes[j]);
      out.done(p);
    }
    p = out.room(1);
    *p++ = '\n';
    out.done(p);
  }
}

}  // namespace

bool dump_song(const DumpWriter& write) {
  Text out(write);
  char* p = out.room(Text::kLongestRecord);
  p = put_text(p, "song resolution=");
  p = put_u32(p, seqinfo.resolution);
  p = put_text(p, " tempo=");
  p = put_u32(p, seqinfo.tempo);
  p = put_text(p, " meter=");
  p = put_u32(p, seqinfo.meter_num);
  *p++ = '/';
  p = put_u32(p, seqinfo.meter_den);
  p = put_text(p, " key_flats=");
  p = put_u32(p, seqinfo.key_flats);
  *p++ = '\n';
  out.done(put_settings_line(p));

  Positions positions;
  for (int k = 0; k < MAXTRACKS; ++k)
    if (!default_track(k)) dump_track(out, positions, k);
  for (int i = 0; i < num_cond; ++i) {
    const COND& c = conductor()[i];
    p = put_text(out.room(Text::kLongestRecord), "conductor ");
    p = put_u32(p, static_cast<std::uint32_t>(i));
    *p++ = ' ';
    p = put_hex2(p, c.kind);
    *p++ = ' ';
    p = put_u32(p, c.time);
    *p++ = ' ';
    p = put_u32(p, c.value);
    *p++ = '\n';
    out.done(p);
  }
  for (int i = 0; i < num_meters; ++i) {
    p = put_text(out.room(Text::kLongestRecord), "meter ");
    p = put_u32(p, static_cast<std::uint32_t>(i));
    *p++ = ' ';
    p = put_u32(p, metermap[i].bar);
    *p++ = ' ';
    p = put_u32(p, metermap[i].num);
    *p++ = ' ';
    p = put_u32(p, metermap[i].den);
    *p++ = '\n';
    out.done(p);
  }
  for (int i = 0; i < num_bookmarks; ++i) {
    p = put_text(out.room(Text::kLongestRecord), "bookmark ");
    p = put_u32(p, static_cast<std::uint32_t>(i));
    *p++ = ' ';
    p = put_u32(p, bookmarks[i].time);
    *p++ = ' ';
    p = put_quoted(p, bookmarks[i].name);
    *p++ = '\n';
    out.done(p);
  }
  p = put_text(out.room(Text::kLongestRecord + 4 * instrument_db.size()), "instruments ");
  p = put_quoted(p, instrument_db.c_str(), instrument_db.size());
  *p++ = '\n';
  out.done(p);
  return out.flush();
}

std::string quoted(const char* name) {
  std::string out(4 * std::strlen(name) + 2, '\0');
  out.resize(static_cast<std::size_t>(put_quoted(out.data(), name, std::strlen(name)) - out.data()));
  return out;
}

std::string dump_song() {
  std::string text;
  dump_song([&](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
}

}  // namespace orv

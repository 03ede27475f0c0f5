#include "tools/songdump.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "song/bookmarks.h"
#include "song/conduct.h"
#include "song/seq.h"
#include "song/sysex.h"
#include "song/timebase.h"

namespace orv {
namespace {

class Lines {
 public:
  [[gnu::format(printf, 2, 3)]] void add(const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    const std::size_t at = text.size();
    text.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data() + at, static_cast<std::size_t>(n) + 1, format, again);
    va_end(again);
    text.pop_back();
  }
  std::string text;
};

}  // namespace

std::string quoted(const char* name) {
  std::string out = "\"";
  for (const char* p = name; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

namespace {

// Bytes in two-digit lower-case hex, one after the other.
void append_hex(std::string& text, const std::uint8_t* b, std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < n; ++i) {
    text += kHex[b[i] >> 4];
    text += kHex[b[i] & 15];
  }
}

// The song settings in the order SEQINFO holds them.
std::string settings_line() {
  const SEQINFO& s = seqinfo;
  std::string line = "settings";
  const auto number = [&](const char* name, std::uint32_t value) {
    line += ' ';
    line += name;
    line += '=';
    line += std::to_string(value);
  };
  const auto bytes = [&](const char* name, const std::uint8_t* b, std::size_t n) {
    line += ' ';
    line += name;
    line += '=';
    append_hex(line, b, n);
  };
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
  bytes("reserved38", s.reserved1, sizeof s.reserved1);
  line += " chan_filter=";
  for (std::size_t ch = 0; ch < std::size(s.chan_filter); ++ch)
    line += (ch ? "," : "") + std::to_string(unsigned{s.chan_filter[ch]});
  number("overdub", s.overdub);
  number("echo", s.echo);
  number("resolution", s.resolution);
  number("key_flats", s.key_flats);
  bytes("reserved86", s.reserved2, sizeof s.reserved2);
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
  bytes("reserved146", s.reserved3, sizeof s.reserved3);
  return line + "\n";
}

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

std::string links(const TRKINFO& t) {
  std::string out;
  for (int i = 0; i < MAXTRACKS; ++i) {
    if (i) out += ',';
    out += std::to_string(unsigned{t.links[i]});
    if (t.links[i] == 0) break;
  }
  return out;
}

void dump_track(Lines& out, int k) {
  const TRKINFO& t = trkinfo[k];
  out.add("track %d name=%s instrument=%s chan=%u port=%u status=%u patch=%u bank=%u vol=%u pan=%u "
          "pitch=%d mode=%u links=%s events=%u\n",
          k + 1, quoted(t.name).c_str(), quoted(t.instrument).c_str(), unsigned{t.chan},
          unsigned{t.port}, unsigned{t.trkstatus}, unsigned{t.patch}, unsigned{t.bank},
          unsigned{t.vol}, unsigned{t.pan}, int{t.pitch}, unsigned{t.mode}, links(t).c_str(),
          patinfo[k].num_events());
  const EVENT* e = patinfo[k].begaddr();
  for (std::uint32_t i = 0; i < patinfo[k].num_events(); ++i, ++e) {
    const BarBeatTick at = time_to_bbt(e->time);
    char position[40];
    std::snprintf(position, sizeof position, "%u:%02d:%03d", at.bar, static_cast<int>(at.beat),
                  static_cast<int>(at.tick));
    if (!e->is_sysex()) {
      out.add("event %d %u %u %s %02x %02x %02x\n", k + 1, i, std::uint32_t{e->time}, position,
              unsigned{e->status}, unsigned{e->data1}, unsigned{e->data2});
      continue;
    }
    out.add("event %d %u %u %s %02x - -\n", k + 1, i, std::uint32_t{e->time}, position,
            unsigned{e->status});
    const std::vector<std::uint8_t> bytes = sysex_bytes(e->sysex_ref());
    out.add("sysex %d %u %zu ", k + 1, i, bytes.size());
    append_hex(out.text, bytes.data(), bytes.size());
    out.text += '\n';
  }
}

}  // namespace

std::string dump_song() {
  Lines out;
  out.add("song resolution=%u tempo=%u meter=%u/%u key_flats=%u\n", unsigned{seqinfo.resolution},
          unsigned{seqinfo.tempo}, unsigned{seqinfo.meter_num}, unsigned{seqinfo.meter_den},
          unsigned{seqinfo.key_flats});
  out.text += settings_line();
  for (int k = 0; k < MAXTRACKS; ++k)
    if (!default_track(k)) dump_track(out, k);
  for (int i = 0; i < num_cond; ++i) {
    const COND& c = conductor()[i];
    out.add("conductor %d %02x %u %u\n", i, unsigned{c.kind}, std::uint32_t{c.time}, unsigned{c.value});
  }
  for (int i = 0; i < num_meters; ++i)
    out.add("meter %d %u %u %u\n", i, unsigned{metermap[i].bar}, unsigned{metermap[i].num},
            unsigned{metermap[i].den});
  for (int i = 0; i < num_bookmarks; ++i)
    out.add("bookmark %d %u %s\n", i, std::uint32_t{bookmarks[i].time}, quoted(bookmarks[i].name).c_str());
  out.add("instruments %s\n", quoted(instrument_db.c_str()).c_str());
  return out.text;
}

}  // namespace orv

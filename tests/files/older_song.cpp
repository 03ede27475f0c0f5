/*
 * Turns a song held in memory into the byte image of an older song file, noting the offset of each
 * section as it is reached. Counts come from the data unless an override is set, and an override
 * changes only the stored number, so a file can claim more or fewer entries than it holds.
 */
#include "tests/files/older_song.h"

#include <algorithm>

namespace orv::test {
namespace {

// Appends integers low byte first whatever the host's byte order: u16(0x1234) adds 34 12.
class Writer {
 public:
  void u8(std::uint8_t v) { bytes.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
  template <typename C>
  void raw(const C& c) {
    bytes.insert(bytes.end(), c.begin(), c.end());
  }
  std::vector<std::uint8_t> bytes;
};

}  // namespace

OlderSong::OlderSong() {
  set_word(0, 120);  // tempo
  set_word(2, 4);    // meter_num
  set_word(4, 4);    // meter_den
  for (std::size_t ch = 0; ch < 16; ++ch) set_word(48 + 2 * ch, 1);  // chan_filter
  for (std::size_t k = 0; k < tracks.size(); ++k) tracks[k].links[0] = static_cast<std::uint16_t>(k + 1);
}

// The position is a byte offset and is not checked: it must be at most 86, or 84 for set_long.
void OlderSong::set_word(std::size_t position, std::uint16_t value) {
  header[position] = static_cast<std::uint8_t>(value);
  header[position + 1] = static_cast<std::uint8_t>(value >> 8);
}

void OlderSong::set_long(std::size_t position, std::uint32_t value) {
  set_word(position, static_cast<std::uint16_t>(value));
  set_word(position + 2, static_cast<std::uint16_t>(value >> 16));
}

OlderSong::Bytes OlderSong::build() const {
  Writer w;
  Bytes out;
  if (version) w.u16(static_cast<std::uint16_t>(*version));
  out.at["header"] = w.bytes.size();
  w.raw(header);
  out.at["tracks"] = w.bytes.size();
  for (const OlderTrack& t : tracks) {
    // The list needs a single element type, hence the casts; a pitch of -12 is stored as 0xFFF4.
    for (std::uint16_t v : {t.chan, t.port, t.trkstatus, t.patch, t.selected, t.mode, t.pan_plus_1,
                            std::uint16_t{0}, static_cast<std::uint16_t>(t.pitch), t.vol})
      w.u16(v);
    std::array<std::uint8_t, 20> name{};
    std::copy_n(t.name.begin(), std::min<std::size_t>(t.name.size(), name.size()), name.begin());
    w.raw(name);
    for (std::uint16_t l : t.links) w.u16(l);
    w.u16(t.link_pos);
  }
  out.at["table"] = w.bytes.size();
  for (const OlderTrack& t : tracks) {
    w.u32(0xDEADBEEF);
    w.u16(static_cast<std::uint16_t>(t.count.value_or(static_cast<std::int16_t>(t.events.size()))));
  }
  out.at["filler"] = w.bytes.size();
  w.zeros(205);
  out.at["conductor"] = w.bytes.size();
  w.u16(conductor_count.value_or(static_cast<std::uint16_t>(conductor.size())));
  for (const OlderCond& c : conductor) {
    w.u32(c.time);
    w.u8(c.kind);
    w.u16(c.value);
    w.u16(0);
  }
  out.at["events"] = w.bytes.size();
  // Events follow one another with no separator between tracks, so only the table's counts tell
  // where a track ends.
  for (const OlderTrack& t : tracks)
    for (const OlderEvent& e : t.events) {
      w.u32(e.time);
      w.u8(e.status);
      w.u8(e.data1);
      w.u8(e.data2);
    }
  out.at["meters"] = w.bytes.size();
  w.u16(meter_count.value_or(static_cast<std::uint16_t>(meters.size())));
  // The skipped bytes for all meters precede the first entry: two meters take 2 + 22 + 12 bytes.
  w.zeros(11 * meters.size());
  for (const OlderMeter& m : meters) {
    w.u16(m.bar);
    w.u16(m.num);
    w.u16(m.den);
  }
  out.at["banks"] = w.bytes.size();
  for (std::uint16_t size : bank_sizes) w.u16(size);
  // Even an empty bank takes 13 bytes, so the 32 default banks fill 416.
  for (std::uint16_t size : bank_sizes) w.zeros(13u + size);
  out.at["resolution"] = w.bytes.size();
  w.u16(resolution);
  out.at["extension"] = w.bytes.size();
  // At the default version of -110 nothing is written here, and "extension" and "end" share one
  // offset.
  if (version && *version <= -120) w.raw(extension);
  out.at["end"] = w.bytes.size();
  out.bytes = std::move(w.bytes);
  return out;
}

}  // namespace orv::test

// Older song files built byte by byte, for the tests, the benchmark and the
// fuzz corpus. The fields are set as the format stores them (header words
// by their position, the pan plus 1, the kind codes); build() lays the
// sections out in order and says where each starts, so that a test can cut
// or damage a file at any of them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

struct OlderEvent {
  std::uint32_t time = 0;
  std::uint8_t status = 0xFC;
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
};

struct OlderTrack {
  std::uint16_t chan = 0, port = 0, trkstatus = 1, patch = 0, selected = 0, mode = 0;
  std::uint16_t pan_plus_1 = 65;
  std::int16_t pitch = 0;
  std::uint16_t vol = 0;
  std::string name;  // up to 20 bytes; 20 leave no NUL
  std::array<std::uint16_t, 64> links{};
  std::uint16_t link_pos = 0;
  std::vector<OlderEvent> events{OlderEvent{}};
  std::optional<std::int16_t> count;  // the stored count, when not events.size()
};

struct OlderCond {
  std::uint32_t time = 0;
  std::uint8_t kind = 8;
  std::uint16_t value = 0;
};

struct OlderMeter {
  std::uint16_t bar = 1, num = 4, den = 4;
};

struct OlderSong {
  // The header at its defaults: tempo 120, 4/4, every channel recorded.
  OlderSong();

  void set_word(std::size_t position, std::uint16_t value);  // header position
  void set_long(std::size_t position, std::uint32_t value);

  struct Bytes {
    std::vector<std::uint8_t> bytes;
    std::map<std::string, std::size_t> at;  // where each section starts
  };
  // Sections: "header", "tracks", "table", "filler", "conductor", "events",
  // "meters", "banks", "resolution", "extension", "end".
  Bytes build() const;

  std::optional<std::int16_t> version = -110;  // none: the file starts with the tempo
  std::array<std::uint8_t, 88> header{};
  std::array<OlderTrack, 64> tracks;
  std::vector<OlderCond> conductor{{0, 1, 120}, {0, 8, 0}};
  std::optional<std::uint16_t> conductor_count;
  std::vector<OlderMeter> meters{OlderMeter{}};
  std::optional<std::uint16_t> meter_count;
  std::array<std::uint16_t, 32> bank_sizes{};
  std::uint16_t resolution = 120;
  std::array<std::uint8_t, 32> extension{};
};

}  // namespace orv::test

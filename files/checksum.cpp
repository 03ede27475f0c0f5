/*
 * Hashes a span of bytes to 64 bits in one call and keeps no state between calls. Input of 32
 * bytes or more runs through four accumulators that are then merged; shorter input starts from the
 * seed alone. What is left after the stripes is taken in steps of eight, four and one byte, and
 * final shifts and multiplications spread the bits. The sums and products are unsigned and wrap,
 * which the result relies on.
 */
#include "files/checksum.h"

#include <bit>
#include <cstring>

namespace orv {
namespace {

constexpr std::uint64_t P1 = 0x9E3779B185EBCA87u;
constexpr std::uint64_t P2 = 0xC2B2AE3D27D4EB4Fu;
constexpr std::uint64_t P3 = 0x165667B19E3779F9u;
constexpr std::uint64_t P4 = 0x85EBCA77C2B2AE63u;
constexpr std::uint64_t P5 = 0x27D4EB2F165667C5u;

std::uint64_t byte_swapped(std::uint64_t v) { return __builtin_bswap64(v); }
std::uint32_t byte_swapped(std::uint32_t v) { return __builtin_bswap32(v); }

// Little-endian words, whatever the machine.
std::uint64_t read64(const std::uint8_t* p) {
  // The bytes may start at any address, so they are copied; reading through a cast pointer could
  // be misaligned.
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return std::endian::native == std::endian::little ? v : byte_swapped(v);
}
std::uint32_t read32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return std::endian::native == std::endian::little ? v : byte_swapped(v);
}

std::uint64_t lane_round(std::uint64_t acc, std::uint64_t input) { return std::rotl(acc + input * P2, 31) * P1; }
std::uint64_t merge(std::uint64_t acc, std::uint64_t lane) { return (acc ^ lane_round(0, lane)) * P1 + P4; }

}  // namespace

std::uint64_t xxh64(std::span<const std::uint8_t> bytes, std::uint64_t seed) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  std::uint64_t h;
  if (bytes.size() >= 32) {
    // Four lanes over 32-byte stripes.
    std::uint64_t v1 = seed + P1 + P2, v2 = seed + P2, v3 = seed, v4 = seed - P1;
    // Leaves at most 31 bytes for the tail: 77 bytes give two stripes, then one word of 8, one of
    // 4 and one single byte.
    for (; end - p >= 32; p += 32) {
      v1 = lane_round(v1, read64(p));
      v2 = lane_round(v2, read64(p + 8));
      v3 = lane_round(v3, read64(p + 16));
      v4 = lane_round(v4, read64(p + 24));
    }
    h = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
    h = merge(merge(merge(merge(h, v1), v2), v3), v4);
  } else {
    h = seed + P5;
  }
  h += bytes.size();
  for (; end - p >= 8; p += 8) h = std::rotl(h ^ lane_round(0, read64(p)), 27) * P1 + P4;
  if (end - p >= 4) {
    h = std::rotl(h ^ (std::uint64_t{read32(p)} * P1), 23) * P2 + P3;
    p += 4;
  }
  for (; p < end; ++p) h = std::rotl(h ^ (*p * P5), 11) * P1;
  h ^= h >> 33;
  h *= P2;
  h ^= h >> 29;
  h *= P3;
  h ^= h >> 32;
  return h;
}

}  // namespace orv

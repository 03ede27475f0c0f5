// A 64-bit checksum of a block of bytes: XXH64, the 64-bit xxHash, giving
// the same values as its reference implementation. It tells a damaged or
// cut file from a whole one at several gigabytes a second; it is no
// protection against someone who changes a file on purpose.
#pragma once

#include <cstdint>
#include <span>

namespace orv {

std::uint64_t xxh64(std::span<const std::uint8_t> bytes, std::uint64_t seed = 0);

}  // namespace orv

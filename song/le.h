// Little-endian integers with byte alignment.
//
// The song's records (EVENT, TRKINFO, SEQINFO, the conductor entries) are
// byte-exact images of what the song file stores: fields sit at odd offsets
// and nothing is padded. Each field is held as its bytes in file order and
// read or written through byte shifts, so a record has alignment 1,
// arrays of fields are safe to index, and the layout does not depend on the
// host's byte order or on compiler packing pragmas. On a little-endian host
// the bytes are already in its order and are read and written whole.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace orv {

template <typename T>
struct LittleEndian {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  using U = std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint32_t>;

  std::uint8_t bytes[sizeof(T)];

  constexpr LittleEndian() : bytes{} {}
  constexpr LittleEndian(T value) : bytes{} { store(value); }  // NOLINT: implicit by design

  constexpr operator T() const {  // NOLINT: implicit by design
    U v = 0;
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
      std::memcpy(&v, bytes, sizeof v);  // one load, where the bytes already are in the host's order
      return static_cast<T>(v);
    }
    for (unsigned i = 0; i < sizeof(T); ++i) v |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
    return static_cast<T>(v);
  }
  constexpr LittleEndian& operator=(T value) {
    store(value);
    return *this;
  }
  constexpr LittleEndian& operator+=(T d) { return *this = static_cast<T>(T(*this) + d); }
  constexpr LittleEndian& operator-=(T d) { return *this = static_cast<T>(T(*this) - d); }

 private:
  constexpr void store(T value) {
    const U v = static_cast<U>(value);
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
      std::memcpy(bytes, &v, sizeof v);
      return;
    }
    for (unsigned i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
};

using le_u16 = LittleEndian<std::uint16_t>;
using le_i16 = LittleEndian<std::int16_t>;
using le_u32 = LittleEndian<std::uint32_t>;

static_assert(sizeof(le_u16) == 2 && alignof(le_u16) == 1);
static_assert(sizeof(le_u32) == 4 && alignof(le_u32) == 1);

}  // namespace orv

// Cutting UTF-8 text to a byte budget without splitting a character.
//
// The song's fixed text fields (bookmark names, the comments) hold bytes;
// the windows hand them UTF-8. A text cut to fit must end on a character
// boundary, or the field would hold half a character.
#pragma once

#include <cstddef>
#include <string_view>

namespace orv {

// The length of the longest prefix of `text` of at most `max_bytes` bytes
// that ends on a character boundary (before a byte that does not continue
// a sequence). Bytes that are not valid UTF-8 count as characters of their own.
inline std::size_t utf8_fit(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  std::size_t n = max_bytes;
  // Step back over continuation bytes (10xxxxxx), at most three of them.
  for (int k = 0; k < 3 && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80; ++k) --n;
  return (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80 ? max_bytes : n;
}

}  // namespace orv

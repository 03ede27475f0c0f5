/*
 * Keeps the text in one global buffer, wiped before each copy so that no tail of a longer old text
 * remains.
 */
#include "song/comments.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "song/utf8.h"

namespace orv {

char comments_buffer[COMMENTS_SIZE + 1] = {};

void comments_clear() { std::fill(std::begin(comments_buffer), std::end(comments_buffer), '\0'); }

std::size_t comments_set(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  const std::size_t kept = utf8_fit(text, COMMENTS_SIZE);
  comments_clear();
  // An empty view may hold a null pointer, which memcpy must not get.
  if (kept) std::memcpy(comments_buffer, text.data(), kept);
  return kept;
}

}  // namespace orv

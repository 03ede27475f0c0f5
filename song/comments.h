// The song's comments: a free text of up to 1024 characters.
//
// `comments_buffer` holds a NUL-terminated text; its 1025th byte is always
// NUL, so the text can never run past the buffer whatever was read into the
// first 1024 bytes. The comments file beside a song stores those 1024 bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace orv {

inline constexpr std::size_t COMMENTS_SIZE = 1024;  // bytes the comments file holds

extern char comments_buffer[COMMENTS_SIZE + 1];

// Zero-fills the buffer.
void comments_clear();

// Replaces the text with at most the first 1024 bytes of `text`, cut on a
// character boundary; the rest of the buffer is zero-filled. Returns the
// bytes kept. A NUL in `text` ends the text there, as it does in the file.
std::size_t comments_set(std::string_view text);

}  // namespace orv

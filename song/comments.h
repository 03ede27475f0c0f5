// The song's comments: a free text of up to 1024 characters.
//
// `comments_buffer` holds a NUL-terminated text; its 1025th byte is always
// NUL, so the text can never run past the buffer whatever was read into the
// first 1024 bytes. The comments file beside a song stores those 1024 bytes.
#pragma once

#include <cstddef>

namespace orv {

inline constexpr std::size_t COMMENTS_SIZE = 1024;  // bytes the comments file holds

extern char comments_buffer[COMMENTS_SIZE + 1];

// Zero-fills the buffer.
void comments_clear();

}  // namespace orv

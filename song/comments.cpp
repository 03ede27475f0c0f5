#include "song/comments.h"

#include <algorithm>
#include <iterator>

namespace orv {

char comments_buffer[COMMENTS_SIZE + 1] = {};

void comments_clear() { std::fill(std::begin(comments_buffer), std::end(comments_buffer), '\0'); }

}  // namespace orv

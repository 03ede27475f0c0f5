#include "song/bookmarks.h"

#include <algorithm>
#include <cstring>

namespace orv {

BOOKMARK bookmarks[MAXBOOKMARKS];
int num_bookmarks = 0;

int bookmark_add(const char* name, ticks_t time) {
  if (num_bookmarks >= MAXBOOKMARKS) return 0;
  BOOKMARK& b = bookmarks[num_bookmarks++];
  b = BOOKMARK{};
  std::strncpy(b.name, name, BOOKMARK_NAME_SIZE - 1);
  b.time = time;
  return 1;
}

BOOKMARK bookmark_get(int index) {
  if (index < 0 || index >= num_bookmarks) return BOOKMARK{};
  return bookmarks[index];
}

void bookmark_delete(int index) {
  if (index < 0 || index >= num_bookmarks) return;
  std::copy(bookmarks + index + 1, bookmarks + num_bookmarks, bookmarks + index);
  bookmarks[--num_bookmarks] = BOOKMARK{};
}

void bookmarks_clear() {
  std::fill(std::begin(bookmarks), std::end(bookmarks), BOOKMARK{});
  num_bookmarks = 0;
}

}  // namespace orv

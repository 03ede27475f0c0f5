// The song's bookmarks: up to 100 named song positions.
//
// Records 0..num_bookmarks-1 of `bookmarks` are in use, in the order they
// were added. A BOOKMARK is the 25-byte record the song file stores: a name
// of at most 20 characters, always NUL-terminated here, and a position in
// ticks. A song reset clears the list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "song/le.h"
#include "song/seq.h"

namespace orv {

inline constexpr int MAXBOOKMARKS = 100;
inline constexpr int BOOKMARK_NAME_SIZE = 21;  // 20 characters and the terminator

struct BOOKMARK {
  char name[BOOKMARK_NAME_SIZE];
  le_u32 time;
};
static_assert(sizeof(BOOKMARK) == 25 && alignof(BOOKMARK) == 1);
static_assert(offsetof(BOOKMARK, time) == 21);

extern BOOKMARK bookmarks[MAXBOOKMARKS];
extern int num_bookmarks;

// Appends a bookmark (the name cut to 20 characters). 1, or 0 when 100
// bookmarks exist.
int bookmark_add(const char* name, ticks_t time);
// A copy of record `index`; an empty name at 0 outside 0..num_bookmarks-1.
BOOKMARK bookmark_get(int index);
// Removes record `index`; the later ones move down. Outside the list: nothing.
void bookmark_delete(int index);
// Empties the list and zero-fills the records.
void bookmarks_clear();

}  // namespace orv

// The song's bookmarks: up to 100 named song positions.
//
// Records 0..num_bookmarks-1 of `bookmarks` are in use, in the order they
// were added. A BOOKMARK is the 25-byte record the song file stores: a name
// of at most 20 bytes, always NUL-terminated here and cut on a character
// boundary, and a position in ticks. A song reset clears the list.
//
// Below the store are the bookmark commands as the bookmark dialog and
// orvanta-tool run them, each on a small options struct. They report what
// they refuse (song/host.h) and return 1 when done, 0 when refused with
// nothing changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "song/le.h"
#include "song/seq.h"
#include "song/timebase.h"

namespace orv {

inline constexpr int MAXBOOKMARKS = 100;
inline constexpr int BOOKMARK_NAME_SIZE = 21;  // 20 bytes and the terminator
inline constexpr std::uint32_t BOOKMARK_MAX_BAR = 999;

struct BOOKMARK {
  char name[BOOKMARK_NAME_SIZE];
  le_u32 time;
};
static_assert(sizeof(BOOKMARK) == 25 && alignof(BOOKMARK) == 1);
static_assert(offsetof(BOOKMARK, time) == 21);

extern BOOKMARK bookmarks[MAXBOOKMARKS];
extern int num_bookmarks;

// Appends a bookmark (the name cut to 20 bytes). 1, or 0 when 100
// bookmarks exist.
int bookmark_add(const char* name, ticks_t time);
// A copy of record `index`; an empty name at 0 outside 0..num_bookmarks-1.
BOOKMARK bookmark_get(int index);
// Removes record `index`; the later ones move down. Outside the list: nothing.
void bookmark_delete(int index);
// Record `index` replaced by (name, time) and moved to the end of the list,
// as an edit leaves it. 0 outside the list.
int bookmark_replace(int index, const char* name, ticks_t time);
// The first bookmark called `name` (exactly), or -1.
int bookmark_find(std::string_view name);
// Empties the list and zero-fills the records.
void bookmarks_clear();

// The list line of record `index`: "%-20s\t%s" of the name and its
// position ("%3u:%02d:%03d", "888:88:888" from bar 1000).
std::string bookmark_line(int index);

// A position a bookmark may be given: bar 1..999, a beat of that bar's
// meter, a tick inside the beat.
bool is_bookmark_position(BarBeatTick position);

// The commands. A position left out is the song position; a name must fit
// in 20 bytes; an index counts from 0 in stored order.
struct BookmarkAddOptions {
  std::string name;
  std::optional<BarBeatTick> at;
};
int bookmark_add_command(const BookmarkAddOptions& options);

// The edited bookmark moves to the end; what is left out stays.
struct BookmarkEditOptions {
  int index = 0;
  std::optional<std::string> name;
  std::optional<BarBeatTick> at;
};
int bookmark_edit_command(const BookmarkEditOptions& options);

struct BookmarkDeleteOptions {
  int index = 0;
};
int bookmark_delete_command(const BookmarkDeleteOptions& options);

// By name (the first of that name) or by index; the song position
// (curtime) becomes the bookmark's.
struct GotoOptions {
  std::optional<std::string> bookmark;
  std::optional<int> index;
};
int goto_bookmark_command(const GotoOptions& options);

}  // namespace orv

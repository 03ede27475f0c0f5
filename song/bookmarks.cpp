/*
 * Keeps the records in use packed at the front of one fixed array and sets song_changed on each
 * add, delete and replace. The store functions refuse a bad index or a full list silently; the
 * commands after them check their input first, report what is wrong, and only then call the store.
 * Going to a bookmark writes curtime alone.
 */
#include "song/bookmarks.h"

#include <algorithm>
#include <cstring>

#include "song/host.h"
#include "song/utf8.h"

namespace orv {

BOOKMARK bookmarks[MAXBOOKMARKS];
int num_bookmarks = 0;

namespace {

constexpr std::size_t NAME_BYTES = BOOKMARK_NAME_SIZE - 1;

// The record starts zeroed and at most 20 of its 21 name bytes are written, so the last one stays
// NUL.
BOOKMARK make_bookmark(std::string_view name, ticks_t time) {
  BOOKMARK b{};
  std::memcpy(b.name, name.data(), utf8_fit(name, NAME_BYTES));
  b.time = time;
  return b;
}

bool in_list(int index) { return index >= 0 && index < num_bookmarks; }

int refuse(const std::string& text) {
  message_box(0, text);
  return 0;
}

int refuse_index(int index) {
  return refuse(format_text("There is no bookmark %d: the song has %d (counted from 0).", index, num_bookmarks));
}

// The checks every command makes on a name and a position it is given.
bool acceptable(const std::optional<std::string>& name, const std::optional<BarBeatTick>& at) {
  if (name && name->size() > NAME_BYTES) {
    refuse(format_text("The bookmark name \"%s\" is longer than %zu bytes.", name->c_str(), NAME_BYTES));
    return false;
  }
  if (at && !is_bookmark_position(*at)) {
    message_box(MSG_OUT_OF_RANGE);
    return false;
  }
  return true;
}

}  // namespace

int bookmark_add(const char* name, ticks_t time) {
  if (num_bookmarks >= MAXBOOKMARKS) return 0;
  bookmarks[num_bookmarks++] = make_bookmark(name, time);
  song_changed = true;
  return 1;
}

BOOKMARK bookmark_get(int index) {
  if (!in_list(index)) return BOOKMARK{};
  return bookmarks[index];
}

void bookmark_delete(int index) {
  if (!in_list(index)) return;
  std::copy(bookmarks + index + 1, bookmarks + num_bookmarks, bookmarks + index);
  // The slot left over at the end is zeroed, so it keeps no old name.
  bookmarks[--num_bookmarks] = BOOKMARK{};
  song_changed = true;
}

int bookmark_replace(int index, const char* name, ticks_t time) {
  if (!in_list(index)) return 0;
  // Built before the shift, because `name` may point into a record that the shift overwrites.
  // Editing record 0 of A, B, C shifts the list to B, C, C; the edited A then takes the last slot,
  // giving B, C, A.
  const BOOKMARK edited = make_bookmark(name, time);
  std::copy(bookmarks + index + 1, bookmarks + num_bookmarks, bookmarks + index);
  bookmarks[num_bookmarks - 1] = edited;
  song_changed = true;
  return 1;
}

// A name longer than 20 bytes finds nothing, as stored names are cut.
int bookmark_find(std::string_view name) {
  for (int i = 0; i < num_bookmarks; ++i)
    if (name == bookmarks[i].name) return i;
  return -1;
}

// Leaves song_changed as it is, unlike the edits above.
void bookmarks_clear() {
  std::fill(std::begin(bookmarks), std::end(bookmarks), BOOKMARK{});
  num_bookmarks = 0;
}

std::string bookmark_line(int index) {
  const BOOKMARK b = bookmark_get(index);
  return format_text("%-20s\t%s", b.name, format_position(b.time).c_str());
}

bool is_bookmark_position(BarBeatTick p) { return p.bar <= BOOKMARK_MAX_BAR && is_valid_position(p); }

int bookmark_add_command(const BookmarkAddOptions& options) {
  if (!acceptable(options.name, options.at)) return 0;
  // Tested here as well, since bookmark_add returns 0 without a message.
  if (num_bookmarks >= MAXBOOKMARKS)
    return refuse(format_text("The song has %d bookmarks, as many as it can hold.", MAXBOOKMARKS));
  return bookmark_add(options.name.c_str(), options.at ? bbt_to_time(*options.at) : curtime);
}

int bookmark_edit_command(const BookmarkEditOptions& options) {
  // The index is checked first, as the old record is read straight from the array below.
  if (!in_list(options.index)) return refuse_index(options.index);
  if (!acceptable(options.name, options.at)) return 0;
  const BOOKMARK old = bookmarks[options.index];
  const std::string name = options.name.value_or(old.name);
  return bookmark_replace(options.index, name.c_str(), options.at ? bbt_to_time(*options.at) : ticks_t{old.time});
}

int bookmark_delete_command(const BookmarkDeleteOptions& options) {
  if (!in_list(options.index)) return refuse_index(options.index);
  bookmark_delete(options.index);
  return 1;
}

// A name wins over an index; with neither, the index becomes -1 and is refused.
int goto_bookmark_command(const GotoOptions& options) {
  int index = options.index.value_or(-1);
  if (options.bookmark) {
    index = bookmark_find(*options.bookmark);
    if (index < 0) return refuse(format_text("There is no bookmark called \"%s\".", options.bookmark->c_str()));
  } else if (!in_list(index)) {
    return refuse_index(index);
  }
  curtime = bookmarks[index].time;
  return 1;
}

}  // namespace orv

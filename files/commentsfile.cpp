/*
 * Replaces the song's comments with the content of a file and marks the song changed, which
 * happens only after the whole file has been read.
 */
#include "files/commentsfile.h"

#include "platform/file/cursor.h"
#include "song/comments.h"
#include "song/host.h"

namespace orv {

int comments_command(const CommentsOptions& options) {
  const InputFile file(options.file);
  if (!file.is_open()) {
    file_error_box(file.error(), options.file);
    return 0;
  }
  // Checked before the buffer is allocated, so its size stays within COMMENTS_SIZE; a file of
  // exactly that size is accepted, an empty one too.
  if (file.size() > COMMENTS_SIZE) {
    message_box(0, format_text("%s holds %llu bytes; the comments hold at most %zu.", options.file.c_str(),
                           static_cast<unsigned long long>(file.size()), COMMENTS_SIZE));
    return 0;
  }
  std::string content(static_cast<std::size_t>(file.size()), '\0');
  ReadCursor in(file.fd(), file.size());
  if (!in.read(content.data(), content.size())) {
    message_box(MSG_READ_PROBLEM);
    return 0;
  }
  comments_set(content);
  song_changed = true;
  return 1;
}

}  // namespace orv

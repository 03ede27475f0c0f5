// Setting the song's comments from a text file, as orvanta-tool's
// `comments` verb does.
//
// The comments hold at most 1024 bytes (song/comments.h). A longer file is
// refused rather than cut, so nothing of it is lost quietly.
#pragma once

#include <string>

namespace orv {

struct CommentsOptions {
  std::string file;
};
// 1 when the comments are the file's text; 0, with the comments as they
// were, after telling the user why not.
int comments_command(const CommentsOptions& options);

}  // namespace orv

// Saving a file without ever losing the one it replaces.
//
// The new content goes to a temporary file created beside the target under
// a fresh unique name, exclusively and private to the user (so no link
// planted under that name is followed). It is flushed to the disk, given
// the permissions of the file it replaces (or, for a new file, those the
// umask allows), and only then renamed over the target, which until that
// moment is untouched. Whatever fails, the temporary file is removed. A
// target that is a symbolic link is saved to the file the link names, so
// the link stays a link.
#pragma once

#include <functional>
#include <string>

#include "platform/file/cursor.h"

namespace orv {

// The step that failed, with the errno it gave.
enum class SaveStep { None, Create, Write, Replace };

struct SaveOutcome {
  SaveStep failed = SaveStep::None;
  int error = 0;
  bool ok() const { return failed == SaveStep::None; }
};

// `produce` writes the whole content into the sink; returning false (or a
// failing sink) counts as a failed write.
SaveOutcome save_file_safely(const std::string& path, const std::function<bool(ByteSink&)>& produce);

}  // namespace orv

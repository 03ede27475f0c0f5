// Saving a file without ever losing the one it replaces.
//
// The new content goes to a temporary file created beside the target under
// a fresh unique name, exclusively and private to the user (so no link
// planted under that name is followed). It is flushed to the disk, given
// the permissions of the file it replaces (or, for a new file, those the
// umask allows), and only then renamed over the target, which until that
// moment is untouched. Whatever fails, the temporary file is removed, and
// so it is when SIGINT or SIGTERM ends the program during the save (unless
// the program handles those signals itself, and so goes on with the save).
// A temporary left by a program that was killed outright is removed by the
// next save to the same name, once it is older than the running program.
// A target that is a symbolic link is saved to the file the link names, so
// the link stays a link. A target that is neither a regular file nor a
// directory (a device such as /dev/null, a named pipe) has no content to
// keep and cannot be replaced by a rename: it is written straight.
//
// A private copy (the recovery copies of files/recovery) is saved the same
// way into a directory of the program's own, with three differences: the
// path is taken as it stands, so a link planted there is replaced by the
// new file and never followed; whatever stands there but a directory is
// replaced, never written straight; and the file is always 0600. It may be
// saved from a thread of its own: nothing in that save touches the
// program's state (not the umask, not the signal handlers), so a temporary
// left by a signal stays until files/recovery clears it away.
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

enum class SaveKind { UserFile, PrivateCopy };

// `produce` writes the whole content into the sink; returning false (or a
// failing sink) counts as a failed write.
SaveOutcome save_file_safely(const std::string& path, const std::function<bool(ByteSink&)>& produce,
                             SaveKind kind = SaveKind::UserFile);

// The name of the file whose save uses the temporary file called `name`
// beside it ("SONG.SNG" for ".SONG.SNG.Ab12Cd"); empty when `name` is not
// one of ours.
std::string target_of_temporary(const std::string& name);

// Says why a save of `path` failed: the file error box when the file could
// not be created or put in place, "Problem writing to file. Disk may be
// full." with the file and the reason when writing it failed. True when
// the save succeeded.
bool report_save_outcome(const SaveOutcome& saved, const std::string& path);

}  // namespace orv

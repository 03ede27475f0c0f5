// How the readers and writers of the small settings files (setup, layout,
// mute map, instrument database) tell the user what went wrong.
//
// A reader that refuses a file says why in a FileRefusal: the message the
// user sees, by its string-table number, and what is wrong, which
// orvanta-tool prints after it and the tests read. A writer saves through
// save_file_safely, so a failed save leaves the old file as it was.
#pragma once

#include <functional>
#include <string>

#include "platform/file/cursor.h"

namespace orv {

struct FileRefusal {
  int message = 0;  // string-table number; 0: the file error box said it
  std::string what;
};

// Shows the refusal's message (nothing for 0).
void report_refusal(const FileRefusal& refusal);

// Saves `path` safely: "Problem writing to file. Disk may be full." when a
// write fails, the file error box when the file cannot be created or put in
// place. True when saved.
bool save_reporting_failure(const std::string& path, const std::function<bool(ByteSink&)>& produce);

}  // namespace orv

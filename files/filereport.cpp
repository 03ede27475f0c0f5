/*
 * Turns the outcome of reading or saving a settings file into at most one message box, chosen by
 * the step that failed.
 */
#include "files/filereport.h"

#include "files/safesave.h"
#include "song/host.h"

namespace orv {

void report_refusal(const FileRefusal& refusal) {
  if (refusal.message) message_box(refusal.message);
}

bool save_reporting_failure(const std::string& path, const std::function<bool(ByteSink&)>& produce) {
  const SaveOutcome saved = save_file_safely(path, produce);
  if (saved.failed == SaveStep::Write) message_box(MSG_WRITE_FAILED);
  else if (!saved.ok()) file_error_box(saved.error, path);
  return saved.ok();
}

}  // namespace orv

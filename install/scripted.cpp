/*
 * Answers the installer without a person: a message gets its reply from the buttons offered, the
 * destination comes from the stored target, and texts go to the given stream.
 */
#include "install/scripted.h"

#include "install/paths.h"

namespace orv::install {

Reply ScriptedHost::show(const Message& message, Buttons buttons) {
  const Reply reply = buttons == Buttons::YesNo ? Reply::Yes : buttons == Buttons::RetryCancel ? Reply::Cancel : Reply::Ok;
  const char* answer = reply == Reply::Yes ? " [Yes]" : reply == Reply::Cancel ? " [Cancel]" : "";
  std::fprintf(out_, "install: %s%s\n", format_message(text_of_(message.number), message.args).c_str(), answer);
  return reply;
}

void ScriptedHost::log(const std::string& text) { std::fprintf(out_, "install: %s\n", text.c_str()); }

std::optional<std::string> ScriptedHost::destination(const std::string&) {
  // run_install asks again when space is short or the tree is not made. The same answer could
  // repeat that forever, so a second question gets none and ends in Quit.
  if (asked_) return std::nullopt;
  asked_ = true;
  return full_path(target_);
}

std::optional<std::string> ScriptedHost::insert_disk(const std::string& label, const std::string& source_dir) {
  std::fprintf(out_, "install: Install needs the following disk: %s\n(its files are not in %s)\n", label.c_str(),
               source_dir.c_str());
  return std::nullopt;
}

}  // namespace orv::install

// How the installation's steps meet whoever runs them: the installer's
// windows (install/dialogs) or, for a scripted install, the command line
// (install/scripted). The steps only report and ask; the host shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::install {

// The installer's messages, by their number in its string table.
enum : int {
  MSG_NO_SCRIPT = 1002,       // script path
  MSG_NO_SPACE = 1003,        // folder, free K, needed K
  MSG_NO_DIRECTORY = 1004,    // directory
  MSG_CANCEL = 1005,
  MSG_NOT_INSTALLED = 1006,
  MSG_INSTALLED = 1009,
  MSG_NO_GROUP = 1010,
  MSG_NO_MEMORY = 1011,
  MSG_NO_DESTINATION = 1012,  // destination path, the system's reason
  MSG_README = 1013,
  MSG_NEWER = 1017,           // destination path
  MSG_SCRIPT_FAULT = 1020,    // script path, line, what is wrong
  MSG_DAMAGED = 1021,         // source path, what is wrong
  MSG_LEFT_OUT = 1022,        // program
  MSG_REFUSED = 1023,         // path, why
  MSG_NO_SETTINGS = 1024,     // the settings file and the system's reason
};

struct Message {
  int number = 0;
  std::vector<std::string> args;
};

// A message's text from its pattern: each "%s", "%c", "%d", "%u", "%ld" or
// "%lu" takes the next argument as it stands, "%%" is "%".
std::string format_message(std::string_view pattern, const std::vector<std::string>& args);

enum class Buttons { Ok, YesNo, RetryCancel };
enum class Reply { Ok, Yes, No, Retry, Cancel };

class Host {
 public:
  virtual ~Host() = default;
  virtual Reply show(const Message& message, Buttons buttons) = 0;
  // Details for whoever reads the installer's error output.
  virtual void log(const std::string& text) = 0;

  // The destination, as a full path; nullopt: quit.
  virtual std::optional<std::string> destination(const std::string& proposed) = 0;

  // The status window: shown or hidden, its two lines, its meter, and
  // whether the user has confirmed cancelling (pending input is handled
  // first, so the window stays responsive).
  virtual void status(bool shown) = 0;
  virtual void step(const std::string& text) = 0;
  virtual void item(const std::string& text) = 0;
  virtual void parts(int count) = 0;
  virtual void completed(int count) = 0;
  virtual bool cancelled() = 0;

  // Asks for the disk with this label; the folder to look in, or nullopt.
  virtual std::optional<std::string> insert_disk(const std::string& label, const std::string& source_dir) = 0;
  // Offers to show the installed read-me file.
  virtual void offer_readme(const std::string& path) = 0;
};

}  // namespace orv::install

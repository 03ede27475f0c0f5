// orvanta-tool edit [--script FILE] IN OUT [COMMAND...]
//
// Reads IN, runs each command in order through the same functions the
// program's menus call (the verbs of edit/verbs.h), and writes OUT only when
// every command succeeded. Every command is parsed before IN is read, so a
// wrong one changes nothing. The undo file lives in a private directory of
// the run's own, removed at the end.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edit/commands.h"
#include "edit/cutpaste.h"
#include "edit/scope.h"
#include "edit/undo.h"
#include "edit/verbs.h"
#include "platform/portdrv/config.h"
#include "song/host.h"
#include "tools/commands.h"
#include "tools/file_verbs.h"

namespace orv::tool {
namespace {

int usage() {
  std::fprintf(stderr, "usage: orvanta-tool edit [--script FILE] IN OUT [COMMAND...]\n");
  std::fprintf(stderr, "  each COMMAND is one argument: a verb and its words.\n");
  return 2;
}

// The script's commands, one a line; blank lines and # comments skipped.
bool read_script(const std::string& path, std::vector<std::string>& commands) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "orvanta-tool: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  for (std::string line; std::getline(in, line);) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    commands.push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
  }
  return true;
}

// A private directory for the run's undo file (mode 0700, as mkdtemp
// makes it), removed with it: under the runtime directory, else TMPDIR,
// else /tmp.
class UndoDirectory {
 public:
  UndoDirectory() {
    const char* const bases[] = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
    for (const char* base : bases) {
      if (!base || *base != '/') continue;
      std::string name = std::string(base) + "/orvanta-tool-XXXXXX";
      if (!::mkdtemp(name.data())) continue;
      path_ = name;
      set_undo_directory(path_ + "/orvanta");
      return;
    }
  }
  ~UndoDirectory() {
    discard_undo();
    set_undo_directory("");
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  UndoDirectory(const UndoDirectory&) = delete;
  UndoDirectory& operator=(const UndoDirectory&) = delete;
  bool made() const { return !path_.empty(); }

 private:
  std::string path_;
};

// The editing layer's verbs and those of files, in the order --help lists them.
std::vector<EditVerb> all_verbs() {
  std::vector<EditVerb> verbs(edit_verbs().begin(), edit_verbs().end());
  verbs.insert(verbs.end(), file_verbs().begin(), file_verbs().end());
  return verbs;
}

}  // namespace

int edit_command(int argc, char** argv) {
  const std::vector<EditVerb> verbs = all_verbs();
  std::vector<std::string> commands, names;
  std::string script;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::printf("usage: orvanta-tool edit [--script FILE] IN OUT [COMMAND...]\n\nverbs:\n%s",
                  edit_verbs_help(verbs).c_str());
      return 0;
    }
    if (arg == "--script" && names.empty() && script.empty() && i + 1 < argc) script = argv[++i];
    else if (names.size() < 2 && arg.starts_with("--")) return usage();
    else if (names.size() < 2) names.push_back(arg);
    else commands.push_back(arg);
  }
  if (names.size() != 2) return usage();
  if (!script.empty()) {
    std::vector<std::string> lines;
    if (!read_script(script, lines)) return 1;
    commands.insert(commands.begin(), lines.begin(), lines.end());
  }

  std::vector<VerbCommand> runs;
  for (std::size_t n = 0; n < commands.size(); ++n) {
    ParsedCommand parsed = parse_edit_command(commands[n], verbs);
    if (!parsed.run) {
      std::fprintf(stderr, "orvanta-tool: command %zu \"%s\": %s\n", n + 1, commands[n].c_str(), parsed.error.c_str());
      return 2;
    }
    runs.push_back(std::move(parsed.run));
  }

  // The editing layer in place for the run, as in the program.
  struct Editing {
    EditingSongEvents events;
    Editing() {
      install_song_events(&events);
      install_edit_scope(&marked_scope());
    }
    ~Editing() {
      clear_clipboard();
      install_edit_scope(nullptr);
      install_song_events(nullptr);
    }
  } editing;
  if (!load_song_or_midi(names[0])) return 1;
  // A track's port names one of the outputs the driver is configured with.
  const portdrv::Config driver_config = portdrv::read_config(portdrv::default_config_path());
  driver_defaults().set_parameter(PARAM_OUTPUTS, static_cast<std::int32_t>(driver_config.setup.outputs.size()));
  const UndoDirectory undo_directory;
  if (!undo_directory.made()) {
    std::fprintf(stderr, "orvanta-tool: no directory for the undo file could be made: %s\n", std::strerror(errno));
    return 1;
  }
  VerbOutput output;
  for (std::size_t n = 0; n < runs.size(); ++n) {
    set_report_context(verb_of(commands[n]));
    const bool done = runs[n](output);
    set_report_context("");
    if (!done) {
      std::fprintf(stderr, "orvanta-tool: command %zu \"%s\" failed; %s not written\n", n + 1, commands[n].c_str(),
                   names[1].c_str());
      return 1;
    }
  }
  return std::fflush(stdout) == 0 && save_song_or_midi(names[1]) ? 0 : 1;
}

}  // namespace orv::tool

// install [--source DIR]                        the installer's windows
// install --yes --target DIR [--source DIR]    a scripted install
//
// Installs the distribution whose script INSTALL.INF lies in the source
// folder (the folder of this program unless --source names another).
// Exits 0 when installed, 3 when installed without the program group, 1
// when not installed, 2 for a wrong command line.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "install/dialogs.h"
#include "install/resources.h"
#include "install/scripted.h"
#include "install/setup.h"
#include "platform/atomicfile/atomicfile.h"
#include "platform/window/resource.h"
#include "platform/window/window.h"

namespace {

using namespace orv;
using namespace orv::install;

constexpr const char* kUsage =
    "usage: install [--source DIR]\n"
    "       install --yes --target DIR [--source DIR]\n"
    "       install --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "Installs Orvanta from the distribution folder whose INSTALL.INF lies beside\n"
    "this program (or in DIR with --source). Without --yes it asks in its windows\n"
    "where to install; with --yes it installs into DIR without a window, saying on\n"
    "standard error what it does.\n"
    "\n"
    "Exit status: 0 installed, 3 installed without the program group, 1 not\n"
    "installed, 2 a wrong command line. See docs/install.md.\n";

struct Options {
  bool yes = false;
  std::string target, source;
};

bool parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--yes") o.yes = true;
    else if ((arg == "--target" || arg == "--source") && i + 1 < argc) (arg == "--target" ? o.target : o.source) = argv[++i];
    else return false;
  }
  return o.yes == !o.target.empty();
}

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

// One install at a time for a user, since each writes the same settings:
// a lock on a file in the windows folder, held until the program ends.
// False when another install holds it.
bool only_install_running(const std::string& windows_dir) {
  if (!make_directories(windows_dir)) return true;  // the settings will say what is wrong
  const int fd = ::open((windows_dir + "/install.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  return fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

std::string fault_lines(const std::vector<ScriptFault>& faults) {
  std::string out;
  for (const ScriptFault& f : faults) {
    if (!out.empty()) out += "\n";
    out += f.line > 0 ? "line " + std::to_string(f.line) + ": " + f.what : f.what;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") return std::puts("install (Orvanta) " ORVANTA_VERSION) < 0 ? 1 : 0;
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!options.yes && !has_display()) {
    std::fputs("install: no display to open the installer's windows on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
               "For an install without windows: install --yes --target DIR\n",
               stderr);
    return 1;
  }
  win::Resources own;
  std::string error;
  if (!own.parse(install_resources(), "install.rc", "", error)) {
    std::fprintf(stderr, "install: %s\n", error.c_str());
    return 1;
  }
  const std::string source_dir = folder_path(options.source.empty() ? win::program_directory() : options.source);
  Installer in;
  in.paths = user_paths(source_dir);
  in.places = progman::default_places();
  std::vector<ScriptFault> faults;
  const std::string script_path = source_dir + "INSTALL.INF";
  const ReadResult read = read_script(script_path, in.script, faults);

  std::unique_ptr<Host> host;
  if (options.yes) {
    host = std::make_unique<ScriptedHost>(options.target, [&own](int n) {
      const std::string* s = own.string(n);
      return s ? *s : "message " + std::to_string(n);
    });
  } else {
    win::init_window_layer();
    win::resources() = own;
    host = std::make_unique<WindowHost>(in.script.app_name.empty() ? std::string("Install") : in.script.app_name,
                                        open_with_desktop);
  }
  if (read != ReadResult::Ok) {
    host->show(read == ReadResult::NotFound ? Message{MSG_NO_SCRIPT, {script_path}}
                                            : Message{MSG_SCRIPT_FAULT, {script_path, fault_lines(faults)}},
               Buttons::Ok);
    return 1;
  }
  if (!only_install_running(in.paths.windows_dir)) {
    // A second installer does nothing; a scripted one says so, as it installs nothing.
    if (options.yes) std::fputs("install: another install is running\n", stderr);
    return options.yes ? 1 : 0;
  }
  in.host = host.get();
  switch (run_install(in)) {
    case Outcome::Installed: return 0;
    case Outcome::InstalledWithoutGroup: return 3;
    case Outcome::NotInstalled: return 1;
    case Outcome::Quit: break;
  }
  return options.yes ? 1 : 0;
}

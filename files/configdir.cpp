/*
 * Builds the paths of the program's own files and creates the user's directory. Reading and
 * writing share config_path_to_write, so a file once written there hides the shipped one of the
 * same name.
 */
#include "files/configdir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace orv {

std::string program_files_dir;

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string user_config_dir() {
  // A variable that is set but empty counts as unset.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/orvanta";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/orvanta";
}

std::string own_name(const std::string& name) {
  const auto slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string config_path_to_read(const std::string& name) {
  const std::string user = config_path_to_write(name);
  if (exists(user) || program_files_dir.empty()) return user;
  const std::string shipped = program_files_dir + "/" + own_name(name);
  return exists(shipped) ? shipped : user;
}

int make_user_config_dir() {
  const std::string dir = user_config_dir();
  // The parent (~/.config) may be missing as well.
  const auto slash = dir.rfind('/');
  // The result is ignored: if the parent is still missing, the next mkdir fails and reports it.
  if (slash != std::string::npos && slash > 0) ::mkdir(dir.substr(0, slash).c_str(), 0700);
  if (::mkdir(dir.c_str(), 0700) == 0) return 0;
  const int error = errno;
  struct stat st;
  if (error != EEXIST) return error;
  // EEXIST also comes for a plain file of that name, which gives ENOTDIR; a link to a directory
  // passes.
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::string config_path_to_write(const std::string& name) { return user_config_dir() + "/" + own_name(name); }

}  // namespace orv

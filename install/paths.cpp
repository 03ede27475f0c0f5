/*
 * Turns the folder texts of the script and of the user into the Linux paths the installer works
 * with. full_path does the normalising on the text alone, never asking whether a folder exists,
 * and folder_path builds on it; user_paths and dir_path put their paths together with joined.
 * user_paths leaves install_path empty, so the destination has to be filled in before base_folder
 * or dir_path is asked for the install base.
 */
#include "install/paths.h"

#include <unistd.h>

#include <vector>

#include "platform/progman/progman.h"

namespace orv::install {

Paths user_paths(std::string source_dir) {
  Paths p;
  p.source_dir = std::move(source_dir);
  p.windows_dir = progman::config_home() + "/install";
  p.system_dir = joined(p.windows_dir, SYSTEM_FOLDER);
  return p;
}

std::string proposed_directory(std::string_view def_dir) {
  if (def_dir.empty()) return {};
  // "C:\A\B" loses "C:", turns into "/A/B", then "A/B", and is proposed as "~/A/B"; "C:\" leaves
  // nothing and gives "~".
  if (def_dir.size() >= 2 && def_dir[1] == ':') def_dir.remove_prefix(2);
  std::string rest;
  for (const char c : def_dir) rest += c == '\\' ? '/' : c;
  rest.erase(0, rest.find_first_not_of('/'));
  return rest.empty() ? "~" : "~/" + rest;
}

std::string full_path(std::string_view typed) {
  if (typed.empty()) return {};
  std::string path;
  // "~name" is not a home folder here and is taken as a relative path.
  if (typed == "~" || typed.substr(0, 2) == "~/") {
    path = progman::home_folder() + std::string(typed.substr(1));
  } else if (typed.front() == '/') {
    path = typed;
  } else {
    char cwd[4096];
    path = std::string(::getcwd(cwd, sizeof cwd) ? cwd : "/") + "/" + std::string(typed);
  }
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= path.size();) {
    const auto slash = path.find('/', at);
    const std::string part = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (part == "..") {
      // ".." at the root has nothing to remove and is dropped, so "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string folder_path(std::string_view typed) {
  std::string path = full_path(typed);
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string joined(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out += '/';
  return out + std::string(name);
}

std::string base_folder(const Paths& paths, Base base) {
  switch (base) {
    case Base::Windows: return paths.windows_dir;
    case Base::System: return paths.system_dir;
    case Base::Install: break;
  }
  return paths.install_path;
}

std::string dir_path(const Paths& paths, const Dir& dir) {
  std::string path = base_folder(paths, dir.base);
  for (const std::string& part : dir.parts) path = joined(path, part);
  return path;
}

std::string compressed_name(std::string_view source) {
  std::string name(source);
  // "SETUP.EXE" becomes "SETUP.EX_" and "README." becomes "README._".
  if (name.empty() || name.back() == '.') name += '_';
  else name.back() = '_';
  return name;
}

}  // namespace orv::install

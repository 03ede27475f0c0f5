// The sequence of an installation, the program group and the INI entries.
#include "install/setup.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/profile/profile.h"
#include "platform/text.h"

namespace orv::install {
namespace {

// The full path of an installed file, found by its destination name.
std::string installed_path(const Installer& in, std::string_view name) {
  // Parsing refuses a file whose directory number is not in [Dirs], so the directory found here is
  // dereferenced without a check; only a script parsed without faults may come this far. A name
  // outside the file table gives an empty string.
  const FileEntry* f = in.script.file_named(name);
  return f ? joined(dir_path(in.paths, *in.script.dir(f->dir)), f->destination) : std::string();
}

// README.TXT in the install path, in whatever case it was installed.
std::string readme_path(const std::string& folder) {
  std::string found;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string path = joined(folder, e->d_name);
      struct stat st;
      // The type check passes over a folder that happens to be called README.TXT.
      if (same_name(e->d_name, "README.TXT") && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        found = path;
        break;
      }
    }
    ::closedir(d);
  }
  return found;
}

}  // namespace

// Puts the arguments in order in place of %s, %c, %d and %u, with or without an "l" after the
// percent sign: "%s: %lu K" with "C" and "12" gives "C: 12 K". The arguments are text already, so
// the letter converts nothing.
std::string format_message(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    std::size_t j = i + 1;
    if (pattern[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    if (pattern[j] == 'l') ++j;
    if (j < pattern.size() && std::string_view("scdu").find(pattern[j]) != std::string_view::npos) {
      // A placeholder beyond the last argument vanishes from the text.
      if (next < args.size()) out += args[next];
      ++next;
      i = j;
      continue;
    }
    // Anything else is no placeholder: the sign stays and the next turns copy what follows it, so
    // "5% off" comes out unchanged.
    out += pattern[i];
  }
  return out;
}

std::string command_field(std::string_view text) {
  if (text.find_first_of(",()[]\"") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Sends one CreateGroup, then an AddItem for each item whose program is in the file table, over a
// single conversation. The first refusal is logged with its reason and ends the work; items
// accepted before it are not taken back here.
bool register_group(Installer& in) {
  progman::Conversation conversation(in.places);
  auto send = [&](const std::string& command) {
    const progman::Ack ack = conversation.execute(command);
    if (!ack.positive) in.host->log("the program group: " + ack.reason);
    return ack.positive;
  };
  const Script& s = in.script;
  std::string create = "[CreateGroup(" + command_field(s.pm_group_name);
  if (!s.pm_group_file.empty()) create += "," + command_field(s.pm_group_file);
  if (!send(create + ")]")) return false;
  for (const ProgramItem& item : s.items) {
    const std::string program = installed_path(in, item.program);
    // An item for a program that was not installed would start nothing.
    if (program.empty()) {
      in.host->show(Message{MSG_LEFT_OUT, {item.program}}, Buttons::Ok);
      continue;
    }
    // An item without an icon file takes the icon of its program. An icon that is named but not in
    // the file table gives an empty field.
    const std::string icon = installed_path(in, item.icon.empty() ? item.program : item.icon);
    if (!send("[AddItem(" + command_field(program) + "," + command_field(item.description) + "," +
              command_field(icon) + "," + std::to_string(item.icon_index) + ")]"))
      return false;
  }
  return true;
}

// A file without entries is neither loaded nor saved. The entries of one file are all set in
// memory and saved once. WIN.INI comes first: if it fails, SYSTEM.INI is not tried, and if
// SYSTEM.INI fails, WIN.INI keeps its changes.
bool write_ini_entries(Installer& in) {
  const std::pair<const char*, const std::vector<IniEntry>*> files[] = {{"WIN.INI", &in.script.win_ini},
                                                                        {"SYSTEM.INI", &in.script.system_ini}};
  for (const auto& [name, entries] : files) {
    if (entries->empty()) continue;
    profile::Profile p;
    std::string error;
    bool ok = p.load(joined(in.paths.windows_dir, name), error);
    if (ok) {
      for (const IniEntry& e : *entries) p.set(e.section, e.key, e.value);
      ok = p.save(error);
    }
    if (!ok) {
      in.host->show(Message{MSG_NO_SETTINGS, {error}}, Buttons::Ok);
      return false;
    }
  }
  return true;
}

Outcome run_install(Installer& in) {
  Host& host = *in.host;
  const std::string proposed = proposed_directory(in.script.def_dir);
  for (;;) {
    const auto destination = host.destination(proposed);
    if (!destination) return Outcome::Quit;
    in.paths.install_path = *destination;
    const std::uint64_t free = free_kilobytes(*destination);
    // Exactly enough is enough: 500 K free passes for 500 K needed.
    if (free < in.script.space_needed) {
      host.show(Message{MSG_NO_SPACE, {*destination, std::to_string(free), std::to_string(in.script.space_needed)}},
                Buttons::Ok);
      continue;
    }
    host.status(true);
    const bool made = create_tree(in);
    // The status is taken down before the result is looked at, because a failed tree leads back to
    // the destination question.
    host.status(false);
    if (made) break;
  }
  host.status(true);
  const bool copied = copy_files(in);
  host.status(false);
  if (!copied) {
    host.show(Message{MSG_NOT_INSTALLED, {}}, Buttons::Ok);
    return Outcome::NotInstalled;
  }
  // A refused group does not stop the installation, since the files are in place: the INI entries
  // and the read-me still follow, and only the message and the outcome differ.
  const bool grouped = register_group(in);
  host.show(Message{grouped ? MSG_INSTALLED : MSG_NO_GROUP, {}}, Buttons::Ok);
  if (!write_ini_entries(in)) return Outcome::NotInstalled;
  if (const std::string readme = readme_path(in.paths.install_path); !readme.empty()) host.offer_readme(readme);
  return grouped ? Outcome::Installed : Outcome::InstalledWithoutGroup;
}

}  // namespace orv::install

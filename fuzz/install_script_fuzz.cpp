// Fuzz target for the installation script reader.
//
// Any input must be read without a fault of memory or arithmetic. A script
// that is accepted must hold only what its tables can: no table beyond its
// capacity, every name within its field and free of separators, every
// directory inside its base, every file's directory in [Dirs], and INI
// texts that cannot break a line of the INI file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "install/script.h"

namespace {

using namespace orv::install;

void check(bool ok) {
  if (!ok) std::abort();
}

bool plain_name(const std::string& name, std::size_t size) {
  return name.size() < size && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

bool line_safe(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Script s;
  std::vector<ScriptFault> faults;
  const bool ok = parse_script(std::string_view(reinterpret_cast<const char*>(data), size), s, faults);
  check(ok == faults.empty());
  if (!ok) return 0;
  check(s.disks.size() <= MAX_DISKS && s.dirs.size() <= MAX_DIRS && s.files.size() <= MAX_FILES &&
        s.items.size() <= MAX_ITEMS && s.win_ini.size() <= MAX_INI && s.system_ini.size() <= MAX_INI);
  check(s.app_name.size() < APP_NAME_SIZE && s.def_dir.size() < DEF_DIR_SIZE &&
        s.pm_group_name.size() < GROUP_NAME_SIZE);
  check(s.pm_group_file.empty() || plain_name(s.pm_group_file, GROUP_FILE_SIZE));
  for (const Dir& d : s.dirs) {
    check(d.path.size() < DIR_PATH_SIZE);
    for (const std::string& part : d.parts) check(!part.empty() && part != ".." && plain_name(part, DIR_PATH_SIZE));
  }
  for (const FileEntry& f : s.files) {
    check(plain_name(f.source, SOURCE_SIZE) && !f.source.empty());
    check(plain_name(f.destination, DEST_SIZE) && !f.destination.empty());
    check(s.dir(f.dir) != nullptr);
  }
  for (const ProgramItem& item : s.items) {
    check(plain_name(item.program, PROGRAM_SIZE) && !item.program.empty());
    check(item.icon.empty() || plain_name(item.icon, ICON_SIZE));
    check(item.description.size() < DESCRIPTION_SIZE);
  }
  for (const auto* table : {&s.win_ini, &s.system_ini})
    for (const IniEntry& e : *table) {
      check(line_safe(e.section) && line_safe(e.key) && line_safe(e.value));
      check(e.section.find_first_of("[]") == std::string::npos);
      check(!e.key.empty() && e.key.find('=') == std::string::npos && e.key[0] != '[' && e.key[0] != ';');
      check(e.section.size() < SECTION_SIZE && e.key.size() < KEY_SIZE && e.value.size() < VALUE_SIZE);
    }
  return 0;
}

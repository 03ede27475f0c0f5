// The installation script INSTALL.INF and the tables it fills.
//
// The script is text of at most 10240 bytes (it ends early at a zero byte;
// a UTF-8 byte-order mark at its start is skipped). Lines end at CR LF, LF
// or CR and are trimmed of blanks and tabs; empty lines and lines starting
// with ";" are comments. A "[...]" line selects a section, without regard
// to case: [Application], [Disks], [Dirs], [Files], [PM Info],
// [WIN.INI Info], [SYSTEM.INI Info]; [End] ends the script, any other
// section is skipped to the next one.
//
//   [Application]   AppName=, DefDir=, SpaceNeeded= (K), DefPMGroup=file,name
//   [Disks]         number=label
//   [Dirs]          number=path       "$..." system_dir, "#..." windows_dir,
//                                     "." or one character: the install path,
//                                     anything else relative to it
//   [Files]         source,destination,directory number,disk number
//   [PM Info]       program,description[,icon file[,icon index]]
//   [WIN.INI Info], [SYSTEM.INI Info]   section,key,value
//
// Keys in [Application] ignore case; "key=value" splits at the first "=",
// the other sections split at commas; every part is trimmed. Numbers are
// the leading decimal digits of their text (none: 0).
//
// The script is checked whole before anything is installed, and every
// fault is kept with its line: a script over 10240 bytes, a line over 99
// characters, an entry beyond its table, a number too big for its field,
// and a name or path or INI text longer than its field are refused rather
// than cut; so are a directory path or destination name that climbs out
// with "..", is absolute or names a drive, a source, program, icon or group
// file name with a separator, a file whose directory number is not in
// [Dirs], an empty source or destination name, and INI texts that could
// break the file's lines (control bytes; "[" or "]" in a section; a key
// with "=", empty, or starting with "[" or ";"). Only the texts shown to
// the user (AppName, the group's name, disk labels, item descriptions) are
// cut to their fields, at a whole character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv::install {

inline constexpr std::size_t SCRIPT_SIZE = 10240;
inline constexpr std::size_t LINE_LENGTH = 99;

// Capacities of the tables, and of their texts with a terminating zero.
inline constexpr std::size_t MAX_DISKS = 10, MAX_DIRS = 30, MAX_FILES = 200, MAX_ITEMS = 20, MAX_INI = 50;
inline constexpr std::size_t APP_NAME_SIZE = 40, DEF_DIR_SIZE = 66, GROUP_FILE_SIZE = 14, GROUP_NAME_SIZE = 30;
inline constexpr std::size_t LABEL_SIZE = 50, DIR_PATH_SIZE = 30, SOURCE_SIZE = 50, DEST_SIZE = 14;
inline constexpr std::size_t PROGRAM_SIZE = 14, DESCRIPTION_SIZE = 30, ICON_SIZE = 14;
inline constexpr std::size_t SECTION_SIZE = 40, KEY_SIZE = 40, VALUE_SIZE = 80;

struct Disk {
  std::uint16_t number = 0;
  std::string label;
};

// Where a [Dirs] path leads: a folder under one of three bases.
enum class Base { Install, Windows, System };
struct Dir {
  std::uint16_t number = 0;
  std::string path;                // as the script gives it
  Base base = Base::Install;
  std::vector<std::string> parts;  // the folders below the base
};

struct FileEntry {
  std::string source, destination;
  std::uint16_t dir = 0, disk = 0;
};

struct ProgramItem {
  std::string program, description, icon;
  std::uint16_t icon_index = 0;
};

struct IniEntry {
  std::string section, key, value;
};

struct ScriptFault {
  int line = 0;  // 0: the script as a whole
  std::string what;
};

struct Script {
  std::string app_name, def_dir;
  std::uint32_t space_needed = 0;
  std::string pm_group_file, pm_group_name;
  std::vector<Disk> disks;
  std::vector<Dir> dirs;
  std::vector<FileEntry> files;
  std::vector<ProgramItem> items;
  std::vector<IniEntry> win_ini, system_ini;

  // The entry with that number nearest the end of its table, or nullptr.
  const Dir* dir(std::uint16_t number) const;
  const Disk* disk(std::uint16_t number) const;
  // The file whose destination name matches, ignoring case, or nullptr.
  const FileEntry* file_named(std::string_view destination) const;
};

// Fills `script` from the text and lists every fault; true when there is
// none.
bool parse_script(std::string_view text, Script& script, std::vector<ScriptFault>& faults);

enum class ReadResult { Ok, NotFound, Refused };
ReadResult read_script(const std::string& path, Script& script, std::vector<ScriptFault>& faults);

}  // namespace orv::install

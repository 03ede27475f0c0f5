/*
 * Reads the installation script into a Script, checking each entry before it is stored.
 * read_script loads a bounded amount of the file and hands it to parse_script, which clears the
 * results and lets a Reader go through the text line by line, following the section headers. A bad
 * line adds a fault with its line number and reading goes on, so one pass can report several
 * faults. Directory numbers of files are checked only after the last line, and a single fault
 * makes the whole script refused.
 */
#include "install/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/text.h"

namespace orv::install {
namespace {

enum class Section { None, Application, Disks, Dirs, Files, PmInfo, WinIni, SystemIni, Skipped };

struct SectionName {
  std::string_view name;
  Section section;
};
constexpr SectionName kSections[] = {
    {"[Application]", Section::Application}, {"[Disks]", Section::Disks},   {"[Dirs]", Section::Dirs},
    {"[Files]", Section::Files},             {"[PM Info]", Section::PmInfo}, {"[WIN.INI Info]", Section::WinIni},
    {"[SYSTEM.INI Info]", Section::SystemIni},
};

bool is_separator(char c) { return c == '/' || c == '\\'; }
bool has_separator(std::string_view s) { return s.find_first_of("/\\") != std::string_view::npos; }
bool names_drive(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}
bool has_control_byte(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// At most size - 1 bytes, ending at a whole UTF-8 character.
std::string cut_to(std::string_view s, std::size_t size) {
  if (s.size() < size) return std::string(s);
  // s[n] is the first byte left out; while it continues a character, the cut moves back to that
  // character's start. With size 4, "abé" has 4 bytes, n goes from 3 to 2, and "ab" remains.
  std::size_t n = size - 1;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return std::string(s.substr(0, n));
}

// The fields are views into the line and live no longer than its text. There is at least one
// field, and a comma at the end adds an empty one.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto comma = line.find(',');
    fields.push_back(trim_blanks(line.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

// Fields left off the end of a line read as empty, so the checks treat them like fields left
// blank.
std::string_view field(const std::vector<std::string_view>& fields, std::size_t i) {
  return i < fields.size() ? fields[i] : std::string_view();
}

// Holds references to the caller's script and fault list, which must outlive it. The checking
// methods record their own fault and return false, so callers only have to skip the entry.
class Reader {
 public:
  Reader(Script& script, std::vector<ScriptFault>& faults) : s_(script), faults_(faults) {}

  void run(std::string_view text);

 private:
  void fault(std::string what) { faults_.push_back(ScriptFault{line_, std::move(what)}); }
  // Leading decimal digits; a fault when they exceed `max`.
  bool number(std::string_view text, std::uint64_t max, const char* what, std::uint64_t& value);
  bool number16(std::string_view text, const char* what, std::uint16_t& value);
  // A text that must fit its field whole.
  bool fits(std::string_view text, std::size_t size, const char* what);
  bool file_name(std::string_view name, std::size_t size, const char* what, bool required);
  bool room(std::size_t used, std::size_t capacity, const char* what);
  bool ini_text(const IniEntry& e);
  bool dir_place(std::string_view path, Dir& dir);

  void application(std::string_view key, std::string_view value);
  void line(Section section, std::string_view text);

  Script& s_;
  std::vector<ScriptFault>& faults_;
  // The line being read, counted from 1, which fault() attaches to its report; 0 while no line has
  // been reached.
  int line_ = 0;
  std::vector<int> file_lines_;  // the line of each file entry
};

// Text without a leading digit gives 0 and is no fault, and "12abc" gives 12. The limit is tested
// after each digit, so the value stays far below the range of 64 bits for the limits used here.
bool Reader::number(std::string_view text, std::uint64_t max, const char* what, std::uint64_t& value) {
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > max) {
      fault(std::string(what) + " " + std::string(text) + " is larger than " + std::to_string(max));
      return false;
    }
  }
  return true;
}

// Leaves the caller's value as it was when the number is refused.
bool Reader::number16(std::string_view text, const char* what, std::uint16_t& value) {
  std::uint64_t v = 0;
  if (!number(text, 0xFFFF, what, v)) return false;
  value = static_cast<std::uint16_t>(v);
  return true;
}

// The sizes count one place more than the text may fill: with size 9, 8 bytes pass and 9 are
// refused. Use this where a shortened text would mean something else, and cut_to where it is
// merely shown.
bool Reader::fits(std::string_view text, std::size_t size, const char* what) {
  if (text.size() < size) return true;
  fault(std::string(what) + " \"" + std::string(text) + "\" is longer than " + std::to_string(size - 1) + " characters");
  return false;
}

// An empty name passes when it is not required, and callers then store it as empty. Anything else
// must be a single path component without a drive.
bool Reader::file_name(std::string_view name, std::size_t size, const char* what, bool required) {
  if (name.empty()) {
    if (required) fault(std::string(what) + " is missing");
    return !required;
  }
  if (!fits(name, size, what)) return false;
  if (has_separator(name) || names_drive(name) || name == "." || name == "..") {
    fault(std::string(what) + " \"" + std::string(name) + "\" must be a plain file name");
    return false;
  }
  return true;
}

// To be asked before an entry is added: with capacity 10, the tenth entry passes at used = 9, and
// each one after it is a fault of its own.
bool Reader::room(std::size_t used, std::size_t capacity, const char* what) {
  if (used < capacity) return true;
  fault("more than " + std::to_string(capacity) + " " + what);
  return false;
}

bool Reader::ini_text(const IniEntry& e) {
  if (!fits(e.section, SECTION_SIZE, "the INI section") || !fits(e.key, KEY_SIZE, "the INI key") ||
      !fits(e.value, VALUE_SIZE, "the INI value"))
    return false;
  // Only the first thing wrong is reported. The test for an empty key has to stand before the one
  // that calls front(), which needs at least one character.
  const char* wrong = nullptr;
  if (has_control_byte(e.section) || has_control_byte(e.key) || has_control_byte(e.value))
    wrong = "an INI entry may not hold a control character";
  else if (e.section.find_first_of("[]") != std::string::npos)
    wrong = "an INI section may not hold \"[\" or \"]\"";
  else if (e.key.empty())
    wrong = "the INI key is missing";
  else if (e.key.find('=') != std::string::npos || e.key.front() == '[' || e.key.front() == ';')
    wrong = "an INI key may not hold \"=\" or start with \"[\" or \";\"";
  if (wrong) fault(wrong);
  return wrong == nullptr;
}

// Splits a directory of the script into its base and its parts. On false, dir may be partly filled
// and must not be used.
bool Reader::dir_place(std::string_view path, Dir& dir) {
  if (path.empty()) {
    fault("the directory's path is missing");
    return false;
  }
  std::string_view rest = path;
  // A plain path lies under the install path, so "BIN\DRV" gives the parts BIN and DRV. A path of
  // one character, or one that starts with ".", gets no parts and means the install path itself,
  // whatever follows the ".".
  dir.base = Base::Install;
  if (path.front() == '$' || path.front() == '#') {
    dir.base = path.front() == '$' ? Base::System : Base::Windows;
    // "$\DRV" and "$DRV" both give the system folder with the part DRV, since separators after the
    // mark are skipped; "#" alone is the windows folder itself.
    rest.remove_prefix(1);
    while (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
  } else if (path.size() == 1 || path.front() == '.') {
    rest = {};  // the install path itself
  }
  const char* wrong = nullptr;
  // Tested on rest as well, so that a drive behind a mark, as in "$C:\X", is found.
  if (names_drive(rest) || names_drive(path)) wrong = "names a drive";
  else if (!rest.empty() && is_separator(rest.front())) wrong = "is absolute";
  dir.parts.clear();
  // ".." is refused wherever it stands, also in the paths that mean the
  // install path itself.
  for (std::string_view p = path; !wrong && !p.empty();) {
    const auto sep = p.find_first_of("/\\");
    if (p.substr(0, sep) == "..") wrong = "climbs out with \"..\"";
    p = sep == std::string_view::npos ? std::string_view() : p.substr(sep + 1);
  }
  // With the mark still on, the loop above sees "#.." as an ordinary part, so the parts are
  // checked again without it. Empty parts and "." are left out: "A\\.\B" gives A and B.
  for (std::string_view p = rest; !wrong && !p.empty();) {
    const auto sep = p.find_first_of("/\\");
    const std::string_view part = p.substr(0, sep);
    if (part == "..") wrong = "climbs out with \"..\"";  // "#..", "$..\X"
    else if (!part.empty() && part != ".") dir.parts.emplace_back(part);
    p = sep == std::string_view::npos ? std::string_view() : p.substr(sep + 1);
  }
  if (wrong) fault("the directory \"" + std::string(path) + "\" " + wrong);
  return wrong == nullptr;
}

// Keys not listed here are ignored without a fault, and a key given twice keeps the later value
// that passes.
void Reader::application(std::string_view key, std::string_view value) {
  if (same_name(key, "AppName")) {
    s_.app_name = cut_to(value, APP_NAME_SIZE);
  } else if (same_name(key, "DefDir")) {
    if (fits(value, DEF_DIR_SIZE, "DefDir")) s_.def_dir = value;
  } else if (same_name(key, "SpaceNeeded")) {
    std::uint64_t k = 0;
    if (number(value, 0xFFFFFFFFu, "SpaceNeeded", k)) s_.space_needed = static_cast<std::uint32_t>(k);
  } else if (same_name(key, "DefPMGroup")) {
    // "MAIN.GRP, My Tools" gives the file MAIN.GRP and the name "My Tools". Without a comma the
    // whole value is the name and the file stays empty.
    const auto comma = value.find(',');
    const std::string_view file = comma == std::string_view::npos ? std::string_view() : trim_blanks(value.substr(0, comma));
    const std::string_view name = comma == std::string_view::npos ? value : trim_blanks(value.substr(comma + 1));
    if (file_name(file, GROUP_FILE_SIZE, "the group file", false)) s_.pm_group_file = file;
    s_.pm_group_name = cut_to(name, GROUP_NAME_SIZE);
  }
}

// Reads one trimmed line of a known section. The checks are chained with &&, so a line adds at
// most one fault here, and its entry is stored only when all of them pass.
void Reader::line(Section section, std::string_view text) {
  if (section == Section::Application || section == Section::Disks || section == Section::Dirs) {
    // Only the first "=" separates, so the value may hold more of them; without one the whole text
    // is the key and the value is empty.
    const auto eq = text.find('=');
    const std::string_view key = trim_blanks(text.substr(0, eq));
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : trim_blanks(text.substr(eq + 1));
    if (section == Section::Application) {
      application(key, value);
    } else if (section == Section::Disks) {
      Disk d;
      if (room(s_.disks.size(), MAX_DISKS, "disks") && number16(key, "the disk number", d.number)) {
        d.label = cut_to(value, LABEL_SIZE);
        s_.disks.push_back(std::move(d));
      }
    } else {
      Dir d;
      if (room(s_.dirs.size(), MAX_DIRS, "directories") && number16(key, "the directory number", d.number) &&
          fits(value, DIR_PATH_SIZE, "the directory") && dir_place(value, d)) {
        // The text as written is kept beside the parts that dir_place took from it.
        d.path = value;
        s_.dirs.push_back(std::move(d));
      }
    }
    return;
  }
  const std::vector<std::string_view> f = split_fields(text);
  if (section == Section::Files) {
    FileEntry e;
    // The order is source, destination, directory number, disk number. A number left out reads as
    // 0, and whether that directory exists is settled at the end of run.
    if (room(s_.files.size(), MAX_FILES, "files") && file_name(field(f, 0), SOURCE_SIZE, "the source name", true) &&
        file_name(field(f, 1), DEST_SIZE, "the destination name", true) &&
        number16(field(f, 2), "the directory number", e.dir) && number16(field(f, 3), "the disk number", e.disk)) {
      e.source = field(f, 0);
      e.destination = field(f, 1);
      s_.files.push_back(std::move(e));
      // Has to grow together with files, because run looks up an entry's line by the same index.
      file_lines_.push_back(line_);
    }
  } else if (section == Section::PmInfo) {
    ProgramItem item;
    // The order is program, description, icon file, icon index; only the program is required.
    if (room(s_.items.size(), MAX_ITEMS, "program items") &&
        file_name(field(f, 0), PROGRAM_SIZE, "the program", true) &&
        file_name(field(f, 2), ICON_SIZE, "the icon file", false) &&
        number16(field(f, 3), "the icon index", item.icon_index)) {
      item.program = field(f, 0);
      item.description = cut_to(field(f, 1), DESCRIPTION_SIZE);
      item.icon = field(f, 2);
      s_.items.push_back(std::move(item));
    }
  } else if (section == Section::WinIni || section == Section::SystemIni) {
    std::vector<IniEntry>& table = section == Section::WinIni ? s_.win_ini : s_.system_ini;
    IniEntry e{std::string(field(f, 0)), std::string(field(f, 1)), std::string(field(f, 2))};
    if (room(table.size(), MAX_INI, section == Section::WinIni ? "WIN.INI entries" : "SYSTEM.INI entries") && ini_text(e))
      table.push_back(std::move(e));
  }
}

void Reader::run(std::string_view text) {
  if (text.size() > SCRIPT_SIZE) {
    fault("the script is longer than " + std::to_string(SCRIPT_SIZE) + " bytes");
    return;
  }
  // A UTF-8 byte order mark would otherwise stick to the first line and keep a header there from
  // being recognised.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Section section = Section::None;
  while (!text.empty()) {
    // Blank lines and comments count too, so that faults give the line an editor shows. "\r\n" is
    // taken as one line end, and a lone "\r" or "\n" is one as well.
    ++line_;
    const auto stop = text.find_first_of("\r\n");
    const std::string_view raw = text.substr(0, stop);
    if (stop == std::string_view::npos) text = {};
    else text.remove_prefix(stop + (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1));

    const std::string_view t = trim_blanks(raw);
    if (t.empty() || t.front() == ';') continue;
    if (t.front() == '[') {
      // Nothing after [End] is read, but the check of the directory numbers below still runs.
      if (same_name(t, "[End]")) break;
      // Set before the search, so that lines under an unknown header are passed over instead of
      // being added to the section before it.
      section = Section::Skipped;
      for (const SectionName& s : kSections)
        if (same_name(t, s.name)) section = s.section;
      continue;
    }
    if (section == Section::None || section == Section::Skipped) continue;
    // A line is read in full or not at all.
    if (raw.substr(0, raw.find_last_not_of(" \t") + 1).size() > LINE_LENGTH) {
      // Blanks at the start of the line count towards its length, those at the end do not.
      fault("the line is longer than " + std::to_string(LINE_LENGTH) + " characters");
      continue;
    }
    line(section, t);
  }
  // Files may name directories that [Dirs] lists further down.
  for (std::size_t i = 0; i < s_.files.size(); ++i) {
    if (s_.dir(s_.files[i].dir)) continue;
    // Sets the line back to the file's own entry, so fault() names that line and not the last one
    // read. A directory refused above is missing here too, and each file that names it adds a
    // fault.
    line_ = file_lines_[i];
    fault("the directory number " + std::to_string(s_.files[i].dir) + " is not in [Dirs]");
  }
}

}  // namespace

// Searches from the end, so of several directories with one number the last listed counts. The
// pointer leads into dirs and is lost when that list changes.
const Dir* Script::dir(std::uint16_t number) const {
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it)
    if (it->number == number) return &*it;
  return nullptr;
}

// As with directories, the last disk listed under a number counts.
const Disk* Script::disk(std::uint16_t number) const {
  for (auto it = disks.rbegin(); it != disks.rend(); ++it)
    if (it->number == number) return &*it;
  return nullptr;
}

// Searches from the front: of several files with this destination, the first listed is returned.
const FileEntry* Script::file_named(std::string_view destination) const {
  for (const FileEntry& f : files)
    if (same_name(f.destination, destination)) return &f;
  return nullptr;
}

// Both results are emptied first, so nothing of an earlier script remains. On false, script still
// holds the entries that passed.
bool parse_script(std::string_view text, Script& script, std::vector<ScriptFault>& faults) {
  script = Script{};
  faults.clear();
  // The text ends at its first zero byte, and the length limit in run applies only to what stands
  // before it.
  text = text.substr(0, text.find('\0'));
  Reader(script, faults).run(text);
  return faults.empty();
}

ReadResult read_script(const std::string& path, Script& script, std::vector<ScriptFault>& faults) {
  script = Script{};
  faults.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::NotFound;
    faults.push_back(ScriptFault{0, std::strerror(errno)});
    return ReadResult::Refused;
  }
  // One byte more than a script may hold tells a script that is too long.
  std::string text(SCRIPT_SIZE + 1, '\0');
  std::size_t got = 0;
  // One read may return less than was asked for, so this goes on until the file ends or the buffer
  // is full. An interrupted read is repeated from the same place.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      faults.push_back(ScriptFault{0, std::strerror(errno)});
      ::close(fd);
      return ReadResult::Refused;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Cuts off the unread rest of the buffer, so the length checked in run is that of the bytes
  // read.
  text.resize(got);
  return parse_script(text, script, faults) ? ReadResult::Ok : ReadResult::Refused;
}

}  // namespace orv::install

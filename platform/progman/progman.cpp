/*
 * Carries out bracketed text commands that create a menu group and put program entries into it, as
 * freedesktop menu and desktop files. Conversation::execute() parses the whole text, then runs the
 * commands in order up to the first refusal. create_group() has to succeed before add_item(),
 * which uses the group id it leaves in group_. That id ties the files together: the menu includes
 * the category "X-" plus the id, each item names that category, and a marker line lets a later
 * install find the old items.
 */
#include "platform/progman/progman.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/atomicfile/atomicfile.h"
#include "platform/text.h"

namespace orv::progman {
namespace {

constexpr std::string_view kPrefix = "install-";
// add_item() writes this key with the group id and remove_items() compares the whole line, so the
// two must stay identical.
constexpr std::string_view kGroupKey = "X-Install-Group=";

std::string env_folder(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // Only an absolute path counts; an unset, empty or relative value gives the fallback.
  return v && v[0] == '/' ? std::string(v) : fallback;
}

// ---- command texts ------------------------------------------------------------------
struct Command {
  std::string name;
  std::vector<std::string> fields;
};

// On failure `out` may already hold the commands before the bad one, so the caller must not use it
// then.
bool parse(std::string_view t, std::vector<Command>& out, std::string& error) {
  std::size_t i = 0;
  const auto fail = [&error](const char* why) {
    error = why;
    return false;
  };
  auto skip_blanks = [&] {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
  };
  for (skip_blanks(); i < t.size(); skip_blanks()) {
    if (t[i] != '[') return fail("a command must start with \"[\"");
    const auto open = t.find('(', ++i);
    if (open == std::string_view::npos) return fail("a command needs \"(\"");
    // Everything from the "[" to the first "(" is the name, less the blanks around it.
    Command c{std::string(trim_blanks(t.substr(i, open - i))), {}};
    i = open + 1;
    // Each pass reads one field and must end on "," or ")". Empty parentheses therefore still give
    // one field, an empty one, and a comma just before the ")" adds another.
    for (;;) {
      std::string field;
      skip_blanks();
      if (i < t.size() && t[i] == '"') {
        for (++i;; ++i) {
          if (i >= t.size()) return fail("a quoted field does not end");
          // A doubled quote stands for one quote inside the field: "say ""hi""" reads as say "hi".
          // A single one ends the field.
          if (t[i] == '"') {
            if (i + 1 < t.size() && t[i + 1] == '"') {
              field += '"';
              ++i;
              continue;
            }
            ++i;
            break;
          }
          field += t[i];
        }
        skip_blanks();
      } else {
        // An unquoted field stops at the first comma or parenthesis and loses its outer blanks; a
        // value that needs any of these has to be quoted.
        const auto stop = t.find_first_of(",)", i);
        if (stop == std::string_view::npos) return fail("a command needs \")\"");
        field = std::string(trim_blanks(t.substr(i, stop - i)));
        i = stop;
      }
      c.fields.push_back(std::move(field));
      if (i < t.size() && t[i] == ',') {
        ++i;
        continue;
      }
      if (i < t.size() && t[i] == ')') break;
      return fail("fields are separated by \",\" and end at \")\"");
    }
    // The "]" must follow the ")" directly; a blank between them is refused.
    if (++i >= t.size() || t[i] != ']') return fail("a command must end with \")]\"");
    ++i;
    out.push_back(std::move(c));
  }
  return true;
}

// ---- what the desktop files may hold --------------------------------------------------
bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length of the sequence: 0xC3 shifted right by 5 is
    // 6, so two bytes. A continuation byte in first place gives 0 and fails.
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // The length is tested first so that the loop below cannot read past the end of the text.
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    i += n;
  }
  return true;
}

// Text the desktop files can carry: UTF-8 without control bytes other
// than tab.
bool printable(std::string_view s) {
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // Line feeds are refused here too, so a name or path that passes cannot start another line,
    // and with it another key, in a desktop file.
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return valid_utf8(s);
}

// A value of type string in a desktop entry.
std::string entry_string(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  // Readers of desktop files skip blanks after the "=", so a leading space would be lost. Escaping
  // the first is enough, as those after it no longer lead.
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

// One argument of an Exec line, quoted, before the string escapes.
std::string exec_argument(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    // These four characters stay special inside the quotes of an Exec line. add_item() then passes
    // the result through entry_string(), which doubles each backslash: "$" becomes "\$" here and
    // "\\$" in the file.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // A single "%" would start a field code such as %f; doubled, it stands for itself.
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

std::string xml_text(std::string_view s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// Lower-case letters and digits, "-" for each run of anything else.
std::string slug(std::string_view s) {
  // "My  App (2)!" gives "my-app-2". Text without any ASCII letter or digit gives an empty string,
  // so callers supply a word of their own.
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) && c < 0x80) out += static_cast<char>(std::tolower(c));
    else if (!out.empty() && out.back() != '-') out += '-';
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

std::string stem(std::string_view name) {
  const auto slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const auto dot = name.rfind('.');
  // Only the last extension goes: "/opt/app.tar.gz" gives "app.tar". A name whose only dot comes
  // first, such as ".profile", stays whole.
  return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

Ack refuse(std::string reason) { return Ack{false, std::move(reason)}; }

Ack write_file(const std::string& dir, const std::string& name, const std::string& content) {
  if (!make_directories(dir)) return refuse(dir + ": " + std::strerror(errno));
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return refuse(dir + ": " + std::strerror(errno));
  AtomicFile file;
  // Keeps the failing step's error number, which the close of the directory could otherwise
  // overwrite.
  int e = 0;
  if (!file.create(dir_fd, name)) e = file.error();
  else if (!write_all(file.fd(), content.data(), content.size())) e = errno;
  else if (!file.commit(AtomicFile::Finish{new_file_mode(), nullptr, true})) e = file.error();
  ::close(dir_fd);
  if (e != 0) return refuse(dir + "/" + name + ": " + std::strerror(e));
  return Ack{true, {}};
}

// Removes the items an earlier install wrote into the group.
void remove_items(const std::string& applications, const std::string& group) {
  DIR* d = ::opendir(applications.c_str());
  if (!d) return;
  // The file name alone does not settle the owner: "install-a-" also begins the items of a group
  // "install-a-b". Only the marker line tells them apart.
  const std::string marker = std::string(kGroupKey) + group;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind(group + "-", 0) != 0 || !ends_with_name(name, ".desktop")) continue;
    const std::string path = applications + "/" + name;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
      if (line == marker) {
        ::unlink(path.c_str());
        break;
      }
  }
  ::closedir(d);
}

}  // namespace

std::string home_folder() {
  // An empty HOME counts as unset; the user database comes next, and the root folder is the last
  // resort.
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}
std::string data_home() { return env_folder("XDG_DATA_HOME", home_folder() + "/.local/share"); }
std::string config_home() { return env_folder("XDG_CONFIG_HOME", home_folder() + "/.config"); }

Places default_places() {
  return Places{data_home() + "/applications", data_home() + "/desktop-directories",
                config_home() + "/menus/applications-merged"};
}

Ack Conversation::execute(std::string_view commands) {
  std::vector<Command> parsed;
  std::string error;
  // Nothing runs until the whole text has parsed, so a syntax error in the last command leaves the
  // files untouched.
  if (!parse(commands, parsed, error)) return refuse(error);
  if (parsed.empty()) return refuse("no command");
  for (const Command& c : parsed) {
    // A field left out reads as an empty string, which the two commands take as not given.
    const auto field = [&c](std::size_t i) { return i < c.fields.size() ? c.fields[i] : std::string(); };
    Ack ack;
    if (same_name(c.name, "CreateGroup") && c.fields.size() <= 2) ack = create_group(field(0), field(1));
    else if (same_name(c.name, "AddItem") && c.fields.size() <= 4) ack = add_item(field(0), field(1), field(2));
    else ack = refuse("unknown command " + c.name + " with " + std::to_string(c.fields.size()) + " fields");
    // The commands before the refused one keep their effect; nothing is rolled back.
    if (!ack.positive) return ack;
  }
  return Ack{true, {}};
}

Ack Conversation::create_group(const std::string& name, const std::string& group_file) {
  if (name.empty()) return refuse("the group has no name");
  if (!printable(name)) return refuse("the group's name is not printable text");
  // The group file's name is preferred to the title: "GAMES.GRP" gives "install-games" whatever
  // the title says. The same id on the next install is what makes it replace this group.
  std::string id = slug(group_file.empty() ? name : stem(group_file));
  if (id.empty()) id = "group";
  id = std::string(kPrefix) + id;

  // Done before the new items are written, so programs that the new install no longer lists leave
  // the menu.
  remove_items(places_.applications, id);
  const std::string directory = "[Desktop Entry]\nType=Directory\nName=" + entry_string(name) + "\nIcon=folder\n";
  Ack ack = write_file(places_.directories, id + ".directory", directory);
  if (!ack.positive) return ack;
  const std::string menu =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"https://specifications.freedesktop.org/menu/menu-1.0.dtd\">\n"
      "<Menu>\n"
      "  <Name>Applications</Name>\n"
      "  <Menu>\n"
      "    <Name>" + xml_text(name) + "</Name>\n"
      "    <Directory>" + id + ".directory</Directory>\n"
      "    <Include>\n"
      "      <Category>X-" + id + "</Category>\n"
      "    </Include>\n"
      "  </Menu>\n"
      "</Menu>\n";
  ack = write_file(places_.menus, id + ".menu", menu);
  if (!ack.positive) return ack;
  // Set only once both files are written; after a refusal the group opened before, if any, is
  // still the open one.
  group_ = id;
  // The old items are gone, so the numbering of equal names starts afresh.
  item_ids_.clear();
  return ack;
}

Ack Conversation::add_item(const std::string& program, const std::string& description, const std::string& icon) {
  if (group_.empty()) return refuse("no group is open");
  if (program.empty() || program.front() != '/') return refuse("the program needs its full path");
  const std::string name = description.empty() ? stem(program) : description;
  for (const std::string* text : {&program, &name, &icon})
    if (!printable(*text)) return refuse("\"" + *text + "\" is not printable text");

  // The group id and "-" in front are what remove_items() looks for in file names.
  std::string base = group_ + "-" + (slug(stem(program)).empty() ? std::string("item") : slug(stem(program)));
  std::string id = base;
  // In "install-games", /a/run.sh becomes "install-games-run" and /b/run.sh "install-games-run-2",
  // so the second does not overwrite the first.
  for (int n = 2; item_ids_.count(id); ++n) id = base + "-" + std::to_string(n);

  struct stat st;
  // Only a regular file that this user may execute is started directly. Anything else, such as a
  // document or a folder, goes to xdg-open, which picks the program for it.
  const bool runs = ::stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(program.c_str(), X_OK) == 0;
  const std::string exec = runs ? exec_argument(program) : "xdg-open " + exec_argument(program);
  std::ostringstream entry;
  entry << "[Desktop Entry]\nType=Application\nVersion=1.4\nName=" << entry_string(name)
        << "\nExec=" << entry_string(exec) << "\nPath=" << entry_string(directory_of(program)) << "\n";
  const bool image = ends_with_name(icon, ".png") || ends_with_name(icon, ".svg") ||
                     ends_with_name(icon, ".svgz") || ends_with_name(icon, ".xpm");
  // An icon that is not an absolute path to one of these image types is left out, and the item is
  // still written.
  if (image && !icon.empty() && icon.front() == '/') entry << "Icon=" << entry_string(icon) << "\n";
  entry << "Terminal=false\nCategories=X-" << group_ << ";\n" << kGroupKey << group_ << "\n";
  Ack ack = write_file(places_.applications, id + ".desktop", entry.str());
  // Recorded only after the file is written, so a failed attempt does not use up the name.
  if (ack.positive) item_ids_.insert(id);
  return ack;
}

}  // namespace orv::progman

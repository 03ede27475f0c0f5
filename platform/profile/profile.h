// Writing entries into a profile (INI) file such as WIN.INI.
//
// A profile is lines of text: "[section]" headers, "key=value" entries
// below them, comments starting with ";" and blank lines. Section and key
// names match without regard to case (ASCII); the first section of a name
// is the one used. Setting an entry replaces the value of an existing key
// in place (the key keeps its spelling and everything up to its "="), puts
// a new key after the last non-blank line of its section, and appends a
// missing section at the end, after a blank line. Every other line, and
// the bytes that end each line (CR LF, LF or CR), stay as they were; new
// lines end the way the file's first line does (LF in a new file).
//
// A Profile is read once, changed in memory and saved in one piece: the
// new file is written beside the old one, flushed and renamed over it
// (platform/atomicfile), keeping its permission bits. A profile that is a
// symbolic link is saved to the file the link names. A missing file, and
// its directory, are created on save.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::profile {

class Profile {
 public:
  // False, with the path and the system's reason, when the file cannot be
  // read (a missing one is an empty profile).
  bool load(const std::string& path, std::string& error);
  void set(std::string_view section, std::string_view key, std::string_view value);
  bool save(std::string& error) const;

  std::string text() const;  // the lines as they will be saved

 private:
  struct Line {
    std::string text;
    std::string end;  // "\r\n", "\n", "\r", or "" for a last line without one
  };
  std::string path_;
  std::vector<Line> lines_;
  std::string style_ = "\n";
  void insert(std::size_t at, std::string text);
};

}  // namespace orv::profile

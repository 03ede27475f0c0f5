/*
 * Holds a text file as a list of lines, each with the exact bytes that ended it, so that joining
 * them gives the file back unchanged except where set() edited it. load() splits the file and
 * remembers its path, set() edits the list in memory, and save() writes the joined text to that
 * path. load() therefore has to come before save().
 */
#include "platform/profile/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/atomicfile/atomicfile.h"
#include "platform/text.h"

namespace orv::profile {
namespace {

// The name of a section header line, if it is one.
std::optional<std::string_view> section_of(std::string_view line) {
  const std::string_view t = trim_blanks(line);
  if (t.empty() || t.front() != '[') return std::nullopt;
  const auto close = t.find(']');
  // Text after the "]" is ignored, and without a "]" the name runs to the end of the line: "[ a ]
  // x" gives "a" and "[fonts" gives "fonts".
  return trim_blanks(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

// The key of an entry line, if it is one.
std::optional<std::string_view> key_of(std::string_view line) {
  const std::string_view t = trim_blanks(line);
  if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
  // The first "=" ends the key, so "a=b=c" has the key "a"; set() cuts at the same place.
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return trim_blanks(line.substr(0, eq));
}

}  // namespace

bool Profile::load(const std::string& path, std::string& error) {
  path_ = path;
  lines_.clear();
  style_ = "\n";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // path_ is already set and the list is empty, so set() and save() can go on to create the
    // file.
    if (errno == ENOENT) return true;
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal can interrupt the read before any byte arrives; that is no error, so it is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  bool style_known = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const auto stop = bytes.find_first_of("\r\n", start);
    Line line;
    if (stop == std::string::npos) {
      line.text = bytes.substr(start);
      start = bytes.size();
    } else {
      // CR directly followed by LF is one ending of two bytes, otherwise each stands alone:
      // "a\r\nb\rc" gives three lines, the last with an empty ending.
      const std::size_t width = bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n' ? 2 : 1;
      line.text = bytes.substr(start, stop - start);
      line.end = bytes.substr(stop, width);
      start = stop + width;
      if (!style_known) style_ = line.end;
      style_known = true;
    }
    lines_.push_back(std::move(line));
  }
  return true;
}

void Profile::insert(std::size_t at, std::string text) {
  // The line before the new one may have ended the file without an ending.
  if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = style_;
  // `at` may equal the number of lines, which appends. The new line always gets an ending, even
  // when the file's last line had none.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), style_});
}

void Profile::set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string entry = std::string(key) + "=" + std::string(value);
  std::size_t i = 0;
  while (i < lines_.size() && !(section_of(lines_[i].text) && same_name(*section_of(lines_[i].text), section))) ++i;
  if (i == lines_.size()) {
    // An empty file starts with the header itself, and one that already ends in a blank line gets
    // no second one. "a=1" without an ending becomes "a=1", a blank line, the header and the
    // entry.
    if (!lines_.empty() && !trim_blanks(lines_.back().text).empty()) insert(lines_.size(), "");
    insert(lines_.size(), "[" + std::string(section) + "]");
    insert(lines_.size(), entry);
    return;
  }
  // Starting at the header puts the first entry of an empty section right below it. With the
  // header at 0, a key at 1 and a blank line at 2, the new entry goes in at 2, ahead of the blank.
  std::size_t last = i;  // the last non-blank line of the section
  for (std::size_t j = i + 1; j < lines_.size() && !section_of(lines_[j].text); ++j) {
    std::string& text = lines_[j].text;
    if (const auto k = key_of(text); k && same_name(*k, key)) {
      // Blanks after the "=" go with the old value: "Key = old" becomes "Key =new". Returning here
      // leaves later duplicates of the key alone.
      text = text.substr(0, text.find('=') + 1) + std::string(value);
      return;
    }
    if (!trim_blanks(text).empty()) last = j;
  }
  insert(last + 1, entry);
}

std::string Profile::text() const {
  std::string out;
  for (const Line& l : lines_) out += l.text + l.end;
  return out;
}

bool Profile::save(std::string& error) const {
  std::string target = path_;
  struct stat st;
  // The commit renames over the target's name, so using the link's own path would replace the link
  // with a plain file.
  if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* resolved = ::realpath(path_.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  const std::string dir = directory_of(target);
  if (!make_directories(dir)) {
    error = dir + ": " + std::strerror(errno);
    return false;
  }
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? st.st_mode : new_file_mode();
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    error = dir + ": " + std::strerror(errno);
    return false;
  }
  AtomicFile file;
  const std::string bytes = text();
  // Holds the error number from the step that failed, because closing the directory below may
  // change errno before the message is built.
  int e = 0;
  if (!file.create(dir_fd, target.substr(target.rfind('/') + 1))) e = file.error();
  else if (!write_all(file.fd(), bytes.data(), bytes.size())) e = errno;
  else if (!file.commit(AtomicFile::Finish{mode, nullptr, true})) e = file.error();
  ::close(dir_fd);
  if (e != 0) error = target + ": " + std::strerror(e);
  return e == 0;
}

}  // namespace orv::profile

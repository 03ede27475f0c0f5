/*
 * Reads and writes single settings in a text file of "key = value" lines. Both directions load the
 * whole file and parse its lines with the same helper, so the line a read finds is the line a
 * write replaces. Nothing is cached: a read goes back to the disk, and a write changes one line in
 * memory and saves all of them.
 */
#include "shell/settings.h"

#include <fstream>
#include <vector>

#include "files/configdir.h"
#include "files/safesave.h"
#include "files/takefile.h"

namespace orv {
namespace {

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// The key a line sets and its value; nothing for blank and comment lines.
std::optional<std::pair<std::string, std::string>> setting_of(std::string line) {
  // The comment is cut before "=" is sought: "autosave = 1  # minutes" yields "autosave" and "1",
  // and "# a = b" yields nothing. A value therefore cannot hold a "#".
  if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
  const auto eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return std::pair{trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1))};
}

std::vector<std::string> lines_of_settings() {
  std::vector<std::string> lines;
  std::ifstream in(settings_path());
  // A file that cannot be opened gives no lines, the same as an empty one.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// One home for the program's settings, its setups and databases and the
// driver's configuration.
std::string settings_home() { return user_config_dir(); }

std::string settings_path() { return settings_home() + "/orvanta.conf"; }

std::optional<std::string> read_setting(const std::string& key) {
  for (const std::string& line : lines_of_settings())
    if (const auto setting = setting_of(line); setting && setting->first == key) return setting->second;
  return std::nullopt;
}

bool write_setting(const std::string& key, const std::string& value) {
  std::vector<std::string> lines = lines_of_settings();
  const std::string line = key + " = " + value;
  bool replaced = false;
  for (std::string& l : lines) {
    const auto setting = setting_of(l);
    // Only the first line with the key changes, the one read_setting returns; later duplicates
    // stay.
    if (setting && setting->first == key && !replaced) {
      l = line;
      replaced = true;
    }
  }
  if (!replaced) lines.push_back(line);
  const std::string path = settings_path();
  make_private_directories(settings_home());
  return report_save_outcome(save_file_safely(path,
                                              [&](ByteSink& out) {
                                                // getline dropped the line ends, so they are put
                                                // back here; a failed write stops the loop and
                                                // reports false.
                                                for (const std::string& l : lines)
                                                  if (!out.write(l.data(), l.size()) || !out.write("\n", 1))
                                                    return false;
                                                return true;
                                              }),
                             path);
}

}  // namespace orv

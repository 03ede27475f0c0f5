// The program's own settings, kept apart from songs and from the port
// driver's configuration: one text file, "orvanta.conf", in the settings
// home beside the driver's "portdrv.conf" ($XDG_CONFIG_HOME/orvanta, or
// ~/.config/orvanta). One setting a line, "key = value"; "#" starts a
// comment:
//
//   autosave = 1      # minutes between recovery copies; 0 is off
//
// A missing file or key gives the setting's default. Writing a setting
// rewrites only its own line (or adds one), safely, so comments, other
// settings and lines this version does not know stay as they were.
#pragma once

#include <optional>
#include <string>

namespace orv {

std::string settings_home();
std::string settings_path();

std::optional<std::string> read_setting(const std::string& key);
// False, after saying why, when the file could not be written.
bool write_setting(const std::string& key, const std::string& value);

}  // namespace orv

// Where the program's own files live: the setup files, "orvanta.cfg" among
// them, and the instrument databases.
//
// The program keeps them in "its directory". On Linux that is the user's
// configuration directory, $XDG_CONFIG_HOME/orvanta (or ~/.config/orvanta),
// beside the port driver's configuration: every file the program writes
// there goes to that directory, created when missing. A file is read from
// there and, when the user has none of that name, from the directory the
// build lays out beside the program (program_files_dir), which holds the
// files that come with the program.
//
// Names given for these files are taken without any directory: "x/y.cfg"
// and "/etc/y.cfg" both mean "y.cfg" of the program's directory.
#pragma once

#include <string>

namespace orv {

// $XDG_CONFIG_HOME/orvanta, or $HOME/.config/orvanta.
std::string user_config_dir();

// The directory of the files that come with the program; empty when there
// is none (orvanta-tool, tests). The program sets it at start-up.
extern std::string program_files_dir;

// The file's own name: the text after the last "/".
std::string own_name(const std::string& name);

// The path a file of the program's own is read from: the user's when it
// exists, else the program's when that exists, else the user's.
std::string config_path_to_read(const std::string& name);
// The path it is written to, in the user's directory.
std::string config_path_to_write(const std::string& name);
// Makes the user's directory when it is missing, private to the user: 0,
// or the errno of a directory that cannot be made.
int make_user_config_dir();

}  // namespace orv

// Where the installer reads and writes on Linux.
//
// The script's paths take "\" or "/" and may name a drive ("C:"); the drive
// is dropped and the proposed destination goes under the home folder
// ("C:\TESTSEQ" is proposed as "~/TESTSEQ"). The windows folder, which
// holds WIN.INI and SYSTEM.INI and is what "#" paths name, is
// $XDG_CONFIG_HOME/install; its "SYSTEM" folder is what "$" paths name.
#pragma once

#include <string>
#include <string_view>

#include "install/script.h"

namespace orv::install {

// The folder of the windows folder that "$" paths name.
inline constexpr const char* SYSTEM_FOLDER = "SYSTEM";

struct Paths {
  std::string source_dir;    // the distribution files, ending with "/"
  std::string install_path;  // the chosen destination, absolute
  std::string windows_dir;
  std::string system_dir;
};

// The windows and system folders of this user, with `source_dir`.
Paths user_paths(std::string source_dir);

// DefDir as the destination dialog proposes it.
std::string proposed_directory(std::string_view def_dir);
// A typed path made absolute: "~" is the home folder, a relative path
// starts at the current folder, and "." and ".." are resolved in the text.
// Empty for an empty text.
std::string full_path(std::string_view typed);
// The same ending with "/", as source_dir is kept.
std::string folder_path(std::string_view typed);

// The folder a base stands for, and a directory of the script in full.
std::string base_folder(const Paths& paths, Base base);
std::string dir_path(const Paths& paths, const Dir& dir);
// A path and a name joined by one "/".
std::string joined(std::string_view folder, std::string_view name);

// The name under which the distribution holds a compressed file: the last
// character replaced by "_", or "_" appended to a name that ends in ".".
std::string compressed_name(std::string_view source);

}  // namespace orv::install

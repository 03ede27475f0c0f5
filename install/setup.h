// The installation from start to end, after the script is read: the
// destination, the free space, the directory tree, the copy, the program
// group, the INI entries and the read-me offer.
//
// The destination question repeats until a destination has room and its
// directory tree is made; a failed or cancelled tree leads back to it.
// Every file is then copied in table order (copy_files); a failed or
// cancelled copy ends the installation with message 1006 and nothing
// further. After a copy the program group is created (1009, or 1010 when
// the group service refuses), the INI entries are written and the read-me
// file is offered.
//
// Directories are reached from their base one folder at a time without
// following a link, so nothing lands outside the base's tree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "install/host.h"
#include "install/paths.h"
#include "install/script.h"
#include "platform/progman/progman.h"

namespace orv::install {

struct Installer {
  Script script;
  Paths paths;
  progman::Places places;
  Host* host = nullptr;
};

enum class Outcome { Installed, InstalledWithoutGroup, NotInstalled, Quit };
Outcome run_install(Installer& in);

// The steps, for the tests.
// Free kilobytes for an unprivileged user on the file system that holds
// the path, or would hold it (its nearest existing folder).
std::uint64_t free_kilobytes(const std::string& path);
bool create_tree(Installer& in);
bool copy_files(Installer& in);
bool register_group(Installer& in);
bool write_ini_entries(Installer& in);

// A field of a group service command: double-quoted, with '"' doubled,
// when it holds "," "(" ")" "[" "]" or '"'.
std::string command_field(std::string_view text);

}  // namespace orv::install

// The program-group service: program groups and their items as the Linux
// desktop's application menu shows them (the freedesktop menu and desktop
// entry formats).
//
// A client opens a Conversation and sends it command texts; each text is
// answered with a positive or a negative acknowledgement. A text holds one
// or more commands "[Name(field,field,...)]"; a field that holds "," "("
// ")" "[" "]" or '"' is written in double quotes, with a '"' inside doubled.
// Two commands are known:
//
//   [CreateGroup(name[,group file])]
//     Makes the group current and writes its menu: a directory entry
//     $XDG_DATA_HOME/desktop-directories/install-ID.directory (Name the
//     group's name) and a menu $XDG_CONFIG_HOME/menus/applications-merged/
//     install-ID.menu with a submenu named after the group that holds every
//     entry of the category X-install-ID. ID comes from the group file's
//     name without its extension, else from the group's name (lower-case
//     letters and digits, "-" for the rest). The items an earlier
//     CreateGroup of the same group left are removed, so a new install
//     replaces them.
//   [AddItem(program,description[,icon path[,icon index]])]
//     Writes $XDG_DATA_HOME/applications/install-ID-PROGRAM.desktop into
//     the current group: Name the description, Exec the program's full
//     path quoted as the desktop entry format requires, or "xdg-open" and
//     the path for a file that is not an executable program, Path its
//     directory, Icon the icon path when it names an image (.png, .svg,
//     .svgz, .xpm). The icon index is not used.
//
// Every file is written whole beside its place and renamed into it. A
// command that cannot be carried out (a folder that cannot be written, an
// unknown command, no current group, a text that does not parse) is
// answered negatively with the reason, and the commands after it in the
// same text are not carried out.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace orv::progman {

// Where the menu files go.
struct Places {
  std::string applications;  // $XDG_DATA_HOME/applications
  std::string directories;   // $XDG_DATA_HOME/desktop-directories
  std::string menus;         // $XDG_CONFIG_HOME/menus/applications-merged
};
// From XDG_DATA_HOME and XDG_CONFIG_HOME, or their defaults under the home
// folder (~/.local/share, ~/.config) when unset or not absolute.
Places default_places();
std::string data_home();
std::string config_home();
std::string home_folder();

struct Ack {
  bool positive = false;
  std::string reason;  // for a negative answer
};

class Conversation {
 public:
  explicit Conversation(Places places) : places_(std::move(places)) {}
  Ack execute(std::string_view commands);

 private:
  Ack create_group(const std::string& name, const std::string& group_file);
  Ack add_item(const std::string& program, const std::string& description, const std::string& icon);
  Places places_;
  std::string group_;               // the current group's ID; empty: none
  std::set<std::string> item_ids_;  // the items written into it
};

}  // namespace orv::progman

// Resources: the string table, dialog templates, menus, accelerator tables
// and the image files of bitmaps, cursors and icons.
//
// They are written as text in resource scripts (files ending in ".rc"), one
// statement per resource:
//
//   STRINGTABLE BEGIN 17, "Out of Range." END
//   METER DIALOG 20, 20, 140, 70          // x, y, width, height in dialog units
//   STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME
//   CAPTION "Meter"
//   FONT 9, "DejaVu Sans"
//   BEGIN
//     RTEXT "&Beats:", -1, 6, 8, 30, 8
//     EDITTEXT 132, 40, 6, 24, 12
//     CONTROL "", 373, "IncButton", 0, 66, 5, 8, 7
//     DEFPUSHBUTTON "OK", 1, 20, 50, 40, 14
//   END
//   ORVANTA MENU BEGIN POPUP "&File" BEGIN MENUITEM "&New\tCtrl+N", 100 END END
//   ORVANTAMENU ACCELERATORS BEGIN VK_F2, 150, VIRTKEY  "^N", 100 END
//   PENCIL CURSOR "pencil.png" 0, 15       // hot spot
//   PLAYUP480 BITMAP "bitmaps/playup480.png"
//
// Names and keywords ignore case; a name may also be a number or a quoted
// string. Styles are expressions of style names and numbers joined by "|",
// and "NOT name" removes a style a keyword adds by default. Comments are
// "//" to the end of the line and "/* ... */". Image paths are relative to
// the script's directory. A script that does not parse is refused whole with
// "file:line: what was expected".
//
// Dialog units: a horizontal unit is a quarter of the dialog font's average
// character width, a vertical unit an eighth of its height.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/defs.h"

namespace orv::win {

struct ControlTemplate {
  std::string text;
  int id = 0;
  std::string class_name;  // "Button", "Edit", "IncButton", ...
  UINT style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
  std::string name;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT style = 0;
  std::string caption;
  std::string font_face;  // empty: the interface font
  int font_size = 0;      // points; 0: the interface font's
  std::vector<ControlTemplate> controls;
  const ControlTemplate* find(int id) const;
};

inline constexpr UINT MF_GRAYED = 1u << 0;
inline constexpr UINT MF_CHECKED = 1u << 1;
inline constexpr UINT MF_SEPARATOR = 1u << 2;
inline constexpr UINT MF_POPUP = 1u << 3;
inline constexpr UINT MF_MENUBREAK = 1u << 4;
inline constexpr UINT MF_HELP = 1u << 5;

struct MenuItemTemplate {
  std::string text;  // "\t" separates the shortcut text
  int id = 0;
  UINT flags = 0;
  std::vector<MenuItemTemplate> items;  // for MF_POPUP
};
struct MenuTemplate {
  std::string name;
  std::vector<MenuItemTemplate> items;
};

// Accelerator modifiers.
inline constexpr UINT FVIRTKEY = 1u << 0;
inline constexpr UINT FSHIFT = 1u << 1;
inline constexpr UINT FCONTROL = 1u << 2;
inline constexpr UINT FALT = 1u << 3;

struct Accelerator {
  int key = 0;  // a VK_* with FVIRTKEY, else a character
  UINT flags = 0;
  int command = 0;
};
struct AcceleratorTemplate {
  std::string name;
  std::vector<Accelerator> entries;
};

enum class ImageKind { Bitmap, Cursor, Icon };
struct ImageResource {
  std::string name;
  ImageKind kind = ImageKind::Bitmap;
  std::string path;  // absolute
  POINT hotspot;
};

class Resources {
 public:
  // Adds the resources of a script; on failure adds nothing and describes
  // the fault in `error`. `origin` names the script in messages and
  // `base_dir` resolves image paths.
  bool parse(std::string_view text, const std::string& origin, const std::string& base_dir,
             std::string& error);
  bool load_file(const std::string& path, std::string& error);
  // Every "*.rc" file of the directory, in name order.
  bool load_directory(const std::string& dir, std::string& error);
  void clear();

  const std::string* string(int id) const;
  const DialogTemplate* dialog(std::string_view name) const;
  const MenuTemplate* menu(std::string_view name) const;
  const AcceleratorTemplate* accelerators(std::string_view name) const;
  const ImageResource* image(ImageKind kind, std::string_view name) const;

  std::map<int, std::string> strings;
  std::map<std::string, DialogTemplate> dialogs;  // keys upper-cased
  std::map<std::string, MenuTemplate> menus;
  std::map<std::string, AcceleratorTemplate> accel_tables;
  std::map<std::string, ImageResource> images;    // key "B:", "C:" or "I:" + name
};

// The program's resources: read on first use from resource_directory()
// (platform/window/window.h); a fault in them is reported once on stderr.
Resources& resources();

// The string by number, cut to size - 1 characters; returns its length, 0
// when there is no such string.
int load_string(int id, char* buffer, int size);
std::string load_string(int id);

// The style name's value, for scripts and tools; false when unknown.
bool style_value(std::string_view name, UINT& value);

// Names of resources and classes are matched upper-cased (ASCII).
std::string upper_case(std::string_view name);

}  // namespace orv::win

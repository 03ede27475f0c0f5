// Menus and accelerator tables.
//
// A menu is a list of items (command id, text, flags) whose pop-up items own
// a further menu. The layer keeps that list and shows it through Qt menus
// that it rebuilds when they open; just before, the owner window gets
// WM_INITMENU (for the bar, the first time it is used) and WM_INITMENUPOPUP
// (for the pop-up, each time it opens), so it can grey, check and rename
// items. A change to an item of a pop-up shows when the pop-up next opens. Choosing an item sends WM_COMMAND with the
// item's id and code 0 to the owner. Items are addressed by command id, or by
// position with MF_BYPOSITION.
//
// An accelerator table maps keys to commands; translate_accelerator turns a
// matching key message into WM_COMMAND with code 1.
#pragma once

#include <string>

#include "platform/window/defs.h"
#include "platform/window/resource.h"

namespace orv::win {

inline constexpr UINT MF_BYCOMMAND = 0;
inline constexpr UINT MF_BYPOSITION = 1u << 8;
inline constexpr UINT MF_ENABLED = 0;
inline constexpr UINT MF_UNCHECKED = 0;
inline constexpr UINT MF_STRING = 0;

HMENU create_menu();
HMENU create_popup_menu();
HMENU load_menu(const std::string& name);  // a MENU resource
HMENU load_menu_indirect(const MenuTemplate& tmpl);
bool destroy_menu(HMENU menu);
// `id` is the command, or for MF_POPUP the sub-menu's handle id.
bool append_menu(HMENU menu, UINT flags, UINT id, const std::string& text);
bool insert_menu(HMENU menu, UINT position, UINT flags, UINT id, const std::string& text);
bool modify_menu(HMENU menu, UINT item, UINT flags, UINT id, const std::string& text);
bool delete_menu(HMENU menu, UINT item, UINT flags);
// Return the previous state (MF_CHECKED, MF_GRAYED), -1 when there is no item.
int check_menu_item(HMENU menu, UINT item, UINT flags);
int enable_menu_item(HMENU menu, UINT item, UINT flags);
int get_menu_state(HMENU menu, UINT item, UINT flags);
std::string get_menu_string(HMENU menu, UINT item, UINT flags);
int get_menu_item_count(HMENU menu);
int get_menu_item_id(HMENU menu, int position);  // -1 for a pop-up
HMENU get_sub_menu(HMENU menu, int position);
bool set_menu(HWND hwnd, HMENU menu);
HMENU get_menu(HWND hwnd);
void draw_menu_bar(HWND hwnd);
// Shows the pop-up at a screen point; the chosen command goes to `owner`.
// Under test nothing is shown and nothing is chosen.
bool track_popup_menu(HMENU menu, int x, int y, HWND owner);

HACCEL load_accelerators(const std::string& name);
HACCEL create_accelerator_table(const AcceleratorTemplate& table);
bool translate_accelerator(HWND hwnd, HACCEL accel, const MSG& msg);

}  // namespace orv::win

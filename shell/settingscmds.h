// The commands for setup, layout and mute map files.
//
//   108  File  "Sa&ve Setup..."        save dialog "*.CFG", then write_setup
//   109  File  "&Read Setup..."        open dialog "*.CFG", then read_setup
//   508  Track "S&ave Mute Map..."     save dialog "*.MUT", then save_mute_map
//   509  Track "L&oad Mute Map..."     open dialog "*.MUT", then load_mute_map
//   1005 Window "&Save Layout..."      save dialog "*.LAY", then save_layout
//   1006 Window "&Restore Layout..."   open dialog "*.LAY", then restore_layout
//
// Each dialog starts in its own directory (files/dialogdirs.h) and the
// save dialogs offer the name chosen last. Saving over an existing file
// asks "Replace existing %s" first. Setups always live in the program's
// directory (files/configdir.h): the dialog's choice gives only the name,
// so the question is about the file of that name there, and an empty file
// the save dialog made elsewhere is removed again. Read Setup and Load Mute
// Map do nothing while the transport runs.
//
// A layout keeps the state and place of the frame, of the three permanent
// windows and of every registered editor window. Restoring one closes the
// editor windows, opens those it lists, and keeps every rectangle on the
// visible screen; a window system that places top-level windows itself
// still takes the frame's size.
#pragma once

#include <string>

#include "files/setupfile.h"
#include "platform/window/defs.h"

namespace orv {

inline constexpr const char* SETUP_PATTERN = "*.CFG";
inline constexpr const char* LAYOUT_PATTERN = "*.LAY";
inline constexpr const char* MUTE_MAP_PATTERN = "*.MUT";

void save_setup_command(win::HWND frame);
void read_setup_command(win::HWND frame);
void save_mute_map_command(win::HWND frame);
void load_mute_map_command(win::HWND frame);
void save_layout_command(win::HWND frame);
void restore_layout_command(win::HWND frame);

// The places of the frame and its windows as they stand.
LayoutImage current_layout(win::HWND frame);
bool save_layout(win::HWND frame, const std::string& path);
bool restore_layout(win::HWND frame, win::HWND client, const std::string& path);

}  // namespace orv

// The frame's menu commands: one dispatcher from command number to action,
// and the rules that grey and check the menu items each time a menu opens.
//
// A number the dispatcher does not know goes on to the active editor
// window, which is how the editors receive their own commands. Commands
// whose actions belong to parts of the program not built yet stay greyed
// and, reached through an accelerator, say so.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window/defs.h"

namespace orv {

enum class Dispatch {
  Handled,
  HandledThenDefault,  // the frame's default handling sees it too
  Unknown,             // the active editor window gets it
};

Dispatch dispatch_command(win::HWND frame, int command);

// Greys and checks the items of `menu` (the bar and all its pop-ups).
void init_menu(win::HMENU menu);

// Starts another program without waiting for it; false when it cannot be
// started. Tests replace it to see what would be started.
using ProgramStarter = std::function<bool(const std::string& program, const std::vector<std::string>& args)>;
void install_program_starter(ProgramStarter starter);  // nullptr: the real one

// The help document beside the program and the program that shows it.
std::string help_file_name();
inline constexpr const char* HELP_OPENER = "xdg-open";
// The driver's setup program, looked for beside the program.
inline constexpr const char* DRIVER_SETUP_PROGRAM = "orvanta-pdsetup";

}  // namespace orv

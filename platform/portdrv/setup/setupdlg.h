// The port driver's setup dialog ("PDSETUP"): the backends in the order the
// driver tries them, the ports of other programs the selected backend
// offers, and the driver's outputs and inputs with the ports each links to.
// Save writes the driver's configuration file.
#pragma once

#include <string>

namespace orv::portdrv {

// Control ids of the PDSETUP template.
inline constexpr int SETUP_BACKENDS = 101;    // list: the backends
inline constexpr int SETUP_TRY_FIRST = 102;   // the selected backend is tried first
inline constexpr int SETUP_DONT_TRY = 103;    // ... is not tried
inline constexpr int SETUP_OTHERS = 105;      // list: ports of other programs
inline constexpr int SETUP_PORT = 106;        // edit: the port to link
inline constexpr int SETUP_PROBLEM = 107;     // static: why no ports are listed
inline constexpr int SETUP_DRIVER = 110;      // list: outputs, then inputs
inline constexpr int SETUP_OUTPUTS = 111;     // edit: how many outputs (1..16)
inline constexpr int SETUP_LINK = 112;        // the port in 106 to the selected driver port
inline constexpr int SETUP_UNLINK = 113;      // the selected driver port's links removed
inline constexpr int SETUP_INPUTS = 121;      // edit: how many inputs (0..16)

// Runs the dialog modally on the configuration at `path`; true when it
// was saved there.
bool run_setup_dialog(const std::string& path);

}  // namespace orv::portdrv

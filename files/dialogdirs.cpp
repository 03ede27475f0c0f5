/*
 * Defines the shared strings; all but the setup name start empty.
 */
#include "files/dialogdirs.h"

namespace orv {

std::string song_dir;
std::string setup_dir;
std::string layout_dir;
std::string mute_dir;

std::string setup_name = "ORVANTA.CFG";
std::string layout_name;
std::string mute_name;

}  // namespace orv

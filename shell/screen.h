// The screen class and what follows from it: the transport's height, the
// notation font, and the two layout units every window measures itself in;
// and the program's three font files, which the frame adds.
//
// The class comes from the screen's size (platform/window/window.h); a size
// that matches no class uses the largest set. The fonts are scalable, one
// file per face for every class, in fonts/ of the program's resources (see
// resources/fonts/README.md). While a file is missing its face
// is not there, and text drawn in it falls back to the window layer's default
// faces.
#pragma once

#include <string>

#include "platform/window/draw.h"

namespace orv {

struct FontSet {
  int transport_height;  // pixels
  int notes_height;      // the notation font's height and width (negative: character size)
};

// The set of a screen class 1..6.
const FontSet& font_set(int screen_class);

extern int display_class;    // 1..6
extern int char_width;       // screen width / 80
extern int line_height;      // system font height + external leading
extern int transport_height;
extern win::HFONT notes_font;

// Takes the screen class and the layout units of the screen in force,
// measuring the system font in `window`.
void compute_layout(win::HWND window);
// Adds the three font files; returns how many were found. Creates
// notes_font in the class's size.
int load_fonts();
void free_fonts();

// A file beside the program; "?" when the directory is too long to name
// a valid file (longer than 114 characters).
std::string file_beside_program(const std::string& name);
// A file among the program's resources (win::resource_directory()), by the
// same rule on the program's directory; "?" too when there are none.
std::string program_resource(const std::string& name);

}  // namespace orv

/*
 * Maps a screen class to the transport's height and the notation font's size, derives the layout
 * units from the screen and its system font, and loads and frees the fonts. The results sit in
 * globals shared with the other windows. compute_layout has to run before load_fonts, which sizes
 * the notation font by display_class; without it the starting class 6 would pick the largest set.
 */
#include "shell/screen.h"

#include <filesystem>

#include "platform/window/window.h"

namespace orv {

int display_class = 6;
int char_width = 0;
int line_height = 0;
int transport_height = 0;
win::HFONT notes_font;

namespace {

constexpr FontSet EGA_SET{25, -18};
constexpr FontSet VGA_SET{36, -20};
constexpr FontSet LARGE_SET{44, -20};

constexpr std::size_t MAX_PROGRAM_DIR = 114;

// The faces "DIGITAL" (the transport's read-outs), "RMN" (the transport's
// labels) and "Notes" (music symbols and the tool palettes' pictures).
constexpr const char* FONT_FILES[] = {"digital.ttf", "rmn.ttf", "notes.ttf"};
constexpr const char* FONT_DIR = "fonts/";

// A file in `dir`, when the program's directory is short enough to name a
// valid file and `dir` is known; "?" otherwise.
std::string file_in(const std::string& dir, const std::string& name) {
  return dir.empty() || win::program_directory().size() > MAX_PROGRAM_DIR ? "?" : dir + "/" + name;
}

}  // namespace

const FontSet& font_set(int screen_class) {
  switch (screen_class) {
    case 1:
    case 3: return EGA_SET;
    case 2:
    case 4: return VGA_SET;
    default: return LARGE_SET;
  }
}

void compute_layout(win::HWND window) {
  display_class = win::screen_class();
  transport_height = font_set(display_class).transport_height;
  // Whole-pixel division: a screen 1024 wide gives 12, so 80 columns cover 960 pixels.
  char_width = win::screen_size().cx / 80;
  const win::HDC dc = win::get_dc(window);
  const win::HFONT old = win::select_object(dc, win::get_stock_font(win::SYSTEM_FONT));
  const win::TEXTMETRIC tm = win::get_text_metrics(dc);
  // The old font goes back before the context is released, so the context is not given up with the
  // stock font still selected.
  win::select_object(dc, old);
  win::release_dc(window, dc);
  line_height = tm.height + tm.external_leading;
}

std::string file_beside_program(const std::string& name) { return file_in(win::program_directory(), name); }

std::string program_resource(const std::string& name) { return file_in(win::resource_directory(), name); }

int load_fonts() {
  const FontSet& set = font_set(display_class);
  int found = 0;
  for (const char* file : FONT_FILES) {
    const std::string path = program_resource(std::string(FONT_DIR) + file);
    // A face counts when its file exists and at least one font was added from it, so the result
    // runs from 0 to 3.
    if (std::filesystem::exists(path) && win::add_font_resource(path) > 0) ++found;
  }
  win::LOGFONT lf;
  lf.height = set.notes_height;
  lf.width = set.notes_height;
  lf.weight = win::FW_NORMAL;
  lf.pitch = win::FIXED_PITCH;
  lf.face = "Notes";
  notes_font = win::create_font(lf);
  return found;
}

void free_fonts() {
  win::delete_object(notes_font);
  notes_font = {};
}

}  // namespace orv

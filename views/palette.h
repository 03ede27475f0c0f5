// The tool palette: the small floating window of picture buttons that an
// editor opens with a right click (the note editor's "Tools", the tempo
// map's and the continuous editors' palettes). One palette window class
// serves them all; each editor supplies its buttons and what they do.
//
// The palette ("ToolClass", a pop-up with a caption) lays its buttons out by
// columns: button k at (margin + (k mod columns) bw, margin + (k / columns)
// bh), the client area just big enough for the grid and the margin. bw x bh
// is the size of the button pictures of the screen class: "TOOLBTNUP350" and
// "TOOLBTNDOWN350" (20 x 20) for classes 1 and 3, "...480" (27 x 27) for 2
// and 4, "...600" (32 x 32) for 5 and 6 (resources/bitmaps/make_bitmaps.py).
//
// Each button is a child of the editor's button class ("NoteToolButton",
// ...) with its index as control id. It draws the down picture while its
// state (a flag the editor keeps, 1 = down) is set, else the up one, and its
// label, one character of the notation font (notes_font, resources/fonts):
// centred in black on an up button, 2 pixels right and down in dark red
// (128, 0, 0) on a down one, gray (127, 127, 127) on an up button that
// needs a marked region while none is; such a button does nothing then.
// Command 2002 (the regions changed, shell/registry.h) repaints the buttons
// that need a region.
//
// A left press captures the mouse, sets the button's state, repaints it and
// tells the editor; the release tells the editor again and then closes the
// palette unless the editor keeps it open. A right click on a button is a
// press and a release. Keys and the MIDI input commands 1200..1203 that
// reach the palette or its buttons go to the editor, so the keyboard and a
// MIDI keyboard keep working while the palette has the focus.
//
// At most one palette is open in the program. It registers for the region
// notifications while open (register_tool_palette).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/window/defs.h"

namespace orv {

struct PaletteButton {
  char label;                 // the character of the notation font
  bool needs_region = false;  // gray while no region is marked
};

// What the editor that opened the palette does with it.
class PaletteOwner {
 public:
  virtual ~PaletteOwner() = default;
  // Button `id` was pressed; its state is set and drawn already.
  virtual void button_pressed(int id) = 0;
  // Button `id` was released (after its press).
  virtual void button_released(int id) = 0;
  // Asked after each release: whether the palette stays open.
  virtual bool keep_open() const = 0;
  // The palette is going (closed by a click, by close_palette or with its
  // owner).
  virtual void palette_closed() = 0;
};

struct PaletteDesc {
  std::string button_class;               // "NoteToolButton"
  std::string caption = "Tools";
  std::span<const PaletteButton> buttons;
  int columns = 1;
  int margin = 0;                         // pixels around the grid
};

// Opens the palette with its top-left client corner at `screen`, owned by
// `editor`, after closing any palette open. `states` (one per button, kept
// by the editor for as long as the palette is open) says which buttons are
// down. The palette, or none when it could not be made.
win::HWND open_palette(win::HWND editor, const PaletteDesc& desc, std::span<std::int16_t> states,
                       PaletteOwner& owner, win::POINT screen);
// Closes the open palette, if any.
void close_palette();
// The open palette and the editor that opened it; none when closed.
win::HWND palette_window();
win::HWND palette_editor();
// Draws button `id` of the open palette again (after its state changed).
void redraw_palette_button(int id);

// The procedures, for the classes the palette registers.
win::LRESULT TOOLPALETTEWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT TOOLBUTTONPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

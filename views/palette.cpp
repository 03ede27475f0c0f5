/*
 * Shows a floating grid of buttons and reports presses and releases to the editor that opened it.
 * The state of the open palette is in the one global palette, which open_palette fills before it
 * creates the window and WM_DESTROY clears. A button's control id is also its index in
 * desc.buttons and in the editor's states. A click goes through press, which sets and draws the
 * flag before calling the owner, and release, which calls the owner again and may close the
 * window.
 */
#include "views/palette.h"

#include <vector>

#include "edit/region.h"
#include "engine/record.h"
#include "platform/window/draw.h"
#include "platform/window/window.h"
#include "shell/registry.h"
#include "shell/screen.h"

namespace orv {
namespace {

using namespace win;

constexpr const char* PALETTE_CLASS = "ToolClass";
constexpr COLORREF BLACK = rgb(0, 0, 0);
constexpr COLORREF DOWN_LABEL = rgb(128, 0, 0);
constexpr COLORREF GRAY_LABEL = rgb(127, 127, 127);
constexpr int DOWN_OFFSET = 2;

// The open palette; one in the program.
struct Palette {
  HWND window;
  HWND editor;
  // The copy still holds a span, so the editor's button table must last as long as the palette,
  // like states and the owner.
  PaletteDesc desc;
  std::span<std::int16_t> states;
  PaletteOwner* owner = nullptr;
  HBITMAP up, down;
  SIZE button;
};
Palette palette;

struct ClassPictures {
  const char* up;
  const char* down;
  SIZE size;  // when the pictures are missing
};

const ClassPictures& class_pictures() {
  static constexpr ClassPictures SMALL{"TOOLBTNUP350", "TOOLBTNDOWN350", {20, 20}};
  static constexpr ClassPictures MEDIUM{"TOOLBTNUP480", "TOOLBTNDOWN480", {27, 27}};
  static constexpr ClassPictures LARGE{"TOOLBTNUP600", "TOOLBTNDOWN600", {32, 32}};
  switch (display_class) {
    case 2:
    case 4: return MEDIUM;
    case 5:
    case 6: return LARGE;
    default: return SMALL;
  }
}

bool register_once(const std::string& name, WNDPROC proc) {
  if (class_exists(name)) return true;
  WNDCLASS wc;
  wc.name = name;
  wc.proc = proc;
  wc.background = get_stock_brush(WHITE_BRUSH);
  wc.cursor = load_cursor(IDC_ARROW);
  return register_class(wc);
}

bool is_open() { return is_window(palette.window); }

// Gives -1 for an id outside the table. Once WM_DESTROY has cleared the palette the table is
// empty, so late messages to the buttons find no id and draw or press nothing.
int button_id(HWND button) {
  const int id = get_dlg_ctrl_id(button);
  return id >= 0 && id < static_cast<int>(palette.desc.buttons.size()) ? id : -1;
}

// A button that needs a marked region does nothing while none is.
bool is_inert(int id) {
  return palette.desc.buttons[static_cast<std::size_t>(id)].needs_region && region_count() == 0;
}

bool is_down(int id) { return id < static_cast<int>(palette.states.size()) && palette.states[static_cast<std::size_t>(id)] != 0; }

void draw_button(HWND button, HDC dc) {
  const int id = button_id(button);
  if (id < 0) return;
  const bool down = is_down(id);
  const RECT r = get_client_rect(button);
  if (const HBITMAP picture = down ? palette.down : palette.up) {
    const HDC memory = create_compatible_dc(dc);
    // The old bitmap is selected back before the memory DC is deleted, since a picture still
    // selected into a DC could not be deleted when the palette closes.
    const HBITMAP old = select_object(memory, picture);
    bit_blt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, SRCCOPY);
    select_object(memory, old);
    delete_dc(memory);
  } else {
    fill_rect(dc, r, get_stock_brush(down ? GRAY_BRUSH : LTGRAY_BRUSH));
    frame_rect(dc, r, get_stock_brush(BLACK_BRUSH));
  }
  const PaletteButton& b = palette.desc.buttons[static_cast<std::size_t>(id)];
  const std::string label(1, b.label);
  if (notes_font) select_object(dc, notes_font);
  set_bk_mode(dc, TRANSPARENT);
  set_text_color(dc, down ? DOWN_LABEL : b.needs_region && region_count() == 0 ? GRAY_LABEL : BLACK);
  const SIZE extent = get_text_extent(dc, label);
  // With a button 20 wide and a label 8 wide the text starts at 6, or at 8 when down.
  const int offset = down ? DOWN_OFFSET : 0;
  text_out(dc, (r.right - extent.cx) / 2 + offset, (r.bottom - extent.cy) / 2 + offset, label);
}

void redraw_button(HWND button) {
  const WindowDc dc(button);
  draw_button(button, dc.get());
}

// Keys and MIDI input go to the editor.
bool forwards(UINT msg, WPARAM wp) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: return true;
    case WM_COMMAND: return loword(wp) >= CMD_INPUT_NOTE_ON && loword(wp) <= CMD_INPUT_NOTE_OFF;
    default: return false;
  }
}

// The button is drawn at once rather than through WM_PAINT, so it looks pressed while the owner
// acts. The palette does not set the flag back to 0; that is left to the owner.
void press(HWND button, int id) {
  palette.states[static_cast<std::size_t>(id)] = 1;
  redraw_button(button);
  palette.owner->button_pressed(id);
}

// The release: the editor acts, then the palette closes unless kept open.
void release(int id) {
  // The owner may close the palette or open another in button_released. The window is remembered
  // and compared first, so keep_open is not called through a cleared owner, and a newly opened
  // palette is not closed by the old one's click.
  const HWND window = palette.window;
  palette.owner->button_released(id);
  if (palette.window == window && is_open() && !palette.owner->keep_open()) close_palette();
}

}  // namespace

LRESULT TOOLBUTTONPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (forwards(msg, wp) && is_window(palette.editor)) return send_message(palette.editor, msg, wp, lp);
  const int id = button_id(hwnd);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = begin_paint(hwnd, ps);
      draw_button(hwnd, dc);
      end_paint(hwnd, ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (id < 0 || !palette.owner || is_inert(id)) return 0;
      // The capture brings the release here even when the mouse has left the button; without the
      // capture WM_LBUTTONUP is ignored.
      set_capture(hwnd);
      press(hwnd, id);
      return 0;
    case WM_LBUTTONUP:
      if (get_capture() != hwnd) return 0;
      release_capture();
      if (id >= 0 && palette.owner) release(id);
      return 0;
    case WM_RBUTTONUP:
      if (id < 0 || !palette.owner || is_inert(id)) return 0;
      press(hwnd, id);
      release(id);
      return 0;
    default: return def_window_proc(hwnd, msg, wp, lp);
  }
}

LRESULT TOOLPALETTEWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (forwards(msg, wp) && is_window(palette.editor)) return send_message(palette.editor, msg, wp, lp);
  switch (msg) {
    case WM_CREATE: {
      // This runs inside create_window, so desc and button must be filled already. With 2 columns,
      // margin 2 and 20 x 20 buttons, button 3 lands in column 1, row 1, at (22, 22).
      const int columns = std::max(palette.desc.columns, 1);
      for (int k = 0; k < static_cast<int>(palette.desc.buttons.size()); ++k)
        create_window(palette.desc.button_class, "", WS_CHILD | WS_VISIBLE,
                      palette.desc.margin + (k % columns) * palette.button.cx,
                      palette.desc.margin + (k / columns) * palette.button.cy, palette.button.cx,
                      palette.button.cy, hwnd, k);
      return 0;
    }
    case WM_COMMAND:
      if (loword(wp) == CMD_REGIONS_CHANGED) {
        for (const HWND button : get_children(hwnd)) {
          const int id = button_id(button);
          if (id >= 0 && palette.desc.buttons[static_cast<std::size_t>(id)].needs_region)
            invalidate_rect(button, nullptr, false);
        }
      }
      return 0;
    case WM_DESTROY: {
      if (hwnd != palette.window) return 0;
      unregister_tool_palette(hwnd);
      delete_object(palette.up);
      delete_object(palette.down);
      // The owner is copied and the palette cleared before palette_closed is called, so the owner
      // finds no palette open at that point.
      PaletteOwner* owner = palette.owner;
      palette = Palette{};
      if (owner) owner->palette_closed();
      return 0;
    }
    default: return def_window_proc(hwnd, msg, wp, lp);
  }
}

HWND open_palette(HWND editor, const PaletteDesc& desc, std::span<std::int16_t> states, PaletteOwner& owner,
                  POINT screen) {
  // The old palette closes completely here, its owner's palette_closed included, before the fields
  // below are filled for the new one.
  close_palette();
  if (!register_once(PALETTE_CLASS, TOOLPALETTEWNDPROC) || !register_once(desc.button_class, TOOLBUTTONPROC))
    return {};
  const ClassPictures& pictures = class_pictures();
  palette.editor = editor;
  palette.desc = desc;
  palette.states = states;
  palette.owner = &owner;
  palette.up = load_bitmap(pictures.up);
  palette.down = load_bitmap(pictures.down);
  palette.button = palette.up ? get_bitmap_size(palette.up) : pictures.size;
  const int columns = std::max(desc.columns, 1);
  // Rounds up so that a partly filled last row counts: 5 buttons in 2 columns give (5 + 1) / 2 = 3
  // rows.
  const int rows = (static_cast<int>(desc.buttons.size()) + columns - 1) / columns;
  const int width = columns * palette.button.cx + 2 * desc.margin;
  const int height = rows * palette.button.cy + 2 * desc.margin;
  palette.window = create_window(PALETTE_CLASS, desc.caption, WS_POPUP | WS_CAPTION, screen.x, screen.y, width,
                                 height, editor);
  // palette.window was not set, so WM_DESTROY has not released the pictures; they are deleted
  // here.
  if (!palette.window) {
    delete_object(palette.up);
    delete_object(palette.down);
    palette = Palette{};
    return {};
  }
  register_tool_palette(palette.window);
  show_window(palette.window, SW_SHOW);
  return palette.window;
}

void close_palette() {
  if (is_open()) destroy_window(palette.window);
}

HWND palette_window() { return is_open() ? palette.window : HWND{}; }
HWND palette_editor() { return is_open() ? palette.editor : HWND{}; }

void redraw_palette_button(int id) {
  if (!is_open()) return;
  if (const HWND button = get_dlg_item(palette.window, id)) redraw_button(button);
}

}  // namespace orv

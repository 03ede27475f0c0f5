// The spin-arrow class "IncButton": a small button with an arrow, pointing
// up for style 0 and down for style 1, drawn through a device context. It
// sends its parent the command of its id (BN_CLICKED) when the mouse is
// released over it after a press on it, as a push button does.
#include <algorithm>

#include "platform/window/draw.h"
#include "platform/window/internal.h"

namespace orv::win::detail {

namespace {

enum : int { PRESSED = 0, DOWN_STYLE = 1 };  // extra word 0: pressed; style bit 0: down arrow

void paint(HWND h) {
  PAINTSTRUCT ps;
  const HDC dc = begin_paint(h, ps);
  const RECT r = get_client_rect(h);
  const bool pressed = get_window_word(h, PRESSED) != 0;
  const bool enabled = is_window_enabled(h);
  fill_rect(dc, r, get_sys_color_brush(COLOR_BTNFACE));
  const HPEN light = create_pen(PS_SOLID, 1, get_sys_color(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
  const HPEN dark = create_pen(PS_SOLID, 1, get_sys_color(pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
  const HPEN old = select_object(dc, light);
  move_to(dc, 0, r.bottom - 1);
  line_to(dc, 0, 0);
  line_to(dc, r.right - 1, 0);
  select_object(dc, dark);
  line_to(dc, r.right - 1, r.bottom - 1);
  line_to(dc, -1, r.bottom - 1);
  select_object(dc, old);
  delete_object(light);
  delete_object(dark);
  // The arrow: a filled triangle centred in the face, shifted when pressed.
  const bool down = (get_style(h) & DOWN_STYLE) != 0;
  const int shift = pressed ? 1 : 0;
  const int w = r.width(), ht = r.height();
  const int half = std::max(1, std::min(w - 4, 2 * (ht - 4)) / 2);
  const int cx = w / 2 + shift, tip = down ? (ht + half) / 2 + shift : (ht - half) / 2 + shift;
  const HBRUSH arrow = get_sys_color_brush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  for (int row = 0; row < half; ++row) {
    const int y = down ? tip - row : tip + row;
    fill_rect(dc, RECT{cx - row, y, cx + row + 1, y + 1}, arrow);
  }
  end_paint(h, ps);
}

LRESULT incbutton_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      // Clicking an arrow leaves the focus on the field it steps.
      if (Window* w = find(h); w && w->client) w->client->setFocusPolicy(Qt::NoFocus);
      return 0;
    case WM_PAINT: paint(h); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!is_window_enabled(h)) return 0;
      set_window_word(h, PRESSED, 1);
      set_capture(h);
      invalidate_rect(h, nullptr, false);
      update_window(h);
      return 0;
    case WM_MOUSEMOVE:
      if (get_capture() == h) {
        const bool inside = get_client_rect(h).contains(POINT{point_x(lp), point_y(lp)});
        if (inside != (get_window_word(h, PRESSED) != 0)) {
          set_window_word(h, PRESSED, inside ? 1 : 0);
          invalidate_rect(h, nullptr, false);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      if (get_capture() != h) return 0;
      const bool inside = get_client_rect(h).contains(POINT{point_x(lp), point_y(lp)});
      set_window_word(h, PRESSED, 0);
      release_capture();
      invalidate_rect(h, nullptr, false);
      update_window(h);
      if (inside) {
        const HWND parent = get_parent(h);
        send_message(parent, WM_COMMAND, make_long(static_cast<std::uint32_t>(get_dlg_ctrl_id(h)), BN_CLICKED),
                     handle_param(h));
      }
      return 0;
    }
    case WM_ENABLE: invalidate_rect(h, nullptr, false); return 0;
    case WM_GETDLGCODE: return DLGC_BUTTON;
    case BM_CLICK:
      if (is_window_enabled(h))
        send_message(get_parent(h), WM_COMMAND, make_long(static_cast<std::uint32_t>(get_dlg_ctrl_id(h)), BN_CLICKED),
                     handle_param(h));
      return 0;
    default: return def_window_proc(h, msg, wp, lp);
  }
}

}  // namespace

void register_incbutton_class() {
  WNDCLASS wc;
  wc.name = "IncButton";
  wc.proc = incbutton_proc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.window_extra = 2;
  register_class(wc);
}

}  // namespace orv::win::detail

// The progress class "meter": a bar that fills from the left as the parts
// of a job are completed, with the share done written in its middle.
// WM_USER sets the number of parts (wParam), WM_USER + 2 the number of
// parts completed (wParam); more completed parts than the job has show a
// full bar, a job of no parts an empty one.
#include <algorithm>
#include <string>

#include "platform/window/draw.h"
#include "platform/window/internal.h"

namespace orv::win::detail {

namespace {

enum : int { PARTS = 0, COMPLETED = 4 };  // extra longs

void paint(HWND h) {
  PAINTSTRUCT ps;
  const HDC dc = begin_paint(h, ps);
  const RECT r = get_client_rect(h);
  frame_rect(dc, r, get_sys_color_brush(COLOR_BTNSHADOW));
  const RECT inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  const std::int64_t parts = std::max(0, get_window_long(h, PARTS));
  const std::int64_t done = std::clamp<std::int64_t>(get_window_long(h, COMPLETED), 0, parts);
  const int split = parts > 0 ? inside.left + static_cast<int>(inside.width() * done / parts) : inside.left;
  const RECT filled{inside.left, inside.top, split, inside.bottom};
  const RECT rest{split, inside.top, inside.right, inside.bottom};
  fill_rect(dc, filled, get_sys_color_brush(COLOR_HIGHLIGHT));
  fill_rect(dc, rest, get_sys_color_brush(COLOR_WINDOW));

  // The figure reads in the window's colour over the filled part and in
  // the text colour over the rest.
  const std::string figure = std::to_string(parts > 0 ? done * 100 / parts : 0) + "%";
  const HFONT old_font = select_object(dc, get_stock_font(SYSTEM_FONT));
  set_bk_mode(dc, TRANSPARENT);
  for (const bool over_fill : {true, false}) {
    const RECT& clip = over_fill ? filled : rest;
    if (clip.empty()) continue;
    select_clip_rect(dc, &clip);
    set_text_color(dc, get_sys_color(over_fill ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text_box = inside;
    draw_text(dc, figure, text_box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  select_clip_rect(dc, nullptr);
  select_object(dc, old_font);
  end_paint(h, ps);
}

LRESULT meter_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: paint(h); return 0;
    case WM_USER:
    case WM_USER + 2:
      set_window_long(h, msg == WM_USER ? PARTS : COMPLETED, static_cast<std::int32_t>(wp));
      invalidate_rect(h, nullptr, false);
      return 0;
    default: return def_window_proc(h, msg, wp, lp);
  }
}

}  // namespace

void register_meter_class() {
  register_class(WNDCLASS{"meter", meter_proc, CS_HREDRAW | CS_VREDRAW, 0, 8, {}, {}, "", ""});
}

}  // namespace orv::win::detail

/*
 * Shows and removes a one-pixel vertical line by XORing it: a second pass over the same line
 * restores the pixels beneath, so erasing repeats exactly the line stored in drawn_.
 */
#include "views/playcursor.h"

#include "platform/window/draw.h"

namespace orv {
namespace {

using namespace win;

constexpr COLORREF CURSOR_COLOUR = rgb(0, 255, 255);

void xor_line(HWND hwnd, const PlayCursor::Line& line) {
  const WindowDc dc(hwnd);
  const HPEN pen = create_pen(PS_SOLID, 1, CURSOR_COLOUR);
  select_object(dc.get(), pen);
  set_rop2(dc.get(), R2_XORPEN);
  move_to(dc.get(), line.x, line.top);
  line_to(dc.get(), line.x, line.bottom);
  // A pen must leave the context before it can be deleted, so a stock pen replaces it.
  select_object(dc.get(), get_stock_pen(BLACK_PEN));
  delete_object(pen);
}

}  // namespace

void PlayCursor::draw(HWND hwnd) {
  if (wanted_.x < 0) return;
  drawn_ = wanted_;
  xor_line(hwnd, drawn_);
}

void PlayCursor::erase(HWND hwnd) {
  if (drawn_.x < 0) return;
  xor_line(hwnd, drawn_);
  drawn_ = {};
}

void PlayCursor::move(HWND hwnd, Line line) {
  if (line == wanted_) return;
  // Erases at the old position before wanted_ changes; while hidden, only wanted_ is updated.
  if (shown_ == 0) erase(hwnd);
  wanted_ = line;
  if (shown_ == 0) draw(hwnd);
}

void PlayCursor::hide(HWND hwnd) {
  if (shown_-- == 0) erase(hwnd);
}

void PlayCursor::show(HWND hwnd) {
  if (++shown_ == 0) draw(hwnd);
}

}  // namespace orv

// The play cursor of a graphic window: a vertical line XORed over the
// window's picture in RGB(0, 255, 255) (red on white), moved without a
// repaint.
//
// The cursor keeps where it should stand (`move`) and where it was last
// drawn, and a show count: 0 drawn, below 0 hidden. A window hides it before
// it draws under it (a paint, a pencil's columns) and shows it again after,
// so the XOR never mixes with other drawing; the line goes through the
// whole window's context, unclipped, so a paint of part of the window
// hides and shows the whole line.
#pragma once

#include "platform/window/defs.h"

namespace orv {

class PlayCursor {
 public:
  // A line at client x from top to bottom; x < 0 is none.
  struct Line {
    int x = -1;
    int top = 0, bottom = 0;
    friend bool operator==(const Line&, const Line&) = default;
  };

  // Where the line stands from now on: erased and drawn again at once when
  // shown; nothing when unchanged.
  void move(win::HWND hwnd, Line line);
  // Nested: the first hide erases the line, the show that ends the last
  // hide draws it.
  void hide(win::HWND hwnd);
  void show(win::HWND hwnd);
  const Line& line() const { return wanted_; }
  bool drawn() const { return drawn_.x >= 0; }

 private:
  void draw(win::HWND hwnd);
  void erase(win::HWND hwnd);

  Line wanted_;
  Line drawn_;
  int shown_ = 0;
};

}  // namespace orv

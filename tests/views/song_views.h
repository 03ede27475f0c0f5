// Driving the song editor and the tempo map as a user does, shared by
// their tests and the program that takes their pictures: the windows
// restored to a size, the client points of cells, ticks and tempos, and
// presses, drags and keys through the window layer's input.
#pragma once

#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/seq.h"
#include "views/songedit_rules.h"
#include "views/tempo.h"

namespace orv::test {

// The permanent window restored, sized, active and drawn.
inline void show_permanent(win::HWND window, int width, int height) {
  win::show_window(window, win::SW_RESTORE);
  win::move_window(window, 0, 0, width, height);
  win::send_message(hwnd_mdi_client, win::WM_MDIACTIVATE, window.id);
  win::testing::pump();
}

// The middle of the song editor's cell at view row `row` and column `column`.
inline win::POINT cell_point(int row, int column) {
  return {4 * char_width + 2 * char_width * column + char_width, 2 * line_height + row * line_height};
}

inline void mouse_press(win::HWND w, win::POINT p, win::WPARAM keys = 0) {
  win::testing::mouse(w, win::WM_LBUTTONDOWN, p.x, p.y, keys | win::MK_LBUTTON);
}
inline void mouse_move(win::HWND w, win::POINT p, win::WPARAM keys = win::MK_LBUTTON) {
  win::testing::mouse(w, win::WM_MOUSEMOVE, p.x, p.y, keys);
}
inline void mouse_release(win::HWND w, win::POINT p, win::WPARAM keys = 0) {
  win::testing::mouse(w, win::WM_LBUTTONUP, p.x, p.y, keys);
  win::testing::pump();
}
inline void mouse_click(win::HWND w, win::POINT p, win::WPARAM keys = 0) {
  mouse_press(w, p, keys);
  mouse_release(w, p, keys);
}
inline void mouse_drag(win::HWND w, win::POINT from, win::POINT to, win::WPARAM keys = 0) {
  mouse_press(w, from, keys);
  mouse_move(w, to, keys | win::MK_LBUTTON);
  mouse_release(w, to, keys);
}
inline void key_in(win::HWND w, int vk, unsigned modifiers = 0) {
  win::set_focus(w);
  win::testing::key(vk, modifiers);
  win::testing::pump();
}

inline TempoMapView tempo_view() {
  TempoMapView v;
  tempo_map_view(v);
  return v;
}
// The client point of tick `t` at tempo `tempo` in the tempo map's plot.
inline win::POINT tempo_point(ticks_t t, int tempo) {
  const TempoPlot p = tempo_view().plot;
  return {p.left + p.x_of(t), p.top + p.y_of(tempo)};
}

}  // namespace orv::test

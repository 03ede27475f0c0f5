// Start-up, the frame window and the program's message loop.
//
// Start-up runs in a fixed order: the screen class and layout units, the
// window classes, the frame (which adds the fonts, creates the notation
// font and the MDI client), the port driver, the song model, the message
// boxes and file dialogs, the transport window, the permanent editor
// windows, the song named on the command line, playback prepared from the
// start, the 100 ms timer (which also drives autosave), and the first tile;
// then, from the message loop, the offer of recovery copies left over
// (shell/recoverdlg.h). A driver that cannot be
// opened is reported and ends the program once the loop starts.
//
// The frame owns the transport bar along its top and the MDI client
// below it. It hands the driver's notifications (posted to it from the
// driver's thread) to the engine, forwards keys to the editor window
// activated last or to the transport keys, and asks "Save current
// changes?" before it closes or the session ends.
#pragma once

#include <memory>
#include <string>

#include "platform/portdrv/backend.h"
#include "platform/window/defs.h"

namespace orv {

extern win::HWND hwnd_frame;
extern win::HWND hwnd_transport;
// The editor window activated last; keys the frame gets go to it.
extern win::HWND keyboard_window;
extern win::HACCEL frame_accel;

// Child ids and timers of the frame.
inline constexpr int ID_MDI_CLIENT = 1;
inline constexpr int ID_TRANSPORT = 2;
inline constexpr int FIRST_CHILD_ID = 2000;
inline constexpr int WINDOW_MENU_POSITION = 6;
inline constexpr win::UINT TIMER_REBUILD = 1;
inline constexpr win::UINT TIMER_NOTE = 2;
// Posted at the end of start-up: the recovery copies left over are offered.
inline constexpr win::UINT WM_OFFER_RECOVERY = win::WM_USER + 1;

struct StartOptions {
  std::string song;  // the command line's argument, if any
  // Used instead of the configured backends when set (tests).
  std::unique_ptr<portdrv::Backend> backend;
  int show = win::SW_SHOWNORMAL;
};

// Runs start-up; the frame, or none when start-up had to stop.
win::HWND start_orvanta(StartOptions options);
// The message loop until the frame is gone; the exit code.
int run_orvanta();

// A key as the transport keys read it (p, r, s, w, f, space, F2..F6);
// false when it is none of them.
bool transport_key_down(int vk);

win::LRESULT ORVANTAWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

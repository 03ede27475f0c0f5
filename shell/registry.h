// The editor windows in the frame's MDI client and how the rest of the
// program reaches them.
//
// Three windows are permanent: the track sheet, the song editor and the
// tempo map, created at start-up and never destroyed before the frame. The
// other editors open on demand, any number at a time; the first 50 are kept
// in a registry of {window, flags}. The flags' low byte is the window's
// kind, FOLLOWS_POSITION marks windows that follow a track and the song
// position, NOTE_LIST those that show a track's notes. A window beyond the
// 50th opens but is not registered, so no notification reaches it.
//
// Notifications travel as WM_COMMAND with the command number in wParam and
// its value in lParam. Enumeration order, which tiling and the layout files
// rely on, is the three permanent windows, then the registry in order.
#pragma once

#include <array>
#include <vector>

#include "platform/window/defs.h"

namespace orv {

enum WindowKind : int {
  KIND_PITCH_BEND = 1,
  KIND_AFTER_TOUCH = 2,
  KIND_CONTROLLERS = 3,
  KIND_VELOCITY = 4,
  KIND_EVENT_LIST = 5,
  KIND_NOTE_EDITOR = 6,
  KIND_FADERS = 7,
};
inline constexpr int KIND_MASK = 0xFF;
inline constexpr int FOLLOWS_POSITION = 0x100;
inline constexpr int NOTE_LIST = 0x200;
inline constexpr int MAXWINDOWS = 50;

// Notification commands.
inline constexpr int CMD_POSITION_CHANGED = 2000;  // lParam -1 or the track concerned
inline constexpr int CMD_REDRAW = 2001;            // lParam make_long(track or -1, scroll flag)
inline constexpr int CMD_REGIONS_CHANGED = 2002;   // to an open tool palette
inline constexpr int CMD_TRACK_RENAMED = 2003;     // lParam the track
inline constexpr int CMD_STREAM_REBUILT = 2004;
inline constexpr int CMD_FOLLOW_TRACK = 2007;      // lParam the track

struct WindowEntry {
  win::HWND window;
  int flags = 0;
};
extern std::array<WindowEntry, MAXWINDOWS> window_registry;

extern win::HWND hwnd_mdi_client;
extern win::HWND hwnd_trksheet;
extern win::HWND hwnd_songedit;
extern win::HWND hwnd_tempo;

// Measures the time-based editors show: 1, 3 or 9; 3 at start.
extern int edit_measures;

// Registers the editor window classes (once per process).
bool register_editor_classes();
// "Track Sheet" (normal), "Song Editor" and "Tempo Map" (minimised) in
// `client`, then the focus on the track sheet.
void create_permanent_windows(win::HWND client);
// The frame is going: forgets the permanent windows and empties the registry.
void forget_windows();

// Titles an editor window for `track` (0-based) in its kind's form:
// "Note Editor : Trk 1  : name", "Note Editor:1" when iconic.
void retitle_editor(win::HWND hwnd, int track);
// The same for the editors of one channel's events (controllers, after
// touch, pitch bend): "Controllers : Trk 1  Ch 3  : name", `channel` 1..16.
void retitle_editor(win::HWND hwnd, int track, int channel);

// The flags of a kind: 0x101, 0x102, 0x103, 0x304, 0x305, 0x306, 0x007.
int kind_flags(int kind);
// Creates the editor of `kind` in the MDI client and registers it.
win::HWND new_editor_window(int kind);
// The first free entry takes the window; false when all 50 are used.
bool register_window(win::HWND window, int flags);
void unregister_window(win::HWND window);
int registered_flags(win::HWND window);  // 0 when not registered
std::vector<win::HWND> enumerate_windows();

// Minimises the permanent windows and closes every registered one.
void close_all_windows();

// The rows of the program's own tile for `n` windows: k the largest integer
// with k * k <= n, n / k rows, the last n % k rows one window wider.
std::vector<int> tile_rows(int n);
// Tiles the non-iconic windows into those rows above the icons.
void tile_windows();

// Zoom In divides edit_measures by 3 down to 1, Zoom Out multiplies it up
// to 9; a change redraws the time-based windows.
bool can_zoom(win::HWND window);
void zoom_in();
void zoom_out();

// The notifications. `sender` is left out where a window tells the others.
void notify_position(win::HWND sender, int track);
void notify_located();
void notify_redraw(win::HWND sender, int track, bool scroll);
void notify_track_renamed(int track);
void notify_stream_rebuilt();
void notify_follow_track(int track);
// After a change to the events of `track` (-1: every track): every view,
// then command 2004 to the windows with a kind.
void refresh_all_views(int track);

// The open tool palettes of the editors. A palette registers while it is
// open; a change of the marked regions posts it command 2002 with the new
// region count.
void register_tool_palette(win::HWND palette);
void unregister_tool_palette(win::HWND palette);
void notify_regions_changed(int count);

}  // namespace orv

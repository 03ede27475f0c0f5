// Windows, classes, messages, the message loop, timers, focus, capture,
// cursors, the screen and the program directory.
//
// A window belongs to a registered class that names its window procedure;
// every window may replace the procedure with its own (subclassing). Windows
// form a tree: a child lives in its parent's client area, a pop-up or a
// top-level window on the screen, owned by another window or by none. Each
// window keeps its extra bytes (the class's count, zeroed at creation), one
// pointer of user data, its text, its style and its child id.
//
// Messages are sent (the procedure runs at once and its result comes back) or
// posted (queued; posting is safe from any thread and wakes the loop). The
// loop takes queued messages first, then paint messages for windows with a
// non-empty update region, then due timers; keyboard and mouse input arrive
// queued like posted messages, so dialog navigation and accelerator tables see
// them before the window does.
//
// Timers run on a replaceable clock. The real clock follows the system's
// monotonic time; the test clock (testing.h) moves only when a test advances
// it, and then fires every timer that falls due, in order, without sleeping.
//
// All calls belong to the main thread except post_message and
// post_thread_quit. The layer needs init_window_layer() before anything else.
#pragma once

#include <string>
#include <vector>

#include "platform/window/defs.h"

namespace orv::win {

// Starts the layer on top of a Qt application object it creates if there is
// none. Safe to call more than once.
void init_window_layer();

// ---- classes -------------------------------------------------------------------
struct WNDCLASS {
  std::string name;
  WNDPROC proc = nullptr;
  UINT style = 0;          // CS_*
  int class_extra = 0;     // bytes
  int window_extra = 0;    // bytes
  HBRUSH background;       // erases the update region on begin_paint; none: no erase
  HCURSOR cursor;
  std::string icon;        // icon resource name
  std::string menu_name;   // menu resource of top-level windows
};
// Returns false when a class of that name (case-insensitive) exists already.
bool register_class(const WNDCLASS& cls);
bool unregister_class(const std::string& name);
bool class_exists(const std::string& name);

// The classes the layer supplies: "Button", "Static", "Edit", "ListBox",
// "ComboBox", "ScrollBar", "MDIClient", "IncButton", "meter" and the dialog
// class.

// ---- windows -------------------------------------------------------------------
inline constexpr int CW_USEDEFAULT = -32768;

// For children `id` is the child id; a top-level window may name its menu.
HWND create_window(const std::string& class_name, const std::string& text, UINT style, int x, int y,
                   int cx, int cy, HWND parent, int id = 0, LPARAM create_param = 0,
                   HMENU menu = {});
bool destroy_window(HWND hwnd);
bool is_window(HWND hwnd);

LRESULT send_message(HWND hwnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0);
// Safe from any thread. False when the window is invalid.
bool post_message(HWND hwnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0);
void post_quit_message(int exit_code);
LRESULT def_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT call_window_proc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
WNDPROC get_window_proc(HWND hwnd);
WNDPROC set_window_proc(HWND hwnd, WNDPROC proc);  // returns the previous one

// The message loop. get_message waits; peek_message does not. Both return
// false for WM_QUIT (get_message) or when nothing is there (peek_message).
bool get_message(MSG& msg);
bool peek_message(MSG& msg, bool remove = true);
void translate_message(const MSG& msg);  // queues WM_CHAR for a key with text
LRESULT dispatch_message(const MSG& msg);
// The program's loop in one call: registered modeless dialogs get their
// navigation, then the accelerator table of `accel_window`, then translate
// and dispatch. Returns the exit code of the quit message.
int run_message_loop(HWND accel_window = {}, HACCEL accel = {});
// Modeless dialogs that take part in the loop's navigation.
void add_navigation_dialog(HWND dialog);
void remove_navigation_dialog(HWND dialog);
// One message through the same steps as run_message_loop (pre-translation,
// translation, dispatch). The modal loops use it too.
void process_message(const MSG& msg);

// ---- tree, geometry, state ---------------------------------------------------
HWND get_parent(HWND hwnd);
HWND get_owner(HWND hwnd);
HWND get_top_level(HWND hwnd);
bool is_child(HWND parent, HWND hwnd);  // any depth
std::vector<HWND> get_children(HWND hwnd);  // in creation order
int get_dlg_ctrl_id(HWND hwnd);
HWND get_dlg_item(HWND parent, int id);
std::string get_class_name(HWND hwnd);

UINT get_style(HWND hwnd);
void set_style(HWND hwnd, UINT style);

std::string get_window_text(HWND hwnd);
void set_window_text(HWND hwnd, const std::string& text);

bool move_window(HWND hwnd, int x, int y, int cx, int cy, bool repaint = true);
RECT get_client_rect(HWND hwnd);  // origin 0, 0
RECT get_window_rect(HWND hwnd);  // in screen coordinates
POINT client_to_screen(HWND hwnd, POINT p);
POINT screen_to_client(HWND hwnd, POINT p);
HWND window_from_point(POINT screen);

bool show_window(HWND hwnd, int cmd);
bool is_window_visible(HWND hwnd);
bool is_iconic(HWND hwnd);
bool is_zoomed(HWND hwnd);
bool enable_window(HWND hwnd, bool enable);  // returns whether it was disabled
bool is_window_enabled(HWND hwnd);
void bring_window_to_top(HWND hwnd);
HWND get_active_window();
HWND set_active_window(HWND hwnd);

// Extra bytes of the window (indexes in bytes, from 0) and of its class.
// Out-of-range indexes read 0 and write nothing.
std::uint16_t get_window_word(HWND hwnd, int index);
std::uint16_t set_window_word(HWND hwnd, int index, std::uint16_t value);
std::int32_t get_window_long(HWND hwnd, int index);
std::int32_t set_window_long(HWND hwnd, int index, std::int32_t value);
LPARAM get_window_ptr(HWND hwnd, int index);
LPARAM set_window_ptr(HWND hwnd, int index, LPARAM value);
std::uint16_t get_class_word(HWND hwnd, int index);
std::uint16_t set_class_word(HWND hwnd, int index, std::uint16_t value);
// One pointer-sized value per window, free for its owner (dialog procedures
// keep their state here).
LPARAM get_window_data(HWND hwnd);
LPARAM set_window_data(HWND hwnd, LPARAM value);

// ---- painting (drawing itself is in draw.h) -------------------------------------
void invalidate_rect(HWND hwnd, const RECT* rect, bool erase);  // nullptr: all
void validate_rect(HWND hwnd, const RECT* rect);
bool get_update_rect(HWND hwnd, RECT* rect);  // false when nothing is invalid
void update_window(HWND hwnd);                 // sends WM_PAINT now if invalid
// Moves the client image by dx, dy inside `scroll` (nullptr: all), limited to
// `clip`, and invalidates what was uncovered.
void scroll_window(HWND hwnd, int dx, int dy, const RECT* scroll = nullptr, const RECT* clip = nullptr);

// ---- window scroll bars and scroll bar controls (bar SB_HORZ, SB_VERT, SB_CTL) --
void set_scroll_range(HWND hwnd, int bar, int min, int max, bool redraw = true);
void get_scroll_range(HWND hwnd, int bar, int* min, int* max);
int set_scroll_pos(HWND hwnd, int bar, int pos, bool redraw = true);  // returns the previous
int get_scroll_pos(HWND hwnd, int bar);
void show_scroll_bar(HWND hwnd, int bar, bool show);

// ---- timers --------------------------------------------------------------------
// With a window, `id` names the timer among the window's; without one the
// layer picks an id and returns it. Setting an existing timer restarts it.
UINT set_timer(HWND hwnd, UINT id, UINT ms, TIMERPROC proc = nullptr);
bool kill_timer(HWND hwnd, UINT id);
std::uint32_t get_tick_count();  // ms of the clock in force

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t now_ms() const = 0;
};
// nullptr restores the real clock.
void install_clock(Clock* clock);

// ---- focus, capture, keyboard state -----------------------------------------------
HWND set_focus(HWND hwnd);  // returns the window that had it
HWND get_focus();
HWND set_capture(HWND hwnd);
void release_capture();
HWND get_capture();
// High bit (value < 0) while the key is down; VK_SHIFT, VK_CONTROL, VK_MENU
// and the mouse buttons are tracked from input.
std::int16_t get_key_state(int vk);
void message_beep(UINT kind = 0);

// ---- cursors ----------------------------------------------------------------------
inline constexpr int IDC_ARROW = 1;
inline constexpr int IDC_IBEAM = 2;
inline constexpr int IDC_WAIT = 3;
inline constexpr int IDC_CROSS = 4;
inline constexpr int IDC_SIZEWE = 5;
inline constexpr int IDC_SIZENS = 6;
inline constexpr int IDC_SIZEALL = 7;
inline constexpr int IDC_UPARROW = 8;
HCURSOR load_cursor(int stock_id);
HCURSOR load_cursor(const std::string& resource_name);  // resources: CURSOR
HCURSOR set_cursor(HCURSOR cursor);                      // returns the previous
HCURSOR get_cursor();
POINT get_cursor_pos();                                  // screen coordinates
void set_cursor_pos(POINT screen);
// Confines the mouse to a rectangle in screen coordinates; nullptr frees it.
// Input outside it is reported at the nearest point inside.
void clip_cursor(const RECT* screen_rect);
bool get_clip_cursor(RECT* screen_rect);

// ---- screen, metrics, program directory --------------------------------------
// The real screen, or the size in ORV_SCREEN_SIZE ("800x600") when set.
SIZE screen_size();
// Screen classes 1..6 by size; 0 when the size matches none.
int screen_class_of(SIZE screen);
// The class of the screen in force; a size that matches none uses the
// largest art set (6).
int screen_class();
int get_system_metrics(int index);
COLORREF get_sys_color(int index);
// The directory of the running program (no trailing '/') and a file in it.
std::string program_directory();
std::string program_file(const std::string& name);
// The running program's file name without its directory ("orvanta").
std::string program_name();
// The directory of the program's run-time resources (menu, dialogs, strings,
// fonts, help, icons, demo song), no trailing '/': $ORV_RESOURCES when set;
// else "resources" beside the program, as the build lays it out; else the
// installed data directory, found relative to the program (bin/orvanta reads
// share/orvanta), so an installed tree works under any prefix and after it
// is moved. Empty when none of them exists.
std::string resource_directory();
// The places beside the program searched after $ORV_RESOURCES, in order.
std::vector<std::string> resource_places();
// Names the program's entry in the desktop's menu ("org.orvanta.Orvanta"),
// by which the desktop matches its windows to the entry and its icon.
void set_desktop_entry(const std::string& id);

// ---- MDI --------------------------------------------------------------------------
struct CLIENTCREATESTRUCT {
  HMENU window_menu;  // the pop-up that lists the children
  int first_child_id = 0;
};
struct MDICREATESTRUCT {
  std::string class_name;
  std::string title;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, cx = CW_USEDEFAULT, cy = CW_USEDEFAULT;
  UINT style = 0;
  LPARAM param = 0;
};
// The client is created as class "MDIClient" with a CLIENTCREATESTRUCT* as the
// create parameter; children come from WM_MDICREATE sent to it.
HWND mdi_create_child(HWND client, const MDICREATESTRUCT& cs);
LRESULT def_frame_proc(HWND frame, HWND client, UINT msg, WPARAM wp, LPARAM lp);
LRESULT def_mdi_child_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// ---- pictures -------------------------------------------------------------------------
// Renders the window with its children, frame excluded, to a PNG file.
bool render_to_png(HWND hwnd, const std::string& path);

}  // namespace orv::win

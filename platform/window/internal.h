// The layer's own records behind the handles; only the layer's .cpp files
// include this (it is the one place that joins our windows to Qt widgets).
//
// A window that draws itself is a Frame (the outer widget: optional menu bar,
// window scroll bars and border) around a Surface (the client area, which
// shows the backing image and turns mouse input into messages). A standard
// control is its Qt widget alone, driven by a Control object. An MDI child's
// Frame sits in a QMdiSubWindow. Every widget that stands for a window
// carries the window's handle id in the property "orv_hwnd".
#pragma once

#include <QtCore/QPointer>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/draw.h"
#include "platform/window/window.h"

class QMdiSubWindow;
class QMenuBar;
class QScrollBar;

namespace orv::win::detail {

struct Window;

enum class Builtin { None, Button, Static, Edit, ListBox, ComboBox, ScrollBar, MdiClient, Dialog };

struct ClassRec {
  WNDCLASS wc;
  Builtin builtin = Builtin::None;
  std::vector<std::uint8_t> extra;
};

// A standard control's behaviour behind its class procedure.
class Control {
 public:
  virtual ~Control() = default;
  virtual QWidget* widget() = 0;
  // Returns true when it handled the message and set `result`.
  virtual bool handle(Window& w, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) = 0;
};

// A scroll bar whose position only the program moves: user actions become
// scroll messages to `notify` and the bar snaps back to `pos` unless the
// program sets a new one.
struct ScrollState {
  QScrollBar* bar = nullptr;
  int min = 0, max = 100, pos = 0;
  bool shown = false;
};

struct DialogState {
  DLGPROC proc = nullptr;
  std::string template_name;
  LRESULT result = 0;
  bool ended = false;
  bool modal = false;
  int def_id = IDOK;
  QFont font;
  int base_x = 4, base_y = 8;  // pixels per 4 horizontal and 8 vertical dialog units
};

class Frame;
class Surface;

struct Window {
  HWND handle;
  ClassRec* cls = nullptr;
  WNDPROC proc = nullptr;
  HWND parent, owner;
  UINT style = 0;
  int id = 0;
  std::string text;

  QPointer<QWidget> outer;   // what move_window places
  QPointer<QWidget> client;  // the client area
  Frame* frame = nullptr;
  Surface* surface = nullptr;
  QMdiSubWindow* sub = nullptr;

  QImage image;  // backing image of a Surface
  QRegion update;
  bool erase = false;

  std::vector<std::uint8_t> extra;
  LPARAM data = 0;
  HMENU menu;
  HCURSOR cursor;
  ScrollState hscroll, vscroll;
  std::unique_ptr<Control> control;
  std::unique_ptr<DialogState> dialog;
  std::vector<HWND> children;
  bool destroying = false;
  bool minimized = false;
};

Window* find(HWND h);
Window* window_of(const QObject* widget);  // the widget's window or its nearest ancestor's
void tag_widget(QWidget* widget, HWND h);
ClassRec* find_class(const std::string& name);
std::vector<Window*> all_windows();  // in creation order

// Input from Qt (and from tests) enters here.
void post_input(const MSG& msg);
void enqueue_key(QWidget* receiver, int qt_key, unsigned qt_mods, const QString& text, bool press);
void input_mouse(Window& under, UINT msg, QPoint local, WPARAM keys);
// The keyboard event a message refers to, for a control that receives it.
bool deliver_key_to_widget(Window& w, UINT msg, WPARAM wp);
void forget_input(std::uint32_t input);
void start_input();
void kill_window_timers(HWND h);
std::uint64_t next_timer_due();  // UINT64_MAX when no timer runs

// Set while the layer changes a widget itself, so the widget's signals do not
// report the change as the user's.
extern int g_programmatic;
struct Programmatic {
  Programmatic() { ++g_programmatic; }
  ~Programmatic() { --g_programmatic; }
  Programmatic(const Programmatic&) = delete;
  Programmatic& operator=(const Programmatic&) = delete;
};

// Controls report to their parent.
void notify_parent(Window& w, std::uint16_t code);
void scroll_to_parent(Window& w, std::uint16_t code, int pos);

// Per-window pieces kept in other files.
std::unique_ptr<Control> make_control(Builtin kind, Window& w, QWidget* parent_widget);
LRESULT builtin_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT dialog_proc_default(Window& w, UINT msg, WPARAM wp, LPARAM lp);
void register_incbutton_class();
void register_meter_class();
void link_label(Window& label, QWidget* buddy);
void set_combo_list_height(Window& combo, int pixels);
std::pair<int, int> edit_selection(Window& w);
void client_resized(Window& w);
void attach_window_scroll(Window& w, int bar);
ScrollState* scroll_state(Window& w, int bar);
void sync_scroll_widget(ScrollState& s);
// Makes `h` the active window and tells both windows, without asking Qt
// to bring it forward: for an activation Qt has already made.
HWND note_activation(HWND h);
void attach_menu_bar(Window& w);
QMenuBar* menu_bar_of(Window& w);
// Opens the bar's menu whose text has `mnemonic` after its "&" (any case;
// 0: the first menu), skipping greyed ones; a bare command on the bar is
// chosen. False when the window has no such menu.
bool enter_menu_bar(HWND hwnd, int mnemonic);
void relayout(Window& w);
QWidget* frame_widget(Window& w);    // the Frame, or null for controls
void repaint_surface(Window& w);     // shows the backing image again
void connect_scroll(QScrollBar* bar, HWND target, HWND control, UINT msg);
HWND create(const std::string& class_name, const std::string& text, UINT style, int x, int y, int cx,
            int cy, HWND parent, int id, LPARAM param, HMENU menu, bool mdi_child);

// Fonts: the interface font and Qt fonts for LOGFONTs.
QFont interface_font();
QFont qt_font(const LOGFONT& lf);
QFont dialog_font_of(const Window* w);  // the dialog's font, else the interface font
QColor qcolor(COLORREF c);
COLORREF colorref(QColor c);
QColor brush_color(HBRUSH brush, bool* null_brush);

// Testing hooks.
extern bool g_recording_boxes;
bool modal_handler_run(HWND dialog, const std::string& name);  // false: none installed
void record_modal_fault(const std::string& name);
int scripted_reply(HWND owner, const std::string& text, const std::string& caption, UINT style, int default_answer);
void record_beep();
bool running_offscreen();

// Keyboard state from input.
extern unsigned g_key_mods;    // testing::SHIFT | CONTROL | ALT
// Alt was pressed and nothing else since: its release enters the menu bar.
extern bool g_alt_alone;
extern unsigned g_mouse_keys;  // MK_LBUTTON | ...

void flush_graveyard();
extern int g_send_depth;
extern std::vector<HWND> g_modal_stack;

}  // namespace orv::win::detail

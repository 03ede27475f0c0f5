// What tests use to drive windows and dialogs as a user would, without
// blocking and without sleeping.
//
// Input goes in through the same path as real input (queued keyboard and
// mouse messages, clicks and scrolls on the real Qt widgets), so dialog
// navigation, notifications and accelerators behave as in the program.
// pump() then delivers everything queued, paints included.
//
// Modal dialogs call the installed modal handler with the new dialog after
// WM_INITDIALOG; the handler drives it and normally ends it. A dialog still
// open when the handler returns is ended with -1 and counted as a fault.
// Message boxes are recorded and answered by the scripted replies in order;
// when the script is empty they answer their default button.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/defs.h"
#include "platform/window/window.h"

namespace orv::win::testing {

// Selects Qt's offscreen platform unless QT_QPA_PLATFORM is set, forces a
// 1024x768 screen unless ORV_SCREEN_SIZE is set, starts the layer and turns
// on message-box recording.
void init_for_tests();

// Delivers every queued message, paint and due timer.
void pump();

class TestClock : public Clock {
 public:
  TestClock();   // installs itself
  ~TestClock() override;  // restores the real clock
  std::uint64_t now_ms() const override { return now_; }
  // Moves time forward, firing each timer that falls due at its time, and
  // delivering what the timers post, in order.
  void advance(std::uint64_t ms);

 private:
  std::uint64_t now_ = 1000;
};

// Keyboard: the key goes to the window with the focus, or to the menu open
// on the screen. `text` is the character it types, if any. VK_NUMPAD0 ..
// VK_DIVIDE are keypad keys.
inline constexpr unsigned SHIFT = 1, CONTROL = 2, ALT = 4;
void key(int vk, unsigned modifiers = 0, const std::string& text = "");
// Types each character as its key (letters, digits, punctuation, space).
void type(const std::string& text);
// The menu open on the screen and its highlighted item, by their texts;
// empty when no menu is open.
struct OpenMenu {
  std::string menu, item;
};
OpenMenu open_menu();
// Mouse messages as the window under the pointer, or the capture, gets them.
void mouse(HWND hwnd, UINT msg, int x, int y, WPARAM keys = 0);

// Acting on controls through their widgets.
void click(HWND control);                  // a button, check box, radio button or IncButton
void double_click_item(HWND list, int index);
void select_item(HWND list_or_combo, int index);  // as the user picks it: a click on a list's row
void scroll(HWND scroll_bar, int code);    // SB_LINEUP ... SB_BOTTOM; a list box's own bar
void drag_thumb(HWND scroll_bar, int pos); // SB_THUMBTRACK then SB_THUMBPOSITION
// The control's text selection (start, end).
std::pair<int, int> selection(HWND edit);

// The modal handler; nullptr removes it.
using ModalHandler = std::function<void(HWND dialog, const std::string& template_name)>;
void set_modal_handler(ModalHandler handler);
int modal_faults();

struct MessageBoxRecord {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style = 0;
  int answer = 0;
};
std::vector<MessageBoxRecord>& message_boxes();
void script_replies(std::vector<int> replies);
int beep_count();

// Clears the records above, the replies, the faults and the beeps.
void reset_records();

// A picture of the window as it shows after everything queued is
// delivered, written to `path`; false, said on standard error, when it
// cannot be written.
bool save_picture(HWND hwnd, const std::string& path);

// The colour of a client pixel of the window's backing image.
COLORREF pixel(HWND hwnd, int x, int y);

}  // namespace orv::win::testing

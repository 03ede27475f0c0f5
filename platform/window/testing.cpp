// Test driving: the test clock, simulated input, the modal handler and the
// message-box record.
#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/window/internal.h"
#include "platform/window/testing.h"

namespace orv::win::detail {

// Drives windows from a test as a user would and records what they did in return. Input functions
// look up the window by handle, give its widget keys, clicks or scroll actions, and then call pump
// so that the effects have happened when they return. TestClock moves time on by hand, pumping at
// each timer's due time. Message boxes take their answers from a queue of scripted replies and are
// logged, while beeps and modal faults are counted; this state is shared by the whole program
// until reset_records clears it. Call init_for_tests first, since it must set the environment
// before the window layer starts.
bool g_recording_boxes = false;

namespace {
testing::ModalHandler g_modal;
int g_faults = 0;
int g_beeps = 0;
std::deque<int> g_replies;
std::vector<testing::MessageBoxRecord> g_boxes;
}  // namespace

// False tells the caller that no handler is set. True says only that the handler ran, not that it
// closed the dialog.
bool modal_handler_run(HWND dialog, const std::string& name) {
  if (!g_modal) return false;
  testing::ModalHandler handler = g_modal;  // the handler may replace itself
  handler(dialog, name);
  return true;
}

void record_modal_fault(const std::string&) { ++g_faults; }

void record_beep() { ++g_beeps; }

// Replies are used up in order, and the default answers once they run out: with replies {7} and a
// default of 1, the first box gets 7 and the second 1. The record holds the answer actually given.
int scripted_reply(HWND owner, const std::string& text, const std::string& caption, UINT style, int default_answer) {
  int answer = default_answer;
  if (!g_replies.empty()) {
    answer = g_replies.front();
    g_replies.pop_front();
  }
  g_boxes.push_back(testing::MessageBoxRecord{owner, text, caption, style, answer});
  return answer;
}

}  // namespace orv::win::detail

namespace orv::win::testing {

using namespace detail;

void init_for_tests() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("ORV_SCREEN_SIZE", "1024x768", 0);
  // Comes after the environment is set, because Qt chooses its platform when the application
  // object is created. The settings above do not overwrite existing ones, so a caller can still
  // choose another platform or screen size.
  init_window_layer();
  g_recording_boxes = true;
}

// Runs until no message is left, delivering posted Qt events before each look at the queue because
// they may add messages. WM_QUIT ends the run without being processed, and the guard stops a
// window that keeps producing messages from hanging the test.
void pump() {
  MSG msg;
  for (int guard = 0; guard < 100000; ++guard) {
    QCoreApplication::sendPostedEvents();
    flush_graveyard();
    if (!peek_message(msg, true)) break;
    if (msg.message == WM_QUIT) break;
    process_message(msg);
  }
  // The loop can end at its guard limit right after process_message, without another flush at its
  // top.
  flush_graveyard();
}

TestClock::TestClock() { install_clock(this); }
TestClock::~TestClock() { install_clock(nullptr); }

// With the clock at 0 and a timer every 30 ms, advance(100) stops at 30, 60 and 90 before settling
// on 100. A jump straight to 100 would let handlers see the wrong time. A timer due exactly at the
// target still fires.
void TestClock::advance(std::uint64_t ms) {
  const std::uint64_t target = now_ + ms;
  // Step to each due time in turn; pump() fires whatever is due then.
  for (;;) {
    pump();
    const std::uint64_t next = next_timer_due();
    if (next > target) break;
    // A timer already overdue must not turn the clock back.
    now_ = std::max(now_, next);
  }
  now_ = target;
  pump();
}

// Translates the key code to Qt's, then delivers a press and a release. An open popup gets them
// first; otherwise they go to the focused window, and without one the key is dropped.
void key(int vk, unsigned modifiers, const std::string& text) {
  init_window_layer();
  int qt_key = 0;
  unsigned mods = 0;
  if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) mods |= Qt::KeypadModifier;
  // Letters, digits and function keys are consecutive in both numberings, so an offset is enough:
  // 'C' is two past 'A' and becomes Qt::Key_C.
  if (vk >= 'A' && vk <= 'Z') qt_key = Qt::Key_A + (vk - 'A');
  else if (vk >= '0' && vk <= '9') qt_key = Qt::Key_0 + (vk - '0');
  else if (vk >= VK_F1 && vk <= VK_F12) qt_key = Qt::Key_F1 + (vk - VK_F1);
  else {
    switch (vk) {
      case VK_BACK: qt_key = Qt::Key_Backspace; break;
      // Qt reports Shift+Tab as a key of its own, Backtab.
      case VK_TAB: qt_key = (modifiers & SHIFT) ? Qt::Key_Backtab : Qt::Key_Tab; break;
      case VK_RETURN: qt_key = Qt::Key_Return; break;
      case VK_ESCAPE: qt_key = Qt::Key_Escape; break;
      case VK_SPACE: qt_key = Qt::Key_Space; break;
      case VK_PRIOR: qt_key = Qt::Key_PageUp; break;
      case VK_NEXT: qt_key = Qt::Key_PageDown; break;
      case VK_END: qt_key = Qt::Key_End; break;
      case VK_HOME: qt_key = Qt::Key_Home; break;
      case VK_LEFT: qt_key = Qt::Key_Left; break;
      case VK_UP: qt_key = Qt::Key_Up; break;
      case VK_RIGHT: qt_key = Qt::Key_Right; break;
      case VK_DOWN: qt_key = Qt::Key_Down; break;
      case VK_INSERT: qt_key = Qt::Key_Insert; break;
      case VK_DELETE: qt_key = Qt::Key_Delete; break;
      case VK_PACKET: qt_key = Qt::Key_unknown; break;
      case VK_SHIFT: qt_key = Qt::Key_Shift; break;
      case VK_CONTROL: qt_key = Qt::Key_Control; break;
      case VK_MENU: qt_key = Qt::Key_Alt; break;
      case VK_ADD: qt_key = Qt::Key_Plus; break;
      case VK_SUBTRACT: qt_key = Qt::Key_Minus; break;
      case VK_MULTIPLY: qt_key = Qt::Key_Asterisk; break;
      case VK_DIVIDE: qt_key = Qt::Key_Slash; break;
      case VK_DECIMAL: qt_key = Qt::Key_Period; break;
      default: qt_key = vk; break;  // punctuation keys are their characters
    }
  }
  // Keypad digits have no case in the switch and come out of its default as raw codes, so they are
  // mapped here; the keypad modifier set above tells them from the top row.
  if (vk >= VK_NUMPAD0 && vk < VK_NUMPAD0 + 10) qt_key = Qt::Key_0 + (vk - VK_NUMPAD0);
  if (modifiers & SHIFT) mods |= Qt::ShiftModifier;
  if (modifiers & CONTROL) mods |= Qt::ControlModifier;
  if (modifiers & ALT) mods |= Qt::AltModifier;
  const QString qtext = QString::fromUtf8(text.c_str());
  // sendEvent delivers to the popup at once, bypassing the message queue used for ordinary
  // windows.
  if (QWidget* popup = QApplication::activePopupWidget()) {
    const auto qmods = Qt::KeyboardModifiers::fromInt(static_cast<int>(mods));
    QKeyEvent press(QEvent::KeyPress, qt_key, qmods, qtext), release(QEvent::KeyRelease, qt_key, qmods, qtext);
    QCoreApplication::sendEvent(popup, &press);
    QCoreApplication::sendEvent(popup, &release);
    pump();
    return;
  }
  Window* w = find(get_focus());
  if (!w || !w->client) return;
  QWidget* receiver = w->client;
  // In an editable combo box the inner line edit takes the typing; a plain drop-down has none and
  // receives the keys itself.
  if (auto* combo = qobject_cast<QComboBox*>(receiver); combo && combo->lineEdit()) receiver = combo->lineEdit();
  enqueue_key(receiver, qt_key, mods, qtext, true);
  enqueue_key(receiver, qt_key, mods, qtext, false);
  pump();
}

// A character beyond ASCII has no key of its own: it arrives as the text of
// a key event, as from an input method.
void type(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto u = static_cast<unsigned char>(text[i]);
    std::size_t len = 1;
    // Gathers the UTF-8 continuation bytes, those of the form 10xxxxxx, so a character is sent
    // whole: the bytes C3 A9 give a length of 2 and go out as one key.
    while (u >= 0x80 && i + len < text.size() &&
           (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80)
      ++len;
    if (u >= 0x80) {
      key(VK_PACKET, 0, text.substr(i, len));
    } else {
      // The key code is the same for both cases of a letter; the text and SHIFT carry the case.
      // "a" sends 'A' without SHIFT and with the text "a".
      const int vk = std::isalpha(u) ? std::toupper(u) : u;
      key(vk, std::isupper(u) ? SHIFT : 0, std::string(1, text[i]));
    }
    i += len;
  }
}

bool save_picture(HWND hwnd, const std::string& path) {
  // Handles waiting messages first, so the picture shows their effects.
  pump();
  if (render_to_png(hwnd, path)) return true;
  std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
  return false;
}

// Both strings are empty when no popup is open or the popup is not a menu; the second is also
// empty when no entry is highlighted.
OpenMenu open_menu() {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return {};
  return {menu->title().toStdString(), menu->activeAction() ? menu->activeAction()->text().toStdString() : ""};
}

void mouse(HWND hwnd, UINT msg, int x, int y, WPARAM keys) {
  Window* w = find(hwnd);
  if (!w) return;
  input_mouse(*w, msg, QPoint(x, y), keys);
  pump();
}

void click(HWND control) {
  Window* w = find(control);
  if (!w) return;
  // A Qt button is clicked through its own method, which does nothing while it is disabled. A
  // window with a surface gets a press and release at its centre, so an 80 by 20 control is hit at
  // (40, 10).
  if (auto* b = qobject_cast<QAbstractButton*>(w->client.data())) {
    b->click();
  } else if (w->surface) {
    const RECT r = get_client_rect(control);
    input_mouse(*w, WM_LBUTTONDOWN, QPoint(r.width() / 2, r.height() / 2), MK_LBUTTON);
    input_mouse(*w, WM_LBUTTONUP, QPoint(r.width() / 2, r.height() / 2), 0);
  }
  pump();
}

void double_click_item(HWND list, int index) {
  Window* w = find(list);
  if (!w) return;
  if (auto* l = qobject_cast<QListWidget*>(w->client.data()); l && index >= 0 && index < l->count()) {
    l->setCurrentRow(index);
    // Emits the signal directly instead of imitating two clicks, so the row has to be made current
    // first. An index out of range does nothing.
    emit l->itemDoubleClicked(l->item(index));
  }
  pump();
}

void select_item(HWND control, int index) {
  Window* w = find(control);
  if (!w) return;
  if (auto* l = qobject_cast<QListWidget*>(w->client.data())) {
    if (index < 0 || index >= l->count()) {
      // No row can be clicked here, so the index goes straight to Qt; -1 leaves no current row.
      l->setCurrentRow(index);
    } else {
      // A click on the row, as the mouse gives it.
      l->scrollToItem(l->item(index));
      // Valid only after the scroll above, which brings the row into view; the rectangle is in
      // viewport coordinates, so the events go to the viewport too.
      const QPoint at = l->visualItemRect(l->item(index)).center();
      const QPointF global = l->viewport()->mapToGlobal(QPointF(at));
      QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QApplication::sendEvent(l->viewport(), &press);
      QApplication::sendEvent(l->viewport(), &release);
    }
  } else if (auto* c = qobject_cast<QComboBox*>(w->client.data())) {
    c->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is raised by
    // hand.
    emit c->activated(index);
  }
  pump();
}

void scroll(HWND bar, int code) {
  Window* w = find(bar);
  auto* sb = w ? qobject_cast<QScrollBar*>(w->client.data()) : nullptr;
  // A list box is scrolled through its own vertical bar, so a test can pass the handle of either.
  if (auto* list = w ? qobject_cast<QListWidget*>(w->client.data()) : nullptr) sb = list->verticalScrollBar();
  if (!sb) return;
  QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
  switch (code) {
    case SB_LINEUP: action = QAbstractSlider::SliderSingleStepSub; break;
    case SB_LINEDOWN: action = QAbstractSlider::SliderSingleStepAdd; break;
    case SB_PAGEUP: action = QAbstractSlider::SliderPageStepSub; break;
    case SB_PAGEDOWN: action = QAbstractSlider::SliderPageStepAdd; break;
    case SB_TOP: action = QAbstractSlider::SliderToMinimum; break;
    case SB_BOTTOM: action = QAbstractSlider::SliderToMaximum; break;
    default: return;
  }
  // Unlike setting a value, triggerAction also announces the action, as a user's click on the bar
  // does.
  sb->triggerAction(action);
  pump();
}

void drag_thumb(HWND bar, int pos) {
  Window* w = find(bar);
  auto* sb = w ? qobject_cast<QScrollBar*>(w->client.data()) : nullptr;
  if (!sb) return;
  // The slider must be down while it moves, since Qt emits sliderMoved only then; letting go emits
  // sliderReleased. Positions outside the bar's range are clamped.
  sb->setSliderDown(true);
  sb->setSliderPosition(pos);
  sb->setSliderDown(false);
  pump();
}

std::pair<int, int> selection(HWND edit) {
  Window* w = find(edit);
  return w ? edit_selection(*w) : std::pair<int, int>{0, 0};
}

// An empty handler removes the current one, after which modal_handler_run returns false.
void set_modal_handler(ModalHandler handler) { g_modal = std::move(handler); }
int modal_faults() { return g_faults; }
std::vector<MessageBoxRecord>& message_boxes() { return g_boxes; }
// Replaces replies still waiting rather than adding to them.
void script_replies(std::vector<int> replies) { g_replies.assign(replies.begin(), replies.end()); }
int beep_count() { return g_beeps; }

// Leaves the modal handler and box recording as they are.
void reset_records() {
  g_boxes.clear();
  g_replies.clear();
  g_faults = 0;
  g_beeps = 0;
}

// Reads the window's stored image without pumping first. 0xFFFFFFFF means an unknown window, no
// image yet or a point outside it.
COLORREF pixel(HWND hwnd, int x, int y) {
  Window* w = find(hwnd);
  if (!w || w->image.isNull() || !w->image.rect().contains(x, y)) return 0xFFFFFFFF;
  return colorref(QColor(w->image.pixel(x, y)));
}

}  // namespace orv::win::testing

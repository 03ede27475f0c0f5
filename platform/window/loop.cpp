// The message queue, input from Qt, the message loop, timers and the clock,
// focus, capture, keyboard state and cursors.
#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>

#include "platform/window/internal.h"
#include "platform/window/menu.h"
#include "platform/window/resource.h"

namespace orv::win::detail {

// Bit 1 is Shift, 2 Control and 4 Alt. enqueue_key replaces the whole set, input_mouse only Shift
// and Control, and get_key_state reports from it.
unsigned g_key_mods = 0;
unsigned g_mouse_keys = 0;
bool g_alt_alone = false;
std::vector<HWND> g_modal_stack;

namespace {

// Posted messages may come from any thread; everything else is main-thread.
std::mutex g_queue_mutex;
std::deque<MSG> g_queue;

// The Qt event behind a queued key message, found through MSG::input. The receiver is a QPointer
// because the widget may be destroyed while the message still waits in the queue.
struct KeyInput {
  QPointer<QWidget> receiver;
  std::unique_ptr<QKeyEvent> event;
};
std::map<std::uint32_t, KeyInput> g_keys;
// Starts at 1 because an input id of 0 marks a message with no key record.
std::uint32_t g_next_input = 1;
// The input id of the message now being dispatched; deliver_key_to_widget uses it to find the
// original Qt event.
std::uint32_t g_current_input = 0;
// Above zero while this layer itself sends a key or moves the Qt focus. InputFilter and the
// focusChanged handler then stand aside, so the layer's own action is not taken for new user
// input.
int g_delivering = 0;

// These handles can outlast their windows, so get_focus and get_capture check them with find
// before giving them out.
HWND g_focus, g_capture;
POINT g_cursor_pos;
RECT g_clip;
bool g_clipping = false;
std::vector<HWND> g_navigation;
HWND g_accel_window;
HACCEL g_accel;

// Reads the steady clock, so a change of the system's wall time does not disturb the timers.
class RealClock : public Clock {
 public:
  std::uint64_t now_ms() const override {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
};
RealClock g_real_clock;
Clock* g_clock = &g_real_clock;

// Due times and intervals are milliseconds of g_clock; a timer is identified by its hwnd and id
// together.
struct Timer {
  HWND hwnd;
  UINT id = 0;
  UINT interval = 0;
  TIMERPROC proc = nullptr;
  std::uint64_t due = 0;
};
std::vector<Timer> g_timers;
UINT g_next_timer_id = 0x7000;
QTimer* g_wake_timer = nullptr;
QObject* g_waker = nullptr;

std::uint32_t now32() { return static_cast<std::uint32_t>(g_clock->now_ms()); }

// Qt key to our key code.
int vk_of(int key, Qt::KeyboardModifiers mods) {
  const bool keypad = mods & Qt::KeypadModifier;
  // Keypad digits must be tested before the plain ones: keypad 5 gives VK_NUMPAD0 + 5, while the
  // test further down would give '5'. Keypad keys not matched here, such as Enter, fall through to
  // the common tables.
  if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + (key - Qt::Key_0);
  if (keypad) {
    switch (key) {
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Slash: return VK_DIVIDE;
      case Qt::Key_Period: return VK_DECIMAL;
      default: break;
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
  }
  // Other printable ASCII keys, 0x21 to 0x7E, keep their Qt value, so ';' stays 0x3B. Zero means
  // no code, and enqueue_key then queues a message only for text beyond ASCII.
  return (key > 0x20 && key < 0x7F) ? key : 0;
}

unsigned mods_of(Qt::KeyboardModifiers m) {
  unsigned r = 0;
  if (m & Qt::ShiftModifier) r |= 1;
  if (m & Qt::ControlModifier) r |= 2;
  if (m & Qt::AltModifier) r |= 4;
  return r;
}

// Keyboard input for our widgets is queued as messages; shortcuts of Qt's own
// (mnemonics of buttons and labels) are turned off, navigation being ours.
// An open menu keeps its keys: Qt walks it with the arrows, chooses with
// Enter or an item's mnemonic, backs out with Escape and skips greyed items.
class InputFilter : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const auto type = e->type();
    // A click while Alt is held means that the release of Alt must not enter the menu bar.
    if (type == QEvent::MouseButtonPress) g_alt_alone = false;
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
      return false;
    // Keys that deliver_key_to_widget sends pass through this filter as well. Without the
    // g_delivering test they would be queued again instead of reaching the widget.
    if (g_delivering || !o->isWidgetType() || !window_of(o)) return false;
    if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o)) return false;
    if (type == QEvent::ShortcutOverride) {
      // Accepting the override tells Qt to send the key as an ordinary KeyPress rather than match
      // it against shortcuts; that KeyPress then comes through here and is queued.
      e->accept();
      return true;
    }
    auto* k = static_cast<QKeyEvent*>(e);
    enqueue_key(static_cast<QWidget*>(o), k->key(), k->modifiers().toInt(), k->text(),
                type == QEvent::KeyPress);
    // Stops the event, so the widget sees the key only if the dispatched message leads to
    // deliver_key_to_widget.
    return true;
  }
};

void schedule_wake();

}  // namespace

// Needs an existing QApplication, which owns the waker and the wake timer. The filter is static,
// so it outlives the call that installs it.
void start_input() {
  static InputFilter filter;
  QCoreApplication::instance()->installEventFilter(&filter);
  QObject::connect(qApp, &QApplication::focusChanged, [](QWidget*, QWidget* now) {
    // An open menu holds the keys without moving the focus of our windows.
    if (qobject_cast<QMenu*>(now) || qobject_cast<QMenuBar*>(now)) return;
    Window* w = window_of(now);
    // set_focus moves the Qt focus itself with g_delivering raised; this test keeps that change
    // from calling set_focus again.
    if (w && w->handle != g_focus && !g_delivering) set_focus(w->handle);
    // The window the user brought forward is the active one.
    if (const HWND top = w ? get_top_level(w->handle) : HWND{}; top && top != get_active_window()) note_activation(top);
  });
  g_waker = new QObject(QCoreApplication::instance());
  g_wake_timer = new QTimer(QCoreApplication::instance());
  // Single shot, as get_message sets it anew before each wait. Its timeout has no handler here:
  // the Qt event alone ends the wait.
  g_wake_timer->setSingleShot(true);
}

void post_input(const MSG& msg) {
  std::lock_guard lock(g_queue_mutex);
  // Moves coalesce, as the newest position is all a window needs.
  if (msg.message == WM_MOUSEMOVE && !g_queue.empty() && g_queue.back().message == WM_MOUSEMOVE &&
      g_queue.back().hwnd == msg.hwnd) {
    // Only the last queued message is replaced, so a button message between two moves keeps its
    // place and both moves survive.
    g_queue.back() = msg;
    return;
  }
  g_queue.push_back(msg);
}

void enqueue_key(QWidget* receiver, int qt_key, unsigned qt_mods, const QString& text, bool press) {
  Window* w = window_of(receiver);
  if (!w) return;
  const auto mods = Qt::KeyboardModifiers::fromInt(static_cast<int>(qt_mods));
  // A key that has no code of ours but types text (a character beyond
  // ASCII, or one composed by an input method) travels as VK_PACKET.
  int vk = vk_of(qt_key, mods);
  if (!vk && !text.isEmpty() && text.at(0).unicode() >= 0x80) vk = VK_PACKET;
  unsigned m = mods_of(mods);
  // The modifier keys set their own bit by hand, whatever Qt reports for the event: pressing Shift
  // with m = 0 gives 1, releasing it with m = 1 gives 0.
  if (qt_key == Qt::Key_Shift) m = press ? (m | 1) : (m & ~1u);
  if (qt_key == Qt::Key_Control) m = press ? (m | 2) : (m & ~2u);
  if (qt_key == Qt::Key_Alt) m = press ? (m | 4) : (m & ~4u);
  // Stored before the return for unknown keys, so the modifier state follows keys that send no
  // message too.
  g_key_mods = m;
  if (!vk) return;
  // Any later key press with a code clears the flag; releases leave it alone, so it still holds
  // when Alt comes up.
  if (press) g_alt_alone = qt_key == Qt::Key_Alt;
  const std::uint32_t id = g_next_input++;
  g_keys[id] = KeyInput{receiver, std::make_unique<QKeyEvent>(press ? QEvent::KeyPress : QEvent::KeyRelease,
                                                              qt_key, mods, text)};
  // The Alt key's own release and F10, the menu key, are system keys too.
  const bool alt = (m & 4) || qt_key == Qt::Key_Alt || vk == VK_F1 + 9;
  MSG msg;
  msg.hwnd = w->handle;
  msg.message = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  msg.wparam = static_cast<WPARAM>(vk);
  // Bit 0 is a repeat count of one and bit 29 marks a system key.
  msg.lparam = 1 | (alt ? (1 << 29) : 0);
  msg.time = now32();
  msg.input = id;
  post_input(msg);
}

// Queues a mouse message for the capture window if there is one, else for the window under the
// mouse. The position is clamped on screen first and then mapped to the target's client area, so
// under capture it can be negative or beyond the client size.
void input_mouse(Window& under, UINT msg, QPoint local, WPARAM keys) {
  QPoint global = under.client ? under.client->mapToGlobal(local) : local;
  if (g_clipping) {
    // Right and bottom are exclusive: a clip from 100 to 200 allows 100 to 199. The inner max
    // keeps the upper bound from falling below the lower one for an empty rectangle, which
    // std::clamp does not permit.
    const QPoint clamped(std::clamp(global.x(), g_clip.left, std::max(g_clip.left, g_clip.right - 1)),
                         std::clamp(global.y(), g_clip.top, std::max(g_clip.top, g_clip.bottom - 1)));
    if (clamped != global) {
      global = clamped;
      QCursor::setPos(global);
    }
  }
  g_cursor_pos = POINT{global.x(), global.y()};
  Window* target = find(g_capture) ? find(g_capture) : &under;
  const QPoint p = target->client ? target->client->mapFromGlobal(global) : local;
  g_mouse_keys = keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
  // The mouse flags carry Shift and Control but not Alt, so the Alt bit is kept from the last key
  // event.
  g_key_mods = (g_key_mods & 4u) | ((keys & MK_SHIFT) ? 1u : 0u) | ((keys & MK_CONTROL) ? 2u : 0u);
  MSG m;
  m.hwnd = target->handle;
  m.message = msg;
  m.wparam = keys;
  m.lparam = make_lparam(p.x(), p.y());
  m.time = now32();
  m.pt = POINT{global.x(), global.y()};
  post_input(m);
}

void forget_input(std::uint32_t input) { g_keys.erase(input); }

// Gives a control the Qt key event behind the current message. A WM_CHAR with no record gets a
// made-up key press carrying its character; any other message without a record returns false.
bool deliver_key_to_widget(Window& w, UINT msg, WPARAM wp) {
  QWidget* target = w.client;
  std::unique_ptr<QKeyEvent> event;
  auto it = g_keys.find(g_current_input);
  if (it != g_keys.end() && it->second.event) {
    // If the widget that first received the key is gone, the window's client widget takes it.
    if (it->second.receiver) target = it->second.receiver;
    // A copy is sent because the record stays in g_keys until dispatch_message has finished with
    // the message.
    event.reset(static_cast<QKeyEvent*>(it->second.event->clone()));
  } else if (msg == WM_CHAR) {
    const QString text(QChar(static_cast<char16_t>(wp & 0xFF)));
    event = std::make_unique<QKeyEvent>(QEvent::KeyPress, 0, Qt::NoModifier, text);
  } else {
    return false;
  }
  if (!target) return false;
  ++g_delivering;
  QCoreApplication::sendEvent(target, event.get());
  --g_delivering;
  return true;
}

bool running_offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

std::uint64_t next_timer_due() {
  // The largest value stands for no timer, and any real due time is smaller.
  std::uint64_t next = UINT64_MAX;
  for (const Timer& t : g_timers) next = std::min(next, t.due);
  return next;
}

void kill_window_timers(HWND h) {
  std::erase_if(g_timers, [h](const Timer& t) { return t.hwnd == h; });
}

namespace {

bool take_queued(MSG& msg, bool remove) {
  std::lock_guard lock(g_queue_mutex);
  if (g_queue.empty()) return false;
  msg = g_queue.front();
  // When only peeking, the message stays at the front and the next call returns it again.
  if (remove) g_queue.pop_front();
  return true;
}

// Paint messages are not stored: one is made for the first visible surface, in creation order,
// with a non-empty update region. The same window is reported again until that region is empty,
// whether or not the caller removes messages.
bool take_paint(MSG& msg) {
  for (Window* w : all_windows()) {
    if (!w->update.isEmpty() && w->surface && is_window_visible(w->handle)) {
      msg = MSG{};
      msg.hwnd = w->handle;
      msg.message = WM_PAINT;
      msg.time = now32();
      return true;
    }
  }
  return false;
}

// Picks the timer that has been due longest; on a tie the one earlier in the list wins.
bool take_timer(MSG& msg, bool remove) {
  const std::uint64_t now = g_clock->now_ms();
  Timer* first = nullptr;
  for (Timer& t : g_timers)
    if (t.due <= now && (!first || t.due < first->due)) first = &t;
  if (!first) return false;
  msg = MSG{};
  msg.hwnd = first->hwnd;
  msg.message = WM_TIMER;
  msg.wparam = first->id;
  // The callback travels in lparam, where dispatch_message looks for it.
  msg.lparam = reinterpret_cast<LPARAM>(first->proc);
  msg.time = static_cast<std::uint32_t>(first->due);
  if (remove) {
    // Stepping from the old due time keeps the rhythm. With interval 100 and due 1000, a call at
    // 1030 gives 1100; a call at 1350 finds 1100 already past and gives 1450.
    first->due += first->interval;
    if (first->due <= now) first->due = now + first->interval;  // a late loop fires once
  }
  return true;
}

void schedule_wake() {
  // An installed clock does not run with real time, so a Qt timer could not tell when its timers
  // fall due.
  if (!g_wake_timer || g_clock != &g_real_clock || g_timers.empty()) return;
  std::uint64_t next = g_timers.front().due;
  for (const Timer& t : g_timers) next = std::min(next, t.due);
  const std::uint64_t now = g_clock->now_ms();
  // The cap keeps the wait within an int. Waking early does no harm, as get_message finds nothing
  // due and schedules again.
  g_wake_timer->start(static_cast<int>(next > now ? std::min<std::uint64_t>(next - now, 1u << 30) : 0));
}

}  // namespace

}  // namespace orv::win::detail

namespace orv::win {

using namespace detail;

bool post_message(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Window handles are checked on delivery, which keeps this free of the
  // main thread's table.
  MSG m;
  // May run on any thread: the queue is locked, and the handle is stored unchecked.
  m.hwnd = h;
  m.message = msg;
  m.wparam = wp;
  m.lparam = lp;
  {
    std::lock_guard lock(g_queue_mutex);
    g_queue.push_back(m);
  }
  // Ends the wait in get_message. Qt keeps the posted event, so one that arrives just before the
  // wait starts is not lost. The waker is null until start_input has run.
  if (g_waker) QCoreApplication::postEvent(g_waker, new QEvent(QEvent::User));
  return true;
}

void post_quit_message(int exit_code) {
  // Goes to the back of the queue, so messages posted earlier are handled before the loop ends.
  post_message(HWND{}, WM_QUIT, static_cast<WPARAM>(exit_code), 0);
}

// Lets Qt run first so that fresh input is in the queue, then tries queued messages, due timers
// and painting in that order. Painting therefore waits until the queue is empty and no timer is
// due.
bool peek_message(MSG& msg, bool remove) {
  init_window_layer();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (take_queued(msg, remove)) return true;
  if (take_timer(msg, remove)) return true;
  return take_paint(msg);
}

// Blocks until a message comes. False means WM_QUIT, with the exit code left in msg.wparam.
bool get_message(MSG& msg) {
  init_window_layer();
  for (;;) {
    flush_graveyard();
    if (peek_message(msg, true)) {
      if (msg.message == WM_QUIT) return false;
      return true;
    }
    schedule_wake();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  }
}

// Adds a character message for a key press that types text. It must run before dispatch_message,
// which drops the key record the text is read from.
void translate_message(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return;
  Window* w = find(msg.hwnd);
  if (!w || w->control) return;  // controls take their characters with the key
  auto it = g_keys.find(msg.input);
  if (it == g_keys.end() || it->second.event->text().isEmpty()) return;
  const QChar c = it->second.event->text().at(0);
  // Lets through 0x20 to 0xFF plus backspace, tab, return and escape. Control+C, whose text is
  // usually 0x03, thus makes no character message.
  if (c.unicode() > 0xFF || (c.unicode() < 0x20 && c.unicode() != 0x08 && c.unicode() != 0x0D &&
                             c.unicode() != 0x1B && c.unicode() != 0x09))
    return;
  MSG ch = msg;
  ch.message = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  ch.wparam = c.unicode();
  // The character has no key record of its own; the record stays with the key-down message.
  ch.input = 0;
  std::lock_guard lock(g_queue_mutex);
  // Put at the front so that the character follows its own key press: with A and B both queued,
  // the order is A down, 'a', B down.
  g_queue.push_front(ch);
}

LRESULT dispatch_message(const MSG& msg) {
  if (msg.message == WM_TIMER && msg.lparam) {
    // A timer with a callback goes straight to it and skips the window procedure, which also
    // serves timers without a window.
    reinterpret_cast<TIMERPROC>(msg.lparam)(msg.hwnd, WM_TIMER, static_cast<UINT>(msg.wparam), msg.time);
    return 0;
  }
  // A handler may run a message loop of its own, so the outer message's input id is put back
  // afterwards.
  const std::uint32_t saved = g_current_input;
  g_current_input = msg.input;
  const LRESULT r = send_message(msg.hwnd, msg.message, msg.wparam, msg.lparam);
  g_current_input = saved;
  if (msg.input) forget_input(msg.input);
  return r;
}

void add_navigation_dialog(HWND dialog) {
  if (std::find(g_navigation.begin(), g_navigation.end(), dialog) == g_navigation.end())
    g_navigation.push_back(dialog);
}

void remove_navigation_dialog(HWND dialog) { std::erase(g_navigation, dialog); }

// A message goes to the top modal dialog alone if one is open, else to the navigation dialogs and
// then the accelerators. Whoever consumes it ends its journey, so the key record is dropped here;
// otherwise dispatch_message drops it.
void process_message(const MSG& msg) {
  if (!g_modal_stack.empty()) {
    if (is_dialog_message(g_modal_stack.back(), msg)) return forget_input(msg.input);
  } else {
    // Iterates over a copy because handling a message can add or remove dialogs; is_window skips
    // those destroyed meanwhile.
    for (HWND d : std::vector<HWND>(g_navigation))
      if (is_window(d) && is_dialog_message(d, msg)) return forget_input(msg.input);
    if (g_accel && translate_accelerator(g_accel_window, g_accel, msg)) return forget_input(msg.input);
  }
  translate_message(msg);
  dispatch_message(msg);
}

int run_message_loop(HWND accel_window, HACCEL accel) {
  g_accel_window = accel_window;
  g_accel = accel;
  MSG msg;
  while (get_message(msg)) process_message(msg);
  g_accel = {};
  // get_message left WM_QUIT in msg, so wparam is the code given to post_quit_message.
  return static_cast<int>(msg.wparam);
}

// ---- timers -----------------------------------------------------------------------
UINT set_timer(HWND h, UINT id, UINT ms, TIMERPROC proc) {
  if (h && !is_window(h)) return 0;
  // Without a window the caller's id is ignored and a new one is handed out; the caller needs the
  // return value to kill the timer.
  if (!h) id = g_next_timer_id++;
  // At least 1 ms: an interval of 0 would leave the timer due at every call, and take_paint would
  // not get its turn.
  const std::uint64_t due = g_clock->now_ms() + std::max<UINT>(ms, 1);
  for (Timer& t : g_timers) {
    // Setting an existing timer again replaces its interval and callback and restarts its wait.
    if (t.hwnd == h && t.id == id) {
      t.interval = std::max<UINT>(ms, 1);
      t.proc = proc;
      t.due = due;
      schedule_wake();
      return id ? id : 1;
    }
  }
  g_timers.push_back(Timer{h, id, std::max<UINT>(ms, 1), proc, due});
  schedule_wake();
  // Zero means failure, so a timer with id 0 is reported as 1.
  return id ? id : 1;
}

bool kill_timer(HWND h, UINT id) {
  const auto before = g_timers.size();
  std::erase_if(g_timers, [&](const Timer& t) { return t.hwnd == h && t.id == id; });
  return g_timers.size() != before;
}

std::uint32_t get_tick_count() { return now32(); }

void install_clock(Clock* clock) {
  // Timers keep their distance to now across the change.
  const std::uint64_t before = g_clock->now_ms();
  g_clock = clock ? clock : &g_real_clock;
  const std::uint64_t after = g_clock->now_ms();
  // With the old clock at 5000 and the new one at 100, a timer due at 5200 becomes due at 300. An
  // overdue timer becomes due at once.
  for (Timer& t : g_timers) t.due = t.due >= before ? after + (t.due - before) : after;
}

// ---- focus, capture, keyboard -----------------------------------------------------
HWND set_focus(HWND h) {
  const HWND old = find(g_focus) ? g_focus : HWND{};
  Window* w = find(h);
  if (h && !w) return old;
  if (old == h) return old;
  // Set before the messages go out, so get_focus already gives the new window inside their
  // handlers.
  g_focus = h;
  if (old) send_message(old, WM_KILLFOCUS, h.id);
  // The WM_KILLFOCUS handler may have destroyed the window or moved the focus elsewhere; then
  // WM_SETFOCUS is not sent.
  if (find(h) && g_focus == h) {
    send_message(h, WM_SETFOCUS, old.id);
    // A window that handed the focus on (to a control of its own) keeps
    // its widget out of the way.
    if (g_focus == h && (w = find(h)) && w->client && !w->client->hasFocus()) {
      ++g_delivering;
      w->client->setFocus(Qt::OtherFocusReason);
      --g_delivering;
    }
  }
  return old;
}

HWND get_focus() { return find(g_focus) ? g_focus : HWND{}; }

HWND set_capture(HWND h) {
  const HWND old = get_capture();
  Window* w = find(h);
  if (!w) return old;
  // The old holder is told before g_capture changes, so get_capture still names it while it
  // handles the message.
  if (old && old != h) send_message(old, WM_CAPTURECHANGED, 0, handle_param(h));
  g_capture = h;
  if (w->client && !running_offscreen()) w->client->grabMouse();
  return old;
}

void release_capture() {
  Window* w = find(g_capture);
  // Cleared before the message is sent, so a handler of WM_CAPTURECHANGED finds no capture.
  g_capture = {};
  if (w) {
    if (w->client && !running_offscreen()) w->client->releaseMouse();
    send_message(w->handle, WM_CAPTURECHANGED, 0, 0);
  }
}

HWND get_capture() { return find(g_capture) ? g_capture : HWND{}; }

std::int16_t get_key_state(int vk) {
  bool down = false;
  switch (vk) {
    case VK_SHIFT: down = g_key_mods & 1; break;
    case VK_CONTROL: down = g_key_mods & 2; break;
    case VK_MENU: down = g_key_mods & 4; break;
    case VK_LBUTTON: down = g_mouse_keys & MK_LBUTTON; break;
    case VK_RBUTTON: down = g_mouse_keys & MK_RBUTTON; break;
    case VK_MBUTTON: down = g_mouse_keys & MK_MBUTTON; break;
    default: break;
  }
  // The high bit marks a key that is down, so callers can test for a negative value. Keys other
  // than those listed read as up.
  return static_cast<std::int16_t>(down ? -32768 : 0);
}

void message_beep(UINT) {
  record_beep();
  if (!running_offscreen()) QApplication::beep();
}

// ---- cursors --------------------------------------------------------------------------
namespace {

struct CursorRec {
  QCursor cursor;
};
// Entries are not removed, so a handle stays valid as the list grows; id 0 is the null cursor.
std::vector<CursorRec> g_cursors;  // id = index + 1
HCURSOR g_current_cursor;

HCURSOR add_cursor(const QCursor& c) {
  g_cursors.push_back(CursorRec{c});
  return HCURSOR{static_cast<std::uint32_t>(g_cursors.size())};
}

}  // namespace

HCURSOR load_cursor(int stock_id) {
  init_window_layer();
  // Each stock cursor is made once and shared; an unknown id returns a null handle and is not
  // remembered.
  static std::map<int, HCURSOR> stock;
  if (auto it = stock.find(stock_id); it != stock.end()) return it->second;
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (stock_id) {
    case IDC_IBEAM: shape = Qt::IBeamCursor; break;
    case IDC_WAIT: shape = Qt::WaitCursor; break;
    case IDC_CROSS: shape = Qt::CrossCursor; break;
    case IDC_SIZEWE: shape = Qt::SizeHorCursor; break;
    case IDC_SIZENS: shape = Qt::SizeVerCursor; break;
    case IDC_SIZEALL: shape = Qt::SizeAllCursor; break;
    case IDC_UPARROW: shape = Qt::UpArrowCursor; break;
    case IDC_ARROW: break;
    default: return {};
  }
  return stock[stock_id] = add_cursor(QCursor(shape));
}

HCURSOR load_cursor(const std::string& name) {
  init_window_layer();
  const ImageResource* r = resources().image(ImageKind::Cursor, name);
  if (!r) return {};
  const QPixmap pm(QString::fromStdString(r->path));
  if (pm.isNull()) return {};
  return add_cursor(QCursor(pm, r->hotspot.x, r->hotspot.y));
}

HCURSOR set_cursor(HCURSOR c) {
  const HCURSOR old = g_current_cursor;
  // A null or unknown handle leaves the current cursor in place.
  if (c.id == 0 || c.id > g_cursors.size()) return old;
  g_current_cursor = c;
  const QCursor& q = g_cursors[c.id - 1].cursor;
  // The capture window gets the shape even when the mouse is outside it; without capture, it goes
  // to the widget under the mouse if that belongs to one of our windows.
  if (Window* w = find(g_capture)) {
    if (w->client) w->client->setCursor(q);
  } else if (QWidget* under = QApplication::widgetAt(QCursor::pos())) {
    if (window_of(under)) under->setCursor(q);
  }
  return old;
}

HCURSOR get_cursor() { return g_current_cursor; }

POINT get_cursor_pos() {
  // Offscreen, the position is the last one recorded by input_mouse or set_cursor_pos.
  if (running_offscreen()) return g_cursor_pos;
  const QPoint p = QCursor::pos();
  return POINT{p.x(), p.y()};
}

void set_cursor_pos(POINT p) {
  g_cursor_pos = p;
  if (!running_offscreen()) QCursor::setPos(p.x, p.y);
}

void clip_cursor(const RECT* r) {
  // Only records the limit; input_mouse applies it at the next mouse event. Null lifts it.
  g_clipping = r != nullptr;
  if (r) g_clip = *r;
}

bool get_clip_cursor(RECT* r) {
  // The caller's rectangle is left untouched when no clip is set.
  if (r && g_clipping) *r = g_clip;
  return g_clipping;
}

}  // namespace orv::win

// Window classes, the window table, the Frame and Surface widgets, geometry,
// extra bytes, invalidation and the window scroll bars.
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollBar>
#include <QtGui/QIcon>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/window/draw.h"
#include "platform/window/menu.h"
#include "platform/window/internal.h"
#include "platform/window/resource.h"

namespace orv::win::detail {

namespace {

// Each window keeps a raw ClassRec pointer in cls, so a class may leave this table only when no
// window uses it; unregister_class() checks that.
std::map<std::string, std::unique_ptr<ClassRec>> g_classes;  // keys upper-cased
std::map<std::uint32_t, std::unique_ptr<Window>> g_windows;
// Windows already out of g_windows but not yet freed. Code further up the stack may still hold a
// Window pointer or reference to one, since a message handler can destroy the very window it is
// handling.
std::vector<std::unique_ptr<Window>> g_graveyard;
// Only counts up, so short of wrapping round, a handle kept after its window has gone finds
// nothing rather than a newer window.
std::uint32_t g_next_window = 1;

}  // namespace

// How many send_message() calls are on the stack. Above zero, a caller may still be using a buried
// window, so flush_graveyard() frees nothing.
int g_send_depth = 0;
// While this is not zero the scroll bar handlers return at once, so a bar moved by the program
// does not report back as if the user had moved it.
int g_programmatic = 0;

Window* find(HWND h) {
  auto it = g_windows.find(h.id);
  return it == g_windows.end() ? nullptr : it->second.get();
}

// The nearest tagged widget going up the parents decides, even when its window is gone.
// destroy_window() removes the tag from its widgets, so the walk then passes them by and goes on
// to what encloses them.
Window* window_of(const QObject* o) {
  for (; o; o = o->parent()) {
    const QVariant v = o->property("orv_hwnd");
    if (v.isValid()) return find(HWND{v.toUInt()});
  }
  return nullptr;
}

void tag_widget(QWidget* widget, HWND h) { widget->setProperty("orv_hwnd", QVariant(h.id)); }

ClassRec* find_class(const std::string& name) {
  auto it = g_classes.find(upper_case(name));
  return it == g_classes.end() ? nullptr : it->second.get();
}

// A snapshot in handle order. Windows made later are not in it, and the pointers are good only
// until the graveyard is next emptied.
std::vector<Window*> all_windows() {
  std::vector<Window*> out;
  for (auto& [id, w] : g_windows) out.push_back(w.get());
  return out;
}

void flush_graveyard() {
  if (g_send_depth == 0) g_graveyard.clear();
}

// The client area of a window that draws itself.
class Surface : public QWidget {
 public:
  Surface(Window& w, QWidget* parent) : QWidget(parent), handle_(w.handle) {
    // paintEvent() covers the exposed area from the image, so Qt need not clear it first, which
    // would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt reports moves only while a button is held, and plain hovering would give
    // no WM_MOUSEMOVE.
    setMouseTracking(true);
  }

 protected:
  // Only copies the exposed part of the backing image to the screen; the program gets no message
  // from here. Its drawing is in the image already, and repaint_surface() asks for a fresh copy.
  void paintEvent(QPaintEvent* e) override {
    if (Window* w = detail::find(handle_)) {
      QPainter p(this);
      p.drawImage(e->rect().topLeft(), w->image, e->rect());
    }
  }
  void resizeEvent(QResizeEvent*) override {
    if (Window* w = detail::find(handle_)) client_resized(*w);
  }
  void mousePressEvent(QMouseEvent* e) override { mouse(e, false); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(e, true); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Window* w = detail::find(handle_);
    if (!w) return;
    const UINT msg = e->button() == Qt::RightButton ? WM_RBUTTONUP
                     : e->button() == Qt::MiddleButton ? WM_MBUTTONUP
                                                        : WM_LBUTTONUP;
    // Qt leaves the released button out of buttons(), so releasing the left button alone passes no
    // MK_LBUTTON, while a right button still held shows as MK_RBUTTON.
    input_mouse(*w, msg, e->position().toPoint(), keys(e));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (Window* w = detail::find(handle_)) input_mouse(*w, WM_MOUSEMOVE, e->position().toPoint(), keys(e));
  }
  void wheelEvent(QWheelEvent* e) override {
    if (Window* w = detail::find(handle_)) {
      const int delta = e->angleDelta().y();
      // The turn goes in the high word as 16 bits: one notch towards the user is -120, stored as
      // 0xFF88, and must be read back as a signed number.
      post_message(w->handle, WM_MOUSEWHEEL, make_long(0, static_cast<std::uint32_t>(delta)),
                   make_lparam(0, 0));
    }
  }

 private:
  static WPARAM keys(const QMouseEvent* e) {
    WPARAM k = 0;
    if (e->buttons() & Qt::LeftButton) k |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) k |= MK_RBUTTON;
    if (e->buttons() & Qt::MiddleButton) k |= MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) k |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
  }
  void mouse(QMouseEvent* e, bool dbl) {
    Window* w = detail::find(handle_);
    if (!w) return;
    // A class without CS_DBLCLKS gets the second press of a double click as an ordinary press, so
    // two quick clicks read as down, up, down, up. The middle button sends WM_MBUTTONDOWN either
    // way.
    const bool dblclk = dbl && (w->cls->wc.style & CS_DBLCLKS);
    UINT msg = WM_LBUTTONDOWN;
    if (e->button() == Qt::RightButton) msg = dblclk ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
    else if (e->button() == Qt::MiddleButton) msg = WM_MBUTTONDOWN;
    else if (dblclk) msg = WM_LBUTTONDBLCLK;
    input_mouse(*w, msg, e->position().toPoint(), keys(e));
  }

  // A handle and not a pointer, because the widget outlives its window: destroy_window() removes
  // the record at once but leaves the widget to deleteLater(), and events may still arrive in
  // between. Each event looks the window up anew.
  HWND handle_;
};

// The outer widget of a window that draws itself.
class Frame : public QWidget {
 public:
  Frame(Window& w, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), handle_(w.handle) {}
  // Shares out the frame from the outside in: border, menu bar, scroll bars, and the surface gets
  // what is left. With a scroll bar extent of 16, a frame 300 wide puts the vertical bar at x 284
  // and leaves the surface 284 wide.
  void relayout() {
    Window* w = detail::find(handle_);
    if (!w || !w->surface) return;
    QRect r = rect();
    // Only a bordered child gives up a pixel on each side, for the line paintEvent() draws there.
    if (w->style & WS_BORDER && w->style & WS_CHILD) r.adjust(1, 1, -1, -1);
    if (menubar_) {
      const int h = menubar_->sizeHint().height();
      menubar_->setGeometry(r.left(), r.top(), r.width(), h);
      r.setTop(r.top() + h);
    }
    const int ext = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // In a window with a frame, shown implies that the bar exists: the code that sets it attaches
    // the bar first. The lines below rely on that and do not test the pointer.
    const bool hs = w->hscroll.shown, vs = w->vscroll.shown;
    if (vs) {
      // QRect::right() is the last pixel inside, hence the + 1. With both bars shown each stops
      // short of the corner, which stays empty.
      w->vscroll.bar->setGeometry(r.right() + 1 - ext, r.top(), ext, r.height() - (hs ? ext : 0));
      w->vscroll.bar->show();
    } else if (w->vscroll.bar) {
      w->vscroll.bar->hide();
    }
    if (hs) {
      w->hscroll.bar->setGeometry(r.left(), r.bottom() + 1 - ext, r.width() - (vs ? ext : 0), ext);
      w->hscroll.bar->show();
    } else if (w->hscroll.bar) {
      w->hscroll.bar->hide();
    }
    if (vs) r.setRight(r.right() - ext);
    if (hs) r.setBottom(r.bottom() - ext);
    w->surface->setGeometry(r);
    // A hidden widget gets its resize event only when it is shown, so the client is told here. If
    // Surface::resizeEvent() came first, the image normally has the new size already and this call
    // returns early.
    client_resized(*w);
  }
  void set_menubar(QMenuBar* bar) {
    menubar_ = bar;
    relayout();
  }
  QMenuBar* menubar() const { return menubar_; }

 protected:
  void resizeEvent(QResizeEvent*) override { relayout(); }
  void paintEvent(QPaintEvent*) override {
    Window* w = detail::find(handle_);
    if (w && (w->style & WS_BORDER) && (w->style & WS_CHILD)) {
      QPainter p(this);
      p.setPen(Qt::black);
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }
  void closeEvent(QCloseEvent* e) override {
    // The window decides: WM_CLOSE destroys it by default.
    e->ignore();
    // Posted, so that the window is not destroyed while Qt is still in the middle of this event.
    if (Window* w = detail::find(handle_)) post_message(w->handle, WM_CLOSE);
  }

 private:
  HWND handle_;
  QMenuBar* menubar_ = nullptr;
};

void relayout(Window& w) {
  if (w.frame) w.frame->relayout();
}

QWidget* frame_widget(Window& w) { return w.frame; }

void repaint_surface(Window& w) {
  if (w.surface) w.surface->update();
}

// Fits the backing image to the surface, keeps the old picture at the top left, marks what must be
// painted and sends WM_SIZE. It is reached from both relayout() and the resize event, and the size
// test keeps one change from being reported twice. The WM_SIZE handler may destroy the window, so
// callers must look it up again before using it.
void client_resized(Window& w) {
  if (!w.surface) return;
  const QSize size = w.surface->size();
  if (size == w.image.size()) return;
  const QSize old = w.image.size();
  // At least one pixel each way, because a QImage of no size is null and cannot be painted on.
  QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  bool null_brush = false;
  const QColor fill = w.cls->wc.background ? brush_color(w.cls->wc.background, &null_brush) : QColor(Qt::white);
  // A window with no brush, or the null brush, starts out white, so that what it never paints is
  // not left undefined.
  img.fill(null_brush ? QColor(Qt::white) : fill);
  if (!w.image.isNull()) {
    QPainter p(&img);
    p.drawImage(0, 0, w.image);
  }
  w.image = img;
  const UINT redraw = w.cls->wc.style & (CS_HREDRAW | CS_VREDRAW);
  // Growing from 200 by 100 to 250 by 100 normally invalidates just the strip from x 200 to 249.
  // Either redraw flag invalidates the whole client area, whichever side changed, and so does the
  // first sizing.
  if (redraw || old.isEmpty()) {
    invalidate_rect(w.handle, nullptr, true);
  } else {
    QRegion fresh(QRect(QPoint(0, 0), size));
    fresh -= QRegion(QRect(QPoint(0, 0), old));
    w.update += fresh;
    w.erase = true;
  }
  // Last, because the handler may draw or ask for sizes and must find the new image and update
  // region in place.
  send_message(w.handle, WM_SIZE, w.minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
               make_lparam(size.width(), size.height()));
}

ScrollState* scroll_state(Window& w, int bar) {
  if (bar == SB_HORZ) return &w.hscroll;
  if (bar == SB_VERT) return &w.vscroll;
  // SB_CTL ends here: a scroll bar control is reached by SBM_ messages and not through the
  // window's two states.
  return nullptr;
}

// The ScrollState holds what the program set, and the widget only mirrors it. Signals are blocked
// meanwhile so that the change does not come back as a scroll by the user.
void sync_scroll_widget(ScrollState& s) {
  if (!s.bar) return;
  Programmatic quiet;
  const QSignalBlocker block(s.bar);
  // A max below min becomes a bar with the single position min.
  s.bar->setRange(s.min, std::max(s.min, s.max));
  // A tenth of the range, but never 0: a range of 0 to 250 gives 25, and 0 to 5 gives 1.
  s.bar->setPageStep(std::max(1, (s.max - s.min) / 10));
  s.bar->setValue(s.pos);
}

// User actions on a scroll bar become scroll messages; the bar goes back to
// the position the program keeps unless the program moves it.
void connect_scroll(QScrollBar* bar, HWND target, HWND control, UINT msg) {
  // control is the scroll bar control's own handle, sent in lParam so that the target can tell its
  // bars apart; for a window's own bar it is null and lParam is 0. Handles are captured, not
  // pointers, so a message to a window already destroyed goes nowhere.
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [=](int action) {
    if (g_programmatic) return;
    std::uint16_t code = 0;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      case QAbstractSlider::SliderMove:
        // During a drag nothing is put back, so the thumb stays under the mouse while the program
        // follows it.
        send_message(target, msg, make_long(SB_THUMBTRACK, static_cast<std::uint32_t>(bar->sliderPosition())),
                     control ? handle_param(control) : 0);
        return;
      default: return;
    }
    // Qt emits this signal after moving the slider but before taking the new position as the
    // value, so value() is still the old one. With the bar at 20, the down arrow makes the slider
    // position 21; it is set back to 20, and the program decides how far SB_LINEDOWN goes.
    const int keep = bar->value();
    bar->setSliderPosition(keep);
    send_message(target, msg, make_long(code, 0), control ? handle_param(control) : 0);
    send_message(target, msg, make_long(SB_ENDSCROLL, 0), control ? handle_param(control) : 0);
  });
  // The end of a drag: the final position goes out once as SB_THUMBPOSITION, then SB_ENDSCROLL
  // closes the action as it does for the clicks above.
  QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [=]() {
    if (g_programmatic) return;
    const int pos = bar->sliderPosition();
    send_message(target, msg, make_long(SB_THUMBPOSITION, static_cast<std::uint32_t>(pos)),
                 control ? handle_param(control) : 0);
    send_message(target, msg, make_long(SB_ENDSCROLL, 0), control ? handle_param(control) : 0);
  });
}

// Makes the bar on first need; later calls do nothing. A window without a frame, such as a
// control, gets none and its bar stays null, which sync_scroll_widget() allows for.
void attach_window_scroll(Window& w, int bar) {
  ScrollState* s = scroll_state(w, bar);
  if (!s || s->bar || !w.frame) return;
  s->bar = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, w.frame);
  // A click on the bar must not take the keyboard from the window or control that has it.
  s->bar->setFocusPolicy(Qt::NoFocus);
  connect_scroll(s->bar, w.handle, HWND{}, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL);
  sync_scroll_widget(*s);
}

void attach_menu_bar(Window& w) {
  if (w.frame && !w.frame->menubar()) w.frame->set_menubar(new QMenuBar(w.frame));
}

QMenuBar* menu_bar_of(Window& w) { return w.frame ? w.frame->menubar() : nullptr; }

namespace {

// Sets the kind, by which create() knows to make a Qt control or a dialog and unregister_class()
// knows to refuse.
void register_builtin(const char* name, Builtin kind, WNDPROC proc, UINT style = 0) {
  WNDCLASS wc;
  wc.name = name;
  wc.proc = proc;
  wc.style = style;
  auto rec = std::make_unique<ClassRec>();
  rec->wc = wc;
  rec->builtin = kind;
  g_classes[upper_case(name)] = std::move(rec);
}

LRESULT dialog_class_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (!w || !w->dialog) return def_window_proc(h, msg, wp, lp);
  if (w->dialog->proc) {
    const LRESULT r = w->dialog->proc(h, msg, wp, lp);
    // A result other than zero means the dialog's procedure dealt with the message. WM_INITDIALOG
    // is the exception: zero there is an answer about the focus, so it is returned and the default
    // does not run.
    if (r || msg == WM_INITDIALOG) return r;
  }
  // The procedure may have ended the dialog, so the earlier pointer is not used again.
  if (!(w = find(h))) return 0;
  return dialog_proc_default(*w, msg, wp, lp);
}

QWidget* parent_widget(Window* parent) { return parent ? parent->client.data() : nullptr; }

Qt::WindowFlags top_level_flags(UINT style, bool dialog) {
  Qt::WindowFlags f = dialog ? Qt::Dialog : Qt::Window;
  // Turns off Qt's usual set of title bar buttons, so that the window gets those its style asks
  // for.
  f |= Qt::CustomizeWindowHint;
  if (style & WS_CAPTION) f |= Qt::WindowTitleHint;
  if (style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
  if (style & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
  // With none of these three bits the window has no edge of its own, as for a popup.
  if (!(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER))) f |= Qt::FramelessWindowHint;
  return f;
}

}  // namespace

// Makes the widgets of a window that draws itself: a Surface inside a Frame, and a QMdiSubWindow
// around both for an MDI child. Afterwards outer is the widget to move, show and delete, and
// client is the one that client coordinates refer to.
void build_frame(Window& w, Window* parent, bool mdi_child) {
  const bool child = (w.style & WS_CHILD) && parent;
  const bool dialog = w.cls->builtin == Builtin::Dialog;
  if (mdi_child) {
    // An MDI child needs a parent whose client widget is a QMdiArea; with another parent the cast
    // gives null.
    auto* area = qobject_cast<QMdiArea*>(parent->client.data());
    w.frame = new Frame(w, nullptr, Qt::Widget);
    w.sub = new QMdiSubWindow;
    w.sub->setWidget(w.frame);
    // Only destroy_window() may take the sub-window down. Its close button asks the Frame inside,
    // which refuses and posts WM_CLOSE instead.
    w.sub->setAttribute(Qt::WA_DeleteOnClose, false);
    area->addSubWindow(w.sub);
    w.outer = w.sub;
  } else if (child) {
    w.frame = new Frame(w, parent_widget(parent), Qt::Widget);
    w.outer = w.frame;
  } else {
    // An owned window becomes a Qt dialog on its owner's top-level widget, even when its class is
    // not the dialog class.
    Window* owner = find(w.owner);
    QWidget* owner_top = owner && owner->outer ? owner->outer->window() : nullptr;
    w.frame = new Frame(w, owner_top, top_level_flags(w.style, dialog || owner_top));
    w.outer = w.frame;
  }
  w.surface = new Surface(w, w.frame);
  // In a dialog the focus belongs to the controls, and a click on the bare ground must not take it
  // from them.
  if (dialog) w.surface->setFocusPolicy(Qt::NoFocus);
  w.client = w.surface;
  tag_widget(w.frame, w.handle);
  tag_widget(w.surface, w.handle);
  if (w.sub) tag_widget(w.sub, w.handle);
  if (w.style & WS_HSCROLL) {
    attach_window_scroll(w, SB_HORZ);
    w.hscroll.shown = true;
  }
  if (w.style & WS_VSCROLL) {
    attach_window_scroll(w, SB_VERT);
    w.vscroll.shown = true;
  }
}

// Asks the window for the least size it may be given and holds its
// widgets to it. What lies around the client area inside the caption is
// the least; an MDI child's caption comes on top.
void apply_min_track(Window& w) {
  if (!w.frame || !w.surface) return;
  MINMAXINFO mm;
  // The space taken by border, menu bar and scroll bars: a frame of 400 by 300 around a surface of
  // 384 by 280 gives 16 by 20.
  mm.min_track = {w.frame->width() - w.surface->width(), w.frame->height() - w.surface->height()};
  const POINT least = mm.min_track;
  const HWND h = w.handle;
  send_message(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  Window* again = find(h);
  // A window that asks for no more than that in either direction gets no limit at all.
  if (!again || (mm.min_track.x <= least.x && mm.min_track.y <= least.y)) return;
  QWidget* outer = again->sub ? static_cast<QWidget*>(again->sub) : again->frame;
  // Zero for other windows, whose outer widget is the frame itself. A sub-window of 408 by 330
  // around a frame of 400 by 300 adds 8 and 30, so a wish for 200 by 150 becomes a minimum of 208
  // by 180.
  const QSize caption = (outer->size() - again->frame->size()).expandedTo(QSize(0, 0));
  outer->setMinimumSize(std::max(mm.min_track.x, 0) + caption.width(), std::max(mm.min_track.y, 0) + caption.height());
}

// A combo box's height counts its drop-down list, as the templates give
// it; the box itself keeps the height of one line.
void set_geometry(Window& w, int x, int y, int cx, int cy) {
  if (w.cls->builtin == Builtin::ComboBox) {
    set_combo_list_height(w, cy);
    cy = w.outer->sizeHint().height();
  }
  w.outer->setGeometry(x, y, std::max(cx, 0), std::max(cy, 0));
}

// The order matters. The record enters the table before its widgets exist, so that whatever names
// the handle finds it; geometry comes before WM_CREATE, so that the handler sees a client area;
// the window is shown only after WM_CREATE accepts it. The result is null for an unknown class, a
// parent that no longer exists, an answer of -1, or a window destroyed by its own handlers.
HWND create(const std::string& class_name, const std::string& text, UINT style, int x, int y, int cx,
            int cy, HWND parent_h, int id, LPARAM param, HMENU menu, bool mdi_child) {
  init_window_layer();
  ClassRec* cls = find_class(class_name);
  if (!cls) return {};
  Window* parent = find(parent_h);
  if (parent_h && !parent) return {};
  auto owned = std::make_unique<Window>();
  Window& w = *owned;
  w.handle = HWND{g_next_window++};
  w.cls = cls;
  w.proc = cls->wc.proc;
  w.style = style;
  w.id = id;
  w.text = text;
  w.cursor = cls->wc.cursor;
  w.extra.assign(static_cast<std::size_t>(std::max(0, cls->wc.window_extra)), 0);
  // A child is listed under its parent and is destroyed with it. Without WS_CHILD the parent is
  // only an owner, and the owner recorded is its top-level window, not the control that was
  // passed.
  if ((style & WS_CHILD) && parent) {
    w.parent = parent_h;
  } else if (parent) {
    w.owner = get_top_level(parent_h);
  }
  g_windows[w.handle.id] = std::move(owned);
  if (parent && (style & WS_CHILD)) parent->children.push_back(w.handle);

  const bool control = cls->builtin != Builtin::None && cls->builtin != Builtin::Dialog;
  // A control class opened without WS_CHILD or without a parent takes the other branch: it gets a
  // plain Frame and Surface, and control stays null.
  if (control && parent && (style & WS_CHILD)) {
    w.control = make_control(cls->builtin, w, parent_widget(parent));
    w.outer = w.control->widget();
    w.client = w.control->widget();
    tag_widget(w.control->widget(), w.handle);
  } else {
    build_frame(w, parent, mdi_child);
  }
  if (cls->builtin == Builtin::Dialog) w.dialog = std::make_unique<DialogState>();

  // Default geometry.
  if (x == CW_USEDEFAULT) x = y = 40;
  // A default width makes the given height void too: 640 by 480 for a top-level window, 420 by 300
  // for an MDI child, and nothing for other children.
  if (cx == CW_USEDEFAULT) {
    cx = (style & WS_CHILD) ? 0 : 640;
    cy = (style & WS_CHILD) ? 0 : 480;
    if (mdi_child) cx = 420, cy = 300;
  }
  if (w.outer) {
    if (w.sub) {
      w.sub->setGeometry(x, y, cx, cy);
    } else {
      set_geometry(w, x, y, cx, cy);
    }
    if (!(style & WS_CHILD) || w.sub) w.outer->setWindowTitle(QString::fromStdString(text));
  }
  if (style & WS_DISABLED && w.outer) w.outer->setEnabled(false);
  // Makes the backing image before WM_CREATE, so the first WM_SIZE goes out ahead of WM_CREATE and
  // a handler must be ready for that.
  if (w.frame) w.frame->relayout();
  if (menu) set_menu(w.handle, menu);

  // Lives on the stack, with pointers into text and the class name, so a handler must copy what it
  // wants to keep.
  CREATESTRUCT cs;
  cs.create_param = param;
  cs.parent = parent_h;
  cs.id = id;
  cs.x = x, cs.y = y, cs.cx = cx, cs.cy = cy;
  cs.style = style;
  cs.name = text.c_str();
  cs.class_name = cls->wc.name.c_str();
  // From here on handlers may destroy the window, so the handle is kept and looked up again after
  // each step.
  const HWND h = w.handle;
  if (send_message(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    destroy_window(h);
    return {};
  }
  Window* again = find(h);
  if (!again) return {};
  // The least size is set while the window is in its normal state: a
  // sub-window keeps the limit it had when it was minimised aside and
  // takes it back when restored, but one set while it is minimised would
  // make its icon as tall as the window's least height.
  const bool visible = (again->style & WS_VISIBLE) != 0, minimized = (again->style & WS_MINIMIZE) != 0;
  if (visible) {
    // show_window() sends WM_SHOWWINDOW only when this bit changes, so the bit given at creation
    // is taken off first.
    again->style &= ~WS_VISIBLE;
    show_window(h, SW_SHOW);
    if (!(again = find(h))) return {};
  }
  apply_min_track(*again);
  if (visible && minimized) {
    show_window(h, SW_SHOWMINIMIZED);
    if (!(again = find(h))) return {};
  }
  return h;
}

// Moves the record instead of freeing it. From then on find() no longer knows the handle, while
// pointers already held stay usable until flush_graveyard().
void bury(Window& w) {
  auto it = g_windows.find(w.handle.id);
  if (it == g_windows.end()) return;
  g_graveyard.push_back(std::move(it->second));
  g_windows.erase(it);
}

}  // namespace orv::win::detail

namespace orv::win {

using namespace detail;

namespace {

void install_builtins() {
  register_builtin("Button", Builtin::Button, builtin_proc);
  register_builtin("Static", Builtin::Static, builtin_proc);
  register_builtin("Edit", Builtin::Edit, builtin_proc);
  register_builtin("ListBox", Builtin::ListBox, builtin_proc, CS_DBLCLKS);
  register_builtin("ComboBox", Builtin::ComboBox, builtin_proc);
  register_builtin("ScrollBar", Builtin::ScrollBar, builtin_proc);
  register_builtin("MDIClient", Builtin::MdiClient, builtin_proc);
  register_builtin("Dialog", Builtin::Dialog, dialog_class_proc);
  find_class("Dialog")->wc.background = get_sys_color_brush(COLOR_BTNFACE);
  register_incbutton_class();
  register_meter_class();
}

bool g_started = false;

}  // namespace

void init_window_layer() {
  if (g_started) return;
  // Set first, because create() and register_class() call this function themselves; a class
  // registered from in here would otherwise start everything again.
  g_started = true;
  if (!QApplication::instance()) {
    // The program's own name, from which Qt names its windows' class for
    // the desktop (WM_CLASS).
    static std::string name = program_name();
    // Static, as is the name, because QApplication keeps references to argc and argv for as long
    // as it lives.
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    // Kept for the whole run: fonts, cursors and widgets held by the layer's
    // tables outlive any point where it could be deleted safely.
    new QApplication(argc, argv);
  }
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QApplication::setFont(interface_font());
  // The program's own icon for every window, where the build put it.
  QApplication::setWindowIcon(QIcon(QString::fromStdString(resource_directory() + "/icons/orvanta.png")));
  install_builtins();
  start_input();
}

bool register_class(const WNDCLASS& cls) {
  init_window_layer();
  // Names are compared without regard to case, so "BUTTON" is refused because "Button" exists. The
  // call above makes sure the built-in classes are there to be found.
  if (cls.name.empty() || !cls.proc || find_class(cls.name)) return false;
  auto rec = std::make_unique<ClassRec>();
  rec->wc = cls;
  rec->extra.assign(static_cast<std::size_t>(std::max(0, cls.class_extra)), 0);
  g_classes[upper_case(cls.name)] = std::move(rec);
  return true;
}

bool unregister_class(const std::string& name) {
  ClassRec* c = find_class(name);
  if (!c || c->builtin != Builtin::None) return false;
  for (Window* w : all_windows())
    if (w->cls == c) return false;
  g_classes.erase(upper_case(name));
  return true;
}

bool class_exists(const std::string& name) { return find_class(name) != nullptr; }

HWND create_window(const std::string& class_name, const std::string& text, UINT style, int x, int y,
                   int cx, int cy, HWND parent, int id, LPARAM create_param, HMENU menu) {
  return create(class_name, text, style, x, y, cx, cy, parent, id, create_param, menu, false);
}

// Hands on capture and focus, sends WM_DESTROY while the children still exist, destroys the
// children, then lets go of the widgets and buries the record. A second call for the same window,
// for example from its WM_DESTROY handler, returns false.
bool destroy_window(HWND h) {
  Window* w = find(h);
  if (!w || w->destroying) return false;
  w->destroying = true;
  // The owner of an active window that goes becomes the active window, so
  // that what opens next (a message box after a dialog) belongs to it.
  const HWND inherits = get_active_window() == h ? get_top_level(w->owner) : HWND{};
  if (get_capture() == h) release_capture();
  const HWND focus = get_focus();
  if (focus == h || is_child(h, focus)) set_focus(w->parent);
  send_message(h, WM_DESTROY);
  w = find(h);
  if (!w) return true;
  // A copy, because each child removes itself from the parent's list as it goes.
  for (HWND c : std::vector<HWND>(w->children)) destroy_window(c);
  kill_window_timers(h);
  remove_navigation_dialog(h);
  if (Window* p = find(w->parent)) std::erase(p->children, h);
  // The outermost widget goes; Qt takes its children with it.
  QWidget* outer = w->outer;
  // Only the window at the root of the destruction deletes its widget; those of its descendants
  // are inside it. Deletion waits for the event loop, since this may be running inside an event of
  // that same widget.
  const bool root_of_subtree = !find(w->parent) || !find(w->parent)->destroying;
  if (outer) {
    outer->setProperty("orv_hwnd", QVariant());
    if (root_of_subtree) {
      outer->hide();
      outer->deleteLater();
    }
  }
  if (w->client) w->client->setProperty("orv_hwnd", QVariant());
  if (w->frame) w->frame->setProperty("orv_hwnd", QVariant());
  bury(*w);
  // Looked up again, because handlers run during the destruction may have destroyed the owner too.
  if (inherits && find(inherits) && !find(inherits)->destroying) set_active_window(inherits);
  return true;
}

bool is_window(HWND h) { return find(h) != nullptr; }

WNDPROC get_window_proc(HWND h) {
  Window* w = find(h);
  return w ? w->proc : nullptr;
}

// Returns the former procedure, which the new one should keep and call through call_window_proc()
// for what it does not handle. A null procedure is refused and changes nothing.
WNDPROC set_window_proc(HWND h, WNDPROC proc) {
  Window* w = find(h);
  if (!w || !proc) return nullptr;
  WNDPROC old = w->proc;
  w->proc = proc;
  return old;
}

LRESULT call_window_proc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return proc ? proc(h, msg, wp, lp) : 0;
}

// Calls the procedure directly and waits for its answer; a missing window answers 0. The procedure
// may destroy windows, the receiver included, so callers must look theirs up again. The raised
// depth only keeps their old pointers from dangling.
LRESULT send_message(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (!w || !w->proc) return 0;
  WNDPROC proc = w->proc;
  ++g_send_depth;
  const LRESULT r = proc(h, msg, wp, lp);
  --g_send_depth;
  return r;
}

LRESULT def_window_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (!w) return 0;
  switch (msg) {
    case WM_SETTEXT:
      w->text = lp ? reinterpret_cast<const char*>(lp) : "";
      if (w->sub) w->sub->setWindowTitle(QString::fromStdString(w->text));
      else if (w->outer && w->outer->isWindow()) w->outer->setWindowTitle(QString::fromStdString(w->text));
      return 1;
    case WM_GETTEXT: {
      if (wp == 0 || !lp) return 0;
      // wp counts the ending zero too: with "abcdef" and a buffer of 4, "abc" and the zero are
      // written and 3 is returned.
      const std::size_t n = std::min<std::size_t>(w->text.size(), wp - 1);
      std::memcpy(reinterpret_cast<char*>(lp), w->text.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: destroy_window(h); return 0;
    case WM_QUERYENDSESSION: return 1;
    case WM_ERASEBKGND: {
      if (!w->cls->wc.background) return 0;
      const HDC dc = handle_from<HDC>(static_cast<LPARAM>(wp));
      fill_rect(dc, get_client_rect(h), w->cls->wc.background);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      begin_paint(h, ps);
      end_paint(h, ps);
      return 0;
    }
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window, also from the control that has
      // the focus in it; F10 enters the menu bar.
      if (wp == static_cast<WPARAM>(VK_F1 + 3)) post_message(get_top_level(h), WM_CLOSE);
      if (wp == static_cast<WPARAM>(VK_F1 + 9) && !(g_key_mods & 7))
        send_message(get_top_level(h), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    case WM_SYSKEYUP:  // Alt pressed and released alone enters the menu bar
      if (wp == static_cast<WPARAM>(VK_MENU) && g_alt_alone) {
        // Cleared first, so that one press of Alt enters the menu bar once.
        g_alt_alone = false;
        send_message(get_top_level(h), WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:  // Alt+letter opens the menu of that mnemonic
      // Leaves out Alt+Space and control characters, which name no menu.
      if (wp > ' ') send_message(get_top_level(h), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wp));
      return 0;
    case WM_SYSCOMMAND:
      // lp is the letter, or 0 for F10 and Alt alone, so it beeps only when a letter opened no
      // menu.
      if (wp == SC_KEYMENU && !enter_menu_bar(h, static_cast<int>(lp)) && lp) message_beep();
      return 0;
    default: return 0;
  }
}

// A top-level window answers with its owner. get_top_level() and is_child() follow only parent
// links and stop there.
HWND get_parent(HWND h) {
  Window* w = find(h);
  return w ? (w->parent ? w->parent : w->owner) : HWND{};
}
HWND get_owner(HWND h) {
  Window* w = find(h);
  return w ? w->owner : HWND{};
}
HWND get_top_level(HWND h) {
  Window* w = find(h);
  while (w && w->parent && find(w->parent)) w = find(w->parent);
  return w ? w->handle : HWND{};
}
bool is_child(HWND parent, HWND h) {
  for (Window* w = find(h); w && w->parent; w = find(w->parent))
    if (w->parent == parent) return true;
  return false;
}
std::vector<HWND> get_children(HWND h) {
  Window* w = find(h);
  return w ? w->children : std::vector<HWND>{};
}
int get_dlg_ctrl_id(HWND h) {
  Window* w = find(h);
  return w ? w->id : 0;
}
// Looks at direct children only; where an id occurs twice, the one created first is found.
HWND get_dlg_item(HWND parent, int id) {
  Window* p = find(parent);
  if (!p) return {};
  for (HWND c : p->children)
    if (Window* w = find(c); w && w->id == id) return c;
  return {};
}
std::string get_class_name(HWND h) {
  Window* w = find(h);
  return w ? w->cls->wc.name : std::string();
}
UINT get_style(HWND h) {
  Window* w = find(h);
  return w ? w->style : 0;
}
// Changes the stored bits only: a window is not shown, hidden, enabled or laid out again from
// here. A control is also sent its kind bits.
void set_style(HWND h, UINT style) {
  Window* w = find(h);
  if (!w) return;
  w->style = style;
  if (w->control) send_message(h, BM_SETSTYLE, style & BS_KINDMASK);
}

std::string get_window_text(HWND h) {
  // Asks by message rather than reading the record, so that a window with its own answer to
  // WM_GETTEXT is heard. For "Save" the length is 4, the buffer 5 with the ending zero, and the
  // string is cut back to 4.
  const auto n = send_message(h, WM_GETTEXTLENGTH);
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  const auto got = send_message(h, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
  return s;
}
void set_window_text(HWND h, const std::string& text) {
  send_message(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool move_window(HWND h, int x, int y, int cx, int cy, bool repaint) {
  Window* w = find(h);
  if (!w || !w->outer) return false;
  set_geometry(*w, x, y, cx, cy);
  if (w->frame) w->frame->relayout();
  // The layout may send WM_SIZE and its handler may destroy the window, so it is looked up again
  // before each further step.
  if ((w = find(h)) && repaint && w->surface) invalidate_rect(h, nullptr, true);
  if ((w = find(h))) send_message(h, WM_MOVE, 0, make_lparam(x, y));
  return true;
}

RECT get_client_rect(HWND h) {
  Window* w = find(h);
  if (!w || !w->client) return {};
  return RECT{0, 0, w->client->width(), w->client->height()};
}

POINT client_to_screen(HWND h, POINT p) {
  Window* w = find(h);
  if (!w || !w->client) return p;
  const QPoint g = w->client->mapToGlobal(QPoint(p.x, p.y));
  return POINT{g.x(), g.y()};
}

POINT screen_to_client(HWND h, POINT p) {
  Window* w = find(h);
  if (!w || !w->client) return p;
  const QPoint l = w->client->mapFromGlobal(QPoint(p.x, p.y));
  return POINT{l.x(), l.y()};
}

// Right and bottom lie one past the last pixel. For a top-level window the desktop's title bar and
// border are not counted, since the widget's own size leaves them out.
RECT get_window_rect(HWND h) {
  Window* w = find(h);
  if (!w || !w->outer) return {};
  const QPoint tl = w->outer->mapToGlobal(QPoint(0, 0));
  return RECT{tl.x(), tl.y(), tl.x() + w->outer->width(), tl.y() + w->outer->height()};
}

HWND window_from_point(POINT screen) {
  QWidget* wid = QApplication::widgetAt(screen.x, screen.y);
  Window* w = window_of(wid);
  return w ? w->handle : HWND{};
}

bool show_window(HWND h, int cmd) {
  Window* w = find(h);
  if (!w || !w->outer) return false;
  const bool was = (w->style & WS_VISIBLE) != 0;
  switch (cmd) {
    case SW_HIDE:
      w->style &= ~WS_VISIBLE;
      w->outer->hide();
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      w->style |= WS_VISIBLE;
      // Set before the widget changes, so that a WM_SIZE caused by the change already says
      // SIZE_MINIMIZED; the other cases clear it first for the same reason.
      w->minimized = true;
      w->outer->showMinimized();
      break;
    case SW_SHOWMAXIMIZED:
      w->style |= WS_VISIBLE;
      w->minimized = false;
      w->outer->showMaximized();
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      w->style |= WS_VISIBLE;
      w->minimized = false;
      w->outer->showNormal();
      break;
    default:
      w->style |= WS_VISIBLE;
      w->outer->show();
      break;
  }
  if ((w = find(h)) && w->frame) w->frame->relayout();
  // Sent only when the visible bit really changed. The style is read by handle, as the layout
  // above may have destroyed the window.
  if (was != ((get_style(h) & WS_VISIBLE) != 0)) send_message(h, WM_SHOWWINDOW, cmd != SW_HIDE);
  return was;
}

// Goes by the style bits of the window and its parents, not by the widgets, so a minimized window
// counts as visible. A hidden owner makes no difference.
bool is_window_visible(HWND h) {
  for (Window* w = find(h); w; w = find(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) break;
  }
  return find(h) != nullptr;
}

bool is_iconic(HWND h) {
  Window* w = find(h);
  return w && w->minimized;
}

bool is_zoomed(HWND h) {
  Window* w = find(h);
  return w && w->outer && w->outer->isMaximized();
}

bool enable_window(HWND h, bool enable) {
  Window* w = find(h);
  if (!w) return false;
  const bool was_disabled = (w->style & WS_DISABLED) != 0;
  if (enable) w->style &= ~WS_DISABLED;
  else w->style |= WS_DISABLED;
  if (w->outer) w->outer->setEnabled(enable);
  if (!enable && (get_focus() == h)) set_focus({});
  // Equal means changed: a window that was disabled (true) and is being enabled (true) has
  // switched, while enabling an enabled one sends nothing.
  if (was_disabled == enable) send_message(h, WM_ENABLE, enable);
  return was_disabled;
}

bool is_window_enabled(HWND h) {
  Window* w = find(h);
  return w && !(w->style & WS_DISABLED);
}

void bring_window_to_top(HWND h) {
  Window* w = find(h);
  if (!w || !w->outer) return;
  w->outer->raise();
  if (w->sub && w->sub->mdiArea()) w->sub->mdiArea()->setActiveSubWindow(w->sub);
}

namespace {
// May name a window that has gone; get_active_window() checks it and then gives a null handle.
HWND g_active;
}

HWND get_active_window() { return find(g_active) ? g_active : HWND{}; }

namespace detail {

HWND note_activation(HWND h) {
  const HWND old = get_active_window();
  if (!find(h) || old == h) return old;
  // Recorded before the messages go out, so that a handler asking for the active window sees the
  // new one, and a nested call for the same window returns at once. The old window is told first.
  g_active = h;
  if (old) send_message(old, WM_ACTIVATE, 0, handle_param(h));
  send_message(h, WM_ACTIVATE, 1, handle_param(old));
  return old;
}

}  // namespace detail

HWND set_active_window(HWND h) {
  Window* w = find(h);
  // The desktop may act on this later or not at all; the record below changes at once either way.
  if (w && w->outer && get_active_window() != h) w->outer->activateWindow();
  return note_activation(h);
}

// ---- extra bytes ------------------------------------------------------------------
namespace {

template <class T>
T read_extra(const std::vector<std::uint8_t>& bytes, int index) {
  T v{};
  // The sign is tested first because a negative index would wrap in the unsigned sum: -1 plus 4
  // gives 3, which would pass. Four bytes at index 6 of 8 do not fit and read as 0. The copy works
  // for unaligned indexes too.
  if (index < 0 || static_cast<std::size_t>(index) + sizeof(T) > bytes.size()) return v;
  std::memcpy(&v, bytes.data() + index, sizeof(T));
  return v;
}

template <class T>
T write_extra(std::vector<std::uint8_t>& bytes, int index, T value) {
  const T old = read_extra<T>(bytes, index);
  if (index < 0 || static_cast<std::size_t>(index) + sizeof(T) > bytes.size()) return old;
  std::memcpy(bytes.data() + index, &value, sizeof(T));
  return old;
}

// Stands in for the bytes of a missing window, so that the bounds checks above turn reads into 0
// and drop writes.
std::vector<std::uint8_t> g_no_bytes;
std::vector<std::uint8_t>& window_bytes(HWND h) {
  Window* w = find(h);
  g_no_bytes.clear();
  return w ? w->extra : g_no_bytes;
}
// These bytes belong to the class: a write through one window shows in every window of that class.
std::vector<std::uint8_t>& class_bytes(HWND h) {
  Window* w = find(h);
  g_no_bytes.clear();
  return w ? w->cls->extra : g_no_bytes;
}

}  // namespace

std::uint16_t get_window_word(HWND h, int i) { return read_extra<std::uint16_t>(window_bytes(h), i); }
std::uint16_t set_window_word(HWND h, int i, std::uint16_t v) { return write_extra(window_bytes(h), i, v); }
std::int32_t get_window_long(HWND h, int i) { return read_extra<std::int32_t>(window_bytes(h), i); }
std::int32_t set_window_long(HWND h, int i, std::int32_t v) { return write_extra(window_bytes(h), i, v); }
LPARAM get_window_ptr(HWND h, int i) { return read_extra<LPARAM>(window_bytes(h), i); }
LPARAM set_window_ptr(HWND h, int i, LPARAM v) { return write_extra(window_bytes(h), i, v); }
std::uint16_t get_class_word(HWND h, int i) { return read_extra<std::uint16_t>(class_bytes(h), i); }
std::uint16_t set_class_word(HWND h, int i, std::uint16_t v) { return write_extra(class_bytes(h), i, v); }

LPARAM get_window_data(HWND h) {
  Window* w = find(h);
  return w ? w->data : 0;
}
LPARAM set_window_data(HWND h, LPARAM v) {
  Window* w = find(h);
  if (!w) return 0;
  const LPARAM old = w->data;
  w->data = v;
  return old;
}

// ---- invalidation -------------------------------------------------------------------
void invalidate_rect(HWND h, const RECT* r, bool erase) {
  Window* w = find(h);
  if (!w || !w->surface) {
    // A control paints itself through Qt, so the rectangle is ignored and the whole widget is
    // refreshed.
    if (w && w->client) w->client->update();
    return;
  }
  const QRect all(QPoint(0, 0), w->image.size());
  w->update += r ? QRect(r->left, r->top, r->width(), r->height()).intersected(all) : all;
  // Once asked for, erasing stays due until the region is painted or validated; a later call
  // without it does not take it back.
  w->erase = w->erase || erase;
}

void validate_rect(HWND h, const RECT* r) {
  Window* w = find(h);
  if (!w) return;
  if (r) w->update -= QRect(r->left, r->top, r->width(), r->height());
  else w->update = QRegion();
  if (w->update.isEmpty()) w->erase = false;
}

bool get_update_rect(HWND h, RECT* r) {
  Window* w = find(h);
  if (!w || w->update.isEmpty()) {
    if (r) *r = {};
    return false;
  }
  // One rectangle around the whole region: two squares of 10 at (0, 0) and (90, 90) give 0, 0,
  // 100, 100, though most of that is valid.
  const QRect b = w->update.boundingRect();
  if (r) *r = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  return true;
}

void update_window(HWND h) {
  Window* w = find(h);
  // Paints at once instead of waiting for the queue. A hidden window is left alone and keeps its
  // region for later.
  if (w && !w->update.isEmpty() && is_window_visible(h)) send_message(h, WM_PAINT);
}

// Moves the picture in the backing image and the pending damage with it. With an area of 100 by
// 100 and dy of -16, rows 16 to 99 land on 0 to 83, and rows 84 to 99 are uncovered and must be
// painted.
void scroll_window(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip) {
  Window* w = find(h);
  if (!w || !w->surface) return;
  QRect area(QPoint(0, 0), w->image.size());
  if (scroll) area &= QRect(scroll->left, scroll->top, scroll->width(), scroll->height());
  QRect limit = area;
  if (clip) limit &= QRect(clip->left, clip->top, clip->width(), clip->height());
  // A separate copy, because source and target overlap in the same image.
  const QImage copy = w->image.copy(area);
  {
    QPainter p(&w->image);
    p.setClipRect(limit);
    p.drawImage(area.topLeft() + QPoint(dx, dy), copy);
  }
  QRegion uncovered(limit);
  uncovered -= QRegion(area.translated(dx, dy));
  // Parts not yet painted travel with the picture; otherwise their old pixels would pass for valid
  // in the new place.
  QRegion moved = w->update.intersected(area).translated(dx, dy).intersected(limit);
  w->update = (w->update - QRegion(limit)) + moved + uncovered;
  if (!uncovered.isEmpty()) w->erase = true;
  w->surface->update();
}

// ---- scroll bars --------------------------------------------------------------------
namespace {

// Readers pass create as false, so that asking for a position or range does not make a bar. The
// state returned may therefore have no widget yet.
ScrollState* bar_of(HWND h, int bar, bool create) {
  Window* w = find(h);
  if (!w) return nullptr;
  ScrollState* s = scroll_state(*w, bar);
  if (s && !s->bar && create) attach_window_scroll(*w, bar);
  return s;
}

}  // namespace

void set_scroll_range(HWND h, int bar, int min, int max, bool) {
  if (bar == SB_CTL) {
    send_message(h, SBM_SETRANGE, static_cast<WPARAM>(min), max);
    return;
  }
  ScrollState* s = bar_of(h, bar, true);
  if (!s) return;
  s->min = min;
  s->max = max;
  // A narrower range pulls the position in: at 80, a new range of 0 to 50 leaves it at 50.
  s->pos = std::clamp(s->pos, min, std::max(min, max));
  const bool show = max > min;
  // Laying out changes the client area and can send WM_SIZE, so it is done only when the bar
  // appears or goes; an empty range hides it.
  if (show != s->shown) {
    s->shown = show;
    relayout(*find(h));
  }
  sync_scroll_widget(*s);
}

void get_scroll_range(HWND h, int bar, int* min, int* max) {
  if (bar == SB_CTL) {
    const auto r = static_cast<std::uintptr_t>(send_message(h, SBM_GETRANGE));
    // Both ends come packed in one result. The cast restores the sign, so 0xFFF6 reads as -10.
    if (min) *min = static_cast<std::int16_t>(loword(r));
    if (max) *max = static_cast<std::int16_t>(hiword(r));
    return;
  }
  ScrollState* s = bar_of(h, bar, false);
  if (min) *min = s ? s->min : 0;
  if (max) *max = s ? s->max : 0;
}

int set_scroll_pos(HWND h, int bar, int pos, bool) {
  if (bar == SB_CTL) return static_cast<int>(send_message(h, SBM_SETPOS, static_cast<WPARAM>(pos)));
  ScrollState* s = bar_of(h, bar, true);
  if (!s) return 0;
  const int old = s->pos;
  s->pos = std::clamp(pos, s->min, std::max(s->min, s->max));
  sync_scroll_widget(*s);
  return old;
}

int get_scroll_pos(HWND h, int bar) {
  if (bar == SB_CTL) return static_cast<int>(send_message(h, SBM_GETPOS));
  ScrollState* s = bar_of(h, bar, false);
  return s ? s->pos : 0;
}

void show_scroll_bar(HWND h, int bar, bool show) {
  if (bar == SB_CTL) {
    show_window(h, show ? SW_SHOW : SW_HIDE);
    return;
  }
  ScrollState* s = bar_of(h, bar, true);
  if (!s) return;
  // Holds until the next set_scroll_range(), which shows or hides the bar by its range again.
  s->shown = show;
  relayout(*find(h));
}

}  // namespace orv::win

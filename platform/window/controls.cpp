// The standard controls as Qt widgets: each answers its class's messages by
// working the widget and reports the user's actions to its parent as
// commands with notification codes, or as scroll messages.
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>

#include <algorithm>
#include <cstring>

#include "platform/window/internal.h"
#include "platform/window/resource.h"

namespace orv::win::detail {

// Turns window messages into calls on Qt widgets, and Qt signals back into messages. builtin_proc
// finds the window and offers the message to the control that make_control built for it; whatever
// handle declines goes to def_window_proc. Signal handlers capture a window handle instead of a
// pointer and look it up again, then report through notify_parent, which packs the control's id in
// the low half and the code in the high half. While g_programmatic is raised, buttons, list
// selections and combos stay quiet, so a program's own changes are not reported as the user's;
// edits report both.
void notify_parent(Window& w, std::uint16_t code) {
  if (w.parent) send_message(w.parent, WM_COMMAND, make_long(static_cast<std::uint32_t>(w.id), code), handle_param(w.handle));
}

namespace {

// Texts cross the layer's boundary as UTF-8.
QString qstr(LPARAM lp) { return lp ? QString::fromUtf8(reinterpret_cast<const char*>(lp)) : QString(); }

// The length of the longest prefix of `b` of at most `n` bytes that does not
// cut a character in two.
std::size_t utf8_prefix(const QByteArray& b, std::size_t n) {
  // When the whole text fits there is no byte at index n to examine, so this case has to be
  // settled before the loop reads b[n].
  if (n >= static_cast<std::size_t>(b.size())) return static_cast<std::size_t>(b.size());
  while (n > 0 && (static_cast<unsigned char>(b[static_cast<qsizetype>(n)]) & 0xC0) == 0x80) --n;
  // The loop looks at the first byte left out: if it is a continuation byte (10xxxxxx), the cut
  // falls inside a character and moves back. With "aé" (61 C3 A9) and n = 2, b[2] is A9, so n
  // drops to 1; b[1] is C3, a lead byte, and the result is 1.
  return n;
}

// Answers WM_GETTEXT: size counts the terminating zero, and the result is the number of bytes
// copied without it. Without a buffer, or with size 0, nothing is written and the full length in
// bytes comes back.
LRESULT copy_out(const QString& s, WPARAM size, LPARAM lp) {
  const QByteArray b = s.toUtf8();
  if (!lp || size == 0) return b.size();
  // One byte is kept back for the zero written below. "aé" into a buffer of 3 leaves room for 2
  // bytes, which would hold half of the é after the a, so only "a" is copied and 1 is returned.
  const std::size_t n = utf8_prefix(b, size - 1);
  std::memcpy(reinterpret_cast<char*>(lp), b.constData(), n);
  reinterpret_cast<char*>(lp)[n] = 0;
  return static_cast<LRESULT>(n);
}

// Copies an item's text into a buffer the caller sized with the _GETTEXTLEN message.
LRESULT copy_item(const QString& s, LPARAM lp) {
  const QByteArray b = s.toUtf8();
  // The extra byte is the zero that QByteArray keeps behind its data. No size is passed in, so the
  // caller's buffer must hold the length reported by the matching length message plus one.
  if (lp) std::memcpy(reinterpret_cast<char*>(lp), b.constData(), static_cast<std::size_t>(b.size()) + 1);
  return b.size();
}

// Finds the insertion place by walking past every item that sorts before or equal to s, so a new
// entry lands after its equals: "pear" into "apple", "Pear", "plum" gives 2. It relies on the
// items being in this case-insensitive order already; entries inserted at a fixed index can break
// that order.
int sorted_position(const QStringList& items, const QString& s) {
  int i = 0;
  while (i < items.size() && QString::compare(items[i], s, Qt::CaseInsensitive) <= 0) ++i;
  return i;
}

// Searches circularly, beginning with the item after start and ending with start itself, so
// repeating a search from the last hit steps through the matches. A start outside the list, such
// as -1, begins at item 0. Case is ignored; exact asks for the whole text, otherwise a prefix is
// enough.
int find_item(const QStringList& items, int start, const QString& s, bool exact) {
  const int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  const int first = (start < 0 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    // The modulo wraps the search past the end. With n = 5 and start = 3, first is 4 and the order
    // is 4, 0, 1, 2, 3; with start = 4, first is 5 and the order begins at 0.
    const int i = (first + k) % n;
    const bool hit = exact ? QString::compare(items[i], s, Qt::CaseInsensitive) == 0
                           : items[i].startsWith(s, Qt::CaseInsensitive);
    if (hit) return i;
  }
  return -1;
}

// Expects WM_SETFOCUS or WM_KILLFOCUS; anything other than WM_SETFOCUS is reported with the kill
// code.
void focus_notify(Window& w, UINT msg, std::uint16_t set_code, std::uint16_t kill_code) {
  notify_parent(w, msg == WM_SETFOCUS ? set_code : kill_code);
}

// ---- buttons ---------------------------------------------------------------------
class ButtonCtl : public Control {
 public:
  // Chooses one widget for the style's kind. A group box fills group_ and leaves button_ null, and
  // the other kinds do the reverse, so each use of button_ has to allow for the group box.
  ButtonCtl(Window& w, QWidget* parent) : handle_(w.handle), kind_(w.style & BS_KINDMASK) {
    const QString text = QString::fromStdString(w.text);
    switch (kind_) {
      case BS_GROUPBOX: group_ = new QGroupBox(text, parent); break;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE: {
        auto* c = new QCheckBox(text, parent);
        c->setTristate(kind_ == BS_3STATE || kind_ == BS_AUTO3STATE);
        button_ = c;
        break;
      }
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: {
        auto* r = new QRadioButton(text, parent);
        // Qt would otherwise make all radio buttons under one parent exclusive and ignore
        // WS_GROUP. It would also refuse to uncheck the chosen one, which set_state must be able
        // to do.
        r->setAutoExclusive(false);
        button_ = r;
        break;
      }
      default: {
        auto* p = new QPushButton(text, parent);
        // Inside a dialog Qt makes push buttons auto-default, which moves the default mark along
        // with the focus. With that off, the mark follows the BS_DEFPUSHBUTTON style alone.
        p->setAutoDefault(false);
        p->setDefault(kind_ == BS_DEFPUSHBUTTON);
        button_ = p;
        break;
      }
    }
    if (button_) {
      // QAbstractButton derives an Alt shortcut from the "&" in its text. Clearing it keeps the
      // underlined letter but stops Qt from acting on the key itself.
      button_->setShortcut(QKeySequence());
      button_->setFocusPolicy(Qt::StrongFocus);
      QObject::connect(button_, &QAbstractButton::clicked, button_, [h = handle_](bool) {
        // The lookup by handle covers a window that has gone by the time the signal arrives. The
        // cast relies on this handle's control being the ButtonCtl that owns the widget.
        if (Window* win = find(h)) static_cast<ButtonCtl*>(win->control.get())->user_click(*win);
      });
    }
  }
  QWidget* widget() override { return button_ ? static_cast<QWidget*>(button_) : group_; }

  bool handle(Window& w, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) override {
    switch (msg) {
      case WM_SETTEXT:
        w.text = lp ? reinterpret_cast<const char*>(lp) : "";
        if (button_) {
          button_->setText(QString::fromStdString(w.text));
          // setText has just derived the shortcut from the new text again, so it must be cleared
          // after every change of text, not only in the constructor.
          button_->setShortcut(QKeySequence());
        } else {
          group_->setTitle(QString::fromStdString(w.text));
        }
        r = 1;
        return true;
      case BM_GETCHECK:
        r = static_cast<LRESULT>(state());
        return true;
      case BM_SETCHECK:
        set_state(wp);
        r = 0;
        return true;
      case BM_CLICK:
        // click() emits the same signal as a mouse click, and no Programmatic is held here, so the
        // state changes and the parent gets BN_CLICKED as if the user had pressed the button.
        if (button_ && button_->isEnabled()) button_->click();
        r = 0;
        return true;
      case BM_SETSTYLE:
        // Only a push button can change, and only between plain and default, since any other kind
        // would need a different widget. Other requests are answered with 0 and change nothing.
        if (auto* p = qobject_cast<QPushButton*>(button_); p && (wp == BS_PUSHBUTTON || wp == BS_DEFPUSHBUTTON)) {
          kind_ = static_cast<UINT>(wp);
          // The kind is held twice, in kind_ for this class and in w.style for code that looks at
          // the window from outside, as uncheck_group_siblings does. Both have to change together.
          w.style = (w.style & ~BS_KINDMASK) | kind_;
          p->setDefault(kind_ == BS_DEFPUSHBUTTON);
        }
        r = 0;
        return true;
      case WM_GETDLGCODE:
        r = dlg_code();
        return true;
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
        r = 0;
        return deliver_key_to_widget(w, msg, wp);
      default: return false;
    }
  }

  // Runs after Qt has already toggled the widget, then brings the state in line with the button's
  // kind and tells the parent. By the time BN_CLICKED arrives, BM_GETCHECK answers the final
  // state.
  void user_click(Window& w) {
    if (g_programmatic) return;
    const HWND h = w.handle;
    if (kind_ == BS_CHECKBOX || kind_ == BS_RADIOBUTTON || kind_ == BS_3STATE) {
      // These change only when the program says so; undo Qt's toggle.
      set_state(last_);
    } else if (kind_ == BS_AUTORADIOBUTTON) {
      // With auto-exclusion off, a click on a checked radio button would uncheck it. Setting it
      // again keeps it checked.
      set_state(BST_CHECKED);
      uncheck_group_siblings(w);
    } else {
      // Automatic check boxes keep the state Qt moved them to. It is recorded so that last_
      // matches the widget.
      last_ = state();
    }
    // Unchecking the siblings sends messages, and a window procedure may destroy this window while
    // answering one. The handle is therefore looked up again, and w is not used after that point.
    if (Window* again = find(h)) notify_parent(*again, BN_CLICKED);
  }

 private:
  // Reads the state from the widget itself. Push buttons and group boxes have none and answer
  // BST_UNCHECKED.
  WPARAM state() const {
    if (auto* c = qobject_cast<QCheckBox*>(button_)) {
      const auto s = c->checkState();
      return s == Qt::Checked ? BST_CHECKED : s == Qt::PartiallyChecked ? BST_INDETERMINATE : BST_UNCHECKED;
    }
    return button_ && button_->isCheckable() && button_->isChecked() ? BST_CHECKED : BST_UNCHECKED;
  }
  // Used both for BM_SETCHECK and to correct a click. last_ records what the program asked for,
  // which is what user_click restores for the non-automatic kinds.
  void set_state(WPARAM s) {
    last_ = s;
    Programmatic quiet;
    if (auto* c = qobject_cast<QCheckBox*>(button_)) {
      // Blocking the widget's signals, on top of the raised g_programmatic, lets the state change
      // without any handler reacting to it.
      const QSignalBlocker block(c);
      c->setCheckState(s == BST_CHECKED ? Qt::Checked : s == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
    } else if (auto* rb = qobject_cast<QRadioButton*>(button_)) {
      const QSignalBlocker block(rb);
      rb->setChecked(s == BST_CHECKED);
    }
  }
  // Automatic radio buttons share a group: from the WS_GROUP control before
  // them to the next one.
  void uncheck_group_siblings(Window& w) {
    Window* parent = find(w.parent);
    if (!parent) return;
    const auto& kids = parent->children;
    auto it = std::find(kids.begin(), kids.end(), w.handle);
    if (it == kids.end()) return;
    // Walks back to the nearest sibling with WS_GROUP, or to the first child if there is none,
    // then forward until the next WS_GROUP. With children A (WS_GROUP), B, C, D (WS_GROUP) and a
    // click on C, the walk stops at A, unchecks A and B and ends at D.
    auto first = it;
    while (first != kids.begin() && !(find(*first)->style & WS_GROUP)) --first;
    for (auto k = first; k != kids.end(); ++k) {
      Window* s = find(*k);
      if (k != first && (s->style & WS_GROUP)) break;
      // Non-automatic radio buttons in the same range are left alone, because their state belongs
      // to the program. The change goes out as a message, so a subclassed button sees it too.
      if (s != &w && s->cls->builtin == Builtin::Button && (s->style & BS_KINDMASK) == BS_AUTORADIOBUTTON)
        send_message(s->handle, BM_SETCHECK, BST_UNCHECKED);
    }
  }
  // Tells dialog keyboard handling what sort of button this is, above all whether it is the
  // default push button. The answer follows kind_, so it changes with BM_SETSTYLE.
  LRESULT dlg_code() const {
    switch (kind_) {
      case BS_GROUPBOX: return DLGC_STATIC;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
      case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      default: return DLGC_BUTTON;
    }
  }

  HWND handle_;
  UINT kind_;
  QAbstractButton* button_ = nullptr;
  QGroupBox* group_ = nullptr;
  // The state last set or accepted. It lets user_click undo a toggle that Qt has already made.
  WPARAM last_ = BST_UNCHECKED;
};

// ---- statics ----------------------------------------------------------------------
class StaticCtl : public Control {
 public:
  StaticCtl(Window& w, QWidget* parent) : kind_(w.style & SS_KINDMASK), noprefix_(w.style & SS_NOPREFIX) {
    label_ = new QLabel(parent);
    label_->setAlignment((kind_ == SS_CENTER ? Qt::AlignHCenter : kind_ == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                         Qt::AlignTop);
    // Only the three plain text kinds wrap at the label's width; the remaining kinds keep their
    // text on one line.
    label_->setWordWrap(kind_ == SS_LEFT || kind_ == SS_CENTER || kind_ == SS_RIGHT);
    switch (kind_) {
      case SS_BLACKRECT: fill(Qt::black); break;
      case SS_GRAYRECT: fill(Qt::gray); break;
      case SS_WHITERECT: fill(Qt::white); break;
      case SS_BLACKFRAME:
      case SS_GRAYFRAME:
      case SS_WHITEFRAME: label_->setFrameStyle(QFrame::Box | QFrame::Plain); break;
      default: break;
    }
    set_text(w.text);
  }
  QWidget* widget() override { return label_; }
  // Makes the label's mnemonic lead to buddy. The text has to be set again after buddy_ is stored,
  // because set_text removed the "&" marks while there was no buddy.
  void set_buddy(QWidget* buddy) {
    buddy_ = buddy;
    label_->setBuddy(buddy);
    set_text(text_);
  }
  bool handle(Window& w, UINT msg, WPARAM, LPARAM lp, LRESULT& r) override {
    switch (msg) {
      case WM_SETTEXT:
        w.text = lp ? reinterpret_cast<const char*>(lp) : "";
        set_text(w.text);
        r = 1;
        return true;
      case WM_GETDLGCODE: r = DLGC_STATIC; return true;
      default: return false;
    }
  }

 private:
  void fill(Qt::GlobalColor c) {
    // A label does not paint its own background by default, so the palette colour would not show
    // without this.
    label_->setAutoFillBackground(true);
    QPalette p = label_->palette();
    p.setColor(QPalette::Window, c);
    label_->setPalette(p);
  }
  void set_text(const std::string& text) {
    // Keeps the text as it was given, marks included, so that set_buddy can build the label again
    // from the original.
    text_ = text;
    // For an icon the text is the name of an image and is not displayed.
    if (kind_ == SS_ICON) {
      set_icon(text);
      return;
    }
    QString s = QString::fromStdString(text);
    // A label shows its mnemonic only with a buddy; without one the marks go.
    if (noprefix_) {
      label_->setTextFormat(Qt::PlainText);
    } else if (!buddy_) {
      // A doubled "&" stands for a literal one, so it is parked as \x01 while the single marks are
      // removed. "Save && &Exit" becomes "Save \x01 &Exit", then "Save \x01 Exit", and ends as
      // "Save & Exit".
      s.replace(QLatin1String("&&"), QLatin1String("\x01"));
      s.remove(QLatin1Char('&'));
      s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    }
    label_->setText(s);
  }
  // An icon resource of this name wins. Otherwise "!", "?" and "x" select the style's warning,
  // question and critical icons, and any other name gets the information icon.
  void set_icon(const std::string& name) {
    QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
    if (name == "!") sp = QStyle::SP_MessageBoxWarning;
    else if (name == "?") sp = QStyle::SP_MessageBoxQuestion;
    else if (name == "x") sp = QStyle::SP_MessageBoxCritical;
    if (const ImageResource* img = resources().image(ImageKind::Icon, name)) {
      label_->setPixmap(QPixmap(QString::fromStdString(img->path)));
    } else {
      label_->setPixmap(label_->style()->standardIcon(sp).pixmap(32, 32));
    }
  }

  UINT kind_;
  bool noprefix_;
  QLabel* label_;
  QWidget* buddy_ = nullptr;
  std::string text_;
};

// ---- edits ---------------------------------------------------------------------------
class EditCtl : public Control {
 public:
  // Creates either multi_ or line_ according to ES_MULTILINE and leaves the other null; the
  // methods below choose their branch by testing line_ or multi_.
  EditCtl(Window& w, QWidget* parent) : handle_(w.handle), style_(w.style) {
    if (style_ & ES_MULTILINE) {
      multi_ = new QPlainTextEdit(parent);
      multi_->setTabChangesFocus(true);
      multi_->setReadOnly(style_ & ES_READONLY);
      // A horizontal scroll bar means lines that do not wrap.
      multi_->setLineWrapMode(style_ & (WS_HSCROLL | ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                                     : QPlainTextEdit::WidgetWidth);
      multi_->setHorizontalScrollBarPolicy(style_ & WS_HSCROLL ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      multi_->setVerticalScrollBarPolicy(style_ & WS_VSCROLL ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      multi_->setPlainText(QString::fromStdString(w.text));
      last_text_ = multi_->toPlainText();
      // Connected after the initial text is in place, so creation sends no EN_CHANGE. An earlier
      // signal would also reach changed() before the window holds this control, since make_control
      // has not returned it yet.
      QObject::connect(multi_, &QPlainTextEdit::textChanged, multi_, [h = handle_] { changed(h); });
    } else {
      line_ = new QLineEdit(QString::fromStdString(w.text), parent);
      line_->setFrame(style_ & WS_BORDER);
      line_->setReadOnly(style_ & ES_READONLY);
      if (style_ & ES_PASSWORD) line_->setEchoMode(QLineEdit::Password);
      line_->setAlignment(style_ & ES_CENTER ? Qt::AlignHCenter : style_ & ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
      line_->setContextMenuPolicy(Qt::NoContextMenu);
      QObject::connect(line_, &QLineEdit::textChanged, line_, [h = handle_](const QString&) { changed(h); });
    }
  }
  QWidget* widget() override { return line_ ? static_cast<QWidget*>(line_) : multi_; }

  bool handle(Window& w, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) override {
    r = 0;
    switch (msg) {
      case WM_SETTEXT:
        set_text(qstr(lp));
        r = 1;
        return true;
      case WM_GETTEXT: r = copy_out(text(), wp, lp); return true;
      case WM_GETTEXTLENGTH: r = text().toUtf8().size(); return true;
      case EM_LIMITTEXT:
        // A wp of 0 asks for the default of 32767. In a single-line edit QLineEdit enforces the
        // limit; in a multi-line one changed() applies it to later edits, and text already there
        // is not cut by this message.
        limit_ = wp ? static_cast<int>(wp) : 32767;
        if (line_) line_->setMaxLength(limit_);
        return true;
      case EM_SETSEL: set_selection(static_cast<int>(static_cast<std::intptr_t>(wp)), static_cast<int>(lp)); return true;
      // Packs the start in the low half and the end in the high half. Without a selection both are
      // the caret position.
      case EM_GETSEL: {
        const auto [s, e] = selection();
        r = static_cast<LRESULT>(make_long(static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(e)));
        return true;
      }
      // Replaces the selection, or inserts at the caret when nothing is selected. setting_ stays
      // false here, so in a multi-line edit the limit applies to this text as it does to typing.
      case EM_REPLACESEL:
        if (line_) line_->insert(qstr(lp));
        else multi_->insertPlainText(qstr(lp));
        return true;
      case EM_GETLINECOUNT: r = line_ ? 1 : multi_->blockCount(); return true;
      case EM_SETREADONLY:
        if (line_) line_->setReadOnly(wp);
        else multi_->setReadOnly(wp);
        r = 1;
        return true;
      case WM_GETDLGCODE:
        // An edit takes characters and arrow keys for itself. Only a multi-line edit with
        // ES_WANTRETURN asks for all keys; in the others keys such as Enter are left to the
        // dialog.
        r = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
            ((style_ & ES_MULTILINE) && (style_ & ES_WANTRETURN) ? DLGC_WANTALLKEYS : 0);
        return true;
      case WM_SETFOCUS:
      case WM_KILLFOCUS: focus_notify(w, msg, EN_SETFOCUS, EN_KILLFOCUS); return true;
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
        deliver_key_to_widget(w, msg, wp);
        return true;
      default: return false;
    }
  }

  std::pair<int, int> selection() const {
    if (line_) {
      if (!line_->hasSelectedText()) return {line_->cursorPosition(), line_->cursorPosition()};
      return {line_->selectionStart(), line_->selectionEnd()};
    }
    const QTextCursor c = multi_->textCursor();
    return {c.selectionStart(), c.selectionEnd()};
  }

 private:
  // Receives every text change, whether from the user or the program, and sends EN_CHANGE once per
  // new text. g_programmatic is deliberately not consulted, so WM_SETTEXT notifies as well.
  static void changed(HWND h) {
    Window* w = find(h);
    if (!w) return;
    auto* self = static_cast<EditCtl*>(w->control.get());
    if (self->line_ && (self->style_ & (ES_UPPERCASE | ES_LOWERCASE))) {
      const QString t = self->line_->text();
      const QString want = (self->style_ & ES_UPPERCASE) ? t.toUpper() : t.toLower();
      // setText runs this method again with the converted text. That inner call finds want equal
      // to t and sends the notification, so the outer one returns without sending a second.
      if (want != t) {
        const int pos = self->line_->cursorPosition();
        self->line_->setText(want);  // reports again, with the final text
        // setText leaves the caret at the end; putting it back lets the user go on typing in the
        // middle of the text.
        self->line_->setCursorPosition(pos);
        return;
      }
    }
    if (self->multi_) {
      // Taking out the excess fires textChanged from inside keep_to_limit. That nested call stops
      // here, and the outer one compares the finished text.
      if (self->trimming_) return;
      if (self->limit_ > 0 && !self->setting_) self->keep_to_limit();
      const QString text = self->multi_->toPlainText();
      // QPlainTextEdit can signal without the plain text having changed, and trimming can bring
      // back the old text. With a limit of 5 and "abcde", typing "f" is undone, the text equals
      // last_text_ and no EN_CHANGE goes out.
      if (text == self->last_text_) return;
      self->last_text_ = text;
    }
    notify_parent(*w, EN_CHANGE);
  }
  // The limit of a multi-line edit counts the bytes of its UTF-8 text.
  // What the user's last insertion put past it is taken out again, from the
  // caret back, whole characters at a time, with a beep.
  void keep_to_limit() {
    const QString text = multi_->toPlainText();
    // Measured in UTF-8 bytes, while the cursor positions below count UTF-16 units. The loop
    // converts by encoding each character as it steps back.
    qsizetype excess = text.toUtf8().size() - limit_;
    if (excess <= 0) return;
    QTextCursor c = multi_->textCursor();
    const int end = c.position();
    int start = end;
    while (start > 0 && excess > 0) {
      // A character outside the basic plane takes two UTF-16 units, which must go together. With a
      // limit of 6, "abcdé€" has 9 bytes and an excess of 3; stepping over the "€" removes 3 bytes
      // and the loop ends. Excess may drop below 0 when the last character is wider than needed.
      const int width = start > 1 && text[start - 1].isLowSurrogate() && text[start - 2].isHighSurrogate() ? 2 : 1;
      excess -= text.mid(start - width, width).toUtf8().size();
      start -= width;
    }
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    trimming_ = true;
    c.removeSelectedText();
    trimming_ = false;
    message_beep();
  }
  QString text() const { return line_ ? line_->text() : multi_->toPlainText(); }
  void set_text(const QString& s) {
    if (line_) {
      line_->setText(s);
      return;
    }
    // Raised around setPlainText because textChanged fires inside that call. changed() then skips
    // the limit but still notifies the parent.
    setting_ = true;
    multi_->setPlainText(s);
    setting_ = false;
  }
  void set_selection(int start, int end) {
    const int len = static_cast<int>(text().size());
    // A negative start means no selection: a single-line edit drops its selection and a multi-line
    // one is left as it is.
    if (start < 0) {
      if (line_) line_->deselect();
      return;
    }
    // A negative end, or one past the text, means the end of the text, so (0, -1) selects
    // everything.
    if (end < 0 || end > len) end = len;
    start = std::min(start, len);
    if (line_) {
      line_->setSelection(start, end - start);
    } else {
      // The first position sets the anchor and the second moves the caret, so the caret ends up at
      // end. The cursor is a copy and takes effect once it is handed back with setTextCursor.
      QTextCursor c = multi_->textCursor();
      c.setPosition(start);
      c.setPosition(end, QTextCursor::KeepAnchor);
      multi_->setTextCursor(c);
    }
  }

  HWND handle_;
  UINT style_;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* multi_ = nullptr;
  // Stays 0, meaning no limit in a multi-line edit, until EM_LIMITTEXT arrives.
  int limit_ = 0;
  QString last_text_;      // multi-line: the text last reported with EN_CHANGE
  bool trimming_ = false;  // multi-line: taking out what passed the limit
  bool setting_ = false;   // multi-line: the program sets the text, which the limit does not cut
};

// ---- list boxes ------------------------------------------------------------------------
// Draws "\t"-separated columns at the list's tab stops.
class TabDelegate : public QStyledItemDelegate {
 public:
  // stops points at the list's own vector, which is read at every paint. New tab stops therefore
  // need a repaint but no new delegate, and the vector must outlive the painting.
  TabDelegate(QObject* parent, std::vector<int>* stops) : QStyledItemDelegate(parent), stops_(stops) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // With the text emptied, the style draws just the background, selection and focus. The columns
    // are then drawn over it by hand.
    opt.text.clear();
    opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    const QStringList parts = text.split(QLatin1Char('\t'));
    p->save();
    p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const int x0 = opt.rect.left() + 3;
    int x = x0;
    const int step = opt.fontMetrics.averageCharWidth() * 8;
    for (qsizetype i = 0; i < parts.size(); ++i) {
      if (i > 0) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        // Past the last given stop, columns go to the next multiple of step, eight average
        // characters wide. With step 56 and text ending 60 pixels from x0, the next column starts
        // at (60 / 56 + 1) * 56 = 112.
        const int stop = k < stops_->size() ? x0 + (*stops_)[k] : ((x - x0) / step + 1) * step + x0;
        // Text that has already run past its stop is not drawn over; the next column follows
        // directly behind it.
        x = std::max(x, stop);
      }
      p->drawText(QRect(x, opt.rect.top(), opt.rect.right() - x, opt.rect.height()), Qt::AlignVCenter, parts[i]);
      x += opt.fontMetrics.horizontalAdvance(parts[i]);
    }
    p->restore();
  }

 private:
  std::vector<int>* stops_;
};

class ListCtl : public Control {
 public:
  ListCtl(Window& w, QWidget* parent) : handle_(w.handle), style_(w.style) {
    list_ = new QListWidget(parent);
    list_->setSelectionMode(style_ & LBS_MULTIPLESEL ? QAbstractItemView::MultiSelection
                            : style_ & LBS_EXTENDEDSEL ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
    list_->setFrameShape(style_ & WS_BORDER ? QFrame::StyledPanel : QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    if (style_ & LBS_USETABSTOPS) list_->setItemDelegate(new TabDelegate(list_, &stops_));
    // A click makes the row current before it selects it; the parent is
    // told once the selection is made, so that LB_GETCURSEL answers the
    // new row.
    QObject::connect(list_, &QListWidget::itemSelectionChanged, list_, [h = handle_]() {
      Window* win = find(h);
      if (win && !g_programmatic && (win->style & LBS_NOTIFY)) notify_parent(*win, LBN_SELCHANGE);
    });
    QObject::connect(list_, &QListWidget::itemDoubleClicked, list_, [h = handle_](QListWidgetItem*) {
      Window* win = find(h);
      if (win && (win->style & LBS_NOTIFY)) notify_parent(*win, LBN_DBLCLK);
    });
    // The list scrolls its view itself; when that was not a message's doing
    // the list is told afterwards, so a subclass can follow the top line.
    QObject::connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, list_, [h = handle_](int) {
      if (!g_programmatic) send_message(h, WM_VSCROLL, make_long(SB_ENDSCROLL, 0), 0);
    });
  }
  QWidget* widget() override { return list_; }

  bool handle(Window& w, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) override {
    // Held for the whole message, so selection and scroll changes made by the program send neither
    // LBN_SELCHANGE nor WM_VSCROLL.
    Programmatic quiet;
    const int n = list_->count();
    const int i = static_cast<int>(static_cast<std::intptr_t>(wp));
    // LB_ERR is the answer unless a case sets another, which is why the cases below can simply
    // skip an index that is out of range.
    r = LB_ERR;
    switch (msg) {
      case LB_ADDSTRING: {
        const int at = (style_ & LBS_SORT) ? sorted_position(items(), qstr(lp)) : n;
        list_->insertItem(at, qstr(lp));
        r = at;
        return true;
      }
      case LB_INSERTSTRING: {
        // An index of -1, or one past the end, appends. LBS_SORT is not consulted here, unlike in
        // LB_ADDSTRING.
        const int at = (i < 0 || i > n) ? n : i;
        list_->insertItem(at, qstr(lp));
        r = at;
        return true;
      }
      case LB_DELETESTRING:
        if (i >= 0 && i < n) {
          // takeItem removes the row and passes ownership to the caller, so the item has to be
          // deleted here.
          delete list_->takeItem(i);
          r = list_->count();
        }
        return true;
      case LB_RESETCONTENT: list_->clear(); r = 0; return true;
      case LB_SETCURSEL:
        // An index outside the list, -1 included, clears the selection, and the answer remains
        // LB_ERR.
        if (i < 0 || i >= n) {
          list_->clearSelection();
          list_->setCurrentRow(-1);
          return true;
        }
        list_->setCurrentRow(i);
        list_->scrollToItem(list_->item(i));
        r = i;
        return true;
      case LB_GETCURSEL: {
        const int cur = list_->currentRow();
        // A row can be current without being selected, for instance after its selection was
        // cleared, so both are checked.
        r = (cur >= 0 && list_->item(cur)->isSelected()) ? cur : LB_ERR;
        return true;
      }
      case LB_SETSEL: {
        // The index comes in lp and the new state in wp; an index of -1 applies the state to every
        // row.
        const int idx = static_cast<int>(lp);
        for (int k = 0; k < n; ++k)
          if (idx == -1 || k == idx) list_->item(k)->setSelected(wp != 0);
        r = 0;
        return true;
      }
      case LB_GETSEL: r = (i >= 0 && i < n) ? (list_->item(i)->isSelected() ? 1 : 0) : LB_ERR; return true;
      case LB_GETSELCOUNT: r = static_cast<LRESULT>(list_->selectedItems().size()); return true;
      case LB_GETTEXT: if (i >= 0 && i < n) r = copy_item(list_->item(i)->text(), lp); return true;
      case LB_GETTEXTLEN: if (i >= 0 && i < n) r = list_->item(i)->text().toUtf8().size(); return true;
      case LB_GETCOUNT: r = n; return true;
      case LB_FINDSTRING: r = find_item(items(), i, qstr(lp), false); return true;
      case LB_FINDSTRINGEXACT: r = find_item(items(), i, qstr(lp), true); return true;
      case LB_SELECTSTRING: {
        const int at = find_item(items(), i, qstr(lp), false);
        if (at >= 0) list_->setCurrentRow(at);
        r = at;
        return true;
      }
      case LB_GETTOPINDEX: {
        // Takes the row under a point just inside the top left corner of the view. An empty list
        // has none there and answers 0.
        const QModelIndex top = list_->indexAt(QPoint(2, 2));
        r = top.isValid() ? top.row() : 0;
        return true;
      }
      case LB_SETTOPINDEX:
        // The comma keeps both parts under the if, so 0 is answered only for a valid index.
        if (i >= 0 && i < n) list_->scrollToItem(list_->item(i), QAbstractItemView::PositionAtTop), r = 0;
        return true;
      case LB_SETTABSTOPS: {
        stops_.clear();
        const int base = dialog_base_x(w);
        const int* du = reinterpret_cast<const int*>(lp);
        // Stops arrive in dialog units, a quarter of the base width each: with a base of 8, a stop
        // at 40 becomes 40 * 8 / 4 = 80 pixels. A count of 0 or a null array leaves the list
        // empty, and the delegate falls back to its regular steps.
        for (WPARAM k = 0; du && k < wp; ++k) stops_.push_back(du[k] * base / 4);
        list_->viewport()->update();
        r = 1;
        return true;
      }
      case LB_SETITEMDATA:
        // Stored on the item itself, so the value moves with its row when others are inserted or
        // deleted. An item that was given none reads back as 0.
        if (i >= 0 && i < n) list_->item(i)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(lp)), r = 0;
        return true;
      case LB_GETITEMDATA:
        if (i >= 0 && i < n) r = static_cast<LRESULT>(list_->item(i)->data(Qt::UserRole).toLongLong());
        return true;
      case WM_GETDLGCODE: r = DLGC_WANTARROWS | DLGC_WANTCHARS; return true;
      case WM_SETFOCUS:
      case WM_KILLFOCUS: focus_notify(w, msg, LBN_SETFOCUS, LBN_KILLFOCUS); r = 0; return true;
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR: {
        // Undoes the count that quiet added at the top of handle. It must be raised again
        // afterwards, because quiet's destructor lowers it once more.
        --g_programmatic;  // keys are the user's: their selection changes notify
        deliver_key_to_widget(w, msg, wp);
        ++g_programmatic;
        r = 0;
        return true;
      }
      default: return false;
    }
  }

 private:
  QStringList items() const {
    QStringList out;
    for (int k = 0; k < list_->count(); ++k) out << list_->item(k)->text();
    return out;
  }
  static int dialog_base_x(const Window& w) {
    const Window* p = find(w.parent);
    // A parent that is not a dialog gives 4, which makes one dialog unit equal to one pixel in
    // LB_SETTABSTOPS.
    return p && p->dialog ? p->dialog->base_x : 4;
  }

  HWND handle_;
  UINT style_;
  QListWidget* list_;
  std::vector<int> stops_;
};

// ---- combo boxes ------------------------------------------------------------------------
class ComboCtl : public Control {
 public:
  ComboCtl(Window& w, QWidget* parent) : handle_(w.handle), style_(w.style) {
    combo_ = new QComboBox(parent);
    const UINT kind = style_ & CBS_KINDMASK;
    if (kind != CBS_DROPDOWNLIST) {
      combo_->setEditable(true);
      // QComboBox completes typed text from its items by default and adds the text to the list on
      // Enter. Both are switched off here and below, so the list changes through messages alone.
      combo_->setCompleter(nullptr);
      combo_->setInsertPolicy(QComboBox::NoInsert);
      combo_->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
      QObject::connect(combo_->lineEdit(), &QLineEdit::textEdited, combo_, [h = handle_](const QString&) {
        if (Window* win = find(h); win && !g_programmatic) notify_parent(*win, CBN_EDITCHANGE);
      });
    }
    QObject::connect(combo_, &QComboBox::activated, combo_, [h = handle_](int) {
      if (Window* win = find(h); win && !g_programmatic) notify_parent(*win, CBN_SELCHANGE);
    });
  }
  QWidget* widget() override { return combo_; }
  // pixels covers the closed box and the open list together. With 120 pixels, a box of 24 and rows
  // of 16, (120 - 24) / 16 gives 6 visible rows; at least one is kept however small the height.
  void set_list_height(int pixels) {
    const int item = std::max(1, combo_->fontMetrics().height() + 2);
    combo_->setMaxVisibleItems(std::max(1, (pixels - combo_->sizeHint().height()) / item));
  }

  bool handle(Window& w, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) override {
    Programmatic quiet;
    const int n = combo_->count();
    const int i = static_cast<int>(static_cast<std::intptr_t>(wp));
    r = CB_ERR;
    switch (msg) {
      case WM_SETTEXT:
        if (combo_->isEditable()) {
          combo_->setEditText(qstr(lp));
          r = 1;
        } else {
          // Without an edit field the text can only select an existing item, compared whole and
          // without regard to case. If there is none, the selection stays and the answer is
          // CB_ERR.
          const int at = combo_->findText(qstr(lp), Qt::MatchFixedString);
          if (at >= 0) combo_->setCurrentIndex(at), r = 1;
        }
        return true;
      case WM_GETTEXT: r = copy_out(combo_->currentText(), wp, lp); return true;
      case WM_GETTEXTLENGTH: r = combo_->currentText().toUtf8().size(); return true;
      case CB_ADDSTRING: {
        const int at = (style_ & CBS_SORT) ? sorted_position(items(), qstr(lp)) : n;
        insert(at, qstr(lp));
        r = at;
        return true;
      }
      case CB_INSERTSTRING: {
        const int at = (i < 0 || i > n) ? n : i;
        insert(at, qstr(lp));
        r = at;
        return true;
      }
      case CB_DELETESTRING:
        if (i >= 0 && i < n) {
          // Removing the current item makes Qt choose another and overwrite the edit field, so the
          // user's text is saved first and put back.
          const QString keep = combo_->currentText();
          combo_->removeItem(i);
          if (combo_->isEditable()) combo_->setEditText(keep);
          r = combo_->count();
        }
        return true;
      case CB_RESETCONTENT:
        combo_->clear();
        if (combo_->isEditable()) combo_->setEditText(QString());
        r = 0;
        return true;
      case CB_GETCOUNT: r = n; return true;
      case CB_GETCURSEL: r = combo_->currentIndex() >= 0 ? combo_->currentIndex() : CB_ERR; return true;
      case CB_SETCURSEL:
        if (i < 0 || i >= n) {
          // Removes the selection and empties the edit field; as in the list box, the answer to an
          // index outside the list is CB_ERR.
          combo_->setCurrentIndex(-1);
          if (combo_->isEditable()) combo_->setEditText(QString());
          return true;
        }
        combo_->setCurrentIndex(i);
        r = i;
        return true;
      case CB_GETLBTEXT: if (i >= 0 && i < n) r = copy_item(combo_->itemText(i), lp); return true;
      case CB_GETLBTEXTLEN: if (i >= 0 && i < n) r = combo_->itemText(i).toUtf8().size(); return true;
      case CB_FINDSTRING: r = find_item(items(), i, qstr(lp), false); return true;
      case CB_FINDSTRINGEXACT: r = find_item(items(), i, qstr(lp), true); return true;
      case CB_SELECTSTRING: {
        const int at = find_item(items(), i, qstr(lp), false);
        if (at >= 0) combo_->setCurrentIndex(at);
        r = at;
        return true;
      }
      case CB_LIMITTEXT:
        if (combo_->isEditable()) combo_->lineEdit()->setMaxLength(wp ? static_cast<int>(wp) : 32767);
        r = 1;
        return true;
      case CB_SETEDITSEL:
        if (combo_->isEditable()) {
          // Both halves are read as signed 16-bit numbers, so 0xFFFF means -1. Low 0 and high
          // 0xFFFF select the whole text, and a low half of -1 drops the selection.
          const int s = static_cast<std::int16_t>(loword(static_cast<std::uintptr_t>(lp)));
          int e = static_cast<std::int16_t>(hiword(static_cast<std::uintptr_t>(lp)));
          const int len = static_cast<int>(combo_->lineEdit()->text().size());
          if (e < 0 || e > len) e = len;
          if (s < 0) combo_->lineEdit()->deselect();
          else combo_->lineEdit()->setSelection(s, e - s);
          r = 1;
        }
        return true;
      case CB_GETEDITSEL:
        if (combo_->isEditable()) {
          QLineEdit* le = combo_->lineEdit();
          const int s = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
          const int e = le->hasSelectedText() ? le->selectionEnd() : le->cursorPosition();
          r = static_cast<LRESULT>(make_long(static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(e)));
        }
        return true;
      case CB_SHOWDROPDOWN:
        if (wp) {
          // The parent is told before the list opens, which gives it the chance to fill the list
          // first. When running offscreen no popup is opened, but the dropped state is still
          // recorded.
          notify_parent(w, CBN_DROPDOWN);
          if (!running_offscreen()) combo_->showPopup();
          dropped_ = true;
        } else {
          combo_->hidePopup();
          dropped_ = false;
        }
        r = 1;
        return true;
      case CB_GETDROPPEDSTATE: r = dropped_ ? 1 : 0; return true;
      case CB_SETITEMDATA:
        if (i >= 0 && i < n) combo_->setItemData(i, QVariant::fromValue<qlonglong>(lp)), r = 0;
        return true;
      case CB_GETITEMDATA:
        if (i >= 0 && i < n) r = static_cast<LRESULT>(combo_->itemData(i).toLongLong());
        return true;
      case WM_GETDLGCODE: r = DLGC_WANTARROWS | DLGC_WANTCHARS | (combo_->isEditable() ? DLGC_HASSETSEL : 0); return true;
      case WM_SETFOCUS:
      case WM_KILLFOCUS: focus_notify(w, msg, CBN_SETFOCUS, CBN_KILLFOCUS); r = 0; return true;
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
        // As in the list box, the count is lowered while the key is worked, so that edits and
        // selections made by key reach the parent.
        --g_programmatic;
        deliver_key_to_widget(w, msg, wp);
        ++g_programmatic;
        r = 0;
        return true;
      default: return false;
    }
  }

  QComboBox* combo() const { return combo_; }

 private:
  void insert(int at, const QString& s) {
    const QString keep = combo_->isEditable() ? combo_->currentText() : QString();
    combo_->insertItem(at, s);
    if (combo_->isEditable()) {
      // Qt selects the first item added to an empty combo. Selecting nothing again also clears the
      // edit field, so the saved text must be written back after this and not before.
      if (combo_->count() == 1) combo_->setCurrentIndex(-1);
      combo_->setEditText(keep);
    } else if (combo_->count() == 1) {
      combo_->setCurrentIndex(-1);
    }
  }
  QStringList items() const {
    QStringList out;
    for (int k = 0; k < combo_->count(); ++k) out << combo_->itemText(k);
    return out;
  }

  HWND handle_;
  UINT style_;
  QComboBox* combo_;
  bool dropped_ = false;
};

// ---- scroll bars --------------------------------------------------------------------------
class ScrollCtl : public Control {
 public:
  ScrollCtl(Window& w, QWidget* parent) {
    state_.bar = new QScrollBar(w.style & SBS_VERT ? Qt::Vertical : Qt::Horizontal, parent);
    state_.bar->setFocusPolicy(Qt::StrongFocus);
    state_.shown = true;
    // The message kind is fixed by the bar's direction at creation: WM_VSCROLL for SBS_VERT,
    // otherwise WM_HSCROLL.
    connect_scroll(state_.bar, w.parent, w.handle, w.style & SBS_VERT ? WM_VSCROLL : WM_HSCROLL);
    sync_scroll_widget(state_);
  }
  QWidget* widget() override { return state_.bar; }
  bool handle(Window& w, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) override {
    switch (msg) {
      case SBM_SETRANGE:
        state_.min = static_cast<int>(static_cast<std::intptr_t>(wp));
        state_.max = static_cast<int>(lp);
        // std::clamp requires the lower bound not to exceed the upper one, hence the inner max. A
        // range of 10 to 0 is treated as 10 to 10 and puts the position at 10.
        state_.pos = std::clamp(state_.pos, state_.min, std::max(state_.min, state_.max));
        sync_scroll_widget(state_);
        r = 0;
        return true;
      case SBM_SETPOS:
        // The answer is the position before the change, so it has to be read first.
        r = state_.pos;
        state_.pos = std::clamp(static_cast<int>(static_cast<std::intptr_t>(wp)), state_.min, std::max(state_.min, state_.max));
        sync_scroll_widget(state_);
        return true;
      case SBM_GETPOS: r = state_.pos; return true;
      case SBM_GETRANGE:
        r = static_cast<LRESULT>(make_long(static_cast<std::uint32_t>(state_.min), static_cast<std::uint32_t>(state_.max)));
        return true;
      case WM_GETDLGCODE: r = DLGC_WANTARROWS; return true;
      case WM_KEYDOWN:
      case WM_KEYUP:
        deliver_key_to_widget(w, msg, wp);
        r = 0;
        return true;
      default: return false;
    }
  }

 private:
  // Holds the range and position that the messages work on. After each change sync_scroll_widget
  // must be called to bring the bar into line.
  ScrollState state_;
};

// ---- the MDI client -------------------------------------------------------------------------
class MdiClientCtl : public Control {
 public:
  MdiClientCtl(Window& w, QWidget* parent) : handle_(w.handle) {
    area_ = new QMdiArea(parent);
    area_->setBackground(qcolor(get_sys_color(COLOR_APPWORKSPACE)));
    QObject::connect(area_, &QMdiArea::subWindowActivated, area_, [h = handle_](QMdiSubWindow* sub) {
      Window* self = find(h);
      if (!self) return;
      auto* me = static_cast<MdiClientCtl*>(self->control.get());
      Window* now = sub ? window_of(sub) : nullptr;
      const HWND next = now ? now->handle : HWND{};
      const HWND prev = me->active_;
      // Qt may report the same child again or one that maps to no window; without this check a
      // child would be told twice that it became active.
      if (next == prev) return;
      // Stored before the messages go out, so a child that asks WM_MDIGETACTIVE while handling
      // them gets the new answer. The old child hears first, with 0 and the new handle, then the
      // new child with 1 and the old handle.
      me->active_ = next;
      if (prev) send_message(prev, WM_MDIACTIVATE, 0, handle_param(next));
      if (next) send_message(next, WM_MDIACTIVATE, 1, handle_param(prev));
    });
  }
  QWidget* widget() override { return area_; }
  bool handle(Window& w, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) override {
    r = 0;
    // Read as a child handle for every message, although wp has that meaning only in some of them.
    // The cases that use child test it for null first.
    Window* child = find(HWND{static_cast<std::uint32_t>(wp)});
    switch (msg) {
      case WM_MDICREATE: {
        const auto* cs = reinterpret_cast<const MDICREATESTRUCT*>(lp);
        const HWND c = create(cs->class_name, cs->title, cs->style | WS_CHILD | WS_VISIBLE, cs->x, cs->y, cs->cx,
                              cs->cy, w.handle, next_id_++, cs->param, {}, true);
        // The new window is looked up again because creation may have yielded none. Activating it
        // fires subWindowActivated, which updates active_ and sends the WM_MDIACTIVATE messages.
        if (Window* cw = find(c); cw && cw->sub) area_->setActiveSubWindow(cw->sub);
        r = handle_param(c);
        return true;
      }
      case WM_MDIDESTROY: if (child) destroy_window(child->handle); return true;
      case WM_MDIACTIVATE: if (child && child->sub) area_->setActiveSubWindow(child->sub); return true;
      // active_ can still name a child that has been destroyed, so it is reported only while the
      // window exists.
      case WM_MDIGETACTIVE: r = find(active_) ? handle_param(active_) : 0; return true;
      case WM_MDIRESTORE: if (child) show_window(child->handle, SW_RESTORE); return true;
      case WM_MDIMAXIMIZE: if (child) show_window(child->handle, SW_SHOWMAXIMIZED); return true;
      case WM_MDITILE: area_->tileSubWindows(); return true;
      case WM_MDICASCADE: area_->cascadeSubWindows(); return true;
      case WM_MDIICONARRANGE: return true;
      case WM_CREATE:
        if (const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp); cs && cs->create_param) {
          // The client's creator passes the id for the first child; WM_MDICREATE then counts up
          // from it. WM_CREATE must therefore come before the first child, and without a parameter
          // the ids start at 1.
          next_id_ = reinterpret_cast<const CLIENTCREATESTRUCT*>(cs->create_param)->first_child_id;
        }
        return true;
      default: return false;
    }
  }

 private:
  HWND handle_;
  HWND active_;
  QMdiArea* area_;
  int next_id_ = 1;
};

}  // namespace

// Does nothing when the window's control is not a static, so a caller need not check the kind
// first.
void link_label(Window& label, QWidget* buddy) {
  if (auto* s = dynamic_cast<StaticCtl*>(label.control.get())) s->set_buddy(buddy);
}

void set_combo_list_height(Window& combo, int pixels) {
  if (auto* c = dynamic_cast<ComboCtl*>(combo.control.get())) c->set_list_height(pixels);
}

// An edit is asked directly. A combo is asked by message and its packed answer split into start
// and end; any other control gives an empty selection at 0.
std::pair<int, int> edit_selection(Window& w) {
  if (auto* e = dynamic_cast<EditCtl*>(w.control.get())) return e->selection();
  if (w.cls->builtin == Builtin::ComboBox) {
    const auto r = static_cast<std::uintptr_t>(send_message(w.handle, CB_GETEDITSEL));
    return {loword(r), hiword(r)};
  }
  return {0, 0};
}

// Builds the control but does not attach it: w.control is still unset while the constructors run,
// so they must not cause signals that look the control up. A kind without a widget gives null, and
// builtin_proc then sends that window's messages to def_window_proc.
std::unique_ptr<Control> make_control(Builtin kind, Window& w, QWidget* parent) {
  std::unique_ptr<Control> c;
  switch (kind) {
    case Builtin::Button: c = std::make_unique<ButtonCtl>(w, parent); break;
    case Builtin::Static: c = std::make_unique<StaticCtl>(w, parent); break;
    case Builtin::Edit: c = std::make_unique<EditCtl>(w, parent); break;
    case Builtin::ListBox: c = std::make_unique<ListCtl>(w, parent); break;
    case Builtin::ComboBox: c = std::make_unique<ComboCtl>(w, parent); break;
    case Builtin::ScrollBar: c = std::make_unique<ScrollCtl>(w, parent); break;
    case Builtin::MdiClient: c = std::make_unique<MdiClientCtl>(w, parent); break;
    default: return nullptr;
  }
  // The font comes from the parent window and is set after construction, so sizes measured inside
  // a constructor would not reflect it.
  c->widget()->setFont(dialog_font_of(find(w.parent)));
  return c;
}

LRESULT builtin_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (!w || !w->control) return def_window_proc(h, msg, wp, lp);
  LRESULT r = 0;
  // r counts only when handle returns true. A control that returns false leaves the message to the
  // default handling, whatever it wrote to r.
  if (w->control->handle(*w, msg, wp, lp, r)) return r;
  return def_window_proc(h, msg, wp, lp);
}

}  // namespace orv::win::detail

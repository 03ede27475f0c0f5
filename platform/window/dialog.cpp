// Dialogs from templates, their default handling, keyboard navigation, the
// helpers on their controls, the modal loop and message boxes.
#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/window/dialog.h"
#include "platform/window/draw.h"
#include "platform/window/internal.h"

namespace orv::win::detail {

// Builds dialogs from templates, answers their keys and runs the modal ones. Named and indirect
// entry points meet in make_dialog, which creates the window without WS_VISIBLE, adds the
// controls, sends WM_INITDIALOG and then shows it. For a modal dialog, run_modal takes over and
// pumps messages until end_dialog sets the ended flag. Font, base units, default id and result
// live in the DialogState of the dialog's Window. Handles are looked up again after calls that can
// run a dialog procedure. A message box is a template made in memory that takes the same modal
// path.
QFont dialog_font_of(const Window* w) { return w && w->dialog ? w->dialog->font : interface_font(); }

namespace {

// Pixel size behind the dialog units: one horizontal unit is a quarter of x, one vertical unit an
// eighth of y. With the defaults one unit is one pixel.
struct BaseUnits {
  int x = 4, y = 8;
};

// The average width of the 52 letters, rounded to the nearest pixel: width / 26 is twice the
// average, and (n + 1) / 2 halves it. A 390 pixel alphabet gives 15, then 8.
BaseUnits base_units(const QFont& f) {
  const QFontMetrics fm(f);
  const int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return BaseUnits{(width / 26 + 1) / 2, fm.height()};
}

// Turns points into pixels at 4/3, so the fallback of 9 points becomes 12 pixels. The height is
// negative because qt_font reads that as a character size and a positive one as a cell height.
// interface_font is used only when both face and size are left out.
QFont template_font(const DialogTemplate& t) {
  if (t.font_face.empty() && t.font_size <= 0) return interface_font();
  LOGFONT lf;
  lf.face = t.font_face;
  lf.height = -std::max(1, (t.font_size > 0 ? t.font_size : 9) * 4 / 3);
  return qt_font(lf);
}

// Adds half the divisor to round to the nearest pixel: 50 units at base_x 7 are (350 + 2) / 4 =
// 88.
int px_x(const DialogState& d, int du) { return (du * d.base_x + 2) / 4; }
// The same rounding with eighths: 14 units at base_y 15 are (210 + 4) / 8 = 26.
int px_y(const DialogState& d, int du) { return (du * d.base_y + 4) / 8; }

// Asks the control itself and not its class name, so whatever answers DLGC_STATIC is treated as a
// label.
bool is_static(HWND h) { return (send_message(h, WM_GETDLGCODE) & DLGC_STATIC) != 0; }

// Tests the control's own WS_VISIBLE bit. make_dialog depends on this, since it looks for the
// first tab stop while the dialog is still hidden.
bool usable(HWND h) { return (get_style(h) & WS_VISIBLE) && is_window_enabled(h); }

// The index of ch's mnemonic in text ('&' before it), ignoring "&&".
bool has_mnemonic(const std::string& text, char ch) {
  // Writing the bound as i + 1 < size keeps empty text from wrapping the unsigned size, and a lone
  // '&' at the very end marks nothing.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    // The first single '&' decides, and later ones are not looked at. In "R&&D &x" the pair is
    // stepped over and x is the mnemonic. The casts matter because toupper is undefined for
    // negative char values.
    return std::toupper(static_cast<unsigned char>(text[i + 1])) == std::toupper(static_cast<unsigned char>(ch));
  }
  return false;
}

// Focus arriving by navigation: a radio group is entered at its checked
// button, and an edit gets its whole text selected.
void navigate_to(HWND dlg, HWND target) {
  // The tab search can come back empty-handed, so a null target is accepted and leaves the focus
  // alone.
  if (!target) return;
  const LRESULT code = send_message(target, WM_GETDLGCODE);
  if (code & DLGC_RADIOBUTTON) {
    HWND c = target;
    // Walks round the group until a checked button turns up or the walk is back at the start. With
    // nothing checked, the original target keeps the focus.
    do {
      if (send_message(c, BM_GETCHECK) == BST_CHECKED) {
        target = c;
        break;
      }
      c = get_next_dlg_group_item(dlg, c, false);
    } while (c && c != target);
  }
  set_focus(target);
  // Asked again because the target may now be the checked button and no longer the control first
  // queried.
  const LRESULT now = send_message(target, WM_GETDLGCODE);
  if (now & DLGC_HASSETSEL) {
    // A combo box takes the selection range packed into lParam, an edit takes start and end as two
    // parameters. In both, 0 to -1 selects the whole text.
    if (get_class_name(target) == "ComboBox") send_message(target, CB_SETEDITSEL, 0, make_lparam(0, -1));
    else send_message(target, EM_SETSEL, 0, -1);
  }
}

// Finds the control marked with ch and acts on it; true means the key is used up. The search
// begins just after the focused control and reaches that one last, so pressing a shared letter
// again moves on to its next owner. With four children and the focus on index 2 the order is 3, 0,
// 1, 2.
bool mnemonic(HWND dlg, HWND focus, char ch) {
  const std::vector<HWND> kids = get_children(dlg);
  if (kids.empty()) return false;
  auto start = std::find(kids.begin(), kids.end(), focus);
  const std::size_t n = kids.size();
  const std::size_t first = start == kids.end() ? 0 : static_cast<std::size_t>(start - kids.begin()) + 1;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (first + k) % n;
    const HWND c = kids[i];
    if (!usable(c) || !has_mnemonic(get_window_text(c), ch)) continue;
    if (is_static(c)) {
      // A label hands the focus to the next control that can take it.
      for (std::size_t j = 1; j < n; ++j) {
        const HWND next = kids[(i + j) % n];
        if (usable(next) && !is_static(next)) {
          navigate_to(dlg, next);
          return true;
        }
      }
      // A label with no control to pass the focus to still uses up the key.
      return true;
    }
    const LRESULT code = send_message(c, WM_GETDLGCODE);
    // For a radio button, navigate_to may focus the group's checked button instead, but the click
    // below goes to c, the button whose letter was pressed.
    navigate_to(dlg, c);
    if (code & DLGC_BUTTON) send_message(c, BM_CLICK);
    return true;
  }
  return false;
}

}  // namespace

// Default handling for messages of the dialog window. Closing only sends the command IDCANCEL, so
// the window stays until something reacts to that command.
LRESULT dialog_proc_default(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND h = w.handle;
  switch (msg) {
    case WM_CLOSE:
      send_message(h, WM_COMMAND, make_long(IDCANCEL, BN_CLICKED), handle_param(get_dlg_item(h, IDCANCEL)));
      return 0;
    // The id sits in the low word beside the DC_HASDEFID flag, which is why is_dialog_message
    // takes the loword of the answer.
    case DM_GETDEFID: return static_cast<LRESULT>(make_long(static_cast<std::uint32_t>(w.dialog->def_id), DC_HASDEFID));
    case DM_SETDEFID: {
      const int old = w.dialog->def_id;
      w.dialog->def_id = static_cast<int>(wp);
      // The old button is demoted before the new one is promoted, so naming the same id twice
      // leaves that button the default. The class checks keep BM_SETSTYLE away from other kinds of
      // control.
      if (HWND b = get_dlg_item(h, old); b && get_class_name(b) == "Button") send_message(b, BM_SETSTYLE, BS_PUSHBUTTON);
      if (HWND b = get_dlg_item(h, static_cast<int>(wp)); b && get_class_name(b) == "Button")
        send_message(b, BM_SETSTYLE, BS_DEFPUSHBUTTON);
      return 1;
    }
    case WM_SETFOCUS:
      // Focus given to the dialog itself is handed to the first tab stop. Without any tab stop the
      // target is null and nothing moves.
      navigate_to(h, get_next_dlg_tab_item(h, {}, false));
      return 0;
    default: return def_window_proc(h, msg, wp, lp);
  }
}

// Creates the dialog with its controls and returns its handle, or a null one when creation fails
// or the dialog is destroyed on the way. It does not wait, even for a modal dialog; that is
// run_modal's part.
HWND make_dialog(const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  init_window_layer();
  const QFont font = template_font(t);
  const BaseUnits bu = base_units(font);
  // A temporary state that carries the base units, because the size is needed in pixels before the
  // dialog and its own DialogState exist.
  DialogState probe;
  probe.base_x = bu.x;
  probe.base_y = bu.y;
  const int cx = px_x(probe, t.cx), cy = px_y(probe, t.cy);
  // WS_CHILD without an owner does not count: such a dialog gets WS_POPUP and is placed like a
  // popup.
  const bool child = (t.style & WS_CHILD) && owner;
  int x = 0, y = 0;
  Window* own = find(get_top_level(owner));
  // Modal and DS_CENTER dialogs are centred on the owner's top-level window, or on the screen
  // without one, and the template's x and y are ignored. An owner 400 wide at x 100 has its centre
  // at 299, so a dialog 200 wide starts at 199.
  if (!child && (modal || (t.style & DS_CENTER))) {
    QRect area = own && own->outer ? own->outer->geometry() : QRect(QPoint(0, 0), QSize(screen_size().cx, screen_size().cy));
    x = area.center().x() - cx / 2;
    y = area.center().y() - cy / 2;
  } else {
    // A popup's template position counts from the client origin of the owner's top-level window, a
    // child's from its parent, hence the zero offset.
    POINT o = own ? client_to_screen(own->handle, POINT{}) : POINT{};
    if (child) o = POINT{};
    x = o.x + px_x(probe, t.x);
    y = o.y + px_y(probe, t.y);
  }
  // WS_VISIBLE is held back so that nothing appears before the controls exist and WM_INITDIALOG
  // has run. The template's own flag is consulted again at the end.
  const UINT style = (t.style & ~WS_VISIBLE) | (child ? 0 : WS_POPUP);
  const HWND dlg = create("Dialog", t.caption, style, x, y, cx, cy, owner, 0, param, {}, false);
  Window* d = find(dlg);
  if (!d) return {};
  // Attached after create has returned, so the procedure sees none of the messages sent during the
  // window's creation.
  d->dialog->proc = proc;
  d->dialog->template_name = t.name;
  d->dialog->modal = modal;
  d->dialog->font = font;
  d->dialog->base_x = bu.x;
  d->dialog->base_y = bu.y;
  d->client->setFont(font);
  // IDOK stays the default id unless the template holds a BS_DEFPUSHBUTTON; the first such button
  // wins.
  int def_id = IDOK;
  bool def_found = false;
  for (const ControlTemplate& c : t.controls) {
    const int px = px_x(*d->dialog, c.x), py = px_y(*d->dialog, c.y);
    const int pw = px_x(*d->dialog, c.cx), ph = px_y(*d->dialog, c.cy);
    const HWND ctl = create(c.class_name, c.text, c.style | WS_CHILD, px, py, pw, ph, dlg, c.id, 0, {}, false);
    Window* cw = find(ctl);
    if (!cw) {
      // A control that cannot be created is reported and skipped, and the rest of the dialog is
      // still built.
      std::fprintf(stderr, "dialog %s: control %d of unknown class \"%s\"\n", t.name.c_str(), c.id, c.class_name.c_str());
      continue;
    }
    if (cw->cls->builtin == Builtin::Button && (c.style & BS_KINDMASK) == BS_DEFPUSHBUTTON && !def_found) {
      def_id = c.id;
      def_found = true;
    }
  }
  // Looked up afresh after the controls were created; an empty result means the dialog is gone and
  // the earlier pointer must not be used.
  d = find(dlg);
  if (!d) return {};
  d->dialog->def_id = def_id;
  // Labels pass their mnemonic to the control that follows them.
  const std::vector<HWND> kids = d->children;
  // Stops one short of the end, because the last control has no follower to be linked to.
  for (std::size_t i = 0; i + 1 < kids.size(); ++i) {
    Window* k = find(kids[i]);
    if (k && k->cls->builtin == Builtin::Static && !(k->style & SS_NOPREFIX) &&
        (k->style & SS_KINDMASK) <= SS_LEFTNOWORDWRAP && k->text.find('&') != std::string::npos)
      if (Window* next = find(kids[i + 1])) link_label(*k, next->outer);
  }
  // Must come before the window is shown: Qt applies a changed modality only the next time a
  // window is shown.
  if (modal) d->outer->setWindowModality(Qt::ApplicationModal);
  const HWND first = get_next_dlg_tab_item(dlg, {}, false);
  // The procedure gets the first tab stop as wParam. A zero answer means it has placed the focus
  // itself, as message_box_proc does. It may also have destroyed the dialog, hence the is_window
  // tests from here on.
  if (send_message(dlg, WM_INITDIALOG, first.id, param) && first && is_window(dlg)) navigate_to(dlg, first);
  // A modal dialog is shown even if its template lacks WS_VISIBLE, a modeless one only if it has
  // it.
  if (is_window(dlg) && (modal || (t.style & WS_VISIBLE))) {
    show_window(dlg, SW_SHOW);
    if (Window* again = find(dlg); again && !running_offscreen()) again->outer->raise();
    set_active_window(dlg);
  }
  return is_window(dlg) ? dlg : HWND{};
}

// Blocks until the dialog has ended, then destroys it and returns its result. The answer is -1 if
// the dialog vanished without going through end_dialog.
LRESULT run_modal(HWND dlg) {
  Window* d = find(dlg);
  if (!d) return -1;
  // Copied, since the dialog's state may no longer exist when the name is needed for a report.
  const std::string name = d->dialog->template_name;
  g_modal_stack.push_back(dlg);
  // Finds the window anew on each call, so a dialog destroyed by its own procedure counts as
  // closed.
  auto open = [dlg] {
    Window* w = find(dlg);
    return w && !w->dialog->ended;
  };
  // end_dialog may already have been called from WM_INITDIALOG; then no handler and no loop runs
  // and the stored result is returned.
  if (open()) {
    if (modal_handler_run(dlg, name)) {
      // A handler that returns with the dialog still open is recorded as a fault, and the dialog
      // is ended with -1 so the caller gets control back.
      if (open()) {
        record_modal_fault(name);
        end_dialog(dlg, -1);
      }
    } else if (running_offscreen()) {
      // Offscreen nobody can click, so waiting here would hang; the case is recorded and answered
      // with -1.
      std::fprintf(stderr, "modal dialog \"%s\" opened with no one to answer it\n", name.c_str());
      record_modal_fault(name);
      end_dialog(dlg, -1);
    } else {
      MSG m;
      while (open()) {
        if (!get_message(m)) {
          // The quit message was taken off the queue by this inner loop. Posting it again lets the
          // loop outside see it and stop too.
          post_quit_message(static_cast<int>(m.wparam));
          break;
        }
        process_message(m);
      }
    }
  }
  std::erase(g_modal_stack, dlg);
  d = find(dlg);
  // Must be read before destroy_window, which ends the dialog whose state holds it.
  const LRESULT result = d ? d->dialog->result : -1;
  destroy_window(dlg);
  return result;
}

}  // namespace orv::win::detail

namespace orv::win {

using namespace detail;

LRESULT dialog_box_indirect(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  const HWND dlg = make_dialog(tmpl, owner, proc, param, true);
  return dlg ? run_modal(dlg) : -1;
}

LRESULT dialog_box(const std::string& name, HWND owner, DLGPROC proc, LPARAM param) {
  // The window layer has to be set up before the resources are asked for the template.
  init_window_layer();
  const DialogTemplate* t = resources().dialog(name);
  if (!t) {
    std::fprintf(stderr, "no dialog template \"%s\"\n", name.c_str());
    return -1;
  }
  return dialog_box_indirect(*t, owner, proc, param);
}

HWND create_dialog_indirect(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  return make_dialog(tmpl, owner, proc, param, false);
}

HWND create_dialog(const std::string& name, HWND owner, DLGPROC proc, LPARAM param) {
  init_window_layer();
  const DialogTemplate* t = resources().dialog(name);
  return t ? create_dialog_indirect(*t, owner, proc, param) : HWND{};
}

// Records the result and marks the dialog as ended, without destroying it. A modal dialog is
// hidden at once and destroyed by run_modal; a modeless one stays until destroy_window. Returns
// false for a window that is no dialog.
bool end_dialog(HWND dlg, LRESULT result) {
  Window* d = find(dlg);
  if (!d || !d->dialog) return false;
  d->dialog->result = result;
  d->dialog->ended = true;
  if (d->dialog->modal) {
    show_window(dlg, SW_HIDE);
    // A click reaches the dialog from inside Qt's event handling, while
    // the modal loop waits for a message; this one lets it see the end.
    post_message(dlg, WM_NULL);
  }
  return true;
}

HWND get_next_dlg_tab_item(HWND dlg, HWND ctl, bool previous) {
  const std::vector<HWND> kids = get_children(dlg);
  const auto n = static_cast<long>(kids.size());
  if (n == 0) return {};
  auto it = std::find(kids.begin(), kids.end(), ctl);
  // A control that is null or not a direct child starts the walk just outside the list, so the
  // first step lands on index 0 going forward and on n - 1 going back.
  long i = it == kids.end() ? (previous ? 0 : -1) : static_cast<long>(it - kids.begin());
  for (long k = 0; k < n; ++k) {
    // Adding n before the second modulo keeps the index positive: with five controls, one back
    // from 0 is (-1 % 5 + 5) % 5 = 4.
    i = ((previous ? i - 1 : i + 1) % n + n) % n;
    const HWND c = kids[static_cast<std::size_t>(i)];
    if ((get_style(c) & WS_TABSTOP) && usable(c)) return c;
  }
  // No usable tab stop was found, so the answer is the control passed in, which may be null.
  return ctl;
}

HWND get_next_dlg_group_item(HWND dlg, HWND ctl, bool previous) {
  const std::vector<HWND> kids = get_children(dlg);
  auto it = std::find(kids.begin(), kids.end(), ctl);
  if (it == kids.end()) return {};
  // The group runs from the nearest WS_GROUP control at or before ctl up to, but not including,
  // the next one. For A, B, C, D with the flag on A and D, the group of B is A, B, C, and going
  // forward from C leads back to A.
  auto first = it;
  while (first != kids.begin() && !(get_style(*first) & WS_GROUP)) --first;
  auto last = it + 1;
  while (last != kids.end() && !(get_style(*last) & WS_GROUP)) ++last;
  const std::vector<HWND> group(first, last);
  const auto n = static_cast<long>(group.size());
  long i = static_cast<long>(it - first);
  for (long k = 0; k < n; ++k) {
    i = ((previous ? i - 1 : i + 1) % n + n) % n;
    const HWND c = group[static_cast<std::size_t>(i)];
    if (usable(c) && !is_static(c)) return c;
  }
  return ctl;
}

// Handles key presses aimed at the dialog or a control inside it and returns true when the key is
// used up. The control's WM_GETDLGCODE answer decides which keys it keeps for itself.
bool is_dialog_message(HWND dlg, const MSG& msg) {
  if (!is_window(dlg) || (msg.hwnd != dlg && !is_child(dlg, msg.hwnd))) return false;
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  const HWND focus = msg.hwnd;
  // The key goes along as wParam so that a control can answer differently for different keys. The
  // dialog itself keeps none.
  const LRESULT code = focus != dlg ? send_message(focus, WM_GETDLGCODE, msg.wparam) : 0;
  const int vk = static_cast<int>(msg.wparam);
  const bool shift = g_key_mods & 1, ctrl = g_key_mods & 2;
  const bool alt = msg.message == WM_SYSKEYDOWN;
  // Even a control that wants all keys leaves Tab and Escape to the dialog here, though Tab can
  // still be claimed through DLGC_WANTTAB below.
  if ((code & DLGC_WANTALLKEYS) && vk != VK_TAB && vk != VK_ESCAPE) return false;
  switch (vk) {
    case VK_TAB:
      if (code & DLGC_WANTTAB) return false;
      navigate_to(dlg, get_next_dlg_tab_item(dlg, focus, shift));
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return false;
      const HWND next = get_next_dlg_group_item(dlg, focus, vk == VK_LEFT || vk == VK_UP);
      if (next && next != focus) {
        // Plain set_focus on purpose: navigate_to would jump back to the checked radio button, and
        // the arrows could not leave it. The click that follows then checks the new one.
        set_focus(next);
        if (send_message(next, WM_GETDLGCODE) & DLGC_RADIOBUTTON) send_message(next, BM_CLICK);
      }
      return true;
    }
    case VK_RETURN: {
      // A focused push button is clicked whether or not it is the default one; other controls fall
      // through to the default id.
      if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        send_message(focus, BM_CLICK);
        return true;
      }
      const int def = loword(static_cast<std::uintptr_t>(send_message(dlg, DM_GETDEFID)));
      const HWND button = get_dlg_item(dlg, def);
      // A disabled default button only beeps. If no control has the id, the command is still sent,
      // so a dialog without an OK button can react to Enter.
      if (button && !is_window_enabled(button)) message_beep();
      else send_message(dlg, WM_COMMAND, make_long(static_cast<std::uint32_t>(def), BN_CLICKED), handle_param(button));
      return true;
    }
    case VK_ESCAPE:
      send_message(dlg, WM_COMMAND, make_long(IDCANCEL, BN_CLICKED), handle_param(get_dlg_item(dlg, IDCANCEL)));
      return true;
    default: break;
  }
  // The key codes of letters and digits equal their ASCII characters, which is why vk can be
  // passed on as a char.
  const bool letter = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
  if (letter && !ctrl && (alt || !(code & DLGC_WANTCHARS))) {
    if (mnemonic(dlg, focus, static_cast<char>(vk))) return true;
    // Alt with an unmatched letter beeps and is used up, while a plain letter is left for normal
    // handling.
    if (alt) {
      message_beep();
      return true;
    }
  }
  return false;
}

// Converts the edges, not the width, so rectangles that share an edge in units also share it in
// pixels. At base_x 7, left 3 and right 10 become 5 and 18. Without a dialog, du comes back
// unchanged.
RECT map_dialog_rect(HWND dlg, RECT du) {
  Window* d = find(dlg);
  if (!d || !d->dialog) return du;
  const DialogState& s = *d->dialog;
  return RECT{px_x(s, du.left), px_y(s, du.top), px_x(s, du.right), px_y(s, du.bottom)};
}

LRESULT send_dlg_item_message(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  return send_message(get_dlg_item(dlg, id), msg, wp, lp);
}

void set_dlg_item_text(HWND dlg, int id, const std::string& text) { set_window_text(get_dlg_item(dlg, id), text); }

std::string get_dlg_item_text(HWND dlg, int id) { return get_window_text(get_dlg_item(dlg, id)); }

int get_dlg_item_text(HWND dlg, int id, char* buffer, int size) {
  if (size <= 0 || !buffer) return 0;
  return static_cast<int>(send_dlg_item_message(dlg, id, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

void set_dlg_item_int(HWND dlg, int id, int value, bool is_signed) {
  // The unsigned form shows the same 32 bits, so -1 is written as 4294967295.
  set_dlg_item_text(dlg, id, is_signed ? std::to_string(value) : std::to_string(static_cast<unsigned>(value)));
}

int get_dlg_item_int(HWND dlg, int id, bool* ok, bool is_signed) {
  const std::string text = get_dlg_item_text(dlg, id);
  std::size_t b = text.find_first_not_of(' ');
  std::size_t e = text.find_last_not_of(' ');
  // Cleared first, so each early return below reports failure without further work.
  if (ok) *ok = false;
  if (b == std::string::npos) return 0;
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  if (!is_signed && *first == '-') return 0;
  // from_chars does not accept a leading plus sign, so it is stepped over here.
  if (*first == '+') ++first;
  long long v = 0;
  const auto [ptr, ec] = std::from_chars(first, last, v);
  // Parsing must reach the last non-blank character, so "12a" is refused.
  if (ec != std::errc() || ptr != last) return 0;
  const long long lo = is_signed ? -2147483648LL : 0, hi = is_signed ? 2147483647LL : 4294967295LL;
  if (v < lo || v > hi) return 0;
  if (ok) *ok = true;
  // An unsigned value above 2147483647 comes back as the negative int with the same bits;
  // 4294967295 gives -1, and the caller casts it back.
  return static_cast<int>(v);
}

void check_dlg_button(HWND dlg, int id, WPARAM state) { send_dlg_item_message(dlg, id, BM_SETCHECK, state); }

WPARAM is_dlg_button_checked(HWND dlg, int id) {
  return static_cast<WPARAM>(send_dlg_item_message(dlg, id, BM_GETCHECK));
}

// Expects the group's ids to be consecutive. An id outside first..last leaves every button of the
// range unchecked.
void check_radio_button(HWND dlg, int first, int last, int id) {
  for (int i = first; i <= last; ++i) check_dlg_button(dlg, i, i == id ? BST_CHECKED : BST_UNCHECKED);
}

// ---- message boxes --------------------------------------------------------------------
namespace {

// The buttons of a message box from left to right; default_index is a valid index into ids.
struct BoxButtons {
  std::vector<int> ids;
  int default_index = 0;
};

BoxButtons buttons_of(UINT style) {
  BoxButtons b;
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: b.ids = {IDOK, IDCANCEL}; break;
    case MB_YESNO: b.ids = {IDYES, IDNO}; break;
    case MB_YESNOCANCEL: b.ids = {IDYES, IDNO, IDCANCEL}; break;
    case MB_RETRYCANCEL: b.ids = {IDRETRY, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: b.ids = {IDABORT, IDRETRY, IDIGNORE}; break;
    default: b.ids = {IDOK}; break;
  }
  const int wanted = (style & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : (style & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : 0;
  // Limits the wanted default to the last button there is: MB_OKCANCEL with MB_DEFBUTTON3 gives
  // index 1, Cancel.
  b.default_index = std::min(wanted, static_cast<int>(b.ids.size()) - 1);
  return b;
}

const char* button_text(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    case IDRETRY: return "&Retry";
    case IDABORT: return "&Abort";
    default: return "&Ignore";
  }
}

// Ends the box with the id of the button pressed. lp points at the BoxButtons on message_box's
// stack, which stays alive because the modal call does not return before the dialog is done.
LRESULT message_box_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    set_window_data(dlg, lp);
    const auto* b = reinterpret_cast<const BoxButtons*>(lp);
    // Focuses the default button, and the zero returned afterwards keeps make_dialog from moving
    // the focus to the first button.
    navigate_to(dlg, get_dlg_item(dlg, b->ids[static_cast<std::size_t>(b->default_index)]));
    return 0;
  }
  if (msg == WM_COMMAND) {
    const auto* b = reinterpret_cast<const BoxButtons*>(get_window_data(dlg));
    const int id = loword(wp);
    // Only ids the box really shows can end it, so Escape does nothing in a Yes/No box. In a box
    // with just OK, the next branch turns Escape into IDOK.
    if (std::find(b->ids.begin(), b->ids.end(), id) != b->ids.end()) end_dialog(dlg, id);
    else if (id == IDCANCEL && b->ids.size() == 1 && b->ids[0] == IDOK) end_dialog(dlg, IDOK);
    return 1;
  }
  return 0;
}

}  // namespace

int message_box(HWND owner, const std::string& text, const std::string& caption, UINT style) {
  init_window_layer();
  BoxButtons buttons = buttons_of(style);
  // While boxes are being recorded nothing is shown; the scripted reply is given the default
  // button's id.
  if (g_recording_boxes) return scripted_reply(owner, text, caption, style, buttons.ids[static_cast<std::size_t>(buttons.default_index)]);
  const QFont font = interface_font();
  const BaseUnits bu = base_units(font);
  const QFontMetrics fm(font);
  // Measures the text wrapped at 360 pixels; the size found here drives the rest of the layout.
  const QRect tr = fm.boundingRect(QRect(0, 0, 360, 10000), Qt::TextWordWrap, QString::fromStdString(text));
  // Rounds up, so that converting back to pixels does not make the control smaller than its text:
  // 100 pixels at base 7 are 58 units, which px_x turns into 102.
  auto du_x = [&](int px) { return (px * 4 + bu.x - 1) / bu.x; };
  auto du_y = [&](int px) { return (px * 8 + bu.y - 1) / bu.y; };
  const bool icon = (style & MB_ICONMASK) != 0;
  DialogTemplate t;
  t.name = "message box";
  t.caption = caption;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  // With an icon the text starts at 36: a margin of 8, the icon's 20 and a gap of 8.
  const int text_x = icon ? 36 : 8, text_w = du_x(tr.width()) + 2, text_h = du_y(tr.height());
  // Top of the button row, below the taller of text and icon. Text 10 units high beside an icon
  // gives max(18, 30) + 8 = 38.
  const int row = std::max(8 + text_h, icon ? 30 : 0) + 8;
  const int bw = 46, bh = 14, gap = 6;
  const int nb = static_cast<int>(buttons.ids.size());
  // Three buttons take 3 * 46 + 2 * 6 = 150 units. The box is as wide as the widest of text,
  // button row and caption demands.
  const int buttons_w = nb * bw + (nb - 1) * gap;
  t.cx = std::max({text_x + text_w + 8, buttons_w + 16, du_x(fm.horizontalAdvance(QString::fromStdString(caption))) + 40});
  t.cy = row + bh + 7;
  if (icon) {
    const UINT kind = style & MB_ICONMASK;
    const char* name = kind == MB_ICONQUESTION ? "?" : kind == MB_ICONEXCLAMATION ? "!" : kind == MB_ICONSTOP ? "x" : "i";
    t.controls.push_back(ControlTemplate{name, -1, "Static", WS_CHILD | WS_VISIBLE | SS_ICON, 8, 8, 20, 20});
  }
  // SS_NOPREFIX shows an '&' in the message as it is and keeps make_dialog from linking the text
  // to the first button as a label.
  t.controls.push_back(ControlTemplate{text, -1, "Static", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, text_x, 8, text_w, text_h});
  int x = (t.cx - buttons_w) / 2;
  for (int i = 0; i < nb; ++i) {
    const int id = buttons.ids[static_cast<std::size_t>(i)];
    // Only the first button carries WS_GROUP, so the arrow keys go round the whole row as one
    // group.
    const UINT kind = i == buttons.default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    t.controls.push_back(ControlTemplate{button_text(id), id, "Button",
                                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind | (i == 0 ? WS_GROUP : 0), x, row, bw, bh});
    x += bw + gap;
  }
  message_beep();
  return static_cast<int>(dialog_box_indirect(t, owner, message_box_proc, reinterpret_cast<LPARAM>(&buttons)));
}

}  // namespace orv::win

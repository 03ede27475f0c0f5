// Menus kept as item lists and shown through Qt menus rebuilt when they
// open; accelerator tables.
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <map>

#include "platform/window/internal.h"
#include "platform/window/menu.h"

namespace orv::win {

using namespace detail;

namespace {

// Keeps menus as item lists in a map keyed by handle id and builds Qt actions from those lists.
// Edits go to the list first; if a window's bar owns the menu, rebuild_bar then makes the bar's
// actions anew, while a pop-up is refilled by fill_qmenu as it opens, after its owner has handled
// WM_INITMENUPOPUP. Choosing an item posts WM_COMMAND to the owner. set_menu ties a menu to a
// window, so before that call an edit touches only the list. Accelerator tables sit in a second
// map, and translate_accelerator compares key messages with one of them.
struct Item {
  UINT flags = 0;
  UINT id = 0;  // command, or the sub-menu's handle id
  std::string text;
};
struct Menu {
  std::vector<Item> items;
  bool bar = false;
  HWND owner;  // the window whose bar shows it
};

// Map nodes do not move, so a Menu pointer stays valid while other menus are added or destroyed;
// pointers to items do not survive a change to their list.
std::map<std::uint32_t, Menu> g_menus;
std::uint32_t g_next_menu = 1;
std::map<std::uint32_t, std::vector<Accelerator>> g_accels;
std::uint32_t g_next_accel = 1;

Menu* menu_of(HMENU h) {
  auto it = g_menus.find(h.id);
  return it == g_menus.end() ? nullptr : &it->second;
}

// The item by command (searched through sub-menus) or by position.
Item* item_of(HMENU h, UINT item, UINT flags, HMENU* holder = nullptr) {
  // By position only h's own items count. By command the search goes depth first and passes over
  // separators and the pop-up items themselves, whose id is a handle and not a command. The holder
  // receives the menu whose list directly contains the item, which may lie below h.
  Menu* m = menu_of(h);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (holder) *holder = h;
    return &m->items[item];
  }
  for (Item& i : m->items) {
    if (!(i.flags & MF_POPUP) && i.id == item && !(i.flags & MF_SEPARATOR)) {
      if (holder) *holder = h;
      return &i;
    }
    if (i.flags & MF_POPUP)
      if (Item* inner = item_of(HMENU{i.id}, item, flags, holder)) return inner;
  }
  return nullptr;
}

HMENU new_menu(bool bar) {
  const HMENU h{g_next_menu++};
  g_menus[h.id].bar = bar;
  return h;
}

void fill_qmenu(QMenu* q, HMENU h, HWND owner);

void add_popup(QMenuBar* bar, QMenu* parent, const Item& item, HWND owner, int index) {
  // When both are given the parent wins; a null parent means the pop-up hangs directly from the
  // bar.
  QMenu* sub = parent ? parent->addMenu(QString::fromStdString(item.text)) : bar->addMenu(QString::fromStdString(item.text));
  sub->setEnabled(!(item.flags & MF_GRAYED));
  const HMENU sub_h{item.id};
  // The owner is told first and the list read afterwards, so items it greys, checks or renames in
  // its handler show in this same opening. The sub-menu is also the connection's context, so the
  // connection ends with it.
  QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, sub_h, owner, index] {
    send_message(owner, WM_INITMENUPOPUP, sub_h.id, index);
    fill_qmenu(sub, sub_h, owner);
  });
  // Filled now as well, so the pop-up has its items before it is first opened; through fill_qmenu
  // this goes down into nested pop-ups.
  fill_qmenu(sub, sub_h, owner);
}

void fill_qmenu(QMenu* q, HMENU h, HWND owner) {
  // Cleared before the lookup, so a menu destroyed in the meantime shows as empty and not with its
  // old items.
  q->clear();
  Menu* m = menu_of(h);
  if (!m) return;
  int index = 0;
  for (const Item& i : m->items) {
    if (i.flags & MF_SEPARATOR) {
      q->addSeparator();
    } else if (i.flags & MF_POPUP) {
      add_popup(nullptr, q, i, owner, index);
    } else {
      QString text = QString::fromStdString(i.text);
      QString shortcut;
      // "Open\tCtrl+O" splits into "Open" and "Ctrl+O" and is joined again with a tab, which QMenu
      // draws as the shortcut column. A tab with nothing after it is dropped.
      if (const auto tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
      }
      QAction* a = q->addAction(text + (shortcut.isEmpty() ? QString() : QLatin1Char('\t') + shortcut));
      a->setEnabled(!(i.flags & MF_GRAYED));
      // Checkable has to come first, because Qt ignores setChecked on an action that is not
      // checkable.
      a->setCheckable(i.flags & MF_CHECKED);
      a->setChecked(i.flags & MF_CHECKED);
      // The id is copied because the item may move or vanish from its vector before the action is
      // triggered.
      const UINT id = i.id;
      QObject::connect(a, &QAction::triggered, a, [owner, id] { post_message(owner, WM_COMMAND, id, 0); });
    }
    // Separators count too, so the index passed with WM_INITMENUPOPUP is the item's position in
    // the list.
    ++index;
  }
}

void rebuild_bar(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return;
  QMenuBar* bar = menu_bar_of(*w);
  if (!bar) return;
  bar->clear();
  Menu* m = menu_of(w->menu);
  if (!m) return;
  int index = 0;
  for (const Item& i : m->items) {
    if (i.flags & MF_POPUP) {
      add_popup(bar, nullptr, i, hwnd, index);
    } else if (!(i.flags & MF_SEPARATOR)) {
      QAction* a = bar->addAction(QString::fromStdString(i.text));
      a->setEnabled(!(i.flags & MF_GRAYED));
      const UINT id = i.id;
      QObject::connect(a, &QAction::triggered, a, [hwnd, id] { post_message(hwnd, WM_COMMAND, id, 0); });
    }
    ++index;
  }
  const HMENU menu = w->menu;
  QObject::connect(bar, &QMenuBar::hovered, bar, [hwnd, menu](QAction*) {
    static HWND last;
    if (last != hwnd) send_message(hwnd, WM_INITMENU, menu.id);
    last = hwnd;
  });
}

// The item's mnemonic: the character after a single "&", upper-cased.
int mnemonic_of(const QString& text) {
  // "&&" stands for a literal ampersand and is stepped over as a pair: in "Save && E&xit" the
  // first two are skipped and the result is 'X', 88. An ampersand at the very end has no character
  // after it and gives 0.
  for (qsizetype k = 0; k + 1 < text.size(); ++k) {
    if (text[k] != QLatin1Char('&')) continue;
    if (text[k + 1] != QLatin1Char('&')) return text[k + 1].toUpper().unicode();
    ++k;
  }
  return 0;
}

HMENU build(const std::vector<MenuItemTemplate>& items, bool bar) {
  const HMENU h = new_menu(bar);
  for (const MenuItemTemplate& t : items) {
    // The sub-menu is built before its item is appended, since the item stores the new handle's
    // id. Of a pop-up's template flags only MF_GRAYED is carried over.
    if (t.flags & MF_POPUP) append_menu(h, MF_POPUP | (t.flags & MF_GRAYED), build(t.items, false).id, t.text);
    else append_menu(h, t.flags, static_cast<UINT>(t.id), t.text);
  }
  return h;
}

}  // namespace

namespace detail {

bool enter_menu_bar(HWND hwnd, int mnemonic) {
  Window* w = find(hwnd);
  QMenuBar* bar = w ? menu_bar_of(*w) : nullptr;
  if (!bar || !menu_of(w->menu)) return false;
  // The owner sets its items up first; that may rebuild the bar's actions.
  send_message(hwnd, WM_INITMENU, w->menu.id);
  // The handler may have destroyed the window, so both pointers are looked up again and not
  // reused.
  w = find(hwnd);
  bar = w ? menu_bar_of(*w) : nullptr;
  if (!bar) return false;
  // 0 means no particular letter was asked for, and the first enabled item is taken. Otherwise
  // both sides are upper-cased, so 'f' finds "&File".
  const int wanted = mnemonic ? QChar(static_cast<char16_t>(mnemonic)).toUpper().unicode() : 0;
  for (QAction* a : bar->actions()) {
    if (!a->isEnabled() || a->isSeparator() || (wanted && mnemonic_of(a->text()) != wanted)) continue;
    if (a->menu()) {
      // This opens the pop-up, whose aboutToShow handler refills it; its actions must therefore be
      // read after this line, not before.
      bar->setActiveAction(a);
      // Opened from the keyboard, a menu shows its first item highlighted.
      QMenu* open = a->menu();
      for (QAction* item : open->actions())
        if (item->isEnabled() && !item->isSeparator()) {
          open->setActiveAction(item);
          break;
        }
    } else {
      a->trigger();
    }
    return true;
  }
  return false;
}

}  // namespace detail

HMENU create_menu() { return new_menu(true); }
HMENU create_popup_menu() { return new_menu(false); }

HMENU load_menu_indirect(const MenuTemplate& tmpl) { return build(tmpl.items, true); }

HMENU load_menu(const std::string& name) {
  const MenuTemplate* t = resources().menu(name);
  return t ? load_menu_indirect(*t) : HMENU{};
}

bool destroy_menu(HMENU h) {
  Menu* m = menu_of(h);
  if (!m) return false;
  // Sub-menus go with their parent. Handle ids are counted upwards, so an old handle kept
  // elsewhere finds nothing in menu_of.
  for (const Item& i : m->items)
    if (i.flags & MF_POPUP) destroy_menu(HMENU{i.id});
  g_menus.erase(h.id);
  return true;
}

bool append_menu(HMENU h, UINT flags, UINT id, const std::string& text) {
  Menu* m = menu_of(h);
  if (!m) return false;
  // MF_BYPOSITION says how an item is addressed and is not part of its state, so it is not stored.
  m->items.push_back(Item{flags & ~MF_BYPOSITION, id, text});
  if (m->owner) rebuild_bar(m->owner);
  return true;
}

bool insert_menu(HMENU h, UINT position, UINT flags, UINT id, const std::string& text) {
  Menu* m = menu_of(h);
  if (!m) return false;
  // Starts at the end, so a command that is not in this list appends. By position, 9 in a menu of
  // three items is cut to 3, which also appends. Sub-menus are not searched.
  std::size_t at = m->items.size();
  if (flags & MF_BYPOSITION) {
    at = std::min<std::size_t>(position, m->items.size());
  } else {
    for (std::size_t k = 0; k < m->items.size(); ++k)
      if (m->items[k].id == position) at = k;
  }
  m->items.insert(m->items.begin() + static_cast<long>(at), Item{flags & ~MF_BYPOSITION, id, text});
  if (m->owner) rebuild_bar(m->owner);
  return true;
}

namespace {
// A change shows at once in the bar; an item of a pop-up shows it when the
// pop-up next opens, since it is filled afresh then. Rebuilding the bar
// there would destroy a pop-up that is being opened.
void item_changed(HMENU top, HMENU holder) {
  if (holder != top) return;
  if (Menu* m = menu_of(top); m && m->owner) rebuild_bar(m->owner);
}
}  // namespace

bool modify_menu(HMENU h, UINT item, UINT flags, UINT id, const std::string& text) {
  HMENU holder;
  Item* i = item_of(h, item, flags, &holder);
  if (!i) return false;
  *i = Item{flags & ~MF_BYPOSITION, id, text};
  item_changed(h, holder);
  return true;
}

bool delete_menu(HMENU h, UINT item, UINT flags) {
  HMENU holder;
  Item* i = item_of(h, item, flags, &holder);
  if (!i) return false;
  Menu* m = menu_of(holder);
  // The sub-menu's id is read from the item, so it must be destroyed before the item is erased.
  if (i->flags & MF_POPUP) destroy_menu(HMENU{i->id});
  m->items.erase(m->items.begin() + (i - m->items.data()));
  if (Menu* top = menu_of(h); top && top->owner) rebuild_bar(top->owner);
  return true;
}

namespace {
int set_flag(HMENU h, UINT item, UINT flags, UINT bit, bool on) {
  HMENU holder;
  Item* i = item_of(h, item, flags, &holder);
  if (!i) return -1;
  // The old state holds both bits whichever one is being changed, so a caller can see a greyed
  // item while checking it.
  const int old = static_cast<int>(i->flags & (MF_CHECKED | MF_GRAYED));
  if (on) i->flags |= bit;
  else i->flags &= ~bit;
  item_changed(h, holder);
  return old;
}
}  // namespace

int check_menu_item(HMENU h, UINT item, UINT flags) {
  // The flags do two jobs: MF_BYPOSITION selects the addressing and MF_CHECKED the new state.
  // MF_UNCHECKED is 0, so leaving the bit out unchecks.
  return set_flag(h, item, flags, MF_CHECKED, (flags & MF_CHECKED) != 0);
}

int enable_menu_item(HMENU h, UINT item, UINT flags) {
  return set_flag(h, item, flags, MF_GRAYED, (flags & MF_GRAYED) != 0);
}

int get_menu_state(HMENU h, UINT item, UINT flags) {
  Item* i = item_of(h, item, flags);
  return i ? static_cast<int>(i->flags & (MF_CHECKED | MF_GRAYED | MF_POPUP | MF_SEPARATOR)) : -1;
}

std::string get_menu_string(HMENU h, UINT item, UINT flags) {
  Item* i = item_of(h, item, flags);
  return i ? i->text : std::string();
}

int get_menu_item_count(HMENU h) {
  Menu* m = menu_of(h);
  return m ? static_cast<int>(m->items.size()) : -1;
}

int get_menu_item_id(HMENU h, int position) {
  Menu* m = menu_of(h);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return -1;
  const Item& i = m->items[static_cast<std::size_t>(position)];
  return (i.flags & MF_POPUP) ? -1 : static_cast<int>(i.id);
}

HMENU get_sub_menu(HMENU h, int position) {
  Menu* m = menu_of(h);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return {};
  const Item& i = m->items[static_cast<std::size_t>(position)];
  return (i.flags & MF_POPUP) ? HMENU{i.id} : HMENU{};
}

bool set_menu(HWND hwnd, HMENU h) {
  Window* w = find(hwnd);
  if (!w || (w->style & WS_CHILD)) return false;
  // The old menu is released before the new one is claimed; in the other order, setting the same
  // menu again would leave it without an owner.
  if (Menu* old = menu_of(w->menu)) old->owner = {};
  w->menu = h;
  if (Menu* m = menu_of(h)) m->owner = hwnd;
  // The bar is attached first, because rebuild_bar does nothing for a window without one.
  attach_menu_bar(*w);
  rebuild_bar(hwnd);
  return true;
}

HMENU get_menu(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->menu : HMENU{};
}

void draw_menu_bar(HWND hwnd) { rebuild_bar(hwnd); }

bool track_popup_menu(HMENU h, int x, int y, HWND owner) {
  if (!menu_of(h) || running_offscreen()) return false;
  // This menu has no aboutToShow handler of its own, so the owner is told here, before the list is
  // read.
  send_message(owner, WM_INITMENUPOPUP, h.id, 0);
  QMenu q;
  fill_qmenu(&q, h, owner);
  q.exec(QPoint(x, y));
  // True means the pop-up was shown, even if it was closed without a choice.
  return true;
}

HACCEL create_accelerator_table(const AcceleratorTemplate& table) {
  const HACCEL h{g_next_accel++};
  g_accels[h.id] = table.entries;
  return h;
}

HACCEL load_accelerators(const std::string& name) {
  const AcceleratorTemplate* t = resources().accelerators(name);
  return t ? create_accelerator_table(*t) : HACCEL{};
}

bool translate_accelerator(HWND hwnd, HACCEL h, const MSG& msg) {
  auto it = g_accels.find(h.id);
  if (it == g_accels.end() || !is_window(hwnd)) return false;
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN && msg.message != WM_CHAR) return false;
  const bool shift = get_key_state(VK_SHIFT) < 0, ctrl = get_key_state(VK_CONTROL) < 0;
  const bool alt = msg.message == WM_SYSKEYDOWN;
  for (const Accelerator& a : it->second) {
    const bool virt = a.flags & FVIRTKEY;
    // Virtual-key entries match only key-down messages, and character entries only WM_CHAR.
    if (virt != (msg.message != WM_CHAR)) continue;
    if (static_cast<WPARAM>(a.key) != msg.wparam) continue;
    // Modifiers must match exactly: an entry with FCONTROL alone does not fire for Ctrl+Shift.
    // Character entries skip this test.
    if (virt && (shift != ((a.flags & FSHIFT) != 0) || ctrl != ((a.flags & FCONTROL) != 0) ||
                 alt != ((a.flags & FALT) != 0)))
      continue;
    send_message(hwnd, WM_COMMAND, make_long(static_cast<std::uint32_t>(a.command), 1), 0);
    return true;
  }
  return false;
}

}  // namespace orv::win

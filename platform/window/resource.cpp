// The resource script reader. One cursor walks the text and turns it into
// tokens (names, numbers, quoted strings, punctuation); the statement readers
// take tokens from it and stop at the first one they cannot use, naming the
// file, the line and what they expected. Resources of a script go in only
// when the whole script has been read.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/window/draw.h"
#include "platform/window/menu.h"
#include "platform/window/resource.h"
#include "platform/window/window.h"

namespace orv::win {

namespace {

// Reads resource scripts into string, dialog, menu, accelerator and image tables and answers
// lookups in them. Resources::parse drives a Cursor that holds one token of lookahead, and hands
// it to the reader for each kind of statement; a reader returns false once the cursor has recorded
// an error. Names are upper-cased both when stored and when looked up, so case does not matter.
// The shared set behind resources() is filled on its first use from the resource directory, and
// load_string reads from it.
const std::map<std::string, UINT>& style_names() {
  static const std::map<std::string, UINT> names = {
      {"WS_CHILD", WS_CHILD}, {"WS_POPUP", WS_POPUP}, {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED},
      {"WS_TABSTOP", WS_TABSTOP}, {"WS_GROUP", WS_GROUP}, {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME},
      {"WS_CAPTION", WS_CAPTION}, {"WS_SYSMENU", WS_SYSMENU}, {"WS_THICKFRAME", WS_THICKFRAME},
      {"WS_MINIMIZEBOX", WS_MINIMIZEBOX}, {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX}, {"WS_HSCROLL", WS_HSCROLL},
      {"WS_VSCROLL", WS_VSCROLL}, {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW},
      {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
      {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_CENTER", DS_CENTER}, {"DS_SYSMODAL", DS_SYSMODAL},
      {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
      {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON},
      {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON}, {"BS_3STATE", BS_3STATE}, {"BS_AUTO3STATE", BS_AUTO3STATE},
      {"BS_GROUPBOX", BS_GROUPBOX}, {"BS_LEFTTEXT", BS_LEFTTEXT},
      {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT}, {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP},
      {"SS_SIMPLE", SS_SIMPLE}, {"SS_ICON", SS_ICON}, {"SS_BLACKRECT", SS_BLACKRECT}, {"SS_GRAYRECT", SS_GRAYRECT},
      {"SS_WHITERECT", SS_WHITERECT}, {"SS_BLACKFRAME", SS_BLACKFRAME}, {"SS_GRAYFRAME", SS_GRAYFRAME},
      {"SS_WHITEFRAME", SS_WHITEFRAME}, {"SS_NOPREFIX", SS_NOPREFIX},
      {"ES_LEFT", ES_LEFT}, {"ES_CENTER", ES_CENTER}, {"ES_RIGHT", ES_RIGHT}, {"ES_MULTILINE", ES_MULTILINE},
      {"ES_UPPERCASE", ES_UPPERCASE}, {"ES_LOWERCASE", ES_LOWERCASE}, {"ES_PASSWORD", ES_PASSWORD},
      {"ES_AUTOVSCROLL", ES_AUTOVSCROLL}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_NOHIDESEL", ES_NOHIDESEL},
      {"ES_READONLY", ES_READONLY}, {"ES_WANTRETURN", ES_WANTRETURN},
      {"LBS_NOTIFY", LBS_NOTIFY}, {"LBS_SORT", LBS_SORT}, {"LBS_MULTIPLESEL", LBS_MULTIPLESEL},
      {"LBS_EXTENDEDSEL", LBS_EXTENDEDSEL}, {"LBS_USETABSTOPS", LBS_USETABSTOPS},
      {"LBS_NOINTEGRALHEIGHT", LBS_NOINTEGRALHEIGHT}, {"LBS_STANDARD", LBS_STANDARD},
      {"CBS_SIMPLE", CBS_SIMPLE}, {"CBS_DROPDOWN", CBS_DROPDOWN}, {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
      {"CBS_SORT", CBS_SORT}, {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL},
      {"SBS_HORZ", SBS_HORZ}, {"SBS_VERT", SBS_VERT},
  };
  return names;
}

const std::map<std::string, int>& key_names() {
  static const std::map<std::string, int> names = [] {
    std::map<std::string, int> m = {
        {"VK_BACK", VK_BACK}, {"VK_TAB", VK_TAB}, {"VK_RETURN", VK_RETURN}, {"VK_ESCAPE", VK_ESCAPE},
        {"VK_SPACE", VK_SPACE}, {"VK_PRIOR", VK_PRIOR}, {"VK_NEXT", VK_NEXT}, {"VK_END", VK_END},
        {"VK_HOME", VK_HOME}, {"VK_LEFT", VK_LEFT}, {"VK_UP", VK_UP}, {"VK_RIGHT", VK_RIGHT},
        {"VK_DOWN", VK_DOWN}, {"VK_INSERT", VK_INSERT}, {"VK_DELETE", VK_DELETE}, {"VK_ADD", VK_ADD},
        {"VK_SUBTRACT", VK_SUBTRACT}, {"VK_MULTIPLY", VK_MULTIPLY}, {"VK_DIVIDE", VK_DIVIDE},
        {"VK_DECIMAL", VK_DECIMAL}, {"VK_PAUSE", VK_PAUSE}};
    // The names are numbered from 1 but offsets from 0, so VK_F5 becomes VK_F1 + 4; the number pad
    // starts at 0 and needs no such shift.
    for (int i = 1; i <= 12; ++i) m["VK_F" + std::to_string(i)] = VK_F1 + i - 1;
    for (int i = 0; i <= 9; ++i) m["VK_NUMPAD" + std::to_string(i)] = VK_NUMPAD0 + i;
    return m;
  }();
  return names;
}

// Braces, the minus sign and other single characters come out as Name too; only the comma and the
// bar have kinds of their own.
enum class Tok { End, Name, Number, String, Comma, Bar };

struct Token {
  Tok kind = Tok::End;
  // For a string this is the content with escapes resolved, in its original case, while `raw`
  // keeps the quotes and is what error messages show.
  std::string text;  // names upper-cased as written in `raw`
  std::string raw;
  long value = 0;
  int line = 1;
};

// The current token is always the next one not yet used, so readers can look at it before
// deciding. The script is held as a view, so the caller's text must outlive the cursor.
class Cursor {
 public:
  Cursor(std::string_view text, std::string origin) : s_(text), origin_(std::move(origin)) { advance(); }
  const Token& peek() const { return tok_; }
  Token take() {
    // Copied first, because advance() overwrites the current token. References from peek() go
    // stale the same way.
    Token t = tok_;
    advance();
    return t;
  }
  bool fail(const std::string& what) {
    // The first error is kept, since later ones tend to follow from it. The result is always
    // false, so a reader can fail and return in one statement.
    if (error_.empty()) {
      const std::string got = tok_.kind == Tok::End ? "end of file" : "\"" + tok_.raw + "\"";
      error_ = origin_ + ":" + std::to_string(tok_.line) + ": expected " + what + ", found " + got;
    }
    return false;
  }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  bool is_name(const char* word) const { return tok_.kind == Tok::Name && tok_.text == word; }
  bool accept_name(const char* word) {
    // The accept functions leave the token in place and record no error when it does not fit,
    // which is what lets readers try alternatives in turn.
    if (!is_name(word)) return false;
    advance();
    return true;
  }
  bool accept(Tok kind) {
    if (tok_.kind != kind) return false;
    advance();
    return true;
  }
  bool expect_comma() { return accept(Tok::Comma) || fail("','"); }
  bool number(long& out) {
    bool neg = false;
    // The sign is a token of its own, so "-1" arrives as "-" and 1. On failure `out` is left
    // unchanged.
    if (tok_.kind == Tok::Name && tok_.text == "-") {
      neg = true;
      advance();
    }
    if (tok_.kind != Tok::Number) return fail("a number");
    out = neg ? -tok_.value : tok_.value;
    advance();
    return true;
  }
  bool number(int& out) {
    long v = 0;
    if (!number(v)) return false;
    out = static_cast<int>(v);
    return true;
  }
  bool string(std::string& out) {
    if (tok_.kind != Tok::String) return fail("a quoted string");
    out = tok_.text;
    advance();
    return true;
  }
  bool begin() { return accept_name("BEGIN") || accept_name("{") || fail("BEGIN"); }
  bool at_end_block() const { return is_name("END") || is_name("}"); }

 private:
  void advance() {
    skip();
    tok_ = Token{};
    // Set after skip(), so the token carries the line it starts on and not that of the token
    // before it.
    tok_.line = line_;
    // The fresh token has kind End already, so at the end of the text further calls keep giving
    // End.
    if (i_ >= s_.size()) return;
    const char c = s_[i_];
    const std::size_t start = i_;
    if (c == '"') {
      ++i_;
      std::string out;
      for (;;) {
        // A string may not run over a line end. The token becomes a Name with empty text, which
        // matches no keyword, and fail() will not replace the error set here.
        if (i_ >= s_.size() || s_[i_] == '\n') {
          tok_.kind = Tok::Name;
          tok_.raw = "\"";
          error_ = origin_ + ":" + std::to_string(line_) + ": unterminated string";
          return;
        }
        if (s_[i_] == '"') {
          // A doubled quote is one quote in the content: "say ""hi""" with its outer quotes gives
          // say "hi".
          if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
            out += '"';
            i_ += 2;
            continue;
          }
          ++i_;
          break;
        }
        if (s_[i_] == '\\' && i_ + 1 < s_.size() && (s_[i_ + 1] == 't' || s_[i_ + 1] == 'n' || s_[i_ + 1] == '\\')) {
          out += s_[i_ + 1] == 't' ? '\t' : s_[i_ + 1] == 'n' ? '\n' : '\\';
          i_ += 2;
          continue;
        }
        out += s_[i_++];
      }
      tok_.kind = Tok::String;
      tok_.text = out;
      tok_.raw = std::string(s_.substr(start, i_ - start));
      return;
    }
    if (c == ',') {
      ++i_;
      tok_.kind = Tok::Comma;
      tok_.raw = ",";
      return;
    }
    if (c == '|') {
      ++i_;
      tok_.kind = Tok::Bar;
      tok_.raw = "|";
      return;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      int base = 10;
      if (c == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X')) {
        base = 16;
        i_ += 2;
      }
      // The whole run of letters and digits is taken, so that a malformed number stays one token
      // in the error message.
      const std::size_t digits = i_;
      while (i_ < s_.size() && std::isalnum(static_cast<unsigned char>(s_[i_]))) ++i_;
      tok_.raw = std::string(s_.substr(start, i_ - start));
      long v = 0;
      const auto [p, ec] = std::from_chars(s_.data() + digits, s_.data() + i_, v, base);
      // 0x1F gives 31. In "12ab" the conversion stops at the 'a', and "0x" or a value too large
      // for long fails outright; all of these become Names, so a reader that wants a number
      // reports them.
      if (ec != std::errc() || p != s_.data() + i_) {
        tok_.kind = Tok::Name;
        tok_.text = tok_.raw;
        return;
      }
      tok_.kind = Tok::Number;
      tok_.value = v;
      return;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
    } else {
      ++i_;  // a single punctuation character: '-', '{', '}', ...
    }
    tok_.kind = Tok::Name;
    tok_.raw = std::string(s_.substr(start, i_ - start));
    // Keywords are compared with this form, so "begin" and "BEGIN" are the same word.
    tok_.text = upper_case(tok_.raw);
  }
  void skip() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      // The only place outside block comments where lines are counted; a "//" comment therefore
      // stops in front of its newline and leaves it for this branch.
      if (c == '\n') {
        ++line_;
        ++i_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
        i_ += 2;
        while (i_ + 1 < s_.size() && !(s_[i_] == '*' && s_[i_ + 1] == '/')) {
          if (s_[i_] == '\n') ++line_;
          ++i_;
        }
        // An unclosed comment ends its loop up to one character short of the end, where adding 2
        // would go past it; the limit keeps the index within the text.
        i_ = std::min(s_.size(), i_ + 2);
      } else {
        break;
      }
    }
  }

  std::string_view s_;
  std::string origin_;
  std::size_t i_ = 0;
  int line_ = 1;
  Token tok_;
  std::string error_;
};

// style = term { '|' term }, term = [NOT] (name | number). `add` and `remove`
// collect what the expression sets and what NOT takes away.
bool read_style(Cursor& c, UINT& add, UINT& remove) {
  do {
    // NOT applies to the one term after it, so in "NOT WS_VISIBLE | WS_BORDER" only WS_VISIBLE is
    // taken away.
    const bool negate = c.accept_name("NOT");
    UINT v = 0;
    if (c.peek().kind == Tok::Number) {
      long n = 0;
      c.number(n);
      v = static_cast<UINT>(n);
    } else if (c.peek().kind == Tok::Name && style_value(c.peek().text, v)) {
      c.take();
    } else {
      return c.fail("a style name");
    }
    // Collected apart so that the caller can apply removals last. A style both set and negated
    // ends up removed, whatever the order of the terms.
    if (negate) remove |= v;
    else add |= v;
  } while (c.accept(Tok::Bar));
  return true;
}

bool read_name(Cursor& c, std::string& name) {
  // This refers to the cursor's own token, so the name has to be copied out before take() at the
  // end.
  const Token& t = c.peek();
  if (t.kind == Tok::Name || t.kind == Tok::String) {
    name = upper_case(t.kind == Tok::String ? t.text : t.raw);
  } else if (t.kind == Tok::Number) {
    // Numeric names are normalised to decimal: 0x65 and 101 both become "101".
    name = std::to_string(t.value);
  } else {
    return c.fail("a resource name");
  }
  c.take();
  return true;
}

// What a short control statement stands for: the window class, the style bits it starts from, and
// whether a quoted text comes before the id.
struct Keyword {
  const char* word;
  const char* cls;
  UINT style;
  bool has_text;
};

const Keyword* control_keyword(const std::string& w) {
  static const Keyword table[] = {
      {"LTEXT", "Static", SS_LEFT | WS_GROUP, true},
      {"RTEXT", "Static", SS_RIGHT | WS_GROUP, true},
      {"CTEXT", "Static", SS_CENTER | WS_GROUP, true},
      {"ICON", "Static", SS_ICON, true},
      {"GROUPBOX", "Button", BS_GROUPBOX, true},
      {"PUSHBUTTON", "Button", BS_PUSHBUTTON | WS_TABSTOP, true},
      {"DEFPUSHBUTTON", "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
      {"CHECKBOX", "Button", BS_CHECKBOX | WS_TABSTOP, true},
      {"AUTOCHECKBOX", "Button", BS_AUTOCHECKBOX | WS_TABSTOP, true},
      {"RADIOBUTTON", "Button", BS_RADIOBUTTON, true},
      {"AUTORADIOBUTTON", "Button", BS_AUTORADIOBUTTON, true},
      {"EDITTEXT", "Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
      {"LISTBOX", "ListBox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, false},
      {"COMBOBOX", "ComboBox", CBS_DROPDOWN | WS_TABSTOP, false},
      {"SCROLLBAR", "ScrollBar", SBS_HORZ, false},
  };
  // The comparison is exact, so the caller passes the upper-cased token text.
  for (const Keyword& k : table)
    if (w == k.word) return &k;
  return nullptr;
}

bool read_control(Cursor& c, ControlTemplate& out) {
  const Token head = c.take();
  UINT add = 0, remove = 0;
  if (head.text == "CONTROL") {
    // CONTROL text, id, class, style, x, y, cx, cy
    if (!c.string(out.text) || !c.expect_comma() || !c.number(out.id) || !c.expect_comma()) return false;
    // The class may be quoted or a bare word; the bare word keeps its written case.
    if (c.peek().kind == Tok::String) {
      c.string(out.class_name);
    } else if (c.peek().kind == Tok::Name) {
      out.class_name = c.take().raw;
    } else {
      return c.fail("a class name");
    }
    if (!c.expect_comma() || !read_style(c, add, remove) || !c.expect_comma()) return false;
    if (!c.number(out.x) || !c.expect_comma() || !c.number(out.y) || !c.expect_comma() || !c.number(out.cx) ||
        !c.expect_comma() || !c.number(out.cy))
      return false;
    // Child and visible are implied here but can be taken away: a style of "NOT WS_VISIBLE" makes
    // a hidden child.
    out.style = (WS_CHILD | WS_VISIBLE | add) & ~remove;
    return true;
  }
  const Keyword* k = control_keyword(head.text);
  if (!k) return c.fail("a control");
  out.class_name = k->cls;
  if (k->has_text && (!c.string(out.text) || !c.expect_comma())) return false;
  if (!c.number(out.id) || !c.expect_comma() || !c.number(out.x) || !c.expect_comma() || !c.number(out.y))
    return false;
  if (head.text == "ICON") {
    // The size of an icon may be left out and is then 20 by 20. A comma after y commits to giving
    // both width and height.
    out.cx = out.cy = 20;
    if (c.accept(Tok::Comma) && (!c.number(out.cx) || !c.expect_comma() || !c.number(out.cy))) return false;
  } else if (!c.expect_comma() || !c.number(out.cx) || !c.expect_comma() || !c.number(out.cy)) {
    return false;
  }
  // In this form the style comes last and is optional, whereas CONTROL requires it before the
  // coordinates.
  if (c.accept(Tok::Comma) && !read_style(c, add, remove)) return false;
  // The keyword's own style can be negated as well: PUSHBUTTON with "NOT WS_TABSTOP" keeps
  // WS_CHILD, WS_VISIBLE and BS_PUSHBUTTON but loses the tab stop.
  out.style = (WS_CHILD | WS_VISIBLE | k->style | add) & ~remove;
  return true;
}

bool read_dialog(Cursor& c, DialogTemplate& d) {
  if (!c.number(d.x) || !c.expect_comma() || !c.number(d.y) || !c.expect_comma() || !c.number(d.cx) ||
      !c.expect_comma() || !c.number(d.cy))
    return false;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  // These clauses may come in any order or be missing; if one is repeated, the later values win.
  for (;;) {
    if (c.accept_name("STYLE")) {
      UINT add = 0, remove = 0;
      if (!read_style(c, add, remove)) return false;
      // Unlike a control's style, a STYLE clause replaces the defaults set above, so it must name
      // WS_CAPTION again if the dialog is to keep its title bar.
      d.style = add & ~remove;
    } else if (c.accept_name("CAPTION")) {
      if (!c.string(d.caption)) return false;
    } else if (c.accept_name("FONT")) {
      if (!c.number(d.font_size) || !c.expect_comma() || !c.string(d.font_face)) return false;
    } else {
      break;
    }
  }
  if (!c.begin()) return false;
  while (!c.at_end_block()) {
    // End of file is not a Name, so a dialog without its END stops here with an error and does not
    // loop.
    if (c.peek().kind != Tok::Name) return c.fail("a control or END");
    ControlTemplate ctl;
    if (!read_control(c, ctl)) return false;
    d.controls.push_back(ctl);
  }
  c.take();
  return true;
}

bool read_menu_items(Cursor& c, std::vector<MenuItemTemplate>& items) {
  if (!c.begin()) return false;
  while (!c.at_end_block()) {
    MenuItemTemplate item;
    if (c.accept_name("MENUITEM")) {
      // A separator has no text, id or options, so it is stored at once.
      if (c.accept_name("SEPARATOR")) {
        item.flags = MF_SEPARATOR;
        items.push_back(item);
        continue;
      }
      if (!c.string(item.text) || !c.expect_comma() || !c.number(item.id)) return false;
    } else if (c.accept_name("POPUP")) {
      if (!c.string(item.text)) return false;
      item.flags = MF_POPUP;
    } else {
      return c.fail("MENUITEM, POPUP or END");
    }
    // Options are shared by items and pop-ups; for a pop-up they stand between its text and its
    // BEGIN.
    while (c.accept(Tok::Comma)) {
      if (c.accept_name("GRAYED") || c.accept_name("INACTIVE")) item.flags |= MF_GRAYED;
      else if (c.accept_name("CHECKED")) item.flags |= MF_CHECKED;
      else if (c.accept_name("MENUBREAK") || c.accept_name("MENUBARBREAK")) item.flags |= MF_MENUBREAK;
      else if (c.accept_name("HELP")) item.flags |= MF_HELP;
      else return c.fail("a menu item option");
    }
    // A pop-up's block is read by the same function into the item's own list, so pop-ups nest to
    // any depth the script uses.
    if ((item.flags & MF_POPUP) && !read_menu_items(c, item.items)) return false;
    items.push_back(std::move(item));
  }
  c.take();
  return true;
}

bool read_accelerators(Cursor& c, AcceleratorTemplate& t) {
  if (!c.begin()) return false;
  while (!c.at_end_block()) {
    Accelerator a;
    const Token& k = c.peek();
    if (k.kind == Tok::String) {
      std::string s;
      c.string(s);
      // "^s" becomes key 'S', 83, with FVIRTKEY and FCONTROL, so it is matched as a key press with
      // Ctrl held and not as a character.
      if (s.size() == 2 && s[0] == '^' && std::isalpha(static_cast<unsigned char>(s[1]))) {
        a.key = std::toupper(static_cast<unsigned char>(s[1]));
        a.flags = FVIRTKEY | FCONTROL;
      } else if (s.size() == 1) {
        a.key = static_cast<unsigned char>(s[0]);
      } else {
        return c.fail("a one-character key or \"^X\"");
      }
    } else if (k.kind == Tok::Name && key_names().count(k.text)) {
      // Looked up before take(), which would replace the token that `k` refers to.
      a.key = key_names().at(k.text);
      c.take();
    } else if (k.kind == Tok::Number) {
      c.number(a.key);
    } else {
      return c.fail("a key");
    }
    if (!c.expect_comma() || !c.number(a.command)) return false;
    while (c.accept(Tok::Comma)) {
      if (c.accept_name("VIRTKEY")) a.flags |= FVIRTKEY;
      else if (c.accept_name("ASCII")) a.flags &= ~FVIRTKEY;
      else if (c.accept_name("SHIFT")) a.flags |= FSHIFT;
      else if (c.accept_name("CONTROL")) a.flags |= FCONTROL;
      else if (c.accept_name("ALT")) a.flags |= FALT;
      else if (c.accept_name("NOINVERT")) continue;
      else return c.fail("VIRTKEY, ASCII, SHIFT, CONTROL or ALT");
    }
    if ((a.flags & FVIRTKEY) && a.key >= 'a' && a.key <= 'z') a.key -= 'a' - 'A';
    t.entries.push_back(a);
  }
  c.take();
  return true;
}

std::string image_key(ImageKind kind, std::string_view name) {
  // The three kinds share one map, and the prefix keeps them apart: a bitmap and an icon both
  // named "logo" are stored as "B:LOGO" and "I:LOGO".
  const char* p = kind == ImageKind::Bitmap ? "B:" : kind == ImageKind::Cursor ? "C:" : "I:";
  return p + upper_case(name);
}

}  // namespace

bool style_value(std::string_view name, UINT& value) {
  // An unknown name leaves `value` untouched; read_style relies on the false result to report it.
  auto it = style_names().find(upper_case(name));
  if (it == style_names().end()) return false;
  value = it->second;
  return true;
}

const ControlTemplate* DialogTemplate::find(int control_id) const {
  // With repeated ids the first control in script order is returned. The pointer goes into the
  // dialog's vector, so it is good only while that list is unchanged.
  for (const ControlTemplate& c : controls)
    if (c.id == control_id) return &c;
  return nullptr;
}

bool Resources::parse(std::string_view text, const std::string& origin, const std::string& base_dir,
                      std::string& error) {
  // Everything is collected here first, so an error halfway through leaves this object as it was.
  Resources got;
  Cursor c(text, origin);
  // The failure test matters in its own right: an unterminated string after a complete resource
  // sets the error while the cursor moves on, before any reader has seen it.
  while (!c.failed() && c.peek().kind != Tok::End) {
    if (c.accept_name("STRINGTABLE")) {
      if (!c.begin()) break;
      while (!c.at_end_block()) {
        int id = 0;
        std::string s;
        // This break leaves only the inner loop; the failed() test below it then leaves the outer
        // one.
        if (!c.number(id)) break;
        // The comma between id and text is optional.
        c.accept(Tok::Comma);
        if (!c.string(s)) break;
        got.strings[id] = s;
      }
      if (c.failed()) break;
      c.take();
      continue;
    }
    std::string name;
    if (!read_name(c, name)) break;
    if (c.accept_name("DIALOG")) {
      DialogTemplate d;
      d.name = name;
      if (!read_dialog(c, d)) break;
      got.dialogs[name] = std::move(d);
    } else if (c.accept_name("MENU")) {
      MenuTemplate m;
      m.name = name;
      if (!read_menu_items(c, m.items)) break;
      got.menus[name] = std::move(m);
    } else if (c.accept_name("ACCELERATORS")) {
      AcceleratorTemplate a;
      a.name = name;
      if (!read_accelerators(c, a)) break;
      got.accel_tables[name] = std::move(a);
    } else if (c.is_name("BITMAP") || c.is_name("CURSOR") || c.is_name("ICON")) {
      const std::string kw = c.take().text;
      ImageResource img;
      img.name = name;
      img.kind = kw == "BITMAP" ? ImageKind::Bitmap : kw == "CURSOR" ? ImageKind::Cursor : ImageKind::Icon;
      std::string file;
      if (!c.string(file)) break;
      // A relative name is taken from the script's directory: "img/a.bmp" with base "/res" gives
      // "/res/img/a.bmp". The image file is not opened here.
      img.path = file.starts_with('/') ? file : base_dir + "/" + file;
      // The hotspot is optional, but once its first number is there the comma and the second
      // number are required.
      if (img.kind == ImageKind::Cursor && c.peek().kind == Tok::Number) {
        if (!c.number(img.hotspot.x) || !c.expect_comma() || !c.number(img.hotspot.y)) break;
      }
      got.images[image_key(img.kind, name)] = img;
    } else {
      c.fail("DIALOG, MENU, ACCELERATORS, BITMAP, CURSOR or ICON after \"" + name + "\"");
      break;
    }
  }
  if (c.failed()) {
    error = c.error();
    return false;
  }
  // Merged entry by entry: a key that exists already takes the new value, and other entries stay,
  // so several scripts can add to one set.
  for (auto& [k, v] : got.strings) strings[k] = v;
  for (auto& [k, v] : got.dialogs) dialogs[k] = v;
  for (auto& [k, v] : got.menus) menus[k] = v;
  for (auto& [k, v] : got.accel_tables) accel_tables[k] = v;
  for (auto& [k, v] : got.images) images[k] = v;
  return true;
}

bool Resources::load_file(const std::string& path, std::string& error) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) {
    error = path + ": cannot be read";
    return false;
  }
  const QByteArray bytes = f.readAll();
  // The absolute directory of the script itself, so its image paths do not depend on the working
  // directory.
  const std::string dir = QFileInfo(f).absolutePath().toStdString();
  return parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), path, dir, error);
}

bool Resources::load_directory(const std::string& dir, std::string& error) {
  const QDir d(QString::fromStdString(dir));
  if (!d.exists()) {
    error = dir + ": no such directory";
    return false;
  }
  // Scripts are read in name order, so on a repeated key the later file wins. The first bad file
  // stops the loading, but what earlier files added remains.
  for (const QString& name : d.entryList({QStringLiteral("*.rc")}, QDir::Files, QDir::Name))
    if (!load_file(d.filePath(name).toStdString(), error)) return false;
  return true;
}

// Pointers handed out by the lookups below are invalid after this.
void Resources::clear() { *this = Resources{}; }

const std::string* Resources::string(int id) const {
  auto it = strings.find(id);
  return it == strings.end() ? nullptr : &it->second;
}
const DialogTemplate* Resources::dialog(std::string_view name) const {
  auto it = dialogs.find(upper_case(name));
  return it == dialogs.end() ? nullptr : &it->second;
}
const MenuTemplate* Resources::menu(std::string_view name) const {
  auto it = menus.find(upper_case(name));
  return it == menus.end() ? nullptr : &it->second;
}
const AcceleratorTemplate* Resources::accelerators(std::string_view name) const {
  auto it = accel_tables.find(upper_case(name));
  return it == accel_tables.end() ? nullptr : &it->second;
}
const ImageResource* Resources::image(ImageKind kind, std::string_view name) const {
  auto it = images.find(image_key(kind, name));
  return it == images.end() ? nullptr : &it->second;
}

Resources& resources() {
  // Built once, on the first call. A missing directory gives an empty set without a message; a
  // script error is printed and the scripts read before it stay usable.
  static Resources set = [] {
    Resources r;
    const std::string dir = resource_directory();
    std::string error;
    if (!dir.empty() && QDir(QString::fromStdString(dir)).exists() && !r.load_directory(dir, error))
      std::fprintf(stderr, "resources: %s\n", error.c_str());
    return r;
  }();
  return set;
}

int load_string(int id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const std::string* s = resources().string(id);
  // One byte is kept for the terminator: "Welcome" into a buffer of 6 copies min(7, 5) = 5 bytes,
  // "Welco", and returns 5. An unknown id writes an empty string and returns 0.
  const std::size_t n = s ? std::min<std::size_t>(s->size(), static_cast<std::size_t>(size - 1)) : 0;
  if (s) std::copy_n(s->data(), n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

std::string load_string(int id) {
  const std::string* s = resources().string(id);
  return s ? *s : std::string();
}

std::string upper_case(std::string_view name) {
  std::string u(name);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 have where char is signed.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace orv::win

// The vocabulary of the window layer: handles, message parameters, message
// numbers, styles, notification codes, key codes and small geometry records.
//
// Everything the program knows of a window is a handle and the messages it
// sends to it. A message is a number with two parameters: `WPARAM` (an
// unsigned word) and `LPARAM` (a signed word wide enough for a pointer or a
// handle). Commands carry the control id in the low half of wParam and the
// notification code in the high half; lParam is the control's handle, or the
// value of a program command (2001: high half a flag, low half a track).
// Scroll messages carry the scroll code in the low half of wParam and the
// thumb position in the high half; lParam is the scroll bar control, or 0 for
// the window's own scroll bars. Mouse messages carry the key flags in wParam
// and the client point in lParam (x low, y high, each signed 16 bits).
//
// Handles are small typed numbers that are never reused, so the handle of a
// destroyed window or object is simply invalid and every call on it does
// nothing.
//
// The numbering is the layer's own: window messages from 1, control messages
// in blocks from 0x100, dialog messages from 0x300, the program's own
// messages from WM_USER. Only the button numbers of message boxes (OK 1,
// Cancel 2, Yes 6, No 7) are fixed by the program.
#pragma once

#include <compare>
#include <cstdint>

namespace orv::win {

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t;  // 0x00bbggrr

template <class Tag>
struct Handle {
  std::uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend auto operator<=>(Handle, Handle) = default;
};
using HWND = Handle<struct WindowTag>;
using HDC = Handle<struct DcTag>;
using HPEN = Handle<struct PenTag>;
using HBRUSH = Handle<struct BrushTag>;
using HFONT = Handle<struct FontTag>;
using HBITMAP = Handle<struct BitmapTag>;
using HMENU = Handle<struct MenuTag>;
using HCURSOR = Handle<struct CursorTag>;
using HACCEL = Handle<struct AccelTag>;

// Handles travel in lParam (commands, MDI activation) and back.
template <class H>
constexpr LPARAM handle_param(H h) { return static_cast<LPARAM>(h.id); }
template <class H>
constexpr H handle_from(LPARAM value) { return H{static_cast<std::uint32_t>(value)}; }

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);  // nonzero: handled
using TIMERPROC = void (*)(HWND, UINT msg, UINT id, std::uint32_t time);

constexpr std::uint16_t loword(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t hiword(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }
constexpr std::uintptr_t make_long(std::uint32_t lo, std::uint32_t hi) {
  return (lo & 0xFFFF) | ((hi & 0xFFFF) << 16);
}
constexpr LPARAM make_lparam(int lo, int hi) {
  return static_cast<LPARAM>(make_long(static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)));
}
// Signed halves of a point parameter.
constexpr int point_x(LPARAM lp) { return static_cast<std::int16_t>(loword(static_cast<std::uintptr_t>(lp))); }
constexpr int point_y(LPARAM lp) { return static_cast<std::int16_t>(hiword(static_cast<std::uintptr_t>(lp))); }

constexpr COLORREF rgb(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int get_r(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int get_g(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int get_b(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

struct POINT {
  int x = 0, y = 0;
  friend bool operator==(POINT, POINT) = default;
};
struct SIZE {
  int cx = 0, cy = 0;
  friend bool operator==(SIZE, SIZE) = default;
};
// Right and bottom are exclusive.
struct RECT {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  friend bool operator==(RECT, RECT) = default;
};

// A queued message. `input` refers to the original keyboard event that the
// layer keeps for the control that will receive it (0 for everything else).
struct MSG {
  HWND hwnd;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  std::uint32_t time = 0;
  POINT pt;
  std::uint32_t input = 0;
};

// The smallest size a window may be given, by the user or by move_window:
// its non-client parts inside the caption (border, scroll bars) on entry,
// what the window procedure leaves on return.
struct MINMAXINFO {
  POINT min_track;
};

// What create_window passes to WM_CREATE (lParam points to it).
struct CREATESTRUCT {
  LPARAM create_param = 0;
  HWND parent;
  int id = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT style = 0;
  const char* name = "";
  const char* class_name = "";
};

// ---- messages ----------------------------------------------------------------
inline constexpr UINT WM_NULL = 0;
inline constexpr UINT WM_CREATE = 0x01;  // lParam CREATESTRUCT*; -1 refuses the window
inline constexpr UINT WM_DESTROY = 0x02;
inline constexpr UINT WM_MOVE = 0x03;
inline constexpr UINT WM_SIZE = 0x04;  // wParam SIZE_*, lParam client width (low), height (high)
inline constexpr UINT WM_ACTIVATE = 0x05;  // wParam 1 active, 0 inactive
inline constexpr UINT WM_SETFOCUS = 0x06;  // wParam the window that lost the focus
inline constexpr UINT WM_KILLFOCUS = 0x07;  // wParam the window that gets the focus
inline constexpr UINT WM_ENABLE = 0x08;
inline constexpr UINT WM_SETTEXT = 0x09;  // lParam const char*
inline constexpr UINT WM_GETTEXT = 0x0A;  // wParam buffer size, lParam char*; result the length
inline constexpr UINT WM_GETTEXTLENGTH = 0x0B;
inline constexpr UINT WM_PAINT = 0x0C;
inline constexpr UINT WM_CLOSE = 0x0D;
inline constexpr UINT WM_QUERYENDSESSION = 0x0E;
inline constexpr UINT WM_ENDSESSION = 0x0F;
inline constexpr UINT WM_QUIT = 0x10;  // wParam the exit code
inline constexpr UINT WM_ERASEBKGND = 0x11;  // wParam the HDC id; nonzero: erased
inline constexpr UINT WM_SHOWWINDOW = 0x12;
inline constexpr UINT WM_SETCURSOR = 0x13;
inline constexpr UINT WM_GETDLGCODE = 0x14;  // result DLGC_*
inline constexpr UINT WM_KEYDOWN = 0x15;  // wParam VK_*, lParam repeat count (low)
inline constexpr UINT WM_KEYUP = 0x16;
inline constexpr UINT WM_CHAR = 0x17;  // wParam the character (Latin-1)
inline constexpr UINT WM_SYSKEYDOWN = 0x18;  // keys pressed with Alt held
inline constexpr UINT WM_SYSKEYUP = 0x19;
inline constexpr UINT WM_SYSCHAR = 0x1A;
inline constexpr UINT WM_INITDIALOG = 0x1B;  // wParam the control to focus, lParam the dialog parameter
inline constexpr UINT WM_COMMAND = 0x1C;
inline constexpr UINT WM_SYSCOMMAND = 0x1D;  // wParam SC_*
inline constexpr UINT WM_TIMER = 0x1E;  // wParam timer id, lParam the TIMERPROC or 0
inline constexpr UINT WM_HSCROLL = 0x1F;
inline constexpr UINT WM_VSCROLL = 0x20;
inline constexpr UINT WM_INITMENU = 0x21;  // wParam the menu bar's HMENU id
inline constexpr UINT WM_INITMENUPOPUP = 0x22;  // wParam the pop-up's HMENU id, lParam its index
inline constexpr UINT WM_MOUSEMOVE = 0x23;
inline constexpr UINT WM_LBUTTONDOWN = 0x24;
inline constexpr UINT WM_LBUTTONUP = 0x25;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x26;
inline constexpr UINT WM_RBUTTONDOWN = 0x27;
inline constexpr UINT WM_RBUTTONUP = 0x28;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x29;
inline constexpr UINT WM_MBUTTONDOWN = 0x2A;
inline constexpr UINT WM_MBUTTONUP = 0x2B;
inline constexpr UINT WM_MOUSEWHEEL = 0x2C;  // hiword(wParam) the signed wheel delta
inline constexpr UINT WM_CAPTURECHANGED = 0x2D;  // lParam the window that takes the capture
inline constexpr UINT WM_MDICREATE = 0x2E;  // lParam MDICREATESTRUCT*; result the child's id
inline constexpr UINT WM_MDIDESTROY = 0x2F;  // wParam the child
inline constexpr UINT WM_MDIACTIVATE = 0x30;  // to the client: wParam the child; to a child: wParam 1/0, lParam the other
inline constexpr UINT WM_MDIRESTORE = 0x31;  // wParam the child
inline constexpr UINT WM_MDIMAXIMIZE = 0x32;  // wParam the child
inline constexpr UINT WM_MDITILE = 0x33;
inline constexpr UINT WM_MDICASCADE = 0x34;
inline constexpr UINT WM_MDIICONARRANGE = 0x35;
inline constexpr UINT WM_MDIGETACTIVE = 0x36;
inline constexpr UINT WM_GETMINMAXINFO = 0x37;  // lParam MINMAXINFO*, asked once after WM_CREATE
inline constexpr UINT WM_USER = 0x0400;

// WM_SYSCOMMAND codes. SC_KEYMENU enters the menu bar from the keyboard:
// lParam the mnemonic character of the menu to open, 0 for the first.
inline constexpr WPARAM SC_KEYMENU = 0xF100;

// Control messages (each control class answers its own). Indexes travel in
// wParam, texts in lParam (const char* in, char* out).
// edit
inline constexpr UINT EM_GETSEL = 0x100;  // result make_long(start, end)
inline constexpr UINT EM_SETSEL = 0x101;  // wParam start, lParam end (0, -1 selects all)
inline constexpr UINT EM_REPLACESEL = 0x102;
inline constexpr UINT EM_GETLINECOUNT = 0x103;
inline constexpr UINT EM_LIMITTEXT = 0x104;
inline constexpr UINT EM_SETREADONLY = 0x105;
// button
inline constexpr UINT BM_GETCHECK = 0x120;
inline constexpr UINT BM_SETCHECK = 0x121;
inline constexpr UINT BM_SETSTYLE = 0x122;  // wParam the new kind (BS_PUSHBUTTON or BS_DEFPUSHBUTTON)
inline constexpr UINT BM_CLICK = 0x123;
// list box
inline constexpr UINT LB_ADDSTRING = 0x140;
inline constexpr UINT LB_INSERTSTRING = 0x141;
inline constexpr UINT LB_DELETESTRING = 0x142;
inline constexpr UINT LB_RESETCONTENT = 0x143;
inline constexpr UINT LB_SETSEL = 0x144;  // wParam 1/0, lParam index (-1 all)
inline constexpr UINT LB_SETCURSEL = 0x145;
inline constexpr UINT LB_GETSEL = 0x146;
inline constexpr UINT LB_GETCURSEL = 0x147;
inline constexpr UINT LB_GETTEXT = 0x148;
inline constexpr UINT LB_GETTEXTLEN = 0x149;
inline constexpr UINT LB_GETCOUNT = 0x14A;
inline constexpr UINT LB_SELECTSTRING = 0x14B;  // wParam start after (-1 from the top), lParam prefix
inline constexpr UINT LB_GETTOPINDEX = 0x14C;
inline constexpr UINT LB_SETTOPINDEX = 0x14D;
inline constexpr UINT LB_FINDSTRING = 0x14E;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x14F;
inline constexpr UINT LB_GETSELCOUNT = 0x150;
inline constexpr UINT LB_SETTABSTOPS = 0x151;  // wParam count, lParam const int* in dialog units
inline constexpr UINT LB_SETITEMDATA = 0x152;
inline constexpr UINT LB_GETITEMDATA = 0x153;
// combo box
inline constexpr UINT CB_GETEDITSEL = 0x170;
inline constexpr UINT CB_SETEDITSEL = 0x171;  // lParam make_long(start, end)
inline constexpr UINT CB_LIMITTEXT = 0x172;
inline constexpr UINT CB_ADDSTRING = 0x173;
inline constexpr UINT CB_INSERTSTRING = 0x174;
inline constexpr UINT CB_DELETESTRING = 0x175;
inline constexpr UINT CB_RESETCONTENT = 0x176;
inline constexpr UINT CB_GETCOUNT = 0x177;
inline constexpr UINT CB_GETCURSEL = 0x178;
inline constexpr UINT CB_SETCURSEL = 0x179;
inline constexpr UINT CB_GETLBTEXT = 0x17A;
inline constexpr UINT CB_GETLBTEXTLEN = 0x17B;
inline constexpr UINT CB_FINDSTRING = 0x17C;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x17D;
inline constexpr UINT CB_SELECTSTRING = 0x17E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x17F;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x180;
inline constexpr UINT CB_SETITEMDATA = 0x181;
inline constexpr UINT CB_GETITEMDATA = 0x182;
// scroll bar control (the same as the set_scroll_* calls with SB_CTL)
inline constexpr UINT SBM_SETRANGE = 0x1A0;  // wParam min, lParam max
inline constexpr UINT SBM_SETPOS = 0x1A1;
inline constexpr UINT SBM_GETPOS = 0x1A2;
inline constexpr UINT SBM_GETRANGE = 0x1A3;  // result make_long(min, max)
// dialog
inline constexpr UINT DM_GETDEFID = 0x300;  // result make_long(id, DC_HASDEFID)
inline constexpr UINT DM_SETDEFID = 0x301;
inline constexpr UINT DC_HASDEFID = 0x4448;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT CB_ERR = -1;

// Notification codes (hiword of a command's wParam).
inline constexpr std::uint16_t BN_CLICKED = 0;
inline constexpr std::uint16_t BN_DOUBLECLICKED = 1;
inline constexpr std::uint16_t EN_SETFOCUS = 1;
inline constexpr std::uint16_t EN_KILLFOCUS = 2;
inline constexpr std::uint16_t EN_CHANGE = 3;
inline constexpr std::uint16_t LBN_SELCHANGE = 1;
inline constexpr std::uint16_t LBN_DBLCLK = 2;
inline constexpr std::uint16_t LBN_SETFOCUS = 3;
inline constexpr std::uint16_t LBN_KILLFOCUS = 4;
inline constexpr std::uint16_t CBN_SELCHANGE = 1;
inline constexpr std::uint16_t CBN_DBLCLK = 2;
inline constexpr std::uint16_t CBN_SETFOCUS = 3;
inline constexpr std::uint16_t CBN_KILLFOCUS = 4;
inline constexpr std::uint16_t CBN_EDITCHANGE = 5;
inline constexpr std::uint16_t CBN_DROPDOWN = 6;

// Scroll codes (loword of a scroll message's wParam) and bars.
inline constexpr std::uint16_t SB_LINEUP = 0;
inline constexpr std::uint16_t SB_LINELEFT = 0;
inline constexpr std::uint16_t SB_LINEDOWN = 1;
inline constexpr std::uint16_t SB_LINERIGHT = 1;
inline constexpr std::uint16_t SB_PAGEUP = 2;
inline constexpr std::uint16_t SB_PAGELEFT = 2;
inline constexpr std::uint16_t SB_PAGEDOWN = 3;
inline constexpr std::uint16_t SB_PAGERIGHT = 3;
inline constexpr std::uint16_t SB_THUMBPOSITION = 4;
inline constexpr std::uint16_t SB_THUMBTRACK = 5;
inline constexpr std::uint16_t SB_TOP = 6;
inline constexpr std::uint16_t SB_LEFT = 6;
inline constexpr std::uint16_t SB_BOTTOM = 7;
inline constexpr std::uint16_t SB_RIGHT = 7;
inline constexpr std::uint16_t SB_ENDSCROLL = 8;
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
// WM_GETDLGCODE answers: which keys a control keeps from dialog navigation.
inline constexpr LRESULT DLGC_WANTARROWS = 1 << 0;
inline constexpr LRESULT DLGC_WANTTAB = 1 << 1;
inline constexpr LRESULT DLGC_WANTALLKEYS = 1 << 2;
inline constexpr LRESULT DLGC_WANTCHARS = 1 << 3;
inline constexpr LRESULT DLGC_HASSETSEL = 1 << 4;
inline constexpr LRESULT DLGC_BUTTON = 1 << 5;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 1 << 6;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 1 << 7;
inline constexpr LRESULT DLGC_RADIOBUTTON = 1 << 8;
inline constexpr LRESULT DLGC_STATIC = 1 << 9;

// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
// ---- styles ------------------------------------------------------------------
// Window styles take the high half; the low half belongs to the class.
// Children are always clipped, so the clip styles are accepted and mean nothing.
inline constexpr UINT WS_OVERLAPPED = 0;
inline constexpr UINT WS_CLIPCHILDREN = 0;
inline constexpr UINT WS_CLIPSIBLINGS = 0;
inline constexpr UINT WS_CHILD = 1u << 16;
inline constexpr UINT WS_POPUP = 1u << 17;
inline constexpr UINT WS_VISIBLE = 1u << 18;
inline constexpr UINT WS_DISABLED = 1u << 19;
inline constexpr UINT WS_TABSTOP = 1u << 20;
inline constexpr UINT WS_GROUP = 1u << 21;
inline constexpr UINT WS_BORDER = 1u << 22;
inline constexpr UINT WS_DLGFRAME = WS_BORDER;
inline constexpr UINT WS_CAPTION = 1u << 23;
inline constexpr UINT WS_SYSMENU = 1u << 24;
inline constexpr UINT WS_THICKFRAME = 1u << 25;
inline constexpr UINT WS_MINIMIZEBOX = 1u << 26;
inline constexpr UINT WS_MAXIMIZEBOX = 1u << 27;
inline constexpr UINT WS_HSCROLL = 1u << 28;
inline constexpr UINT WS_VSCROLL = 1u << 29;
inline constexpr UINT WS_MINIMIZE = 1u << 30;
inline constexpr UINT WS_MAXIMIZE = 1u << 31;
inline constexpr UINT WS_OVERLAPPEDWINDOW = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Dialog template styles.
inline constexpr UINT DS_MODALFRAME = 1u << 0;
inline constexpr UINT DS_CENTER = 1u << 1;
inline constexpr UINT DS_SYSMODAL = 1u << 2;

// Button styles: the kind is the low four bits.
inline constexpr UINT BS_PUSHBUTTON = 0;
inline constexpr UINT BS_DEFPUSHBUTTON = 1;
inline constexpr UINT BS_CHECKBOX = 2;
inline constexpr UINT BS_AUTOCHECKBOX = 3;
inline constexpr UINT BS_RADIOBUTTON = 4;
inline constexpr UINT BS_AUTORADIOBUTTON = 5;
inline constexpr UINT BS_3STATE = 6;
inline constexpr UINT BS_AUTO3STATE = 7;
inline constexpr UINT BS_GROUPBOX = 8;
inline constexpr UINT BS_KINDMASK = 0xF;
inline constexpr UINT BS_LEFTTEXT = 1u << 4;
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
inline constexpr WPARAM BST_INDETERMINATE = 2;
// Static styles: the kind is the low four bits.
inline constexpr UINT SS_LEFT = 0;
inline constexpr UINT SS_CENTER = 1;
inline constexpr UINT SS_RIGHT = 2;
inline constexpr UINT SS_LEFTNOWORDWRAP = 3;
inline constexpr UINT SS_SIMPLE = 4;
inline constexpr UINT SS_ICON = 5;
inline constexpr UINT SS_BLACKRECT = 6;
inline constexpr UINT SS_GRAYRECT = 7;
inline constexpr UINT SS_WHITERECT = 8;
inline constexpr UINT SS_BLACKFRAME = 9;
inline constexpr UINT SS_GRAYFRAME = 10;
inline constexpr UINT SS_WHITEFRAME = 11;
inline constexpr UINT SS_KINDMASK = 0xF;
inline constexpr UINT SS_NOPREFIX = 1u << 4;

// Edit styles.
inline constexpr UINT ES_LEFT = 0;
inline constexpr UINT ES_CENTER = 1u << 0;
inline constexpr UINT ES_RIGHT = 1u << 1;
inline constexpr UINT ES_MULTILINE = 1u << 2;
inline constexpr UINT ES_UPPERCASE = 1u << 3;
inline constexpr UINT ES_LOWERCASE = 1u << 4;
inline constexpr UINT ES_PASSWORD = 1u << 5;
inline constexpr UINT ES_AUTOVSCROLL = 1u << 6;
inline constexpr UINT ES_AUTOHSCROLL = 1u << 7;
inline constexpr UINT ES_NOHIDESEL = 1u << 8;
inline constexpr UINT ES_READONLY = 1u << 9;
inline constexpr UINT ES_WANTRETURN = 1u << 10;

// List box styles.
inline constexpr UINT LBS_NOTIFY = 1u << 0;
inline constexpr UINT LBS_SORT = 1u << 1;
inline constexpr UINT LBS_MULTIPLESEL = 1u << 2;
inline constexpr UINT LBS_EXTENDEDSEL = 1u << 3;
inline constexpr UINT LBS_USETABSTOPS = 1u << 4;
inline constexpr UINT LBS_NOINTEGRALHEIGHT = 1u << 5;
inline constexpr UINT LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;

// Combo box styles: the kind is the low two bits.
inline constexpr UINT CBS_SIMPLE = 1;
inline constexpr UINT CBS_DROPDOWN = 2;
inline constexpr UINT CBS_DROPDOWNLIST = 3;
inline constexpr UINT CBS_KINDMASK = 3;
inline constexpr UINT CBS_SORT = 1u << 2;
inline constexpr UINT CBS_AUTOHSCROLL = 1u << 3;

// Scroll bar styles.
inline constexpr UINT SBS_HORZ = 0;
inline constexpr UINT SBS_VERT = 1;
// Class styles.
inline constexpr UINT CS_VREDRAW = 1u << 0;
inline constexpr UINT CS_HREDRAW = 1u << 1;
inline constexpr UINT CS_DBLCLKS = 1u << 2;
inline constexpr UINT CS_OWNDC = 1u << 3;

// show_window commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 2;
inline constexpr int SW_SHOWNA = 3;
inline constexpr int SW_SHOWMINIMIZED = 4;
inline constexpr int SW_SHOWMAXIMIZED = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 7;

// Mouse key flags (wParam of mouse messages).
inline constexpr WPARAM MK_LBUTTON = 1u << 0;
inline constexpr WPARAM MK_RBUTTON = 1u << 1;
inline constexpr WPARAM MK_MBUTTON = 1u << 2;
inline constexpr WPARAM MK_SHIFT = 1u << 3;
inline constexpr WPARAM MK_CONTROL = 1u << 4;

// Virtual key codes. Letters and digits are their upper-case ASCII codes, and
// Backspace, Tab, Enter, Escape and Space their ASCII control codes; the other
// keys are numbered from 0x80.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_LBUTTON = 0x80;
inline constexpr int VK_RBUTTON = 0x81;
inline constexpr int VK_MBUTTON = 0x82;
inline constexpr int VK_SHIFT = 0x83;
inline constexpr int VK_CONTROL = 0x84;
inline constexpr int VK_MENU = 0x85;  // Alt
inline constexpr int VK_PAUSE = 0x86;
inline constexpr int VK_PRIOR = 0x87;
inline constexpr int VK_NEXT = 0x88;
inline constexpr int VK_END = 0x89;
inline constexpr int VK_HOME = 0x8A;
inline constexpr int VK_LEFT = 0x8B;
inline constexpr int VK_UP = 0x8C;
inline constexpr int VK_RIGHT = 0x8D;
inline constexpr int VK_DOWN = 0x8E;
inline constexpr int VK_INSERT = 0x8F;
inline constexpr int VK_DELETE = 0x90;
inline constexpr int VK_NUMPAD0 = 0x91;  // VK_NUMPAD0 + n for keypad digit n
inline constexpr int VK_MULTIPLY = 0x9B;
inline constexpr int VK_ADD = 0x9C;
inline constexpr int VK_SUBTRACT = 0x9D;
inline constexpr int VK_DECIMAL = 0x9E;
inline constexpr int VK_DIVIDE = 0x9F;
inline constexpr int VK_F1 = 0xA0;  // VK_F1 + n - 1 for Fn
inline constexpr int VK_F12 = 0xAB;
inline constexpr int VK_PACKET = 0xAC;  // a key that only types its text (beyond ASCII)

// Message box styles; the result is the number of the button pressed.
inline constexpr UINT MB_OK = 0;
inline constexpr UINT MB_OKCANCEL = 1;
inline constexpr UINT MB_YESNO = 2;
inline constexpr UINT MB_YESNOCANCEL = 3;
inline constexpr UINT MB_RETRYCANCEL = 4;
inline constexpr UINT MB_ABORTRETRYIGNORE = 5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONINFORMATION = 1u << 4;
inline constexpr UINT MB_ICONQUESTION = 2u << 4;
inline constexpr UINT MB_ICONEXCLAMATION = 3u << 4;
inline constexpr UINT MB_ICONSTOP = 4u << 4;
inline constexpr UINT MB_ICONMASK = 0xFu << 4;
inline constexpr UINT MB_DEFBUTTON2 = 1u << 8;
inline constexpr UINT MB_DEFBUTTON3 = 2u << 8;
inline constexpr UINT MB_DEFMASK = 0xFu << 8;
inline constexpr UINT MB_APPLMODAL = 0;
inline constexpr UINT MB_SYSTEMMODAL = 1u << 12;
inline constexpr UINT MB_TASKMODAL = 2u << 12;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
// System colours.
inline constexpr int COLOR_WINDOW = 0;
inline constexpr int COLOR_WINDOWTEXT = 1;
inline constexpr int COLOR_WINDOWFRAME = 2;
inline constexpr int COLOR_APPWORKSPACE = 3;
inline constexpr int COLOR_BTNFACE = 4;
inline constexpr int COLOR_BTNSHADOW = 5;
inline constexpr int COLOR_BTNHIGHLIGHT = 6;
inline constexpr int COLOR_BTNTEXT = 7;
inline constexpr int COLOR_GRAYTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 9;
inline constexpr int COLOR_HIGHLIGHTTEXT = 10;
inline constexpr int COLOR_COUNT = 11;

// System metrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CYMENU = 5;
inline constexpr int SM_CXBORDER = 6;
inline constexpr int SM_CYBORDER = 7;

}  // namespace orv::win

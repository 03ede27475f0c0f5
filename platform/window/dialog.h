// Dialogs from templates, the helpers that read and write their controls,
// and message boxes.
//
// A dialog is a window of the dialog class whose controls come from a
// template, placed in dialog units, in the template's order; that order is
// the tab order and WS_GROUP starts a group (radio buttons, arrow keys). The
// dialog procedure gets WM_INITDIALOG after the controls exist (returning
// nonzero puts the focus on the first tab stop), then WM_COMMAND from its
// controls: buttons report BN_CLICKED, edits EN_CHANGE / EN_SETFOCUS /
// EN_KILLFOCUS, list boxes with LBS_NOTIFY LBN_SELCHANGE / LBN_DBLCLK and all
// of them LBN_SETFOCUS / LBN_KILLFOCUS, combo boxes CBN_SELCHANGE /
// CBN_EDITCHANGE / CBN_SETFOCUS / CBN_KILLFOCUS / CBN_DROPDOWN; scroll bar
// controls report WM_HSCROLL / WM_VSCROLL and move only when told to. A list
// box whose view the user scrolled gets WM_VSCROLL (SB_ENDSCROLL) itself.
// Changes made by messages do not notify, except that setting an edit's text
// reports EN_CHANGE. A procedure returns 0 to leave a message to the default
// handling (WM_CLOSE becomes the command IDCANCEL).
//
// Keyboard navigation: Tab and Shift+Tab move among the tab stops (an edit
// reached so gets its text selected, a radio group is entered at its checked
// button); the arrow keys move within a group and check radio buttons; Enter
// clicks the focused push button or else the default button (IDOK unless
// DM_SETDEFID names another); Escape sends IDCANCEL; Alt+letter, or the
// letter alone when the focus is not on a control that takes characters,
// goes to the control whose text marks that letter with "&" (a label passes
// the focus to the control after it).
//
// A modal dialog runs its own loop until end_dialog; its result comes back
// from dialog_box. Under test (testing.h) nothing blocks: a handler installed
// by the test drives each modal dialog, and message boxes are recorded and
// answered from a script.
#pragma once

#include <string>

#include "platform/window/defs.h"
#include "platform/window/resource.h"

namespace orv::win {

// Modal: the result passed to end_dialog, or -1 when the template is missing.
LRESULT dialog_box(const std::string& template_name, HWND owner, DLGPROC proc, LPARAM param = 0);
LRESULT dialog_box_indirect(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param = 0);
// Modeless: shown when the template has WS_VISIBLE; closed with destroy_window.
HWND create_dialog(const std::string& template_name, HWND owner, DLGPROC proc, LPARAM param = 0);
HWND create_dialog_indirect(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param = 0);
bool end_dialog(HWND dialog, LRESULT result);
// Handles the navigation keys of `dialog` when msg is for it or one of its
// controls; true when the message was used up.
bool is_dialog_message(HWND dialog, const MSG& msg);
HWND get_next_dlg_tab_item(HWND dialog, HWND control, bool previous);
HWND get_next_dlg_group_item(HWND dialog, HWND control, bool previous);
// Dialog units of `dialog` to pixels.
RECT map_dialog_rect(HWND dialog, RECT du);

LRESULT send_dlg_item_message(HWND dialog, int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0);
void set_dlg_item_text(HWND dialog, int id, const std::string& text);
std::string get_dlg_item_text(HWND dialog, int id);
int get_dlg_item_text(HWND dialog, int id, char* buffer, int size);
void set_dlg_item_int(HWND dialog, int id, int value, bool is_signed = true);
// Leading and trailing blanks are ignored; *ok is false (and 0 returned) when
// the text is not a number of that kind or does not fit.
int get_dlg_item_int(HWND dialog, int id, bool* ok, bool is_signed = true);
void check_dlg_button(HWND dialog, int id, WPARAM state);
WPARAM is_dlg_button_checked(HWND dialog, int id);
// Checks `id` and unchecks the other buttons of first..last.
void check_radio_button(HWND dialog, int first, int last, int id);

// Directory listings in list boxes. A listing shows what `kinds` asks for:
// the ordinary files of the directory whose names match the pattern, and
// its subdirectories written "name/" after "../" (left out at the root).
// Patterns are shell wildcards ("*", "?", "[...]") matched ignoring case;
// names that begin with "." show only when the pattern does too. Names
// that are not valid UTF-8 cannot be shown and are left out. The list box
// sorts the entries, and "../" stays first.
inline constexpr UINT DDL_FILES = 1u << 0;
inline constexpr UINT DDL_DIRECTORIES = 1u << 1;
// Refills list box `list_id` from `directory` (an absolute path) and shows
// the directory in the static `static_id` (0: none). False, with the list
// and the static left as they were, when the directory cannot be read.
bool dlg_dir_list(HWND dialog, const std::string& directory, const std::string& pattern, int list_id,
                  int static_id, UINT kinds);
// The selected entry of such a list ("name" or "name/"); empty when none.
std::string dlg_dir_select(HWND dialog, int list_id);

// Returns the number of the button pressed: IDOK, IDCANCEL, IDYES, IDNO, ...
int message_box(HWND owner, const std::string& text, const std::string& caption, UINT style);

}  // namespace orv::win

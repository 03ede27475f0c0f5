/*
 * Edits comments_buffer in one window at a time, held in the_window. The edit control works on its
 * own copy of the text, and store_text brings it back only from WM_CLOSE, after a change and a
 * Yes. text_changed is set by EN_CHANGE and cleared when the control is filled from the buffer.
 */
#include "views/notepad.h"

#include "platform/window/window.h"
#include "song/comments.h"
#include "song/host.h"

namespace orv {
namespace {

using namespace win;

inline constexpr const char* NOTEPAD_CLASS = "NotepadClass";
inline constexpr int EDIT_ID = 1;

HWND the_window;
bool text_changed = false;

HWND edit_of(HWND hwnd) { return get_dlg_item(hwnd, EDIT_ID); }

void store_text(HWND hwnd) {
  const std::string text = get_window_text(edit_of(hwnd));
  // Text typed and then taken back equals the buffer, so the song is not marked as changed.
  if (text == comments_buffer) return;
  comments_set(text);
  song_changed = true;
}

}  // namespace

LRESULT NOTEPADWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      // create_window has not returned to open_comments_window yet, so the_window is not set for
      // this window; the new handle comes from hwnd.
      const RECT r = get_client_rect(hwnd);
      const HWND edit = create_window("Edit", comments_buffer,
                                      WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                                          ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN,
                                      0, 0, r.width(), r.height(), hwnd, EDIT_ID);
      send_message(edit, EM_LIMITTEXT, COMMENTS_SIZE);
      set_focus(edit);
      text_changed = false;
      return 0;
    }
    case WM_SIZE:
      move_window(edit_of(hwnd), 0, 0, loword(static_cast<std::uintptr_t>(lp)), hiword(static_cast<std::uintptr_t>(lp)));
      return 0;
    // The focus is passed on, so that typing goes to the edit when the window is activated.
    case WM_SETFOCUS:
      set_focus(edit_of(hwnd));
      return 0;
    case WM_COMMAND:
      if (loword(wp) == EDIT_ID && hiword(wp) == EN_CHANGE) text_changed = true;
      return 0;
    case WM_CLOSE:
      if (text_changed && ask_question("Save Changes?", Buttons::YesNo) == win::IDYES) store_text(hwnd);
      destroy_window(hwnd);
      return 0;
    case WM_DESTROY:
      if (hwnd == the_window) the_window = {};
      return 0;
    default: return def_window_proc(hwnd, msg, wp, lp);
  }
}

void open_comments_window(HWND owner) {
  if (is_window(the_window)) {
    show_window(the_window, SW_RESTORE);
    set_active_window(the_window);
    return;
  }
  if (!class_exists(NOTEPAD_CLASS)) {
    WNDCLASS wc;
    wc.name = NOTEPAD_CLASS;
    wc.proc = NOTEPADWNDPROC;
    wc.cursor = load_cursor(IDC_ARROW);
    register_class(wc);
  }
  const SIZE screen = screen_size();
  the_window = create_window(NOTEPAD_CLASS, "Comments", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                             screen.cx / 4, screen.cy / 4, screen.cx / 2, screen.cy / 2, owner);
  show_window(the_window, SW_SHOW);
}

HWND comments_window() { return is_window(the_window) ? the_window : HWND{}; }

void reload_comments_window() {
  if (!is_window(the_window)) return;
  set_window_text(edit_of(the_window), comments_buffer);
  // Cleared last, after the new text is in, so that closing the window does not ask about changes
  // made to the previous song.
  text_changed = false;
}

}  // namespace orv

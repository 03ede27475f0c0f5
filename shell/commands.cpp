/*
 * Turns a menu or accelerator number into an action for the frame and keeps the menu's greying,
 * check marks and Undo text in step with the program's state. dispatch_command() tries the edit
 * group, then the transform group, then one large switch; its result tells the caller who else
 * gets the number. init_menu() and the first two groups ask the same greyed(), so for those a key
 * obeys the same rule as the menu item. Help and driver setup both start their programs through
 * start_program(), which prefers an installed starter to the real one.
 */
#include "shell/commands.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "edit/commands.h"
#include "edit/region.h"
#include "edit/undo.h"
#include "engine/getdata.h"
#include "engine/port.h"
#include "engine/record.h"
#include "engine/transport.h"
#include "editors/tapdlg.h"
#include "files/filemenu.h"
#include "platform/window/dialog.h"
#include "platform/window/menu.h"
#include "platform/window/window.h"
#include "shell/autosave.h"
#include "shell/conductdlg.h"
#include "shell/editdlg.h"
#include "shell/filterdlg.h"
#include "shell/linksdlg.h"
#include "shell/messages.h"
#include "shell/optdlg.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "shell/settingscmds.h"
#include "shell/transformdlg.h"
#include "song/conduct.h"
#include "song/seq.h"
#include "views/transport.h"
#include "views/bookmarkdlg.h"
#include "views/trackdlgs.h"
#include "views/notepad.h"

// POSIX leaves this declaration to the program. Passing it on gives a started program the same
// environment, whatever display and session variables it holds.
extern char** environ;

namespace orv {
namespace {

using namespace win;

// Greyed while the transport runs.
constexpr std::array RUNNING_GREYED{100, 101, 109, 111, 200, 201, 203, 204, 205, 207, 208, 209, 210, 211,
                                    212, 213, 215, 216, 501, 502, 503, 504, 505, 506, 800, 801, 802,
                                    803, 804, 805, 806, 807, 808, 607, 609, 404, 405, 509};

// The Edit menu's commands of the clipboard, undo, the filter and the
// regions; reached while greyed (by their keys), they do nothing.
enum EditCommand : int {
  CMD_UNDO = 200,
  CMD_CUT = 201,
  CMD_COPY = 202,
  CMD_PASTE = 203,
  CMD_CLEAR = 204,
  CMD_EVENT_FILTER = 205,
  CMD_DELETE = 215,
  CMD_BLOCKS = 703,
  CMD_MARK_TO_START = 704,
  CMD_MARK_TO_END = 705,
  CMD_MARK_ALL = 706,
};

template <std::size_t N>
bool contains(const std::array<int, N>& ids, int id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// posix_spawnp() wants argv as writable C strings, the program's name first and a null pointer
// last. The pointers lead into the strings of `all`, so `all` must be complete before argv is
// built and stay untouched until the call returns: another push_back could move the strings and
// leave argv dangling.
bool spawn_program(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The call returns an error number rather than -1, so 0 alone counts as started. The "p" variant
  // searches PATH for a name without a slash, which is how "xdg-open" is found.
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The child runs on its own; a finished one is collected at the next start.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  return true;
}

// Holds the installed starter for the life of the program. Being a local static, it is constructed
// at the first call; an empty one stands for spawn_program().
ProgramStarter& starter() {
  static ProgramStarter s;
  return s;
}

bool start_program(const std::string& program, const std::vector<std::string>& args) {
  return starter() ? starter()(program, args) : spawn_program(program, args);
}

void say(HWND owner, const std::string& text) {
  message_box(owner, text, "Orvanta", MB_OK | MB_ICONINFORMATION);
}

void open_help(HWND frame, const std::string& anchor) {
  const std::string target = "file://" + help_file_name() + (anchor.empty() ? "" : "#" + anchor);
  if (!start_program(HELP_OPENER, {target}))
    say(frame, "The help cannot be shown: the desktop's opener \"xdg-open\" could not be started.\n"
               "The help is the file " + help_file_name() + ".");
}

void start_driver_setup(HWND frame) {
  // A backend lost earlier whose server is back plays again at once.
  reconnect_backend();
  const std::string path = file_beside_program(DRIVER_SETUP_PROGRAM);
  // Tested before the start so that a missing or non-executable file gets its own message, apart
  // from the one for a start that fails.
  if (access(path.c_str(), X_OK) != 0) {
    say(frame, std::string("The driver's setup program \"") + DRIVER_SETUP_PROGRAM +
                   "\" was not found beside Orvanta.");
    return;
  }
  if (!start_program(path, {})) say(frame, "The driver's setup program could not be started.");
}

// Asks first, and any answer but Yes leaves the song alone. The redraw is posted, not sent, so the
// tempo window takes it from the message queue after this function has gone on.
void kill_tempo_map_command(HWND frame) {
  if (message_box(frame,
                  "Warning, this command will erase all tempo change events. Do you wish to continue?",
                  "Orvanta", MB_YESNO | MB_ICONSTOP) != win::IDYES)
    return;
  kill_tempo_map();
  mark_dirty();
  post_message(hwnd_tempo, WM_COMMAND, CMD_REDRAW, make_lparam(-1, 0));
}

// Links edits the current track alone, and only while stopped.
void links_command(HWND frame) {
  if (is_running()) return;
  const int trk = curtrack();
  if (trk < 0) {
    message_box(MSG_ONE_TRACK_ONLY);
    return;
  }
  links_dialog(frame, trk);
}

// Opens no second faders window while one is alive: the registry is searched first, and the one
// found is activated instead.
void open_faders() {
  for (const WindowEntry& e : window_registry) {
    // The kind shares its word with other flags, so the other bits are masked off before the
    // comparison; is_window() passes over entries whose window is gone.
    if (is_window(e.window) && (e.flags & KIND_MASK) == KIND_FADERS) {
      send_message(hwnd_mdi_client, WM_MDIACTIVATE, e.window.id);
      return;
    }
  }
  new_editor_window(KIND_FADERS);
}

LRESULT ABOUTDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return 1;
  if (msg == WM_COMMAND && (loword(wp) == win::IDOK || loword(wp) == win::IDCANCEL)) {
    end_dialog(dlg, 1);
    return 1;
  }
  return 0;
}

// The rule for a single item, asked when a menu opens and again before an edit or transform
// command runs. Paste also needs something on the clipboard. Copy (202) and the region commands
// 703 to 706 are absent from RUNNING_GREYED and so stay available while the transport runs.
bool greyed(int id) {
  const bool running = is_running();
  if (running && contains(RUNNING_GREYED, id)) return true;
  if (id == CMD_PASTE) return !clipboard_has_data();
  return false;
}

// After an edit: the track sheet, the song editor and every event editor.
void refresh_after_edit() { refresh_all_views(-1); }

// After a change of the regions: every window.
void redraw_after_marking() { notify_redraw(HWND{}, -1, false); }

// The Edit menu's commands.
void edit_command(HWND frame, int command) {
  // The caller has already asked greyed(), so it is not tested again here. Where an edit or dialog
  // returns a bool, the views are redrawn only on true; the three mark commands redraw each time,
  // and Copy and the event filter redraw nothing.
  switch (command) {
    case CMD_UNDO:
      if (edit_undo()) {
        route_echo();
        refresh_after_edit();
      }
      break;
    case CMD_CUT:
      if (edit_cut()) refresh_after_edit();
      break;
    case CMD_COPY: edit_copy(); break;
    case CMD_PASTE:
      if (const std::optional<PasteOptions> options = paste_dialog(frame); options && edit_paste(*options))
        refresh_after_edit();
      break;
    case CMD_CLEAR:
      if (edit_clear()) refresh_after_edit();
      break;
    case CMD_DELETE:
      if (edit_delete()) refresh_after_edit();
      break;
    case CMD_EVENT_FILTER: event_filter_dialog(frame); break;
    case CMD_BLOCKS:
      if (region_edit_dialog(frame)) redraw_after_marking();
      break;
    case CMD_MARK_TO_START: mark_to_start(); redraw_after_marking(); break;
    case CMD_MARK_TO_END: mark_to_end(); redraw_after_marking(); break;
    case CMD_MARK_ALL: mark_all(); redraw_after_marking(); break;
    default: break;
  }
}

// Must list the same numbers as the cases of edit_command(). One missing here would skip the
// greyed() test and fall through to the later switch in dispatch_command(), which has no case for
// it.
bool is_edit_command(int command) {
  switch (command) {
    case CMD_UNDO: case CMD_CUT: case CMD_COPY: case CMD_PASTE: case CMD_CLEAR: case CMD_EVENT_FILTER:
    case CMD_DELETE: case CMD_BLOCKS: case CMD_MARK_TO_START: case CMD_MARK_TO_END: case CMD_MARK_ALL:
      return true;
    default: return false;
  }
}

HWND active_child() {
  return is_window(hwnd_mdi_client) ? handle_from<HWND>(send_message(hwnd_mdi_client, WM_MDIGETACTIVE))
                                    : HWND{};
}

// Walks the whole menu tree depth first. The id -1 marks an item that opens a pop-up, which is
// then walked in turn; separators, with id 0, are left out.
void collect_ids(HMENU menu, std::vector<int>& ids) {
  for (int i = 0; i < get_menu_item_count(menu); ++i) {
    const int id = get_menu_item_id(menu, i);
    if (id == -1) collect_ids(get_sub_menu(menu, i), ids);
    else if (id > 0) ids.push_back(id);
  }
}

// Changing an item rebuilds the menu the window layer shows, so only
// changes are made.
void set_item_state(HMENU menu, int id, UINT flag, bool on) {
  // Negative when the menu has no such item, and then nothing is done. Comparing the state with
  // `on` is what avoids the needless rebuild: a greyed item asked to be grey returns here.
  const int state = get_menu_state(menu, static_cast<UINT>(id), MF_BYCOMMAND);
  if (state < 0 || ((state & flag) != 0) == on) return;
  // `flag` is expected to be MF_GRAYED or MF_CHECKED; whatever is not MF_GRAYED is treated as a
  // check mark.
  if (flag == MF_GRAYED) enable_menu_item(menu, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_GRAYED : MF_ENABLED));
  else check_menu_item(menu, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace

void install_program_starter(ProgramStarter s) { starter() = std::move(s); }

std::string help_file_name() { return program_resource("help/orvanta.html"); }

Dispatch dispatch_command(HWND frame, int command) {
  // Edit commands come back as Handled even when they are greyed and ignored, so their numbers are
  // not offered to the active editor window.
  if (is_edit_command(command)) {
    if (!greyed(command)) edit_command(frame, command);
    return Dispatch::Handled;
  }
  if (is_transform_command(command)) {
    if (!greyed(command) && transform_command(frame, command)) refresh_after_edit();
    return Dispatch::Handled;
  }
  // From here on greyed() is not asked. Links and the bookmarks test is_running() themselves, and
  // a command added to this switch gets no such test unless it brings its own.
  switch (command) {
    // File
    case 100: file_new(); return Dispatch::Handled;
    case 101: file_open(); return Dispatch::Handled;
    case 102: file_save(); return Dispatch::Handled;
    case 103: file_save_as(); return Dispatch::Handled;
    case 108: save_setup_command(frame); return Dispatch::Handled;
    case 109: read_setup_command(frame); return Dispatch::Handled;
    // Sends the frame the ordinary close message instead of destroying it, so the frame's own
    // WM_CLOSE handling decides what follows.
    case 111: send_message(frame, WM_CLOSE); return Dispatch::Handled;
    case 112: dialog_box("ABOUTBOX", frame, ABOUTDLGPROC); return Dispatch::Handled;
    // Transport
    case 150: transport_key(TransportKey::Play); return Dispatch::HandledThenDefault;
    case 151: transport_key(TransportKey::Record); return Dispatch::HandledThenDefault;
    case 152: transport_key(TransportKey::Stop); return Dispatch::HandledThenDefault;
    case 153: transport_key(TransportKey::Rewind); return Dispatch::HandledThenDefault;
    case 154: transport_key(TransportKey::FastForward); return Dispatch::HandledThenDefault;
    // Track
    case 501: erase_tracks_command(frame); return Dispatch::Handled;
    case 502: kill_tracks_command(frame); return Dispatch::Handled;
    case 503: edit_track_status(frame); return Dispatch::Handled;
    case 504: links_command(frame); return Dispatch::Handled;
    case 505: copy_track_command(frame); return Dispatch::Handled;
    case 506: merge_tracks_command(frame); return Dispatch::Handled;
    case 507: select_track_command(frame); return Dispatch::Handled;
    case 508: save_mute_map_command(frame); return Dispatch::Handled;
    case 509: load_mute_map_command(frame); return Dispatch::Handled;
    // There is no action here; the number is claimed so that it goes to the default handling and
    // not to the active editor window.
    case 510: return Dispatch::HandledThenDefault;
    // Edit
    case 702: open_comments_window(frame); return Dispatch::Handled;
    // Goto
    case 800: time_dialog(frame); return Dispatch::Handled;
    case 801: position_dialog(frame); return Dispatch::Handled;
    case 802: go_to_start(); return Dispatch::Handled;
    case 804: prev_measure(); return Dispatch::Handled;
    case 805: next_measure(); return Dispatch::Handled;
    case 807:
    case 808:
      if (!is_running()) bookmark_dialog(frame);
      return Dispatch::Handled;
    // Options
    case 601: start_driver_setup(frame); return Dispatch::Handled;
    case 602: controls_dialog(frame); return Dispatch::Handled;
    case 603: toggle_echo(); return Dispatch::Handled;
    case 604: toggle_overdub(); return Dispatch::Handled;
    case 605: key_dialog(frame); return Dispatch::Handled;
    case 606: metronome_dialog(frame); return Dispatch::Handled;
    case 607: seqinfo.record_tempo = seqinfo.record_tempo ? 0 : 1; return Dispatch::Handled;
    case 608: smpte_dialog(frame); return Dispatch::Handled;
    case 609: toggle_disable_playback(); return Dispatch::Handled;
    case 610: channel_filter_dialog(frame); return Dispatch::Handled;
    case 611: autosave_dialog(frame); return Dispatch::Handled;
    // Conductor
    case 400: toggle_tempo_dialog(frame); return Dispatch::Handled;
    case 401: meter_dialog(frame); return Dispatch::Handled;
    case 402: meter_map_dialog(frame); return Dispatch::Handled;
    case 404: tap_tempo_command(frame); return Dispatch::Handled;
    case 405: kill_tempo_map_command(frame); return Dispatch::Handled;
    // Window
    case 309: zoom_in(); return Dispatch::Handled;
    case 310: zoom_out(); return Dispatch::Handled;
    case 311:
      // Flipped before the echo is routed, so that route_echo() runs with the new setting.
      seqinfo.follow_track = seqinfo.follow_track ? 0 : 1;
      route_echo();
      return Dispatch::Handled;
    case 1110: new_editor_window(KIND_NOTE_EDITOR); return Dispatch::HandledThenDefault;
    case 1111: new_editor_window(KIND_EVENT_LIST); return Dispatch::HandledThenDefault;
    case 1112: new_editor_window(KIND_VELOCITY); return Dispatch::HandledThenDefault;
    case 1113: new_editor_window(KIND_AFTER_TOUCH); return Dispatch::HandledThenDefault;
    case 1114: new_editor_window(KIND_PITCH_BEND); return Dispatch::HandledThenDefault;
    case 1115: new_editor_window(KIND_CONTROLLERS); return Dispatch::HandledThenDefault;
    case 1116: open_faders(); return Dispatch::HandledThenDefault;
    case 1000: send_message(hwnd_mdi_client, WM_MDITILE); return Dispatch::Handled;
    case 1001: send_message(hwnd_mdi_client, WM_MDICASCADE); return Dispatch::Handled;
    case 1002: send_message(hwnd_mdi_client, WM_MDIICONARRANGE); return Dispatch::Handled;
    case 1003: close_all_windows(); return Dispatch::Handled;
    case 1004: tile_windows(); return Dispatch::Handled;
    case 1005: save_layout_command(frame); return Dispatch::Handled;
    case 1006: restore_layout_command(frame); return Dispatch::Handled;
    // Help
    case 900: open_help(frame, ""); return Dispatch::HandledThenDefault;
    case 901: open_help(frame, "keys"); return Dispatch::HandledThenDefault;
    case 902: open_help(frame, "using-help"); return Dispatch::HandledThenDefault;
    default: return Dispatch::Unknown;
  }
}

void init_menu(HMENU menu) {
  const bool running = is_running();
  std::vector<int> ids;
  collect_ids(menu, ids);
  const bool zoomable = can_zoom(active_child());
  // Undo names what it would take back.
  if (!running) {
    // While the transport runs, Undo is greyed and keeps its last text. The part after the tab is
    // the key shown beside the item.
    const std::string label = "Undo " + undo_menu_name() + "\tAlt+Bksp";
    // The item must exist and its text must differ; an unchanged label is skipped for the same
    // reason set_item_state() skips an unchanged state.
    if (get_menu_state(menu, CMD_UNDO, MF_BYCOMMAND) >= 0 && get_menu_string(menu, CMD_UNDO, MF_BYCOMMAND) != label)
      modify_menu(menu, CMD_UNDO, MF_BYCOMMAND | MF_STRING, CMD_UNDO, label);
  }
  for (const int id : ids) {
    // This gives the starting answer, which the tests below replace outright for the items that
    // have rules of their own.
    bool grey = greyed(id);
    if (id == 309 || id == 310) grey = !zoomable;
    // 402 is not in RUNNING_GREYED, so the transport has to be tested here, beside own_tempo_map.
    if (id == 402) grey = running || !own_tempo_map;
    set_item_state(menu, id, MF_GRAYED, grey);
  }
  const auto check = [&](int id, bool on) { set_item_state(menu, id, MF_CHECKED, on); };
  // Echo is read from the driver and not from seqinfo, where overdub and the record tempo are
  // kept, so the mark shows what the driver holds.
  check(603, driver().get_parameter(PARAM_ECHO) != 0);
  check(604, seqinfo.overdub != 0);
  check(607, seqinfo.record_tempo != 0);
  check(609, disable_playback);
  check(311, seqinfo.follow_track != 0);
  // toggle_tempo_dialog() also sets and clears this mark; here it is derived afresh from whether
  // the window exists.
  check(400, static_cast<bool>(tempo_dialog()));
}

}  // namespace orv

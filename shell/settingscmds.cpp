/*
 * Runs the menu commands that save and load setups, mute maps and screen layouts, and converts
 * between live windows and a layout's stored places. A command asks for a file, remembers the
 * chosen name for the next dialog, does the file work and, after a successful load, has the
 * affected views redrawn. Layouts hold screen coordinates: place_of takes them from the windows,
 * and place_frame and place_child fit them to the present screen before applying them.
 */
#include "shell/settingscmds.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "engine/port.h"
#include "engine/transport.h"
#include "files/configdir.h"
#include "files/dialogdirs.h"
#include "files/filedlg.h"
#include "platform/window/window.h"
#include "shell/registry.h"
#include "song/host.h"

namespace orv {
namespace {

using namespace win;

// Smallest side a restored window keeps, so that none is lost from sight.
constexpr int kMinimumSide = 32;

bool replace_refused(const std::string& name) {
  // Any answer but Yes counts as a refusal, including a box closed without a choice.
  return ask_question("Replace existing " + name, Buttons::YesNo) != orv::IDYES;
}

// A save dialog's choice: the name is kept for the next time; an existing
// file is replaced only when the user says so.
std::optional<FileChoice> choose_to_save(HWND frame, const char* pattern, const char* caption, std::string& name,
                                         std::string& dir) {
  auto choice = file_save_dialog(frame, pattern, caption, name, dir);
  if (!choice) return std::nullopt;
  // Kept before the question is asked, so a name the user then declines to replace is still
  // offered next time.
  name = choice->name;
  if (choice->exists && replace_refused(choice->name)) return std::nullopt;
  return choice;
}

bool is_empty_file(const std::string& path) {
  struct stat st;
  // A missing file, a failed stat, a directory or a file with content all give false, so the
  // caller's unlink cannot reach them.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// A minimised or maximised window stores its state alone; the rectangle keeps WindowPlace's
// initial values, and place_frame and place_child do not read it for those states.
WindowPlace place_of(HWND hwnd) {
  WindowPlace p;
  if (is_iconic(hwnd)) {
    p.state = WINDOW_MINIMIZED;
  } else if (is_zoomed(hwnd)) {
    p.state = WINDOW_MAXIMIZED;
  } else {
    const RECT r = get_window_rect(hwnd);
    // Layout coordinates are 16 bits wide. Clamping turns 40000 into 32767, where a plain cast
    // would wrap it to -25536.
    const auto word = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
    p.left = word(r.left);
    p.top = word(r.top);
    p.right = word(r.right);
    p.bottom = word(r.bottom);
  }
  return p;
}

// The rectangle moved and shrunk as far as it must to lie on the screen.
RECT on_screen(const RECT& p) {
  // Size is settled first, because the furthest allowed left and top depend on it. On a 1024 x 768
  // screen, (900, 700)-(1300, 900) keeps its 400 x 200 and moves to (624, 568)-(1024, 768). The
  // inner std::max calls keep each upper bound from falling below its lower one, which std::clamp
  // requires.
  const SIZE screen = screen_size();
  const int width = std::clamp(p.right - p.left, kMinimumSide, std::max(screen.cx, kMinimumSide));
  const int height = std::clamp(p.bottom - p.top, kMinimumSide, std::max(screen.cy, kMinimumSide));
  const int left = std::clamp<int>(p.left, 0, std::max(screen.cx - width, 0));
  const int top = std::clamp<int>(p.top, 0, std::max(screen.cy - height, 0));
  return {left, top, left + width, top + height};
}
RECT on_screen(const WindowPlace& p) { return on_screen(RECT{p.left, p.top, p.right, p.bottom}); }

void place_frame(HWND frame, const WindowPlace& p) {
  // Every state but normal maximises, so a frame saved while minimised comes back maximised.
  if (p.state != WINDOW_NORMAL) {
    show_window(frame, SW_SHOWMAXIMIZED);
    return;
  }
  // The rectangle describes a normal window, so the frame leaves its iconic or maximised state
  // before it is moved.
  if (is_iconic(frame) || is_zoomed(frame)) show_window(frame, SW_RESTORE);
  const RECT r = on_screen(p);
  move_window(frame, r.left, r.top, r.width(), r.height());
}

void place_child(HWND child, HWND client, const WindowPlace& p) {
  // Guards against a handle with no window behind it, such as a failed editor creation passed
  // straight in by restore_layout.
  if (!is_window(child)) return;
  switch (p.state) {
    case WINDOW_MINIMIZED: show_window(child, SW_MINIMIZE); return;
    case WINDOW_MAXIMIZED: show_window(child, SW_SHOWMAXIMIZED); return;
    case WINDOW_NORMAL: {
      // Hidden until the final show, so the restore and the one or two moves below are not seen as
      // separate jumps.
      show_window(child, SW_HIDE);
      if (is_iconic(child) || is_zoomed(child)) show_window(child, SW_RESTORE);
      const RECT r = on_screen(p);
      // The stored corner is in screen coordinates, while a child window is moved in those of its
      // parent's client area.
      const POINT top_left = screen_to_client(client, {r.left, r.top});
      move_window(child, top_left.x, top_left.y, r.width(), r.height());
      // A window whose least size is larger than the file's lands on the screen too.
      const RECT got = get_window_rect(child);
      // The window may have come out larger than asked. Only its corner is corrected here: the
      // size it took is kept, since asking for less would meet the same minimum again.
      if (const RECT fit = on_screen(got); fit.left != got.left || fit.top != got.top) {
        const POINT moved = screen_to_client(client, {fit.left, fit.top});
        move_window(child, moved.x, moved.y, got.width(), got.height());
      }
      show_window(child, SW_SHOWNORMAL);
      return;
    }
    default: return;
  }
}

}  // namespace

void save_setup_command(HWND frame) {
  const auto choice = file_save_dialog(frame, SETUP_PATTERN, "Write Configuration File", setup_name, setup_dir);
  if (!choice) return;
  setup_name = choice->name;
  // The setup goes to the program's directory, whatever directory the
  // dialog showed; an empty file it made elsewhere for the name goes again.
  const std::string target = config_path_to_write(choice->name);
  std::error_code ec;
  // Looked up after the dialog has closed, so a file the dialog itself created is already counted
  // as existing.
  const bool target_exists = std::filesystem::exists(target, ec);
  const bool chosen_is_target = target_exists && std::filesystem::equivalent(choice->path, target, ec);
  // Three conditions protect the user's files: the chosen file is not the setup about to be
  // written, it was not there before the dialog, and it is still empty.
  if (!chosen_is_target && !choice->exists && is_empty_file(choice->path)) ::unlink(choice->path.c_str());
  // When the dialog's file is the target, only choice->exists tells an older setup from the empty
  // file just made. Otherwise the target's own existence decides, even if the name was new in the
  // directory shown.
  const bool replaces = chosen_is_target ? choice->exists : target_exists;
  if (replaces && replace_refused(choice->name)) return;
  write_setup(choice->name);
}

void read_setup_command(HWND frame) {
  if (is_running()) return;
  const auto choice = file_open_dialog(frame, SETUP_PATTERN, "Open Configuration File", setup_dir);
  if (!choice) return;
  const std::string name = own_name(choice->name);
  setup_name = name;
  // The dialog found the file: a setup of that name that is not in the
  // program's directory is worth saying so.
  if (::access(config_path_to_read(name).c_str(), F_OK) != 0) {
    file_error_box(ENOENT, config_path_to_write(name));
    return;
  }
  // A setup that fails to load ends the command before any view is told to redraw.
  if (!read_setup(name)) return;
  refresh_all_views(-1);
  transport_views().redraw_transport();
}

void save_mute_map_command(HWND frame) {
  if (const auto choice = choose_to_save(frame, MUTE_MAP_PATTERN, "Save Mute Map", mute_name, mute_dir))
    save_mute_map(choice->path);
}

void load_mute_map_command(HWND frame) {
  if (is_running()) return;
  const auto choice = file_open_dialog(frame, MUTE_MAP_PATTERN, "Open Mute Map File", mute_dir);
  if (!choice) return;
  mute_name = own_name(choice->name);
  if (load_mute_map(choice->path)) post_message(hwnd_trksheet, WM_COMMAND, CMD_REDRAW, 0);
}

void save_layout_command(HWND frame) {
  if (const auto choice = choose_to_save(frame, LAYOUT_PATTERN, "Save Screen Layout", layout_name, layout_dir))
    save_layout(frame, choice->path);
}

void restore_layout_command(HWND frame) {
  const auto choice = file_open_dialog(frame, LAYOUT_PATTERN, "Open Screen Layout File", layout_dir);
  if (!choice) return;
  layout_name = own_name(choice->name);
  if (restore_layout(frame, hwnd_mdi_client, choice->path)) refresh_all_views(-1);
}

// The permanent windows are stored by position, so this order must match the one in
// restore_layout. Registry slots without a live window are skipped, and the rest follow in
// registry order.
LayoutImage current_layout(HWND frame) {
  LayoutImage layout;
  layout.main = place_of(frame);
  const std::array<HWND, 3> permanent{hwnd_trksheet, hwnd_songedit, hwnd_tempo};
  for (std::size_t i = 0; i < permanent.size(); ++i) layout.permanent[i] = place_of(permanent[i]);
  for (const WindowEntry& e : window_registry)
    if (is_window(e.window)) layout.editors.push_back({static_cast<std::uint16_t>(e.flags), place_of(e.window)});
  return layout;
}

bool save_layout(HWND frame, const std::string& path) { return save_layout_file(path, current_layout(frame)); }

bool restore_layout(HWND frame, HWND client, const std::string& path) {
  // Loaded before anything is touched, so an unreadable file leaves the present windows as they
  // are.
  const auto layout = load_layout_file(path);
  if (!layout) return false;
  place_frame(frame, layout->main);
  // Has to come before the editors are opened, or they would be closed along with the old ones. It
  // also minimises the permanent windows, which then take their own stored states.
  close_all_windows();
  const std::array<HWND, 3> permanent{hwnd_trksheet, hwnd_songedit, hwnd_tempo};
  for (std::size_t i = 0; i < permanent.size(); ++i) place_child(permanent[i], client, layout->permanent[i]);
  // The file holds the full flags; the mask leaves the kind that new_editor_window expects, for
  // example 0x304 becomes 4, the velocity editor.
  for (const EditorPlace& e : layout->editors) place_child(new_editor_window(e.kind & KIND_MASK), client, e.place);
  return true;
}

}  // namespace orv

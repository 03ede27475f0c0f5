/*
 * Runs the modal open and save dialogs for songs and for other files. Each public function fills a
 * FileDialog on its own stack, and run passes its address to the dialog box; the window procedure
 * keeps that address in the window data and works on the struct until the dialog ends. The four
 * procedures differ only in mode and in whether the format buttons count. A name confirmed by OK
 * or by a double click on a file goes through take_name, which changes the pattern, fills the
 * choice and ends the dialog, or beeps and leaves it open.
 */
#include "files/filedlg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include "files/dialogdirs.h"
#include "files/filemenu.h"
#include "files/loadfile.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace win;

constexpr int ID_FILES = 470;
constexpr int ID_DIRECTORIES = 471;
constexpr int ID_DIRECTORY_TEXT = 472;
constexpr int ID_SONG_FORMAT = 480;
constexpr int ID_MIDI_FORMAT = 481;
constexpr int ID_NAME = 490;
constexpr int kNameLimit = 80;

enum class Mode { Open, Save };

// One dialog is open at a time; its procedure finds this in the window data.
struct FileDialog {
  std::string pattern;
  std::string default_pattern;
  std::string caption;
  std::string initial_name;  // save dialogs
  std::string* start_dir = nullptr;
  std::string directory;     // the current directory, absolute, links resolved
  FileChoice choice;
};

// Valid only once WM_INITDIALOG has stored the pointer.
FileDialog& state(HWND dlg) { return *reinterpret_cast<FileDialog*>(get_window_data(dlg)); }

// Drops the pattern's first character, so "*.MID" gives ".MID". It uses the default pattern, so a
// wildcard the user typed does not change the extension that gets added.
std::string default_extension(const FileDialog& d) {
  return d.default_pattern.size() > 1 ? d.default_pattern.substr(1) : std::string();
}

// An absolute name ignores the current directory. "." and ".." are removed as text, without
// looking at links: "../x" in "/a/b" becomes "/a/x".
fs::path resolve(const FileDialog& d, const std::string& name) {
  fs::path p(name);
  if (p.is_relative()) p = fs::path(d.directory) / p;
  return p.lexically_normal();
}

// The parent's links resolved, the file's own name kept.
std::string full_path(const fs::path& path) {
  // If the parent cannot be resolved, the path is returned as it came.
  std::error_code ec;
  const fs::path parent = fs::canonical(path.parent_path(), ec);
  return ec ? path.string() : (parent / path.filename()).string();
}

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

void set_name(HWND dlg, const std::string& text) { set_dlg_item_text(dlg, ID_NAME, text); }

void list_files(HWND dlg, const FileDialog& d) {
  dlg_dir_list(dlg, d.directory, d.pattern, ID_FILES, 0, DDL_FILES);
}

// Makes `dir` the current directory and lists it; false, with nothing
// changed, when it is not a directory that can be read.
bool enter_directory(HWND dlg, FileDialog& d, const fs::path& dir) {
  std::error_code ec;
  const fs::path real = fs::canonical(dir, ec);
  if (ec || !fs::is_directory(real, ec)) return false;
  if (!dlg_dir_list(dlg, real.string(), "", ID_DIRECTORIES, ID_DIRECTORY_TEXT, DDL_DIRECTORIES))
    return false;
  d.directory = real.string();
  return true;
}

// A move the user asked for: the lists follow, the name field shows the
// default pattern and the caller keeps the directory.
bool move_to(HWND dlg, FileDialog& d, const fs::path& dir) {
  // On failure this returns before the file list, the name field or the caller's directory is
  // touched.
  if (!enter_directory(dlg, d, dir)) return false;
  list_files(dlg, d);
  set_name(dlg, d.default_pattern);
  *d.start_dir = d.directory;
  return true;
}

// A name with "*" or "?" in its file part becomes the pattern, in the
// directory it names (the current one when it names none).
bool take_wildcard(HWND dlg, FileDialog& d, const std::string& name) {
  const auto slash = name.rfind('/');
  const std::string dir_part = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::string file_part = slash == std::string::npos ? name : name.substr(slash + 1);
  if (file_part.empty() || dir_part.find_first_of("*?") != std::string::npos) return false;
  const std::string before = d.pattern;
  d.pattern = file_part;
  if (move_to(dlg, d, dir_part.empty() ? fs::path(d.directory) : resolve(d, dir_part))) return true;
  d.pattern = before;
  return false;
}

// Tries the name as typed, then with the default extension, then with that extension in lower
// case, as file names may be case-sensitive. With "*.MID", "tune" is looked up as "tune",
// "tune.MID" and "tune.mid"; the first regular file wins.
bool choose_to_open(FileDialog& d, const std::string& name) {
  std::string chosen = name;
  fs::path path = resolve(d, chosen);
  if (!is_file(path)) {
    std::string extension = default_extension(d);
    chosen = name + extension;
    path = resolve(d, chosen);
    if (!is_file(path)) {
      std::transform(extension.begin(), extension.end(), extension.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      chosen = name + extension;
      path = resolve(d, chosen);
      if (!is_file(path)) return false;
    }
  }
  // The first value is the name that matched, with any directory the user typed and any extension
  // added.
  d.choice = {chosen, full_path(path), true};
  return true;
}

// Whether the file existed, or nothing when it can neither be written nor
// created. A file that exists is opened without truncation, and without
// waiting (a FIFO with no reader is refused, not waited for).
std::optional<bool> writable_or_created(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    // Opening for writing tests the permission and leaves the content alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return true;
  }
  // Only a missing file goes on to be created; another error, such as a directory that may not be
  // searched, refuses the name.
  if (errno != ENOENT) return std::nullopt;
  // O_EXCL makes this fail if the file has appeared since the stat, so a false result means that
  // this call created the file. It stays on disk, empty, for the caller to fill.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return false;
}

bool choose_to_save(FileDialog& d, const std::string& name) {
  fs::path path = resolve(d, name);
  std::string file = path.filename().string();
  std::error_code ec;
  // The directory must already exist. A name such as "sub/" has no file part and is refused.
  if (file.empty() || file == "." || file == ".." || !fs::is_directory(path.parent_path(), ec))
    return false;
  // A dot anywhere in the name keeps it as typed: "tune" becomes "tune.MID" under "*.MID", but
  // "tune.v2" stays.
  if (file.find('.') == std::string::npos) {
    file += default_extension(d);
    path.replace_filename(file);
  }
  // Measured after the extension is added, since that can push the name over the limit.
  if (file.size() > NAME_MAX) return false;
  const auto existed = writable_or_created(path);
  if (!existed) return false;
  // Unlike when opening, the first value is the bare file name without a directory.
  d.choice = {file, full_path(path), *existed};
  return true;
}

void take_name(HWND dlg, Mode mode) {
  FileDialog& d = state(dlg);
  const std::string name = get_dlg_item_text(dlg, ID_NAME);
  if (name.empty()) return;  // Enter while OK is disabled
  // Tested before the mode, so a save dialog also treats "*" and "?" as a pattern and does not
  // create a file with such a name.
  if (name.find_first_of("*?") != std::string::npos) {
    if (!take_wildcard(dlg, d, name)) message_beep();
  } else if (mode == Mode::Open ? choose_to_open(d, name) : choose_to_save(d, name)) {
    end_dialog(dlg, 1);
  } else {
    message_beep();
  }
}

void set_format(HWND dlg, FileDialog& d, int button) {
  check_radio_button(dlg, ID_SONG_FORMAT, ID_MIDI_FORMAT, button);
  // Both patterns change together, so the list and the extension added later follow the chosen
  // format. A wildcard typed earlier is dropped, and the name field is overwritten below.
  d.pattern = d.default_pattern = button == ID_MIDI_FORMAT ? MIDI_PATTERN : SONG_PATTERN;
  list_files(dlg, d);
  set_name(dlg, d.pattern);
}

void open_dialog(HWND dlg, FileDialog& d, Mode mode, bool song) {
  // An empty caption leaves the title of the template.
  if (!d.caption.empty()) set_window_text(dlg, d.caption);
  if (song)
    check_radio_button(dlg, ID_SONG_FORMAT, ID_MIDI_FORMAT,
                       d.pattern == MIDI_PATTERN ? ID_MIDI_FORMAT : ID_SONG_FORMAT);
  send_dlg_item_message(dlg, ID_NAME, EM_LIMITTEXT, kNameLimit);
  std::error_code ec;
  // Uses enter_directory rather than move_to, so the caller's directory is not overwritten before
  // the user moves. If it is empty or cannot be read, the working directory is tried, then "/".
  if (d.start_dir->empty() || !enter_directory(dlg, d, *d.start_dir)) {
    const fs::path here = fs::current_path(ec);
    if (ec || !enter_directory(dlg, d, here)) enter_directory(dlg, d, "/");
  }
  list_files(dlg, d);
  set_name(dlg, mode == Mode::Open ? d.pattern : d.initial_name);
  // Sets OK for the starting text; a save dialog without an initial name begins with it disabled.
  // EN_CHANGE keeps it up to date afterwards.
  enable_window(get_dlg_item(dlg, IDOK), !get_dlg_item_text(dlg, ID_NAME).empty());
}

LRESULT file_dialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp, Mode mode, bool song) {
  if (msg == WM_INITDIALOG) {
    // Must come first: open_dialog and later commands reach the dialog's data through this
    // pointer.
    set_window_data(dlg, lp);
    open_dialog(dlg, state(dlg), mode, song);
    return 1;
  }
  if (msg != WM_COMMAND) return 0;
  FileDialog& d = state(dlg);
  const int id = loword(wp);
  const int code = hiword(wp);
  switch (id) {
    case ID_NAME:
      if (code == EN_CHANGE)
        enable_window(get_dlg_item(dlg, IDOK), !get_dlg_item_text(dlg, ID_NAME).empty());
      return 1;
    case ID_FILES:
      if (code == LBN_SELCHANGE) {
        if (const std::string entry = dlg_dir_select(dlg, ID_FILES); !entry.empty()) set_name(dlg, entry);
      } else if (code == LBN_DBLCLK) {
        // Acts on the text of the name field, not on the list entry itself.
        take_name(dlg, mode);
      }
      return 1;
    case ID_DIRECTORIES: {
      const std::string entry = dlg_dir_select(dlg, ID_DIRECTORIES);
      if (entry.empty()) return 1;
      // A single click only proposes the directory, as a name ending in the default pattern;
      // confirming that goes through take_wildcard. A double click moves at once.
      if (code == LBN_SELCHANGE) set_name(dlg, entry + d.default_pattern);
      else if (code == LBN_DBLCLK && !move_to(dlg, d, fs::path(d.directory) / entry)) message_beep();
      return 1;
    }
    case ID_SONG_FORMAT:
    case ID_MIDI_FORMAT:
      // The format buttons have an effect only in the song dialogs.
      if (song && code == BN_CLICKED) set_format(dlg, d, id);
      return 1;
    case IDOK: take_name(dlg, mode); return 1;
    case IDCANCEL: end_dialog(dlg, 0); return 1;
    default: return 0;
  }
}

LRESULT SONGOPENDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  return file_dialog(dlg, msg, wp, lp, Mode::Open, true);
}
LRESULT SONGSAVEDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  return file_dialog(dlg, msg, wp, lp, Mode::Save, true);
}
LRESULT FILEOPENDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  return file_dialog(dlg, msg, wp, lp, Mode::Open, false);
}
LRESULT FILESAVEDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  return file_dialog(dlg, msg, wp, lp, Mode::Save, false);
}

std::optional<FileChoice> run(const char* template_name, DLGPROC proc, HWND owner, FileDialog& d) {
  // Kept apart from the pattern, which a typed wildcard may replace while the dialog is open.
  d.default_pattern = d.pattern;
  // Only take_name ends the dialog with 1, after the choice is filled; Cancel ends it with 0 and
  // yields nothing. The caller's struct outlives the dialog because this call returns only when it
  // has closed.
  if (dialog_box(template_name, owner, proc, reinterpret_cast<LPARAM>(&d)) != 1) return std::nullopt;
  return d.choice;
}

}  // namespace

std::optional<FileChoice> song_open_dialog(HWND owner) {
  FileDialog d;
  d.pattern = SONG_PATTERN;
  // Points at the shared variable, so a move in the dialog is remembered even if the user then
  // cancels.
  d.start_dir = &song_dir;
  return run("SongOpen", SONGOPENDLGPROC, owner, d);
}

std::optional<FileChoice> song_save_dialog(HWND owner, const std::string& current_name) {
  FileDialog d;
  // The current name decides the starting pattern, and open_dialog sets the format button from it.
  d.pattern = save_pattern_for(current_name);
  d.caption = SAVE_CAPTION;
  d.initial_name = current_name;
  d.start_dir = &song_dir;
  return run("SongOpen", SONGSAVEDLGPROC, owner, d);
}

std::optional<FileChoice> file_open_dialog(HWND owner, const std::string& pattern,
                                           const std::string& caption, std::string& start_dir) {
  FileDialog d;
  d.pattern = pattern;
  d.caption = caption;
  // The caller's string is written during the dialog, at each move of the user.
  d.start_dir = &start_dir;
  return run("FileOpen", FILEOPENDLGPROC, owner, d);
}

std::optional<FileChoice> file_save_dialog(HWND owner, const std::string& pattern,
                                           const std::string& caption,
                                           const std::string& initial_name, std::string& start_dir) {
  FileDialog d;
  d.pattern = pattern;
  d.caption = caption;
  d.initial_name = initial_name;
  d.start_dir = &start_dir;
  return run("FileOpen", FILESAVEDLGPROC, owner, d);
}

// Without a fixed owner, the window active at the time of the call is used.
HWND DialogFileHost::owner() const { return owner_ ? owner_ : get_active_window(); }

std::optional<FileChoice> DialogFileHost::song_open_dialog(const std::string&) {
  return orv::song_open_dialog(owner());
}

// The File commands pass the song's name as it is displayed, upper-cased;
// the name field offers the file's own name, so that saving again under the
// offered name reaches the same file.
std::optional<FileChoice> DialogFileHost::song_save_dialog(const std::string&, const std::string&,
                                                           const std::string& name) {
  const std::string own_name = fs::path(current_song_path).filename().string();
  // A song without a path yet has no file name, so the name passed in is offered instead.
  return orv::song_save_dialog(owner(), own_name.empty() ? name : own_name);
}

}  // namespace orv

/*
 * Builds the message boxes, the editor window titles and the nested wait cursor. BoxReporter::show
 * picks a function by the kind of report, and each of these ends in box(), whose result is the
 * button pressed. A file error goes from errno to a table code and from there to a text, with the
 * system's own wording as the fallback. The wait cursor keeps its depth, the captured window and
 * the earlier cursor in variables shared by begin and end, so the calls must come in pairs.
 */
#include "shell/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "files/filemenu.h"
#include "platform/window/dialog.h"
#include "platform/window/resource.h"
#include "platform/window/window.h"

namespace orv {
namespace {

constexpr const char* kTitle = "Orvanta";
constexpr const char* kInternalTitle = "Orvanta Internal Error";
constexpr const char* kFileErrorTitle = "File Error";
// For file errors, internal errors and assertions: a system modal box with OK as its one button,
// so there is no choice to act on.
constexpr win::UINT kAlarm = win::MB_OK | win::MB_SYSTEMMODAL | win::MB_ICONEXCLAMATION;

// Texts of the file error codes 0..35; the codes without a text are empty.
constexpr const char* kFileErrors[] = {
    "Error 0",
    "Invalid function number",
    "No such file or directory",
    "Path not found",
    "Too many open files",
    "Permission denied",
    "Bad file number",
    "Memory arena trashed",
    "Not enough memory",
    "Invalid memory block address",
    "Invalid environment",
    "Invalid format",
    "Invalid access code",
    "Invalid data",
    "",
    "No such device",
    "Attempted to remove current directory",
    "Not same device",
    "No more files",
    "Invalid argument",
    "Arg list too big",
    "Exec format error",
    "Cross-device link",
    "", "", "", "", "", "", "", "", "", "",
    "Math argument",
    "Result too large",
    "File already exists",
};
// file_error_text indexes the table by code without a range test. The highest code in kErrnoCodes
// is 35, so 36 entries are needed, and an entry dropped or added in the middle would shift the
// texts after it.
static_assert(std::size(kFileErrors) == 36);

// errno to the table's codes. A name component that is not a directory, a
// name too long or a loop of links all mean the path cannot be followed;
// a read-only file system, a busy program file and a directory opened as a
// file all refuse the access.
struct ErrnoCode {
  int os_error;
  int code;
};
// Searched from the front, and the first match wins. No entry maps to 14 or 23..32, whose texts
// are empty; a new entry should keep to that, or its box would show no reason.
constexpr ErrnoCode kErrnoCodes[] = {
    {0, 0},       {ENOSYS, 1},  {ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},
    {EMFILE, 4},  {ENFILE, 4},  {EACCES, 5},  {EPERM, 5},   {EROFS, 5},        {ETXTBSY, 5},
    {EISDIR, 5},  {EBADF, 6},   {ENOMEM, 8},  {ENODEV, 15}, {ENXIO, 15},       {EINVAL, 19},
    {E2BIG, 20},  {ENOEXEC, 21}, {EXDEV, 22}, {EDOM, 33},   {ERANGE, 34},      {EEXIST, 35},
};

// Looked up anew for each box, so a message raised while a dialog is active belongs to that dialog
// rather than to the frame.
win::HWND owner() { return win::get_active_window(); }

int box(win::HWND owner_window, const std::string& text, const std::string& title, win::UINT style) {
  return win::message_box(owner_window, text, title, style);
}

// The result is cut to 255 characters. The arguments go straight to snprintf, so strings have to
// be passed as c_str().
std::string format(const char* fmt, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, fmt, args...);
  return buffer;
}

// Number of begins not yet ended. The two handles below hold meaning only while it is above 0.
int wait_depth = 0;
win::HCURSOR cursor_before;
win::HWND captured;

}  // namespace

std::string message_text(int id) { return win::load_string(id); }

int show_message(int id) { return box(owner(), message_text(id), kTitle, win::MB_OK); }

int show_warning(win::HWND owner_window, int id) {
  return box(owner_window, message_text(id), "", win::MB_OKCANCEL);
}

int show_out_of_memory() { return box(owner(), "Out of Memory", kTitle, win::MB_OK); }

int show_internal_error(const std::string& module, int line) {
  return box(owner(), format("FILE: %s, LINE: %d", module.c_str(), line), kInternalTitle, kAlarm);
}

int show_assertion(const std::string& expression, const std::string& module, int line) {
  return box(owner(), format("Exp: %s FILE: %s, LINE: %d", expression.c_str(), module.c_str(), line),
             kInternalTitle, kAlarm);
}

// The path is joined as a string and not through format(), so a long one is shown whole.
int show_file_error(int os_error, const std::string& path) {
  return box(owner(), file_error_text(os_error) + ": " + path, kFileErrorTitle, kAlarm);
}

int ask_save_changes(win::HWND owner_window, const std::string& name) {
  const std::string text = "Save current changes: " + (name.empty() ? std::string("(untitled)") : name);
  const int answer = box(owner_window, text, kTitle, win::MB_YESNOCANCEL | win::MB_ICONQUESTION);
  // The save runs here, before the caller sees the answer, so a returned Yes means the song has
  // already been saved.
  if (answer == win::IDYES && !file_save()) return win::IDCANCEL;
  return answer;
}

int confirm(win::HWND owner_window) {
  return box(owner_window, "Are You Sure?", "Warning", win::MB_YESNO | win::MB_ICONQUESTION);
}

int file_error_code(int os_error) {
  for (const ErrnoCode& e : kErrnoCodes)
    if (e.os_error == os_error) return e.code;
  // Not 0, which is a code of its own ("Error 0").
  return -1;
}

std::string file_error_text(int os_error) {
  const int code = file_error_code(os_error);
  // ENOTDIR, for example, gives code 3 and "Path not found"; EIO has no entry, gives -1 and gets
  // the system's text.
  return code >= 0 ? kFileErrors[code] : std::strerror(os_error);
}

std::string editor_title(const std::string& base, int track, const std::string& track_name,
                         bool iconic) {
  if (iconic) return format("%s:%d", base.c_str(), track);
  // "%-2d" pads to two places, so tracks 5 and 12 give "Trk 5  : name" and "Trk 12 : name" with
  // the names aligned. Without a name the padding stays at the end.
  const std::string trk = track_name.empty() ? format("Trk %-2d", track)
                                             : format("Trk %-2d : %s", track, track_name.c_str());
  return base + " : " + trk;
}

std::string editor_title(const std::string& base, int track, int channel,
                         const std::string& track_name, bool iconic) {
  // The channel is left out here, so the iconic windows of two channels of one track bear the same
  // title when their base is the same.
  if (iconic) return format("%s:%d", base.c_str(), track);
  const std::string trk = track_name.empty()
                              ? format("Trk %-2d Ch %-2d", track, channel)
                              : format("Trk %-2d Ch %-2d : %s", track, channel, track_name.c_str());
  return base + " : " + trk;
}

void begin_wait_cursor() {
  // The test sees the depth before the increment: the outermost begin finds 0 and goes on, a
  // nested one is only counted. Otherwise a nested begin would save the hourglass as the cursor to
  // restore.
  if (wait_depth++ > 0) return;
  captured = win::get_active_window();
  // Without an active window there is nothing to capture, and only the cursor changes.
  if (captured) win::set_capture(captured);
  cursor_before = win::set_cursor(win::load_cursor(win::IDC_WAIT));
}

void end_wait_cursor() {
  // At depth 0 this returns before the decrement, so a stray end cannot make the count negative.
  // From 2 it drops to 1 and returns; from 1 it reaches 0 and restores.
  if (wait_depth == 0 || --wait_depth > 0) return;
  // Another window may have taken the capture since the begin; it is then left alone.
  if (captured && win::get_capture() == captured) win::release_capture();
  captured = {};
  win::set_cursor(cursor_before);
}

int wait_cursor_depth() { return wait_depth; }

int BoxReporter::show(const Report& report) {
  switch (report.kind) {
    case ReportKind::Message: return show_message(report.id);
    case ReportKind::Warning: return show_warning(owner(), report.id);
    case ReportKind::OutOfMemory: return show_out_of_memory();
    case ReportKind::InternalError: return show_internal_error(report.module, report.line);
    case ReportKind::Assertion: return show_assertion(report.expression, report.module, report.line);
    case ReportKind::FileError: return show_file_error(report.error, report.path);
    case ReportKind::Notice: return box(owner(), report.text, kTitle, win::MB_OK);
    case ReportKind::Question:
      return box(owner(), report.text, kTitle,
                 (report.buttons == Buttons::YesNoCancel ? win::MB_YESNOCANCEL : win::MB_YESNO) |
                     win::MB_ICONQUESTION);
  }
  // Reached only by a kind outside the cases above, which counts as cancelled.
  return win::IDCANCEL;
}

}  // namespace orv

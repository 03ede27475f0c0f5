// Messages and error reports, the window titles and the wait cursor.
//
// Every message the user sees is a message box owned by the active window.
// Most texts are in the string table and are shown by number; a few are
// fixed. Internal consistency failures name the source module and a fixed
// line number, and the program carries on: the operation that found the
// fault returns its failure value once the box is closed. Nothing is logged
// anywhere else.
//
// A failed open is reported with the file error text table, which has codes
// of its own (2 no such file, 3 path not found, 5 access denied, ...). The
// operating system's errno is mapped onto those codes; an errno with no
// counterpart in the table is described by the system's own text instead
// of an empty one.
//
// BoxReporter shows the song model's reports (song/host.h) through these
// boxes; the shell installs it at start-up.
#pragma once

#include <string>

#include "platform/window/defs.h"
#include "song/host.h"

namespace orv {

// The string by number, whole (no entry is cut to a fixed buffer, so the
// longer ones read to their end); empty when there is none.
std::string message_text(int id);
// A message as its box shows it: the string, then, for a message about a
// file, a line with the file's path (and the track), and the reason:
// "Problem writing to file. Disk may be full.\n/songs/A.SNG: No space left
// on device".
std::string message_text(const Report& report);

// Each returns the button pressed (win::IDOK, win::IDCANCEL, ...).
int show_message(int id);                        // OK, titled "Orvanta"
int show_warning(win::HWND owner, int id);       // OK/Cancel, no title (used for 46)
int show_out_of_memory();
int show_internal_error(const std::string& module, int line);
int show_assertion(const std::string& expression, const std::string& module, int line);
int show_file_error(int os_error, const std::string& path);

// "Save current changes: NAME" (or "(untitled)"), Yes/No/Cancel. Yes runs
// the Save command; when that fails the answer is Cancel, so the caller
// keeps the song.
int ask_save_changes(win::HWND owner, const std::string& name);
// "Are You Sure?", Yes/No.
int confirm(win::HWND owner);

// The file error table's code for an errno, -1 when the table has none.
int file_error_code(int os_error);
// The text shown for a failed open: the table's, or the system's own.
std::string file_error_text(int os_error);

// Titles of the editor windows for track `track` (1-based). An iconic
// window shows "BASE:track"; an open one "BASE : Trk 5  : name", without
// " : name" when the track has none. The channel variant (1..16) is for
// the editors of one channel's controllers. The frame's title is
// frame_title() of files/loadfile.h.
std::string editor_title(const std::string& base, int track, const std::string& track_name,
                         bool iconic);
std::string editor_title(const std::string& base, int track, int channel,
                         const std::string& track_name, bool iconic);

// The wait cursor nests: the first begin captures the mouse to the active
// window and shows the hourglass; the matching last end releases the
// capture and restores the cursor that was showing. An end without a begin
// does nothing.
void begin_wait_cursor();
void end_wait_cursor();
int wait_cursor_depth();

class BoxReporter : public Reporter {
 public:
  int show(const Report& report) override;
  void begin_wait() override { begin_wait_cursor(); }
  void end_wait() override { end_wait_cursor(); }
};

}  // namespace orv

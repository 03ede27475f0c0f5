// The program's file dialogs: open and save for songs and MIDI files
// ("SongOpen"), and the generic open and save dialogs ("FileOpen") for the
// other kinds of file.
//
// Each dialog shows a name field, the files of its current directory that
// match its pattern, and the subdirectories ("../" first) to move through.
// A name typed with "*" or "?" becomes the pattern and may name a directory
// to move to; the name field then shows the default pattern again. The
// default extension is the default pattern without its first character
// (".SNG" for "*.SNG"); the song dialogs' Format buttons switch the pattern
// and the default pattern between "*.SNG" and "*.MID".
//
// The current directory starts as the caller's start directory and is
// written back to it whenever the user moves (a double click on a
// directory, or OK on a wildcard); choosing a file leaves it alone. Names
// are resolved against the current directory, so a typed name may carry a
// relative or absolute directory of its own.
//
// Open: a name that does not name an existing file is tried again with the
// default extension appended (in its own case, then in lower case); if that
// fails too the dialog beeps and stays open. The chosen name is the text as
// typed, plus the extension when one was appended.
// Save: a file part without "." gets the default extension. An existing
// file that can be opened for writing is reported as existed; otherwise the
// dialog creates it empty at once, before the caller writes anything. A name
// that cannot be resolved or created beeps and keeps the dialog open. The
// chosen name is the file's own name, without its directory.
//
// The full path of the choice is absolute, with the directory's links
// resolved and the file's own name kept.
#pragma once

#include <optional>
#include <string>

#include "files/filehost.h"
#include "platform/window/defs.h"

namespace orv {

// Pattern "*.SNG", start directory song_dir (files/dialogdirs.h).
std::optional<FileChoice> song_open_dialog(win::HWND owner);
// Pattern "*.MID" when the song's current name is a MIDI file's, else
// "*.SNG"; the name field starts with that name.
std::optional<FileChoice> song_save_dialog(win::HWND owner, const std::string& current_name);
// An empty caption keeps the template's own.
std::optional<FileChoice> file_open_dialog(win::HWND owner, const std::string& pattern,
                                           const std::string& caption, std::string& start_dir);
std::optional<FileChoice> file_save_dialog(win::HWND owner, const std::string& pattern,
                                           const std::string& caption,
                                           const std::string& initial_name, std::string& start_dir);

// The File commands' dialogs run as these dialogs, owned by `owner` (or by
// the active window when none is set). The song dialogs choose the pattern
// and caption from the song's name themselves, as the File commands do; the
// save dialog offers the song file's own name, in the case it has on disk.
class DialogFileHost : public FileHost {
 public:
  void set_owner(win::HWND owner) { owner_ = owner; }

  std::optional<FileChoice> song_open_dialog(const std::string& pattern) override;
  std::optional<FileChoice> song_save_dialog(const std::string& pattern, const std::string& caption,
                                             const std::string& name) override;

 private:
  win::HWND owner() const;
  win::HWND owner_;
};

}  // namespace orv

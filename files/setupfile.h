// Setup files, screen layout files and mute map files: small binary files
// that keep settings apart from songs (little-endian, nothing padded).
//
// Setup file (".CFG", 467 bytes), always in the program's directory
// (files/configdir.h):
//   0    u16 version 100
//   2    SEQINFO, the default song settings (seqdefault)
//   166  song_dir    96 bytes, NUL-terminated
//   262  layout_dir  96 bytes, NUL-terminated
//   358  mute_dir    96 bytes, NUL-terminated
//   454  instrument database name, 13 bytes, NUL-terminated
// setup_dir is not kept. A directory of more than 95 bytes is written empty
// (a cut one would name another directory). "orvanta.cfg" is read at every
// start; a missing one is no fault.
//
// Layout file (".LAY"), 16-bit words:
//   main window: state (0 normal, 1 minimized, 2 maximized), then when 0 its
//   rectangle left, top, right, bottom in screen coordinates;
//   the track sheet, the song editor, the tempo map: state, and when 0 the
//   rectangle;
//   the number of editor windows, at most the registry's 50; then each in
//   registry order: its kind word (low byte the kind 1..7, high byte flags),
//   state, and when 0 the rectangle.
//
// Mute map file (".MUT"): the trkstatus word of tracks 1 to 64, 1 Play or
// 2 Mute (128 bytes). A shorter file sets the tracks it holds.
//
// Every reader checks the whole file before anything changes; what it
// refuses it refuses whole.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file/cursor.h"
#include "files/filereport.h"
#include "files/loadfile.h"
#include "song/seq.h"

namespace orv {

inline constexpr std::uint16_t SETUP_FILE_VERSION = 100;
inline constexpr const char* STARTUP_SETUP = "orvanta.cfg";
inline constexpr std::size_t DIRECTORY_FIELD = 96;  // 95 characters and the NUL
inline constexpr int MSG_SETUP_WRONG_VERSION = 12;

struct SETUPFILE {
  le_u16 version;
  SEQINFO seqdefault;
  char song_dir[DIRECTORY_FIELD];
  char layout_dir[DIRECTORY_FIELD];
  char mute_dir[DIRECTORY_FIELD];
  char instrument_db[INSTRUMENT_DB_FIELD];
};
static_assert(sizeof(SETUPFILE) == 467 && alignof(SETUPFILE) == 1);
static_assert(offsetof(SETUPFILE, song_dir) == 166 && offsetof(SETUPFILE, layout_dir) == 262 &&
              offsetof(SETUPFILE, mute_dir) == 358 && offsetof(SETUPFILE, instrument_db) == 454);

// The setup of the program as it stands: seqdefault, the directories and
// the song's instrument database name.
SETUPFILE current_setup();
// Checks a setup file: its version first ("Setup file is wrong version.
// Save new Setup."), then that it is whole and every text ends inside its
// field ("Problem reading file.").
std::optional<FileRefusal> read_setup_image(ReadCursor& in, SETUPFILE& setup);

// Save Setup: the current song's settings become the defaults, and the
// setup goes to the program's directory under the name's own part. Shows
// its own messages; true when written.
bool write_setup(const std::string& name);
// Read Setup, and "orvanta.cfg" at start: a missing file is silent.
// Takes seqdefault, the directories, the database name (as the song's and
// as the one a song reset restores, without any directory) and reads the
// database again; the song's settings become the defaults, with punch off,
// pushed to the driver and to the start of the conductor, as a song reset
// does. song_changed is set when that changed them, never cleared. Shows
// its own messages; true when read.
bool read_setup(const std::string& name, FileRefusal* why = nullptr);

enum WindowState : std::int16_t { WINDOW_NORMAL = 0, WINDOW_MINIMIZED = 1, WINDOW_MAXIMIZED = 2 };

// A window's state and, for WINDOW_NORMAL, its rectangle.
struct WindowPlace {
  std::int16_t state = WINDOW_NORMAL;
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
};

struct EditorPlace {
  std::uint16_t kind = 0;  // as stored: the kind in the low byte
  WindowPlace place;
};

inline constexpr int LAYOUT_MAX_EDITORS = 50;

struct LayoutImage {
  WindowPlace main;  // any state but normal restores it maximized
  std::array<WindowPlace, 3> permanent;  // track sheet, song editor, tempo map
  std::vector<EditorPlace> editors;
};

std::optional<FileRefusal> read_layout(ReadCursor& in, LayoutImage& layout);
bool write_layout(ByteSink& out, const LayoutImage& layout);
// The layout file at `path` with the messages: the file error box, or
// "Problem reading file." for a file that ends early or lists more editor
// windows than the registry holds.
std::optional<LayoutImage> load_layout_file(const std::string& path, FileRefusal* why = nullptr);
bool save_layout_file(const std::string& path, const LayoutImage& layout);

inline constexpr std::size_t MUTE_MAP_WORDS = MAXTRACKS;

// The statuses of the tracks the file holds, from track 1; a word other
// than Play or Mute refuses the file. A trailing odd byte and anything past
// 64 words are not read.
std::optional<FileRefusal> read_mute_map(ReadCursor& in, std::vector<std::uint16_t>& statuses);
bool save_mute_map(const std::string& path);
// Sets the tracks the file holds and marks the song changed; the caller
// redraws the track sheet. Shows its own messages; true when loaded.
bool load_mute_map(const std::string& path, FileRefusal* why = nullptr);

}  // namespace orv

#include "files/filemenu.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "files/loadfile.h"
#include "files/midifile.h"
#include "files/recovery.h"
#include "song/comments.h"
#include "song/host.h"
#include "song/seq.h"

namespace orv {
namespace {

// Writes the song, or the MIDI file, at `path`; song_changed follows, and
// a saved song needs its recovery copy no longer.
bool write_file(const std::string& path) {
  const bool saved = is_midi_file_name(path) ? file_host().export_midi_file(path) != 0
                                             : save_song_file(path);
  song_changed = !saved;
  if (saved) recovery_writer().remove_copy();
  return saved;
}

// Whether the start-up open imports the file at `path` as a MIDI file.
bool starts_as_midi_file(const std::string& path) {
  char start[4] = {};
  std::ifstream file(path, std::ios::binary);
  file.read(start, sizeof start);
  const std::string_view head(start, static_cast<std::size_t>(file.gcount()));
  if (head == "MThd") return true;
  if (head.starts_with("WC")) return false;
  return is_midi_file_name(path);
}

}  // namespace

// A MIDI file opened as the song: a merge adds to the song in hand, which
// keeps its own file, so that a Save never writes it over the MIDI file it
// took events from; a file read only in part leaves a new untitled song.
bool open_midi_file(const SongFileName& file) {
  const bool merge = midi_import_options.merge;
  switch (file_host().import_midi_file(file.path)) {
    case MidiImport::Untouched: return false;
    case MidiImport::NotLoaded:
      song_was_replaced(merge ? std::nullopt : std::optional(SongFileName{}), merge || song_changed);
      return false;
    case MidiImport::Loaded:
      if (merge) song_was_replaced(std::nullopt, true);
      else song_was_replaced(file, false);
      return true;
  }
  return false;
}

std::string display_name(const std::string& name) {
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

// Only the file's own name counts: a directory called "x.midi" does not
// make its songs MIDI files.
bool is_midi_file_name(const std::string& name) {
  const auto slash = name.rfind('/');
  return display_name(slash == std::string::npos ? name : name.substr(slash + 1)).find(".MID") !=
         std::string::npos;
}

// A failed or abandoned save abandons the command too, so that no answer
// of Yes ever loses the changes it meant to keep.
bool ask_to_save() {
  if (!song_changed) return true;
  const int answer = ask_question("Save current changes?", Buttons::YesNoCancel);
  if (answer == IDNO) return true;
  if (answer == IDYES) return file_save();
  return false;
}

// A song that takes on a file is another song: the copy of the one it
// replaced goes (a merge keeps the song, and its copy).
void song_was_replaced(const std::optional<SongFileName>& file, bool changed) {
  file_host().song_replaced();
  if (file) {
    recovery_writer().remove_copy();
    set_song_file(file->path, file->name);
  }
  song_changed = changed;
}

void file_new() {
  if (!ask_to_save()) return;
  song_reset();
  comments_clear();
  song_was_replaced(SongFileName{}, false);
}

bool file_open() {
  if (!ask_to_save()) return false;
  const auto choice = file_host().song_open_dialog(SONG_PATTERN);
  return choice && open_chosen_song(*choice);
}

bool open_chosen_song(const FileChoice& choice) {
  const SongFileName chosen{choice.path, display_name(choice.name)};
  if (is_midi_file_name(choice.name)) return open_midi_file(chosen);
  if (!load_song_file(choice.path)) return false;
  song_was_replaced(chosen, false);
  read_song_comments();
  return true;
}

bool file_save() {
  if (current_song_path.empty()) return file_save_as();
  return write_file(current_song_path);
}

bool file_save_as() {
  const std::string name = display_name(current_song_name);
  const auto choice = file_host().song_save_dialog(save_pattern_for(name), SAVE_CAPTION, name);
  return choice && save_as_chosen(*choice);
}

bool save_as_chosen(const FileChoice& choice) {
  const std::string name = display_name(choice.name);
  if (choice.exists && ask_question("Replace existing " + name, Buttons::YesNo) != IDYES) return false;
  const bool saved = write_file(choice.path);
  set_song_file(choice.path, name);
  return saved;
}

bool open_startup_file(const std::string& argument) {
  if (argument.empty()) return false;
  std::error_code error;
  if (!std::filesystem::is_regular_file(argument, error)) return false;
  const std::string path = std::filesystem::canonical(argument, error).string();
  if (error) return false;
  if (starts_as_midi_file(path)) return open_midi_file(SongFileName{path, argument});
  if (!load_song_file(path)) return false;
  song_was_replaced(SongFileName{path, argument}, false);
  read_song_comments();
  return true;
}

}  // namespace orv

#include "files/filemenu.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "files/loadfile.h"
#include "song/comments.h"
#include "song/host.h"
#include "song/seq.h"

namespace orv {
namespace {

// Writes the song, or the MIDI file, at `path`; song_changed follows.
bool write_file(const std::string& path) {
  const bool saved = is_midi_file_name(path) ? file_host().export_midi_file(path) != 0
                                             : save_song_file(path);
  song_changed = !saved;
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

void file_new() {
  if (!ask_to_save()) return;
  song_reset();
  comments_clear();
  song_changed = false;
  file_host().song_renewed();
  make_untitled();
}

bool file_open() {
  if (!ask_to_save()) return false;
  const auto choice = file_host().song_open_dialog(SONG_PATTERN);
  return choice && open_chosen_song(*choice);
}

bool open_chosen_song(const FileChoice& choice) {
  if (is_midi_file_name(choice.name)) return file_host().import_midi_file(choice.path) != 0;
  if (!load_song_file(choice.path)) return false;
  file_host().song_replaced();
  set_song_file(choice.path, display_name(choice.name));
  song_changed = false;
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
  if (starts_as_midi_file(path)) return file_host().import_midi_file(path) != 0;
  if (!load_song_file(path)) return false;
  set_song_file(path, argument);
  file_host().redraw_transport();
  read_song_comments();
  return true;
}

}  // namespace orv

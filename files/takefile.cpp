/*
 * Saves recorded tracks as a MIDI file under a name not yet in use. The MIDI bytes are made once,
 * then each candidate place is tried in order until a save succeeds. Every failed try overwrites
 * the outcome and path kept so far, so the user hears only about the last one.
 */
#include "files/takefile.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <variant>
#include <vector>

#include "files/midifile.h"
#include "files/safesave.h"
#include "song/host.h"

namespace orv {
namespace {

// No folder holds this many takes of one song; past it the place is full.
constexpr int kMostTakes = 9999;

// "STEM-takeN.EXT" in `dir` for the first N not in use; else the errno
// that stops the search (EEXIST when every name is taken).
std::variant<std::string, int> free_name(const std::string& dir, const std::string& stem, const std::string& ext) {
  for (int n = 1; n <= kMostTakes; ++n) {
    const std::string path = dir + "/" + stem + "-take" + std::to_string(n) + ext;
    struct stat st;
    // lstat does not follow links, so a symbolic link that leads nowhere still counts as a name in
    // use. An error other than ENOENT ends the search, because it says nothing about the name
    // being free.
    if (::lstat(path.c_str(), &st) == 0) continue;
    if (errno == ENOENT) return path;
    return errno;
  }
  return EEXIST;
}

}  // namespace

bool make_private_directories(const std::string& dir) {
  // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b". When no slash is left,
  // substr takes the whole path and the loop ends after it. Directories already there keep their
  // permissions.
  for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

std::string state_directory() {
  // A relative XDG_STATE_HOME is ignored. The fallback is HOME, then the password entry when HOME
  // is unset or empty.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') return std::string(state) + "/orvanta";
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) {
    const passwd* user = ::getpwuid(::getuid());
    home = user ? user->pw_dir : nullptr;
  }
  return home && home[0] ? std::string(home) + "/.local/state/orvanta" : std::string();
}

std::string save_take_file(const std::string& song_path, std::span<const TrackImage> tracks) {
  const std::optional<std::vector<std::uint8_t>> bytes = midi_data_of_tracks(tracks);
  if (!bytes) return {};
  // The places to try: beside the song, then the state directory.
  struct Place {
    std::string dir, stem, ext;
    bool made_here;  // the directory is made when it is not there yet
  };
  std::vector<Place> places;
  std::string stem = "untitled", ext = ".MID";
  if (!song_path.empty()) {
    const auto slash = song_path.rfind('/');
    const std::string name = slash == std::string::npos ? song_path : song_path.substr(slash + 1);
    const auto dot = name.rfind('.');
    stem = name.substr(0, dot);
    // One lower-case letter in the extension is enough: "demo.sng" and "demo.Sng" give ".mid",
    // "demo.SNG" or no extension ".MID".
    if (dot != std::string::npos && std::any_of(name.begin() + static_cast<std::ptrdiff_t>(dot), name.end(),
                                                [](char c) { return c >= 'a' && c <= 'z'; }))
      ext = ".mid";
    // For "/songs/demo.sng" the first try is "/songs/demo-take1.mid". A song directly under the
    // root gives an empty directory, which still works because free_name adds the slash.
    places.push_back({slash == std::string::npos ? "." : song_path.substr(0, slash), stem, ext, false});
  }
  if (const std::string state = state_directory(); !state.empty()) places.push_back({state, stem, ext, true});

  // These starting values are reported only when there is no place at all: an untitled song and no
  // home directory.
  SaveOutcome saved{SaveStep::Create, ENOENT};
  std::string path = places.empty() ? std::string("~/.local/state/orvanta") : places.back().dir;
  for (const Place& place : places) {
    if (place.made_here && !make_private_directories(place.dir)) {
      saved = {SaveStep::Create, errno};
      path = place.dir;
      continue;
    }
    const std::variant<std::string, int> name = free_name(place.dir, place.stem, place.ext);
    if (const int* error = std::get_if<int>(&name)) {
      saved = {SaveStep::Create, *error};
      path = place.dir;
      continue;
    }
    path = std::get<std::string>(name);
    saved = save_file_safely(path, [&](ByteSink& out) { return out.write(bytes->data(), bytes->size()); });
    if (saved.ok()) return path;
  }
  report_save_outcome(saved, path);
  return {};
}

}  // namespace orv

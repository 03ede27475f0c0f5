/*
 * Moves the program's settings, window layout and track mutes between memory and three small
 * binary files. Each reader fills a caller's image from a ReadCursor and returns a refusal instead
 * of showing it. The functions that take a path or name open the file, pass a refusal through
 * refused() to the user, and touch the globals only once the reader has accepted everything.
 * Saving runs the other way: a callback writes records to a ByteSink inside
 * save_reporting_failure, whose result is the caller's answer.
 */
#include "files/setupfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/configdir.h"
#include "files/dialogdirs.h"
#include "files/filehost.h"
#include "song/host.h"

namespace orv {
namespace {

FileRefusal read_problem(std::string what) { return {MSG_READ_PROBLEM, std::move(what)}; }

// A directory for its field: whole, or empty when it does not fit.
template <std::size_t N>
void put_text(char (&field)[N], const std::string& text) {
  // Clearing the whole field first supplies the terminator and leaves no stray bytes in the file.
  // With N = 96, a text of 95 characters is copied and one of 96 leaves the field all zero.
  std::memset(field, 0, N);
  if (text.size() < N) text.copy(field, N - 1);
}

template <std::size_t N>
std::optional<std::string> text_of(const char (&field)[N]) {
  // The search stops at the field's end, so n == N means there is no NUL inside it. An empty field
  // is valid and gives an empty string, not nullopt.
  const std::size_t n = strnlen(field, N);
  if (n == N) return std::nullopt;
  return std::string(field, n);
}

// The file at `path` opened for one of the readers below; the file error
// box (or, with `quiet_if_missing`, nothing for a missing file) when it
// cannot be.
bool open_to_read(InputFile& file, const std::string& path, FileRefusal* why, bool quiet_if_missing = false) {
  if (file.is_open()) return true;
  // Only the box is held back for a missing file: the result is still false, and `why` still gets
  // the system's error text under message number 0.
  if (!(quiet_if_missing && file.error() == ENOENT)) file_error_box(file.error(), path);
  if (why) *why = {0, std::strerror(file.error())};
  return false;
}

bool refused(const std::optional<FileRefusal>& refusal, FileRefusal* why) {
  if (!refusal) return false;
  report_refusal(*refusal);
  if (why) *why = *refusal;
  return true;
}

bool read_place(ReadCursor& in, WindowPlace& place, bool rectangle_when_normal) {
  le_i16 words[4];
  // The state is read alone because the file holds a rectangle only after a normal state: a
  // minimized window takes 2 bytes, a normal one 10. It must be stored in `place` before the
  // second read, which reuses words[0] for the left edge.
  if (!in.read(words[0])) return false;
  place.state = words[0];
  if (!rectangle_when_normal || place.state != WINDOW_NORMAL) return true;
  if (!in.read(words)) return false;
  place.left = words[0];
  place.top = words[1];
  place.right = words[2];
  place.bottom = words[3];
  return true;
}

void write_place(ByteSink& out, const WindowPlace& place) {
  out.write_record(le_i16(place.state));
  if (place.state != WINDOW_NORMAL) return;
  for (const std::int16_t v : {place.left, place.top, place.right, place.bottom}) out.write_record(le_i16(v));
}

}  // namespace

SETUPFILE current_setup() {
  SETUPFILE s{};
  s.version = SETUP_FILE_VERSION;
  s.seqdefault = seqdefault;
  put_text(s.song_dir, song_dir);
  put_text(s.layout_dir, layout_dir);
  put_text(s.mute_dir, mute_dir);
  // At most 12 characters go into the 13-byte field. Since `s` starts zeroed, the last byte stays
  // NUL; a longer name is cut here, unlike a directory, which put_text leaves empty.
  instrument_db.copy(s.instrument_db, sizeof s.instrument_db - 1);
  return s;
}

std::optional<FileRefusal> read_setup_image(ReadCursor& in, SETUPFILE& setup) {
  std::uint8_t bytes[sizeof setup];
  // The version is read by itself so that a file of another version is refused for that reason
  // even when it is shorter than a whole setup. It stays at the front of `bytes`, and the second
  // read adds the remaining 465 bytes behind it.
  if (!in.read(bytes, sizeof setup.version)) return read_problem("file ends before its version");
  std::memcpy(&setup.version, bytes, sizeof setup.version);
  if (setup.version != SETUP_FILE_VERSION)
    return FileRefusal{MSG_SETUP_WRONG_VERSION, "version " + std::to_string(setup.version) + ", not " +
                                                    std::to_string(SETUP_FILE_VERSION)};
  if (!in.read(bytes + sizeof setup.version, sizeof setup - sizeof setup.version))
    return read_problem("file ends before the " + std::to_string(sizeof setup) + " bytes of a setup");
  // From here `setup` holds the file's contents even if a text check below refuses them, so a
  // caller must not use it after a refusal.
  std::memcpy(&setup, bytes, sizeof setup);
  // read_setup dereferences text_of() for these fields without testing the result; these checks
  // are what make that valid.
  if (!text_of(setup.song_dir) || !text_of(setup.layout_dir) || !text_of(setup.mute_dir))
    return read_problem("a directory without its terminator");
  if (!text_of(setup.instrument_db)) return read_problem("the instrument database name without its terminator");
  return std::nullopt;
}

bool write_setup(const std::string& name) {
  WaitCursor wait;
  if (const int error = make_user_config_dir()) {
    file_error_box(error, user_config_dir());
    return false;
  }
  SETUPFILE setup = current_setup();
  setup.seqdefault = seqinfo;
  if (!save_reporting_failure(config_path_to_write(name),
                              [&](ByteSink& out) { return out.write_record(setup); }))
    return false;
  // The default in memory follows only after the save has succeeded. Until then the new settings
  // exist just in the local `setup`, so a failed save leaves seqdefault as it was.
  seqdefault = seqinfo;
  return true;
}

bool read_setup(const std::string& name, FileRefusal* why) {
  WaitCursor wait;
  const std::string path = config_path_to_read(name);
  InputFile file(path);
  if (!open_to_read(file, path, why, true)) return false;
  SETUPFILE setup;
  ReadCursor in(file.fd(), file.size());
  if (refused(read_setup_image(in, setup), why)) return false;

  seqdefault = setup.seqdefault;
  song_dir = *text_of(setup.song_dir);
  layout_dir = *text_of(setup.layout_dir);
  mute_dir = *text_of(setup.mute_dir);
  // Both copies must be taken before the database name is replaced and apply_song_settings runs,
  // or the comparison below would have nothing old to compare with.
  const SEQINFO settings_before = seqinfo;
  const std::string db_before = instrument_db;
  instrument_db = default_instrument_db = own_name(*text_of(setup.instrument_db));
  file_host().load_instrument_database(instrument_db);
  apply_song_settings(seqdefault);
  // Comparing raw bytes works because SETUPFILE is asserted to have alignment 1, so SEQINFO has no
  // padding that could differ between equal settings.
  if (std::memcmp(&settings_before, &seqinfo, sizeof seqinfo) != 0 || db_before != instrument_db)
    mark_song_changed();
  return true;
}

std::optional<FileRefusal> read_layout(ReadCursor& in, LayoutImage& layout) {
  if (!read_place(in, layout.main, true)) return read_problem("file ends in the main window's place");
  for (WindowPlace& p : layout.permanent)
    if (!read_place(in, p, true)) return read_problem("file ends in the places of the permanent windows");
  le_u16 count;
  if (!in.read(count)) return read_problem("file ends before the number of editor windows");
  // The count is tested before the vector is sized, so a damaged file cannot ask for 65535
  // entries: 50 is accepted, 51 refused. `layout` is already partly filled by then, which is why
  // load_layout_file drops it on a refusal.
  if (count > LAYOUT_MAX_EDITORS)
    return read_problem(std::to_string(count) + " editor windows, at most " +
                        std::to_string(LAYOUT_MAX_EDITORS) + " are kept");
  layout.editors.assign(count, EditorPlace{});
  for (EditorPlace& e : layout.editors) {
    le_u16 kind;
    if (!in.read(kind) || !read_place(in, e.place, true))
      return read_problem("file ends in the places of the editor windows");
    e.kind = kind;
  }
  return std::nullopt;
}

bool write_layout(ByteSink& out, const LayoutImage& layout) {
  write_place(out, layout.main);
  for (const WindowPlace& p : layout.permanent) write_place(out, p);
  out.write_record(le_u16(static_cast<std::uint16_t>(layout.editors.size())));
  for (const EditorPlace& e : layout.editors) {
    out.write_record(le_u16(e.kind));
    write_place(out, e.place);
  }
  // The single writes above are not tested one by one; this one result answers for the whole
  // layout. The order of the writes must match read_layout, as nothing in the file labels its
  // parts.
  return out.ok();
}

std::optional<LayoutImage> load_layout_file(const std::string& path, FileRefusal* why) {
  InputFile file(path);
  if (!open_to_read(file, path, why)) return std::nullopt;
  LayoutImage layout;
  ReadCursor in(file.fd(), file.size());
  if (refused(read_layout(in, layout), why)) return std::nullopt;
  return layout;
}

bool save_layout_file(const std::string& path, const LayoutImage& layout) {
  WaitCursor wait;
  return save_reporting_failure(path, [&](ByteSink& out) { return write_layout(out, layout); });
}

std::optional<FileRefusal> read_mute_map(ReadCursor& in, std::vector<std::uint16_t>& statuses) {
  // Halving drops an odd last byte and the minimum caps the count: 5 bytes give 2 words, 200 bytes
  // give 64. The cap also keeps load_mute_map's index within the tracks.
  const std::size_t words = static_cast<std::size_t>(std::min<std::uint64_t>(in.remaining() / 2, MUTE_MAP_WORDS));
  std::vector<le_u16> stored(words);
  if (!in.read(stored.data(), words * sizeof(le_u16))) return read_problem("file could not be read whole");
  statuses.clear();
  for (std::size_t k = 0; k < words; ++k) {
    if (stored[k] != TRK_PLAY && stored[k] != TRK_MUTE)
      return read_problem("track " + std::to_string(k + 1) + ": status " + std::to_string(stored[k]) +
                          " is neither Play (1) nor Mute (2)");
    statuses.push_back(stored[k]);
  }
  return std::nullopt;
}

bool save_mute_map(const std::string& path) {
  WaitCursor wait;
  return save_reporting_failure(path, [](ByteSink& out) {
    for (const TRKINFO& t : trkinfo) out.write_record(t.trkstatus);
    return out.ok();
  });
}

bool load_mute_map(const std::string& path, FileRefusal* why) {
  InputFile file(path);
  if (!open_to_read(file, path, why)) return false;
  WaitCursor wait;
  std::vector<std::uint16_t> statuses;
  ReadCursor in(file.fd(), file.size());
  if (refused(read_mute_map(in, statuses), why)) return false;
  bool changed = false;
  for (std::size_t k = 0; k < statuses.size(); ++k) {
    // The comparison has to come before the assignment. Loading a map equal to the present
    // statuses therefore does not mark the song.
    changed = changed || trkinfo[k].trkstatus != statuses[k];
    trkinfo[k].trkstatus = statuses[k];
  }
  if (changed) mark_song_changed();
  return true;
}

}  // namespace orv

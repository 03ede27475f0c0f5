/*
 * Moves presets between the database file, instrument_list and the selected tracks. Reading
 * gathers a file's records in a local vector and touches the list only once the whole file was
 * accepted; writing hands a cleaned copy of each record to the reporting save. A choice shown to
 * the user passes through stored_values, which checks and converts it, before assign_instrument
 * changes any track, and shown_choice converts the other way.
 */
#include "files/instruments.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "files/configdir.h"
#include "song/host.h"

namespace orv {

std::vector<INSTRUMENT> instrument_list;

namespace {

std::string upper(const std::string& s) {
  std::string u = s;
  std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return u;
}

// Searches from the front, so of two records with the same name the one read last is found. The
// pointer leads into the vector's own storage: adding records or clearing the list leaves it
// dangling.
template <typename Pred>
INSTRUMENT* find_if_record(Pred pred) {
  const auto it = std::find_if(instrument_list.begin(), instrument_list.end(), pred);
  return it == instrument_list.end() ? nullptr : &*it;
}

bool within(std::int64_t value, std::int64_t lo, std::int64_t hi) { return value >= lo && value <= hi; }

}  // namespace

std::string instrument_file_name(const std::string& db_name) {
  const std::string name = own_name(db_name);
  return name.find('.') == std::string::npos ? name + ".db" : name;
}

std::optional<FileRefusal> read_instrument_records(ReadCursor& in, std::vector<INSTRUMENT>& records) {
  // The division drops a short last piece: 150 bytes give 2 records and leave 8 bytes unread. The
  // count is checked before the resize, so an oversized file costs no memory.
  const std::uint64_t count = in.remaining() / sizeof(INSTRUMENT);
  if (count > MAX_INSTRUMENTS)
    return FileRefusal{MSG_READ_PROBLEM, "the database holds " + std::to_string(count) + " records, at most " +
                                             std::to_string(MAX_INSTRUMENTS) + " are read"};
  records.resize(static_cast<std::size_t>(count));
  if (!in.read(records.data(), records.size() * sizeof(INSTRUMENT)))
    return FileRefusal{MSG_READ_PROBLEM, "the database could not be read whole"};
  // A name filling all 21 bytes has no NUL, and comparing it as a C string would run on into port.
  for (INSTRUMENT& r : records) r.name[INSTRUMENT_NAME_SIZE - 1] = '\0';
  return std::nullopt;
}

bool read_instrument_file(const std::string& path, FileRefusal* why) {
  InputFile file(path);
  if (!file.is_open()) {
    if (file.error() == ENOENT) return true;
    file_error_box(file.error(), path);
    if (why) *why = {0, std::strerror(file.error())};
    return false;
  }
  std::vector<INSTRUMENT> records;
  ReadCursor in(file.fd(), file.size());
  if (auto refusal = read_instrument_records(in, records)) {
    report_refusal(*refusal);
    if (why) *why = *refusal;
    return false;
  }
  // Each record read goes to the front: the last of the file comes first.
  instrument_list.insert(instrument_list.begin(), records.rbegin(), records.rend());
  return true;
}

bool read_instruments(FileRefusal* why) {
  return read_instrument_file(config_path_to_read(instrument_file_name(instrument_db)), why);
}

bool write_instruments() {
  if (const int error = make_user_config_dir()) {
    file_error_box(error, user_config_dir());
    return false;
  }
  return save_reporting_failure(config_path_to_write(instrument_file_name(instrument_db)), [](ByteSink& out) {
    // The loop variable is a copy, so clearing fields for the file leaves the list as it is.
    for (INSTRUMENT r : instrument_list) {
      // What no reader looks at is written as nothing.
      std::memset(r.unused, 0, sizeof r.unused);
      r.next = 0;
      out.write_record(r);
    }
    return out.ok();
  });
}

void free_instruments() { instrument_list.clear(); }

std::vector<std::string> instrument_files() {
  std::vector<std::string> names;
  for (const std::string& dir : {user_config_dir(), program_files_dir}) {
    std::error_code ec;
    if (dir.empty()) continue;
    // A directory that cannot be opened gives the end iterator, so it adds no names and the other
    // one is still listed.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file(ec) && name.size() > 3 && upper(name.substr(name.size() - 3)) == ".DB")
        names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  // unique drops only neighbours, so the sort has to come first; a name present in both
  // directories is then listed once.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

INSTRUMENT* find_instrument(const std::string& name) {
  return find_if_record([&](const INSTRUMENT& r) { return name == r.name; });
}

INSTRUMENT* find_instrument_ignoring_case(const std::string& name) {
  const std::string wanted = upper(name);
  return find_if_record([&](const INSTRUMENT& r) { return wanted == upper(r.name); });
}

INSTRUMENT make_instrument(const std::string& name, std::uint16_t port, std::uint16_t chan, std::uint16_t patch,
                           std::uint16_t bank) {
  // Starts zeroed because copy() writes no NUL; the last byte of the name stays 0 and ends it.
  INSTRUMENT r{};
  name.copy(r.name, INSTRUMENT_NAME_SIZE - 1);
  r.port = port;
  r.chan = chan;
  r.patch = patch;
  r.bank = bank;
  return r;
}

// Port has no "none" value, and chan is stored as shown. Stored port 0, chan 10, bank 0, patch 1
// give port 1, channel 10, no bank, patch 0.
InstrumentChoice shown_choice(std::uint16_t port, std::uint16_t chan, std::uint16_t bank, std::uint16_t patch) {
  InstrumentChoice c;
  c.port = port + 1;
  if (chan) c.chan = int{chan};
  if (bank) c.bank = bank - 1;
  if (patch) c.patch = patch - 1;
  return c;
}

InstrumentField stored_values(const InstrumentChoice& choice, int outputs, TRKINFO& values) {
  // Wide enough for any int shown, plus or minus one.
  const std::int64_t port = std::int64_t{choice.port} - 1;
  const std::int64_t chan = choice.chan.value_or(0);
  const std::int64_t bank = choice.bank ? std::int64_t{*choice.bank} + 1 : 0;
  const std::int64_t patch = choice.patch ? std::int64_t{*choice.patch} + 1 : 0;
  // With no outputs the range is 0 to -1, so every port is refused.
  if (!within(port, 0, outputs - 1)) return InstrumentField::Port;
  if (!within(chan, 0, 16)) return InstrumentField::Channel;
  if (!within(bank, 0, 128)) return InstrumentField::Bank;
  if (!within(patch, 0, 128)) return InstrumentField::Patch;
  // Written only after all four checks, so a refused choice leaves the caller's values untouched.
  values.port = static_cast<std::uint16_t>(port);
  values.chan = static_cast<std::uint16_t>(chan);
  values.bank = static_cast<std::uint16_t>(bank);
  values.patch = static_cast<std::uint16_t>(patch);
  return InstrumentField::None;
}

InstrumentField assign_instrument(const InstrumentChoice& choice, int outputs) {
  TRKINFO values{};
  if (!choice.name.empty())
    if (const InstrumentField bad = stored_values(choice, outputs, values); bad != InstrumentField::None) return bad;
  for (TRKINFO& t : trkinfo) {
    if (!t.selected) continue;
    // Clearing the whole field removes the tail of a longer old name and supplies the NUL that
    // copy() does not write.
    std::memset(t.instrument, 0, sizeof t.instrument);
    if (choice.name.empty()) continue;
    choice.name.copy(t.instrument, sizeof t.instrument - 1);
    t.port = values.port;
    t.chan = values.chan;
    t.bank = values.bank;
    t.patch = values.patch;
  }
  mark_song_changed();
  return InstrumentField::None;
}

std::optional<InstrumentChoice> recorded_choice(const std::string& name) {
  const INSTRUMENT* r = find_instrument(name);
  if (!r) r = find_instrument_ignoring_case(name);
  if (!r) return std::nullopt;
  InstrumentChoice c = shown_choice(r->port, r->chan, r->bank, r->patch);
  // Keeps the caller's spelling, which may differ in case from the record's own name.
  c.name = name;
  return c;
}

}  // namespace orv

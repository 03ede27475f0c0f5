// The instrument database: a small library of named presets, each an
// output port, a channel, a bank and a patch, and the assignment of a
// preset to the selected tracks.
//
// The database file is INSTRUMENT records of 71 bytes back to back, with
// no header and no count; a short last piece is no record. It lives in the
// program's directory (files/configdir.h) under the song's database name
// (instrument_db, "instrmnt.db" after a song reset), taken without any
// directory and with ".db" appended when the file's own name has no ".".
// A file of more than 10,000 records is refused unread.
//
// In memory the database is instrument_list, front first. Reading adds
// every record at the front and writing goes front first, so a database
// read and written back holds its records in the reverse order. The
// `deleted` flag marks the records deleted in an open "Instrument Name"
// dialog; they leave the list only on its OK.
//
// A track's port, chan, bank and patch are stored as TRKINFO stores them
// (0 none, else value + 1 for chan's 1..16, bank and patch); the dialog and
// orvanta-tool show them as an InstrumentChoice: port from 1, channel
// 1..16, bank and patch 0..127, or none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file/cursor.h"
#include "files/filereport.h"
#include "song/le.h"
#include "song/seq.h"

namespace orv {

inline constexpr std::size_t INSTRUMENT_NAME_SIZE = 21;  // 20 characters and the NUL
inline constexpr std::size_t MAX_INSTRUMENTS = 10000;

struct INSTRUMENT {
  char name[INSTRUMENT_NAME_SIZE];
  le_u16 port;  // 0-based, as TRKINFO port
  le_u16 chan;  // 0 none, 1..16
  le_u16 patch;  // 0 none, program + 1
  le_u16 bank;   // 0 none, bank + 1
  le_u16 deleted;
  std::uint8_t unused[38];  // written as 0, not read
  le_u16 next;  // a link in memory once; written as 0, not read
};
static_assert(sizeof(INSTRUMENT) == 71 && alignof(INSTRUMENT) == 1);
static_assert(offsetof(INSTRUMENT, port) == 21 && offsetof(INSTRUMENT, chan) == 23 &&
              offsetof(INSTRUMENT, patch) == 25 && offsetof(INSTRUMENT, bank) == 27 &&
              offsetof(INSTRUMENT, deleted) == 29 && offsetof(INSTRUMENT, next) == 69);

extern std::vector<INSTRUMENT> instrument_list;  // front first

// The database file of a database name, in the program's directory.
std::string instrument_file_name(const std::string& db_name);

// The records of a database file in file order, names cut to 20 characters.
std::optional<FileRefusal> read_instrument_records(ReadCursor& in, std::vector<INSTRUMENT>& records);
// Adds the records of the file at `path` at the front of the list. A
// missing file adds nothing and is no failure; any other that cannot be
// read gets the file error box or its refusal. True when read.
bool read_instrument_file(const std::string& path, FileRefusal* why = nullptr);
// read_instrument_file of the song's database.
bool read_instruments(FileRefusal* why = nullptr);
// Writes the whole list, front first, as the song's database. Shows its
// own messages.
bool write_instruments();
void free_instruments();
// The own names of the ordinary files ending in ".db" (in any case) in the
// program's directory, the user's and the program's, sorted, each once.
std::vector<std::string> instrument_files();

// The record of that name exactly (case counts), or with both names
// upper-cased; nullptr when there is none.
INSTRUMENT* find_instrument(const std::string& name);
INSTRUMENT* find_instrument_ignoring_case(const std::string& name);
// A record of the stored values (as TRKINFO stores them), the name cut to
// 20 characters.
INSTRUMENT make_instrument(const std::string& name, std::uint16_t port, std::uint16_t chan, std::uint16_t patch,
                           std::uint16_t bank);

// A preset as the "Instrument Name" dialog shows it.
struct InstrumentChoice {
  std::string name;  // empty: the selected tracks lose their instrument
  int port = 1;      // 1 .. the driver's outputs
  std::optional<int> chan;   // 1..16; none for the track's own channels
  std::optional<int> bank;   // 0..127
  std::optional<int> patch;  // 0..127
};

// The field a value out of range was found in, in the dialog's order.
enum class InstrumentField { None, Port, Channel, Bank, Patch };

// The values shown for a track's or a record's stored values.
InstrumentChoice shown_choice(std::uint16_t port, std::uint16_t chan, std::uint16_t bank, std::uint16_t patch);
// The stored values of a choice (name, port, chan, bank, patch filled in a
// TRKINFO), or the first field out of range for `outputs` driver outputs.
InstrumentField stored_values(const InstrumentChoice& choice, int outputs, TRKINFO& values);

// Gives every selected track the choice, as the dialog's OK and
// orvanta-tool's `edit instrument` do: its instrument name and, for a
// name, the four values; the song is marked changed. With a value out of
// range nothing changes and the result names the field.
InstrumentField assign_instrument(const InstrumentChoice& choice, int outputs);
// The choice of the record named `name` (exactly, else ignoring case), as
// the dialog shows it; nothing when the list has none.
std::optional<InstrumentChoice> recorded_choice(const std::string& name);

}  // namespace orv

/*
 * Converts system exclusive messages between the song's block chains and hexadecimal text files.
 * On import the file goes in pieces through SxdReader, which gathers data bytes or stops at the
 * first fault; the bytes then become a new chain, whose number is stored in an event. Export turns
 * the event's chain into text and saves it. A chain number of 0 means failure, already reported,
 * and the commands take their undo point only after the file has been read.
 */
#include "files/sysexfile.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/file/cursor.h"
#include "files/safesave.h"
#include "song/host.h"
#include "song/storage.h"
#include "song/sysex.h"

namespace orv {
namespace {

constexpr std::size_t kShownItem = 16;  // characters of a refused item in its message
constexpr std::size_t kMaxBytes = SYSEX_MAX_BLOCKS * SYSEX_BLOCK_DATA;
constexpr std::size_t kReadPiece = 64 * 1024;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int refuse(const std::string& text) {
  message_box(0, text);
  return 0;
}

// Whether track `trk` (0-based) exists; says so when not.
bool is_track(int trk) {
  if (trk >= 0 && trk < MAXTRACKS) return true;
  refuse(format_text("There is no track %d: tracks are 1 to %d.", trk + 1, MAXTRACKS));
  return false;
}

// Event `index` of track `trk` when it is a system exclusive message; else
// says what it is not.
EVENT* sysex_event(int trk, std::uint32_t index) {
  if (!is_track(trk)) return nullptr;
  PATINFO& track = patinfo[trk];
  // The last event of a track is its end and cannot be chosen: with 5 events, indexes 0 to 3 pass.
  // The pointer returned below leads into the track itself, which lets the import change the event
  // in place.
  if (index >= track.num_events() - 1) {
    refuse(format_text("Track %d has no event %u: it has %u besides its end.", trk + 1, index, track.num_events() - 1));
    return nullptr;
  }
  EVENT& e = track.events[index];
  if (!e.is_sysex()) {
    refuse(format_text("Event %u of track %d is not a system exclusive message.", index, trk + 1));
    return nullptr;
  }
  return &e;
}

}  // namespace

std::optional<std::uint8_t> hex_byte(std::string_view text) {
  // Two digits at most keep the value within a byte: "7f" gives 127 and "7" gives 7. A "0x" prefix
  // is not taken here, as it is in SxdReader.
  if (text.empty() || text.size() > 2) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return static_cast<std::uint8_t>(value);
}

std::string sxd_text(std::span<const std::uint8_t> bytes) {
  std::string text = "F0 ";
  // Exact size: "F0 ", three characters per byte, two per line break and " F7". A break comes
  // before bytes 15, 31 and so on, which is size / 16 of them; 16 bytes make 3 + 48 + 2 + 3 = 56.
  text.reserve(3 + bytes.size() * 3 + bytes.size() / 16 * 2 + 3);
  char item[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i >= 15 && (i - 15) % 16 == 0) text += "\r\n";
    std::snprintf(item, sizeof item, "%02x ", bytes[i]);
    text += item;
  }
  text += " F7";
  return text;
}

std::string SxdError::describe(const std::string& file) const {
  switch (fault) {
    case SxdFault::NotHex:
      return format_text("%s, line %u: \"%s\" is not a hexadecimal number.", file.c_str(), line, item.c_str());
    case SxdFault::AboveFF:
      return format_text("%s, line %u: %s is more than FF, the largest byte.", file.c_str(), line, item.c_str());
    case SxdFault::Empty: return "The file holds no system exclusive data.";
    case SxdFault::TooLarge:
      return format_text("%s holds more system exclusive data than the song has room for.", file.c_str());
  }
  return {};
}

// The state of an unfinished item lives in the members, so a piece may end anywhere: "7" at the
// end of one and "f" at the start of the next still read as 7f.
bool SxdReader::feed(std::string_view piece) {
  for (const char c : piece) {
    if (error_) return false;
    if (is_blank(c)) {
      if (in_item_) end_item();
      // Only the line feed counts, so CR LF is one line. An item reports the line it began on,
      // saved in item_line_.
      if (c == '\n') ++line_;
      continue;
    }
    if (!in_item_) {
      in_item_ = true;
      item_line_ = line_;
      item_length_ = digits_ = 0;
      value_ = 0;
      all_hex_ = true;
      shown_.clear();
    }
    // "0x" in front of the digits is allowed, as C's %x reads it.
    const bool prefix = item_length_ == 1 && (c == 'x' || c == 'X') && shown_ == "0";
    ++item_length_;
    // The shown text stops growing at 16 characters while item_length_ goes on counting, which
    // tells end_item whether to add "...".
    if (shown_.size() < kShownItem) shown_ += (c >= ' ' && c <= '~') ? c : '?';
    // The 0 before the x was counted as a digit and is taken back, so a bare "0x" ends with no
    // digits and is refused, while "0x7f" has two.
    if (prefix) {
      digits_ = 0;
      continue;
    }
    const int d = hex_digit(c);
    if (d < 0) {
      all_hex_ = false;
      continue;
    }
    ++digits_;
    // Holding the value at 0x100 keeps a long run of digits from overflowing and wrapping round to
    // a valid byte. "1ff" goes 1, 1f, 100 and is refused; "0007f" is still 7f.
    value_ = std::min<std::uint32_t>(value_ * 16 + static_cast<std::uint32_t>(d), 0x100);
  }
  return !error_;
}

void SxdReader::end_item() {
  // Cleared before any failure, so that finish() does not end a refused item a second time.
  in_item_ = false;
  if (item_length_ > kShownItem) shown_ += "...";
  if (!all_hex_ || digits_ == 0) return fail(SxdFault::NotHex);
  if (value_ > 0xFF) return fail(SxdFault::AboveFF);
  // Counted before status bytes are dropped: "F0 F7" has two items and no data, and is accepted as
  // an empty message instead of refused as Empty.
  ++items_;
  if (value_ >= 0x80) return;  // F0, F7 and other status bytes are not data
  if (bytes_.size() == kMaxBytes) return fail(SxdFault::TooLarge);
  bytes_.push_back(static_cast<std::uint8_t>(value_));
}

void SxdReader::fail(SxdFault fault) {
  error_ = SxdError{fault, item_line_, shown_};
  bytes_.clear();
}

std::optional<SxdError> SxdReader::finish() {
  // The text may end without white space, as sxd_text's own output does, so the last item is still
  // open here.
  if (in_item_) end_item();
  if (!error_ && items_ == 0) error_ = SxdError{SxdFault::Empty, 0, {}};
  return error_;
}

int write_sxd_file(const std::string& path, std::uint16_t chain) {
  WaitCursor wait;
  std::string text;
  try {
    text = sxd_text(sysex_bytes(chain));
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return 0;
  }
  return report_save_outcome(save_file_safely(path, [&](ByteSink& out) { return out.write(text.data(), text.size()); }),
                     path)
             ? 1
             : 0;
}

std::uint16_t read_sxd_file(const std::string& path) {
  WaitCursor wait;
  SxdReader reader;
  std::optional<SxdError> error;
  try {
    const InputFile file(path);
    if (!file.is_open()) {
      file_error_box(file.error(), path);
      return 0;
    }
    ReadCursor in(file.fd(), file.size());
    std::vector<char> piece(kReadPiece);
    while (in.remaining() > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(in.remaining(), piece.size()));
      if (!in.read(piece.data(), n)) {
        message_box(MSG_READ_PROBLEM);
        return 0;
      }
      // Leaving the loop early loses nothing: the reader keeps its error and finish() returns it.
      if (!reader.feed(std::string_view(piece.data(), n))) break;
    }
    error = reader.finish();
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return 0;
  }
  // Rounds up to whole blocks: with 512 bytes to a block, 512 bytes need one and 513 need two. The
  // reader's own limit is the capacity of all chains together; this one is what is free now.
  if (!error && (reader.bytes().size() + SYSEX_BLOCK_DATA - 1) / SYSEX_BLOCK_DATA > sysex_blocks_free())
    error = SxdError{SxdFault::TooLarge, 0, {}};
  if (error) {
    refuse(error->describe(path));
    return 0;
  }
  const std::uint16_t chain = sysex_create(reader.bytes());
  if (!chain) out_of_memory();
  return chain;
}

int sysex_export_command(const SysexFileOptions& options) {
  const EVENT* e = sysex_event(options.track, options.event);
  return e ? write_sxd_file(options.file, e->sysex_ref()) : 0;
}

int sysex_import_command(const SysexFileOptions& options) {
  EVENT* e = sysex_event(options.track, options.event);
  if (!e) return 0;
  const std::uint16_t chain = read_sxd_file(options.file);
  if (!chain) return 0;
  // The undo point must be taken while the event still has its old chain. That chain is then freed
  // before set_sysex_ref overwrites its number.
  song_events().save_undo("Edit");
  sysex_free(e->sysex_ref());
  e->set_sysex_ref(chain);
  mark_song_changed();
  return 1;
}

int sysex_insert_command(const SysexInsertOptions& options) {
  if (!is_track(options.track)) return 0;
  if (!is_valid_position(options.at)) {
    message_box(MSG_OUT_OF_RANGE);
    return 0;
  }
  const std::uint16_t chain = read_sxd_file(options.file);
  if (!chain) return 0;
  song_events().save_undo("Insert");
  EVENT e = make_event(SYSEX, bbt_to_time(options.at));
  e.set_sysex_ref(chain);
  if (insert_event(options.track, e, 0)) return 1;
  // No event took the chain, so it is given back here or its blocks would stay in use.
  sysex_free(chain);
  return 0;
}

}  // namespace orv

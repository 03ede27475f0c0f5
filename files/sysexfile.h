// System exclusive files (".sxd"): one message as a small text file, for
// exchange with other programs and devices.
//
// The text is a list of hexadecimal numbers separated by white space. As
// written: "F0 ", every data byte as two lower-case digits and a blank,
// then " F7". A line break (CR LF) comes before data byte i whenever
// i >= 15 and (i - 15) % 16 == 0, so the first line holds the F0 and 15
// bytes and each further line 16; there is none at the end. An empty
// message is "F0  F7".
//
// Reading distrusts the text: each item must be a hexadecimal number
// (optionally written with "0x") of at most FF, or the file is refused,
// naming its line. Numbers below 0x80 are the data bytes; numbers with
// bit 7 set (the F0 and the F7, or status bytes another program wrote)
// are not stored. The bytes go into a chain 512 to a block, so the chain
// is whole. A text with no number at all, or with more bytes than every
// chain together can hold, is refused too.
//
// After the format come reading and writing the files, which the system
// exclusive editor's Import and Export use, and the operations on the
// song's events that orvanta-tool's verbs run, each on a small options
// struct. They report what they refuse (song/host.h) and
// return 1 when done, 0 when refused with nothing changed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/timebase.h"

namespace orv {

// The .sxd text of a message's data bytes.
std::string sxd_text(std::span<const std::uint8_t> bytes);

// One or two hexadecimal digits, in either case, as a byte typed into the
// editor's grid; nothing for any other text.
std::optional<std::uint8_t> hex_byte(std::string_view text);

enum class SxdFault {
  NotHex,    // an item that is not a hexadecimal number (malformed)
  AboveFF,   // a number too large for a byte (malformed)
  Empty,     // no number at all
  TooLarge,  // more bytes than the chains can hold (beyond our limits)
};

struct SxdError {
  SxdFault fault;
  std::uint32_t line = 0;  // 1-based, for the item faults
  std::string item;        // the refused item, cut and made printable
  // The message the user sees; `file` names the file.
  std::string describe(const std::string& file) const;
};

// Reads .sxd text given in pieces of any size.
class SxdReader {
 public:
  // False once the text is refused; later pieces are then ignored.
  bool feed(std::string_view piece);
  // After the last piece: nothing when the text was accepted.
  std::optional<SxdError> finish();
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  void end_item();
  void fail(SxdFault fault);

  std::vector<std::uint8_t> bytes_;
  std::optional<SxdError> error_;
  std::uint32_t line_ = 1;
  std::uint64_t items_ = 0;
  // The item being read.
  bool in_item_ = false;
  std::uint32_t item_line_ = 0;
  std::size_t item_length_ = 0;
  std::size_t digits_ = 0;
  std::uint32_t value_ = 0;  // saturates above 0xFF
  bool all_hex_ = true;
  std::string shown_;  // its first characters, for the message
};

// Writes the chain's bytes as .sxd text through a safe save. 1, or 0 after
// telling the user why not.
int write_sxd_file(const std::string& path, std::uint16_t chain);
// A new chain with the file's bytes, or 0 after telling the user why not
// (the file error box, "Problem reading file.", the refusal).
std::uint16_t read_sxd_file(const std::string& path);

// The verbs' events: `track` 0..63 (the verb's 1-based number less one),
// `event` the index in the track as orvanta-tool dump counts it. The event
// must be a system exclusive message (status 0xF0).
struct SysexFileOptions {
  int track = 0;
  std::uint32_t event = 0;
  std::string file;
};
// Writes the event's bytes to the file.
int sysex_export_command(const SysexFileOptions& options);
// The event's bytes become the file's, as Import then OK in the editor:
// an undo point "Edit" first.
int sysex_import_command(const SysexFileOptions& options);

// A new system exclusive event with the file's bytes at a position (bar
// from 1, a beat of that bar's meter, a tick inside it): an undo point
// "Insert" first.
struct SysexInsertOptions {
  int track = 0;
  BarBeatTick at;
  std::string file;
};
int sysex_insert_command(const SysexInsertOptions& options);

}  // namespace orv

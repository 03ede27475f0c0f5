// Expansion of distribution files: open a source and a destination, copy
// the whole expanded content from one to the other, close both. Each call
// answers a negative LZERROR_* code on failure, and lz_error_text() says
// what happened in words.
//
// A source is either stored as it is, and copied unchanged, or compressed
// in the SZDD format, which libmspack's decompressor expands:
//
//   offset  size  content
//   0       8     "SZDD" 88 F0 27 33
//   8       1     method, 'A' (LZSS)
//   9       1     last character of the original name (not used here)
//   10      4     expanded length, 32-bit little-endian
//   14      ...   LZSS data
//
// (a variant starts "SZ" 20 88 F0 27 33 D1, then the length at offset 8 and
// the data at 12). Nothing in the header is trusted: the expanded bytes are
// counted as they are written, and a file whose data ends before its
// length, or goes on beyond it, is damaged (LZERROR_READ); no buffer or
// file is ever sized from the length. A source starting with neither
// signature is copied byte for byte.
//
// A source is opened only when it is a regular file reached without a link
// in its last component. A destination is a name in a directory given by an
// open descriptor: the content goes to a temporary file beside it (see
// platform/atomicfile), and closing the destination after a successful copy
// gives that file the permission bits and modification time of the source
// and renames it into place; closing it after a failed copy, or without
// one, removes it and leaves any old file as it was.
#pragma once

#include <cstdint>
#include <string>

namespace orv::lz {

inline constexpr int LZERROR_BADINHANDLE = -1;   // the source cannot be opened, or is no source handle
inline constexpr int LZERROR_BADOUTHANDLE = -2;  // the destination cannot be created, or is no destination handle
inline constexpr int LZERROR_READ = -3;          // the source cannot be read, or is damaged
inline constexpr int LZERROR_WRITE = -4;         // the destination cannot be written (a full disk, ...)
inline constexpr int LZERROR_GLOBALLOC = -5;     // no memory for the copy
inline constexpr int LZERROR_BADVALUE = -7;      // refused: a link, or not a regular file
inline constexpr int LZERROR_UNKNOWNALG = -8;    // compressed by a method other than LZSS

// A handle (0 or more) or an LZERROR_* code.
int lz_open_file(const std::string& path);
int lz_create_file(int dir_fd, const std::string& name);
// The number of bytes written to the destination, or an LZERROR_* code.
std::int64_t lz_copy(int source, int destination);
// 0, or LZERROR_WRITE when the finished destination cannot be put in place.
int lz_close(int handle);

// What the last failing call met, e.g. "No space left on device" or "the
// compressed data ends 12 bytes before the length its header gives".
const std::string& lz_error_text();

}  // namespace orv::lz

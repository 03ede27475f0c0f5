// What a run sends, as text: one line per message handed to the backend,
// tab-separated, the time in microseconds (rounded to the nearest), the
// output (1-based, as the configuration counts them) and the bytes in
// lower-case hex, a system exclusive message whole from F0 to F7:
//
//   0	2	b20a40
//   500000	1	903c00
//
// The driver's configuration setting `capture = FILE` appends these lines
// to FILE as the messages go out, on every backend, timed from when the
// backend started; `orvanta-tool play --capture` writes the same lines
// timed from tick 0 of the song.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "platform/portdrv/backend.h"

namespace orv::portdrv {

std::string capture_line(Nanos when, int output, std::span<const std::uint8_t> bytes);

// The file of `capture = FILE`. Opened and closed on the program's thread
// while the timing thread is stopped; written by the timing thread only.
class CaptureFile {
 public:
  CaptureFile() = default;
  ~CaptureFile() { close(); }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  // Appends to `path` from now on, times counted from `origin`; an empty
  // path captures nothing. A file that cannot be opened is said once on
  // the terminal, and nothing is captured.
  void open(const std::string& path, Nanos origin);
  void close();
  // A new origin (another backend's clock).
  void restart(Nanos origin) { origin_ = origin; }
  // One line, written through at once so that the file can be watched.
  void write(int output, std::span<const std::uint8_t> bytes, Nanos when);

 private:
  std::FILE* file_ = nullptr;
  Nanos origin_;
};

}  // namespace orv::portdrv

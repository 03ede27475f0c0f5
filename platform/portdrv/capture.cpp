/*
 * Turns sent messages into text lines and appends them to a file. open fixes the origin, write
 * measures each message's time from it and has capture_line format the line. Without an open file,
 * write does nothing.
 */
#include "platform/portdrv/capture.h"

#include <cerrno>
#include <cstring>

#include "platform/portdrv/log.h"

namespace orv::portdrv {

std::string capture_line(Nanos when, int output, std::span<const std::uint8_t> bytes) {
  // Adding 500 before the division rounds to the nearest: 1499 ns gives 1, 1500 ns gives 2.
  std::string line = std::to_string((when.ns + 500) / 1000) + '\t' + std::to_string(output + 1) + '\t';
  static constexpr char digits[] = "0123456789abcdef";
  for (const std::uint8_t b : bytes) {
    line += digits[b >> 4];
    line += digits[b & 15];
  }
  return line;
}

void CaptureFile::open(const std::string& path, Nanos origin) {
  close();
  origin_ = origin;
  if (path.empty()) return;
  file_ = std::fopen(path.c_str(), "a");
  if (!file_) {
    announce("capture " + path + " cannot be written: " + std::strerror(errno) + "; nothing is captured");
    return;
  }
  // With line buffering, the newline that write appends pushes each line out.
  std::setvbuf(file_, nullptr, _IOLBF, BUFSIZ);
}

void CaptureFile::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void CaptureFile::write(int output, std::span<const std::uint8_t> bytes, Nanos when) {
  if (!file_) return;
  const std::string line = capture_line(distance(origin_, when), output, bytes) + '\n';
  std::fputs(line.c_str(), file_);
}

}  // namespace orv::portdrv

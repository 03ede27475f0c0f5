#include "platform/portdrv/log.h"

#include <errno.h>

#include <atomic>
#include <cstdio>
#include <string_view>

namespace orv::portdrv {
namespace {

std::atomic<bool> verbose_on{false};

// One write per line, so that lines from several threads do not mix.
void put_line(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  line.insert(0, std::string(program_invocation_short_name) + ": ");
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

}  // namespace

void set_verbose(bool on) { verbose_on = on; }
bool verbose() { return verbose_on; }

void library_message(const char* library, const char* text) {
  if (verbose_on) put_line(std::string(library) + ": " + (text ? text : ""));
}

void announce(const std::string& text) { put_line(text); }

}  // namespace orv::portdrv

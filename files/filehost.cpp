#include "files/filehost.h"

#include "song/host.h"

namespace orv {
namespace {

FileHost* installed_host = nullptr;

}  // namespace

// This build reads and writes no MIDI files yet.
int FileHost::import_midi_file(const std::string&) {
  message_box(MSG_UNSUPPORTED_MIDI_FILE);
  return 0;
}

int FileHost::export_midi_file(const std::string&) {
  message_box(MSG_UNSUPPORTED_MIDI_FILE);
  return 0;
}

FileHost& file_host() {
  static FileHost stand_in;
  return installed_host ? *installed_host : stand_in;
}

void install_file_host(FileHost* host) { installed_host = host; }

}  // namespace orv

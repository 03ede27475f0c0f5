#include "files/filehost.h"

#include "files/midifile.h"

namespace orv {
namespace {

FileHost* installed_host = nullptr;

}  // namespace

// Without their dialogs, the import and export take the options in force.
MidiImport FileHost::import_midi_file(const std::string& path) {
  return orv::import_midi_file(path, midi_import_options);
}

int FileHost::export_midi_file(const std::string& path) {
  return orv::export_midi_file(path, midi_export_options);
}

FileHost& file_host() {
  static FileHost stand_in;
  return installed_host ? *installed_host : stand_in;
}

void install_file_host(FileHost* host) { installed_host = host; }

}  // namespace orv

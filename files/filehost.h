// What the song file and the File commands ask of the layers above them.
//
// Reading a song touches the views, the playback engine, the instrument
// list and the undo history, and the File commands show file dialogs and
// hand MIDI files to the importer and exporter. All of that sits above
// files/ and is reached through this one interface, installed by the shell.
// The stand-in in place from the start has no transport running, cancels
// every dialog, imports and exports MIDI files with the options in force
// (files/midifile.h) and does nothing else, so the commands run headless.
#pragma once

#include <optional>
#include <string>

#include "files/midifile.h"

namespace orv {

// What a file dialog hands back when the user pressed OK.
struct FileChoice {
  std::string name;  // as the user entered it
  std::string path;  // the full path the dialog resolved
  bool exists = false;
};

class FileHost {
 public:
  virtual ~FileHost() = default;

  virtual bool transport_running() const { return false; }

  // Before a song file is read: track 1 at the top of the track sheet as the
  // current track, the song editor back at the start, no marked regions.
  virtual void song_load_starting() {}
  // The song names its instrument database: free the list, read this one.
  virtual void load_instrument_database(const std::string& /*name*/) {}
  // After a load: reset all controllers, then send every track's program,
  // bank, volume and pan.
  virtual void send_track_settings() {}

  // After the song in memory was replaced (New, an Open, the start-up
  // file): unless the transport runs, playback state back to the song
  // start; every window redrawn and told the song was replaced, the
  // transport display redrawn, the undo-available flag cleared.
  virtual void song_replaced() {}
  virtual void title_changed(const std::string& /*title*/) {}

  // The song open and save dialogs; nothing when the user cancels.
  virtual std::optional<FileChoice> song_open_dialog(const std::string& /*pattern*/) {
    return std::nullopt;
  }
  virtual std::optional<FileChoice> song_save_dialog(const std::string& /*pattern*/,
                                                     const std::string& /*caption*/,
                                                     const std::string& /*name*/) {
    return std::nullopt;
  }

  // Standard MIDI Files, with their options dialogs; an export gives 1
  // done, 0 not.
  virtual MidiImport import_midi_file(const std::string& path);
  virtual int export_midi_file(const std::string& path);
};

// The installed host; installing nullptr restores the stand-in.
FileHost& file_host();
void install_file_host(FileHost* host);

}  // namespace orv

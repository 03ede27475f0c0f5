// Fuzz target for the MIDI file writer: import, export, import again.
//
// Whatever a file gave the song must export to a file that imports again
// without a complaint (a conductor that the file filled may fill up once
// more), and, when no track replaces its events' channel, gives back the
// same events and names on the tracks that hold events.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "files/midifile.h"
#include "song/host.h"
#include "song/seq.h"
#include "song/sysex.h"

namespace {

using namespace orv;

// Keeps the reports shown since the last clear.
class Reports : public Reporter {
 public:
  int show(const Report& report) override {
    shown.push_back(report);
    return IDOK;
  }
  // Anything but a full conductor, and, when channel settings add their
  // controllers to the tracks, too many events.
  bool complaint(bool rechannelled) const {
    for (const Report& r : shown)
      if (r.kind != ReportKind::Message ||
          (r.id != MSG_CONDUCTOR_FULL && !(rechannelled && r.id == MSG_TOO_MANY_EVENTS)))
        return true;
    return false;
  }
  std::vector<Report> shown;
};

Reports reports;

void prepare() {
  install_reporter(&reports);
  build_seqdefault();
}

void check(bool ok) {
  if (!ok) std::abort();
}

// The tracks holding events, with each system exclusive event's bytes.
struct Track {
  std::vector<EVENT> events;
  std::vector<std::vector<std::uint8_t>> sysex;
  char name[TRACK_NAME_SIZE];
  char instrument[TRACK_NAME_SIZE];
};

std::vector<Track> tracks_with_events() {
  std::vector<Track> tracks;
  for (int k = 0; k < MAXTRACKS; ++k) {
    if (patinfo[k].num_events() == 1) continue;
    Track t{patinfo[k].events, {}, {}, {}};
    for (EVENT& e : t.events)
      if (e.is_sysex()) {
        t.sysex.push_back(sysex_bytes(e.sysex_ref()));
        e.set_sysex_ref(0);
      }
    std::memcpy(t.name, trkinfo[k].name, sizeof t.name);
    std::memcpy(t.instrument, trkinfo[k].instrument, sizeof t.instrument);
    tracks.push_back(std::move(t));
  }
  return tracks;
}

bool same_text(const char (&a)[TRACK_NAME_SIZE], const char (&b)[TRACK_NAME_SIZE]) {
  return std::strncmp(a, b, TRACK_NAME_SIZE) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool prepared = (prepare(), true);
  static_cast<void>(prepared);
  import_midi_data({data, size}, {});
  reports.shown.clear();
  bool rechannelled = false;
  for (const TRKINFO& t : trkinfo) rechannelled |= t.chan != 0;
  const std::vector<Track> before = tracks_with_events();

  const std::optional<std::vector<std::uint8_t>> file = export_midi_data({});
  check(file.has_value());
  reports.shown.clear();
  import_midi_data(*file, {});
  check(!reports.complaint(rechannelled));
  reports.shown.clear();
  if (rechannelled) return 0;

  const std::vector<Track> after = tracks_with_events();
  check(after.size() == before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    check(after[i].events == before[i].events && after[i].sysex == before[i].sysex);
    check(same_text(after[i].name, before[i].name) && same_text(after[i].instrument, before[i].instrument));
  }
  return 0;
}

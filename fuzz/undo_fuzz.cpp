// Fuzz target for reading the undo file back.
//
// Whatever the undo file holds when Undo reads it, the read must not fault,
// and must either restore the song or refuse and leave the song exactly as
// it was. A restored song keeps every track's invariants: at most MAXEVENTS
// events, the DATA_END last, the events in time order or not, as the file
// had them, but every system exclusive reference its own chain.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "edit/undo.h"
#include "song/host.h"
#include "song/seq.h"
#include "song/storage.h"
#include "song/sysex.h"

namespace {

using namespace orv;

class Silence : public Reporter {
 public:
  int show(const Report&) override { return IDNO; }
};

// A small song on the two selected tracks: notes, a controller and a system
// exclusive message.
void small_song() {
  song_reset();
  for (int k = 0; k < 2; ++k) {
    insert_event(k, make_event(0x90, 0, 60, 100), 480);
    insert_event(k, make_event(0xB0, 240, 7, 90), 0);
    const std::uint8_t bytes[] = {0x43, 0x10, 0x4C};
    EVENT sx = make_event(SYSEX, 960);
    sx.set_sysex_ref(sysex_create(bytes));
    patinfo[k].events.insert(patinfo[k].events.end() - 1, sx);
    trkinfo[k].selected = 1;
  }
}

// The run's undo directory, removed when the run ends.
std::string& scratch() {
  static std::string dir;
  return dir;
}

void prepare() {
  static Silence silence;
  install_reporter(&silence);
  build_seqdefault();
  std::string dir = (std::filesystem::temp_directory_path() / "orvanta-undo-fuzz-XXXXXX").string();
  if (!::mkdtemp(dir.data())) std::abort();
  scratch() = dir;
  std::atexit([] {
    discard_undo();
    std::error_code ignored;
    std::filesystem::remove_all(scratch(), ignored);
  });
  set_undo_directory(dir + "/orvanta");
}

std::vector<std::vector<EVENT>> tracks() {
  std::vector<std::vector<EVENT>> all;
  for (const PATINFO& p : patinfo) all.push_back(p.events);
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool prepared = (prepare(), true);
  static_cast<void>(prepared);
  small_song();
  if (!save_undo("Fuzz")) std::abort();
  const auto before = tracks();
  // The file the program holds open, given the input's bytes through its name.
  const int fd = ::open(undo_file_path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0 || (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size))) std::abort();
  ::close(fd);
  if (!undo_last()) {
    if (tracks() != before) std::abort();
    return 0;
  }
  for (const PATINFO& p : patinfo) {
    if (p.events.empty() || p.num_events() > MAXEVENTS || !p.last().is_end()) std::abort();
    for (const EVENT& e : p.events)
      if (e.is_sysex() && e.sysex_ref() != 0 && !sysex_block(e.sysex_ref())) std::abort();
  }
  return 0;
}

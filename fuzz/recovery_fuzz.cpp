// Fuzz target for the reader of recovery copies.
//
// The input is put in the recovery directory as a copy. Listing it and
// trying to recover it must not fault; a copy that is recovered must hold a
// song that writes out and reads back to the same bytes, and a copy that is
// listed as damaged must not be recovered.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "platform/file/cursor.h"
#include "files/loadfile.h"
#include "files/recovery.h"
#include "song/host.h"
#include "song/seq.h"

namespace {

using namespace orv;

class Silence : public Reporter {
 public:
  int show(const Report&) override { return IDNO; }
};

// A state directory of the run's own, removed at exit.
struct State {
  State() {
    std::string templ = (std::filesystem::temp_directory_path() / "orvanta-fuzz-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    dir = templ;
    ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
    std::filesystem::create_directories(dir + "/orvanta/recovery");
    copy = dir + "/orvanta/recovery/FUZZ-1.recovery";
    static Silence silence;
    install_reporter(&silence);
    build_seqdefault();
    song_reset();
  }
  ~State() { std::filesystem::remove_all(dir); }
  std::string dir, copy;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static State state;
  std::ofstream(state.copy, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const auto listed = list_recovery_copies(WhichCopies::All);
  if (listed.size() != 1) std::abort();
  RecoveryCopy read;
  if (!recover_song(state.copy, read)) {
    if (!read.damaged && !read.why.empty()) std::abort();
    return 0;
  }
  if (listed[0].damaged || read.damaged) std::abort();
  MemorySink first;
  if (!write_song(first)) std::abort();
  ReadCursor in(first.bytes);
  SongImage song;
  if (read_song(in, song) || install_song(song)) std::abort();
  MemorySink second;
  if (!write_song(second) || second.bytes != first.bytes) std::abort();
  return 0;
}

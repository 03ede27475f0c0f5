// Recovery copies: the song as it stands, kept aside while it has unsaved
// changes, so that a crash, a killed session or a power cut loses no more
// than the work since the last copy.
//
// The copies live in the user's state directory,
// $XDG_STATE_HOME/orvanta/recovery (~/.local/state/orvanta/recovery), which
// is made private to the user (0700) and used only when it is a directory
// of the user's own, not a link. Each running program keeps one copy of the
// song it holds, "STEM-PID.recovery": STEM is the song file's name without
// its extension ("untitled" while untitled; only letters, digits and
// "-_+,=()" kept), PID the program's process id. Should another program's
// file have that name (one that ran under the same process id before a
// restart), the copy is "STEM-PID.2.recovery", and so on.
// A copy is written as a private copy by the writer Save uses
// (files/safesave.h): a temporary beside it, flushed, renamed over it, mode
// 0600, and a link planted at its name is replaced, never followed.
//
// A copy is one file, so that one rename puts all of it in place: its
// journal line (the program that wrote it, when, the song's name and the
// path it belongs at, the sizes and the checksum), then the song file's
// bytes exactly as Save writes them, then the 1024 bytes of the comments
// file. The byte layout stands at the top of recovery.cpp.
//
// A copy whose program no longer runs is left over: that program ended
// without a clean exit. A program is told by its process id, the time the
// process started and the boot it started in, so a process id used again
// by another process or after a restart does not keep a copy alive.
//
// The program's RecoveryWriter takes a snapshot of the song on the calling
// (main) thread and writes it on a thread of its own, which owns the
// snapshot until the write ends; nothing else is shared with that thread.
#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "files/safesave.h"

namespace orv {

// The directory of the copies; empty when the user has no home.
std::string recovery_directory();

struct ProgramIdentity {
  std::int64_t pid = 0;
  std::uint64_t start = 0;  // when the process started, in clock ticks after boot; 0 unknown
  std::string boot;         // the kernel's boot id; empty unknown
  bool operator==(const ProgramIdentity&) const = default;
};
ProgramIdentity this_program();
bool program_is_running(const ProgramIdentity& program);

// The song as a copy keeps it.
struct RecoverySnapshot {
  ProgramIdentity program;
  std::int64_t taken = 0;  // seconds since the epoch
  std::string song_name;   // as the title shows it; empty while untitled
  std::string song_path;   // the song file it belongs at; empty while untitled
  std::vector<std::uint8_t> payload;  // the song file's bytes, then the comments file's
  std::size_t song_size = 0;          // of the payload, the song file's part
};

// Fills `snapshot` from the song in memory, keeping its buffer for reuse;
// false when there was no memory for it.
bool take_recovery_snapshot(RecoverySnapshot& snapshot);
// Where the copy of that song by that program goes: "STEM-PID.recovery",
// or for n > 1 "STEM-PID.n.recovery" (the writer takes the first name no
// other program's file has).
std::string recovery_copy_path(const RecoverySnapshot& snapshot, int n = 1);
// Writes the copy at `copy` (the recovery directory is made if need be).
// Safe on any thread: it reads the snapshot and nothing else.
SaveOutcome write_recovery_copy(const std::string& copy, const RecoverySnapshot& snapshot);

// What a copy says about itself.
struct RecoveryCopy {
  std::string copy;  // the file
  ProgramIdentity program;
  std::int64_t written = 0;  // seconds since the epoch
  std::string song_name, song_path;
  bool damaged = false;
  std::string why;  // what is wrong with a damaged copy
};

enum class WhichCopies { All, LeftOver };
// The copies in the recovery directory, oldest first, each checked through
// (its checksum, and that its song reads). Temporary files of copies whose
// program no longer runs are removed on the way.
std::vector<RecoveryCopy> list_recovery_copies(WhichCopies which);

// Replaces the song in memory by the copy at `copy`: its song and comments,
// titled as the copy says, with unsaved changes, so that Save writes it to
// the file it belongs at. A copy that is damaged (or gone) changes nothing
// and says nothing: false with `read.damaged` and `read.why`. A song that
// could not be installed for want of memory leaves a new untitled song,
// after "Out of Memory".
bool recover_song(const std::string& copy, RecoveryCopy& read);
// Removes the copy; true when it is gone.
bool discard_recovery_copy(const std::string& copy);

// The copy of the song this program holds.
class RecoveryWriter {
 public:
  struct Outcome {
    std::string copy;
    SaveOutcome saved;
    bool written = false;  // false: failed, or the song was the same as in the copy
    std::uint64_t checksum = 0;  // of the snapshot's payload
  };

  RecoveryWriter() = default;
  RecoveryWriter(const RecoveryWriter&) = delete;
  RecoveryWriter& operator=(const RecoveryWriter&) = delete;
  ~RecoveryWriter() { wait(); }

  bool busy() const { return pending_.valid(); }
  // Takes a snapshot of the song and starts writing it; false while the
  // last write is still going on. A song the same as in the copy (content,
  // name and path) is not written again. A snapshot that finds no memory
  // ends at once, as a failed write (ENOMEM).
  bool start();
  // The outcome of the last write, once, when it has ended.
  std::optional<Outcome> finished();
  // Waits for a write going on to end.
  void wait();
  // Removes this program's copy, after the write going on.
  void remove_copy();
  // The copy on disk; empty when there is none.
  const std::string& copy() const { return copy_; }

 private:
  // Takes over a write that has ended.
  void collect();
  std::string free_copy_path() const;

  RecoverySnapshot snapshot_;
  std::future<Outcome> pending_;
  std::optional<Outcome> last_;
  std::string copy_;
  // What the copy on disk holds, so that the same song is not written twice.
  std::uint64_t copy_checksum_ = 0;
  std::string copy_name_, copy_path_;
};

RecoveryWriter& recovery_writer();

}  // namespace orv

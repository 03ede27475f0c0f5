// orvanta-tool: the command-line companion.
//
//   orvanta-tool dump FILE       the song as text (docs/orvanta-tool.md)
//   orvanta-tool convert IN OUT  reads a song and writes it as a song file
//
// Errors go to standard error; the exit status is 0 on success, 1 when a
// file could not be read or written, 2 for a wrong command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "files/filemenu.h"
#include "files/loadfile.h"
#include "song/host.h"
#include "song/seq.h"
#include "tools/songdump.h"

namespace {

using namespace orv;

const char* program = "orvanta-tool";

// The messages the file code can raise, as the program's string table
// words them.
const char* message_text(int id) {
  switch (id) {
    case MSG_WRITE_FAILED: return "Problem writing to file. Disk may be full.";
    case MSG_NOT_A_SONG_FILE: return "Not a valid song file.";
    case MSG_TOO_MANY_EVENTS: return "Too many events.";
    case MSG_CONDUCTOR_FULL: return "Conductor is full.";
    case MSG_UNSUPPORTED_MIDI_FILE: return "Unsupported Midi file format";
    default: return nullptr;
  }
}

// Says every report on standard error; questions are answered No.
class StderrReporter : public Reporter {
 public:
  int show(const Report& r) override {
    switch (r.kind) {
      case ReportKind::FileError:
        std::fprintf(stderr, "%s: %s: %s\n", program, r.path.c_str(), std::strerror(r.error));
        break;
      case ReportKind::OutOfMemory:
        std::fprintf(stderr, "%s: out of memory\n", program);
        break;
      case ReportKind::Message:
      case ReportKind::Warning:
        if (const char* text = message_text(r.id))
          std::fprintf(stderr, "%s: %s\n", program, text);
        else
          std::fprintf(stderr, "%s: message %d\n", program, r.id);
        break;
      case ReportKind::InternalError:
      case ReportKind::Assertion:
        std::fprintf(stderr, "%s: internal error in %s, line %d %s\n", program, r.module.c_str(),
                     r.line, r.expression.c_str());
        break;
      case ReportKind::Question:
        return IDNO;
    }
    return IDOK;
  }
};

int usage() {
  std::fprintf(stderr,
               "usage: %s dump FILE\n"
               "       %s convert IN OUT\n",
               program, program);
  return 2;
}

// Reads a song into the model; the reporter has said what went wrong.
bool load(const std::string& path) {
  if (is_midi_file_name(path)) {
    std::fprintf(stderr, "%s: %s: MIDI files are not supported yet\n", program, path.c_str());
    return false;
  }
  SongReadError why;
  if (load_song_file(path, &why)) return true;
  if (why.fault != SongFault::CannotOpen)
    std::fprintf(stderr, "%s: %s: %s\n", program, path.c_str(), why.what.c_str());
  return false;
}

int dump(const std::string& path) {
  if (!load(path)) return 1;
  const std::string text = dump_song();
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}

// The comments beside IN go beside OUT.
int convert(const std::string& in, const std::string& out) {
  if (!load(in)) return 1;
  set_song_file(in, in);
  read_song_comments();
  if (is_midi_file_name(out)) {
    std::fprintf(stderr, "%s: %s: MIDI files are not supported yet\n", program, out.c_str());
    return 1;
  }
  return save_song_file(out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  StderrReporter reporter;
  install_reporter(&reporter);
  build_seqdefault();
  song_reset();

  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "dump" && argc == 3) return dump(argv[2]);
  if (command == "convert" && argc == 4) return convert(argv[2], argv[3]);
  return usage();
}

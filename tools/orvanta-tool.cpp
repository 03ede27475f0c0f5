// orvanta-tool: the command-line companion.
//
//   orvanta-tool dump FILE                  the song as text (docs/orvanta-tool.md)
//   orvanta-tool convert [OPTIONS] IN OUT   reads a song or MIDI file, writes either
//   orvanta-tool play FILE [OPTIONS]        plays it through the port driver (play_command.cpp)
//   orvanta-tool render FILE OUT.wav        renders it through the built-in synthesizer
//   orvanta-tool record FILE.sng --seconds N   records the driver's inputs into a song file
//   orvanta-tool recover --list | recover FILE OUT   the recovery copies (recover_command.cpp)
//   orvanta-tool --help | --version
//
// A name containing ".MID" (any case) is a Standard MIDI File.
//
// Errors go to standard error; the exit status is 0 on success, 1 when a
// file could not be read or written, 2 for a wrong command line.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/filemenu.h"
#include "files/loadfile.h"
#include "files/midifile.h"
#include "song/host.h"
#include "song/seq.h"
#include "tools/commands.h"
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
    case MSG_NOT_A_MIDI_FILE: return "Not a MIDI FILE or file is currupted.";
    case MSG_READ_PROBLEM: return "Problem reading file.";
    case MSG_SMPTE_UNSUPPORTED: return "SMPTE is not supported";
    case MSG_EXTRA_TRACKS: return "Extra tracks are being ignored";
    case 37: return "Track Chunk occurred before header chunk";
    case MSG_CANT_OPEN_FILE: return "Can't Open File";
    case MSG_MAP_FULL: return "Map is full.";
    case MSG_BAR_DEFINED: return "That bar has been defined.";
    case 108: return "Problem Allocating MIDI In Buffer";
    case 109: return "Problem Allocating MIDI Out Buffer";
    case 112: return "Can't setup your MIDI port.";
    case 114: return "Problem Allocating MIDI Tempo Buffer";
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
      case ReportKind::Warning: {
        // "orvanta-tool: FILE: TEXT (track N) (reason)", each part where it applies.
        std::string line = r.path.empty() ? "" : r.path + ": ";
        const char* text = message_text(r.id);
        line += text ? text : "message " + std::to_string(r.id);
        if (r.track > 0) line += " (track " + std::to_string(r.track) + ")";
        if (r.error != 0) line += std::string(" (") + std::strerror(r.error) + ")";
        std::fprintf(stderr, "%s: %s\n", program, line.c_str());
        break;
      }
      case ReportKind::Notice:
        std::fprintf(stderr, "%s: %s\n", program, r.text.c_str());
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

void print_usage(std::FILE* out) {
  std::fprintf(out,
               "usage: %s dump FILE\n"
               "       %s convert [--merge] [--no-tempo] [--no-meter] [--selected] IN OUT\n",
               program, program);
  std::fprintf(out, "       %s play FILE [--backend NAME] [--connect [N=]PORT]... [--capture OUT.tsv]\n", program);
  std::fprintf(out, "       %s render FILE OUT.wav\n", program);
  std::fprintf(out, "       %s record FILE.sng --seconds N [--backend NAME] [--track K] [--connect-input PORT]...\n", program);
  std::fprintf(out, "       %s recover --list | recover FILE OUT\n", program);
  std::fprintf(out, "       %s --help | --version\n", program);
}

int usage() {
  print_usage(stderr);
  return 2;
}

// --help: the synopsis, what each command does and the exit status.
int help() {
  print_usage(stdout);
  std::fputs("\n"
             "  dump      print a song or MIDI file as text\n"
             "  convert   read a song or MIDI file, write either (a name containing .MID is MIDI)\n"
             "  play      play a file through the port driver\n"
             "  render    render a file through the built-in synthesizer into a WAV file\n"
             "  record    record the driver's inputs into a song file\n"
             "  recover   list the recovery copies of unsaved songs, or write one out\n"
             "\n"
             "Exit status: 0 done, 1 a file could not be read or written (or no backend\n"
             "started), 2 a wrong command line. See orvanta-tool(1).\n",
             stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

struct Options {
  MidiImportOptions import;
  MidiExportOptions export_;
};

// One warning line per kind of event the import dropped, with the count.
void warn_of_drops(const std::string& path, const MidiImportDrops& drops) {
  const auto warn = [&](std::uint32_t n, const char* one, const char* many) {
    if (n > 0) std::fprintf(stderr, "%s: warning: %s: %u %s dropped\n", program, path.c_str(), n, n == 1 ? one : many);
  };
  warn(drops.zero_tempos, "Set Tempo of 0", "Set Tempos of 0");
  warn(drops.unusable_meters, "time signature the song cannot hold", "time signatures the song cannot hold");
}

// Reads a song or MIDI file into the model; the reporter has said what went
// wrong. A MIDI file that raised any message is refused rather than
// converted with less than it holds.
bool load(const std::string& path, const Options& options = {}) {
  if (is_midi_file_name(path)) {
    MidiImportDrops drops;
    const bool loaded = import_midi_file(path, options.import, &drops) == MidiImport::Loaded;
    warn_of_drops(path, drops);
    return loaded;
  }
  SongReadError why;
  if (load_song_file(path, &why)) return true;
  if (why.fault != SongFault::CannotOpen)
    std::fprintf(stderr, "%s: %s: %s\n", program, path.c_str(), why.what.c_str());
  return false;
}

// The dump goes straight to standard output, a megabyte at a time.
int dump(const std::string& path) {
  if (!load(path)) return 1;
  int error = 0;
  const bool written = dump_song([&](std::string_view piece) {
    while (!piece.empty()) {
      const ssize_t n = ::write(STDOUT_FILENO, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? errno : EIO;
        return false;
      }
      piece.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  });
  if (written) return 0;
  file_message_box(MSG_WRITE_FAILED, "standard output", error);
  return 1;
}

// The comments beside a song file IN go beside a song file OUT.
int convert(const std::string& in, const std::string& out, const Options& options) {
  if (!load(in, options)) return 1;
  if (is_midi_file_name(out)) return export_midi_file(out, options.export_) ? 0 : 1;
  if (!is_midi_file_name(in)) {
    set_song_file(in, in);
    read_song_comments();
  }
  return save_song_file(out) ? 0 : 1;
}

// convert's flags, then IN and OUT.
int convert_command(int argc, char** argv) {
  Options options;
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--merge") {
      options.import.merge = true;
    } else if (arg == "--no-tempo") {
      options.import.keep_tempo = false;
      options.export_.save_tempo = false;
    } else if (arg == "--no-meter") {
      options.import.keep_meter = false;
      options.export_.save_meter = false;
    } else if (arg == "--selected") {
      options.export_.tracks = TrackChoice::Selected;
    } else if (arg.starts_with("--")) {
      std::fprintf(stderr, "%s: unknown option %s\n", program, arg.c_str());
      return usage();
    } else {
      names.push_back(arg);
    }
  }
  if (names.size() != 2) return usage();
  return convert(names[0], names[1], options);
}

}  // namespace

bool orv::tool::load_song_or_midi(const std::string& path) { return load(path); }

int main(int argc, char** argv) {
  StderrReporter reporter;
  install_reporter(&reporter);
  build_seqdefault();
  song_reset();

  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "--help" && argc == 2) return help();
  if (command == "--version" && argc == 2) return std::puts("orvanta-tool " ORVANTA_VERSION) < 0 ? 1 : 0;
  if (command == "dump" && argc == 3) return dump(argv[2]);
  if (command == "convert") return convert_command(argc, argv);
  if (command == "play") return orv::tool::play_command(argc, argv);
  if (command == "render") return orv::tool::render_command(argc, argv);
  if (command == "record") return orv::tool::record_command(argc, argv);
  if (command == "recover") return orv::tool::recover_command(argc, argv);
  return usage();
}

// orvanta-tool: the command-line companion.
//
//   orvanta-tool dump FILE                  the song as text (docs/orvanta-tool.md)
//   orvanta-tool convert [OPTIONS] IN OUT   reads a song or MIDI file, writes either
//   orvanta-tool play FILE [OPTIONS]        plays it through the port driver (play_command.cpp)
//   orvanta-tool render FILE OUT.wav        renders it through the built-in synthesizer
//   orvanta-tool record FILE.sng --seconds N   records the driver's inputs into a song file
//   orvanta-tool edit [--script FILE] IN OUT [COMMAND...]   edits as the menus do (edit_command.cpp)
//
// A name containing ".MID" (any case) is a Standard MIDI File.
//
// Errors go to standard error; the exit status is 0 on success, 1 when a
// file could not be read or written, 2 for a wrong command line.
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
    case MSG_HOLE_NEEDS_ONE_REGION: return "Can't delete hole when more than one region is defined";
    case MSG_OUT_OF_RANGE: return "Out of Range.";
    case MSG_INVALID_ENTRY: return "Invalid Entry.";
    case MSG_NOTHING_TO_PASTE: return "Nothing to Paste.";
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

// A notice's text with its runs of blanks made one.
std::string one_line(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Says every report on standard error, after the context when there is
// one; questions are answered No.
class StderrReporter : public Reporter {
 public:
  int show(const Report& r) override {
    const std::string head = context.empty() ? program : std::string(program) + ": " + context;
    switch (r.kind) {
      case ReportKind::FileError:
        std::fprintf(stderr, "%s: %s: %s\n", head.c_str(), r.path.c_str(), std::strerror(r.error));
        break;
      case ReportKind::OutOfMemory:
        std::fprintf(stderr, "%s: out of memory\n", head.c_str());
        break;
      case ReportKind::Message:
      case ReportKind::Warning:
        if (const char* text = message_text(r.id))
          std::fprintf(stderr, "%s: %s\n", head.c_str(), text);
        else
          std::fprintf(stderr, "%s: message %d\n", head.c_str(), r.id);
        break;
      case ReportKind::Notice:
        std::fprintf(stderr, "%s: %s\n", head.c_str(), one_line(r.text).c_str());
        break;
      case ReportKind::InternalError:
      case ReportKind::Assertion:
        std::fprintf(stderr, "%s: internal error in %s, line %d %s\n", head.c_str(), r.module.c_str(),
                     r.line, r.expression.c_str());
        break;
      case ReportKind::Question:
        return IDNO;
    }
    return IDOK;
  }

  std::string context;
};

StderrReporter stderr_reporter;

int usage() {
  std::fprintf(stderr,
               "usage: %s dump FILE\n"
               "       %s convert [--merge] [--no-tempo] [--no-meter] [--selected] IN OUT\n",
               program, program);
  std::fprintf(stderr, "       %s play FILE [--backend NAME] [--connect [N=]PORT]... [--capture OUT.tsv]\n", program);
  std::fprintf(stderr, "       %s render FILE OUT.wav\n", program);
  std::fprintf(stderr, "       %s record FILE.sng --seconds N [--backend NAME] [--track K] [--connect-input PORT]...\n", program);
  std::fprintf(stderr, "       %s edit [--script FILE] IN OUT [COMMAND...]   (edit --help lists the verbs)\n", program);
  return 2;
}

struct Options {
  MidiImportOptions import;
  MidiExportOptions export_;
};

// Reads a song or MIDI file into the model; the reporter has said what went
// wrong. A MIDI file that raised any message is refused rather than
// converted with less than it holds.
bool load(const std::string& path, const Options& options = {}) {
  if (is_midi_file_name(path)) return import_midi_file(path, options.import) != 0;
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

// Writes the song to OUT, a song or MIDI file by its name; the comments
// beside a song file IN go beside a song file OUT.
bool save(const std::string& in, const std::string& out, const Options& options = {}) {
  if (is_midi_file_name(out)) return export_midi_file(out, options.export_) != 0;
  if (!is_midi_file_name(in)) {
    set_song_file(in, in);
    read_song_comments();
  }
  return save_song_file(out);
}

int convert(const std::string& in, const std::string& out, const Options& options) {
  if (!load(in, options)) return 1;
  return save(in, out, options) ? 0 : 1;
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
bool orv::tool::save_song_or_midi(const std::string& in, const std::string& out) { return save(in, out); }
void orv::tool::set_report_context(const std::string& context) { stderr_reporter.context = context; }

int main(int argc, char** argv) {
  install_reporter(&stderr_reporter);
  build_seqdefault();
  song_reset();

  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "dump" && argc == 3) return dump(argv[2]);
  if (command == "convert") return convert_command(argc, argv);
  if (command == "play") return orv::tool::play_command(argc, argv);
  if (command == "render") return orv::tool::render_command(argc, argv);
  if (command == "record") return orv::tool::record_command(argc, argv);
  if (command == "edit") return orv::tool::edit_command(argc, argv);
  return usage();
}

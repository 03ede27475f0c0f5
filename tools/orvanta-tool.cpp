// orvanta-tool: the command-line companion.
//
//   orvanta-tool dump FILE                  the song as text (docs/orvanta-tool.md)
//   orvanta-tool convert [OPTIONS] IN OUT   reads a song or MIDI file, writes either
//   orvanta-tool play FILE [OPTIONS]        plays it through the port driver (play_command.cpp)
//   orvanta-tool render FILE OUT.wav        renders it through the built-in synthesizer
//   orvanta-tool record FILE.sng --seconds N   records the driver's inputs into a song file
//   orvanta-tool instruments FILE.db        lists an instrument database
//   orvanta-tool edit [--script FILE] IN OUT [COMMAND...]   edits as the menus do (edit_command.cpp)
//   orvanta-tool recover --list | recover FILE OUT   the recovery copies (recover_command.cpp)
//   orvanta-tool --help | --version
//
// A name containing ".MID" (any case) is a Standard MIDI File.
//
// Errors go to standard error; the exit status is 0 on success, 1 when a
// file could not be read or written, 2 for a wrong command line.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/record.h"
#include "edit/tap.h"
#include "files/filemenu.h"
#include "files/instruments.h"
#include "files/loadfile.h"
#include "files/midifile.h"
#include "platform/portdrv/log.h"
#include "song/host.h"
#include "song/seq.h"
#include "tools/commands.h"
#include "tools/songdump.h"

namespace {

using namespace orv;

const char* program = "orvanta-tool";

// The messages the file and editing code can raise, as the program's
// string table words them.
const char* message_text(int id) {
  switch (id) {
    case MSG_NOTE_TOO_HIGH: return "Found note too high to transpose. Data not affected.";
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
    case MSG_ONE_TRACK_ONLY: return "Only one track can be selected.";
    case MSG_NOTHING_TO_PASTE: return "Nothing to Paste.";
    case MSG_SMPTE_UNSUPPORTED: return "SMPTE is not supported";
    case MSG_EXTRA_TRACKS: return "Extra tracks are being ignored";
    case 37: return "Track Chunk occurred before header chunk";
    case MSG_CANT_SHIFT_BACK: return "Can't shift ahead of beginning.";
    case MSG_CANT_OPEN_FILE: return "Can't Open File";
    case MSG_MAP_FULL: return "Map is full.";
    case MSG_BAR_DEFINED: return "That bar has been defined.";
    case MSG_CANT_FIT_TEMPO: return "Can't fit tempo in that time.";
    case MSG_NO_TAP_NOTES: return "No notes available for determining tempo.";
    case 108: return "Problem Allocating MIDI In Buffer";
    case 109: return "Problem Allocating MIDI Out Buffer";
    case 112: return "Can't setup your MIDI port.";
    case 114: return "Problem Allocating MIDI Tempo Buffer";
    default: return nullptr;
  }
}

// Each line of `text` on standard error after `head`, its runs of blanks
// made one.
void say_lines(const std::string& head, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line;
    for (std::size_t i = at; i < end; ++i)
      if (text[i] != ' ' || (!line.empty() && line.back() != ' ')) line += text[i];
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::fprintf(stderr, "%s: %s\n", head.c_str(), line.c_str());
    at = end + 1;
  }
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
      case ReportKind::Warning: {
        // "orvanta-tool: FILE: TEXT (track N) (reason)", each part where it
        // applies, then the lines that follow the message's own text.
        std::string line = r.path.empty() ? "" : r.path + ": ";
        if (const char* text = message_text(r.id)) line += text;
        else if (r.id != 0) line += "message " + std::to_string(r.id);
        if (r.track > 0) line += " (track " + std::to_string(r.track) + ")";
        if (r.error != 0) line += std::string(" (") + std::strerror(r.error) + ")";
        if (!line.empty()) std::fprintf(stderr, "%s: %s\n", head.c_str(), line.c_str());
        say_lines(head, r.text);
        break;
      }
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

void print_usage(std::FILE* out) {
  std::fprintf(out,
               "usage: %s [--verbose] dump FILE\n"
               "       %s convert [--merge] [--no-tempo] [--no-meter] [--selected] IN OUT\n",
               program, program);
  std::fprintf(out, "       %s play FILE [--backend NAME] [--connect [N=]PORT]... [--capture OUT.tsv]\n", program);
  std::fprintf(out, "       %s render FILE OUT.wav\n", program);
  std::fprintf(out, "       %s record FILE.sng --seconds N [--backend NAME] [--track K] [--connect-input PORT]...\n", program);
  std::fprintf(out, "       %s instruments FILE.db\n", program);
  std::fprintf(out, "       %s edit [--script FILE] IN OUT [COMMAND...]   (edit --help lists the verbs)\n", program);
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
             "  instruments  list an instrument database\n"
             "  edit      run editing commands on a song or MIDI file (edit --help lists them)\n"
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
  if (load_song_file(path, &why)) {
    // The comments beside the song come with it, so that what the run does
    // to them is what is written beside OUT.
    set_song_file(path, path);
    read_song_comments();
    return true;
  }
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

// The database's records as the program's list holds them after reading
// the file: its last record first.
int instruments(const std::string& path) {
  InputFile file(path);
  if (!file.is_open()) {
    file_error_box(file.error(), path);
    return 1;
  }
  ReadCursor in(file.fd(), file.size());
  std::vector<INSTRUMENT> records;
  if (const auto refusal = read_instrument_records(in, records)) {
    report_refusal(*refusal);
    std::fprintf(stderr, "%s: %s: %s\n", program, path.c_str(), refusal->what.c_str());
    return 1;
  }
  std::string text;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const INSTRUMENT& r = records[records.size() - 1 - i];
    text += "instrument " + std::to_string(i) + " " + quoted(r.name) + " port=" + std::to_string(r.port) +
            " chan=" + std::to_string(r.chan) + " patch=" + std::to_string(r.patch) +
            " bank=" + std::to_string(r.bank) + "\n";
  }
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}

// Writes the song to OUT, a song or MIDI file by its name; the comments
// beside a song file IN go beside a song file OUT.
bool save(const std::string& out, const Options& options = {}) {
  if (is_midi_file_name(out)) return export_midi_file(out, options.export_) != 0;
  return save_song_file(out);
}

int convert(const std::string& in, const std::string& out, const Options& options) {
  if (!load(in, options)) return 1;
  return save(out, options) ? 0 : 1;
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
bool orv::tool::save_song_or_midi(const std::string& out) { return save(out); }
void orv::tool::set_report_context(const std::string& context) { stderr_reporter.context = context; }

int main(int argc, char** argv) {
  // --verbose, anywhere: the libraries under the driver say what they have to.
  const auto end = std::remove_if(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--verbose") == 0; });
  if (end != argv + argc) {
    orv::portdrv::set_verbose(true);
    argc = static_cast<int>(end - argv);
    argv[argc] = nullptr;
  }
  install_reporter(&stderr_reporter);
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
  if (command == "instruments" && argc == 3) return instruments(argv[2]);
  if (command == "edit") return orv::tool::edit_command(argc, argv);
  if (command == "recover") return orv::tool::recover_command(argc, argv);
  return usage();
}

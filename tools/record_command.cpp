// orvanta-tool record FILE.sng --seconds N [--backend NAME] [--track K] [--connect-input PORT]
//
// Records what arrives at the driver's first input into track K (1..64,
// default 1) of the song in FILE.sng (a new song when the file does not
// exist) for N seconds, keeps the take by the song's recording options
// (overdub, replace or punch) and saves the song back. The song plays
// while it records, as in the program. `--connect-input` links a JACK or
// ALSA port to the input by name, instead of the configured links; it may
// be given more than once. An interrupt ends the take early; it is kept.
// A take larger than the track holds goes on in the next free tracks or,
// without those, to a MIDI file beside the song; the loss of the backend (a
// JACK server that stops) keeps the take so far. The song is saved in each
// case, and the status is 1 all the same: the take is not whole, or not
// where it was asked for, and so it is when incoming messages were lost.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/getdata.h"
#include "engine/notify.h"
#include "engine/port.h"
#include "engine/record.h"
#include "engine/transport.h"
#include "files/filemenu.h"
#include "files/loadfile.h"
#include "files/takefile.h"
#include "platform/portdrv/config.h"
#include "platform/portdrv/driver.h"
#include "song/host.h"
#include "tools/commands.h"
#include "tools/headless.h"

namespace orv::tool {
namespace {

int usage() {
  std::fprintf(stderr,
               "usage: orvanta-tool record FILE.sng --seconds N [--backend NAME] [--track K] "
               "[--connect-input PORT]...\n");
  return 2;
}

// Answers "Save recording?" with Yes; everything else goes to the tool's
// own reporter.
class KeepTheTake : public Reporter {
 public:
  explicit KeepTheTake(Reporter& inner) : inner_(inner) {}
  int show(const Report& r) override { return r.kind == ReportKind::Question ? IDYES : inner_.show(r); }

 private:
  Reporter& inner_;
};

// A take the song cannot hold goes to a file beside it.
class TakeFiles : public RecordViews {
 public:
  explicit TakeFiles(std::string song) : song_(std::move(song)) {}
  std::string keep_take_aside(std::span<const TrackImage> tracks) override { return save_take_file(song_, tracks); }

 private:
  std::string song_;
};

// How long the stop may take to come back as the driver's notification.
constexpr double kStopWaitSeconds = 2;

struct Options {
  std::string file;
  double seconds = 0;
  std::string backend;
  int track = 1;
  std::vector<std::string> inputs;
};

bool parse_number(const std::string& text, double& value) {
  std::size_t used = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == text.size();
}

// 0 when the options are good, else the exit status.
int parse(int argc, char** argv, Options& o) {
  bool have_seconds = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--seconds" && has_value) {
      if (!parse_number(argv[++i], o.seconds) || !(o.seconds > 0)) {
        std::fprintf(stderr, "orvanta-tool: --seconds %s: give a number of seconds above 0\n", argv[i]);
        return 2;
      }
      have_seconds = true;
    } else if (arg == "--backend" && has_value) {
      o.backend = argv[++i];
      if (!is_built_backend(o.backend)) return 2;
    } else if (arg == "--track" && has_value) {
      double k = 0;
      if (!parse_number(argv[++i], k) || k < 1 || k > MAXTRACKS || k != static_cast<int>(k)) {
        std::fprintf(stderr, "orvanta-tool: --track %s: give a track 1..%d\n", argv[i], MAXTRACKS);
        return 2;
      }
      o.track = static_cast<int>(k);
    } else if (arg == "--connect-input" && has_value) {
      o.inputs.emplace_back(argv[++i]);
    } else if (arg.starts_with("--")) {
      const bool known = arg == "--seconds" || arg == "--backend" || arg == "--track" || arg == "--connect-input";
      std::fprintf(stderr, "orvanta-tool: %s %s\n", known ? "missing value after" : "unknown option", arg.c_str());
      return usage();
    } else if (o.file.empty()) {
      o.file = arg;
    } else {
      return usage();
    }
  }
  if (o.file.empty() || !have_seconds) return usage();
  if (is_midi_file_name(o.file)) {
    std::fprintf(stderr, "orvanta-tool: %s: record writes a song file, not a MIDI file\n", o.file.c_str());
    return 2;
  }
  return 0;
}

portdrv::Config config_for(const Options& o) {
  portdrv::Config config = read_tool_config();
  if (config.setup.inputs.empty()) config.setup.inputs.push_back({config.setup.client_name + " In 1", {}});
  if (!o.inputs.empty()) config.setup.inputs[0].connect = o.inputs;
  return config;
}

enum class Take { None, Whole, Short };

// Opens the driver on the first backend that starts, records, and closes.
// Short when the backend was lost or input could not be kept.
Take record_take(const Options& o, const portdrv::Config& config) {
  for (const std::string& name : backends_to_try(config, o.backend)) {
    std::unique_ptr<portdrv::Backend> backend = make_tool_backend(name);
    if (!backend) continue;
    portdrv::Backend& used = *backend;
    NotificationQueue queue;
    const std::unique_ptr<portdrv::Driver> driver = open_driver(std::move(backend), config, queue);
    if (!driver) continue;
    announce_backend();
    Loop loop(queue, used);
    queue.pump();
    select_only_track(o.track - 1);
    curtime = 0;
    mark_dirty();
    transport_key(TransportKey::Record);
    const bool started = recording && is_running();
    if (started) {
      loop.run_for(o.seconds, [] { return interrupted().load() || !recording; });
      transport_key(TransportKey::Stop);
      loop.run_for(kStopWaitSeconds, [] { return !recording; });
    }
    // A driver that never said it stopped still ends the take.
    if (recording) finish_recording();
    const bool lost = driver->lost().has_value();
    port_close();
    if (!started) {
      std::fprintf(stderr, "orvanta-tool: %s: the transport did not start\n", name.c_str());
      return Take::None;
    }
    return lost || lost_input_of_take() > 0 ? Take::Short : Take::Whole;
  }
  return Take::None;
}

}  // namespace

int record_command(int argc, char** argv) {
  Options o;
  if (const int status = parse(argc, argv, o)) return status;
  if (std::filesystem::exists(o.file) && !load_song_or_midi(o.file)) return 1;
  const portdrv::Config config = config_for(o);

  Reporter& tool_reporter = reporter();
  KeepTheTake keep(tool_reporter);
  install_reporter(&keep);
  install_song_events(&engine_song_events());
  std::error_code no_cwd;
  const std::filesystem::path song = std::filesystem::absolute(o.file, no_cwd);
  TakeFiles take_files(no_cwd ? o.file : song.string());
  install_record_views(&take_files);
  program_ready = true;
  // Rewinding after the stop would only send the settings once more.
  seqinfo.auto_rewind = 0;
  Take take = Take::None;
  {
    const CatchInterrupts catching;
    take = record_take(o, config);
  }
  program_ready = false;
  install_record_views(nullptr);
  install_song_events(nullptr);
  install_reporter(&tool_reporter);
  if (take == Take::None) return 1;
  std::printf("track %d holds %u events\n", o.track, patinfo[o.track - 1].num_events() - 1);
  return save_song_file(o.file) && take == Take::Whole && !last_take_overflow().happened() ? 0 : 1;
}

}  // namespace orv::tool

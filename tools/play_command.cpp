// orvanta-tool play FILE [--backend NAME] [--connect [N=]PORT]... [--capture OUT.tsv]
//
// Plays a song or MIDI file from its start to its end through the port
// driver, on the configured backends (or the one named), and can write
// every message sent to a file, one line each.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/portdrv/capture.h"
#include "platform/portdrv/config.h"
#include "tools/commands.h"
#include "tools/headless.h"

namespace orv::tool {
namespace {

int usage() {
  std::fprintf(stderr, "usage: orvanta-tool play FILE [--backend NAME] [--connect [N=]PORT]... [--capture OUT.tsv]\n");
  return 2;
}

struct Connect {
  int output;  // 0-based
  std::string port;
};

// "N=PORT" links output N, a plain "PORT" output 1. False for an N that is
// no output number.
bool parse_connect(const std::string& arg, Connect& c) {
  const auto eq = arg.find('=');
  c = {0, arg};
  if (eq == std::string::npos) return !arg.empty();
  const std::string n = arg.substr(0, eq);
  if (n.empty() || n.size() > 2 || !std::all_of(n.begin(), n.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return false;
  c = {std::stoi(n) - 1, arg.substr(eq + 1)};
  return c.output >= 0 && c.output < 16 && !c.port.empty();
}

}  // namespace

int play_command(int argc, char** argv) {
  std::string file, backend, capture;
  std::vector<Connect> connects;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--backend" && has_value) {
      backend = argv[++i];
      if (!is_built_backend(backend)) return 2;
    } else if (arg == "--connect" && has_value) {
      Connect c;
      if (!parse_connect(argv[++i], c)) {
        std::fprintf(stderr, "orvanta-tool: --connect %s: give PORT or N=PORT with N an output 1..16\n", argv[i]);
        return 2;
      }
      connects.push_back(c);
    } else if (arg == "--capture" && has_value) {
      capture = argv[++i];
    } else if (arg.starts_with("--")) {
      const bool known = arg == "--backend" || arg == "--connect" || arg == "--capture";
      std::fprintf(stderr, "orvanta-tool: %s %s\n", known ? "missing value after" : "unknown option", arg.c_str());
      return usage();
    } else if (file.empty()) {
      file = arg;
    } else {
      return usage();
    }
  }
  if (file.empty()) return usage();

  std::ofstream out;
  if (!capture.empty()) {
    out.open(capture);
    if (!out) {
      std::fprintf(stderr, "orvanta-tool: %s: cannot write\n", capture.c_str());
      return 1;
    }
  }
  if (!load_song_or_midi(file)) return 1;

  portdrv::Config config = read_tool_config();
  // Connections given here replace the configured ones of their output.
  std::vector<bool> replaced(16, false);
  for (const Connect& c : connects) {
    auto& outputs = config.setup.outputs;
    while (static_cast<int>(outputs.size()) <= c.output)
      outputs.push_back({config.setup.client_name + " Out " + std::to_string(outputs.size() + 1), {}});
    if (!replaced[c.output]) outputs[c.output].connect.clear();
    replaced[c.output] = true;
    outputs[c.output].connect.push_back(c.port);
  }
  std::optional<HeadlessRun> run;
  {
    const CatchInterrupts catching;
    run = play_headless(config, backends_to_try(config, backend), Announce::Backend);
  }
  if (!run) return 1;
  if (out.is_open()) {
    for (const auto& m : run->messages) out << portdrv::capture_line(m.when, m.output, m.bytes) << '\n';
    out.close();
    if (!out) {
      std::fprintf(stderr, "orvanta-tool: %s: cannot write\n", capture.c_str());
      return 1;
    }
  }
  return run->lost ? 1 : 0;
}

}  // namespace orv::tool

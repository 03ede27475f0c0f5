/*
 * Turns the settings text into a Config and a Config back into text. Reading starts from the
 * built-in defaults and lets each line replace one setting, so later lines win over earlier ones
 * and a bad line costs only itself. Port settings may name a port beyond the current count, which
 * then grows the list. Writing goes through a temporary file that takes the real name only once it
 * is complete.
 */
#include "platform/portdrv/config.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orv::portdrv {
namespace {

std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  // Blank parts are dropped, so repeated spaces or a trailing comma yield no empty backend, word
  // or link.
  for (std::string part; std::getline(in, part, sep);)
    if (!trim(part).empty()) parts.push_back(trim(part));
  return parts;
}

// "output 2 name" -> the port list, index 1 and "name".
bool port_key(const std::string& key, Config& config, std::vector<PortSpec>*& ports, std::size_t& index,
              std::string& field) {
  // A key has exactly three words here. Anything else returns false, and read_config then reports
  // it as an unknown setting.
  const std::vector<std::string> words = split(key, ' ');
  if (words.size() != 3 || (words[0] != "output" && words[0] != "input")) return false;
  const int number = std::atoi(words[1].c_str());
  if (number < 1 || number > 16) return false;
  ports = words[0] == "output" ? &config.setup.outputs : &config.setup.inputs;
  index = static_cast<std::size_t>(number - 1);
  field = words[2];
  return field == "name" || field == "connect";
}

std::string default_port_name(bool output, std::size_t index) {
  return std::string(output ? "Orvanta Out " : "Orvanta In ") + std::to_string(index + 1);
}

void resize(std::vector<PortSpec>& ports, std::size_t n, bool output) {
  const std::size_t old = ports.size();
  // Ports that stay keep their names and links, and only the added ones get default names. A
  // smaller count cuts off the ports at the end together with their settings.
  ports.resize(n);
  for (std::size_t i = old; i < n; ++i) ports[i].name = default_port_name(output, i);
}

}  // namespace

Config read_config(const std::string& path, std::vector<std::string>* problems) {
  Config config;
  std::ifstream in(path);
  if (!in) return config;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // The comment goes before the line is searched for '=', so an '=' inside a comment does not
    // count.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    if (trim(line).empty()) continue;
    const auto eq = line.find('=');
    auto problem = [&](const std::string& what) {
      if (problems) problems->push_back("line " + std::to_string(number) + ": " + what);
    };
    if (eq == std::string::npos) {
      problem("no '='");
      continue;
    }
    const std::string key = trim(line.substr(0, eq));
    const std::string value = trim(line.substr(eq + 1));
    std::vector<PortSpec>* ports = nullptr;
    std::size_t index = 0;
    std::string field;
    if (key == "backend") {
      config.backends = split(value, ' ');
    } else if (key == "outputs" || key == "inputs") {
      const int n = std::atoi(value.c_str());
      if (n < (key == "outputs" ? 1 : 0) || n > 16) problem(key + " must be 0..16 (outputs at least 1)");
      else resize(key == "outputs" ? config.setup.outputs : config.setup.inputs, static_cast<std::size_t>(n), key == "outputs");
    } else if (key == "client name") {
      config.setup.client_name = value;
    } else if (key == "jack server") {
      config.setup.server = value;
    } else if (key == "capture") {
      config.capture = value;
    } else if (key == "sound font") {
      config.setup.sound_font = value;
    } else if (key == "mtc rate") {
      const int rate = std::atoi(value.c_str());
      if (rate == 24 || rate == 25 || rate == 30) config.mtc_rate = rate;
      else problem("mtc rate must be 24, 25 or 30");
    } else if (port_key(key, config, ports, index, field)) {
      const bool output = ports == &config.setup.outputs;
      // With one output configured, "output 3 name" gives index 2 and grows the list to three. The
      // second output then has its default name.
      if (index >= ports->size()) resize(*ports, index + 1, output);
      if (field == "name") (*ports)[index].name = value;
      else (*ports)[index].connect = split(value, ',');
    } else {
      problem("unknown setting '" + key + "'");
    }
  }
  return config;
}

bool write_config(const std::string& path, const Config& config) {
  // The old file stays untouched until the rename at the end, so a failed write leaves the
  // previous configuration in place. The inner block closes the stream before the rename.
  const std::string temp = path + ".new";
  {
    std::ofstream out(temp);
    if (!out) return false;
    out << "# Orvanta port driver configuration\n";
    out << "backend =";
    for (const auto& b : config.backends) out << ' ' << b;
    out << "\nclient name = " << config.setup.client_name << '\n';
    // The counts come before the port lines, because read_config cuts the list when it meets a
    // smaller count.
    out << "outputs = " << config.setup.outputs.size() << '\n';
    out << "inputs = " << config.setup.inputs.size() << '\n';
    auto ports = [&](const char* kind, const std::vector<PortSpec>& list) {
      for (std::size_t i = 0; i < list.size(); ++i) {
        out << kind << ' ' << i + 1 << " name = " << list[i].name << '\n';
        if (list[i].connect.empty()) continue;
        out << kind << ' ' << i + 1 << " connect = ";
        for (std::size_t c = 0; c < list[i].connect.size(); ++c) out << (c ? ", " : "") << list[i].connect[c];
        out << '\n';
      }
    };
    ports("output", config.setup.outputs);
    ports("input", config.setup.inputs);
    if (!config.setup.sound_font.empty()) out << "sound font = " << config.setup.sound_font << '\n';
    if (!config.setup.server.empty()) out << "jack server = " << config.setup.server << '\n';
    out << "mtc rate = " << config.mtc_rate << '\n';
    if (!config.capture.empty()) out << "capture = " << config.capture << '\n';
    // The flush brings out write errors, such as a full disk, while it is still possible to keep
    // the old file.
    if (!out.flush()) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

std::string default_config_path() {
  // An empty XDG_CONFIG_HOME counts as unset. Without HOME the path starts at the current
  // directory.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/orvanta/portdrv.conf";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + "/.config/orvanta/portdrv.conf";
}

}  // namespace orv::portdrv

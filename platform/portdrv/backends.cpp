/*
 * Finds backends by name and passes port listing and WAV rendering on to the modules that provide
 * them. Two backends are linked in directly; the others count as known only when their build flag
 * is set, and are loaded when asked for. Load failures come back as words for the user.
 */
#include <algorithm>
#include <memory>

#include "platform/portdrv/backend.h"
#include "platform/portdrv/module.h"
#include "platform/portdrv/null/null.h"
#include "platform/portdrv/ports.h"
#include "platform/portdrv/synth/render.h"
#include "platform/portdrv/virtual/virtual.h"

namespace orv::portdrv {
namespace {

// The backends built as modules (module.h), in the order the driver tries
// them by default.
std::vector<std::string_view> module_backends() {
  // The views point at string literals, so they stay valid after the vector is gone.
  std::vector<std::string_view> names;
#ifdef ORV_HAVE_SYNTH
  names.push_back("synth");
#endif
#ifdef ORV_HAVE_JACK
  names.push_back("jack");
#endif
#ifdef ORV_HAVE_ALSA
  names.push_back("alsa");
#endif
  return names;
}

bool is_module_backend(std::string_view name) {
  const auto names = module_backends();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::unique_ptr<Backend> make_backend(std::string_view name, std::string* why) {
  if (name == "virtual") return std::make_unique<VirtualBackend>();
  if (name == "null") return std::make_unique<NullBackend>();
  if (!is_module_backend(name)) {
    if (why) *why = "not built into this program";
    return nullptr;
  }
  const BackendModule* module = load_backend_module(name, why);
  return module ? module->make() : nullptr;
}

std::vector<std::string_view> backend_names() {
  // The modules come first, so a caller trying names in order reaches "virtual" and "null" last.
  std::vector<std::string_view> names = module_backends();
  names.push_back("virtual");
  names.push_back("null");
  return names;
}

PortList list_ports(std::string_view backend, const BackendSetup& setup) {
  // A name that is no module gives an empty list without a problem text; only a failed load fills
  // in problem.
  if (!is_module_backend(backend)) return {};
  PortList none;
  const BackendModule* module = load_backend_module(backend, &none.problem);
  if (!module) return none;
  return module->other_ports ? module->other_ports(setup) : PortList{};
}

std::string render_wav(const std::vector<TimedMessage>& messages, Nanos length, const std::string& sound_font,
                       const std::string& path) {
  // Tested before loading, so a build without the synthesizer gets this plain answer.
  if (!is_module_backend("synth")) return "the built-in synthesizer is not built into this program";
  std::string why;
  const BackendModule* module = load_backend_module("synth", &why);
  if (!module) return why;
  return module->render_wav(messages, length, sound_font, path);
}

}  // namespace orv::portdrv

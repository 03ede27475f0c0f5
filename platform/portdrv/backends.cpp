#include <memory>

#include "platform/portdrv/backend.h"
#include "platform/portdrv/null/null.h"
#include "platform/portdrv/virtual/virtual.h"
#ifdef ORV_HAVE_SYNTH
#include "platform/portdrv/synth/synth.h"
#endif
#ifdef ORV_HAVE_JACK
#include "platform/portdrv/jack/jack.h"
#endif
#ifdef ORV_HAVE_ALSA
#include "platform/portdrv/alsa/alsa.h"
#endif

namespace orv::portdrv {

std::unique_ptr<Backend> make_backend(std::string_view name) {
#ifdef ORV_HAVE_SYNTH
  if (name == "synth") return std::make_unique<SynthBackend>();
#endif
#ifdef ORV_HAVE_JACK
  if (name == "jack") return std::make_unique<JackBackend>();
#endif
#ifdef ORV_HAVE_ALSA
  if (name == "alsa") return std::make_unique<AlsaBackend>();
#endif
  if (name == "virtual") return std::make_unique<VirtualBackend>();
  if (name == "null") return std::make_unique<NullBackend>();
  return nullptr;
}

std::vector<std::string_view> backend_names() {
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
  names.push_back("virtual");
  names.push_back("null");
  return names;
}

}  // namespace orv::portdrv

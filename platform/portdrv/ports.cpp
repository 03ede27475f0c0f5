/*
 * Hands the request for other programs' ports to the named backend if it is compiled in; any other
 * name gets an empty list without a problem text.
 */
#include "platform/portdrv/ports.h"

#ifdef ORV_HAVE_JACK
#include "platform/portdrv/jack/jack.h"
#endif
#ifdef ORV_HAVE_ALSA
#include "platform/portdrv/alsa/alsa.h"
#endif

namespace orv::portdrv {

PortList list_ports(std::string_view backend, [[maybe_unused]] const BackendSetup& setup) {
#ifdef ORV_HAVE_JACK
  if (backend == "jack") return JackBackend::other_ports(setup);
#endif
#ifdef ORV_HAVE_ALSA
  if (backend == "alsa") return AlsaBackend::other_ports();
#endif
  return {};
}

}  // namespace orv::portdrv

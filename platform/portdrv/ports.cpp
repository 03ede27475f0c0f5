#include "platform/portdrv/ports.h"

#ifdef ORV_HAVE_JACK
#include <jack/jack.h>
#endif
#ifdef ORV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace orv::portdrv {
namespace {

#ifdef ORV_HAVE_JACK
PortList jack_ports(const BackendSetup& setup) {
  PortList list;
  jack_set_error_function([](const char*) {});
  jack_set_info_function([](const char*) {});
  jack_status_t status{};
  const std::string name = setup.client_name + " setup";
  jack_client_t* c = setup.server.empty()
                         ? jack_client_open(name.c_str(), JackNoStartServer, &status)
                         : jack_client_open(name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                            &status, setup.server.c_str());
  if (!c) {
    list.problem = "no JACK server is running";
    return list;
  }
  auto fill = [&](unsigned long flags, std::vector<std::string>& out) {
    if (const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_MIDI_TYPE, flags)) {
      for (const char** p = ports; *p; ++p) out.emplace_back(*p);
      jack_free(static_cast<void*>(ports));
    }
  };
  fill(JackPortIsInput, list.destinations);
  fill(JackPortIsOutput, list.sources);
  jack_client_close(c);
  return list;
}
#endif

#ifdef ORV_HAVE_ALSA
void quiet(const char*, int, const char*, int, const char*, ...) {}

PortList alsa_ports() {
  PortList list;
  snd_lib_error_set_handler(&quiet);
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
    list.problem = "no ALSA sequencer on this machine";
    return list;
  }
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_malloc(&client);
  snd_seq_port_info_malloc(&port);
  snd_seq_client_info_set_client(client, -1);
  const int self = snd_seq_client_id(seq);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(port);
      if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
      const std::string name =
          std::string(snd_seq_client_info_get_name(client)) + ":" + std::to_string(snd_seq_port_info_get_port(port));
      const unsigned to = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
      const unsigned from = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
      if ((caps & to) == to) list.destinations.push_back(name);
      if ((caps & from) == from) list.sources.push_back(name);
    }
  }
  snd_seq_port_info_free(port);
  snd_seq_client_info_free(client);
  snd_seq_close(seq);
  return list;
}
#endif

}  // namespace

PortList list_ports(std::string_view backend, [[maybe_unused]] const BackendSetup& setup) {
#ifdef ORV_HAVE_JACK
  if (backend == "jack") return jack_ports(setup);
#endif
#ifdef ORV_HAVE_ALSA
  if (backend == "alsa") return alsa_ports();
#endif
  return {};
}

}  // namespace orv::portdrv

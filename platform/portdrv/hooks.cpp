/*
 * Passes the messages of JACK, ALSA and FluidSynth to the host that loaded this module.
 * route_library_messages() stores the host and installs a hook in each library compiled in; the
 * hooks end in say(), which adds the library's name.
 */
#include "platform/portdrv/hooks.h"

#include <cstdarg>
#include <cstdio>

#ifdef ORV_HAVE_JACK
#include <jack/jack.h>
#endif
#ifdef ORV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#ifdef ORV_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

namespace orv::portdrv {
namespace {

// Borrowed, not owned, so it must outlive every hook. Until it is set, say() drops messages.
const ModuleHost* the_host = nullptr;

void say(const char* library, const char* text) {
  if (the_host && the_host->library_message) the_host->library_message(library, text);
}

#ifdef ORV_HAVE_ALSA
// ALSA's handler is printf-like, with the place in its source first.
void alsa_message(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  // Longer text is cut off, not overrun: vsnprintf stops at the buffer's size.
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  char line_text[768];
  if (err != 0)
    std::snprintf(line_text, sizeof line_text, "%s:%d:(%s) %s: %s", file, line, function, text, snd_strerror(err));
  else
    std::snprintf(line_text, sizeof line_text, "%s:%d:(%s) %s", file, line, function, text);
  say("alsa-lib", line_text);
}
#endif

}  // namespace

void route_library_messages(const ModuleHost* host) {
  // Set before the hooks, so that a message arriving at once already finds its host.
  the_host = host;
#ifdef ORV_HAVE_JACK
  jack_set_error_function([](const char* text) { say("libjack", text); });
  jack_set_info_function([](const char* text) { say("libjack", text); });
#endif
#ifdef ORV_HAVE_ALSA
  snd_lib_error_set_handler(&alsa_message);
#endif
#ifdef ORV_HAVE_FLUIDSYNTH
  for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid_set_log_function(level, [](int, const char* text, void*) { say("fluidsynth", text); }, nullptr);
#endif
}

}  // namespace orv::portdrv

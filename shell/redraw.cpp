/*
 * Keeps one replaceable handler in a function-local static and hands redraw requests on to it.
 */
#include "shell/redraw.h"

#include <utility>

namespace orv {
namespace {

RedrawHandler& handler() {
  static RedrawHandler h;
  return h;
}

}  // namespace

void install_redraw_handler(RedrawHandler h) { handler() = std::move(h); }

void redraw_views(int track) {
  if (handler()) handler()(track);
}

}  // namespace orv

// How the dialogs that change the song ask the windows to show it again.
//
// The window registry installs the handler that refreshes its views; until
// it does, a request does nothing. `track` names the track whose views need
// it (note lists, track sheet, song editor), or is -1 for every view.
#pragma once

#include <functional>

namespace orv {

using RedrawHandler = std::function<void(int track)>;
// nullptr removes the handler.
void install_redraw_handler(RedrawHandler handler);
void redraw_views(int track = -1);

}  // namespace orv

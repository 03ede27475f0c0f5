/*
 * Small helpers that the event editors share: dialogs that pick a track or channel, changes to the
 * song position and play indexes, mouse confinement and status text. They keep no state of their
 * own but write the program's globals, such as curtime and curevent, so callers must redraw what
 * depends on these.
 */
#include "editors/editwin.h"

#include <algorithm>

#include "engine/port.h"
#include "engine/transport.h"
#include "platform/window/draw.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "shell/trackdlg.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "views/timeaxis.h"
#include "views/transport.h"
#include "views/trksheet.h"

namespace orv {

using namespace win;

int choose_editor_track(HWND owner, int track) {
  const int chosen = track_select_dialog(owner, track + 1) - 1;
  // This also runs after Cancel, with the track that was passed in. The -1 sent to the song editor
  // stands for no particular track.
  if (seqinfo.follow_track) {
    select_only_track(chosen);
    refresh_trksheet();
    route_echo();
    post_message(hwnd_songedit, WM_COMMAND, CMD_REDRAW, make_lparam(-1, 0));
  }
  return chosen;
}

int channel_dialog(HWND owner, int channel) {
  int chosen = channel;
  DLGDESC d;
  d.template_name = "CHANNEL";
  d.controls = {dlg_field(210, DLG_INT, &chosen, 1, 16), dlg_spin(211, DLG_SPIN_UP), dlg_spin(212, DLG_SPIN_DOWN)};
  return run_dialog(d, owner) == DLG_STORED ? chosen : channel;
}

void make_index_current(int trk, std::uint32_t index) {
  // The reset sets the index of every track, so it has to come before this track's own index is
  // written, or the choice would be lost.
  reset_play_indices();
  curevent[trk] = index;
  single_track_index_set = true;
  mark_dirty();
}

void confine_mouse(HWND hwnd, RECT client) {
  // The cursor is clipped in screen coordinates, so both corners are converted first.
  const POINT a = client_to_screen(hwnd, {client.left, client.top});
  const POINT b = client_to_screen(hwnd, {client.right, client.bottom});
  const RECT screen{a.x, a.y, b.x, b.y};
  clip_cursor(&screen);
}

void free_mouse() {
  clip_cursor(nullptr);
  release_capture();
}

ScrollStep scroll_song_position(int code, int thumb, std::uint32_t first) {
  if (is_running()) return {};
  switch (code) {
    case SB_LINELEFT:
    case SB_LINERIGHT: {
      const int by = code == SB_LINELEFT ? -1 : 1;
      // At measure 1 a step left, and at 999 a step right, changes nothing, so curtime stays
      // within the measures the bar can show.
      if ((by < 0 && first <= 1) || (by > 0 && first >= LAST_MEASURE)) return {};
      curtime = same_place_measures_away(curtime, by);
      reset_play_indices();
      mark_dirty();
      return {ScrollStep::Line, first + static_cast<std::uint32_t>(by)};
    }
    case SB_PAGELEFT: measure_back(edit_measures); break;
    case SB_PAGERIGHT: measure_forward(edit_measures); break;
    // A thumb at 0 goes to measure 1, as measures count from 1.
    case SB_THUMBPOSITION: curtime = bar_start(static_cast<std::uint32_t>(std::clamp(thumb, 1, LAST_MEASURE))); break;
    default: return {};
  }
  return {ScrollStep::Moved, first};
}

int shown_measures() { return std::clamp(edit_measures, 1, MOST_MEASURES); }

int caption() { return get_system_metrics(SM_CYCAPTION); }

int status_y() { return (caption() - line_height) / 2; }

void status_text(HDC dc, int column, const std::string& text) {
  set_bk_mode(dc, OPAQUE);
  set_bk_color(dc, rgb(255, 255, 255));
  set_text_color(dc, rgb(0, 0, 0));
  text_out(dc, column * char_width, status_y(), text);
}

}  // namespace orv

/*
 * Runs the tap tempo dialog and hands its track and beat choice to tap_tempo, then refreshes the
 * display if that succeeds. Cancelling the dialog leaves the remembered track and the song alone.
 */
#include "editors/tapdlg.h"

#include "edit/tap.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "shell/dlghandler.h"
#include "shell/registry.h"

namespace orv {
namespace {

constexpr int ID_TRACK = 132;
constexpr int ID_TRACK_UP = 373;
constexpr int ID_TRACK_DOWN = 374;
constexpr int ID_FIRST_BEAT = 375;  // "1"; 380 is "32"
constexpr int kQuarterChoice = 2;   // "4"

int kept_track = 1;  // the tap track of the last run

}  // namespace

void tap_tempo_command(win::HWND owner) {
  if (is_running()) return;
  int track = tap_track_preset(kept_track);
  int beat = kQuarterChoice;
  DLGDESC d;
  d.template_name = "TAP";
  d.controls.push_back(dlg_field(ID_TRACK, DLG_INT, &track, 1, MAXTRACKS));
  d.controls.push_back(dlg_spin(ID_TRACK_UP, DLG_SPIN_UP));
  d.controls.push_back(dlg_spin(ID_TRACK_DOWN, DLG_SPIN_DOWN));
  const int last = ID_FIRST_BEAT + static_cast<int>(TAP_BEATS.size()) - 1;
  // All the radio buttons share beat, which later serves as an index into TAP_BEATS, so the ids
  // must follow that table's order.
  for (int id = ID_FIRST_BEAT; id <= last; ++id) d.controls.push_back(dlg_radio(id, &beat, ID_FIRST_BEAT, last));
  if (run_dialog(d, owner) != DLG_STORED) return;
  // Remembered even when tap_tempo then fails.
  kept_track = track;
  // Read before tap_tempo so that the tempo display is redrawn only on a real change.
  const int tempo = seqinfo.tempo;
  if (!tap_tempo({track, TAP_BEATS[static_cast<std::size_t>(beat)]})) return;
  if (seqinfo.tempo != tempo) transport_views().redraw_tempo();
  route_echo();  // the tap track is the current track now
  refresh_all_views(-1);
}

}  // namespace orv

/*
 * Runs the options dialogs shown before a MIDI file is imported or exported. The import dialog has
 * a procedure of its own that reads and writes midi_import_options directly; the export dialog is
 * described as a table of controls bound to local ints, which are copied into midi_export_options
 * afterwards. In both, the options change only on Continue.
 */
#include "shell/midioptdlg.h"

#include "files/midifile.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"

namespace orv {
namespace {

using namespace win;

void show_check(HWND dlg, int id, bool on) { check_dlg_button(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool checked(HWND dlg, int id) { return is_dlg_button_checked(dlg, id) == BST_CHECKED; }

}  // namespace

LRESULT MIDIOPTIONSPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      // The marks are the dialog's only working copy: clicks alter them alone, and the options are
      // read here and written at Continue.
      show_check(dlg, MIDIOPT_MERGE, midi_import_options.merge);
      show_check(dlg, MIDIOPT_KEEP_TEMPO, midi_import_options.keep_tempo);
      show_check(dlg, MIDIOPT_KEEP_METER, midi_import_options.keep_meter);
      return 1;  // the focus on the first tab stop
    case WM_COMMAND: {
      const int id = loword(wp);
      // OK and Cancel are dealt with before the toggling below, which would otherwise treat them
      // as controls to be marked.
      if (id == win::IDOK) {  // Continue
        midi_import_options.merge = checked(dlg, MIDIOPT_MERGE);
        midi_import_options.keep_tempo = checked(dlg, MIDIOPT_KEEP_TEMPO);
        midi_import_options.keep_meter = checked(dlg, MIDIOPT_KEEP_METER);
        end_dialog(dlg, 1);
        return 1;
      }
      if (id == win::IDCANCEL) {  // Escape or close: there is no control 2
        end_dialog(dlg, 0);
        return 1;
      }
      // Any other control's command toggles its check mark; commands that
      // come from no control of the dialog (MIDI input) are not for it.
      if (hiword(wp) == BN_CLICKED && get_dlg_item(dlg, id))
        show_check(dlg, id, !checked(dlg, id));
      return 1;
    }
    default: return 0;
  }
}

int run_midi_options_dialog(HWND owner) {
  // Any result other than 1 becomes 0, so a caller can read it as go on or leave.
  return dialog_box("MIDI_FILE_OPTIONS", owner, MIDIOPTIONSPROC) == 1 ? 1 : 0;
}

int run_export_dialog(HWND owner) {
  // Both radio entries below share this int and the id range 101..102; its value is the position
  // in that range, 0 for Selected and 1 for All.
  int tracks = midi_export_options.tracks == TrackChoice::Selected ? 0 : 1;
  int save_tempo = midi_export_options.save_tempo ? 1 : 0;
  int save_meter = midi_export_options.save_meter ? 1 : 0;
  DLGDESC d;
  d.template_name = "EXPORT";
  d.controls.push_back(dlg_radio(EXPORT_SELECTED, &tracks, EXPORT_SELECTED, EXPORT_ALL));
  d.controls.push_back(dlg_radio(EXPORT_ALL, &tracks, EXPORT_SELECTED, EXPORT_ALL));
  d.controls.push_back(dlg_field(EXPORT_SAVE_TEMPO, DLG_CHECK, &save_tempo, 0, 1));
  d.controls.push_back(dlg_field(EXPORT_SAVE_METER, DLG_CHECK, &save_meter, 0, 1));
  // The table holds the addresses of the three locals, so they must live until this call returns.
  // Leaving without OK drops them.
  if (run_dialog(d, owner) != DLG_STORED) return 0;
  midi_export_options.tracks = tracks == 0 ? TrackChoice::Selected : TrackChoice::All;
  midi_export_options.save_tempo = save_tempo != 0;
  midi_export_options.save_meter = save_meter != 0;
  return 1;
}

}  // namespace orv

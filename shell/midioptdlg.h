// The options dialogs of Standard MIDI File import and export.
//
// "MIDI_FILE_OPTIONS" (MIDIOPTIONSPROC) comes before an import: its three
// check boxes, "&Merge" (136), "Keep &Tempo Changes" (558) and "Keep Meter
// &Changes" (559), open showing midi_import_options; a click on any control
// other than "Continue" toggles that control's check mark, and "Continue"
// copies the three marks into midi_import_options and ends with 1.
//
// "EXPORT" comes before an export and is run by DLGHANDLER: the radio
// buttons "&Selected Tracks Only" (101) / "&All Tracks" (102) give the track
// choice 0 / 1, the check boxes "Save &Tempo Changes" (104) and "Save &Meter
// Changes" (105) the other two options; "Continue" (id 1, OK) stores them in
// midi_export_options and ends with 1.
//
// Neither dialog has a cancel button. Escape and the caption's close button
// still end them, with 0 and the options left as they were: the user backed
// out, and the caller leaves the import or export undone.
#pragma once

#include "platform/window/defs.h"

namespace orv {

inline constexpr int MIDIOPT_MERGE = 136;
inline constexpr int MIDIOPT_KEEP_TEMPO = 558;
inline constexpr int MIDIOPT_KEEP_METER = 559;
inline constexpr int EXPORT_SELECTED = 101;
inline constexpr int EXPORT_ALL = 102;
inline constexpr int EXPORT_SAVE_TEMPO = 104;
inline constexpr int EXPORT_SAVE_METER = 105;

// 1 after Continue (the options stored), 0 after Escape or close.
int run_midi_options_dialog(win::HWND owner);
int run_export_dialog(win::HWND owner);

win::LRESULT MIDIOPTIONSPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

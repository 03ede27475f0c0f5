// The small dialogs of the Options and Goto menus, run by DLGHANDLER.
//
// "CONTROLS": what playback sends and chases, the punch window, the start
// and stop times and auto rewind. The punch times open at bar 1 (there are
// no marked regions to take them from yet); the start and stop times show
// start_time and stop_time. Every bar:beat:tick field takes bars 1..999,
// beats 1..meter_num and ticks up to a beat of the current meter.
//
// "METRONOME": accent, click source and lead-in beats open from the driver's
// parameters 18, 34 and 28, the click and lead-in choices from seqinfo. OK
// stores them and sets those parameters; a running transport gets the click
// it now wants.
//
// "CHANFILTER": one check box per channel (101..116) for chan_filter.
// "KEY": "&Sharps" (220) / "&Flats" (221) for key_flats; OK redraws the views,
// whose note names follow it.
//
// A settings dialog whose OK changed seqinfo sets song_changed: the song file
// keeps the settings.
//
// Each returns 1 when OK stored the values, 0 otherwise.
#pragma once

#include <array>

#include "platform/window/defs.h"
#include "shell/dlghandler.h"
#include "song/seq.h"

namespace orv {

int controls_dialog(win::HWND owner);
int metronome_dialog(win::HWND owner);
int channel_filter_dialog(win::HWND owner);
int key_dialog(win::HWND owner);

}  // namespace orv

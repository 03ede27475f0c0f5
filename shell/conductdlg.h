// The conductor's dialogs: the meter map, the meter, the tempo and the SMPTE
// display settings.
//
// Every rule of the meter map and the tempo (the map's size, bars defined
// twice, the first entry, the tempo limits, the conductor entries that go
// with them) lives in song/conduct.h; these dialogs only gather the values
// and call it.
//
// "METERMAP" lists one line per meter entry. Edit (the default button, and a
// double click on a line) opens "METER" for the first entry and
// "METERMAPEDIT" for the others; Add opens "METERMAPEDIT" at bar 2 with the
// current meter; Delete removes the selected entry, but never the first
// (beep); New leaves only the first entry. The letters a, d, e and n act as
// the four buttons also while the list has the focus. The changes are made at
// once, so OK and Escape both close the dialog, redraw the views and set
// song_changed.
//
// "TEMPO" is modeless: "&Set" applies the typed tempo when it lies within
// min_tempo..max_tempo and beeps otherwise; the scroll bar steps by 1 (line),
// 10 (page), or goes to either end or to the thumb, within the same limits;
// each change sets the tempo and the start tempo and redraws the views. While
// it is open the owner's menu item "&Tempo..." is checked.
#pragma once

#include "platform/window/defs.h"

namespace orv {

inline constexpr int CMD_TEMPO_DIALOG = 400;

// 1 when OK closed it.
int meter_map_dialog(win::HWND owner);
// The song's start meter. 1 when the meter was set.
int meter_dialog(win::HWND owner);
// Frame rate and format of the SMPTE display. 1 when they were stored.
int smpte_dialog(win::HWND owner);

// Opens the tempo dialog, or closes it when it is open.
void toggle_tempo_dialog(win::HWND owner);
// The open tempo dialog, or none.
win::HWND tempo_dialog();
// Shows the song's tempo again (after the driver changed it).
void refresh_tempo_dialog();

win::LRESULT METERMAPDLGPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT TEMPODLGPROC(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

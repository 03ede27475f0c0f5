// The track property dialogs and the Track menu's track commands.
//
// Each dialog changes one setting of the selected tracks. It opens on the
// value of the current track (`curtrack`), or on the setting's default when
// several tracks are selected, and on OK writes every selected track
// through the track operations of edit/tracks.h; Cancel changes nothing.
// Name, Status, Mode, Pitch and Pan are tables run by DLGHANDLER; Port,
// Channel, Bank, Patch and Volume have procedures of their own. Status,
// Mode, Pitch, Port, Channel and Bank do not open while the sequencer runs.
// After OK the track sheet is redrawn; a renamed track's editors retitle
// themselves (command 2003), and Status and Mode also redraw the song
// editor.
//
// Channel, Bank, Patch and Volume share one pattern: an Enable box that
// switches the field and its arrows on and off (off stores none), the
// default shown when the track has none or several are selected, arrows
// that wrap (Channel 16 to 1 and back, the others 127 to 0), and an OK
// that refuses a number out of range or a text that is no number with
// "Out of Range.", the field's text selected and the dialog open.
#pragma once

#include "platform/window/defs.h"

namespace orv {

// Each returns 1 when OK changed the tracks, 0 otherwise.
int edit_track_name(win::HWND owner);
int edit_track_status(win::HWND owner);
int edit_track_mode(win::HWND owner);
int edit_track_pitch(win::HWND owner);
int edit_track_pan(win::HWND owner);
int edit_track_port(win::HWND owner);
int edit_track_chan(win::HWND owner);
int edit_track_bank(win::HWND owner);
int edit_track_patch(win::HWND owner);
int edit_track_volume(win::HWND owner);

// Enter or a double click on a track sheet column (views/trksheet_rules.h):
// the column's dialog, or the Instrument dialog; false for a column that
// has none (Solo).
bool open_column_dialog(win::HWND owner, int column);

// The Track menu. Erase (501) and Kill (502) ask "Are You Sure?" first;
// Copy (505) and Merge (506) need a single current track and choose the
// destination in the track list (Cancel, or the source itself, does
// nothing); Select (507) makes the track chosen, or on Cancel the one the
// list opened on, the only selected and current track. Every command but
// Select does nothing while the sequencer runs.
void erase_tracks_command(win::HWND frame);
void kill_tracks_command(win::HWND frame);
void copy_track_command(win::HWND frame);
void merge_tracks_command(win::HWND frame);
void select_track_command(win::HWND frame);

win::LRESULT TRKPORTDLG(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT TRKCHANDLG(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT TRKBANKDLG(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT TRKPATCHDLG(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT TRKVOLUMEDLG(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

}  // namespace orv

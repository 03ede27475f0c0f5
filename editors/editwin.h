// What the event editors' windows do alike: the track they show chosen in
// "Track Select", a channel chosen in "Set Channel", an event made current
// by the editor, the mouse held inside an area while a drag lasts, the
// measures a graphic editor shows and the text of its status strip.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/defs.h"

namespace orv {

// "Track Select" opened on `track` (0-based); the track chosen, or `track`
// on Cancel. With Follow Track on, the chosen track also becomes the
// current track, as a click on the track sheet makes it: the sheet, the
// MIDI thru and the song editor follow.
int choose_editor_track(win::HWND owner, int track);
// "Set Channel" (CHANNEL, 1..16) opened on `channel` (1-based); the channel
// chosen, or `channel` on Cancel.
int channel_dialog(win::HWND owner, int channel);
// curevent as every track has it at curtime, this track's set to `index`
// (an editor's own choice, kept until the next locate).
void make_index_current(int trk, std::uint32_t index);
// The mouse held inside `client` (client coordinates of `hwnd`) until
// free_mouse, which also ends the capture.
void confine_mouse(win::HWND hwnd, win::RECT client);
void free_mouse();

// What a graphic editor's horizontal scroll bar did to the song position,
// the view beginning at measure `first`, ignored while the transport runs:
// nothing (also at either end of a line step); a line step, which moved
// curtime by one measure, to the same place in it, and the play indexes
// with it, the view now to begin at measure `first`; or a page or thumb
// step, which moved curtime alone, the view to be laid out on it again.
inline constexpr int LAST_MEASURE = 999;
struct ScrollStep {
  enum Kind { None, Line, Moved } kind = None;
  std::uint32_t first = 0;
};
ScrollStep scroll_song_position(int code, int thumb, std::uint32_t first);

// The measures a graphic editor shows: edit_measures held to 1..9.
inline constexpr int MOST_MEASURES = 9;
int shown_measures();
// The height of the status strip along a graphic editor's top: a caption's.
int caption();
// The y of the status strip's text, and text there at `column` (in
// char_width), black on white.
int status_y();
void status_text(win::HDC dc, int column, const std::string& text);

}  // namespace orv

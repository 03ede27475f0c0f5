// What the event list shows and how its selection moves, in plain C++ over
// the song model; the window (editors/evntlist.h) draws what this decides.
//
// A window lists the events of one track, one a line, from the track's
// `curevent` on: every event but the note-offs (0x8n, and 0x9n with
// velocity 0), up to the end marker, whose line ends the list. It holds at
// most 50 lines; `row_event` keeps the index in the track of each line's
// event, so nothing walks the track from its start: the first line comes
// from curevent (a binary search on the times), the next and previous
// listed events from the neighbours of a line's event.
//
// A line is 72 columns of text: a marker column, the event's text from
// column 1 (channel, position, kind), then Data 1 from column 40, Data 2
// from 50 and the duration from 60. An event inside a marked region (every
// event when none is marked) is drawn white on black, any other in the
// colour of its kind on white.
//
// The scroll bar counts units of four quarter notes; the lines scroll
// sideways in pixels, 10 a line step and the client's width a page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "song/seq.h"

namespace orv {

inline constexpr int EVLIST_MAX_ROWS = 50;
inline constexpr int EVLIST_LINE_COLUMNS = 72;
// Where each text of a line starts; a text's cell reaches to the next.
inline constexpr int COL_MARKER = 0;
inline constexpr int COL_TEXT = 1;
inline constexpr int COL_DATA1 = 40;
inline constexpr int COL_DATA2 = 50;
inline constexpr int COL_DURATION = 60;
// The header's "Duration" stands over the duration's digits.
inline constexpr int COL_DURATION_HEADER = 62;

// One event list window's state.
struct EVLISTWIN {
  int track = 0;  // 0..63
  int rows = 0;   // lines that fit in the window, 0..50
  std::array<std::uint32_t, EVLIST_MAX_ROWS> row_event{};  // index of each line's event
  int sel_row = 0;
  int end_row = 0;     // the end marker's line; rows when it lies below the window
  int marked_row = 0;  // the line drawn with the selection marker
  int hpos = 0;        // horizontal scroll offset in pixels
};

// The lines a client area `height` pixels high holds below the header's
// line and a half, `lh` each: 0..50.
int rows_for_height(int height, int lh);

// Every event but a note-off is listed.
bool is_listed(const EVENT& e);

// The lines from the track's curevent on, the selection on the first.
void fill_lines(EVLISTWIN& w);

// The event of line `row` when the row holds one (up to the end marker's
// line) and the track still has it.
const EVENT* line_event(const EVLISTWIN& w, int row);

struct LineColour {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const LineColour&, const LineColour&) = default;
};
// How a line is drawn: the text on the background.
struct LineColours {
  LineColour text, background;
  friend bool operator==(const LineColours&, const LineColours&) = default;
};
LineColours line_colours(const EVENT& e);

// The texts of an event's line. Data 1, Data 2 and the duration are ten
// blanks where the kind has none.
struct EventLine {
  std::string text;  // from column 1
  std::string data1, data2, duration;
};
// `e` is an event of a track array: a note's duration is measured to its
// note-off.
EventLine event_line(const EVENT* e);

// Moves of the selection. The lines scroll at the window's edges: up when
// Down leaves the last line (the new last line is to be drawn), down when
// Up leaves the first (the new first line). marked_row moves with the
// lines, as the marker's picture does when the window scrolls them.
enum class LineMove { None, Marker, ScrolledUp, ScrolledDown };
// Down stops at the end marker; Up at the first listed event of the track.
LineMove move_down(EVLISTWIN& w);
LineMove move_up(EVLISTWIN& w);

// The line a mouse press at client y selects: none above the first line,
// and none on or below the end marker's line.
std::optional<int> row_at(const EVLISTWIN& w, int y, int lh);

// The line, up to the end marker's, that shows the track's curevent. The
// selected line stays while its event lies at the song position and
// curevent at the same tick: a locate gives curevent the first event of a
// tick, which may be another line of it.
std::optional<int> row_of_curevent(const EVLISTWIN& w);

// The song position comes to the selected line's event: curtime is its
// time, every track's play index is found again and this track's is the
// event itself; the stream is to be rebuilt.
void take_selection(const EVLISTWIN& w);

// The vertical scroll bar's units of four quarter notes.
int scroll_units(ticks_t time);
ticks_t time_of_scroll_units(int units);

// Horizontal scrolling over a line `line_width` pixels wide in a client
// `client_width` wide. A line step moves the contents by dx; the other
// moves repaint.
enum class SideScroll { LineLeft, LineRight, PageLeft, PageRight, Thumb };
struct SideMove {
  bool changed = false;
  bool repaint = false;
  int hpos = 0;
  int dx = 0;  // the contents move right when positive
};
// The scroll range's top: 0 when the whole line fits.
int side_range(int client_width, int line_width);
SideMove side_scroll(SideScroll action, int thumb, int hpos, int client_width, int line_width);

}  // namespace orv

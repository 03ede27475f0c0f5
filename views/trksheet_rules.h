// What the track sheet does to the song, without a window: the selection
// model, the moves of the current track, the column steps, the hit test and
// the layout of the columns.
//
// The sheet shows the 64 tracks one per row. `top_track` is the track in
// the first row and `visible_rows` how many rows fit, so the tracks shown
// are top_track .. top_track + visible_rows - 1 and top_track never passes
// 64 - visible_rows. The current track is `cursor_track` (song/seq.h); the
// selected tracks are those whose TRKINFO `selected` is set, and
// `curtrack()` answers the current track unless two or more are selected.
// `cur_column` (0 Name .. 11 Pan) is the column that keypad + and - step
// and Enter opens.
//
// Every operation here changes the song's settings and the sheet's state
// and says how the window must be redrawn; the window (views/trksheet.h)
// draws and tells the other windows. Operations that change the current
// track or the echo's channel or port also re-route the MIDI echo
// (route_echo of engine/transport.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "song/conduct.h"
#include "song/seq.h"

namespace orv {

// The columns `cur_column` can select, in screen order.
enum SheetColumn : int {
  COL_NAME = 0,
  COL_INSTRUMENT,
  COL_SOLO,
  COL_STATUS,
  COL_MODE,
  COL_PORT,
  COL_CHAN,
  COL_PITCH,
  COL_BANK,
  COL_PATCH,
  COL_VOL,
  COL_PAN,
};
inline constexpr int SHEET_COLUMNS = 12;
// The two columns beside them that are never selected.
inline constexpr int COL_NUMBER = -1;
inline constexpr int COL_EVENTS = SHEET_COLUMNS;

struct TrackSheetState {
  int top_track = 0;
  int cur_column = COL_NAME;
  int anchor_track = 0;  // where the last press landed; a drag selects from it
  int visible_rows = 0;
  int scroll_x = 0;      // horizontal scroll offset in pixels
};
extern TrackSheetState sheet;

// The rows a view of the tracks shows: the sheet's own (`sheet`), or the
// song editor's, which keeps its own first row. `anchor_track` is where
// the view's last press landed.
struct TrackRows {
  int* top_track = nullptr;
  int visible_rows = 0;
  int anchor_track = 0;
};
TrackRows sheet_rows();

// How the window must show a change.
enum class SheetRedraw {
  None,
  ChangedRows,   // the rows whose selection differs from the row cache
  SelectedRows,  // those, then the rows of the selected tracks (a value or the column changed)
  Whole,         // the whole window
};

// ---- the selection model -------------------------------------------------------------------

void deselect_all();
// `trk` alone selected and current; the echo follows it.
void select_track(int trk);
// Track 1 current and on top, the Name column: at start-up, after New and
// after a song is loaded.
void reset_trksheet();
bool track_visible(int trk);

// ---- keys ---------------------------------------------------------------------------------

// Up, Down, Page Up, Page Down, Home and End. A current track scrolled out
// of view comes back first; Shift extends the selection with Down, Page
// Down and End. Each re-routes the echo when it moved anything.
SheetRedraw key_down(bool shift);
SheetRedraw key_up(bool shift);
SheetRedraw key_page_down(bool shift);
SheetRedraw key_page_up();
SheetRedraw key_home();
SheetRedraw key_end(bool shift);
// The same moves on another view of the rows.
SheetRedraw key_down(const TrackRows& rows, bool shift);
SheetRedraw key_up(const TrackRows& rows, bool shift);
SheetRedraw key_page_down(const TrackRows& rows, bool shift);
SheetRedraw key_page_up(const TrackRows& rows);
SheetRedraw key_end(const TrackRows& rows, bool shift);
// Left and Right: the column before or after, wrapping between Name and Pan.
SheetRedraw column_left();
SheetRedraw column_right();

// Keypad + (Up) and - (Down) on the current column, for every selected
// track (the Solo column: the current track). Shift steps Pitch, Bank,
// Patch, Vol and Pan by 10; a value at its limit stays where it is.
// Refused while the transport runs for Solo, Status, Mode, Port, Chan and
// Pitch. Patch, Vol and Pan send the program change or controller 7 or 10
// of each track whose value changed and which has a channel (nothing while
// the driver is closed).
SheetRedraw step_column(int column, Step step, bool shift);
// One step of a stored value of `column` (Status .. Pan; `outputs` is the
// driver's number of outputs, for Port): the limits and cycles above.
int stepped_value(int column, int value, Step step, bool shift, int outputs);
// Enter (or a double click) on the Solo column toggles the current track's
// solo (a muted track cannot be soloed); the window opens the dialogs of
// the other columns (views/trackdlgs.h), so here they do nothing.
SheetRedraw column_enter(int column);

// ---- the mouse --------------------------------------------------------------------------------

// Positions and widths of the 14 columns, in pixels: index 0 the track
// number, 1..12 the selectable columns (COL_NAME + 1 ...), 13 the event count.
struct SheetLayout {
  std::array<int, SHEET_COLUMNS + 2> x{};
  std::array<int, SHEET_COLUMNS + 2> width{};
  int sheet_width = 0;
  int column_x(int column) const { return x[static_cast<std::size_t>(column + 1)]; }
  int column_width(int column) const { return width[static_cast<std::size_t>(column + 1)]; }
};
// `measure` gives the pixel width of a header word in the window's default
// font; `cw` is the sheet font's average character width.
SheetLayout layout_columns(int cw, const std::function<int(std::string_view)>& measure);
// The rows that fit in a client area `height` high with lines `lh` high.
int visible_rows_for(int height, int lh);

// The column under sheet x (mouse x plus the scroll offset), or -1 over the
// number, the event count or a gap.
int hit_column(const SheetLayout& layout, int cw, int x);
// The row under client y; the header counts as the first row.
int hit_row(int y, int lh);

// A left press on `row` (may lie below the last visible row) and `column`
// (-1 for none). Without Shift the selection is dropped first. A press past
// track 64 changes nothing.
SheetRedraw press(int row, int column, bool shift);
// The mouse dragged onto track `trk` with the button down: the tracks
// between the anchor and it are selected (without Shift, only those).
SheetRedraw drag_to(int trk, bool shift);
// The drag's scrolling above and below the window, one track a step; the
// track coming into view joins the dragged range as drag_to() selects it,
// so a fast mouse leaves no gap. False when the sheet is already at that end.
bool drag_scroll_up(bool shift);
bool drag_scroll_down(bool shift);
SheetRedraw drag_to(const TrackRows& rows, int trk, bool shift);
bool drag_scroll_up(const TrackRows& rows, bool shift);
bool drag_scroll_down(const TrackRows& rows, bool shift);

// ---- scrolling ------------------------------------------------------------------------------

enum class ScrollAction { LineBack, LineForward, PageBack, PageForward, Thumb };
// Rows: a line moves top_track by one, a page by the visible rows, the thumb
// to `thumb`, always within 0 .. 64 - visible_rows. False when it stays.
bool scroll_rows(ScrollAction action, int thumb);
bool scroll_rows(const TrackRows& rows, ScrollAction action, int thumb);
// Columns: a line is 10 pixels, a page the client's width; the offset stays
// within 0 .. sheet width - client width. The window either moves its client
// area by `dx` (the content moves right when positive) or repaints it whole.
struct HorizontalScroll {
  bool changed = false;
  bool repaint = false;
  int dx = 0;
};
HorizontalScroll scroll_columns(ScrollAction action, int thumb, int client_width, int sheet_width);

// ---- cells -------------------------------------------------------------------------------------

// The text of a cell: COL_NUMBER, a SheetColumn or COL_EVENTS.
std::string cell_text(int column, int trk);
// The header word of a column ("" for the number).
const char* column_header(int column);

// For each row, the `selected` value it was drawn with; drawing a row
// records it. changed_rows() lists the visible rows whose track's
// selection differs, those that became unselected first.
class RowCache {
 public:
  void drawn(int row, bool selected) { rows_[static_cast<std::size_t>(row)] = selected ? 1 : 0; }
  std::vector<int> changed_rows() const;
  std::vector<int> changed_rows(const TrackRows& rows) const;

 private:
  std::array<std::int8_t, MAXTRACKS> rows_{};
};

}  // namespace orv

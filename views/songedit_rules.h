// What the song editor shows and decides, without a window: its grid of
// one row per track and one column per measure, which measures each row
// starts a note in, the state each cell is drawn in, and where the mouse
// is on the grid.
//
// The editor keeps its own first row and rows shown (independent of the
// track sheet's) and shows `measures` measures from `first_measure`, at
// most 37 of bars 1..999. A cell is used when its track starts a note (a
// note-on of velocity above 0) in that measure: a muted track has none; a
// Loop track shows its notes once; a Link track shows the patterns its
// `links` name laid end to end, each after the previous one's length (its
// end marker's time). A note counts in the measure where it starts,
// however long it lasts.
//
// A cell is drawn in one of four states: empty (white), used (gray),
// empty on a selected track in a marked measure (light gray) and used
// there (black). The cell cache keeps the state each cell was drawn with,
// so a redraw draws only the cells whose state changed.
//
// Layout (u = char_width, lh = line_height): measure numbers every fourth
// measure on the top line, at x = (8i + 4)u; the position marker, a bar 2
// pixels high at y = lh + lh / 2 under the measure of the song position;
// the row headers (track numbers) at x = u; cell (r, c) from x = 4u + 2uc,
// y = 2lh - lh / 4 + r lh, 2u - 2 wide and lh / 2 high. The grid takes
// mouse presses from x = 4u to 4u + 2u x measures and y = 0 to
// (rows + 1) lh.
#pragma once

#include <array>
#include <cstdint>

#include "song/seq.h"
#include "views/trksheet_rules.h"

namespace orv {

inline constexpr int SONG_COLUMNS = 37;      // measures shown at most
inline constexpr int SONG_LAST_MEASURE = 999;

struct SongEditorState {
  int first_measure = 1;  // 1..999
  int measures = 1;       // 1..37
  int first_row = 0;      // the track in the top row
  int rows = 0;           // 0..64
  int anchor_track = 0;   // where the last press on a row landed
  bool recentre = false;  // the next paint puts the measure of curtime first
};
extern SongEditorState song_editor;

// The song editor's rows as the track moves see them.
TrackRows song_editor_rows();

// Rows and measures that fit a client area, clamped to 0..64 and 1..37.
int song_rows_for(int height, int lh);
int song_measures_for(int width, int u);

// For each row shown and each measure shown, 1 when the row's track starts
// a note there. Only the cells shown are found: each by binary search on
// the track's times, so the cost does not grow with the song.
using MeasureUsed = std::array<std::array<std::uint8_t, SONG_COLUMNS>, MAXTRACKS>;
void compute_measure_used(const SongEditorState& view, MeasureUsed& used);
// Whether track `trk` starts a note in [start, end) as the editor shows it
// (its mode, its links and its status taken into account).
bool track_starts_note(int trk, ticks_t start, ticks_t end);

enum CellState : std::uint8_t {
  CELL_EMPTY = 1,
  CELL_USED = 2,
  CELL_EMPTY_MARKED = 3,  // on a selected track, in a marked measure
  CELL_USED_MARKED = 4,
  CELL_NOT_DRAWN = 255,
};
CellState cell_state(bool used, bool selected, bool marked);

// The state each cell was last drawn with (row, column of the view).
class CellCache {
 public:
  CellCache() { forget(); }
  // Every cell is drawn again at the next redraw.
  void forget();
  // True when the cell must be drawn in `state`, which it is then taken
  // to have.
  bool needs(int row, int column, CellState state);

 private:
  std::array<std::array<std::uint8_t, SONG_COLUMNS>, MAXTRACKS> cells_;
};

// Where a point of the client area is on the grid.
struct GridHit {
  bool in_grid = false;  // within the grid's area
  int measure = 0;       // under x: first_measure + column
  int row = 0;           // under y; may lie past the last row shown
};
GridHit hit_grid(const SongEditorState& view, int u, int lh, int x, int y);

// The first measure shown after a scroll or a step, kept within 1..999.
int clamped_first_measure(int measure);

}  // namespace orv

/*
 * Works out the song editor's grid without touching a window: how much fits, which measures hold a
 * note start, how a cell looks and what lies under the mouse. compute_measure_used asks
 * track_starts_note for each cell shown, which searches one pattern or a chain of linked ones.
 */
#include "views/songedit_rules.h"

#include <algorithm>

#include "song/storage.h"
#include "song/timebase.h"

namespace orv {

SongEditorState song_editor;

namespace {

enum class NoteSearch { Found, Beyond, None };

// In one pattern laid at `offset`: the first note-on whose time + offset
// is at least `start`. Found when it lies before `end`, Beyond when it
// (or anything that shows no note-on comes before `end`) does not, None
// when the pattern ends first.
NoteSearch first_note(const PATINFO& pattern, std::uint64_t offset, ticks_t start, ticks_t end) {
  const EVENT* events = pattern.begaddr();
  // Turns start into the pattern's own time, capped before it is narrowed: offset 960 and start
  // 1000 give 40.
  const ticks_t local = start > offset ? static_cast<ticks_t>(std::min<std::uint64_t>(start - offset, MAX_TICKS)) : 0;
  for (std::uint32_t i = find_index_at_time(events, pattern.num_events(), local); !events[i].is_end(); ++i) {
    const EVENT& e = events[i];
    // Tested before the note-on, so a note exactly at end belongs to the next measure.
    if (e.time + offset >= end) return NoteSearch::Beyond;
    if (e.is_note_on()) return NoteSearch::Found;
  }
  return NoteSearch::None;
}

}  // namespace

TrackRows song_editor_rows() { return {&song_editor.first_row, song_editor.rows, song_editor.anchor_track}; }

int song_rows_for(int height, int lh) {
  if (lh <= 0) return 0;
  // A height of 200 with lh = 16 gives (200 - 24) / 16 = 11 rows.
  return std::clamp((height - lh - lh / 2) / lh, 0, MAXTRACKS);
}

int song_measures_for(int width, int u) {
  if (u <= 0) return 1;
  return std::clamp((width / u - 4) / 2, 1, SONG_COLUMNS);
}

bool track_starts_note(int trk, ticks_t start, ticks_t end) {
  const TRKINFO& t = trkinfo[trk];
  if (t.trkstatus == TRK_MUTE) return false;
  if (t.mode != MODE_LINK) return first_note(patinfo[trk], 0, start, end) == NoteSearch::Found;
  std::uint64_t offset = 0;
  // Links count tracks from 1; a 0 or a number above MAXTRACKS ends the chain.
  for (int k = 0; k < MAXTRACKS && t.links[k] != 0 && t.links[k] <= MAXTRACKS; ++k) {
    const PATINFO& pattern = patinfo[t.links[k] - 1];
    if (offset >= end) return false;
    switch (first_note(pattern, offset, start, end)) {
      case NoteSearch::Found: return true;
      // Later patterns start no earlier than this event, so the search can stop.
      case NoteSearch::Beyond: return false;
      case NoteSearch::None: break;
    }
    offset += pattern.last().time;
  }
  return false;
}

void compute_measure_used(const SongEditorState& view, MeasureUsed& used) {
  // One entry more than there are columns, as each column ends where the next begins.
  std::array<ticks_t, SONG_COLUMNS + 1> starts{};
  for (int j = 0; j <= view.measures && j <= SONG_COLUMNS; ++j)
    starts[static_cast<std::size_t>(j)] = bar_start(static_cast<std::uint32_t>(view.first_measure + j));
  for (int k = 0; k < view.rows && view.first_row + k < MAXTRACKS; ++k)
    for (int j = 0; j < view.measures && j < SONG_COLUMNS; ++j)
      used[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] =
          track_starts_note(view.first_row + k, starts[static_cast<std::size_t>(j)],
                            starts[static_cast<std::size_t>(j) + 1])
              ? 1
              : 0;
}

CellState cell_state(bool used, bool selected, bool marked) {
  const bool both = selected && marked;
  if (used) return both ? CELL_USED_MARKED : CELL_USED;
  return both ? CELL_EMPTY_MARKED : CELL_EMPTY;
}

void CellCache::forget() {
  // CELL_NOT_DRAWN equals no state that cell_state returns, so each cell will need drawing.
  for (auto& row : cells_) row.fill(CELL_NOT_DRAWN);
}

bool CellCache::needs(int row, int column, CellState state) {
  std::uint8_t& cell = cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  if (cell == state) return false;
  // Recorded at once, so the caller must draw the cell whenever this returns true.
  cell = state;
  return true;
}

GridHit hit_grid(const SongEditorState& view, int u, int lh, int x, int y) {
  GridHit hit;
  if (u <= 0 || lh <= 0) return hit;
  hit.in_grid = x >= 4 * u && x < 4 * u + 2 * u * view.measures && y >= 0 && y < (view.rows + 1) * lh;
  // With u = 8, x = 100 gives column 68 / 16 = 4. Just left of the grid the division truncates to
  // column 0, so in_grid must be checked as well.
  hit.measure = view.first_measure + (x - 4 * u) / (2 * u);
  // Truncated toward zero, so the line of measure numbers counts as the row
  // above the first.
  hit.row = (y - lh / 2 - lh) / lh + view.first_row;
  return hit;
}

int clamped_first_measure(int measure) { return std::clamp(measure, 1, SONG_LAST_MEASURE); }

}  // namespace orv

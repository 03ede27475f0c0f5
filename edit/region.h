// The marked regions: which spans of the song an edit works on.
//
// The table holds up to 100 regions, each a span of ticks with both ends
// included; an end of SONG_END (0xFFFFFFFF) reaches to the end of the song.
// Regions keep the order in which they were added; they may overlap and are
// neither merged nor sorted. An empty table marks the whole song: that is
// the state at start, after New, after every song load and after Mark All.
// Regions span all tracks: the tracks' `selected` flags say which take
// part, the event filter (edit/filter.h) which events.
//
// The table is in no file and not part of the undo file. Every change is
// announced to the listener the shell installs (an open tool palette is
// told the new count).
#pragma once

#include <cstdint>
#include <functional>

#include "song/seq.h"

namespace orv {

inline constexpr int MAXREGIONS = 100;
inline constexpr ticks_t SONG_END = 0xFFFFFFFF;
inline constexpr int MAX_MARKED_BAR = 999;

struct Region {
  ticks_t start = 0;
  ticks_t end = 0;
  friend bool operator==(const Region&, const Region&) = default;
};

int region_count();
// Region `index` in table order; {0, 0} outside the table.
Region region(int index);

// Yes for every tick when the table is empty; otherwise when some region
// covers the tick.
bool in_marked_region(ticks_t tick);
bool event_in_marked_region(const EVENT& event);
// Start and end of the first region, in table order, that covers the
// event's time; 0 when none does.
ticks_t region_start_of(const EVENT& event);
ticks_t region_end_of(const EVENT& event);
// The smallest region start (0 for an empty table), and the end of the
// region with that start, the first of them in table order on a tie
// (SONG_END for an empty table).
ticks_t marked_start();
ticks_t marked_end();

// The changes. Adding to a full table and deleting or replacing in an
// empty one do nothing; adding and replacing raise an end below its start
// to the start. set_region stores both positions as they are (the Region
// Edit dialog's Edit); an index outside the table does nothing.
void clear_regions();
void add_region(ticks_t start, ticks_t end);
void replace_last_region(ticks_t start, ticks_t end);
void set_region(int index, ticks_t start, ticks_t end);
void delete_region(int index);

// Mark To Start (0 to the song position), Mark To End (the song position
// to the end of the song) and Mark All (the table emptied).
void mark_to_start();
void mark_to_end();
void mark_all();

// For bars 1..999: whether the whole bar, its first tick to its last, is
// marked. compute_marked_measures takes the table as it is now.
void compute_marked_measures();
bool is_measure_marked(int bar);

// Told the region count after every change; nullptr removes it.
using RegionsListener = std::function<void(int count)>;
void install_regions_listener(RegionsListener listener);

}  // namespace orv

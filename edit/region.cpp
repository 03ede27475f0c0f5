/*
 * Keeps the table of marked regions and answers whether a tick is marked and where the marked span
 * lies. Queries read the table as it stands, while the per-measure marks are a separate snapshot.
 * Functions that change the table finish by telling the listener the count, so it sees the new
 * state.
 */
#include "edit/region.h"

#include <algorithm>
#include <array>

#include "song/timebase.h"

namespace orv {
namespace {

std::array<Region, MAXREGIONS> regions;
int count = 0;
// Indexed by bar number, so slot 0 stays unused. Later table changes do not show here until
// compute_marked_measures runs again.
std::array<bool, MAX_MARKED_BAR + 1> measure_marked{};

RegionsListener& listener() {
  static RegionsListener l;
  return l;
}

void changed() {
  if (listener()) listener()(count);
}

// The first region, in table order, that covers `tick`.
const Region* covering(ticks_t tick) {
  for (int i = 0; i < count; ++i)
    if (regions[i].start <= tick && tick <= regions[i].end) return &regions[i];
  return nullptr;
}

// The first region with the smallest start.
const Region* earliest() {
  const Region* found = nullptr;
  for (int i = 0; i < count; ++i)
    if (!found || regions[i].start < found->start) found = &regions[i];
  return found;
}

Region raised(ticks_t start, ticks_t end) { return {start, std::max(start, end)}; }

}  // namespace

int region_count() { return count; }

Region region(int index) { return index >= 0 && index < count ? regions[index] : Region{}; }

bool in_marked_region(ticks_t tick) { return count == 0 || covering(tick) != nullptr; }

bool event_in_marked_region(const EVENT& event) { return in_marked_region(event.time); }

// With an empty table this gives 0 although in_marked_region says yes, so 0 alone does not mean
// unmarked.
ticks_t region_start_of(const EVENT& event) {
  const Region* r = covering(event.time);
  return r ? r->start : 0;
}

ticks_t region_end_of(const EVENT& event) {
  const Region* r = covering(event.time);
  return r ? r->end : 0;
}

ticks_t marked_start() {
  const Region* r = earliest();
  return r ? r->start : 0;
}

// Not the furthest end: regions 0..99 and 50..500 give 99.
ticks_t marked_end() {
  const Region* r = earliest();
  return r ? r->end : SONG_END;
}

void clear_regions() {
  regions.fill({});
  count = 0;
  changed();
}

void add_region(ticks_t start, ticks_t end) {
  if (count == MAXREGIONS) return;
  regions[count++] = raised(start, end);
  changed();
}

void replace_last_region(ticks_t start, ticks_t end) {
  if (count == 0) return;
  regions[count - 1] = raised(start, end);
  changed();
}

// An end below the start is kept; such a region covers no tick but still counts, so the table is
// not empty.
void set_region(int index, ticks_t start, ticks_t end) {
  if (index < 0 || index >= count) return;
  regions[index] = {start, end};
  changed();
}

// Later regions move down one slot, keeping their order, and the freed last slot is reset.
// Deleting the only region marks the whole song again.
void delete_region(int index) {
  if (count == 0 || index < 0 || index >= count) return;
  std::copy(regions.begin() + index + 1, regions.begin() + count, regions.begin() + index);
  regions[--count] = {};
  changed();
}

// The listener is called twice, with 0 and then 1.
void mark_to_start() {
  clear_regions();
  add_region(0, curtime);
}

void mark_to_end() {
  clear_regions();
  add_region(curtime, SONG_END);
}

void mark_all() { clear_regions(); }

void compute_marked_measures() {
  for (std::uint32_t bar = 1; bar <= MAX_MARKED_BAR; ++bar)
    measure_marked[bar] = in_marked_region(bar_start(bar)) && in_marked_region(bar_start(bar + 1) - 1);
}

bool is_measure_marked(int bar) { return bar >= 1 && bar <= MAX_MARKED_BAR && measure_marked[bar]; }

void install_regions_listener(RegionsListener l) { listener() = std::move(l); }

}  // namespace orv

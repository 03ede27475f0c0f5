// The marked events: what an edit of a selected track works on.
//
// An event is marked when it is not marked for removal by the operation in
// progress (bit 7 of its status, song/storage.h), lies in a marked region
// (edit/region.h) and passes the event filter (edit/filter.h). The song
// model asks the same question through its EditScope seam (song/host.h),
// for which marked_scope() is installed.
//
// for_each_marked_event walks a track in storage order over the marked
// events only. It visits just the index spans that the regions cover (found
// by binary search on the track's times) and asks the filter event by event
// only when the filter can refuse any. The visitor may mark later events
// for removal (a note-on taking its note-off); the walk passes over them.
// It never changes the array's length.
//
// for_each_marked_taking_note_offs is the walk the editing operations use:
// a marked note-on takes its note-off along, the first later note-off of
// its channel and note that no earlier note-on of the walk has taken,
// wherever it lies; a note-off is never taken on its own.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "edit/filter.h"
#include "edit/region.h"
#include "song/host.h"
#include "song/storage.h"

namespace orv {

bool is_marked_event(const EVENT* event);

// The EditScope of the song model: marked regions and the event filter.
const EditScope& marked_scope();

// Index spans [first, last) of the events before the DATA_END that lie in
// a marked region, in order and not overlapping.
struct IndexSpan {
  std::size_t first = 0;
  std::size_t last = 0;
};
std::vector<IndexSpan> marked_spans(const std::vector<EVENT>& events);

// The lowest and highest index an operation marked for removal, so that
// unmarking touches only that range.
struct MarkedRange {
  std::size_t low = std::numeric_limits<std::size_t>::max();
  std::size_t high = 0;

  void mark(std::vector<EVENT>& events, EVENT& e) {
    const auto i = static_cast<std::size_t>(&e - events.data());
    if (i < low) low = i;
    if (i > high) high = i;
    mark_for_removal(e);
  }
  bool empty() const { return low > high; }
  void unmark_all(std::vector<EVENT>& events) const {
    for (std::size_t i = low; i <= high && i < events.size(); ++i) unmark(events[i]);
  }
};

// The array's start and each span's end are read once: a visitor's writes
// to the events' bytes could otherwise alias them and have them read again
// at every event.
template <typename Visit>
void for_each_marked_event(std::vector<EVENT>& events, Visit visit) {
  const bool every_event = filter_passes_everything();
  EVENT* const data = events.data();
  for (const IndexSpan& span : marked_spans(events)) {
    const std::size_t last = span.last;
    for (std::size_t i = span.first; i < last; ++i) {
      EVENT& e = data[i];
      if (is_marked_for_removal(e) || (!every_event && !event_passes_filter(&e))) continue;
      visit(e);
    }
  }
}

// Visits every marked event that is not a note-off, in storage order, as
// visit(event, note_off): for a note-on, the note-off it takes (nullptr
// when none is left), for other events nullptr. Each note-off taken is
// marked for removal after its visit, so that no later note-on takes it
// too, and recorded in `marks`.
template <typename Visit>
void for_each_marked_taking_note_offs(std::vector<EVENT>& events, MarkedRange& marks, Visit visit) {
  for_each_marked_event(events, [&](EVENT& e) {
    if (e.is_note_off()) return;
    EVENT* off = e.is_note_on() ? find_note_off(&e) : nullptr;
    visit(e, off);
    if (off) marks.mark(events, *off);
  });
}

}  // namespace orv

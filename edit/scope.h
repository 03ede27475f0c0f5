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
#pragma once

#include <cstddef>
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

template <typename Visit>
void for_each_marked_event(std::vector<EVENT>& events, Visit visit) {
  const bool every_event = filter_passes_everything();
  for (const IndexSpan& span : marked_spans(events)) {
    for (std::size_t i = span.first; i < span.last; ++i) {
      EVENT& e = events[i];
      if (is_marked_for_removal(e) || (!every_event && !event_passes_filter(&e))) continue;
      visit(e);
    }
  }
}

}  // namespace orv

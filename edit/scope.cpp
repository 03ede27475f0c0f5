/*
 * Picks the events an edit works on, either one at a time through the predicates or as index spans
 * found by binary search on time. The spans reflect regions only, so a caller still tests the
 * removal mark and the filter for each event. The search relies on events being sorted by time.
 */
#include "edit/scope.h"

#include <algorithm>

namespace orv {
namespace {

class MarkedScope final : public EditScope {
 public:
  bool event_in_marked_region(const EVENT& event) const override { return orv::event_in_marked_region(event); }
  bool event_passes_filter(const EVENT* event) const override { return orv::event_passes_filter(event); }
};

}  // namespace

bool is_marked_event(const EVENT* event) {
  return event && !is_marked_for_removal(*event) && event_in_marked_region(*event) && event_passes_filter(event);
}

const EditScope& marked_scope() {
  static const MarkedScope scope;
  return scope;
}

std::vector<IndexSpan> marked_spans(const std::vector<EVENT>& events) {
  // Leaves the last event, the end marker, out of the spans; for an empty vector size() - 1 would
  // wrap around.
  const std::size_t before_end = events.empty() ? 0 : events.size() - 1;
  if (region_count() == 0) return {{0, before_end}};
  const auto begin = events.begin(), end = events.begin() + static_cast<std::ptrdiff_t>(before_end);
  const auto by_time = [](const EVENT& e, ticks_t t) { return e.time < t; };
  const auto time_before = [](ticks_t t, const EVENT& e) { return t < e.time; };
  std::vector<IndexSpan> spans;
  for (int i = 0; i < region_count(); ++i) {
    const Region r = region(i);
    const auto first = std::lower_bound(begin, end, r.start, by_time);
    // upper_bound takes in events exactly at r.end, and searching from first means last can't
    // precede it.
    const auto last = std::upper_bound(first, end, r.end, time_before);
    if (first != last)
      spans.push_back({static_cast<std::size_t>(first - begin), static_cast<std::size_t>(last - begin)});
  }
  std::sort(spans.begin(), spans.end(), [](const IndexSpan& a, const IndexSpan& b) { return a.first < b.first; });
  // Overlapping and touching spans become one.
  std::vector<IndexSpan> merged;
  for (const IndexSpan& s : spans) {
    // After {2, 9}, a nested {3, 4} must not pull the end back to 4, hence the max.
    if (!merged.empty() && s.first <= merged.back().last) merged.back().last = std::max(merged.back().last, s.last);
    else merged.push_back(s);
  }
  return merged;
}

}  // namespace orv

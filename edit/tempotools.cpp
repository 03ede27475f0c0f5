#include "edit/tempotools.h"

#include <algorithm>
#include <vector>

#include "edit/undo.h"
#include "song/conduct.h"
#include "song/host.h"

namespace orv {
namespace {

bool is_tempo(const COND& c) { return c.kind == COND_TEMPO || c.kind == COND_RAMP; }

// Index of the first tempo point, or num_cond.
int first_tempo_point() {
  int i = 0;
  while (i < num_cond && conductor()[i].kind != COND_TEMPO) ++i;
  return i;
}

// Index of the tempo point at `t`, or -1.
int tempo_point_at(ticks_t t) {
  for (int i = 0; i < num_cond && conductor()[i].time <= t; ++i)
    if (conductor()[i].kind == COND_TEMPO && conductor()[i].time == t) return i;
  return -1;
}

// The range tools' first steps: [from, to] marked alone when asked, and a
// region there to work on.
bool take_range(const std::optional<Region>& mark) {
  if (mark) {
    clear_regions();
    add_region(mark->start, mark->end);
  }
  if (region_count() > 0) return true;
  message_box(0, "No region is marked.");
  return false;
}

bool in_range(int value, int low, int high) {
  if (value >= low && value <= high) return true;
  message_box(MSG_OUT_OF_RANGE);
  return false;
}

// The range with its bounds protected (see the header). Made only once
// the conductor is known to hold what it inserts; the destructor turns
// the protected entries back into tempo points.
class ProtectedRange {
 public:
  ProtectedRange() : a_(marked_start()), b_(marked_end()) {
    const std::uint16_t before = tempo_in_force(a_ == 0 ? 0 : a_ - 1);
    const std::uint16_t after = tempo_in_force(b_ == MAX_TICKS ? b_ : b_ + 1);
    if (a_ != 0) {
      conductor_insert(a_ - 1, COND_PROTECTED, before);
      conductor_insert(a_, COND_TEMPO, before);
    }
    if (a_ != b_) conductor_insert(b_, COND_TEMPO, after);
    if (b_ != MAX_TICKS) conductor_insert(b_ + 1, COND_PROTECTED, after);
  }
  ~ProtectedRange() {
    for (int i = 0; i < num_cond;) {
      COND& c = tempobuf.entries[i];
      if (c.kind != COND_PROTECTED) {
        ++i;
      } else if (tempo_point_at(c.time) >= 0) {
        conductor_remove(i);
      } else {
        c.kind = COND_TEMPO;
        ++i;
      }
    }
  }
  ProtectedRange(const ProtectedRange&) = delete;
  ProtectedRange& operator=(const ProtectedRange&) = delete;

  // The entries the protection of the marked range inserts at most.
  static int entries_needed() {
    const ticks_t a = marked_start(), b = marked_end();
    return (a != 0 ? 2 : 0) + (a != b ? 1 : 0) + (b != MAX_TICKS ? 1 : 0);
  }
  // The values the range will hold once protected, as they are now.
  static std::vector<std::uint16_t> values() {
    const ticks_t a = marked_start(), b = marked_end();
    std::vector<std::uint16_t> out;
    for (int i = 0; i < num_cond; ++i) {
      const COND& c = conductor()[i];
      if (is_tempo(c) && c.time >= a && c.time <= b) out.push_back(c.value);
    }
    if (a != 0 && tempo_point_at(a) < 0) out.push_back(tempo_in_force(a - 1));
    if (a != b && tempo_point_at(b) < 0) out.push_back(tempo_in_force(b == MAX_TICKS ? b : b + 1));
    return out;
  }

  // Every value in the range through `change`.
  template <typename Change>
  void change_values(Change change) const {
    for (int i = 0; i < num_cond; ++i) {
      COND& c = tempobuf.entries[i];
      if (is_tempo(c) && c.time >= a_ && c.time <= b_) c.value = static_cast<std::uint16_t>(change(int{c.value}));
    }
  }

 private:
  ticks_t a_, b_;
};

bool room_for_protection() {
  if (num_cond + ProtectedRange::entries_needed() <= MAXCOND) return true;
  message_box(MSG_CONDUCTOR_FULL);
  return false;
}

// A range tool once every check has passed: the undo state, the busy
// cursor, the protection, `change` for every value of the range.
template <typename Change>
int change_range(const char* name, Change change) {
  save_undo(name);
  {
    WaitCursor wait;
    const ProtectedRange range;
    range.change_values(change);
  }
  mark_song_changed();
  return 1;
}

// A pencil edit: `edit` changes the tempo points (false: it could not),
// then the intermediate tempos are recomputed. A conductor that fills up
// on the way is given back as it was.
template <typename Edit>
int edit_tempo_points(Edit edit) {
  const std::vector<COND> before(conductor(), conductor() + num_cond);
  if (!edit() || !recompute_intermediate_tempos()) {
    conductor_replace(before);
    message_box(MSG_CONDUCTOR_FULL);
    return 0;
  }
  discard_undo();
  mark_song_changed();
  return 1;
}

bool tempo_allowed(int tempo) { return in_range(tempo, seqinfo.min_tempo, seqinfo.max_tempo); }

// The tempo point at `t` that the pencil may take: any but the first.
int movable_point(ticks_t t) {
  const int i = tempo_point_at(t);
  if (i >= 0 && i != first_tempo_point()) return i;
  message_box(0, "There is no tempo point at that position.");
  return -1;
}

}  // namespace

std::uint16_t tempo_in_force(ticks_t t) {
  const int first = first_tempo_point();
  std::uint16_t value = first < num_cond ? std::uint16_t{conductor()[first].value} : std::uint16_t{seqinfo.tempo};
  for (int i = 0; i < num_cond && conductor()[i].time <= t; ++i)
    if (is_tempo(conductor()[i])) value = conductor()[i].value;
  return value;
}

std::uint64_t seconds_at(ticks_t t) {
  const int first = first_tempo_point();
  std::uint64_t tempo = first < num_cond ? conductor()[first].value : seqinfo.tempo;
  std::uint64_t sum = 0;
  ticks_t from = 0;
  for (int i = 0; i < num_cond && conductor()[i].time < t; ++i) {
    const COND& c = conductor()[i];
    if (!is_tempo(c) || c.value == tempo) continue;
    sum += std::uint64_t{c.time - from} * 60 / std::max<std::uint64_t>(tempo, 1);
    from = c.time;
    tempo = c.value;
  }
  sum += std::uint64_t{t - from} * 60 / std::max<std::uint64_t>(tempo, 1);
  return sum / std::max<std::uint64_t>(seqinfo.resolution, 1);
}

int tempo_limit(const TempoLimitOptions& o) {
  if (!take_range(o.mark) || !in_range(o.lower, 0, seqinfo.max_tempo) || !in_range(o.upper, 0, seqinfo.max_tempo) ||
      !room_for_protection())
    return 0;
  return change_range("Limit", [&o](int v) { return v > o.upper ? o.upper : v < o.lower ? o.lower : v; });
}

int tempo_shift(const TempoShiftOptions& o) {
  if (!take_range(o.mark) || !in_range(o.amount, -seqinfo.max_tempo, seqinfo.max_tempo) || !room_for_protection())
    return 0;
  const int low = seqinfo.min_tempo, high = seqinfo.max_tempo;
  return change_range("Shift", [&](int v) { return std::clamp(v + o.amount, low, high); });
}

int tempo_erase(const TempoEraseOptions& o) {
  if (!take_range(o.mark)) return 0;
  kill_tempo_map(marked_start(), marked_end());
  return 1;
}

int tempo_fit(const TempoFitOptions& o) {
  if (!take_range(o.mark) || !in_range(o.minutes, 0, FIT_MOST_MINUTES) || !in_range(o.seconds, 0, 59)) return 0;
  const std::int64_t target = std::int64_t{o.minutes} * 60 + o.seconds;
  const std::int64_t now = static_cast<std::int64_t>(seconds_at(marked_end()) - seconds_at(marked_start()));
  const auto fitted = [target, now](int v) { return now * v / target + 1; };
  const std::int64_t highest = seqinfo.resolution == 192 ? std::min<std::int64_t>(179, seqinfo.max_tempo)
                                                               : std::int64_t{seqinfo.max_tempo};
  const auto fits = [&] {
    if (target == 0) return false;
    const std::vector<std::uint16_t> values = ProtectedRange::values();
    return std::all_of(values.begin(), values.end(), [&](int v) { return fitted(v) >= 8 && fitted(v) <= highest; });
  };
  if (!fits()) {
    message_box(MSG_CANT_FIT_TEMPO);
    return 0;
  }
  if (!room_for_protection()) return 0;
  return change_range("Fit", [&fitted](int v) { return static_cast<int>(fitted(v)); });
}

int tempo_point_add(const TempoPointOptions& o) {
  if (!tempo_allowed(o.tempo)) return 0;
  if (tempo_point_at(o.at) >= 0) return 1;
  return edit_tempo_points([&o] { return conductor_insert(o.at, COND_TEMPO, static_cast<std::uint16_t>(o.tempo)) != 0; });
}

int tempo_point_remove(ticks_t at) {
  const int i = movable_point(at);
  if (i < 0) return 0;
  return edit_tempo_points([i] {
    conductor_remove(i);
    return true;
  });
}

int tempo_point_move(const TempoPointMove& m) {
  if (!tempo_allowed(m.tempo)) return 0;
  const int i = movable_point(m.from);
  if (i < 0) return 0;
  // The neighbouring tempo points; the first one is always before it.
  ticks_t earliest = 0, latest = MAX_TICKS;
  for (int k = 0; k < num_cond; ++k) {
    const COND& c = conductor()[k];
    if (c.kind != COND_TEMPO || k == i) continue;
    if (k < i) earliest = c.time + 1;
    else if (c.time > m.from) {
      latest = c.time - 1;
      break;
    }
  }
  const ticks_t to = latest < earliest ? m.from : std::clamp(m.to, earliest, latest);
  return edit_tempo_points([i, to, &m] {
    conductor_remove(i);
    return conductor_insert(to, COND_TEMPO, static_cast<std::uint16_t>(m.tempo)) != 0;
  });
}

}  // namespace orv

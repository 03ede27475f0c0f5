/*
 * Chooses which events of a track get a line, turns each into fixed-width text and colours, and
 * moves a selection through them, without drawing anything. The caller's EVLISTWIN carries the
 * state between calls, while the events, the song position and the play indices are globals of the
 * song. fill_lines must run first, because the other functions read the event indices it stores.
 * The moves shift those indices by one line at the window's edges, and take_selection then carries
 * the selected line back to the song position.
 */
#include "editors/evntlist_rules.h"

#include <algorithm>

#include "edit/region.h"
#include "engine/transport.h"
#include "song/host.h"
#include "song/names.h"
#include "song/storage.h"
#include "song/timebase.h"

namespace orv {
namespace {

constexpr const char* TEN_BLANKS = "          ";
constexpr int SIDE_LINE_PIXELS = 10;

constexpr LineColour BLACK{0, 0, 0};
constexpr LineColour WHITE{255, 255, 255};

// Notes reach the default and are black; the end marker shares kind 0xF0 with system exclusive and
// is told apart by is_end().
LineColour kind_colour(const EVENT& e) {
  switch (e.kind()) {
    case 0xA0: return {0, 128, 128};
    case 0xB0: return {128, 0, 0};
    case 0xC0: return {0, 128, 0};
    case 0xD0: return {0, 0, 128};
    case 0xE0: return {128, 0, 128};
    case 0xF0: return e.is_end() ? BLACK : LineColour{128, 128, 0};
    default: return BLACK;
  }
}

// A name of the table, or the number where a stray data byte lies past it.
std::string name_of(const auto& names, std::uint8_t value) {
  return value < names.size() ? names[value] : std::to_string(value);
}

// The channel and position that open a channel message's text.
std::string opening(const EVENT& e) { return format_text(" %-2d %s      ", e.channel() + 1, format_position(e.time).c_str()); }

std::string padded(const std::string& s) { return format_text("%-10s", s.c_str()); }
std::string padded(int v) { return format_text("%-10d", v); }

// At a resolution of 120 a unit is 480 ticks. The floor of 1 keeps scroll_units from dividing by
// zero when the resolution is 0.
std::uint32_t ticks_per_unit() { return std::max<std::uint32_t>(4u * seqinfo.resolution, 1); }

}  // namespace

int rows_for_height(int height, int lh) {
  if (lh <= 0) return 0;
  // With height 300 and lh 16 the header takes 24 pixels, and 276 / 16 leaves 17 lines. A client
  // shorter than the header ends at 0.
  return std::clamp((height - (lh / 2 + lh)) / lh, 0, EVLIST_MAX_ROWS);
}

bool is_listed(const EVENT& e) { return !e.is_note_off(); }

void fill_lines(EVLISTWIN& w) {
  w.sel_row = w.marked_row = 0;
  // Stands for "below the window" until the loop meets the end marker. Rows past end_row keep
  // whatever index they had before, so they must not be read.
  w.end_row = w.rows;
  const std::vector<EVENT>& events = patinfo[w.track].events;
  // The clamp holds a play index beyond the track to its last event. It needs a track with at
  // least one event.
  std::uint32_t i = std::min<std::uint32_t>(curevent[w.track], patinfo[w.track].num_events() - 1);
  for (int row = 0; row < w.rows; ++row, ++i) {
    while (!is_listed(events[i])) ++i;  // the end marker is listed
    w.row_event[row] = i;
    if (events[i].is_end()) {
      w.end_row = row;
      return;
    }
  }
}

const EVENT* line_event(const EVLISTWIN& w, int row) {
  if (row < 0 || row >= w.rows || row > w.end_row) return nullptr;
  const PATINFO& track = patinfo[w.track];
  const std::uint32_t index = w.row_event[row];
  // An index left from before the track got shorter gives nullptr instead of a read past the
  // array.
  return index < track.num_events() ? &track.events[index] : nullptr;
}

LineColours line_colours(const EVENT& e) {
  if (event_in_marked_region(e)) return {WHITE, BLACK};
  return {kind_colour(e), WHITE};
}

EventLine event_line(const EVENT* e) {
  EventLine line{{}, TEN_BLANKS, TEN_BLANKS, TEN_BLANKS};
  switch (e->kind()) {
    case 0x90:
      line.text = opening(*e) + "NOTE               ";
      line.data1 = padded(name_of(note_names(), e->note()));
      line.data2 = padded(e->velocity());
      line.duration = format_length(e->time, note_duration(e));
      break;
    case 0xA0:
      line.text = opening(*e) + "KEY AFTERTOUCH     ";
      line.data1 = padded(name_of(note_names(), e->data1));
      line.data2 = padded(e->data2);
      break;
    case 0xB0:
      // The controller's name takes the place of the kind, so Data 1 is free for the value.
      line.text = opening(*e) + format_text("%-25s", name_of(controller_names(), e->controller()).c_str());
      line.data1 = padded(e->data2);
      break;
    case 0xC0:
      line.text = opening(*e) + "PROGRAM CHANGE     ";
      line.data1 = padded(e->data1);
      break;
    case 0xD0:
      line.text = opening(*e) + "CHAN. AFTERTOUCH   ";
      line.data1 = padded(e->data1);
      break;
    case 0xE0:
      line.text = opening(*e) + "PITCH BEND         ";
      line.data1 = padded(e->pitch_bend());
      break;
    case 0xF0:
      line.text = e->is_end() ? "  End of Track                                        "
                              : format_text("    %s      System Exclusive                       ",
                                            format_position(e->time).c_str());
      break;
    default: line.text = "Invalid Data                                     "; break;
  }
  return line;
}

LineMove move_down(EVLISTWIN& w) {
  const EVENT* e = line_event(w, w.sel_row);
  if (!e || e->is_end()) return LineMove::None;
  if (w.sel_row < w.rows - 1) {
    ++w.sel_row;
    return LineMove::Marker;
  }
  // The next listed event after the last line's: there is one, since the
  // end marker is listed and this line's event is not the end marker.
  const std::vector<EVENT>& events = patinfo[w.track].events;
  std::uint32_t next = w.row_event[w.rows - 1] + 1;
  while (!is_listed(events[next])) ++next;
  // Each row takes the index of the row below it, which leaves the last row for the event that
  // came in.
  std::copy(w.row_event.begin() + 1, w.row_event.begin() + w.rows, w.row_event.begin());
  w.row_event[w.rows - 1] = next;
  w.end_row = events[next].is_end() ? w.rows - 1 : w.rows;
  // The selection stays on the last row while the drawn marker moves up with the picture, so
  // marked_row and sel_row now differ and the marker cell has to be redrawn. With a single row
  // marked_row becomes -1.
  --w.marked_row;
  return LineMove::ScrolledUp;
}

LineMove move_up(EVLISTWIN& w) {
  if (!line_event(w, w.sel_row)) return LineMove::None;
  if (w.sel_row > 0) {
    --w.sel_row;
    return LineMove::Marker;
  }
  const std::vector<EVENT>& events = patinfo[w.track].events;
  // The search changes nothing in w until it has found an event, so a None leaves the lines as
  // they were.
  std::uint32_t previous = w.row_event[0];
  do {
    if (previous == 0) return LineMove::None;  // the first listed event of the track
  } while (!is_listed(events[--previous]));
  std::copy_backward(w.row_event.begin(), w.row_event.begin() + w.rows - 1, w.row_event.begin() + w.rows);
  w.row_event[0] = previous;
  // An end marker on the last row is pushed out, giving end_row == rows; one already below the
  // window stays there.
  w.end_row = std::min(w.end_row + 1, w.rows);
  ++w.marked_row;
  return LineMove::ScrolledDown;
}

std::optional<int> row_at(const EVLISTWIN& w, int y, int lh) {
  const int first = lh / 2 + lh;
  if (lh <= 0 || y < first) return std::nullopt;
  // With lh 16 the first line starts at y 24, so y 60 gives (60 - 24) / 16 = row 2. A press in the
  // strip under the last full line counts as that line, and a window of no rows gives -1.
  const int k = std::min((y - first) / lh, w.rows - 1);
  if (k < 0 || k >= w.end_row) return std::nullopt;
  return k;
}

std::optional<int> row_of_curevent(const EVLISTWIN& w) {
  const PATINFO& track = patinfo[w.track];
  const std::uint32_t index = curevent[w.track];
  // A locate finds the first event of a tick: a selected later event of
  // that tick stays selected.
  const EVENT* selected = line_event(w, w.sel_row);
  if (selected && index < track.num_events() && selected->time == curtime && track.events[index].time == curtime)
    return w.sel_row;
  // The end marker's row is included, since curevent can be the end marker itself.
  for (int row = 0; row < w.rows && row <= w.end_row; ++row)
    if (w.row_event[row] == index) return row;
  return std::nullopt;
}

void take_selection(const EVLISTWIN& w) {
  const EVENT* e = line_event(w, w.sel_row);
  if (!e) return;
  curtime = e->time;
  // Must come before the next assignment, which replaces this track's index with the selected
  // event; the other way round, the selection among several events of one tick would be lost.
  reset_play_indices();
  curevent[w.track] = w.row_event[w.sel_row];
  mark_dirty();
}

// With 480 ticks a unit, tick 1000 is unit 2, and time_of_scroll_units(2) is tick 960, the start
// of that unit.
int scroll_units(ticks_t time) { return static_cast<int>(std::min<std::uint32_t>(time / ticks_per_unit(), 0x7FFF)); }

ticks_t time_of_scroll_units(int units) { return static_cast<ticks_t>(std::max(units, 0)) * ticks_per_unit(); }

int side_range(int client_width, int line_width) { return std::max(0, line_width - client_width); }

SideMove side_scroll(SideScroll action, int thumb, int hpos, int client_width, int line_width) {
  const int most = side_range(client_width, line_width);
  // A jump counts as a change only if the offset differs. A step's dx has the opposite sign of its
  // offset change, because the contents move against the scroll.
  const auto jump = [hpos](int to) { return SideMove{to != hpos, true, to, 0}; };
  const auto step = [hpos](int by) { return SideMove{true, false, hpos + by, -by}; };
  switch (action) {
    case SideScroll::LineLeft: return hpos < SIDE_LINE_PIXELS ? jump(0) : step(-SIDE_LINE_PIXELS);
    case SideScroll::LineRight: return hpos < most - SIDE_LINE_PIXELS ? step(SIDE_LINE_PIXELS) : SideMove{};
    case SideScroll::PageLeft: return jump(hpos < client_width ? 0 : hpos - client_width);
    case SideScroll::PageRight:
      // A page that would land less than 10 pixels before the end goes to the end. With a line of
      // 1000 and a client of 300 the end is 700: from 300 the page goes to 600, from 395 to 700.
      return jump(hpos > line_width - 2 * client_width - SIDE_LINE_PIXELS ? most : hpos + client_width);
    case SideScroll::Thumb: return jump(std::clamp(thumb, 0, most));
  }
  return {};
}

}  // namespace orv

/*
 * Decides what keys, clicks, drags and scrolling do to the track selection, the current track, the
 * view and the settings, without drawing anything. The functions work on `sheet`, `cursor_track`,
 * `solo` and `trkinfo`, and answer with what has to be redrawn or whether anything moved. Rules
 * that depend on the visible rows take them as a TrackRows, and shorter overloads pass the sheet's
 * own from `sheet_rows`. RowCache compares the selection with the one last drawn to list the rows
 * to redraw, and cell_text turns stored settings into the text of a cell.
 */
#include "views/trksheet_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/getdata.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "song/host.h"

namespace orv {

TrackSheetState sheet;

namespace {

constexpr int LAST_TRACK = MAXTRACKS - 1;
constexpr int LINE_PIXELS = 10;

void select(int trk) { trkinfo[trk].selected = 1; }

void select_range(int from, int to) {
  for (int t = std::min(from, to); t <= std::max(from, to); ++t) select(t);
}

// The last row shown; the top row when none fits, so a move back into
// view always lands on a track.
int last_visible(const TrackRows& v) { return *v.top_track + std::max(v.visible_rows, 1) - 1; }

// With this top the last track is on the last row: 54 if there were 64 tracks and 10 rows.
// visible_rows must not exceed MAXTRACKS, which visible_rows_for ensures for the sheet.
int highest_top(const TrackRows& v) { return MAXTRACKS - v.visible_rows; }

bool shows(const TrackRows& v, int trk) { return trk >= *v.top_track && trk < *v.top_track + v.visible_rows; }

// A move of the current track ends by re-routing the echo.
SheetRedraw moved(SheetRedraw redraw) {
  route_echo();
  return redraw;
}

// The current track was out of view: it comes back at `trk`, selected,
// without touching the rest of the selection.
SheetRedraw back_into_view(int trk) {
  cursor_track = trk;
  select(trk);
  return moved(SheetRedraw::Whole);
}

// Moving back, at the top or the bottom row, whichever side it was on.
SheetRedraw back_into_view(const TrackRows& v) {
  // With tracks 10 to 19 shown, a current track of 3 comes back at 10 and one of 40 at 19.
  return back_into_view(cursor_track < *v.top_track ? *v.top_track : last_visible(v));
}

// Solo changes what is heard at once: the stream is rebuilt where the song
// stands.
void solo_changed() {
  mark_dirty();
  if (port_is_open()) port_driver().locate(curtime);
}

// `solo` holds the track index plus one, so that 0 can mean none: index 4 is stored as 5. An equal
// value returns early, and the stream is not rebuilt for nothing.
SheetRedraw set_solo(int value) {
  if (solo == value) return SheetRedraw::None;
  solo = value;
  solo_changed();
  return SheetRedraw::Whole;
}

// Returns a reference so that step_column can both read and write the field. Pitch is signed and
// must be handled apart: here it would fall into the default and give Pan.
le_u16& stored_u16(TRKINFO& t, int column) {
  switch (column) {
    case COL_STATUS: return t.trkstatus;
    case COL_MODE: return t.mode;
    case COL_PORT: return t.port;
    case COL_CHAN: return t.chan;
    case COL_BANK: return t.bank;
    case COL_PATCH: return t.patch;
    case COL_VOL: return t.vol;
    default: return t.pan;
  }
}

// What a changed Patch, Vol or Pan sends on the track's own channel.
void send_value(int trk, int column) {
  if (column == COL_PATCH) send_track_value(trk, TrackSend::Patch);
  if (column == COL_VOL) send_track_value(trk, TrackSend::Volume);
  if (column == COL_PAN) send_track_value(trk, TrackSend::Pan);
}

// Settings that cannot be stepped while the transport runs; Bank, Patch, Vol and Pan can.
bool idle_only(int column) {
  switch (column) {
    case COL_SOLO:
    case COL_STATUS:
    case COL_MODE:
    case COL_PORT:
    case COL_CHAN:
    case COL_PITCH: return true;
    default: return false;
  }
}

// Up solos the current track, replacing another solo, if its status is TRK_PLAY. Down ends the
// solo if the current track holds it.
SheetRedraw step_solo(Step step) {
  const int trk = curtrack();
  if (trk < 0) return SheetRedraw::None;
  if (step == Step::Up) return trkinfo[trk].trkstatus == TRK_PLAY ? set_solo(trk + 1) : SheetRedraw::None;
  return solo == trk + 1 ? set_solo(0) : SheetRedraw::None;
}

// A step on a 1..128 value (0 for none): +10 up to 118, +1 up to 127; -10
// down from above 10, -1 down from above 0.
int step_of_128(int v, Step step, bool shift, int top_by_ten) {
  // top_by_ten + 10 is the highest value reached: 118 allows 128, and 117 allows 127. A step of
  // ten that does not fit is dropped, not shortened: with 118, Shift leaves 119 at 119.
  if (step == Step::Up) return shift ? (v <= top_by_ten ? v + 10 : v) : (v < top_by_ten + 10 ? v + 1 : v);
  return shift ? (v > 10 ? v - 10 : v) : (v > 0 ? v - 1 : v);
}

std::string padded(const char* format, long value) {
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string padded_name(const char* name) {
  char text[32];
  // The name may fill its field without a terminator, so strnlen bounds the read and the precision
  // passes that length on. The width of 21 matches the column in layout_columns.
  std::snprintf(text, sizeof text, "%-21.*s", static_cast<int>(strnlen(name, TRACK_NAME_SIZE)), name);
  return text;
}

std::string padded_word(const char* format, const char* word) {
  char text[16];
  std::snprintf(text, sizeof text, format, word);
  return text;
}

// "---" for a setting of 0 (none), else the MIDI value.
std::string optional_value(int stored) { return stored == 0 ? "---" : padded("%-3ld", stored - 1); }

}  // namespace

// ---- the selection model -----------------------------------------------------------------------

void deselect_all() {
  for (TRKINFO& t : trkinfo) t.selected = 0;
}

void select_track(int trk) {
  select_only_track(trk);
  route_echo();
}

void reset_trksheet() {
  sheet.top_track = 0;
  select_track(0);
  sheet.cur_column = COL_NAME;
}

bool track_visible(int trk) { return shows(sheet_rows(), trk); }

// The top track goes in by pointer, so a rule that scrolls through the TrackRows moves the sheet
// itself.
TrackRows sheet_rows() { return {&sheet.top_track, sheet.visible_rows, sheet.anchor_track}; }

// ---- keys -----------------------------------------------------------------------------------------

SheetRedraw key_down(const TrackRows& v, bool shift) {
  if (!shows(v, cursor_track)) return back_into_view(*v.top_track);
  if (cursor_track == LAST_TRACK) return SheetRedraw::None;
  if (!shift) deselect_all();
  SheetRedraw redraw = SheetRedraw::ChangedRows;
  if (++cursor_track == *v.top_track + v.visible_rows) {
    ++*v.top_track;
    redraw = SheetRedraw::Whole;
  }
  select(cursor_track);
  return moved(redraw);
}

SheetRedraw key_up(const TrackRows& v, bool shift) {
  if (!shows(v, cursor_track)) return back_into_view(v);
  if (cursor_track == 0) return SheetRedraw::None;
  if (!shift) deselect_all();
  SheetRedraw redraw = SheetRedraw::ChangedRows;
  // Compares the track before the step: from track 5 with top 5, both become 4.
  if (cursor_track-- == *v.top_track) {
    --*v.top_track;
    redraw = SheetRedraw::Whole;
  }
  select(cursor_track);
  return moved(redraw);
}

SheetRedraw key_page_down(const TrackRows& v, bool shift) {
  if (!shows(v, cursor_track)) return back_into_view(*v.top_track);
  if (cursor_track == LAST_TRACK) return SheetRedraw::None;
  if (!shift) deselect_all();
  const int old = cursor_track;
  // True when a full page more would run past the end. If there were 64 tracks and 10 rows, top 44
  // would page to 54 with the current track on the same row; top 45 would also go to 54, but with
  // the last track current.
  if (*v.top_track + 2 * v.visible_rows > MAXTRACKS) {
    *v.top_track = highest_top(v);
    cursor_track = LAST_TRACK;
  } else {
    *v.top_track += v.visible_rows;
    cursor_track += v.visible_rows;
  }
  if (shift) select_range(old, cursor_track);
  select(cursor_track);
  return moved(SheetRedraw::Whole);
}

SheetRedraw key_page_up(const TrackRows& v) {
  if (!shows(v, cursor_track)) return back_into_view(v);
  if (cursor_track == 0) return SheetRedraw::None;
  deselect_all();
  // The current track keeps its row while the top stays above 0. With 10 rows, top 11 goes to 1;
  // top 10 goes to 0 and takes the current track to 0 as well, whatever row it was on.
  if (v.visible_rows < *v.top_track) {
    *v.top_track -= v.visible_rows;
    cursor_track -= v.visible_rows;
  } else {
    *v.top_track = cursor_track = 0;
  }
  select(cursor_track);
  return moved(SheetRedraw::Whole);
}

SheetRedraw key_home() {
  deselect_all();
  sheet.top_track = cursor_track = 0;
  select(0);
  sheet.cur_column = COL_NAME;
  return moved(SheetRedraw::Whole);
}

SheetRedraw key_end(const TrackRows& v, bool shift) {
  if (shift) {
    // Must run before cursor_track moves, as that is the start of the range.
    select_range(cursor_track, LAST_TRACK);
  } else {
    deselect_all();
    select(LAST_TRACK);
  }
  cursor_track = LAST_TRACK;
  *v.top_track = highest_top(v);
  return moved(SheetRedraw::Whole);
}

SheetRedraw key_down(bool shift) { return key_down(sheet_rows(), shift); }
SheetRedraw key_up(bool shift) { return key_up(sheet_rows(), shift); }
SheetRedraw key_page_down(bool shift) { return key_page_down(sheet_rows(), shift); }
SheetRedraw key_page_up() { return key_page_up(sheet_rows()); }
SheetRedraw key_end(bool shift) { return key_end(sheet_rows(), shift); }

SheetRedraw column_left() {
  sheet.cur_column = sheet.cur_column == 0 ? SHEET_COLUMNS - 1 : sheet.cur_column - 1;
  return SheetRedraw::SelectedRows;
}

SheetRedraw column_right() {
  sheet.cur_column = sheet.cur_column == SHEET_COLUMNS - 1 ? 0 : sheet.cur_column + 1;
  return SheetRedraw::SelectedRows;
}

// ---- column steps ---------------------------------------------------------------------------------

int stepped_value(int column, int v, Step step, bool shift, int outputs) {
  const bool up = step == Step::Up;
  switch (column) {
    case COL_STATUS: return up ? (v > TRK_PLAY ? TRK_PLAY : v + 1) : (v < TRK_MUTE ? TRK_MUTE : v - 1);
    // Cycles through Linear, Loop and Link in either direction. Setup lies outside the cycle: from
    // it, up gives Linear and down gives Link, and no step leads to it.
    case COL_MODE: return up ? (v > MODE_LOOP ? MODE_LINEAR : v + 1) : (v == MODE_LINEAR ? MODE_LINK : v - 1);
    case COL_PORT: return up ? (v < outputs - 1 ? v + 1 : v) : (v > 0 ? v - 1 : v);
    case COL_CHAN: return up ? (v < 16 ? v + 1 : v) : (v > 0 ? v - 1 : v);
    case COL_PITCH:
      // The limits are -127 and 127. With Shift, 117 becomes 127, while 118 stays because a full
      // ten does not fit.
      if (up) return shift ? (v < 118 ? v + 10 : v) : (v < 127 ? v + 1 : v);
      return shift ? (v >= -117 ? v - 10 : v) : (v >= -126 ? v - 1 : v);
    case COL_BANK:
    case COL_PATCH:
    case COL_VOL: return step_of_128(v, step, shift, 118);
    case COL_PAN: return step_of_128(v, step, shift, 117);
    default: return v;
  }
}

SheetRedraw step_column(int column, Step step, bool shift) {
  if (idle_only(column) && is_running()) return SheetRedraw::None;
  if (column == COL_SOLO) return step_solo(step);
  if (column < COL_STATUS || column > COL_PAN) return SheetRedraw::None;
  const int outputs = driver().get_parameter(PARAM_OUTPUTS);
  bool changed = false;
  // Each selected track steps from its own value, so tracks keep their differences until one
  // reaches a limit.
  for (int trk = 0; trk < MAXTRACKS; ++trk) {
    if (!is_track_selected(trk)) continue;
    TRKINFO& t = trkinfo[trk];
    const int old = column == COL_PITCH ? int{t.pitch} : int{stored_u16(t, column)};
    const int now = stepped_value(column, old, step, shift, outputs);
    if (now == old) continue;
    changed = true;
    if (column == COL_PITCH) t.pitch = static_cast<std::int16_t>(now);
    else stored_u16(t, column) = static_cast<std::uint16_t>(now);
    send_value(trk, column);
  }
  if (!changed) return SheetRedraw::None;
  switch (column) {
    case COL_PORT:
    case COL_CHAN:
      mark_song_changed();
      route_echo();
      break;
    case COL_STATUS:
    case COL_MODE:
    case COL_PITCH: mark_song_changed(); break;
    default: song_changed = true; break;  // what the stream plays is the same
  }
  return SheetRedraw::SelectedRows;
}

SheetRedraw column_enter(int column) {
  if (column != COL_SOLO || is_running()) return SheetRedraw::None;
  if (solo == cursor_track + 1) return set_solo(0);
  return trkinfo[cursor_track].trkstatus == TRK_PLAY ? set_solo(cursor_track + 1) : SheetRedraw::None;
}

// ---- the mouse ------------------------------------------------------------------------------------

SheetLayout layout_columns(int cw, const std::function<int(std::string_view)>& measure) {
  SheetLayout l;
  // Indexes are shifted by one so that COL_NUMBER, which comes before column 0, has a slot.
  const auto set = [&](int column, int x, int width) {
    l.x[static_cast<std::size_t>(column + 1)] = x;
    l.width[static_cast<std::size_t>(column + 1)] = width;
  };
  set(COL_NUMBER, 0, 3 * cw);
  set(COL_NAME, 3 * cw, 21 * cw);
  set(COL_INSTRUMENT, 25 * cw, 21 * cw);
  set(COL_SOLO, 47 * cw, measure("Solo"));
  // The Mode column is measured with a trailing blank, so "Linear" keeps
  // a gap before the port.
  for (int column = COL_STATUS; column <= COL_EVENTS; ++column) {
    const int x = l.column_x(column - 1) + l.column_width(column - 1);
    const int width = column == COL_EVENTS ? 8 * cw : measure(column == COL_MODE ? "Linear " : column_header(column));
    set(column, x, width);
  }
  l.sheet_width = l.column_x(COL_EVENTS) + 8 * cw;
  return l;
}

// Counts complete rows under the header and its half-line gap: height 200 with lh 16 gives 176 /
// 16, so 11. A window too low for one row gives 0.
int visible_rows_for(int height, int lh) {
  if (lh <= 0) return 0;
  return std::clamp((height - lh - lh / 2) / lh, 0, MAXTRACKS);
}

// The factors repeat those in layout_columns and must change with them. The track number and the
// gaps beside Instrument give -1: with cw 7, Name covers 21 to 167 and Instrument starts at 175,
// so 170 hits nothing.
int hit_column(const SheetLayout& layout, int cw, int x) {
  if (x >= 3 * cw && x < 24 * cw) return COL_NAME;
  if (x >= 25 * cw && x < 46 * cw) return COL_INSTRUMENT;
  for (int column = COL_SOLO; column < SHEET_COLUMNS; ++column)
    if (x >= layout.column_x(column) && x < layout.column_x(column) + layout.column_width(column)) return column;
  return -1;
}

// The reverse of row_top: with lh 16, y 60 gives 36 / 16, row 2. The header and anything above
// count as row 0. There is no upper limit, so callers must check it.
int hit_row(int y, int lh) {
  if (lh <= 0) return 0;
  const int row = (y - lh / 2 - lh) / lh;
  return row < 1 ? 0 : row;
}

// A negative column, from a click in a gap, keeps the current column. The pressed track becomes
// the anchor from which drag_to measures. A new column asks for the selected rows to be drawn even
// if their selection is the same.
SheetRedraw press(int row, int column, bool shift) {
  const int trk = sheet.top_track + row;
  if (trk >= MAXTRACKS) return SheetRedraw::None;
  SheetRedraw redraw = SheetRedraw::ChangedRows;
  if (column >= 0 && column != sheet.cur_column) {
    sheet.cur_column = column;
    redraw = SheetRedraw::SelectedRows;
  }
  if (!shift) deselect_all();
  sheet.anchor_track = cursor_track = trk;
  select(trk);
  route_echo();
  return redraw;
}

// Without Shift the selection becomes exactly the range from the anchor to trk, so it shrinks when
// the mouse turns back: anchor 5 dragged to 8 and then to 6 leaves 5 and 6. With Shift the range
// is added. The current track does not move.
SheetRedraw drag_to(const TrackRows& v, int trk, bool shift) {
  trk = std::clamp(trk, 0, LAST_TRACK);
  const int from = std::min(trk, v.anchor_track), to = std::max(trk, v.anchor_track);
  if (!shift)
    for (int t = 0; t < MAXTRACKS; ++t)
      if (t < from || t > to) trkinfo[t].selected = 0;
  select_range(from, to);
  return SheetRedraw::ChangedRows;
}

bool drag_scroll_up(const TrackRows& v, bool shift) {
  if (*v.top_track < 1) return false;
  --*v.top_track;
  cursor_track = std::max(cursor_track - 1, 0);
  drag_to(v, *v.top_track, shift);
  return true;
}

bool drag_scroll_down(const TrackRows& v, bool shift) {
  if (*v.top_track + v.visible_rows > LAST_TRACK) return false;
  // Runs before the top moves, so this is the first hidden track: with top 0 and 10 rows, track
  // 10, which the scroll then brings into view.
  drag_to(v, *v.top_track + v.visible_rows, shift);
  cursor_track = std::min(cursor_track + 1, LAST_TRACK);
  ++*v.top_track;
  route_echo();
  return true;
}

SheetRedraw drag_to(int trk, bool shift) { return drag_to(sheet_rows(), trk, shift); }
bool drag_scroll_up(bool shift) { return drag_scroll_up(sheet_rows(), shift); }
bool drag_scroll_down(bool shift) { return drag_scroll_down(sheet_rows(), shift); }

// ---- scrolling ------------------------------------------------------------------------------------

bool scroll_rows(const TrackRows& v, ScrollAction action, int thumb) {
  int top = *v.top_track;
  switch (action) {
    case ScrollAction::LineBack: --top; break;
    case ScrollAction::LineForward: ++top; break;
    case ScrollAction::PageBack: top -= v.visible_rows; break;
    case ScrollAction::PageForward: top += v.visible_rows; break;
    case ScrollAction::Thumb: top = thumb; break;
  }
  top = std::clamp(top, 0, highest_top(v));
  if (top == *v.top_track) return false;
  *v.top_track = top;
  return true;
}

bool scroll_rows(ScrollAction action, int thumb) { return scroll_rows(sheet_rows(), action, thumb); }

// dx is taken after the clamp, so it is the true distance to shift the picture, negative when
// scrolling right: with a limit of 200, a line forward from 195 gives x 200 and dx -5.
HorizontalScroll scroll_columns(ScrollAction action, int thumb, int client_width, int sheet_width) {
  const int most = std::max(0, sheet_width - client_width);
  const int old = sheet.scroll_x;
  int x = old;
  bool repaint = false;
  switch (action) {
    case ScrollAction::LineBack:
      x -= LINE_PIXELS;
      repaint = x < 0;
      break;
    case ScrollAction::LineForward: x += LINE_PIXELS; break;
    case ScrollAction::PageBack: x -= client_width; break;
    case ScrollAction::PageForward:
      x += client_width;
      repaint = x > most;
      break;
    case ScrollAction::Thumb:
      x = thumb;
      repaint = true;
      break;
  }
  x = std::clamp(x, 0, most);
  if (x == old) return {};
  sheet.scroll_x = x;
  return {true, repaint, old - x};
}

// ---- cells ----------------------------------------------------------------------------------------

const char* column_header(int column) {
  static constexpr const char* HEADERS[] = {"Name", "Instrument", "Solo", "Status", "Mode", "Port",  "Chan",
                                            "Pitch", "Bank", "Patch", "Vol", "Pan", "Events"};
  return column >= 0 && column <= COL_EVENTS ? HEADERS[column] : "";
}

std::string cell_text(int column, int trk) {
  static constexpr const char* STATUS[] = {"", "Play", "Mute"};
  static constexpr const char* MODES[] = {"Linear", "Loop", "Link", "Setup"};
  const TRKINFO& t = trkinfo[trk];
  switch (column) {
    case COL_NUMBER: return padded("%2ld ", trk + 1);
    case COL_NAME: return padded_name(t.name);
    case COL_INSTRUMENT: return padded_name(t.instrument);
    case COL_SOLO: return solo == trk + 1 ? "+" : " ";
    // A value outside the table gives a blank cell instead of an index past its end; Mode is
    // guarded the same way.
    case COL_STATUS: return padded_word("%-7s", t.trkstatus <= TRK_MUTE ? STATUS[t.trkstatus] : "");
    case COL_MODE: return padded_word("%-6s", t.mode <= 3 ? MODES[t.mode] : "");
    case COL_PORT: return padded("%-3ld", t.port + 1);
    case COL_CHAN: return t.chan == 0 ? "---" : padded("%-3ld", t.chan);
    case COL_PITCH: return padded("%-4ld", t.pitch);
    case COL_BANK: return optional_value(t.bank);
    case COL_PATCH: return optional_value(t.patch);
    case COL_VOL: return optional_value(t.vol);
    case COL_PAN: return padded("%-3ld", t.pan - 64);
    case COL_EVENTS: return padded("%-7ld", static_cast<long>(patinfo[trk].num_events()) - 1);
    default: return "";
  }
}

std::vector<int> RowCache::changed_rows() const { return changed_rows(sheet_rows()); }

// The cache is indexed by row, not by track, so after a scroll it fits again once the rows have
// been redrawn. Rows that lost the selection come before those that gained it: if the selection
// moves from row 2 to row 1, the result is 2, 1.
std::vector<int> RowCache::changed_rows(const TrackRows& v) const {
  std::vector<int> unselected, selected;
  for (int row = 0; row < v.visible_rows && *v.top_track + row < MAXTRACKS; ++row) {
    const bool now = is_track_selected(*v.top_track + row);
    if (now == (rows_[static_cast<std::size_t>(row)] != 0)) continue;
    (now ? selected : unselected).push_back(row);
  }
  unselected.insert(unselected.end(), selected.begin(), selected.end());
  return unselected;
}

}  // namespace orv

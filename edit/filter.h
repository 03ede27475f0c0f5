// The event filter: which events of the marked part an edit takes.
//
// One program-wide setting, in no file, at its start values whenever the
// program starts. It names one kind of event and conditions on the kind's
// Data 1 and Data 2, on a note's duration, on the channel and on the
// event's place in its bar (the beat window). `event_passes_filter` is the
// one predicate every edit consults, through the walk over the marked
// events (edit/scope.h).
//
// A condition compares a value v with a low and a high bound: All always
// holds, Equal v = low, Not Equal v != low, Less v < low, Greater v > low
// (both use the low bound only), Inside low <= v <= high, Outside v < low or
// v > high.
//
// The Event Filter dialog and `orvanta-tool edit filter` both edit it
// through a FilterForm: the bounds as the texts the dialog's fields hold,
// checked together by store_filter_form as the dialog's OK checks them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "song/seq.h"

namespace orv {

enum class FilterKind : std::int16_t { All, Notes, AfterTouch, KeyAfterTouch, PitchBend, Program, Control, Sysex };
inline constexpr int FILTER_KIND_COUNT = 8;

enum class Condition : std::int16_t { All, Equal, NotEqual, Less, Greater, Inside, Outside };
inline constexpr int CONDITION_COUNT = 7;

struct EventFilter {
  FilterKind kind = FilterKind::All;
  Condition cond_data1 = Condition::All;
  Condition cond_data2 = Condition::All;
  Condition cond_duration = Condition::All;
  Condition cond_channel = Condition::All;
  std::int16_t data1_low = 0, data1_high = 127;
  std::int16_t data2_low = 0, data2_high = 127;
  std::uint16_t dur_low = 0;
  std::uint32_t dur_high = 0xFFFFFFFF;
  std::int16_t chan_low = 1, chan_high = 16;  // 1..16
  std::int16_t beat_from = 1, beat_to = 4;    // first and last beat of the window
  std::int16_t beat_window = 240;             // its tolerance in ticks
  bool beat_on = false;
};

extern EventFilter event_filter;

// Whether `event` (in its track, since a note's duration is found from its
// note-off) passes the filter in force. An event marked for removal by an
// operation in progress never does.
bool event_passes_filter(const EVENT* event);
// True when every event not marked for removal passes (kind All, any
// channel, no beat window), so a walk need not ask event by event.
bool filter_passes_everything();
// True when the answer for a note depends on other events of the track
// (its duration, from its note-off), so marks that an operation leaves
// while it walks may change later answers.
bool filter_reads_other_events();
// The dialog's New: kind All, every condition All, Data bounds 0..127,
// duration 0..65535, channel 1..16, beats 1 to 4 with 240 ticks; the beat
// window stays on or off.
void filter_new();

bool condition_holds(Condition c, std::int64_t value, std::int64_t low, std::int64_t high);

// The names the dialog's combo boxes list, in value order.
const char* filter_kind_name(FilterKind kind);
const char* condition_name(Condition c);

// What the dialog shows for a kind. A Data field is shown when its label is
// not empty; the duration only for notes, the channel for every kind but
// System Ex. Data 1 of notes and key after touch is a note name (an index
// into the 140 note names), of pitch bend a signed amount.
enum class Data1Format { Number, NoteName, SignedAmount };
struct FilterKindInfo {
  const char* data1_label;
  const char* data2_label;
  const char* duration_label;
  bool shows_duration;
  bool shows_channel;
  Data1Format data1_format;
  int data1_min, data1_max;  // the bounds a Data 1 field may hold
  int data2_min, data2_max;
  int data1_default_low, data1_default_high;
  int data2_default_low, data2_default_high;
};
const FilterKindInfo& filter_kind_info(FilterKind kind);

// The dialog's bound fields, in the order OK checks them.
enum class FilterField {
  Data1Low, Data1High, Data2Low, Data2High, DurationLow, DurationHigh,
  ChannelLow, ChannelHigh, BeatFrom, BeatTo, BeatWindow,
};
inline constexpr int FILTER_FIELD_COUNT = 11;

enum class FilterRow { Data1, Data2, Duration, Channel };

struct FilterForm {
  FilterKind kind = FilterKind::All;
  std::array<Condition, 4> conditions{};  // by FilterRow
  std::array<std::string, FILTER_FIELD_COUNT> fields;
  bool beat_on = false;

  std::string& field(FilterField f) { return fields[static_cast<int>(f)]; }
  const std::string& field(FilterField f) const { return fields[static_cast<int>(f)]; }
  Condition& condition(FilterRow r) { return conditions[static_cast<int>(r)]; }
};

// The settings as the dialog shows them: Data 1 bounds as note names for
// notes and key after touch, as signed numbers for pitch bend, else as
// numbers; the duration's high bound as its low 16 bits.
FilterForm filter_form(const EventFilter& filter);
// Choosing a kind: the kind's default bounds go into the Data 1 and Data 2
// fields; the conditions stay.
void choose_filter_kind(FilterForm& form, FilterKind kind);

// A refused entry: the field to put the focus on and the message number.
struct FilterRefusal {
  FilterField field;
  int message;
};
// Checks the form as OK does and, when every entry is valid, stores all of
// it in event_filter at once. Checked in this order: the Data 1 bounds
// (note names: "Invalid Entry."; numbers outside the kind's range: "Out of
// Range."), the Data 2 bounds, the channel bounds (1..16), each only when
// the kind shows it; then the duration bounds of notes (0..65535) and,
// while the beat window is on, its beats (1..32767) and tolerance
// (0..32767). A field that is not checked is stored when it holds a valid
// value and otherwise keeps the stored one.
std::optional<FilterRefusal> store_filter_form(const FilterForm& form);

}  // namespace orv

/*
 * Decides whether an event passes the current filter, and moves that filter to and from the text
 * fields of a form. The shared event_filter is what the tests read and what storing a form or
 * filter_new replaces. A table indexed by filter kind drives both sides: its labels, formats and
 * ranges decide which values are compared, how they are written as text and which fields must be
 * valid. A form is filled from a filter, may have its Data fields reset by a change of kind, and
 * is then checked field by field before the filter is replaced in one assignment.
 */
#include "edit/filter.h"

#include <charconv>

#include "song/host.h"
#include "song/names.h"
#include "song/storage.h"
#include "song/timebase.h"

namespace orv {

EventFilter event_filter;

namespace {

constexpr int kNoteNameMax = NOTE_NAME_COUNT - 1;

// Rows follow the order of FilterKind, as do kKindNames and kStatusKinds, because all three are
// indexed by its value; a new kind needs an entry at the same place in each.
constexpr FilterKindInfo kKinds[FILTER_KIND_COUNT] = {
    // data1, data2, duration labels; duration, channel; Data 1 format;
    // Data 1 and Data 2 ranges; their default bounds.
    {"", "", "", false, true, Data1Format::Number, 0, 127, 0, 127, 0, 127, 0, 127},
    {"Pitch", "Velocity", "Duration", true, true, Data1Format::NoteName, 0, kNoteNameMax, 1, 127, 0,
     kNoteNameMax, 1, 127},
    {"Pressure", "", "", false, true, Data1Format::Number, 0, 127, 0, 127, 0, 127, 0, 127},
    {"Pitch", "Pressure", "", false, true, Data1Format::NoteName, 0, kNoteNameMax, 0, 127, 0,
     kNoteNameMax, 0, 127},
    {"Amount", "", "", false, true, Data1Format::SignedAmount, -8192, 8191, 0, 127, -8192, 8191, 0, 127},
    {"Program", "", "", false, true, Data1Format::Number, 0, 127, 0, 127, 0, 127, 0, 127},
    {"Controller", "Value", "", false, true, Data1Format::Number, 0, 127, 0, 127, 0, 127, 0, 127},
    {"", "", "", false, false, Data1Format::Number, 0, 127, 0, 127, 0, 127, 0, 127},
};

constexpr const char* kKindNames[FILTER_KIND_COUNT] = {
    "All", "Notes", "After Touch", "Key After Touch", "Pitch Bend", "Program Change", "Control Change", "System Ex.",
};
constexpr const char* kConditionNames[CONDITION_COUNT] = {
    "All", "Equal", "Not Equal", "Less Than", "Greater Than", "Inside", "Outside",
};

// The status kind (high nibble) each filter kind takes; 0 for All.
constexpr std::uint8_t kStatusKinds[FILTER_KIND_COUNT] = {0, 0x90, 0xD0, 0xA0, 0xE0, 0xC0, 0xB0, 0xF0};

// The largest 16-bit signed value, so a beat field that passes the range check survives the
// narrowing to int16_t when it is stored.
constexpr std::int64_t kFieldMax = 32767;

// Data 1 as the kind compares it.
std::int64_t data1_value(FilterKind kind, const EVENT& e) {
  // A pitch bend is one signed amount made of both data bytes: data1 0 with data2 64 is 0. The
  // kind's empty Data 2 label keeps the second byte from being compared again.
  return kind == FilterKind::PitchBend ? e.pitch_bend() : e.data1;
}

// An empty label also means that the kind does not use the value. Blanking one in kKinds therefore
// turns off both the comparison and the strict check of its form fields.
bool kind_uses_data2(FilterKind kind) { return *filter_kind_info(kind).data2_label != '\0'; }
bool kind_uses_data1(FilterKind kind) { return *filter_kind_info(kind).data1_label != '\0'; }

// Where the event lies in its bar, under the meter of that bar, against the
// window around the chosen beats; a window that begins before the bar
// reaches back across the bar line into the end of the bar.
bool in_beat_window(const EventFilter& f, const EVENT& e) {
  // Signed 64-bit arithmetic is needed because the window can begin below 0. With beats of 120
  // ticks, a bar of 480, beats 1 to 1 and a window of 10, the range is -10 to 10: position 5
  // passes directly, and 475 passes because it is at least 480 - 10.
  const std::uint32_t bar = time_to_bbt(e.time).bar;
  const std::int64_t beat = beat_length_at_bar(bar);
  const std::int64_t length = bar_length_at_bar(bar);
  const std::int64_t p = std::int64_t{e.time} - bar_start(bar);
  const std::int64_t from = (f.beat_from - 1) * beat - f.beat_window;
  const std::int64_t to = (f.beat_to - 1) * beat + f.beat_window;
  return (from <= p && p <= to) || (from < 0 && p >= length + from);
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole integer within [min, max], or nothing.
std::optional<std::int64_t> number_in(const std::string& text, std::int64_t min, std::int64_t max) {
  const std::string t = trimmed(text);
  std::int64_t v = 0;
  // The end pointer must reach the end of the text, so "12x" is refused although 12 was read. A
  // number too large for 64 bits comes back as an error, and a leading plus sign is not accepted.
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || error != std::errc{} || end != t.data() + t.size() || v < min || v > max) return std::nullopt;
  return v;
}

// One field: its value, or why it is refused.
struct FieldRule {
  FilterField field;
  // True when the chosen kind or the beat switch puts the field to use; only then does unreadable
  // text refuse the form.
  bool checked;
  bool names;  // a note name rather than a number
  std::int64_t min, max;
  // The current filter's value, kept when an unchecked field cannot be read.
  std::int64_t stored;
};

std::optional<std::int64_t> read_field(const FilterForm& form, const FieldRule& rule) {
  if (rule.names) {
    const int index = find_name(note_names(), kNoteNameMax, trimmed(form.field(rule.field)));
    if (index < 0) return std::nullopt;
    return index;
  }
  return number_in(form.field(rule.field), rule.min, rule.max);
}

std::string number_text(std::int64_t v) { return std::to_string(v); }

}  // namespace

// Equal, Not Equal, Less and Greater look at low alone. Inside and Outside include and exclude
// both bounds: with 10 and 20, the value 20 is inside. The bounds are not put in order, so with 20
// and 10 nothing is inside and everything is outside.
bool condition_holds(Condition c, std::int64_t v, std::int64_t low, std::int64_t high) {
  switch (c) {
    case Condition::All: return true;
    case Condition::Equal: return v == low;
    case Condition::NotEqual: return v != low;
    case Condition::Less: return v < low;
    case Condition::Greater: return v > low;
    case Condition::Inside: return low <= v && v <= high;
    case Condition::Outside: return v < low || v > high;
  }
  return true;
}

bool event_passes_filter(const EVENT* event) {
  // An event already marked for removal has its status bit 7 cleared, so its kind could no longer
  // be matched; it is turned away before any other test.
  if (!event || is_marked_for_removal(*event)) return false;
  const EventFilter& f = event_filter;
  const EVENT& e = *event;
  if (f.kind != FilterKind::All) {
    const std::uint8_t wanted = kStatusKinds[static_cast<int>(f.kind)];
    // System exclusive events are recognised by is_sysex() instead of by comparing the high nibble
    // of the status, which other system messages share.
    if (f.kind == FilterKind::Sysex ? !e.is_sysex() : e.kind() != wanted) return false;
    if (kind_uses_data1(f.kind) &&
        !condition_holds(f.cond_data1, data1_value(f.kind, e), f.data1_low, f.data1_high))
      return false;
    if (kind_uses_data2(f.kind) && !condition_holds(f.cond_data2, e.data2, f.data2_low, f.data2_high))
      return false;
    if (f.kind == FilterKind::Notes && f.cond_duration != Condition::All) {
      // No note-off (or a note-off itself): a duration that never ends.
      const std::uint32_t duration = static_cast<std::uint32_t>(note_duration(event));
      // The duration is unsigned here, so a negative result becomes a huge one: -1 turns into
      // 4294967295, which is greater than any bound the form accepts.
      if (!condition_holds(f.cond_duration, duration, f.dur_low, f.dur_high)) return false;
    }
  }
  // System exclusive events carry no channel, so under All they pass whatever the channel
  // condition says. Other events are compared as channels 1 to 16, while the event itself counts
  // from 0.
  if (f.kind != FilterKind::Sysex && !e.is_sysex() &&
      !condition_holds(f.cond_channel, e.channel() + 1, f.chan_low, f.chan_high))
    return false;
  return !f.beat_on || in_beat_window(f, e);
}

bool filter_passes_everything() {
  const EventFilter& f = event_filter;
  // The data and duration conditions need no look, since event_passes_filter skips them for All.
  // Even when this is true, a null pointer or an event marked for removal still fails there.
  return f.kind == FilterKind::All && f.cond_channel == Condition::All && !f.beat_on;
}

// True when the answer for a note depends on its note-off, so that changing or moving other events
// can change it.
bool filter_reads_other_events() {
  return event_filter.kind == FilterKind::Notes && event_filter.cond_duration != Condition::All;
}

void filter_new() {
  EventFilter fresh;
  fresh.dur_high = 65535;
  // Only the beat switch outlives the reset; the beat bounds and window return to their defaults.
  // It must be copied before event_filter is overwritten.
  fresh.beat_on = event_filter.beat_on;
  event_filter = fresh;
}

const char* filter_kind_name(FilterKind kind) { return kKindNames[static_cast<int>(kind)]; }
const char* condition_name(Condition c) { return kConditionNames[static_cast<int>(c)]; }

const FilterKindInfo& filter_kind_info(FilterKind kind) { return kKinds[static_cast<int>(kind)]; }

FilterForm filter_form(const EventFilter& f) {
  FilterForm form;
  form.kind = f.kind;
  form.conditions = {f.cond_data1, f.cond_data2, f.cond_duration, f.cond_channel};
  const auto data1_text = [&](std::int16_t v) {
    // The range test guards the lookup: a stored value with no note name is shown as a number.
    if (filter_kind_info(f.kind).data1_format == Data1Format::NoteName && v >= 0 && v <= kNoteNameMax)
      return note_names()[v];
    return number_text(v);
  };
  form.field(FilterField::Data1Low) = data1_text(f.data1_low);
  form.field(FilterField::Data1High) = data1_text(f.data1_high);
  form.field(FilterField::Data2Low) = number_text(f.data2_low);
  form.field(FilterField::Data2High) = number_text(f.data2_high);
  form.field(FilterField::DurationLow) = number_text(f.dur_low);
  // The field takes at most 65535, so only the low 16 bits are shown: a bound of 0xFFFFFFFF
  // appears as 65535.
  form.field(FilterField::DurationHigh) = number_text(f.dur_high & 0xFFFF);
  form.field(FilterField::ChannelLow) = number_text(f.chan_low);
  form.field(FilterField::ChannelHigh) = number_text(f.chan_high);
  form.field(FilterField::BeatFrom) = number_text(f.beat_from);
  form.field(FilterField::BeatTo) = number_text(f.beat_to);
  form.field(FilterField::BeatWindow) = number_text(f.beat_window);
  form.beat_on = f.beat_on;
  return form;
}

// Puts the new kind's default bounds in the Data fields, since old text may not fit its format or
// range: Pitch Bend gets -8192 and 8191 in Data 1. Conditions, channel, duration and beat fields
// stay as they are, and event_filter is untouched until the form is stored.
void choose_filter_kind(FilterForm& form, FilterKind kind) {
  const FilterKindInfo& k = filter_kind_info(kind);
  form.kind = kind;
  const auto data1_text = [&](int v) {
    return k.data1_format == Data1Format::NoteName ? note_names()[v] : number_text(v);
  };
  form.field(FilterField::Data1Low) = data1_text(k.data1_default_low);
  form.field(FilterField::Data1High) = data1_text(k.data1_default_high);
  form.field(FilterField::Data2Low) = number_text(k.data2_default_low);
  form.field(FilterField::Data2High) = number_text(k.data2_default_high);
}

std::optional<FilterRefusal> store_filter_form(const FilterForm& form) {
  const EventFilter& old = event_filter;
  const FilterKindInfo& k = filter_kind_info(form.kind);
  const bool names = k.data1_format == Data1Format::NoteName;
  const bool data1 = kind_uses_data1(form.kind), data2 = kind_uses_data2(form.kind);
  const bool beats = form.beat_on;
  const FieldRule rules[FILTER_FIELD_COUNT] = {
      {FilterField::Data1Low, data1, names, k.data1_min, k.data1_max, old.data1_low},
      {FilterField::Data1High, data1, names, k.data1_min, k.data1_max, old.data1_high},
      {FilterField::Data2Low, data2, false, k.data2_min, k.data2_max, old.data2_low},
      {FilterField::Data2High, data2, false, k.data2_min, k.data2_max, old.data2_high},
      {FilterField::ChannelLow, k.shows_channel, false, 1, 16, old.chan_low},
      {FilterField::ChannelHigh, k.shows_channel, false, 1, 16, old.chan_high},
      {FilterField::DurationLow, k.shows_duration, false, 0, 65535, old.dur_low},
      {FilterField::DurationHigh, k.shows_duration, false, 0, 65535, old.dur_high},
      {FilterField::BeatFrom, beats, false, 1, kFieldMax, old.beat_from},
      {FilterField::BeatTo, beats, false, 1, kFieldMax, old.beat_to},
      {FilterField::BeatWindow, beats, false, 0, kFieldMax, old.beat_window},
  };
  std::array<std::int64_t, FILTER_FIELD_COUNT> value{};
  for (const FieldRule& rule : rules) {
    const std::optional<std::int64_t> v = read_field(form, rule);
    // The first bad field in the order of rules is reported, so a wrong channel comes before a
    // wrong duration. An unchecked field is still read: under All, "70" in Data 1 is stored, while
    // "abc" leaves the old bound in place.
    if (!v && rule.checked) return FilterRefusal{rule.field, rule.names ? MSG_INVALID_ENTRY : MSG_OUT_OF_RANGE};
    value[static_cast<int>(rule.field)] = v.value_or(rule.stored);
  }
  const auto get = [&](FilterField f) { return static_cast<std::int16_t>(value[static_cast<int>(f)]); };
  EventFilter f;
  f.kind = form.kind;
  f.cond_data1 = form.conditions[0];
  f.cond_data2 = form.conditions[1];
  f.cond_duration = form.conditions[2];
  f.cond_channel = form.conditions[3];
  f.data1_low = get(FilterField::Data1Low);
  f.data1_high = get(FilterField::Data1High);
  f.data2_low = get(FilterField::Data2Low);
  f.data2_high = get(FilterField::Data2High);
  f.dur_low = static_cast<std::uint16_t>(value[static_cast<int>(FilterField::DurationLow)]);
  // Durations bypass get because they reach 65535, which does not fit in int16_t.
  f.dur_high = static_cast<std::uint32_t>(value[static_cast<int>(FilterField::DurationHigh)]);
  f.chan_low = get(FilterField::ChannelLow);
  f.chan_high = get(FilterField::ChannelHigh);
  f.beat_from = get(FilterField::BeatFrom);
  f.beat_to = get(FilterField::BeatTo);
  f.beat_window = get(FilterField::BeatWindow);
  f.beat_on = form.beat_on;
  // Reached only when every checked field was valid, so a refusal leaves the previous filter in
  // force.
  event_filter = f;
  return std::nullopt;
}

}  // namespace orv

// The event filter: the predicate for every kind and condition, the note
// duration, the channel and the beat window; the form the dialog and the
// tool edit it through, and the checks of its OK.
#include <gtest/gtest.h>

#include "edit/filter.h"
#include "song/conduct.h"
#include "song/host.h"
#include "song/names.h"
#include "song/storage.h"
#include "tests/edit/edit_fixture.h"

namespace orv::test {
namespace {

using Filter = EditingTest;

// The event at `index` of track 0 passes.
bool passes(std::size_t index) { return event_passes_filter(&patinfo[0].events[index]); }

EVENT event(std::uint8_t status, ticks_t time, int d1 = 0, int d2 = 0) {
  return make_event(status, time, static_cast<std::uint8_t>(d1), static_cast<std::uint8_t>(d2));
}

TEST_F(Filter, AtItsStartEverythingPassesButFlaggedEvents) {
  load_track(0, {note_on(0, 60), note_off(10, 60), event(0x80, 20, 60), event(0xE3, 30, 0, 64), event(SYSEX, 40)},
             kBar);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(passes(i)) << i;
  EXPECT_TRUE(filter_passes_everything());
  mark_for_removal(patinfo[0].events[0]);
  EXPECT_FALSE(passes(0));
  unmark(patinfo[0].events[0]);
}

TEST_F(Filter, KindsAndTheirData) {
  const EVENT events[] = {
      note_on(0, 59), note_on(0, 60), note_on(0, 66), note_on(0, 72), note_on(0, 73),  // 0..4
      event(0x80, 0, 66),                                                               // 5
      controller(0, 7, 100), controller(0, 7, 1, 4), controller(0, 10, 64),            // 6..8
      event(0xE0, 0, 0, 64), event(0xE0, 0, 1, 64), event(0xE0, 0, 127, 63),           // 9..11
      event(0xD0, 0, 50), event(0xA0, 0, 60, 10), event(0xC0, 0, 5), event(SYSEX, 0),  // 12..15
  };
  patinfo[0].events.assign(std::begin(events), std::end(events));
  patinfo[0].events.push_back(end_marker(kBar));
  struct Case {
    const char* what;
    FilterKind kind;
    Condition data1;
    int low, high;
    std::vector<int> passing;
  } cases[] = {
      // Note 60 is C3 and 72 C4; 0x8n note-offs are no notes.
      {"pitch inside C3..C4", FilterKind::Notes, Condition::Inside, 60, 72, {1, 2, 3}},
      {"volume on every channel", FilterKind::Control, Condition::Equal, 7, 0, {6, 7}},
      // (0, 64) is the centre: amount 0.
      {"bends above the centre", FilterKind::PitchBend, Condition::Greater, 0, 0, {10}},
      {"bends below the centre", FilterKind::PitchBend, Condition::Less, 0, 0, {11}},
      {"pressure outside 0..49", FilterKind::AfterTouch, Condition::Outside, 0, 49, {12}},
      {"key after touch", FilterKind::KeyAfterTouch, Condition::All, 0, 0, {13}},
      {"program not 5", FilterKind::Program, Condition::NotEqual, 5, 0, {}},
      {"system exclusive", FilterKind::Sysex, Condition::All, 0, 0, {15}},
  };
  for (const Case& c : cases) {
    event_filter = EventFilter{};
    event_filter.kind = c.kind;
    event_filter.cond_data1 = c.data1;
    event_filter.data1_low = static_cast<std::int16_t>(c.low);
    event_filter.data1_high = static_cast<std::int16_t>(c.high);
    std::vector<int> passing;
    for (int i = 0; i < 16; ++i)
      if (passes(static_cast<std::size_t>(i))) passing.push_back(i);
    EXPECT_EQ(passing, c.passing) << c.what;
  }
}

TEST_F(Filter, DataTwoAndTheChannel) {
  load_track(0, {note_on(0, 60, 100, 0), note_on(0, 60, 20, 1), note_on(0, 60, 100, 14), note_on(0, 60, 100, 15),
                 event(SYSEX, 0)},
             kBar);
  // Channel Outside 2..15 passes channels 1 and 16 only; a system
  // exclusive event has no channel and meets every channel condition.
  event_filter.cond_channel = Condition::Outside;
  event_filter.chan_low = 2;
  event_filter.chan_high = 15;
  EXPECT_FALSE(filter_passes_everything());
  EXPECT_EQ((std::vector<bool>{passes(0), passes(1), passes(2), passes(3), passes(4)}),
            (std::vector<bool>{true, false, false, true, true}));
  event_filter = EventFilter{};
  event_filter.kind = FilterKind::Notes;
  event_filter.cond_data2 = Condition::Greater;
  event_filter.data2_low = 50;
  EXPECT_EQ((std::vector<bool>{passes(0), passes(1), passes(4)}), (std::vector<bool>{true, false, false}));
}

TEST_F(Filter, NoteDurationsFollowTheNestingRule) {
  // 0: a note of 300 ticks around a nested one (1, 200 ticks); 4: no note-off.
  load_track(0, {note_on(0, 60), note_on(100, 60), note_off(300, 60), note_off(300, 60), note_on(400, 62)}, kBar);
  event_filter.kind = FilterKind::Notes;
  const struct {
    Condition c;
    int low, high;
    bool first, nested, endless;
  } cases[] = {
      {Condition::Equal, 300, 0, true, false, false},
      {Condition::Less, 250, 0, false, true, false},
      {Condition::Greater, 100, 0, true, true, true},  // no note-off: never ending
      {Condition::Inside, 200, 300, true, true, false},
      {Condition::Outside, 201, 299, true, true, true},
      {Condition::NotEqual, 300, 0, false, true, true},
  };
  for (const auto& c : cases) {
    event_filter.cond_duration = c.c;
    event_filter.dur_low = static_cast<std::uint16_t>(c.low);
    event_filter.dur_high = static_cast<std::uint32_t>(c.high);
    EXPECT_EQ(passes(0), c.first) << condition_name(c.c);
    EXPECT_EQ(passes(1), c.nested) << condition_name(c.c);
    EXPECT_EQ(passes(4), c.endless) << condition_name(c.c);
  }
}

TEST_F(Filter, TheBeatWindowReachesBackAcrossTheBarLine) {
  event_filter.beat_on = true;
  event_filter.beat_window = 30;
  const struct {
    int from, to;
    ticks_t tick;
    bool passes;
  } cases[] = {
      // Beat 2 of 4/4 at 480 is 480..959 of each bar: 450..510 with 30 ticks around it.
      {2, 2, 449, false}, {2, 2, 450, true}, {2, 2, 510, true}, {2, 2, 511, false},
      {2, 2, kBar + 450, true}, {2, 2, kBar + 511, false},
      // Beat 1 reaches back into the end of the bar before: 0..30 and 1890..1919.
      {1, 1, 0, true}, {1, 1, 30, true}, {1, 1, 31, false}, {1, 1, 1889, false}, {1, 1, 1890, true},
      {1, 1, 1919, true}, {1, 1, kBar + 1890, true},
      // Beats 2 to 3: from 30 ticks before beat 2 to 30 ticks after beat 3 begins.
      {2, 3, 700, true}, {2, 3, 990, true}, {2, 3, 991, false},
  };
  for (const auto& c : cases) {
    event_filter.beat_from = static_cast<std::int16_t>(c.from);
    event_filter.beat_to = static_cast<std::int16_t>(c.to);
    load_track(0, {controller(c.tick, 7, 1)}, 4 * kBar);
    EXPECT_EQ(passes(0), c.passes) << c.from << ".." << c.to << " at " << c.tick;
  }
}

TEST_F(Filter, TheBeatWindowCountsFromTheStartOfTheEventsBar) {
  // Bar 2 is 3/4, so bar 3 starts at 1920 + 1440 = 3360, not on a multiple
  // of either bar's length.
  ASSERT_EQ(meter_map_insert(2, 3, 4), 1);
  ASSERT_EQ(meter_map_insert(3, 4, 4), 1);
  event_filter.beat_on = true;
  event_filter.beat_from = event_filter.beat_to = 1;
  event_filter.beat_window = 30;
  load_track(0, {controller(3360, 7, 1), controller(3360 + 480, 7, 1), controller(1920 + 1430, 7, 1)}, 6 * kBar);
  EXPECT_TRUE(passes(0));   // bar 3, beat 1
  EXPECT_FALSE(passes(1));  // bar 3, beat 2
  EXPECT_TRUE(passes(2));   // 10 ticks before bar 3, at the end of the 3/4 bar
}

TEST_F(Filter, TheFormShowsTheSettingsAsTheDialogDoes) {
  FilterForm form = filter_form(event_filter);
  EXPECT_EQ(form.field(FilterField::Data1Low), "0");
  EXPECT_EQ(form.field(FilterField::DurationHigh), "65535");  // the low 16 bits of 0xFFFFFFFF
  choose_filter_kind(form, FilterKind::Notes);
  EXPECT_EQ(form.field(FilterField::Data1Low), "C-2");
  EXPECT_EQ(form.field(FilterField::Data1High), "G?");
  EXPECT_EQ(form.field(FilterField::Data2Low), "1");
  choose_filter_kind(form, FilterKind::PitchBend);
  EXPECT_EQ(form.field(FilterField::Data1Low), "-8192");
  EXPECT_EQ(form.field(FilterField::Data2Low), "0");
  // Stored note bounds come back as names of the spelling in force.
  event_filter.kind = FilterKind::KeyAfterTouch;
  event_filter.data1_low = 61;
  seqinfo.key_flats = 1;
  EXPECT_EQ(filter_form(event_filter).field(FilterField::Data1Low), "Db3");
}

TEST_F(Filter, OkChecksDataOneThenDataTwoThenTheChannel) {
  const EventFilter before = [] {
    EventFilter f;
    f.kind = FilterKind::Control;
    f.data1_low = 7;
    return f;
  }();
  const struct {
    FilterKind kind;
    FilterField field;
    const char* text;
    FilterField refused;
    int message;
  } cases[] = {
      {FilterKind::Notes, FilterField::Data1Low, "H3", FilterField::Data1Low, MSG_INVALID_ENTRY},
      {FilterKind::Notes, FilterField::Data1High, "C9", FilterField::Data1High, MSG_INVALID_ENTRY},
      {FilterKind::Notes, FilterField::Data2Low, "0", FilterField::Data2Low, MSG_OUT_OF_RANGE},
      {FilterKind::PitchBend, FilterField::Data1Low, "-8193", FilterField::Data1Low, MSG_OUT_OF_RANGE},
      {FilterKind::Control, FilterField::Data2High, "128", FilterField::Data2High, MSG_OUT_OF_RANGE},
      {FilterKind::Program, FilterField::ChannelHigh, "17", FilterField::ChannelHigh, MSG_OUT_OF_RANGE},
      {FilterKind::Program, FilterField::ChannelLow, "one", FilterField::ChannelLow, MSG_OUT_OF_RANGE},
      {FilterKind::Notes, FilterField::DurationLow, "70000", FilterField::DurationLow, MSG_OUT_OF_RANGE},
  };
  for (const auto& c : cases) {
    event_filter = before;
    FilterForm form = filter_form(event_filter);
    choose_filter_kind(form, c.kind);
    form.field(c.field) = c.text;
    if (c.field < FilterField::DurationLow) form.field(FilterField::ChannelLow) = "99";
    const auto refused = store_filter_form(form);
    ASSERT_TRUE(refused) << c.text;
    // A bad channel is found only after the Data fields.
    EXPECT_EQ(refused->field, c.refused) << c.text;
    EXPECT_EQ(refused->message, c.message) << c.text;
    EXPECT_EQ(event_filter.kind, FilterKind::Control) << "nothing stored for " << c.text;
    EXPECT_EQ(event_filter.data1_low, 7);
  }
  // Fields the kind does not show are not checked, and keep their values.
  FilterForm form = filter_form(EventFilter{});
  form.field(FilterField::Data2Low) = "junk";
  form.field(FilterField::DurationLow) = "junk";
  form.field(FilterField::BeatWindow) = "-1";  // the window is off
  EXPECT_FALSE(store_filter_form(form));
  EXPECT_EQ(event_filter.data2_low, 0);
  EXPECT_EQ(event_filter.dur_low, 0);
  EXPECT_EQ(event_filter.beat_window, 240);
}

TEST_F(Filter, OkStoresEverythingTogether) {
  FilterForm form = filter_form(event_filter);
  choose_filter_kind(form, FilterKind::Notes);
  form.condition(FilterRow::Data1) = Condition::Inside;
  form.field(FilterField::Data1Low) = "c3";  // names ignore case
  form.field(FilterField::Data1High) = "C4";
  form.condition(FilterRow::Duration) = Condition::Greater;
  form.field(FilterField::DurationLow) = "100";
  form.condition(FilterRow::Channel) = Condition::Equal;
  form.field(FilterField::ChannelLow) = "10";
  form.beat_on = true;
  form.field(FilterField::BeatFrom) = "2";
  ASSERT_FALSE(store_filter_form(form));
  const EventFilter& f = event_filter;
  EXPECT_EQ(f.kind, FilterKind::Notes);
  EXPECT_EQ(f.cond_data1, Condition::Inside);
  EXPECT_EQ(f.data1_low, 60);
  EXPECT_EQ(f.data1_high, 72);
  EXPECT_EQ(f.data2_low, 1);
  EXPECT_EQ(f.cond_duration, Condition::Greater);
  EXPECT_EQ(f.dur_low, 100);
  EXPECT_EQ(f.dur_high, 65535u);
  EXPECT_EQ(f.cond_channel, Condition::Equal);
  EXPECT_EQ(f.chan_low, 10);
  EXPECT_TRUE(f.beat_on);
  EXPECT_EQ(f.beat_from, 2);

  // New resets at once, keeping the beat window on.
  filter_new();
  EXPECT_EQ(event_filter.kind, FilterKind::All);
  EXPECT_EQ(event_filter.cond_duration, Condition::All);
  EXPECT_EQ(event_filter.dur_high, 65535u);
  EXPECT_EQ(event_filter.beat_from, 1);
  EXPECT_TRUE(event_filter.beat_on);
}

}  // namespace
}  // namespace orv::test

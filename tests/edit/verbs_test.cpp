// The verb table of orvanta-tool edit: words parsed into the commands'
// options, wrong words refused before anything runs, and the table and the
// documentation kept in step.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "edit/cutpaste.h"
#include "edit/filter.h"
#include "edit/region.h"
#include "edit/tap.h"
#include "edit/tempotools.h"
#include "edit/transform.h"
#include "edit/undo.h"
#include "edit/verbs.h"
#include "song/bookmarks.h"
#include "song/random.h"
#include "tests/edit/edit_fixture.h"

namespace orv::test {
namespace {

// Exercises the edit verbs from the command text inward, in two stages that the helpers keep
// apart. Parsing turns the words into a callable or an error text, and nothing touches the song
// until that callable runs. error() stops after parsing, while run() goes on to execute against
// the song state set up by the fixture. So a refusal tested through error() belongs to the parser,
// and a refusal tested with EXPECT_FALSE(run(...)) belongs to the command and is read back from
// the recorded reports.
class Verbs : public EditingTest {
 protected:
  // Runs the command; its printed output goes to `printed`.
  bool run(const std::string& command) {
    // A command that does not parse is a test failure here, not just a false result.
    // EXPECT_FALSE(run(...)) therefore passes only when the words were accepted and the command
    // itself refused.
    ParsedCommand parsed = parse_edit_command(command);
    EXPECT_TRUE(parsed.run) << command << ": " << parsed.error;
    if (!parsed.run) return false;
    // The verb writes to a C stream, so a temporary file collects the text. It must be rewound
    // before reading, both to get back to the start and because a stream needs repositioning
    // between writing and reading.
    std::FILE* out = std::tmpfile();
    VerbOutput output{out};
    const bool ok = parsed.run(output);
    std::rewind(out);
    // Emptied on each run, so `printed` holds the output of the last command only.
    printed.clear();
    // c is an int so that EOF stays distinct from every byte value, 0xFF included.
    for (int c; (c = std::fgetc(out)) != EOF;) printed += static_cast<char>(c);
    std::fclose(out);
    return ok;
  }
  // Parses without running. A command that parses after all is recorded as a failure, and the
  // error text returned is then whatever the parser left.
  static std::string error(const std::string& command) {
    ParsedCommand parsed = parse_edit_command(command);
    EXPECT_FALSE(parsed.run) << command;
    return parsed.error;
  }
  std::string printed;
};

TEST_F(Verbs, WrongWordsAreRefusedNamingWhatIsValid) {
  // The whole text is compared, so adding, renaming or reordering a verb means changing this
  // string too.
  EXPECT_EQ(error("bogus"), "unknown verb \"bogus\"; the verbs are select, current, position, mark, unmark, "
                            "regions, filter, cut, copy, clear, delete, undo, paste, bookmark-add, bookmark-edit, "
                            "bookmark-delete, goto, track-name, track-status, track-mode, track-pitch, track-pan, "
                            "track-port, track-channel, track-bank, track-patch, track-volume, track-select, "
                            "erase-track, kill-track, copy-track, merge-tracks, event-insert, event-delete, tap-tempo, "
                            "quantize, humanize, slide, length, rechannel, retrograde, transpose, remap, insert-measures, "
                            "delete-measures, tempo-limit, tempo-shift, tempo-erase, tempo-fit, tempo-point, "
                            "tempo-remove, velocity-invert, velocity-shift, velocity-scale, velocity-limit, "
                            "controller-invert, controller-shift, controller-scale, controller-limit, controller-thin, "
                            "controller-smooth, controller-delete, aftertouch-invert, aftertouch-shift, "
                            "aftertouch-scale, aftertouch-limit, aftertouch-thin, aftertouch-smooth, "
                            "aftertouch-delete, pitchbend-invert, pitchbend-scale, pitchbend-limit, pitchbend-thin, "
                            "pitchbend-smooth, pitchbend-delete");
  EXPECT_EQ(error("  ").substr(0, 7), "no verb");
  EXPECT_EQ(error("paste at=1:1:0 speed=2"), "paste: unknown option \"speed=2\"; the options are at=, merge=, repeats=");
  EXPECT_EQ(error("paste merge=1 merge=0"), "paste: option merge given twice");
  // Each of these must fail in the parser: incomplete positions, words where numbers belong, track
  // numbers beyond 64, reversed ranges, missing or conflicting options, and an unclosed quote.
  const char* wrong[] = {"paste at=1:1", "paste at=x:1:0", "paste merge=yes", "paste repeats=two", "select 0",
                         "select 1,65", "select 3-2", "current 65", "position 1:1:0 2:1:0", "mark 1:1:0",
                         "mark everything", "unmark 0", "regions 1", "cut now", "filter kind=tempo",
                         "filter data1=between,1,2", "filter data1=inside,1,2,3", "filter beat=maybe", "filter new=0",
                         "bookmark-add", "bookmark-add name=x at=end", "bookmark-edit name=x", "bookmark-delete index=100",
                         "goto", "goto bookmark=a index=0", "bookmark-add name=\"open quote", "tap-tempo track=x",
                         "tap-tempo beat=four", "tap-tempo speed=2"};
  for (const char* w : wrong) EXPECT_FALSE(error(w).empty()) << w;
  // Nothing ran.
  EXPECT_EQ(region_count(), 0);
}

TEST_F(Verbs, SelectCurrentAndPosition) {
  ASSERT_TRUE(run("select 1,3-5"));
  // Words count tracks from 1 and the table counts from 0: "1,3-5" selects indexes 0, 2, 3 and 4.
  for (int k = 0; k < MAXTRACKS; ++k) EXPECT_EQ(is_track_selected(k), k == 0 || (k >= 2 && k <= 4)) << k;
  ASSERT_TRUE(run("current 4"));
  // The cursor moves to index 3 without changing the selection, which is why curtrack() still
  // finds no single track.
  EXPECT_EQ(cursor_track, 3);
  EXPECT_EQ(curtrack(), -1);  // several selected
  ASSERT_TRUE(run("current none"));
  EXPECT_EQ(cursor_track, -1);
  ASSERT_TRUE(run("select none"));
  EXPECT_FALSE(is_track_selected(0));
  ASSERT_TRUE(run("select all"));
  EXPECT_TRUE(is_track_selected(63));
  ASSERT_TRUE(run("position 3:2:10"));
  // Bar 3 starts at 2 x 1920 = 3840; beat 2 adds 480 and the tick 10, giving 4330.
  EXPECT_EQ(curtime, bar(3) + kBeat + 10);
  ASSERT_TRUE(run("position end"));
  EXPECT_EQ(curtime, SONG_END);
  // Checked as the dialogs check their fields.
  for (const char* p : {"position 0:1:0", "position 1:0:0", "position 1:5:0", "position 1:1:480", "position 1000:1:0"})
    EXPECT_FALSE(run(p)) << p;
  // One message for each refused position. Each is just outside a limit: bar 0 or 1000, beat 0 or
  // 5 in a bar of four, tick 480 in a beat of 480.
  EXPECT_EQ(message_ids(), std::vector<int>(5, MSG_OUT_OF_RANGE));
}

TEST_F(Verbs, MarkUnmarkAndTheRegionsListing) {
  ASSERT_TRUE(run("mark 3:1:0 3:4:479"));
  ASSERT_TRUE(run("mark 2:1:0 end"));
  ASSERT_TRUE(run("regions"));
  // Bar 3 runs from 3840 to 5759, its last tick included. Regions are listed in the order they
  // were added, not by time, and an open end prints as the largest 32-bit number.
  EXPECT_EQ(printed, "region 1 3840 5759\nregion 2 1920 4294967295\nmarked 1920 4294967295\nmeasures 2-999\n");
  ASSERT_TRUE(run("unmark 2"));
  // The second region is gone and the first keeps its number, so the same words now name nothing.
  EXPECT_FALSE(run("unmark 2"));
  EXPECT_EQ(reports().back().text, "There is no region 2.");
  ASSERT_TRUE(run("regions"));
  EXPECT_EQ(printed, "region 1 3840 5759\nmarked 3840 5759\nmeasures 3\n");
  ASSERT_TRUE(run("mark 1:1:0 1:1:10"));
  ASSERT_TRUE(run("regions"));
  // The marked line gives 0 10, not a span from 0 to 5759 over both regions. Region 2 holds only
  // 11 of the 1920 ticks of bar 1, and the measures line stays at bar 3.
  EXPECT_EQ(printed, "region 1 3840 5759\nregion 2 0 10\nmarked 0 10\nmeasures 3\n");
  curtime = 960;
  ASSERT_TRUE(run("mark to-end"));
  ASSERT_TRUE(run("mark to-start"));
  // Marking to the start ends on the current position itself, 960. The region of bar 3 that stood
  // first until now no longer does.
  EXPECT_EQ(region(0), (Region{0, 960}));
  ASSERT_TRUE(run("mark all"));
  // MAXREGIONS further calls fill the table however many entries "mark all" left, so the next mark
  // has no room.
  for (int i = 0; i < MAXREGIONS; ++i) add_region(0, 1);
  EXPECT_FALSE(run("mark 1:1:0 2:1:0"));
  EXPECT_EQ(reports().back().text, "The region table is full.");
  // Emptied first, so that the next refusal can only come from beat 9 and the count after it
  // starts from zero.
  clear_regions();
  // A position the dialog refuses adds nothing.
  EXPECT_FALSE(run("mark 1:1:0 2:9:0"));
  EXPECT_EQ(region_count(), 0);
}

TEST_F(Verbs, FilterAppliesNewThenTheKindThenTheRows) {
  ASSERT_TRUE(run("filter kind=notes data1=inside,C3,c4 duration=greater,100 channel=outside,2,15 beat=on from=2 "
                  "to=3 window=10"));
  EXPECT_EQ(event_filter.kind, FilterKind::Notes);
  EXPECT_EQ(event_filter.cond_data1, Condition::Inside);
  // Note names are read in either case, with C3 as 60; "c4" is an octave higher, 72.
  EXPECT_EQ(event_filter.data1_low, 60);
  EXPECT_EQ(event_filter.data1_high, 72);
  EXPECT_EQ(event_filter.data2_low, 1);  // the kind's default bounds
  EXPECT_EQ(event_filter.cond_duration, Condition::Greater);
  EXPECT_EQ(event_filter.dur_low, 100);
  EXPECT_EQ(event_filter.cond_channel, Condition::Outside);
  EXPECT_EQ(event_filter.chan_high, 15);
  EXPECT_TRUE(event_filter.beat_on);
  EXPECT_EQ(event_filter.beat_to, 3);
  EXPECT_EQ(event_filter.beat_window, 10);
  // A refused entry stores nothing; New happens at once all the same.
  EXPECT_FALSE(run("filter new=1 kind=pitchbend data1=equal,9000"));
  // 9000 is a well-formed number above the pitch bend limit of 8191, hence the range message and
  // not the one for an invalid entry.
  EXPECT_EQ(message_ids().back(), MSG_OUT_OF_RANGE);
  // All, not Notes, shows that New took effect; not PitchBend shows that the refused entry did
  // not.
  EXPECT_EQ(event_filter.kind, FilterKind::All);
  EXPECT_TRUE(event_filter.beat_on);
  EXPECT_FALSE(run("filter kind=keyaftertouch data1=equal,X9"));
  // X9 is neither a number nor a note name, so it gets the other message.
  EXPECT_EQ(message_ids().back(), MSG_INVALID_ENTRY);
  ASSERT_TRUE(run("filter kind=pitchbend data1=greater,0"));
  EXPECT_EQ(event_filter.data1_low, 0);
  // "greater" takes a single bound. The upper one is filled with the top of the kind's range.
  EXPECT_EQ(event_filter.data1_high, 8191);
}

TEST_F(Verbs, EditingVerbsRunTheMenuCommands) {
  load_track(0, {controller(0, 7, 1), controller(100, 7, 2)}, kBar);
  select({0});
  ASSERT_TRUE(run("copy"));
  ASSERT_TRUE(run("paste at=3:1:0 repeats=2"));
  EXPECT_EQ(undo_menu_name(), "Paste");
  // Three events to begin with, the end marker among them, plus two repeats of the two copied
  // controllers: 3 + 2 x 2 = 7.
  EXPECT_EQ(patinfo[0].num_events(), 7u);
  // The parser takes any number here; the limit on repeats is checked when the command runs.
  EXPECT_FALSE(run("paste repeats=1000"));
  EXPECT_FALSE(run("paste at=0:1:0"));  // bar 0 is refused
  EXPECT_EQ(message_ids(), (std::vector<int>{MSG_OUT_OF_RANGE, MSG_OUT_OF_RANGE}));
  ASSERT_TRUE(run("undo"));
  EXPECT_EQ(patinfo[0].num_events(), 3u);
  // One undo uses up the saved state, so a second has nothing to restore.
  EXPECT_FALSE(run("undo"));
  EXPECT_EQ(reports().back().text, "There is nothing to undo.");
  ASSERT_TRUE(run("mark 1:1:0 1:1:50"));
  ASSERT_TRUE(run("delete"));
  // Ticks 0 to 50 are 51 ticks, both ends included. The controller at 0 goes, the one at 100 moves
  // to 49, and the end marker moves back by 51 as well.
  EXPECT_EQ(track_events(0), (std::vector<EVENT>{controller(49, 7, 2), end_marker(kBar - 51)}));
}

// Tap tempo takes the dialog's fields; numbers out of range are refused
// as the dialog refuses them, when the command runs.
TEST_F(Verbs, TapTempoTakesTheTrackAndTheBeat) {
  // The two notes, 960 ticks apart, are the taps. The controller at 480 on the first track shows
  // whether other tracks are rescaled.
  load_track(2, {note_on(0, 60), note_on(960, 60)}, kBar);
  load_track(0, {controller(480, 7, 1)}, kBar);
  select_only_track(2);
  EXPECT_FALSE(run("tap-tempo track=65"));
  EXPECT_FALSE(run("tap-tempo beat=3"));
  EXPECT_FALSE(run("tap-tempo track=1"));  // no taps there
  // Track 1 holds a controller but no notes, so it passes the range check and fails later, for
  // want of taps.
  EXPECT_EQ(message_ids(), (std::vector<int>{MSG_OUT_OF_RANGE, MSG_OUT_OF_RANGE, MSG_NO_TAP_NOTES}));
  // The current track is the tap track; beat "2": floor(120 x 960 / 960) = 120, r 1.
  ASSERT_TRUE(run("tap-tempo beat=2"));
  EXPECT_EQ(undo_menu_name(), "Tap Tempo");
  // With a ratio of 1 the controller stays at 480.
  EXPECT_EQ(track_events(0), (std::vector<EVENT>{controller(480, 7, 1), end_marker(kBar)}));
  // Beat "8" on track 3 given by number: 960 ticks give floor(120 x 240 / 960) = 30, r 0.25.
  ASSERT_TRUE(run("select all"));
  // With every track selected there is no single current track to fall back on, so the tap track
  // has to be named.
  ASSERT_TRUE(run("tap-tempo track=3 beat=8"));
  // 480 x 0.25 = 120 for the controller, while the end marker keeps its place at one bar.
  EXPECT_EQ(track_events(0), (std::vector<EVENT>{controller(120, 7, 1), end_marker(kBar)}));
}

// Names with blanks stand in double quotes; an edited bookmark moves to
// the end; goto finds the first of a name, or an index.
TEST_F(Verbs, BookmarksAreAddedEditedDeletedAndReached) {
  // A bookmark added without at= takes the current position, so this becomes the time of the first
  // one.
  curtime = 480;
  // The quotes may enclose the whole word, as here, or just the value, as in the next command.
  ASSERT_TRUE(run("bookmark-add \"name=Verse one\""));
  ASSERT_TRUE(run("bookmark-add name=\"The chorus\" at=3:1:0"));
  ASSERT_TRUE(run("bookmark-add name=Bridge at=5:2:0"));
  ASSERT_EQ(num_bookmarks, 3);
  EXPECT_STREQ(bookmarks[0].name, "Verse one");
  EXPECT_EQ(bookmarks[0].time, 480u);
  // Only the time is given, so the name is kept. The edited entry goes from index 0 to 2 and the
  // other two move down by one.
  ASSERT_TRUE(run("bookmark-edit index=0 at=2:1:0"));
  EXPECT_STREQ(bookmarks[2].name, "Verse one");
  EXPECT_EQ(bookmarks[2].time, kBar);
  ASSERT_TRUE(run("goto bookmark=\"The chorus\""));
  EXPECT_EQ(curtime, 2 * kBar);
  ASSERT_TRUE(run("goto index=2"));
  EXPECT_EQ(curtime, kBar);
  // After the edit the order is The chorus, Bridge, Verse one, so index 1 is Bridge, and the goto
  // by that name below must fail.
  ASSERT_TRUE(run("bookmark-delete index=1"));
  EXPECT_EQ(num_bookmarks, 2);
  EXPECT_FALSE(run("goto bookmark=Bridge"));
  EXPECT_FALSE(run("bookmark-delete index=5"));
  EXPECT_TRUE(song_changed);
}

// The transformations' words fill their options over what the dialogs
// would show; ranges are checked when the command runs, as OK checks them.
TEST_F(Verbs, TransformationVerbsStartFromWhatTheirDialogsShow) {
  // These fail on form alone: unknown values, bare words, amount= mixed with from=, from= without
  // to=, and note lists of unequal length.
  const char* wrong[] = {"quantize grid=64", "quantize grid=8t", "quantize method=fast", "quantize strength=much",
                         "humanize seed=-1", "humanize speed=1", "slide direction=up", "length time=x",
                         "rechannel 5", "retrograde now", "transpose amount=3 from=C3,C4", "transpose from=C3,C4",
                         "transpose from=C3 to=C4,C5", "transpose from=H3,C4 to=C3,C4", "remap source=volume",
                         "remap dest=controller:x"};
  for (const char* w : wrong) EXPECT_FALSE(error(w).empty()) << w;

  load_track(0, {note_on(130, 60), note_off(200, 60), controller(300, 1, 0x40, 2)}, kBar);
  select({0});
  // The nearest grid line is 120, 10 ticks away; half strength moves the note 5 of them.
  ASSERT_TRUE(run("quantize grid=16 strength=50"));  // 120 ticks: 130 -> 125
  EXPECT_EQ(track_events(0)[0], note_on(125, 60));
  // The run leaves its grid behind as the choice the dialog opens with, and the next command,
  // which gives no grid, relies on that.
  EXPECT_EQ(quantize_on_opening().grid, 2);
  ASSERT_TRUE(run("quantize strength=100"));  // the grid stays 16: 125 -> 120
  EXPECT_EQ(track_events(0)[0], note_on(120, 60));
  EXPECT_EQ(undo_menu_name(), "Quantize");
  // Out of a field's range: refused when it runs.
  for (const char* r : {"quantize strength=0", "quantize grid=other other=0", "humanize velocity=31",
                        "slide beats=5", "length duration=1000", "rechannel channel=0", "transpose amount=128",
                        "transpose from=0,128 to=0,127", "remap source=controller:120"})
    EXPECT_FALSE(run(r)) << r;
  EXPECT_EQ(message_ids(), std::vector<int>(9, MSG_OUT_OF_RANGE));
  // A refused command must not replace the undo state, so the name is still that of the last edit
  // that ran.
  EXPECT_EQ(undo_menu_name(), "Quantize");

  // From state 1 the first draw is 346: a delay of 120 x 346 / 32768 = 1.
  program_random().state = 12345;
  // The generator was just set to another state, so a delay of 1 proves that seed= replaces it:
  // 41520 / 32768, rounded down, is 1.
  ASSERT_TRUE(run("humanize position=120 seed=1"));
  EXPECT_EQ(track_events(0)[0], note_on(121, 60));
  // The lists are matched by place, C3 to 72 and Db3 to 60, and may mix note names with numbers.
  // The note at 60 becomes 72.
  ASSERT_TRUE(run("transpose from=C3,Db3 to=72,60"));
  EXPECT_EQ(track_events(0)[0], note_on(121, 72));
  ASSERT_TRUE(run("transpose amount=-12"));
  EXPECT_EQ(track_events(0)[0], note_on(121, 60));
  ASSERT_TRUE(run("remap source=controller:1 dest=pitchbend"));
  // The controller's value 0x40 becomes the high data byte of the bend with a low byte of 0, on
  // the same channel and at the same time.
  EXPECT_EQ(track_events(0)[2], make_event(0xE2, 300, 0, 0x40));
  ASSERT_TRUE(run("slide bars=1 beats=0 ticks=0 direction=forward"));
  EXPECT_EQ(track_events(0)[0], note_on(121 + kBar, 60));
  ASSERT_TRUE(run("rechannel channel=3"));
  ASSERT_TRUE(run("length time=50"));
  ASSERT_TRUE(run("retrograde"));
  EXPECT_EQ(undo_menu_name(), "Retrograde");
}

// The song editor's Insert and Delete and the tempo map's tools: their
// words, their marking, and their refusals when they run.
TEST_F(Verbs, MeasureAndTempoVerbs) {
  // Several of these give half of a pair: from= without to=, to= without from=, or lower= without
  // upper=. A bare "tempo-fit" does parse, and is refused further down when it runs.
  const char* wrong[] = {"insert-measures count=2", "delete-measures bar=x", "tempo-limit lower=1",
                         "tempo-shift", "tempo-fit from=1:1:0", "tempo-fit seconds=1 to=5", "tempo-erase from=end to=1",
                         "tempo-point at=1:1:0", "tempo-point at=-1 tempo=100", "tempo-remove"};
  for (const char* w : wrong) EXPECT_FALSE(error(w).empty()) << w;

  load_track(0, {note_on(kBar, 60), note_off(kBar + 10, 60)}, 2 * kBar);
  select({0});
  ASSERT_TRUE(run("insert-measures bar=1 count=2"));
  // Two bars go in before bar 1, so the note moves from 1920 to 5760.
  EXPECT_EQ(track_events(0).front().time, 3 * kBar);
  // The inserted measures are left marked, ticks 0 to 3839. The delete that follows names no bar
  // and works on this region, which brings the note back to 1920.
  EXPECT_EQ(region(0), (Region{0, 2 * kBar - 1}));
  ASSERT_TRUE(run("delete-measures"));
  EXPECT_EQ(track_events(0).front().time, kBar);
  EXPECT_FALSE(run("insert-measures bar=0"));

  // Positions are BAR:BEAT:TICK or tick counts; `to` is the last tick.
  ASSERT_TRUE(run("tempo-point at=1920 tempo=150"));
  EXPECT_EQ(tempo_in_force(1920), 150);
  ASSERT_TRUE(run("tempo-shift amount=-10 from=2:1:0 to=3839"));
  // from= and to= mark the range as a side effect, and it stays marked for the next command.
  EXPECT_EQ(region(0), (Region{1920, 3839}));
  EXPECT_EQ(tempo_in_force(1920), 140);
  EXPECT_EQ(undo_menu_name(), "Shift");
  // No range is given, so this limits the region the shift left marked: 140 comes down to 130.
  ASSERT_TRUE(run("tempo-limit lower=100 upper=130"));
  EXPECT_EQ(tempo_in_force(1920), 130);
  // Ticks 0 to 3839 are two bars, 8 beats; in 4 seconds that averages 120 beats a minute.
  ASSERT_TRUE(run("tempo-fit minutes=0 seconds=4 from=1:1:0 to=3839"));
  ASSERT_TRUE(run("tempo-erase from=0 to=3839"));
  ASSERT_TRUE(run("tempo-remove at=3840"));  // the bound point Fit left at 3840

  // The refused insert above left a report, which would otherwise stand first in the list compared
  // below.
  recorded_reports().reports.clear();
  EXPECT_FALSE(run("tempo-remove at=2:1:0"));
  EXPECT_FALSE(run("tempo-shift amount=301"));
  EXPECT_FALSE(run("tempo-fit"));
  mark_all();
  EXPECT_FALSE(run("tempo-erase"));
  // The first and last refusals, with no tempo point at bar 2 and with the whole song marked, are
  // reported with the id 0 instead of a message number.
  EXPECT_EQ(message_ids(), (std::vector<int>{0, MSG_OUT_OF_RANGE, MSG_CANT_FIT_TEMPO, 0}));
}

TEST_F(Verbs, TheCurveToolsTakeTheDialogsRanges) {
  struct Case {
    const char* command;
    const char* error;
  };
  // The curve verbs check their ranges while parsing, so these go through error() and not run().
  // The text names the option and the values it takes.
  const Case refused[] = {
      {"velocity-limit lower=0 upper=127", "velocity-limit: Out of Range. lower takes 1..127"},
      {"velocity-shift amount=128", "velocity-shift: Out of Range. amount takes -127..127"},
      {"velocity-shift", "velocity-shift: amount= is needed"},
      {"controller-limit lower=0 upper=128", "controller-limit: Out of Range. upper takes 0..127"},
      {"pitchbend-limit lower=-8193 upper=0", "pitchbend-limit: Out of Range. lower takes -8192..8191"},
      {"aftertouch-thin channel=17", "aftertouch-thin: Out of Range. channel takes 1..16"},
      {"controller-invert controller=128", "controller-invert: Out of Range. controller takes 0..127"},
      {"controller-invert controller=NOSUCH", "controller-invert: controller takes a controller number 0..127 or name"},
      {"velocity-invert channel=2", "velocity-invert: unknown option \"channel=2\"; the options are "},
      {"pitchbend-shift amount=1", "unknown verb \"pitchbend-shift\""},
      {"velocity-scale percent=x", "velocity-scale: Out of Range. percent takes -2147483648..2147483647"},
  };
  // Only as much of the message as the table gives is compared, so an entry may stop early, as
  // those ending before a list of options or verbs do.
  for (const Case& c : refused) EXPECT_EQ(error(c.command).substr(0, std::string(c.error).size()), c.error);

  // The track current when the command runs, the channel and controller
  // given or the defaults: the track's own channel, else 1; controller 1.
  load_track(2, {controller(0, 1, 10, 4), controller(0, 7, 10, 4), controller(0, 1, 10, 0),
                 make_event(0xE5, 0, 0, 0x50)},
             kBar);
  select({2});
  cursor_track = 2;
  ASSERT_TRUE(run("controller-invert"));  // channel 1, controller 1
  // 128 - 10 = 118. Events store the channel from 0, so channel 1 is the third event, and the same
  // controller on channel 5 is left alone.
  EXPECT_EQ(track_events(2)[2], controller(0, 1, 118, 0));
  ASSERT_TRUE(run("controller-scale percent=50 channel=5 controller=VOLUME"));
  // The controller name VOLUME selects number 7, and channel=5 the events stored with channel 4:
  // half of 10 is 5.
  EXPECT_EQ(track_events(2)[1], controller(0, 7, 5, 4));
  trkinfo[2].chan = 6;  // the track plays on channel 6, whose bends are 0xE5
  ASSERT_TRUE(run("pitchbend-limit lower=-100 upper=100"));
  // High byte 0x50 with low byte 0 is 80 x 128 - 8192 = 2048 from the centre, so the upper limit
  // cuts it to 100.
  EXPECT_EQ(track_events(2)[3].pitch_bend(), 100);
  EXPECT_EQ(undo_menu_name(), "Limit");
  // Smooth without a region fails, saying why.
  EXPECT_FALSE(run("pitchbend-smooth"));
  EXPECT_EQ(reports().back().text, "Smooth needs a marked region.");
  // With too few events it changes nothing, says so, and succeeds.
  add_region(0, kBar);
  // Kept for comparison, since the command below returns true although it must leave the track as
  // it is.
  const std::vector<EVENT> before = track_events(2);
  EXPECT_TRUE(run("pitchbend-smooth"));
  EXPECT_EQ(track_events(2), before);
  EXPECT_EQ(reports().back().text, "Fewer than 4 events of the curve in the region: nothing was changed.");
}

// The documentation lists every verb as the table writes it.
TEST_F(Verbs, TheToolsDocumentationListsEveryVerb) {
  // If the document cannot be opened the text stays empty and the check fails for each verb, so a
  // missing file does not pass unnoticed.
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/docs/orvanta-tool.md");
  std::stringstream docs;
  docs << in.rdbuf();
  // The usage must stand in the document character for character between backquotes, so a change
  // to a verb's usage needs the same change there.
  for (const EditVerb& v : edit_verbs()) EXPECT_NE(docs.str().find("`" + std::string(v.usage) + "`"), std::string::npos) << v.usage;
  const std::string help = edit_verbs_help();
  for (const EditVerb& v : edit_verbs()) EXPECT_NE(help.find(std::string(v.usage)), std::string::npos) << v.usage;
}

}  // namespace
}  // namespace orv::test

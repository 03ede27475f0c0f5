/*
 * Turns the text of one edit command into something that can be run later. The text is split into
 * words, the first word picks a row of the verb table, and that row's parser checks the rest and
 * returns either a usage error or a closure that does the edit. Parsing leaves the song alone;
 * whatever depends on it (positions, the current track, the number of regions, the values a dialog
 * would open with) is looked up when the closure runs, so earlier commands have taken effect by
 * then. For that reason the closures hold copies of their values, never references to the words. A
 * closure returns true for done and false for refused.
 */
#include "edit/verbs.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

#include "edit/commands.h"
#include "edit/curves.h"
#include "edit/eventedit.h"
#include "edit/filter.h"
#include "edit/measures.h"
#include "edit/region.h"
#include "edit/tracks.h"
#include "edit/tap.h"
#include "edit/tempotools.h"
#include "edit/transform.h"
#include "edit/undo.h"
#include "edit/words.h"
#include "song/bookmarks.h"
#include "song/host.h"
#include "song/names.h"
#include "song/random.h"
#include "song/seq.h"

namespace orv {
namespace {

// Numbers as ranges: 1-3,5.
std::string number_list(const std::vector<int>& numbers) {
  std::string out;
  for (std::size_t i = 0; i < numbers.size();) {
    // For 1,2,3,5 the first pass starts at i = 0 and j stops at 2, because 5 is not 3 + 1, which
    // gives "1-3"; the next pass starts at i = 3 and gives "5". A run needs steps of exactly 1, so
    // the numbers have to come in ascending order to be gathered, and a repeated number stands by
    // itself.
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!out.empty()) out += ',';
    out += std::to_string(numbers[i]);
    if (j > i) out += '-' + std::to_string(numbers[j]);
    // Continues after the run just written. As j is at least i, each pass moves on by one number
    // or more and the loop ends.
    i = j + 1;
  }
  return out;
}

// The names separated by ", ", for the error texts that list the choices. Using the same arrays
// that the words are looked up in keeps the message and the accepted words in step.
template <typename T, std::size_t N>
std::string joined(const std::array<T, N>& names) {
  std::string out;
  for (const T& n : names) out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

// The parser for a verb without options. The function is kept as a pointer and called when the
// command runs, not here; its int result follows the edit functions' convention, where 0 means
// refused.
ParsedCommand no_words(Words words, std::string_view verb, int (*run)()) {
  if (!words.empty()) return wrong(std::string(verb) + " takes no words");
  return command([run](VerbOutput&) { return run() != 0; });
}

// ---- the verbs ------------------------------------------------------------------

ParsedCommand parse_select(Words words) {
  // Both a wrong number of words and a list that track_list does not take leave the set empty, so
  // one check covers the two.
  const std::optional<TrackSet> set = words.size() == 1 ? track_list(words[0]) : std::nullopt;
  if (!set) return wrong("select takes one track list (1,3-5, all or none)");
  return command([set = *set](VerbOutput&) {
    // Every track's flag is written, not just those in the list, so that tracks selected before
    // and not named now become unselected. `select none` is the same loop with an empty set.
    for (int k = 0; k < MAXTRACKS; ++k) trkinfo[k].selected = set[k] ? 1 : 0;
    return true;
  });
}

ParsedCommand parse_current(Words words) {
  // Three outcomes are kept apart: empty is a wrong word, -1 is "no current track", and 0..63 is a
  // track. Users count from 1 and the song from 0, so `current 5` stores 4.
  std::optional<int> track;
  if (words.size() == 1 && words[0] == "none") track = -1;
  else if (words.size() == 1)
    if (const auto n = integer(words[0]); n && *n >= 1 && *n <= MAXTRACKS) track = static_cast<int>(*n - 1);
  if (!track) return wrong("current takes a track number 1..64 or none");
  return command([trk = *track](VerbOutput&) {
    cursor_track = trk;
    return true;
  });
}

ParsedCommand parse_position(Words words) {
  // Just the form of the position is checked here. Whether the song has such a place depends on
  // its meters, which may still change before the command runs.
  const std::optional<PositionWord> at = words.size() == 1 ? position_word(words[0]) : std::nullopt;
  if (!at) return wrong("position takes one position (BAR:BEAT:TICK or end)");
  return command([at = *at](VerbOutput&) {
    // A position that cannot be turned into ticks makes the command fail and leaves the song
    // position where it was.
    const std::optional<ticks_t> t = ticks_of(at);
    if (t) curtime = *t;
    return t.has_value();
  });
}

ParsedCommand parse_mark(Words words) {
  if (words.size() == 1) {
    // A single word is looked up as one of the three fixed marks. Another single word gives a null
    // pointer and falls through to the two-position check below, which then fails for the number
    // of words and reports the usage of both forms.
    void (*mark)() = words[0] == "all" ? mark_all : words[0] == "to-start" ? mark_to_start
                   : words[0] == "to-end" ? mark_to_end : nullptr;
    if (mark) return command([mark](VerbOutput&) {
      mark();
      return true;
    });
  }
  const std::optional<PositionWord> from = words.size() == 2 ? position_word(words[0]) : std::nullopt;
  const std::optional<PositionWord> to = words.size() == 2 ? position_word(words[1]) : std::nullopt;
  if (!from || !to) return wrong("mark takes FROM TO (positions), all, to-start or to-end");
  return command([from = *from, to = *to](VerbOutput&) {
    const std::optional<ticks_t> start = ticks_of(from);
    // The end is worked out only after the start succeeded, so a wrong FROM stops the command
    // there and the empty `end` stands for a failure of either.
    const std::optional<ticks_t> end = start ? ticks_of(to) : std::nullopt;
    if (!end) return false;
    // The table holds at most MAXREGIONS regions. Testing for room first lets a full table be
    // reported as such and makes the command fail instead of going on to add_region.
    if (region_count() == MAXREGIONS) {
      message_box(0, "The region table is full.");
      return false;
    }
    add_region(*start, *end);
    return true;
  });
}

ParsedCommand parse_unmark(Words words) {
  const auto n = words.size() == 1 ? integer(words[0]) : std::nullopt;
  // This is the limit of the table, which is known without the song. Whether the region exists is
  // a matter of how many there are at run time, and the closure checks that.
  if (!n || *n < 1 || *n > MAXREGIONS) return wrong("unmark takes a region number 1..100");
  // The number is the one `regions` prints, counted from 1; the table counts from 0. Deleting a
  // region can change the numbers of others, so a series of unmark commands has to allow for that.
  return command([index = static_cast<int>(*n - 1)](VerbOutput&) {
    if (index >= region_count()) {
      message_box(0, "There is no region " + std::to_string(index + 1) + ".");
      return false;
    }
    delete_region(index);
    return true;
  });
}

ParsedCommand parse_regions(Words words) {
  if (!words.empty()) return wrong("regions takes no words");
  return command([](VerbOutput& output) {
    // Regions are numbered from 1 in table order, so that a number printed here can be given to
    // `unmark` as it stands. The bounds are printed in ticks.
    for (int i = 0; i < region_count(); ++i)
      std::fprintf(output.out, "region %d %u %u\n", i + 1, unsigned{region(i).start}, unsigned{region(i).end});
    std::fprintf(output.out, "marked %u %u\n", unsigned{marked_start()}, unsigned{marked_end()});
    // The marked measures are worked out afresh before is_measure_marked is asked about each bar,
    // because commands run earlier may have changed the regions.
    compute_marked_measures();
    std::vector<int> bars;
    for (int bar = 1; bar <= MAX_MARKED_BAR; ++bar)
      if (is_measure_marked(bar)) bars.push_back(bar);
    const std::string list = number_list(bars);
    // With no marked measure the line is the bare word "measures", without a trailing blank. Bars
    // 1, 2, 3 and 5 give "measures 1-3,5".
    std::fprintf(output.out, "measures%s%s\n", list.empty() ? "" : " ", list.c_str());
    return true;
  });
}

// The position of a word in this array is cast to FilterKind, so the words have to stay in the
// order of that enumeration. Adding a kind means adding its word at the matching place.
constexpr std::array<std::string_view, FILTER_KIND_COUNT> kKindWords = {
    "all", "notes", "aftertouch", "keyaftertouch", "pitchbend", "program", "control", "sysex"};
// Cast to Condition by position in the same way; the order here is therefore part of the meaning,
// not just of the help text.
constexpr std::array<std::string_view, CONDITION_COUNT> kConditionWords = {
    "all", "equal", "notequal", "less", "greater", "inside", "outside"};

// The place of `word` in the array, or nothing when it is not there. The match is exact, with
// capitals distinct from small letters and no abbreviations. The callers cast the index to an
// enumeration or add it to a first value.
template <std::size_t N>
std::optional<int> index_of(const std::array<std::string_view, N>& words, const std::string& word) {
  const auto it = std::find(words.begin(), words.end(), word);
  return it == words.end() ? std::nullopt : std::optional<int>(static_cast<int>(it - words.begin()));
}

// What a `filter` command sets, applied to the form as the dialog would
// be used: New first, then the kind, then the rows and the beat window.
struct FilterChange {
  // Each setting below starts out as "not given", and apply_filter leaves such a setting as the
  // form has it. A command can thus change one row of the filter and keep the others.
  bool renew = false;
  std::optional<FilterKind> kind;
  struct Row {
    FilterRow row;
    Condition condition;
    // The bounds stay text because what they mean depends on the kind of event, for instance a
    // note name for data1 of notes. store_filter_form reads them the way it reads the dialog's
    // fields.
    std::vector<std::string> bounds;  // low, high as the fields take them
  };
  std::vector<Row> rows;
  // Empty keeps the form's switch, which is different from an explicit beat=off.
  std::optional<bool> beat_on;
  std::vector<std::pair<FilterField, std::string>> beat_fields;
};

// Works on a form filled from the current filter and stores the whole form at the end, so the rows
// are judged together after every word has been applied, as they are in the dialog. The order
// matters: New and the kind put in bounds of their own, which would overwrite the rows if they
// came after them.
bool apply_filter(const FilterChange& change) {
  if (change.renew) filter_new();
  // Read after filter_new, so that the form starts from the renewed filter and not from the one
  // before it.
  FilterForm form = filter_form(event_filter);
  if (change.kind) choose_filter_kind(form, *change.kind);
  // Indexed by the FilterRow value, so this list has to follow the order of that enumeration.
  constexpr FilterField lows[] = {FilterField::Data1Low, FilterField::Data2Low, FilterField::DurationLow,
                                  FilterField::ChannelLow};
  for (const FilterChange::Row& r : change.rows) {
    form.condition(r.row) = r.condition;
    const int low = static_cast<int>(lows[static_cast<int>(r.row)]);
    // The high field is taken as the one right after the low field in FilterField. A bound that
    // was not given keeps the text the form already has: data1=less,40 replaces just the first
    // field of the row. There are never more than two bounds here, because parse_filter refuses a
    // longer list, and so the loop cannot run into the fields of the next row.
    for (std::size_t i = 0; i < r.bounds.size(); ++i) form.fields[static_cast<std::size_t>(low) + i] = r.bounds[i];
  }
  if (change.beat_on) form.beat_on = *change.beat_on;
  for (const auto& [field, text] : change.beat_fields) form.field(field) = text;
  // The point where the form is checked and taken over. A refusal comes back as a value holding
  // its message, and showing it is left to this function.
  if (const std::optional<FilterRefusal> refused = store_filter_form(form)) {
    message_box(refused->message);
    return false;
  }
  return true;
}

ParsedCommand parse_filter(Words words) {
  Options o(words, {"new", "kind", "data1", "data2", "duration", "channel", "beat", "from", "to", "window"});
  FilterChange change;
  if (const std::string* v = o.get("new")) {
    if (*v != "1") o.fail("new takes 1");
    change.renew = true;
  }
  if (const std::string* v = o.get("kind")) {
    if (const auto k = index_of(kKindWords, *v)) change.kind = static_cast<FilterKind>(*k);
    else o.fail("kind is one of " + joined(kKindWords));
  }
  const std::pair<const char*, FilterRow> rows[] = {
      {"data1", FilterRow::Data1}, {"data2", FilterRow::Data2}, {"duration", FilterRow::Duration},
      {"channel", FilterRow::Channel}};
  for (const auto& [name, row] : rows) {
    const std::string* v = o.get(name);
    if (!v) continue;
    // The value is a condition followed by up to two bounds. For data2=inside,10,20 the parts are
    // "inside", "10" and "20"; the first is found at index 5 of kConditionWords, and after the
    // erase below the parts are just the two bounds.
    std::vector<std::string> parts = split(*v, ',');
    const auto c = index_of(kConditionWords, parts.front());
    if (!c || parts.size() > 3) {
      o.fail(std::string(name) + " takes COND[,LOW[,HIGH]] with COND one of " + joined(kConditionWords));
      // Goes on to the next row, since without a valid condition there is nothing to add for this
      // one. The command is refused after all the words have been looked at.
      continue;
    }
    parts.erase(parts.begin());
    change.rows.push_back({row, static_cast<Condition>(*c), std::move(parts)});
  }
  if (const std::string* v = o.get("beat")) {
    if (*v == "on" || *v == "off") change.beat_on = *v == "on";
    else o.fail("beat takes on or off");
  }
  const std::pair<const char*, FilterField> beat_fields[] = {
      {"from", FilterField::BeatFrom}, {"to", FilterField::BeatTo}, {"window", FilterField::BeatWindow}};
  // The texts of the beat window go into the form unread; numbers outside their range are
  // therefore refused when the command runs, not here.
  for (const auto& [name, field] : beat_fields)
    if (const std::string* v = o.get(name)) change.beat_fields.emplace_back(field, *v);
  if (!o.ok()) return wrong("filter: " + o.error());
  return command([change](VerbOutput&) { return apply_filter(change); });
}

ParsedCommand parse_paste(Words words) {
  Options o(words, {"at", "merge", "repeats"});
  std::optional<PositionWord> at;
  // Empty means that merge= was left out, in which case the mode of the last paste is used, looked
  // up when this one runs.
  std::optional<PasteMode> mode;
  // Kept wide until it has been checked against 1..MAXREPEATS in the closure. Narrowing it to int
  // first could turn a huge number into one that looks allowed.
  long long repeats = 1;
  if (const std::string* v = o.get("at"))
    if (!(at = position_word(*v))) o.fail("at takes a position (BAR:BEAT:TICK or end)");
  if (const std::string* v = o.get("merge")) {
    if (*v == "0" || *v == "1") mode = *v == "1" ? PasteMode::Merge : PasteMode::Insert;
    else o.fail("merge takes 0 or 1");
  }
  if (const std::string* v = o.get("repeats")) {
    if (const auto n = integer(*v)) repeats = *n;
    else o.fail("repeats takes a number");
  }
  if (!o.ok()) return wrong("paste: " + o.error());
  return command([at, mode, repeats](VerbOutput&) {
    PasteOptions options;
    // Without at= the paste goes to the song position as it is when the command runs, so
    // `position` followed by `paste` works within one series of commands.
    const std::optional<ticks_t> t = at ? ticks_of(*at) : std::optional<ticks_t>(curtime);
    if (!t) return false;
    if (repeats < 1 || repeats > MAXREPEATS) {
      message_box(MSG_OUT_OF_RANGE);
      return false;
    }
    options.at = *t;
    options.mode = mode.value_or(last_paste_mode());
    options.repeats = static_cast<int>(repeats);
    return edit_paste(options) != 0;
  });
}

ParsedCommand parse_cut(Words w) { return no_words(w, "cut", edit_cut); }
ParsedCommand parse_copy(Words w) { return no_words(w, "copy", edit_copy); }
ParsedCommand parse_clear(Words w) { return no_words(w, "clear", edit_clear); }
ParsedCommand parse_delete(Words w) { return no_words(w, "delete", edit_delete); }

ParsedCommand parse_undo(Words words) {
  if (!words.empty()) return wrong("undo takes no words");
  return command([](VerbOutput&) {
    // Asked first so that an empty undo state gets a message of its own and is not taken for an
    // undo that was tried and failed.
    if (!undo_available()) {
      message_box(0, "There is nothing to undo.");
      return false;
    }
    return edit_undo() != 0;
  });
}

// An optional position word, as a position of the song (bar from 1, a
// beat of that bar's meter, a tick inside it), checked when it runs.
std::optional<BarBeatTick> at_word(Options& o) {
  const std::string* v = o.get("at");
  if (!v) return std::nullopt;
  const std::optional<PositionWord> at = position_word(*v);
  // The word "end" is a valid position word but names no bar, beat and tick, so it is refused here
  // although `position` and `paste` take it.
  if (!at || at->song_end) o.fail("at takes a position BAR:BEAT:TICK");
  // For "end" this still returns a value, but the failure is already noted in `o`. Callers have to
  // look at o.ok() before they use the result.
  return at ? std::optional(at->at) : std::nullopt;
}

// index=I, needed: a bookmark index 0..99.
int bookmark_index(Options& o) {
  // The 0 returned for a missing or wrong index is a filler and not bookmark 0; the failure is in
  // `o`, and each caller tests o.ok() before its closure is made.
  const auto i = o.number("index", 0, MAXBOOKMARKS - 1, "index takes a bookmark index 0..99");
  if (!o.get("index")) o.fail("index= is needed");
  return i ? static_cast<int>(*i) : 0;
}

ParsedCommand parse_bookmark_add(Words words) {
  Options o(words, {"name", "at"});
  BookmarkAddOptions options;
  if (const std::string* v = o.get("name")) options.name = *v;
  else o.fail("name= is needed");
  // Stays empty when at= is left out, and the choice of the position is then made by the command
  // when it runs.
  options.at = at_word(o);
  if (!o.ok()) return wrong("bookmark-add: " + o.error());
  return command([options](VerbOutput&) { return bookmark_add_command(options) != 0; });
}

ParsedCommand parse_bookmark_edit(Words words) {
  Options o(words, {"index", "name", "at"});
  BookmarkEditOptions options;
  // The index is the one thing this verb must have. A name or position that is not given is left
  // unset in the options, so that the command can tell it from a new value.
  options.index = bookmark_index(o);
  if (const std::string* v = o.get("name")) options.name = *v;
  options.at = at_word(o);
  if (!o.ok()) return wrong("bookmark-edit: " + o.error());
  return command([options](VerbOutput&) { return bookmark_edit_command(options) != 0; });
}

ParsedCommand parse_bookmark_delete(Words words) {
  Options o(words, {"index"});
  BookmarkDeleteOptions options;
  options.index = bookmark_index(o);
  if (!o.ok()) return wrong("bookmark-delete: " + o.error());
  return command([options](VerbOutput&) { return bookmark_delete_command(options) != 0; });
}

ParsedCommand parse_goto(Words words) {
  Options o(words, {"bookmark", "index"});
  GotoOptions options;
  if (const std::string* v = o.get("bookmark")) options.bookmark = *v;
  if (const auto i = o.number("index", 0, MAXBOOKMARKS - 1, "index takes a bookmark index 0..99")) options.index = static_cast<int>(*i);
  // The two sides are equal when both words are given and when neither is, and exactly those cases
  // are refused: bookmark=A alone compares true with false and passes, both together compare true
  // with true and fail. Testing o.ok() first lets an error in the index itself stand.
  if (o.ok() && options.bookmark.has_value() == (o.get("index") != nullptr)) o.fail("goto takes bookmark=NAME or index=I");
  if (!o.ok()) return wrong("goto: " + o.error());
  return command([options](VerbOutput&) { return goto_bookmark_command(options) != 0; });
}

// ---- the track operations ---------------------------------------------------------

// The values of the track verbs are read when the command runs, so that a
// wrong one is refused as the track dialogs refuse it: "Out of Range.".
std::optional<long long> typed_value(const std::string& text) {
  const std::optional<long long> n = integer(text);
  // Shows the refusal itself, so that callers need only return false. Ranges are not looked at
  // here; this is about words that are no whole number.
  if (!n) message_box(MSG_OUT_OF_RANGE);
  return n;
}

// A setting with a number: `name`=N, and enable=0|1 where the dialog has
// its Enable box (with enable=0 the number is not read, as the dialog does
// not read its field). `base` is subtracted from the number given.
ParsedCommand parse_track_number(Words words, std::string_view verb, TrackField field, const std::string& name,
                                 long long base = 0) {
  const bool with_enable = has_enable(field);
  // "enable" is among the accepted names only for a field that has the box, so the set of words
  // follows the dialog of that field.
  Options o = with_enable ? Options(words, {std::string_view(name), "enable"}) : Options(words, {std::string_view(name)});
  bool on = true;
  if (const std::string* v = o.get("enable")) {
    if (*v == "0" || *v == "1") on = *v == "1";
    else o.fail("enable takes 0 or 1");
  }
  const std::string* value = o.get(name);
  // With enable=0 the number may be missing, because it is not used. Without enable=, `on` is true
  // and the number is needed.
  if (!value && on) o.fail(name + "= is needed");
  if (!o.ok()) return wrong(std::string(verb) + ": " + o.error());
  // The text is copied into the closure, since the pointer got from `o` is not to be used after
  // this function returns. It stays text so that a word that is no number is refused at run time
  // like one out of range.
  return command([field, on, base, text = value ? *value : std::string()](VerbOutput&) {
    // With the setting switched off, the value handed on is 0 and the false flag says that it
    // carries no meaning.
    TrackSettingOptions options{field, 0, on};
    if (on) {
      const std::optional<long long> n = typed_value(text);
      if (!n) return false;
      // For the port, base is 1: port=1 stores 0 and port=3 stores 2. The other settings have base
      // 0 and are passed as typed. The range is left to set_track_setting, which sees the number
      // after the subtraction.
      options.value = *n - base;
    }
    return set_track_setting(options) != 0;
  });
}

// A setting chosen by a word: `name`=WORD, WORD one of `choices`, the
// value being `first` + its index.
template <std::size_t N>
ParsedCommand parse_track_choice(Words words, std::string_view verb, TrackField field, const std::string& name,
                                 const std::array<std::string_view, N>& choices, int first) {
  Options o(words, {std::string_view(name)});
  std::optional<int> index;
  if (const std::string* v = o.get(name)) {
    index = index_of(choices, *v);
    if (!index) o.fail(name + " is one of " + joined(choices));
  } else if (o.ok()) {
    // A missing word is reported only when nothing else went wrong, so an error about another word
    // is not replaced by this one.
    o.fail(name + "= is needed");
  }
  if (!o.ok()) return wrong(std::string(verb) + ": " + o.error());
  // `index` has a value here, because both a missing and an unknown word have led to the return
  // above. status=mute has index 1 and so gives TRK_PLAY + 1.
  return command([field, value = first + *index](VerbOutput&) {
    return set_track_setting({field, value, true}) != 0;
  });
}

// The words stand for consecutive values beginning at TRK_PLAY, so their order has to match those
// constants.
constexpr std::array<std::string_view, 2> kStatusWords = {"play", "mute"};
// Likewise consecutive values beginning at MODE_LINEAR: `loop` is one more and `link` two more.
constexpr std::array<std::string_view, 3> kModeWords = {"linear", "loop", "link"};

// name=TEXT takes the rest of the command: its words joined by single
// blanks (a name quoted keeps its blanks as they stand).
ParsedCommand parse_track_name(Words words) {
  // The words are taken apart by hand and not through Options, because the words after the first
  // are plain text of the name and need not have the form key=value.
  if (words.empty() || !words.front().starts_with("name="))
    return wrong("track-name takes name=TEXT, the name to the end of the command");
  TrackNameOptions options;
  // Drops the five characters of "name=". For `track-name name=Verse 2` the words are "name=Verse"
  // and "2", which become "Verse 2". Several blanks in a row shrink to one unless the name is
  // quoted, and an empty name gets through to set_track_name.
  options.name = words.front().substr(5);
  for (const std::string& w : words.subspan(1)) options.name += " " + w;
  return command([options](VerbOutput&) { return set_track_name(options) != 0; });
}

ParsedCommand parse_track_status(Words w) {
  return parse_track_choice(w, "track-status", TrackField::Status, "status", kStatusWords, TRK_PLAY);
}
ParsedCommand parse_track_mode(Words w) {
  return parse_track_choice(w, "track-mode", TrackField::Mode, "mode", kModeWords, MODE_LINEAR);
}
ParsedCommand parse_track_pitch(Words w) { return parse_track_number(w, "track-pitch", TrackField::Pitch, "amount"); }
ParsedCommand parse_track_pan(Words w) { return parse_track_number(w, "track-pan", TrackField::Pan, "pan"); }
// The last argument is the base: outputs are counted from 1 in the command and from 0 in the
// track.
ParsedCommand parse_track_port(Words w) { return parse_track_number(w, "track-port", TrackField::Port, "port", 1); }
ParsedCommand parse_track_channel(Words w) {
  return parse_track_number(w, "track-channel", TrackField::Channel, "channel");
}
ParsedCommand parse_track_bank(Words w) { return parse_track_number(w, "track-bank", TrackField::Bank, "bank"); }
ParsedCommand parse_track_patch(Words w) { return parse_track_number(w, "track-patch", TrackField::Patch, "patch"); }
ParsedCommand parse_track_volume(Words w) {
  return parse_track_number(w, "track-volume", TrackField::Volume, "volume");
}

// One track number K, 1..64, as `name`=K, read when the command runs.
ParsedCommand parse_track_word(Words words, std::string_view verb, const std::string& name,
                               int (*run)(int trk)) {
  Options o(words, {std::string_view(name)});
  const std::string* value = o.get(name);
  if (o.ok() && !value) o.fail(name + "= is needed");
  if (!o.ok()) return wrong(std::string(verb) + ": " + o.error());
  // The value is present here, since a missing one has made `o` fail. As in the track settings,
  // the text is read at run time.
  return command([run, text = *value](VerbOutput&) {
    const std::optional<long long> k = typed_value(text);
    if (!k) return false;
    // Checked while still a long long, before the cast to int below, so that a number too large
    // for an int cannot wrap round to a valid track.
    if (*k < 1 || *k > MAXTRACKS) {
      message_box(MSG_OUT_OF_RANGE);
      return false;
    }
    return run(static_cast<int>(*k - 1)) != 0;
  });
}

ParsedCommand parse_track_select(Words w) {
  // A lambda without captures converts to the plain function pointer that parse_track_word takes.
  // The braces build the option structure of the operation from the track number, by now counted
  // from 0.
  return parse_track_word(w, "track-select", "track", [](int trk) { return select_track_only({trk}); });
}
ParsedCommand parse_copy_track(Words w) {
  return parse_track_word(w, "copy-track", "to", [](int trk) { return copy_track({trk}); });
}
ParsedCommand parse_merge_tracks(Words w) {
  return parse_track_word(w, "merge-tracks", "to", [](int trk) { return merge_tracks({trk}); });
}
ParsedCommand parse_erase_track(Words w) { return no_words(w, "erase-track", erase_tracks); }
ParsedCommand parse_kill_track(Words w) { return no_words(w, "kill-track", kill_tracks); }

// The kinds event-insert takes, in the Event Type dialog's order; a system
// exclusive message comes from a file through sysex-insert.
constexpr std::array<std::string_view, EVENT_KIND_COUNT - 1> kEventKindWords = {
    "note", "aftertouch", "keyaftertouch", "pitchbend", "control", "program"};

// Builds an event from the template of its kind and overwrites only the fields that were named.
// The words are checked for their form and fixed ranges here; the position and the default place
// depend on the song and wait for the run.
ParsedCommand parse_event_insert(Words words) {
  Options o(words, {"track", "kind", "at", "channel", "data1", "data2", "length"});
  const std::optional<int> track = track_option(o);
  std::optional<EventKind> kind;
  if (const std::string* v = o.get("kind")) {
    if (const auto k = index_of(kEventKindWords, *v)) kind = static_cast<EventKind>(*k);
    else o.fail("kind is one of " + joined(kEventKindWords));
  } else {
    o.fail("kind= is needed");
  }
  const std::optional<BarBeatTick> at = at_word(o);
  const auto channel = o.number("channel", 1, 16, "channel takes a channel 1..16");
  const auto data1 = o.number("data1", 0, 127, "data1 takes a number 0..127");
  const auto data2 = o.number("data2", 0, 127, "data2 takes a number 0..127");
  const auto length = o.number("length", 0, MAX_TICKS, "length takes a number of ticks");
  // In MIDI a note-on with velocity 0 counts as a note-off, so it cannot stand for a new note.
  // When data2= is left out the comparison is false and the template's velocity is used.
  if (o.ok() && kind == EventKind::Note && data2 == 0) o.fail("data2 of a note is its velocity 1..127");
  if (o.ok() && length && kind != EventKind::Note) o.fail("length= is for notes only");
  if (!o.ok()) return wrong("event-insert: " + o.error());
  return command([=](VerbOutput&) {
    // Whether a beat or tick exists depends on the meter of that bar, so a position with the right
    // form can still be refused here. It has to be tested before bbt_to_time is given it below.
    if (at && !is_valid_position(*at)) {
      message_box(MSG_OUT_OF_RANGE);
      return false;
    }
    EventInsertOptions options;
    options.track = *track;
    options.event = event_template(*kind, at ? bbt_to_time(*at) : curtime);
    // The status byte has the kind in its upper half and the channel, counted from 0, in its lower
    // half: a note-on, 0x90, with channel=10 becomes 0x90 | 9 = 0x99. Without channel= the
    // template's channel stays.
    if (channel) options.event.status = static_cast<std::uint8_t>(options.event.kind() | (*channel - 1));
    if (data1) options.event.data1 = static_cast<std::uint8_t>(*data1);
    if (data2) options.event.data2 = static_cast<std::uint8_t>(*data2);
    // A length can have been given only for a note, as checked above; otherwise the template's own
    // duration for the kind goes along.
    options.duration = length ? static_cast<ticks_t>(*length) : template_duration(*kind);
    return event_insert_command(options) != 0;
  });
}

ParsedCommand parse_event_delete(Words words) {
  Options o(words, {"track", "event"});
  EventDeleteOptions options;
  track_and_event(o, options.track, options.index);
  if (!o.ok()) return wrong("event-delete: " + o.error());
  return command([options](VerbOutput&) { return event_delete_command(options) != 0; });
}

// Numbers out of range reach tap_tempo, which refuses them as the dialog
// does ("Out of Range."); only words that are no number are wrong here.
// Without track= the track is the current one when the command runs.
ParsedCommand parse_tap_tempo(Words words) {
  Options o(words, {"track", "beat"});
  // Reads a whole number and brings it into the range of an int. One beyond a million either way
  // becomes 0, which is neither a track nor a beat value, so it is still refused at run time and
  // not cut down to some valid number: beat=5000000000 arrives as 0. The 0 for a word that is no
  // number does not matter, as `o` has failed by then.
  const auto whole = [&o](const std::string& name, const char* what) -> std::optional<int> {
    const std::string* v = o.get(name);
    if (!v) return std::nullopt;
    const std::optional<long long> n = integer(*v);
    if (!n) o.fail(what);
    return n && *n >= -1000000 && *n <= 1000000 ? static_cast<int>(*n) : 0;
  };
  const std::optional<int> track = whole("track", "track takes a track number 1..64");
  const std::optional<int> beat = whole("beat", "beat takes 1, 2, 4, 8, 16 or 32");
  if (!o.ok()) return wrong("tap-tempo: " + o.error());
  return command([track, beat](VerbOutput&) {
    TapTempoOptions options;
    // Looked up at run time, so that a `current` command before this one counts. A beat left out
    // keeps the default of the options.
    options.track = track.value_or(tap_track_preset(1));
    options.beat = beat.value_or(options.beat);
    return tap_tempo(options) != 0;
  });
}

// ---- the transformations ---------------------------------------------------------------
//
// A number a verb takes is checked against its field's range when the
// command runs, as the dialog's OK checks it ("Out of Range.").

std::optional<int> whole_number(Options& o, const std::string& name) {
  // The limits are those of int, so the cast below cannot change the value. A number such as
  // 3000000000 is thus a wrong word at parse time, while one that fits an int but not its field
  // passes here and is refused when the command runs.
  const auto n = o.number(name, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                          name + " takes a whole number");
  return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
}

template <typename T>
void set_if(T& field, const std::optional<T>& value) {
  // An option that was left out keeps what the field already has, which for the transformations is
  // the value the dialog would open with.
  if (value) field = *value;
}

// In the order of QuantizeMethod (Coherent, NoteOnOnly, Duration), since the index is cast to it.
constexpr std::array<std::string_view, 3> kMethodWords = {"coherent", "noteon", "duration"};
// In the order of SlideDirection, for the same reason.
constexpr std::array<std::string_view, 2> kDirectionWords = {"forward", "reverse"};

ParsedCommand parse_quantize(Words words) {
  Options o(words, {"grid", "other", "strength", "method"});
  std::optional<int> grid, method;
  if (const std::string* v = o.get("grid")) {
    std::string all;
    // One pass both looks the word up and collects all the labels for the error text. The index
    // found is the grid number itself, with "other" as number 11, the grid that takes its ticks
    // from `other`.
    for (int i = 0; i < QUANTIZE_GRIDS; ++i) {
      if (*v == quantize_grid_word(i)) grid = i;
      all += std::string(i ? ", " : "") + quantize_grid_word(i);
    }
    if (!grid) o.fail("grid is one of " + all);
  }
  const std::optional<int> other = whole_number(o, "other"), strength = whole_number(o, "strength");
  if (const std::string* v = o.get("method"))
    if (!(method = index_of(kMethodWords, *v))) o.fail("method is one of " + joined(kMethodWords));
  if (!o.ok()) return wrong("quantize: " + o.error());
  return command([=](VerbOutput&) {
    // Asked for at run time, so that the values kept from a quantize earlier in the same run are
    // seen. `quantize strength=50` after `quantize grid=8` therefore still uses grid 8, as the
    // dialog would.
    QuantizeOptions q = quantize_on_opening();
    set_if(q.grid, grid);
    set_if(q.other, other);
    set_if(q.strength, strength);
    if (method) q.method = static_cast<QuantizeMethod>(*method);
    return quantize_notes(q) != 0;
  });
}

ParsedCommand parse_humanize(Words words) {
  Options o(words, {"velocity", "position", "duration", "seed"});
  const std::optional<int> velocity = whole_number(o, "velocity"), position = whole_number(o, "position"),
                           duration = whole_number(o, "duration");
  // The generator's state is a 32-bit number, so the largest seed is 4294967295 and the cast in
  // the closure loses nothing.
  const std::optional<long long> seed = o.number("seed", 0, 0xFFFFFFFFLL, "seed takes a number 0..4294967295");
  if (!o.ok()) return wrong("humanize: " + o.error());
  return command([=](VerbOutput&) {
    HumanizeOptions h = humanize_on_opening();
    set_if(h.velocity, velocity);
    set_if(h.position, position);
    set_if(h.duration, duration);
    // Set before the notes are changed, so that the same seed with the same song and ranges gives
    // the same result. The generator is shared by the whole program and its state stays set even
    // when humanize_notes refuses. Without seed= the draws go on from wherever it stands.
    if (seed) program_random().state = static_cast<std::uint32_t>(*seed);
    return humanize_notes(h) != 0;
  });
}

// The largest beats and ticks depend on the song's starting meter, so the numbers cannot be judged
// here and go to slide_events as they are. Moving backwards is asked for with direction=reverse,
// not with a negative count, which lies outside the fields' ranges.
ParsedCommand parse_slide(Words words) {
  Options o(words, {"bars", "beats", "ticks", "direction"});
  const std::optional<int> bars = whole_number(o, "bars"), beats = whole_number(o, "beats"),
                           ticks = whole_number(o, "ticks");
  std::optional<int> direction;
  if (const std::string* v = o.get("direction"))
    if (!(direction = index_of(kDirectionWords, *v))) o.fail("direction is forward or reverse");
  if (!o.ok()) return wrong("slide: " + o.error());
  return command([=](VerbOutput&) {
    SlideOptions s = slide_on_opening();
    set_if(s.bars, bars);
    set_if(s.beats, beats);
    set_if(s.ticks, ticks);
    if (direction) s.direction = static_cast<SlideDirection>(*direction);
    return slide_events(s) != 0;
  });
}

ParsedCommand parse_length(Words words) {
  Options o(words, {"time", "duration"});
  const std::optional<int> time = whole_number(o, "time"), duration = whole_number(o, "duration");
  if (!o.ok()) return wrong("length: " + o.error());
  return command([=](VerbOutput&) {
    // Both percentages open at 100, so one that is left out changes nothing: `length duration=50`
    // halves the notes and leaves each event's time alone.
    LengthOptions l = length_on_opening();
    set_if(l.time, time);
    set_if(l.duration, duration);
    return scale_lengths(l) != 0;
  });
}

ParsedCommand parse_rechannel(Words words) {
  Options o(words, {"channel"});
  const std::optional<int> channel = whole_number(o, "channel");
  if (!o.ok()) return wrong("rechannel: " + o.error());
  return command([=](VerbOutput&) {
    RechannelOptions r = rechannel_on_opening();
    // Passed on as typed, 1..16. The option structure counts channels from 1, unlike the status
    // byte in event-insert, so nothing is subtracted here.
    set_if(r.channel, channel);
    return rechannel_events(r) != 0;
  });
}

ParsedCommand parse_retrograde(Words w) { return no_words(w, "retrograde", retrograde_notes); }

// A note as a name of either spelling ("C3" is 60, "Db3" 61) or a number.
std::optional<int> note_word(const std::string& text) {
  // Numbers are tried before names. One that fits an int is returned even outside 0..127, so that
  // transpose_notes can refuse it as the dialog does; one too large for an int is no note word at
  // all.
  if (const auto n = integer(text)) {
    if (*n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max()) return static_cast<int>(*n);
    return std::nullopt;
  }
  // The index in the list of names is the note number. A name with a flat is not among the sharps
  // and is found in the second round; natural notes are found in the first.
  for (const Spelling spelling : {Spelling::Sharps, Spelling::Flats})
    if (const int i = find_name(note_names(spelling), 127, text); i >= 0) return i;
  return std::nullopt;
}

// LOW,HIGH as two notes.
std::optional<std::pair<int, int>> note_range(Options& o, const std::string& name) {
  const std::string* v = o.get(name);
  if (!v) return std::nullopt;
  const std::vector<std::string> ends = split(*v, ',');
  // Anything but exactly two parts leaves both ends empty and so meets the same refusal as an
  // unknown name. For "60,C4" the ends are 60 and 72. Whether the low end is below the high one is
  // not looked at here.
  const std::optional<int> low = ends.size() == 2 ? note_word(ends[0]) : std::nullopt;
  const std::optional<int> high = ends.size() == 2 ? note_word(ends[1]) : std::nullopt;
  if (!low || !high) {
    o.fail(name + " takes LOW,HIGH, each a note name or number");
    return std::nullopt;
  }
  return std::pair(*low, *high);
}

ParsedCommand parse_transpose(Words words) {
  Options o(words, {"amount", "from", "to"});
  const std::optional<int> amount = whole_number(o, "amount");
  const std::optional<std::pair<int, int>> from = note_range(o, "from"), to = note_range(o, "to");
  const bool has_from = o.get("from") != nullptr, has_to = o.get("to") != nullptr;
  // With amount=, neither range may be given; without it, from= and to= have to come together.
  // When all three are left out the test passes, and the transformation runs with the values its
  // dialog opens with, an amount of 0.
  if (o.ok() && (amount ? has_from || has_to : has_from != has_to)) o.fail("transpose takes amount=, or from= and to=");
  if (!o.ok()) return wrong("transpose: " + o.error());
  return command([=](VerbOutput&) {
    TransposeOptions t = transpose_on_opening();
    if (amount) {
      t.mode = TransposeMode::Amount;
      t.amount = *amount;
    }
    if (from && to) {
      t.mode = TransposeMode::Range;
      // Each pair is spread over the low and high field. The mode is set along with the fields it
      // belongs to, so the operation never reads ranges that were not given in this command.
      std::tie(t.from_low, t.from_high) = *from;
      std::tie(t.to_low, t.to_high) = *to;
    }
    return transpose_notes(t) != 0;
  });
}

// controller:N, aftertouch or pitchbend.
struct RemapWord {
  RemapKind kind;
  // Has a meaning for the Controller kind only; the other kinds leave it 0.
  int controller = 0;
};
std::optional<RemapWord> remap_word(Options& o, const std::string& name) {
  const std::string* v = o.get(name);
  if (!v) return std::nullopt;
  if (*v == "aftertouch") return RemapWord{RemapKind::AfterTouch};
  if (*v == "pitchbend") return RemapWord{RemapKind::PitchBend};
  const std::vector<std::string> parts = split(*v, ':');
  // "controller:7" splits into two parts and gives 7. A bare "controller" has one part and is
  // refused. Here the number need only fit an int; the range 0..119 is checked by remap_events
  // when it runs.
  const std::optional<long long> n = parts.size() == 2 && parts[0] == "controller" ? integer(parts[1]) : std::nullopt;
  if (n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
    return RemapWord{RemapKind::Controller, static_cast<int>(*n)};
  o.fail(name + " is controller:N, aftertouch or pitchbend");
  return std::nullopt;
}

ParsedCommand parse_remap(Words words) {
  Options o(words, {"source", "dest"});
  const std::optional<RemapWord> source = remap_word(o, "source"), dest = remap_word(o, "dest");
  if (!o.ok()) return wrong("remap: " + o.error());
  return command([=](VerbOutput&) {
    RemapOptions r = remap_on_opening();
    // Kind and controller are replaced together. A source or destination that is left out keeps
    // both of its opening values.
    if (source) {
      r.source = source->kind;
      r.source_controller = source->controller;
    }
    if (dest) {
      r.destination = dest->kind;
      r.destination_controller = dest->controller;
    }
    return remap_events(r) != 0;
  });
}

// ---- the song editor's measures and the tempo map's tools -------------------------
//
// Numbers are read as words here and checked against their fields' ranges
// when the command runs ("Out of Range.", exit 1), as the window's
// dialogs check them.

ParsedCommand parse_measures(Words words, std::string_view verb, int (*run)(const MeasureOptions&)) {
  // Shared by the insert and the delete verb, which differ only in the function run. Without bar=
  // the options stay at their defaults and the measures already marked are used; with bar= they
  // name the measures to mark first, and count= defaults to 1.
  Options o(words, {"bar", "count"});
  const std::optional<int> bar = whole_number(o, "bar"), count = whole_number(o, "count");
  if (o.ok() && count && !bar) o.fail("count= goes with bar=");
  if (!o.ok()) return wrong(std::string(verb) + ": " + o.error());
  return command([=](VerbOutput&) {
    MeasureOptions options;
    if (bar) {
      // Tested while the numbers are signed. The options hold unsigned values, in which -1 would
      // become 4294967295 and look like a very late bar.
      if (*bar < 1 || (count && *count < 1)) {
        message_box(MSG_OUT_OF_RANGE);
        return false;
      }
      options.bar = static_cast<std::uint32_t>(*bar);
      options.count = static_cast<std::uint32_t>(count.value_or(1));
    }
    return run(options) != 0;
  });
}

ParsedCommand parse_insert_measures(Words w) { return parse_measures(w, "insert-measures", insert_measures); }
ParsedCommand parse_delete_measures(Words w) { return parse_measures(w, "delete-measures", delete_measures); }

// A position word of the tempo verbs.
std::optional<TickPosition> tick_word(Options& o, const std::string& name) {
  const std::string* v = o.get(name);
  if (!v) return std::nullopt;
  // Wider than at_word: the tempo verbs take a plain tick count as well. Turning the position into
  // ticks waits for the run, because the meters may change until then.
  const std::optional<TickPosition> at = tick_position(*v);
  if (!at) o.fail(name + " takes a position BAR:BEAT:TICK or a tick count");
  return at;
}

// from=POS to=POS, both or neither: the range a tempo tool marks first.
struct RangeWords {
  std::optional<TickPosition> from, to;
  // The range in ticks, or nothing; false after "Out of Range.".
  bool resolve(std::optional<Region>& mark) const {
    // Testing `from` alone is enough, because range_words lets the two through only together, and
    // `*to` below relies on that. With neither given, `mark` stays empty and the result is true,
    // so the tool works on what is marked already.
    if (!from) return true;
    const std::optional<ticks_t> start = ticks_of(*from);
    const std::optional<ticks_t> end = start ? ticks_of(*to) : std::nullopt;
    if (end) mark = Region{*start, *end};
    return end.has_value();
  }
};
RangeWords range_words(Options& o) {
  // Members in braces are read from left to right, so from= is looked at before to=.
  RangeWords r{tick_word(o, "from"), tick_word(o, "to")};
  if (o.ok() && r.from.has_value() != r.to.has_value()) o.fail("from= and to= go together");
  return r;
}

ParsedCommand parse_tempo_limit(Words words) {
  Options o(words, {"lower", "upper", "from", "to"});
  const std::optional<int> lower = whole_number(o, "lower"), upper = whole_number(o, "upper");
  const RangeWords range = range_words(o);
  if (o.ok() && (!lower || !upper)) o.fail("lower= and upper= are needed");
  if (!o.ok()) return wrong("tempo-limit: " + o.error());
  return command([=](VerbOutput&) {
    // The closure is made only after both limits were found present, so they can be read without a
    // further test. Their ranges and their order are left to tempo_limit.
    TempoLimitOptions options{*lower, *upper, std::nullopt};
    // resolve has to come first: it fills in options.mark, and when a position is refused the &&
    // keeps the tool from running at all. The other tempo tools with a range use the same form.
    return range.resolve(options.mark) && tempo_limit(options) != 0;
  });
}

ParsedCommand parse_tempo_shift(Words words) {
  Options o(words, {"amount", "from", "to"});
  // May be negative, to slow the range down. It is needed, unlike the range, since there is no
  // amount to fall back on.
  const std::optional<int> amount = whole_number(o, "amount");
  const RangeWords range = range_words(o);
  if (o.ok() && !amount) o.fail("amount= is needed");
  if (!o.ok()) return wrong("tempo-shift: " + o.error());
  return command([=](VerbOutput&) {
    TempoShiftOptions options{*amount, std::nullopt};
    return range.resolve(options.mark) && tempo_shift(options) != 0;
  });
}

ParsedCommand parse_tempo_erase(Words words) {
  Options o(words, {"from", "to"});
  const RangeWords range = range_words(o);
  if (!o.ok()) return wrong("tempo-erase: " + o.error());
  return command([=](VerbOutput&) {
    TempoEraseOptions options;
    return range.resolve(options.mark) && tempo_erase(options) != 0;
  });
}

ParsedCommand parse_tempo_fit(Words words) {
  Options o(words, {"minutes", "seconds", "from", "to"});
  const std::optional<int> minutes = whole_number(o, "minutes"), seconds = whole_number(o, "seconds");
  const RangeWords range = range_words(o);
  if (!o.ok()) return wrong("tempo-fit: " + o.error());
  return command([=](VerbOutput&) {
    // A part left out counts as 0, so `tempo-fit minutes=2` means 2:00. With both left out the
    // length is 0:00, and judging that is up to tempo_fit.
    TempoFitOptions options{minutes.value_or(0), seconds.value_or(0), std::nullopt};
    return range.resolve(options.mark) && tempo_fit(options) != 0;
  });
}

ParsedCommand parse_tempo_point(Words words) {
  Options o(words, {"at", "tempo"});
  const std::optional<TickPosition> at = tick_word(o, "at");
  const std::optional<int> tempo = whole_number(o, "tempo");
  if (o.ok() && (!at || !tempo)) o.fail("at= and tempo= are needed");
  if (!o.ok()) return wrong("tempo-point: " + o.error());
  return command([=](VerbOutput&) {
    const std::optional<ticks_t> t = ticks_of(*at);
    // The tempo goes along unchecked apart from being a whole number; tempo_point_add is reached
    // only when the position could be turned into ticks.
    return t && tempo_point_add({*t, *tempo}) != 0;
  });
}

ParsedCommand parse_tempo_remove(Words words) {
  Options o(words, {"at"});
  const std::optional<TickPosition> at = tick_word(o, "at");
  if (o.ok() && !at) o.fail("at= is needed");
  if (!o.ok()) return wrong("tempo-remove: " + o.error());
  return command([=](VerbOutput&) {
    const std::optional<ticks_t> t = ticks_of(*at);
    return t && tempo_point_remove(*t) != 0;
  });
}

// ---- the continuous-data editors' tools -------------------------------------------
//
// Each acts on the curve of the track a window opened now would show (the
// current track, or track 1 when several are selected), over the marked
// regions, as the editor's tool does. A value outside its dialog field's
// range is a wrong word, refused with the range before anything runs.

constexpr std::string_view kCurveWords[] = {"velocity", "controller", "aftertouch", "pitchbend"};
// Indexed with the CurveTool value, as the array above is with CurveKind, so both must follow the
// order of their enumerations.
constexpr std::string_view kCurveToolWords[] = {"invert", "shift", "scale", "limit", "thin", "smooth", "delete"};

// The verb's name for error messages, put together from the two words, for example
// "controller-thin". The table spells its names out, so a change of a word here has to be made
// there as well.
std::string curve_verb(CurveKind kind, CurveTool tool) {
  return std::string(kCurveWords[static_cast<int>(kind)]) + "-" +
         std::string(kCurveToolWords[static_cast<int>(tool)]);
}

// `name`=N within `range`, needed; "Out of Range." with the range otherwise.
int ranged_option(Options& o, const std::string& name, ValueRange range) {
  // Built beforehand, as the same text serves for a value out of range and for a word that is no
  // number. On failure the result is 0 as a filler, and the caller has to test o.ok() before using
  // it.
  const std::string what =
      "Out of Range. " + name + " takes " + std::to_string(range.low) + ".." + std::to_string(range.high);
  const std::optional<long long> n = o.number(name, range.low, range.high, what);
  if (o.ok() && !o.get(name)) o.fail(name + "= is needed");
  return n ? static_cast<int>(*n) : 0;
}

// controller=N: a number 0..127 or a controller's name; 1 when left out.
int controller_option(Options& o) {
  const std::string* v = o.get("controller");
  if (!v) return 1;
  // A word that is a number is never looked up as a name, so a number out of range gets the
  // message about the range. An unknown name gives -1, which is turned into the filler 0 after the
  // failure has been noted.
  if (!integer(*v)) {
    const int named = find_name(controller_names(), CONTROLLER_COUNT - 1, *v);
    if (named < 0) o.fail("controller takes a controller number 0..127 or name");
    return std::max(named, 0);
  }
  return ranged_option(o, "controller", {0, CONTROLLER_COUNT - 1});
}

// One parser for all pairs of curve and tool. It first puts together the option names that this
// pair takes, so that a word meant for another tool is not among them, then reads the values
// against the ranges of the curve, and last returns a closure that picks the tool.
ParsedCommand parse_curve_tool(Words words, CurveKind kind, CurveTool tool) {
  const std::string verb = curve_verb(kind, tool);
  std::vector<std::string_view> names;
  if (tool == CurveTool::Shift) names.push_back("amount");
  if (tool == CurveTool::Scale) names.push_back("percent");
  if (tool == CurveTool::Limit) names.insert(names.end(), {"lower", "upper"});
  // Velocities belong to the notes of the track, so those verbs have no channel option; the other
  // three curves do.
  if (kind != CurveKind::Velocity) names.push_back("channel");
  if (kind == CurveKind::Controller) names.push_back("controller");
  Options o(words, std::span<const std::string_view>(names));
  CurveTarget target;
  target.kind = kind;
  std::optional<int> channel;
  // Typed as 1..16 and kept as 0..15. A wrong channel gives 0 - 1 = -1 here, which goes no further
  // because `o` has failed.
  if (o.get("channel")) channel = ranged_option(o, "channel", {1, 16}) - 1;
  if (kind == CurveKind::Controller) target.controller = controller_option(o);
  int a = 0, b = 0;
  // The range depends on the curve: bends go below zero and velocities begin at 1, so lower= and
  // upper= of Limit cannot share one fixed range.
  const ValueRange values = value_range(kind);
  if (tool == CurveTool::Shift) a = ranged_option(o, "amount", SHIFT_RANGE);
  // The percentage is bounded only by the size of an int. What the scaled values are held to is
  // the business of the tool.
  if (tool == CurveTool::Scale)
    a = ranged_option(o, "percent", {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()});
  if (tool == CurveTool::Limit) {
    a = ranged_option(o, "lower", values);
    b = ranged_option(o, "upper", values);
  }
  if (!o.ok()) return wrong(verb + ": " + o.error());
  return command([=](VerbOutput&) {
    CurveTarget t = target;
    // Takes the target to the track an editor opened now would show, and so must come before the
    // line below: a channel named in the command has to win over the one that belongs to the
    // track. A copy is changed because the captured target is constant inside the closure.
    move_curve_target(t, curve_editor_track());
    if (channel) t.channel = *channel;
    switch (tool) {
      case CurveTool::Invert: return curve_invert(t) != 0;
      case CurveTool::Shift: return curve_shift({t, a}) != 0;
      case CurveTool::Scale: return curve_scale({t, a}) != 0;
      case CurveTool::Limit: return curve_limit({t, a, b}) != 0;
      case CurveTool::Thin: return curve_thin(t) != 0;
      case CurveTool::Delete: return curve_delete(t) != 0;
      // Smooth is the one tool with more results than done or refused, so it leaves this switch
      // and is handled by its own below.
      case CurveTool::Smooth: break;
    }
    switch (curve_smooth(t)) {
      case SmoothResult::Smoothed: return true;
      // Too few events counts as success: the message tells that nothing was changed, but the
      // command has not failed. A missing region, by contrast, is a refusal.
      case SmoothResult::TooFew:
        message_box(0, format_text("Fewer than %d events of the curve in the region: nothing was changed.",
                                   SMOOTH_LEAST_EVENTS));
        return true;
      case SmoothResult::NoRegion: message_box(0, "Smooth needs a marked region."); return false;
      case SmoothResult::Cancelled:
      // No message is added here for these two; the command just ends as not done.
      case SmoothResult::Refused: return false;
    }
    return false;
  });
}

// Makes a separate function for each pair of curve and tool. The verb table stores a parser that
// is given only the words, so the pair has to be fixed in the function itself.
template <CurveKind K, CurveTool T>
ParsedCommand parse_curve(Words words) {
  return parse_curve_tool(words, K, T);
}

// Each row holds a verb's name, its usage, its meaning and its parser; help and error texts keep
// the order of the rows. A verb with two forms, such as mark or transpose, has two rows so that
// both are shown in the help. Lookup stops at the first row with the name, so such rows must share
// one parser that understands both forms. Not every pair of curve and tool is here: there is no
// pitchbend-shift, for example, and a pair without a row cannot be called.
constexpr EditVerb kVerbs[] = {
    {"select", "select LIST", "exactly these tracks selected", parse_select},
    {"current", "current K", "the current track K (none: no current track)", parse_current},
    {"position", "position POS", "the song position", parse_position},
    {"mark", "mark FROM TO", "adds the region FROM..TO, as Region Edit's Add", parse_mark},
    {"mark", "mark all|to-start|to-end", "Mark All, Mark To Start, Mark To End", parse_mark},
    {"unmark", "unmark I", "deletes region I (1-based, table order)", parse_unmark},
    {"regions", "regions", "prints the regions, the marked span and the marked measures", parse_regions},
    {"filter", "filter [new=1] [kind=K] [data1=C] [data2=C] [duration=C] [channel=C] [beat=on|off] "
               "[from=N] [to=N] [window=N]",
     "sets the event filter, checked as the dialog's OK checks it", parse_filter},
    {"cut", "cut", "Cut", parse_cut},
    {"copy", "copy", "Copy", parse_copy},
    {"clear", "clear", "Clear", parse_clear},
    {"delete", "delete", "Delete", parse_delete},
    {"undo", "undo", "Undo", parse_undo},
    {"paste", "paste [at=POS] [merge=0|1] [repeats=N]", "Paste, as the Paste dialog's OK", parse_paste},
    {"bookmark-add", "bookmark-add name=NAME [at=BAR:BEAT:TICK]", "adds a bookmark (at the song position)",
     parse_bookmark_add},
    {"bookmark-edit", "bookmark-edit index=I [name=NAME] [at=BAR:BEAT:TICK]",
     "changes bookmark I, which moves to the end", parse_bookmark_edit},
    {"bookmark-delete", "bookmark-delete index=I", "deletes bookmark I", parse_bookmark_delete},
    {"goto", "goto bookmark=NAME|index=I", "the song position becomes the bookmark's", parse_goto},
    {"track-name", "track-name name=TEXT", "the selected tracks' name (the rest of the command)", parse_track_name},
    {"track-status", "track-status status=play|mute", "the selected tracks' status", parse_track_status},
    {"track-mode", "track-mode mode=linear|loop|link", "the selected tracks' mode", parse_track_mode},
    {"track-pitch", "track-pitch amount=N", "the selected tracks' transposition, -127..127", parse_track_pitch},
    {"track-pan", "track-pan pan=N", "the selected tracks' pan, -64..63", parse_track_pan},
    {"track-port", "track-port port=N", "the selected tracks' output, 1..the configured outputs", parse_track_port},
    {"track-channel", "track-channel channel=N [enable=0|1]", "the selected tracks' channel, 0..16 (enable=0: none)",
     parse_track_channel},
    {"track-bank", "track-bank bank=N [enable=0|1]", "the selected tracks' bank, 0..127 (enable=0: none)",
     parse_track_bank},
    {"track-patch", "track-patch patch=N [enable=0|1]", "the selected tracks' patch, 0..127 (enable=0: none)",
     parse_track_patch},
    {"track-volume", "track-volume volume=N [enable=0|1]", "the selected tracks' volume, 0..127 (enable=0: none)",
     parse_track_volume},
    {"track-select", "track-select track=K", "track K alone selected and current, as Track Select's OK",
     parse_track_select},
    {"erase-track", "erase-track", "Erase, answered Yes: the selected tracks emptied", parse_erase_track},
    {"kill-track", "kill-track", "Kill, answered Yes: emptied and given the default settings", parse_kill_track},
    {"copy-track", "copy-track to=K", "Copy: track K becomes a copy of the current track", parse_copy_track},
    {"merge-tracks", "merge-tracks to=K", "Merge: the current track merged into track K", parse_merge_tracks},
    {"event-insert",
     "event-insert track=K kind=KIND [at=BAR:BEAT:TICK] [channel=C] [data1=N] [data2=N] [length=TICKS]",
     "a new event from its kind's template, as the event list's Insert", parse_event_insert},
    {"event-delete", "event-delete track=K event=I", "deletes event I (a note with its note-off)",
     parse_event_delete},
    {"tap-tempo", "tap-tempo [track=K] [beat=B]", "Tap Tempo: the taps of track K become beats of 1/B notes",
     parse_tap_tempo},
    {"quantize", "quantize [grid=G] [other=TICKS] [strength=1..100] [method=coherent|noteon|duration]",
     "Quantize, as its dialog's OK", parse_quantize},
    {"humanize", "humanize [velocity=0..30] [position=0..120] [duration=0..120] [seed=N]",
     "Humanize; seed= sets the random generator's state first", parse_humanize},
    {"slide", "slide [bars=N] [beats=N] [ticks=N] [direction=forward|reverse]", "Slide", parse_slide},
    {"length", "length [time=0..999] [duration=0..999]", "Length: percent of times and of note lengths",
     parse_length},
    {"rechannel", "rechannel [channel=1..16]", "Rechannel", parse_rechannel},
    {"retrograde", "retrograde", "Retrograde", parse_retrograde},
    {"transpose", "transpose amount=-127..127", "Transpose Pitch by an amount", parse_transpose},
    {"transpose", "transpose from=LOW,HIGH to=LOW,HIGH", "Transpose Pitch from one range of notes to another",
     parse_transpose},
    {"remap", "remap [source=K] [dest=K]", "Remap; K is controller:N (N 0..119), aftertouch or pitchbend",
     parse_remap},
    {"insert-measures", "insert-measures [bar=B count=N]",
     "the song editor's Insert: a gap as long as the marked measures (bar=: measures B..B+N-1 marked first)",
     parse_insert_measures},
    {"delete-measures", "delete-measures [bar=B count=N]",
     "the song editor's Delete: the marked measures taken out and the gap closed", parse_delete_measures},
    {"tempo-limit", "tempo-limit lower=L upper=U [from=TPOS to=TPOS]", "the tempo map's Limit on the marked range",
     parse_tempo_limit},
    {"tempo-shift", "tempo-shift amount=A [from=TPOS to=TPOS]", "the tempo map's Shift: the range's tempos moved by A",
     parse_tempo_shift},
    {"tempo-erase", "tempo-erase [from=TPOS to=TPOS]", "the tempo map's Erase: the range's tempo changes removed",
     parse_tempo_erase},
    {"tempo-fit", "tempo-fit minutes=M seconds=S [from=TPOS to=TPOS]",
     "the tempo map's Fit: the range made to last M:S", parse_tempo_fit},
    {"tempo-point", "tempo-point at=TPOS tempo=V", "the tempo map's pencil: a tempo point", parse_tempo_point},
    {"tempo-remove", "tempo-remove at=TPOS", "the tempo map's pencil with Shift: the tempo point removed",
     parse_tempo_remove},
    {"velocity-invert", "velocity-invert", "Invert of the velocity editor: each marked velocity v becomes 128 - v",
     parse_curve<CurveKind::Velocity, CurveTool::Invert>},
    {"velocity-shift", "velocity-shift amount=-127..127", "Shift: the marked velocities moved by the amount, within 1..127",
     parse_curve<CurveKind::Velocity, CurveTool::Shift>},
    {"velocity-scale", "velocity-scale percent=P", "Scale: the marked velocities times P / 100, within 1..127",
     parse_curve<CurveKind::Velocity, CurveTool::Scale>},
    {"velocity-limit", "velocity-limit lower=1..127 upper=1..127", "Limit: the marked velocities held to lower..upper",
     parse_curve<CurveKind::Velocity, CurveTool::Limit>},
    {"controller-invert", "controller-invert [channel=C] [controller=N]",
     "Invert of the controller editor: a value v > 0 becomes 128 - v", parse_curve<CurveKind::Controller, CurveTool::Invert>},
    {"controller-shift", "controller-shift amount=-127..127 [channel=C] [controller=N]",
     "Shift: values above 0 moved by the amount, within 1..127", parse_curve<CurveKind::Controller, CurveTool::Shift>},
    {"controller-scale", "controller-scale percent=P [channel=C] [controller=N]",
     "Scale: the values times P / 100, within 0..127", parse_curve<CurveKind::Controller, CurveTool::Scale>},
    {"controller-limit", "controller-limit lower=0..127 upper=0..127 [channel=C] [controller=N]",
     "Limit: the values held to lower..upper", parse_curve<CurveKind::Controller, CurveTool::Limit>},
    {"controller-thin", "controller-thin [channel=C] [controller=N]",
     "Thin: every fourth event (the 1st, 5th, ...) goes unless its value is 0",
     parse_curve<CurveKind::Controller, CurveTool::Thin>},
    {"controller-smooth", "controller-smooth [channel=C] [controller=N]",
     "Smooth: the events of the first marked region rewritten along a B-spline",
     parse_curve<CurveKind::Controller, CurveTool::Smooth>},
    {"controller-delete", "controller-delete [channel=C] [controller=N]",
     "Delete: the controller's events in the regions, whatever the filter",
     parse_curve<CurveKind::Controller, CurveTool::Delete>},
    {"aftertouch-invert", "aftertouch-invert [channel=C]", "Invert of the after touch editor: a pressure v > 0 becomes 128 - v",
     parse_curve<CurveKind::AfterTouch, CurveTool::Invert>},
    {"aftertouch-shift", "aftertouch-shift amount=-127..127 [channel=C]",
     "Shift: pressures above 0 moved by the amount, within 1..127", parse_curve<CurveKind::AfterTouch, CurveTool::Shift>},
    {"aftertouch-scale", "aftertouch-scale percent=P [channel=C]", "Scale: the pressures times P / 100, within 0..127",
     parse_curve<CurveKind::AfterTouch, CurveTool::Scale>},
    {"aftertouch-limit", "aftertouch-limit lower=0..127 upper=0..127 [channel=C]",
     "Limit: the pressures held to lower..upper", parse_curve<CurveKind::AfterTouch, CurveTool::Limit>},
    {"aftertouch-thin", "aftertouch-thin [channel=C]", "Thin: every fourth event goes unless its pressure is 0",
     parse_curve<CurveKind::AfterTouch, CurveTool::Thin>},
    {"aftertouch-smooth", "aftertouch-smooth [channel=C]",
     "Smooth: the events of the first marked region rewritten along a B-spline",
     parse_curve<CurveKind::AfterTouch, CurveTool::Smooth>},
    {"aftertouch-delete", "aftertouch-delete [channel=C]", "Delete: the channel pressure in the regions, whatever the filter",
     parse_curve<CurveKind::AfterTouch, CurveTool::Delete>},
    {"pitchbend-invert", "pitchbend-invert [channel=C]", "Invert of the pitch bend editor: v becomes -v, -8192 becomes 8191",
     parse_curve<CurveKind::PitchBend, CurveTool::Invert>},
    {"pitchbend-scale", "pitchbend-scale percent=P [channel=C]", "Scale: the bends times P / 100, within -8191..8191",
     parse_curve<CurveKind::PitchBend, CurveTool::Scale>},
    {"pitchbend-limit", "pitchbend-limit lower=-8192..8191 upper=-8192..8191 [channel=C]",
     "Limit: the bends held to lower..upper", parse_curve<CurveKind::PitchBend, CurveTool::Limit>},
    {"pitchbend-thin", "pitchbend-thin [channel=C]", "Thin: every fourth event goes unless it is -8192",
     parse_curve<CurveKind::PitchBend, CurveTool::Thin>},
    {"pitchbend-smooth", "pitchbend-smooth [channel=C]",
     "Smooth: the events of the first marked region rewritten along a B-spline",
     parse_curve<CurveKind::PitchBend, CurveTool::Smooth>},
    {"pitchbend-delete", "pitchbend-delete [channel=C]", "Delete: the pitch bends in the regions, whatever the filter",
     parse_curve<CurveKind::PitchBend, CurveTool::Delete>},
};

}  // namespace

// A view of the constant table, which lives as long as the program, so the span may be kept.
// Callers can pass it to the two functions below or give them a table of their own.
std::span<const EditVerb> edit_verbs() { return kVerbs; }

// The first word of a command without parsing the rest. For "  cut x" the word starts at 2 and
// ends at 5, so three characters are taken. An empty or blank command gives an empty string.
// Double quotes are treated as ordinary characters here.
std::string verb_of(std::string_view command) {
  const auto start = command.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const auto end = command.find_first_of(" \t", start);
  // With no blank after the word, `end` is npos and is passed on as the length, which makes substr
  // take everything up to the end.
  return std::string(command.substr(start, end == std::string_view::npos ? end : end - start));
}

// Splits the command into words, finds the first row of `verbs` whose name is the first word, and
// hands that row's parser the words after it. The words live only until this function returns, so
// a parser must copy whatever its closure needs. An unknown or missing verb is answered with the
// list of verbs.
ParsedCommand parse_edit_command(std::string_view command, std::span<const EditVerb> verbs) {
  // Words end at blanks outside double quotes.
  std::vector<std::string> words;
  bool quoted = false, in_word = false;
  for (const char c : command) {
    if (c == '"') {
      // A quote switches the mode and is itself dropped. It does not end a word, so name="Verse 2"
      // becomes the single word name=Verse 2.
      quoted = !quoted;
      // Opens a word at the quote even if no character follows, so that "" counts as an empty word
      // and does not vanish.
      if (!in_word) words.emplace_back();
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      in_word = false;
    } else {
      if (!in_word) words.emplace_back();
      in_word = true;
      words.back() += c;
    }
  }
  // Checked before the verb is looked up, since an open quote has swallowed the blanks after it
  // and the words cannot be relied on.
  if (quoted) return wrong("a double quote is not closed");
  // Empty for a blank command. No row of the table has an empty name, so the loop below then finds
  // nothing, and subspan(1) is reached only when there is a first word to skip.
  const std::string verb = words.empty() ? std::string() : words.front();
  for (const EditVerb& v : verbs)
    if (v.name == verb) return v.parse(std::span(words).subspan(1));
  // Names that have several rows are listed once, in the order of the table. The search through
  // the list for each row is slow in principle but runs only for a wrong verb.
  std::vector<std::string_view> names;
  for (const EditVerb& v : verbs)
    if (std::find(names.begin(), names.end(), v.name) == names.end()) names.push_back(v.name);
  std::string list;
  for (std::string_view n : names) list += (list.empty() ? "" : ", ") + std::string(n);
  return wrong((verb.empty() ? std::string("no verb") : "unknown verb \"" + verb + "\"") + "; the verbs are " + list);
}

// Explains the capital letters used in the usage texts. The words listed here are typed by hand,
// so they have to be changed together with kKindWords, kConditionWords and the grid labels.
constexpr const char* kWordsHelp =
    "\nPOS is BAR:BEAT:TICK or end; LIST is all, none, or numbers and ranges (1,3-5).\n"
    "TPOS (the tempo verbs) is BAR:BEAT:TICK or a tick count.\n"
    "filter: K is all, notes, aftertouch, keyaftertouch, pitchbend, program, control or sysex;\n"
    "C is COND[,LOW[,HIGH]], COND all, equal, notequal, less, greater, inside or outside\n"
    "(note names as bounds of data1 for notes and keyaftertouch); kind= puts the kind's\n"
    "default bounds first, as the dialog does.\n"
    "quantize: G is 32, 32T, 16, 16T, 8, 8T, 4, 4T, 2, 2T, 1 or other (other= ticks);\n"
    "transpose: LOW and HIGH are note names (C3 is 60) or numbers 0..127. A transformation's\n"
    "options left out keep the values its dialog would show.\n"
    "velocity-, controller-, aftertouch-, pitchbend-: C is a channel 1..16 (the track's own\n"
    "channel when it has one, else 1), N a controller 0..127 or its name (1 when left out).\n"
    "Values with blanks stand in double quotes within the argument (name=\"Verse 2\").\n";

std::string edit_verbs_help(std::span<const EditVerb> verbs) {
  std::size_t width = 0;
  // The column of meanings starts after the longest usage, but no usage counts for more than 38
  // characters, so that one long line does not push the whole column to the right.
  for (const EditVerb& v : verbs) width = std::max(width, std::min<std::size_t>(v.usage.size(), 38));
  std::string out;
  for (const EditVerb& v : verbs) {
    std::string line = "  " + std::string(v.usage);
    // A usage longer than the column can only be one of more than 38 characters. Its meaning goes
    // on a line of its own, indented as far as the others; a shorter one is filled up with blanks,
    // for example "cut" with 35 when the width is 38.
    if (v.usage.size() > width) line += "\n  " + std::string(width, ' ');
    else line += std::string(width - v.usage.size(), ' ');
    out += line + "  " + std::string(v.meaning) + "\n";
  }
  return out + kWordsHelp;
}

}  // namespace orv

#include "edit/verbs.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>

#include "edit/commands.h"
#include "edit/filter.h"
#include "edit/region.h"
#include "edit/undo.h"
#include "song/host.h"
#include "song/seq.h"

namespace orv {
namespace {

using Words = std::span<const std::string>;

// ---- words ----------------------------------------------------------------------

std::optional<long long> integer(std::string_view text) {
  long long v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// A position word: BAR:BEAT:TICK, or `end`.
struct PositionWord {
  BarBeatTick at;
  bool song_end = false;
};

std::optional<PositionWord> position_word(const std::string& text) {
  if (text == "end") return PositionWord{{}, true};
  const std::vector<std::string> parts = split(text, ':');
  if (parts.size() != 3) return std::nullopt;
  std::array<std::uint32_t, 3> v{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<long long> n = integer(parts[i]);
    if (!n || *n < 0 || *n > 0xFFFFFFFFLL) return std::nullopt;
    v[i] = static_cast<std::uint32_t>(*n);
  }
  return PositionWord{{v[0], v[1], v[2]}, false};
}

// In ticks, checked as the editing dialogs check their fields.
std::optional<ticks_t> ticks_of(const PositionWord& p) {
  if (p.song_end) return SONG_END;
  return dialog_position(p.at);
}

using TrackSet = std::array<bool, MAXTRACKS>;

std::optional<TrackSet> track_list(const std::string& text) {
  TrackSet set{};
  if (text == "none") return set;
  if (text == "all") {
    set.fill(true);
    return set;
  }
  for (const std::string& item : split(text, ',')) {
    const std::vector<std::string> ends = split(item, '-');
    if (ends.size() > 2) return std::nullopt;
    const std::optional<long long> first = integer(ends.front()), last = integer(ends.back());
    if (!first || !last || *first < 1 || *last > MAXTRACKS || *first > *last) return std::nullopt;
    for (long long k = *first; k <= *last; ++k) set[static_cast<std::size_t>(k - 1)] = true;
  }
  return set;
}

// Numbers as ranges: 1-3,5.
std::string number_list(const std::vector<int>& numbers) {
  std::string out;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!out.empty()) out += ',';
    out += std::to_string(numbers[i]);
    if (j > i) out += '-' + std::to_string(numbers[j]);
    i = j + 1;
  }
  return out;
}

template <typename T, std::size_t N>
std::string joined(const std::array<T, N>& names) {
  std::string out;
  for (const T& n : names) out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

// name=value words, each name at most once, all of them among `names`.
class Options {
 public:
  Options(Words words, std::initializer_list<std::string_view> names) {
    for (const std::string& w : words) {
      const auto eq = w.find('=');
      const std::string name = w.substr(0, eq);
      if (eq == std::string::npos || std::find(names.begin(), names.end(), name) == names.end()) {
        std::string valid;
        for (std::string_view n : names) valid += (valid.empty() ? "" : ", ") + std::string(n) + "=";
        fail("unknown option \"" + w + "\"; the options are " + valid);
        return;
      }
      if (!values_.emplace(name, w.substr(eq + 1)).second) {
        fail("option " + name + " given twice");
        return;
      }
    }
  }
  const std::string* get(const std::string& name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
  }
  bool ok() const { return error_.empty(); }
  void fail(std::string error) {
    if (error_.empty()) error_ = std::move(error);
  }
  const std::string& error() const { return error_; }

 private:
  std::map<std::string, std::string> values_;
  std::string error_;
};

ParsedCommand wrong(std::string error) { return {{}, std::move(error)}; }
ParsedCommand command(VerbCommand run) { return {std::move(run), {}}; }

ParsedCommand no_words(Words words, std::string_view verb, int (*run)()) {
  if (!words.empty()) return wrong(std::string(verb) + " takes no words");
  return command([run](VerbOutput&) { return run() != 0; });
}

// ---- the verbs ------------------------------------------------------------------

ParsedCommand parse_select(Words words) {
  const std::optional<TrackSet> set = words.size() == 1 ? track_list(words[0]) : std::nullopt;
  if (!set) return wrong("select takes one track list (1,3-5, all or none)");
  return command([set = *set](VerbOutput&) {
    for (int k = 0; k < MAXTRACKS; ++k) trkinfo[k].selected = set[k] ? 1 : 0;
    return true;
  });
}

ParsedCommand parse_current(Words words) {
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
  const std::optional<PositionWord> at = words.size() == 1 ? position_word(words[0]) : std::nullopt;
  if (!at) return wrong("position takes one position (BAR:BEAT:TICK or end)");
  return command([at = *at](VerbOutput&) {
    const std::optional<ticks_t> t = ticks_of(at);
    if (t) curtime = *t;
    return t.has_value();
  });
}

ParsedCommand parse_mark(Words words) {
  if (words.size() == 1) {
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
    const std::optional<ticks_t> end = start ? ticks_of(to) : std::nullopt;
    if (!end) return false;
    if (region_count() == MAXREGIONS) {
      notice_box("The region table is full.");
      return false;
    }
    add_region(*start, *end);
    return true;
  });
}

ParsedCommand parse_unmark(Words words) {
  const auto n = words.size() == 1 ? integer(words[0]) : std::nullopt;
  if (!n || *n < 1 || *n > MAXREGIONS) return wrong("unmark takes a region number 1..100");
  return command([index = static_cast<int>(*n - 1)](VerbOutput&) {
    if (index >= region_count()) {
      notice_box("There is no region " + std::to_string(index + 1) + ".");
      return false;
    }
    delete_region(index);
    return true;
  });
}

ParsedCommand parse_regions(Words words) {
  if (!words.empty()) return wrong("regions takes no words");
  return command([](VerbOutput& output) {
    for (int i = 0; i < region_count(); ++i)
      std::fprintf(output.out, "region %d %u %u\n", i + 1, unsigned{region(i).start}, unsigned{region(i).end});
    std::fprintf(output.out, "marked %u %u\n", unsigned{marked_start()}, unsigned{marked_end()});
    compute_marked_measures();
    std::vector<int> bars;
    for (int bar = 1; bar <= MAX_MARKED_BAR; ++bar)
      if (is_measure_marked(bar)) bars.push_back(bar);
    const std::string list = number_list(bars);
    std::fprintf(output.out, "measures%s%s\n", list.empty() ? "" : " ", list.c_str());
    return true;
  });
}

constexpr std::array<std::string_view, FILTER_KIND_COUNT> kKindWords = {
    "all", "notes", "aftertouch", "keyaftertouch", "pitchbend", "program", "control", "sysex"};
constexpr std::array<std::string_view, CONDITION_COUNT> kConditionWords = {
    "all", "equal", "notequal", "less", "greater", "inside", "outside"};

template <std::size_t N>
std::optional<int> index_of(const std::array<std::string_view, N>& words, const std::string& word) {
  const auto it = std::find(words.begin(), words.end(), word);
  return it == words.end() ? std::nullopt : std::optional<int>(static_cast<int>(it - words.begin()));
}

// What a `filter` command sets, applied to the form as the dialog would
// be used: New first, then the kind, then the rows and the beat window.
struct FilterChange {
  bool renew = false;
  std::optional<FilterKind> kind;
  struct Row {
    FilterRow row;
    Condition condition;
    std::vector<std::string> bounds;  // low, high as the fields take them
  };
  std::vector<Row> rows;
  std::optional<bool> beat_on;
  std::vector<std::pair<FilterField, std::string>> beat_fields;
};

bool apply_filter(const FilterChange& change) {
  if (change.renew) filter_new();
  FilterForm form = filter_form(event_filter);
  if (change.kind) choose_filter_kind(form, *change.kind);
  constexpr FilterField lows[] = {FilterField::Data1Low, FilterField::Data2Low, FilterField::DurationLow,
                                  FilterField::ChannelLow};
  for (const FilterChange::Row& r : change.rows) {
    form.condition(r.row) = r.condition;
    const int low = static_cast<int>(lows[static_cast<int>(r.row)]);
    for (std::size_t i = 0; i < r.bounds.size(); ++i) form.fields[static_cast<std::size_t>(low) + i] = r.bounds[i];
  }
  if (change.beat_on) form.beat_on = *change.beat_on;
  for (const auto& [field, text] : change.beat_fields) form.field(field) = text;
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
    std::vector<std::string> parts = split(*v, ',');
    const auto c = index_of(kConditionWords, parts.front());
    if (!c || parts.size() > 3) {
      o.fail(std::string(name) + " takes COND[,LOW[,HIGH]] with COND one of " + joined(kConditionWords));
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
  for (const auto& [name, field] : beat_fields)
    if (const std::string* v = o.get(name)) change.beat_fields.emplace_back(field, *v);
  if (!o.ok()) return wrong("filter: " + o.error());
  return command([change](VerbOutput&) { return apply_filter(change); });
}

ParsedCommand parse_paste(Words words) {
  Options o(words, {"at", "merge", "repeats"});
  std::optional<PositionWord> at;
  std::optional<PasteMode> mode;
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
    if (!undo_available()) {
      notice_box("There is nothing to undo.");
      return false;
    }
    return edit_undo() != 0;
  });
}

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
};

}  // namespace

std::span<const EditVerb> edit_verbs() { return kVerbs; }

std::string verb_of(std::string_view command) {
  const auto start = command.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const auto end = command.find_first_of(" \t", start);
  return std::string(command.substr(start, end == std::string_view::npos ? end : end - start));
}

ParsedCommand parse_edit_command(std::string_view command) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < command.size();) {
    const auto start = command.find_first_not_of(" \t", i);
    if (start == std::string_view::npos) break;
    const auto end = command.find_first_of(" \t", start);
    words.emplace_back(command.substr(start, end == std::string_view::npos ? end : end - start));
    i = end == std::string_view::npos ? command.size() : end;
  }
  const std::string verb = words.empty() ? std::string() : words.front();
  for (const EditVerb& v : kVerbs)
    if (v.name == verb) return v.parse(std::span(words).subspan(1));
  std::vector<std::string_view> names;
  for (const EditVerb& v : kVerbs)
    if (std::find(names.begin(), names.end(), v.name) == names.end()) names.push_back(v.name);
  std::string list;
  for (std::string_view n : names) list += (list.empty() ? "" : ", ") + std::string(n);
  return wrong((verb.empty() ? std::string("no verb") : "unknown verb \"" + verb + "\"") + "; the verbs are " + list);
}

constexpr const char* kWordsHelp =
    "\nPOS is BAR:BEAT:TICK or end; LIST is all, none, or numbers and ranges (1,3-5).\n"
    "filter: K is all, notes, aftertouch, keyaftertouch, pitchbend, program, control or sysex;\n"
    "C is COND[,LOW[,HIGH]], COND all, equal, notequal, less, greater, inside or outside\n"
    "(note names as bounds of data1 for notes and keyaftertouch); kind= puts the kind's\n"
    "default bounds first, as the dialog does.\n";

std::string edit_verbs_help() {
  std::size_t width = 0;
  for (const EditVerb& v : kVerbs) width = std::max(width, std::min<std::size_t>(v.usage.size(), 38));
  std::string out;
  for (const EditVerb& v : kVerbs) {
    std::string line = "  " + std::string(v.usage);
    if (v.usage.size() > width) line += "\n  " + std::string(width, ' ');
    else line += std::string(width - v.usage.size(), ' ');
    out += line + "  " + std::string(v.meaning) + "\n";
  }
  return out + kWordsHelp;
}

}  // namespace orv

// The words of `orvanta-tool edit` commands, read alike by every verb table
// (edit/verbs.h and the tables of the layers above it): numbers, positions
// BAR:BEAT:TICK or `end`, track lists (`all`, `none`, `1,3-5`) and
// name=value options. A parser that meets a wrong word gives the error
// text; nothing runs then.
#pragma once

#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "edit/verbs.h"
#include "song/seq.h"
#include "song/timebase.h"

namespace orv {

using Words = std::span<const std::string>;

std::optional<long long> integer(std::string_view text);
std::vector<std::string> split(std::string_view text, char separator);

// A position word: BAR:BEAT:TICK, or `end`.
struct PositionWord {
  BarBeatTick at;
  bool song_end = false;
};
std::optional<PositionWord> position_word(const std::string& text);
// In ticks, checked as the editing dialogs check their fields.
std::optional<ticks_t> ticks_of(const PositionWord& p);

// A position word of the tempo verbs: BAR:BEAT:TICK (checked as above when
// the command runs) or a plain tick count 0..4294967295.
struct TickPosition {
  std::optional<PositionWord> bar_beat_tick;
  ticks_t ticks = 0;
};
std::optional<TickPosition> tick_position(const std::string& text);
std::optional<ticks_t> ticks_of(const TickPosition& p);

using TrackSet = std::array<bool, MAXTRACKS>;
std::optional<TrackSet> track_list(const std::string& text);

// name=value words, each name at most once, all of them among `names`.
class Options {
 public:
  Options(Words words, std::initializer_list<std::string_view> names)
      : Options(words, std::span<const std::string_view>(names.begin(), names.size())) {}
  Options(Words words, std::span<const std::string_view> names);
  const std::string* get(const std::string& name) const;
  bool ok() const { return error_.empty(); }
  void fail(std::string error) {
    if (error_.empty()) error_ = std::move(error);
  }
  const std::string& error() const { return error_; }
  // The value of `name` as a whole number from..to; `what` says it in the
  // error ("track takes a track number 1..64").
  std::optional<long long> number(const std::string& name, long long from, long long to, std::string_view what);

 private:
  std::map<std::string, std::string> values_;
  std::string error_;
};

// track=K, needed: the tool's track 1..64 as 0..63.
std::optional<int> track_option(Options& o);
// track=K and event=I (0-based, as orvanta-tool dump counts events), both
// needed; false when either is missing or wrong.
bool track_and_event(Options& o, int& track, std::uint32_t& event);

inline ParsedCommand wrong(std::string error) { return {{}, std::move(error)}; }
inline ParsedCommand command(VerbCommand run) { return {std::move(run), {}}; }

}  // namespace orv

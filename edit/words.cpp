/*
 * Reads the words of an edit command: whole numbers, positions, track lists and name=value
 * options. The free readers answer a wrong word with an empty optional and leave the wording of
 * the error to their caller, while Options keeps the first error text it is given and is asked
 * through ok(). Numbers go through integer() and separated lists through split(), which keeps
 * empty parts, so a doubled or trailing separator ends as a number that cannot be read.
 */
#include "edit/words.h"

#include <algorithm>
#include <charconv>

#include "edit/commands.h"
#include "edit/region.h"

namespace orv {

std::optional<long long> integer(std::string_view text) {
  long long v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character that does not belong to the number, so the end check
  // is what refuses "12x". A leading blank or '+' is refused as well, and a number too large for
  // long long comes back as an error.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Runs one step past the last character to close the final part too: "1:2:" gives "1", "2" and
  // "", and an empty text gives one empty part, so the result is never empty.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::optional<PositionWord> position_word(const std::string& text) {
  if (text == "end") return PositionWord{{}, true};
  const std::vector<std::string> parts = split(text, ':');
  if (parts.size() != 3) return std::nullopt;
  std::array<std::uint32_t, 3> v{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<long long> n = integer(parts[i]);
    // integer() lets negative and 64-bit numbers through; without this check the cast below would
    // wrap them into a wrong position.
    if (!n || *n < 0 || *n > 0xFFFFFFFFLL) return std::nullopt;
    v[i] = static_cast<std::uint32_t>(*n);
  }
  return PositionWord{{v[0], v[1], v[2]}, false};
}

std::optional<ticks_t> ticks_of(const PositionWord& p) {
  if (p.song_end) return SONG_END;
  return dialog_position(p.at);
}

std::optional<TickPosition> tick_position(const std::string& text) {
  // A text with colons is no integer and falls through to the position reading. So does a number
  // out of range, which then fails for want of three parts.
  if (const std::optional<long long> n = integer(text); n && *n >= 0 && *n <= MAX_TICKS)
    return TickPosition{std::nullopt, static_cast<ticks_t>(*n)};
  const std::optional<PositionWord> at = position_word(text);
  if (!at || at->song_end) return std::nullopt;
  return TickPosition{at, 0};
}

std::optional<ticks_t> ticks_of(const TickPosition& p) {
  return p.bar_beat_tick ? ticks_of(*p.bar_beat_tick) : std::optional<ticks_t>(p.ticks);
}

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
    // A single number is a range of itself, since front and back are then the same part: "3" sets
    // index 2, "3-5" sets 2 to 4. "-3" splits into "" and "3" and is refused.
    const std::optional<long long> first = integer(ends.front()), last = integer(ends.back());
    if (!first || !last || *first < 1 || *last > MAXTRACKS || *first > *last) return std::nullopt;
    for (long long k = *first; k <= *last; ++k) set[static_cast<std::size_t>(k - 1)] = true;
  }
  return set;
}

Options::Options(Words words, std::span<const std::string_view> names) {
  for (const std::string& w : words) {
    // The first '=' separates, so a value may hold more of them.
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

const std::string* Options::get(const std::string& name) const {
  const auto it = values_.find(name);
  return it == values_.end() ? nullptr : &it->second;
}

std::optional<long long> Options::number(const std::string& name, long long from, long long to,
                                         std::string_view what) {
  const std::string* v = get(name);
  // An absent option is no error here; whether it is needed is for the caller to say.
  if (!v) return std::nullopt;
  const std::optional<long long> n = integer(*v);
  if (!n || *n < from || *n > to) fail(std::string(what));
  return n && *n >= from && *n <= to ? n : std::nullopt;
}

std::optional<int> track_option(Options& o) {
  const auto k = o.number("track", 1, MAXTRACKS, "track takes a track number 1..64");
  if (!o.get("track")) o.fail("track= is needed");
  return k ? std::optional<int>(static_cast<int>(*k - 1)) : std::nullopt;
}

bool track_and_event(Options& o, int& track, std::uint32_t& event) {
  const auto k = o.number("track", 1, MAXTRACKS, "track takes a track number 1..64");
  const auto i = o.number("event", 0, MAXEVENTS - 1, "event takes an event index 0..127999");
  // With no error so far, an empty value can only mean that the option was not given.
  if (o.ok() && (!k || !i)) o.fail("track= and event= are needed");
  if (!k || !i) return false;
  track = static_cast<int>(*k - 1);
  event = static_cast<std::uint32_t>(*i);
  return true;
}

}  // namespace orv

#include "edit/tracks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "engine/record.h"
#include "engine/transport.h"
#include "song/host.h"
#include "song/storage.h"
#include "song/sysex.h"

namespace orv {
namespace {

void for_selected_tracks(const auto& change) {
  for (int trk = 0; trk < MAXTRACKS; ++trk)
    if (is_track_selected(trk)) change(trk);
}

// The stored form of a shown value; `on` false stores none.
void store(TrackField field, int trk, int value, bool on) {
  TRKINFO& t = trkinfo[trk];
  const auto u16 = [](int v) { return static_cast<std::uint16_t>(v); };
  switch (field) {
    case TrackField::Status: t.trkstatus = u16(value); break;
    case TrackField::Mode: t.mode = u16(value); break;
    case TrackField::Pitch: t.pitch = static_cast<std::int16_t>(value); break;
    case TrackField::Pan: t.pan = u16(value + 64); break;
    case TrackField::Port: t.port = u16(value); break;
    case TrackField::Channel: t.chan = u16(on ? value : 0); break;
    case TrackField::Bank: t.bank = u16(on ? value + 1 : 0); break;
    case TrackField::Patch: t.patch = u16(on ? value + 1 : 0); break;
    case TrackField::Volume: t.vol = u16(on ? value + 1 : 0); break;
  }
}

// What a changed value sends at once.
void send(TrackField field, int trk) {
  switch (field) {
    case TrackField::Pan: send_track_value(trk, TrackSend::Pan); break;
    case TrackField::Patch: send_track_value(trk, TrackSend::Patch); break;
    case TrackField::Volume: send_track_value(trk, TrackSend::Volume); break;
    default: break;
  }
}

bool plays_differently(TrackField field) {
  switch (field) {
    case TrackField::Pan:
    case TrackField::Patch:
    case TrackField::Volume: return false;  // sent at once, the stream is the same
    default: return true;
  }
}

// A track number from outside: "Out of Range." when it names no track.
bool is_track_index(int trk) {
  if (trk >= 0 && trk < MAXTRACKS) return true;
  message_box(MSG_OUT_OF_RANGE);
  return false;
}

// The source of Copy and Merge once the destination is checked; -1 after
// the message that refuses them.
int transfer_source(int to) {
  const int from = single_source_track();
  return from >= 0 && is_track_index(to) ? from : -1;
}

// A copy of `events` in which each system exclusive event has a chain of
// its own; nothing after "Out of Memory", with no chain left behind.
std::optional<std::vector<EVENT>> with_own_chains(std::span<const EVENT> events) {
  std::vector<EVENT> copy;
  try {
    copy.assign(events.begin(), events.end());
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return std::nullopt;
  }
  for (std::size_t i = 0; i < copy.size(); ++i) {
    EVENT& e = copy[i];
    if (!e.is_sysex() || e.sysex_ref() == 0) continue;
    const std::uint16_t chain = sysex_duplicate(e.sysex_ref());
    if (chain == 0) {
      free_sysex_chains(std::span(copy).first(i));
      out_of_memory();
      return std::nullopt;
    }
    e.set_sysex_ref(chain);
  }
  return copy;
}

// The destination's events replaced by `events`; its old chains go with
// them when `free_old` (Copy), or live on in `events` (Merge).
void replace_events(int trk, std::vector<EVENT>& events, bool free_old) {
  std::vector<EVENT>& own = patinfo[trk].events;
  if (free_old) free_sysex_chains(own);
  own.swap(events);
  std::vector<EVENT>().swap(events);
  curevent[trk] = find_index_at_time(own.data(), patinfo[trk].num_events(), curtime);
  mark_song_changed();
}

int clear_selected_tracks(bool reset_settings) {
  for_selected_tracks([&](int trk) {
    clear_track(trk);
    if (reset_settings) track_defaults(trk);
  });
  return 1;
}

}  // namespace

ShownRange shown_range(TrackField field) {
  switch (field) {
    case TrackField::Status: return {TRK_PLAY, TRK_MUTE};
    case TrackField::Mode: return {MODE_LINEAR, MODE_LINK};
    case TrackField::Pitch: return {-127, 127};
    case TrackField::Pan: return {-64, 63};
    case TrackField::Port: return {0, std::max(1, static_cast<int>(driver().get_parameter(PARAM_OUTPUTS))) - 1};
    case TrackField::Channel: return {0, 16};
    default: return {0, 127};
  }
}

bool has_enable(TrackField field) {
  return field == TrackField::Channel || field == TrackField::Bank || field == TrackField::Patch ||
         field == TrackField::Volume;
}

int shown_value(TrackField field, int trk) {
  const TRKINFO& t = trkinfo[trk];
  const auto optional = [](int stored) { return stored == 0 ? -1 : stored - 1; };
  switch (field) {
    case TrackField::Status: return t.trkstatus;
    case TrackField::Mode: return t.mode;
    case TrackField::Pitch: return t.pitch;
    case TrackField::Pan: return t.pan - 64;
    case TrackField::Port: return t.port;
    case TrackField::Channel: return t.chan == 0 ? -1 : int{t.chan};
    case TrackField::Bank: return optional(t.bank);
    case TrackField::Patch: return optional(t.patch);
    case TrackField::Volume: return optional(t.vol);
  }
  return 0;
}

int set_track_setting(const TrackSettingOptions& o) {
  const bool on = o.enable || !has_enable(o.field);
  const ShownRange range = shown_range(o.field);
  if (on && (o.value < range.lowest || o.value > range.highest)) {
    message_box(MSG_OUT_OF_RANGE);
    return 0;
  }
  for_selected_tracks([&](int trk) {
    store(o.field, trk, static_cast<int>(o.value), on);
    send(o.field, trk);
  });
  if (plays_differently(o.field)) mark_song_changed();
  else song_changed = true;
  if (o.field == TrackField::Port || o.field == TrackField::Channel) route_echo();
  return 1;
}

int set_track_name(const TrackNameOptions& o) {
  if (o.name.size() > static_cast<std::size_t>(TRACK_NAME_CHARACTERS)) {
    message_box(0, "A track name holds at most 20 bytes (20 characters of plain ASCII).");
    return 0;
  }
  for_selected_tracks([&](int trk) {
    char* name = trkinfo[trk].name;
    std::memset(name, 0, TRACK_NAME_SIZE);
    std::memcpy(name, o.name.data(), o.name.size());
  });
  song_changed = true;
  return 1;
}

int erase_tracks() { return clear_selected_tracks(false); }
int kill_tracks() { return clear_selected_tracks(true); }

int select_track_only(const TrackSelectOptions& o) {
  if (!is_track_index(o.track)) return 0;
  select_only_track(o.track);
  route_echo();
  return 1;
}

int single_source_track() {
  const int trk = curtrack();
  if (trk < 0) message_box(MSG_ONE_TRACK_ONLY);
  return trk;
}

int copy_track(const TrackCopyOptions& o) {
  const int from = transfer_source(o.to);
  if (from < 0) return 0;
  if (o.to == from) return 1;
  std::optional<std::vector<EVENT>> copy = with_own_chains(patinfo[from].events);
  if (!copy) return 0;
  replace_events(o.to, *copy, true);
  trkinfo[o.to] = trkinfo[from];
  trkinfo[o.to].selected = 0;
  return 1;
}

int merge_tracks(const TrackCopyOptions& o) {
  const int from = transfer_source(o.to);
  if (from < 0) return 0;
  const std::vector<EVENT>& source = patinfo[from].events;
  if (o.to == from || source.size() <= 1) return 1;
  if (std::uint64_t{patinfo[o.to].num_events()} + source.size() - 1 > MAXEVENTS) {
    message_box(MSG_TOO_MANY_EVENTS);
    return 0;
  }
  std::optional<std::vector<EVENT>> list = with_own_chains(source);
  if (!list) return 0;
  const ticks_t end = std::max<ticks_t>(patinfo[o.to].last().time, source.back().time);
  std::optional<std::vector<EVENT>> merged = merge_events(patinfo[o.to].events, *list);
  if (!merged) {
    free_sysex_chains(*list);
    return 0;
  }
  // The merge keeps the end marker of the array whose events run on
  // longer; the track keeps the later end, so neither track's length is
  // cut short.
  merged->back().time = end;
  // The destination's chains and the source's copies live on in the merge.
  replace_events(o.to, *merged, false);
  return 1;
}

}  // namespace orv

// The track operations: the settings the track property dialogs change on
// every selected track, and the Track menu's Erase, Kill, Select, Copy and
// Merge of whole tracks. The dialogs and the menu (views/trackdlgs.h) and
// `orvanta-tool edit` (edit/verbs.cpp) call the same functions.
//
// A setting is given as the dialogs show it and stored as the track sheet
// shows it (song/seq.h): Status 1 Play, 2 Mute; Mode 0 Linear, 1 Loop, 2
// Link; Pitch -127..127 as stored; Pan -64..63, stored + 64; Port the
// 0-based output; Channel 0..16, stored as it is; Bank, Patch and Volume
// 0..127, stored + 1. Channel, Bank, Patch and Volume may be switched off
// (Enable), which stores 0, "none". A value outside its range is refused
// with "Out of Range." and nothing changes.
//
// Each operation returns 1 when done and 0 when refused, after saying why
// (song/host.h). The settings set `song_changed`; those the playback
// stream depends on also mark it dirty; Port and Channel re-route the MIDI
// echo; Pan, Patch and Volume send their new value at once to every
// selected track that has a channel (engine/transport.h). The whole-track
// operations change `song_changed` and the stream. None of them saves an
// undo state, and none redraws: the caller does.
#pragma once

#include <string>

#include "song/seq.h"

namespace orv {

enum class TrackField { Status, Mode, Pitch, Pan, Port, Channel, Bank, Patch, Volume };

struct ShownRange {
  int lowest;
  int highest;
};
// The values a field takes as shown; Port counts the driver's outputs.
ShownRange shown_range(TrackField field);
// Whether Enable switches the field off (Channel, Bank, Patch, Volume).
bool has_enable(TrackField field);
// The field of track `trk` as the dialogs show it: Channel, Bank, Patch and
// Volume give -1 for none.
int shown_value(TrackField field, int trk);

struct TrackSettingOptions {
  TrackField field = TrackField::Status;
  long long value = 0;  // as shown; not read when `enable` is off
  bool enable = true;
};
int set_track_setting(const TrackSettingOptions& options);

inline constexpr int TRACK_NAME_CHARACTERS = TRACK_NAME_SIZE - 1;
struct TrackNameOptions {
  std::string name;  // at most 20 bytes: a longer one is refused, not cut
};
int set_track_name(const TrackNameOptions& options);

// Erase: every selected track emptied (its system exclusive chains freed),
// keeping its name and settings, status Play, no links, play position 0.
int erase_tracks();
// Kill: as Erase, then the track defaults (song/seq.h), `selected` kept.
int kill_tracks();

// Select: `track` (0-based) alone selected and current; the echo follows.
struct TrackSelectOptions {
  int track = 0;
};
int select_track_only(const TrackSelectOptions& options);

// The single track Copy and Merge take their events from: `curtrack`, or
// -1 after "Only one track can be selected." when several are selected.
int single_source_track();

// Copy and Merge from the single current track to `to` (0-based); the
// source itself as destination does nothing (and succeeds).
struct TrackCopyOptions {
  int to = 0;
};
// Copy: the destination becomes an exact copy of the source, events (each
// system exclusive event with a chain of its own) and the whole TRKINFO,
// links included, but not `selected`, which is cleared.
int copy_track(const TrackCopyOptions& options);
// Merge: the source's events merged into the destination in time order,
// the source's first on equal times, with one end marker, the later one;
// the source's system exclusive events get chains of their own. An empty
// source changes nothing; more than 128000 events together are refused
// with "Too many events.".
int merge_tracks(const TrackCopyOptions& options);

}  // namespace orv

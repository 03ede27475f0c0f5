#include "engine/getdata.h"

#include <algorithm>
#include <span>
#include <vector>

#include "engine/port.h"
#include "song/sysex.h"

namespace orv {

std::array<std::uint32_t, MAXTRACKS> playptr{};
std::array<ticks_t, MAXTRACKS> playoff{};
std::array<bool, MAXTRACKS> playdone{};
std::array<bool, MAXTRACKS> looped{};
int last_active = -1;
bool sysex_pending = false;
bool feed_done = false;

int solo = 0;
bool recording = false;
int rec_track = -1;
bool paused = false;
bool disable_playback = false;
bool own_tempo_map = false;

namespace {

// The record track's pattern while a take replaces it.
const EVENT kEmptyPattern[1] = {EVENT{}};

// Tracks that play the empty pattern in this run, fixed when the play state
// is reset so that a change of the recording options cannot switch arrays
// under a play position.
std::array<bool, MAXTRACKS> silent{};

// The rest of a system exclusive message that did not fit the ring.
struct PendingSysex {
  int trk = -1;
  std::vector<std::uint8_t> bytes;  // the whole ring entry
  std::size_t written = 0;
};
PendingSysex pending;

inline constexpr std::size_t kSysexFrame = 6;  // status, port, 32-bit time

std::span<const EVENT> pattern(int trk, std::uint16_t link_pos) {
  if (silent[trk]) return kEmptyPattern;
  int source = trk;
  if (trkinfo[trk].mode == MODE_LINK) {
    const int entry = trkinfo[trk].links[link_pos];
    if (entry < 1 || entry > MAXTRACKS) return kEmptyPattern;
    source = entry - 1;
  }
  return {patinfo[source].begaddr(), patinfo[source].num_events()};
}

// The event at `ptr`; a position past the end reads the end marker.
const EVENT& event_at(std::span<const EVENT> events, std::uint32_t ptr) {
  return ptr < events.size() ? events[ptr] : events.back();
}

// Where one track stands in its stream. The feed keeps it in `playptr`,
// `playoff` and `link_pos`; the chase walks a copy of its own.
struct Cursor {
  int trk;
  std::uint32_t ptr = 0;
  ticks_t off = 0;
  std::uint16_t link_pos = 0;

  std::span<const EVENT> events() const { return pattern(trk, link_pos); }
  const EVENT& event() const { return event_at(events(), ptr); }
  ticks_t effective_time() const { return event().time + off; }

  // At the pattern's end marker: on to the next linked pattern, or the
  // start of the next repetition of a loop. False when the track has no
  // more to give (a Linear track, the end of the links, a loop of length 0).
  bool next_pattern() {
    const ticks_t length = events().back().time;
    switch (trkinfo[trk].mode) {
      case MODE_LINK: {
        const int next = link_pos + 1;
        if (next >= MAXTRACKS || trkinfo[trk].links[next] == 0) return false;
        off += length;
        link_pos = static_cast<std::uint16_t>(next);
        ptr = 0;
        return true;
      }
      case MODE_LOOP:
        off += length;
        ptr = 0;
        return off != 0;
      default:
        return false;
    }
  }

  // A loop started far into the song skips its whole repetitions before
  // `until`, leaving `keep` of them to walk.
  void skip_repetitions(ticks_t until, ticks_t keep) {
    const ticks_t length = events().back().time;
    if (trkinfo[trk].mode != MODE_LOOP || length == 0 || ptr != 0) return;
    const ticks_t whole = (until - off) / length;
    if (whole > keep) off += (whole - keep) * length;
  }
};

Cursor load_cursor(int trk) {
  return Cursor{trk, playptr[trk], playoff[trk], trkinfo[trk].link_pos};
}

void store_cursor(const Cursor& c) {
  playptr[c.trk] = c.ptr;
  playoff[c.trk] = c.off;
  trkinfo[c.trk].link_pos = c.link_pos;
}

// Walks track `trk` to the first event at or after `curtime`.
void move_to_curtime(int trk) {
  Cursor c = load_cursor(trk);
  c.skip_repetitions(curtime, 0);
  bool heard = false;
  while (c.effective_time() < curtime) {
    if (!c.event().is_end()) {
      heard = true;
      ++c.ptr;
    } else if (c.next_pattern()) {
      heard = false;
    } else {
      playdone[trk] = true;
      break;
    }
  }
  // A loop joined part-way through counts as having played its repetition.
  looped[trk] = heard;
  store_cursor(c);
}

bool sysex_fits(std::size_t room, std::size_t written, std::size_t total) {
  // The frame before the data and the one after it go in whole; the data
  // bytes between them may break anywhere.
  if (written == 0) return room >= kSysexFrame;
  if (written >= total - kSysexFrame) return room >= total - written;
  return room > 0;
}

// Writes what fits of the pending message; true once all of it is in.
bool write_pending_sysex() {
  const std::size_t total = pending.bytes.size();
  while (pending.written < total) {
    const std::size_t room = seq_ring_room();
    if (!sysex_fits(room, pending.written, total)) break;
    std::size_t n = std::min(room, total - pending.written);
    // Keep the closing frame whole.
    const std::size_t data_end = total - kSysexFrame;
    if (pending.written < data_end) n = std::min(n, data_end - pending.written);
    seq_ring_write({pending.bytes.data() + pending.written, n});
    pending.written += n;
  }
  sysex_pending = pending.written > 0 && pending.written < total;
  return pending.written == total;
}

std::vector<std::uint8_t> sysex_entry(const EVENT& e, ticks_t time, std::uint8_t port) {
  std::vector<std::uint8_t> bytes = {SYSEX, port};
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(time >> (8 * i)));
  const std::vector<std::uint8_t> data = sysex_bytes(e.sysex_ref());
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.insert(bytes.end(), {0xF7, port, 0, 0, 0, 0});
  return bytes;
}

// Hands one real event to the driver; false when the ring refused it.
bool send(int trk, const EVENT& e, ticks_t time) {
  const auto port = static_cast<std::uint8_t>(trkinfo[trk].port);
  if (e.is_sysex()) {
    pending = {trk, sysex_entry(e, time, port), 0};
    return write_pending_sysex();
  }
  EVENT out = apply_track_settings(trk, e);
  out.time = time;
  return seq_send(out, port);
}

// Tells the driver where the song ends.
bool send_song_end(int trk, ticks_t time) {
  return seq_send(make_event(DATA_END, time), static_cast<std::uint8_t>(trkinfo[trk].port));
}

bool punched_out(int trk, const EVENT& e) {
  return recording && trk == rec_track && seqinfo.punch_enabled && e.is_note_on() &&
         e.time >= seqinfo.punch_in && e.time <= seqinfo.punch_out;
}

// The end marker of track `trk`'s pattern came up. `examined` tracks were
// still playing, `others` of them not Loop tracks. False when the ring
// refused the song's end.
bool end_of_pattern(int trk, ticks_t time, int examined, int others) {
  Cursor c = load_cursor(trk);
  if (trkinfo[trk].mode == MODE_LOOP) {
    const bool repeat = looped[trk] && (others > 0 || recording);
    looped[trk] = false;
    playdone[trk] = !repeat || !c.next_pattern();
    store_cursor(c);
    return true;
  }
  if (c.next_pattern()) {
    store_cursor(c);
    return true;
  }
  if (examined == 1 && !recording && !send_song_end(trk, time)) return false;
  playdone[trk] = true;
  return true;
}

}  // namespace

const EVENT& play_event(int trk) { return load_cursor(trk).event(); }

EVENT apply_track_settings(int trk, EVENT e) {
  const TRKINFO& t = trkinfo[trk];
  if (e.is_note()) {
    const int note = e.data1 + t.pitch;
    if (note >= 0 && note <= 127) e.data1 = static_cast<std::uint8_t>(note);
  }
  e.status = on_track_channel(trk, e.status);
  return e;
}

int track_channel(int trk) {
  const int chan = trkinfo[trk].chan;
  return chan == 0 ? -1 : (chan - 1) & 0x0F;
}

std::uint8_t on_track_channel(int trk, std::uint8_t status) {
  const int ch = track_channel(trk);
  if (ch < 0 || status < 0x80 || status >= 0xF0) return status;
  return static_cast<std::uint8_t>((status & 0xF0) | ch);
}

void reset_play_state() {
  const bool take_replaces = recording && !seqinfo.overdub && !seqinfo.punch_enabled;
  last_active = -1;
  for (int k = 0; k < MAXTRACKS; ++k) {
    silent[k] = take_replaces && k == rec_track;
    playoff[k] = 0;
    playptr[k] = 0;
    looped[k] = false;
    trkinfo[k].link_pos = 0;
    // A Link chain that opens with empty patterns starts at its first
    // pattern with something in it.
    Cursor c = load_cursor(k);
    const bool chain = trkinfo[k].mode == MODE_LINK && trkinfo[k].links[0] != 0;
    while (chain && c.event().is_end() && c.next_pattern()) {
    }
    store_cursor(c);
    playdone[k] = trkinfo[k].trkstatus != TRK_PLAY || c.event().is_end();
    if (!playdone[k]) last_active = k;
  }
  sysex_pending = false;
  pending = {};
  feed_done = false;
  curtime = 0;
}

void prime() {
  const ticks_t position = curtime;
  reset_play_state();
  curtime = position;
  for (const bool loops : {false, true})
    for (int k = 0; k <= last_active; ++k)
      if (!playdone[k] && (trkinfo[k].mode == MODE_LOOP) == loops) move_to_curtime(k);
}

void feed() {
  if (sysex_pending) {
    if (!write_pending_sysex()) return;
    if (trkinfo[pending.trk].mode == MODE_LOOP) looped[pending.trk] = true;
    ++playptr[pending.trk];
    pending = {};
  }
  if (disable_playback) return;
  while (!feed_done) {
    int best = -1;
    ticks_t best_time = 0;
    int examined = 0;
    int others = 0;
    for (int k = 0; k <= last_active; ++k) {
      if (playdone[k]) continue;
      // Only tracks set to Play are heard; one muted while playing is done
      // and no longer holds back the song's end.
      if (trkinfo[k].trkstatus != TRK_PLAY) {
        playdone[k] = true;
        continue;
      }
      ++examined;
      if (trkinfo[k].mode != MODE_LOOP) ++others;
      const ticks_t t = load_cursor(k).effective_time();
      if (best < 0 || t < best_time) {
        best = k;
        best_time = t;
      }
    }
    if (best < 0) {
      feed_done = true;
      return;
    }
    const EVENT& e = play_event(best);
    if (e.is_end()) {
      if (!end_of_pattern(best, best_time, examined, others)) return;
      continue;
    }
    const bool heard = solo == 0 || solo == best + 1;
    if (heard && !punched_out(best, e) && !send(best, e, best_time)) return;
    // A loop whose every event the solo hides has nothing to repeat.
    if (heard && trkinfo[best].mode == MODE_LOOP) looped[best] = true;
    ++playptr[best];
  }
}

void chase() {
  for (int k = 0; k < MAXTRACKS; ++k) {
    if (trkinfo[k].trkstatus != TRK_PLAY) continue;
    Cursor c{k};
    // Every repetition of a loop sends the same settings: the last whole
    // one before the position leaves the same state as all of them.
    c.skip_repetitions(curtime, 1);
    const auto port = static_cast<std::uint8_t>(trkinfo[k].port);
    while (c.effective_time() <= curtime) {
      const EVENT& e = c.event();
      if (e.is_end()) {
        if (!c.next_pattern()) break;
        continue;
      }
      if (e.kind() == 0xB0 || e.kind() == 0xC0) {
        const EVENT out = apply_track_settings(k, e);
        send_now(out.status, out.data1, out.data2, port);
      }
      ++c.ptr;
    }
  }
}

}  // namespace orv

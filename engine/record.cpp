#include "engine/record.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "engine/getdata.h"
#include "engine/port.h"
#include "song/conduct.h"
#include "song/storage.h"
#include "song/host.h"
#include "song/smpte.h"
#include "song/sysex.h"
#include "song/timebase.h"

namespace orv {

bool sysex_mode = false;

namespace {

constexpr const char* kModule = "record";
constexpr const char* kReadModule = "getdata";
constexpr int kLineStrayEndOfSysex = 170;
constexpr int kLineFinishNotRecording = 338;
constexpr int kLineNullEvent = 348;

// A message whose data stop arriving is ended after this much song time.
constexpr FrameRate kTimeoutRate = FPS_30;

RecordViews* installed_views = nullptr;

// The take: record blocks in the order the events arrived. A full block is
// never moved or grown; the next event opens a new one.
class Take {
 public:
  bool open() {
    blocks_.clear();
    short_of_memory_ = false;
    return add_block();
  }
  void release() { blocks_.clear(); }
  std::size_t size() const {
    return blocks_.empty() ? 0 : (blocks_.size() - 1) * RECORD_BLOCK_EVENTS + blocks_.back()->count;
  }
  // False when no block could be had: the event is dropped, and the first
  // time this happens in a take it is reported.
  bool append(const EVENT& e) {
    if (blocks_.empty()) return false;
    if (blocks_.back()->count == RECORD_BLOCK_EVENTS && !add_block()) {
      if (!short_of_memory_) out_of_memory();
      short_of_memory_ = true;
      return false;
    }
    RECORD_BLOCK& b = *blocks_.back();
    b.events[b.count++] = e;
    return true;
  }
  template <typename Visit>
  void for_each(Visit visit) const {
    for (const auto& b : blocks_)
      for (std::uint16_t i = 0; i < b->count; ++i) visit(b->events[i]);
  }

 private:
  bool add_block() {
    auto block = std::unique_ptr<RECORD_BLOCK>(new (std::nothrow) RECORD_BLOCK);
    if (!block) return false;
    try {
      blocks_.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  std::vector<std::unique_ptr<RECORD_BLOCK>> blocks_;
  bool short_of_memory_ = false;
};

Take take;

// The system exclusive message being received (while sysex_mode).
struct Incoming {
  ticks_t time = 0;                 // of its 0xF0
  std::vector<std::uint8_t> bytes;  // so far
  ticks_t last_data = 0;            // the driver's position when data last came
};
Incoming incoming;
// The data and the 0xF7 of a message ended before they came are passed over.
bool skipping_rest = false;

// Incoming messages lost during the take, per input.
std::array<std::uint64_t, 16> lost_input{};

// "N incoming messages were lost on input K." (each input's count when
// several lost some).
std::string lost_input_text() {
  const std::uint64_t total = lost_input_of_take();
  std::string per_input;
  std::size_t inputs = 0, last = 0;
  for (std::size_t i = 0; i < lost_input.size(); ++i) {
    if (lost_input[i] == 0) continue;
    per_input += (inputs++ ? ", input " : "input ") + std::to_string(i + 1) + ": " + std::to_string(lost_input[i]);
    last = i + 1;
  }
  const std::string text = std::to_string(total) + (total == 1 ? " incoming message was lost" : " incoming messages were lost");
  return text + (inputs > 1 ? " (" + per_input + ")." : " on input " + std::to_string(last) + ".");
}

// Tempos set while recording, as conductor tempo points.
std::vector<COND> tempo_capture;
bool capturing_tempo = false;

// The driver's song position in ticks.
ticks_t driver_position() {
  return ticks_of_driver_position(static_cast<std::uint64_t>(port_driver().get_parameter(PARAM_POSITION)));
}

std::uint64_t song_frames(ticks_t t) { return song_time_to_smpte(t, kTimeoutRate).count; }

// Reads the entry at the tail into `e` and takes it, when it is whole.
bool read_entry(portdrv::Ring& ring, EVENT& e) {
  const std::uint8_t status = ring.peek();
  const int data = status == SYSEX || status == 0xF7 ? 0 : portdrv::midi_data_length(status);
  const auto length = static_cast<std::size_t>(portdrv::entry_header_length(true) + data);
  if (ring.readable() < length) return false;
  e = make_event(status, ring.peek_le32(2), data > 0 ? ring.peek(6) : 0, data > 1 ? ring.peek(7) : 0);
  ring.consume(length);
  return true;
}

// Data bytes at the tail, up to the next status byte.
std::size_t data_bytes_at_tail(const portdrv::Ring& ring) {
  const std::size_t readable = ring.readable();
  std::size_t n = 0;
  while (n < readable && ring.peek(n) < 0x80) ++n;
  return n;
}

void end_sysex() {
  sysex_mode = false;
  const std::uint16_t ref = sysex_create(incoming.bytes);
  incoming.bytes.clear();
  if (ref == 0) {
    out_of_memory();
    return;
  }
  EVENT e = make_event(SYSEX, incoming.time);
  e.set_sysex_ref(ref);
  if (!take.append(e)) sysex_free(ref);
}

void begin_sysex(ticks_t time) {
  sysex_mode = true;
  skipping_rest = false;
  incoming.time = time;
  incoming.bytes.clear();
  incoming.last_data = driver_position();
}

void take_sysex_data(const portdrv::Ring& ring, std::size_t n) {
  if (!sysex_mode) return;
  try {
    for (std::size_t i = 0; i < n; ++i) incoming.bytes.push_back(ring.peek(i));
  } catch (const std::bad_alloc&) {
    // What arrived is kept; the rest of the message is passed over.
    out_of_memory();
    end_sysex();
    skipping_rest = true;
    return;
  }
  incoming.last_data = driver_position();
}

void take_status(const EVENT& e) {
  if (e.status == SYSEX) {
    if (sysex_mode) end_sysex();
    begin_sysex(e.time);
    return;
  }
  if (e.status == 0xF7) {
    if (sysex_mode) end_sysex();
    else if (!skipping_rest) internal_error(kReadModule, kLineStrayEndOfSysex);
    skipping_rest = false;
    return;
  }
  if (sysex_mode) end_sysex();
  skipping_rest = false;
  // System messages other than system exclusive have no place in a track
  // (0xFC would be taken for its end marker).
  if (e.is_channel_message() && seqinfo.chan_filter[e.channel()] != 0) take.append(e);
}

void end_sysex_after_silence() {
  if (!sysex_mode) return;
  if (song_frames(driver_position()) - song_frames(incoming.last_data) <
      static_cast<std::uint64_t>(frames_per_second(kTimeoutRate)))
    return;
  end_sysex();
  skipping_rest = true;
}

// Takes what the ring holds in order, up to an entry not yet whole: each
// run of data bytes goes to `data` before it is consumed, each entry to
// `entry`.
template <typename Data, typename Entry>
void drain(portdrv::Ring& ring, Data data, Entry entry) {
  while (ring.readable() > 0) {
    if (const std::size_t n = data_bytes_at_tail(ring); n > 0) {
      data(ring, n);
      ring.consume(n);
      continue;
    }
    EVENT e;
    if (!read_entry(ring, e)) break;
    entry(e);
  }
}

void record_from(portdrv::Ring& ring) {
  drain(ring, take_sysex_data, take_status);
  end_sysex_after_silence();
}

void forward(const EVENT& e) {
  RecordViews& v = record_views();
  const auto note_value = static_cast<std::uint16_t>(e.note() * 256 + e.velocity());
  if (e.is_note_on()) v.input_command(CMD_INPUT_NOTE_ON, note_value);
  else if (e.is_note_off()) v.input_command(CMD_INPUT_NOTE_OFF, note_value);
  else if (e.is_controller()) v.input_command(CMD_INPUT_CONTROLLER, e.controller());
  else if (e.kind() == 0xC0) v.input_command(CMD_INPUT_PROGRAM, e.data1);
}

void forward_from(portdrv::Ring& ring) {
  sysex_mode = false;
  drain(ring, [](const portdrv::Ring&, std::size_t) {}, forward);
}

void free_take_chains() {
  take.for_each([](const EVENT& e) {
    if (e.is_sysex()) sysex_free(e.sysex_ref());
  });
}

// The take as an event list ending at `end`: every note still held there
// (note-ons not yet matched by note-offs, per channel and note) gets a
// note-off at `end`, channel by channel and note by note.
std::optional<EventList> closed_take(ticks_t end) {
  std::array<std::array<std::uint32_t, 128>, 16> held{};
  std::size_t closing = 0;
  take.for_each([&](const EVENT& e) {
    if (!e.is_note()) return;
    std::uint32_t& n = held[e.channel()][e.note() & 0x7F];
    if (e.is_note_on()) {
      ++n;
      ++closing;
    } else if (e.is_note_off() && n > 0) {
      // A note-off of a note held before the take began closes nothing.
      --n;
      --closing;
    }
  });
  EventList list;
  try {
    list.reserve(take.size() + closing + 1);
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return std::nullopt;
  }
  take.for_each([&](const EVENT& e) { list.push_back(e); });
  for (int ch = 0; ch < 16; ++ch)
    for (int note = 0; note < 128; ++note)
      for (std::uint32_t i = 0; i < held[ch][note]; ++i)
        list.push_back(make_event(static_cast<std::uint8_t>(0x90 | ch), end, static_cast<std::uint8_t>(note), 0));
  list.push_back(make_event(DATA_END, end));
  return list;
}

// A track the rest of a take may go to: it holds only its end marker, has
// no name, is no Link track and no Link track plays it.
bool is_free_track(int k) {
  if (patinfo[k].num_events() != 1 || trkinfo[k].name[0] != '\0' || trkinfo[k].mode == MODE_LINK) return false;
  for (const TRKINFO& t : trkinfo) {
    if (t.mode != MODE_LINK) continue;
    for (const le_u16& link : t.links) {
      if (link == 0) break;
      if (link == k + 1) return false;
    }
  }
  return true;
}

// The settings of the part'th track (0 the record track) that a take of
// track `trk` fills: the record track's, as a Linear track of its own (a
// later stretch of the take has nothing to loop or link), its name
// followed by " (part + 1)" and cut to fit.
TRKINFO part_settings(int trk, std::size_t part) {
  TRKINFO t = trkinfo[trk];
  t.selected = 0;
  t.trkstatus = TRK_PLAY;
  t.mode = MODE_LINEAR;
  std::fill(std::begin(t.links), std::end(t.links), le_u16(0));
  t.link_pos = 0;
  if (part == 0) return t;
  const std::string suffix = " (" + std::to_string(part + 1) + ")";
  std::string name = t.name[0] ? std::string(t.name) : "Track " + std::to_string(trk + 1);
  name.resize(std::min(name.size(), TRACK_NAME_SIZE - 1 - suffix.size()));
  name += suffix;
  std::fill(std::begin(t.name), std::end(t.name), '\0');
  name.copy(t.name, TRACK_NAME_SIZE - 1);
  return t;
}

// "track 2", "tracks 2 and 3", "tracks 2, 3 and 4" (shown 1-based).
std::string track_list(const std::vector<int>& tracks) {
  std::string out = tracks.size() == 1 ? "track " : "tracks ";
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (i > 0) out += i + 1 == tracks.size() ? " and " : ", ";
    out += std::to_string(tracks[i] + 1);
  }
  return out;
}

// Cuts a take (events in time order, no end marker) into parts that each
// end with an end marker at `end`: the first holds at most `first_room`
// events, each further one at most MAXEVENTS - 1. A note-off goes to the
// part of the note-on it ends (the innermost one still open of its channel
// and note, as the storage primitives pair them); every other event to the
// part being filled, which is full once its events and the note-offs it is
// owed reach its room.
std::vector<EventList> split_take(std::span<const EVENT> events, std::size_t first_room, ticks_t end) {
  std::vector<EventList> parts(1);
  std::size_t used = 0;  // of the last part, note-offs owed included
  std::vector<std::vector<std::uint32_t>> open(16 * 128);  // parts of the open note-ons
  for (const EVENT& e : events) {
    std::vector<std::uint32_t>& notes = open[e.channel() * 128u + (e.note() & 0x7Fu)];
    if (e.is_note_off() && !notes.empty()) {
      parts[notes.back()].push_back(e);
      notes.pop_back();
      continue;
    }
    const std::size_t need = e.is_note_on() ? 2 : 1;
    if (used + need > (parts.size() == 1 ? first_room : MAXEVENTS - 1)) {
      parts.emplace_back();
      used = 0;
    }
    parts.back().push_back(e);
    used += need;
    if (e.is_note_on()) notes.push_back(static_cast<std::uint32_t>(parts.size() - 1));
  }
  for (EventList& part : parts) part.push_back(make_event(DATA_END, end));
  return parts;
}

// What last_take_overflow() tells.
TakeOverflow overflow;

// The parts of a take too large for its track go on in the free tracks
// after it; with too few of those the song stays as it was and the take,
// as the record track would have received it, goes to a file of its own.
// True when the take is in the song. `kept` (the track's events that stay,
// then its dropped ones) and `taken` (the same for the take) are spent
// either way; their dropped events' chains are freed when the take is in.
bool place_large_take(int trk, std::span<EVENT> kept, std::size_t kept_n, std::span<EVENT> taken,
                      std::size_t take_n, bool replaces) {
  std::span<EVENT> events = taken.first(take_n - 1);
  std::stable_sort(events.begin(), events.end(), [](const EVENT& a, const EVENT& b) { return a.time < b.time; });
  const ticks_t end = taken[take_n - 1].time;
  std::vector<EventList> parts = split_take(events, MAXEVENTS - kept_n, end);
  std::vector<int> targets;
  for (int k = trk + 1; k < MAXTRACKS && targets.size() + 1 < parts.size(); ++k)
    if (is_free_track(k)) targets.push_back(k);

  if (targets.size() + 1 < parts.size()) {
    std::vector<TrackImage> images;
    for (EventList& part : split_take(events, MAXEVENTS - 1, end))
      images.push_back({part_settings(trk, images.size()), std::move(part)});
    overflow.kept_aside = record_views().keep_take_aside(images);
    overflow.lost = overflow.kept_aside.empty();
    message_box(0, overflow.lost ? "The take did not fit the song and could not be saved."
                                 : "The take did not fit the song. It was saved as " + overflow.kept_aside + ".");
    return false;
  }

  std::optional<EventList> first = merge_events(kept.first(kept_n), parts[0]);
  if (!first) return false;
  std::vector<EVENT>& track = patinfo[trk].events;
  if (replaces) free_sysex_chains(track);
  free_dropped_chains(kept.subspan(kept_n));
  free_dropped_chains(taken.subspan(take_n));
  track = std::move(*first);
  trkinfo[trk].trkstatus = TRK_PLAY;
  sort_track(trk);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const int k = targets[i];
    trkinfo[k] = part_settings(trk, i + 1);
    trkinfo[k].links[0] = static_cast<std::uint16_t>(k + 1);
    patinfo[k].events = std::move(parts[i + 1]);
    curevent[k] = 0;
    sort_track(k);
  }
  overflow.continued_on = targets;
  mark_song_changed();
  message_box(0, "Take continued on " + track_list(targets) + ".");
  return true;
}

// Merges the closed take into track `trk` by the rule in force; what the
// track cannot hold goes on after it (place_large_take). False, with the
// track as it was, when the take is not in the song.
bool merge_take(int trk, ticks_t end) {
  std::optional<EventList> list = closed_take(end);
  if (!list) return false;
  std::vector<EVENT>& track = patinfo[trk].events;
  const TakeMerge rule = take_merge_in_force();
  try {
    // What stays of the track and what of the take goes in: under a punch
    // each sorts out what the window drops (its chains freed once the take
    // is in).
    EventList kept = rule == TakeMerge::Replace ? EventList{EVENT{}} : track;
    std::size_t kept_n = kept.size(), take_n = list->size();
    if (rule == TakeMerge::Punch) {
      kept_n = sort_out_punched(kept, PunchSide::Track, seqinfo.punch_in, seqinfo.punch_out);
      take_n = sort_out_punched(*list, PunchSide::Take, seqinfo.punch_in, seqinfo.punch_out);
    }
    const bool replaces = rule == TakeMerge::Replace;
    // Merged, both share one end marker.
    if (kept_n + take_n - 1 > MAXEVENTS)
      return place_large_take(trk, kept, kept_n, *list, take_n, replaces);
    // An empty track takes the take as it is, except that a punch keeps only
    // the window's events there too.
    std::optional<EventList> merged;
    if (kept_n == 1 && rule != TakeMerge::Punch) merged = std::move(list);
    else merged = merge_events(std::span(kept).first(kept_n), std::span(*list).first(take_n));
    if (!merged) return false;
    // A merge takes over the chains of what it merged; a replacement drops
    // the track's.
    if (replaces) free_sysex_chains(track);
    if (rule == TakeMerge::Punch) {
      free_dropped_chains(std::span(kept).subspan(kept_n));
      free_dropped_chains(std::span(*list).subspan(take_n));
    }
    track = std::move(*merged);
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return false;
  }
  trkinfo[trk].trkstatus = TRK_PLAY;
  sort_track(trk);
  mark_song_changed();
  return true;
}

void start_tempo_capture() {
  tempo_capture.clear();
  capturing_tempo = false;
  if (!seqinfo.record_tempo || !own_tempo_map) return;
  try {
    tempo_capture.reserve(MAX_TEMPO_CAPTURE);
    capturing_tempo = true;
  } catch (const std::bad_alloc&) {
    seqinfo.record_tempo = 0;
    out_of_memory();
  }
}

// The captured tempos become tempo points of the conductor, each replacing
// one at the same tick.
void end_tempo_capture(bool keep) {
  if (keep && !tempo_capture.empty()) {
    for (const COND& c : tempo_capture) {
      conductor_remove_kind_in_range(COND_TEMPO, c.time, c.time);
      if (!conductor_insert(c.time, COND_TEMPO, c.value)) {
        message_box(MSG_CONDUCTOR_FULL);
        break;
      }
    }
    if (!recompute_intermediate_tempos()) message_box(MSG_CONDUCTOR_FULL);
    mark_song_changed();
  }
  tempo_capture = {};
  capturing_tempo = false;
}

class Recorder : public RecordHooks {
 public:
  void start_recording() override { orv::start_recording(); }
  void read_input() override { orv::read_input(); }
  void finish_recording() override { orv::finish_recording(); }
  void capture_tempo(std::uint16_t bpm) override { orv::capture_tempo(bpm); }
  void input_lost(int input, std::uint32_t count) override { count_lost_input(input, count); }
};

}  // namespace

RecordViews& record_views() {
  static RecordViews silent;
  return installed_views ? *installed_views : silent;
}

void install_record_views(RecordViews* views) { installed_views = views; }

RecordHooks& recorder_hooks() {
  static Recorder recorder;
  return recorder;
}

const TakeOverflow& last_take_overflow() { return overflow; }

TakeMerge take_merge_in_force() {
  if (seqinfo.punch_enabled) return TakeMerge::Punch;
  return seqinfo.overdub ? TakeMerge::Overdub : TakeMerge::Replace;
}

void start_recording() {
  if (!port_is_open() || is_running()) return;
  const int trk = curtrack();
  if (trk < 0) {
    transport_views().show_pressed(TransportButton::Stop);
    message_box(MSG_ONE_TRACK_ONLY);
    return;
  }
  if (!take.open()) {
    out_of_memory();
    return;
  }
  recording = true;
  rec_track = trk;
  lost_input = {};
  sysex_mode = false;
  skipping_rest = false;
  // Reader's side: what waits is dropped, whatever the driver writes next
  // is kept.
  portdrv::Ring(seq_input()).skip_all();
  mark_dirty();
  prepare();
  if (!start_playback()) {
    take.release();
    recording = false;
    rec_track = -1;
    // The stream was prepared with the record track silenced.
    mark_dirty();
    return;
  }
  start_tempo_capture();
}

void read_input() {
  if (!port_is_open()) return;
  portdrv::Ring ring(seq_input());
  if (recording) record_from(ring);
  else forward_from(ring);
}

void finish_recording() {
  if (!recording) {
    internal_error(kModule, kLineFinishNotRecording);
    return;
  }
  // What arrived before the stop belongs to the take, and so does a
  // system exclusive message still open.
  read_input();
  if (sysex_mode) end_sysex();
  skipping_rest = false;
  const int trk = rec_track;
  // Input that came after the last position notification lies past
  // curtime; the take ends after all of it.
  ticks_t end = curtime;
  take.for_each([&](const EVENT& e) { end = std::max<ticks_t>(end, e.time); });

  // Said before the question, so that the user knows what the take lacks.
  if (lost_input_of_take() > 0) message_box(0, lost_input_text());
  const bool keep = ask_question("Save recording?", Buttons::YesNo) == IDYES;
  overflow = {};
  bool kept = false;
  if (keep) {
    song_events().save_undo("Record");
    kept = merge_take(trk, end);
  }
  if (!kept) free_take_chains();
  take.release();
  incoming.bytes = {};
  recording = false;
  rec_track = -1;
  mark_dirty();
  end_tempo_capture(kept);
  record_views().take_finished(trk);
}

void append_recorded_event(const EVENT* event) {
  if (!event) {
    assertion_failed("event != 0", kModule, kLineNullEvent);
    return;
  }
  if (recording && !event->is_end()) take.append(*event);
}

void count_lost_input(int input, std::uint32_t count) {
  if (recording && input >= 0 && input < static_cast<int>(lost_input.size())) lost_input[input] += count;
}

std::uint64_t lost_input_of_take() {
  std::uint64_t total = 0;
  for (const std::uint64_t n : lost_input) total += n;
  return total;
}

void capture_tempo(std::uint16_t bpm) {
  if (!recording || !capturing_tempo || !seqinfo.record_tempo) return;
  // Two tempos at one position: the later one holds.
  if (!tempo_capture.empty() && tempo_capture.back().time == curtime) {
    tempo_capture.back().value = bpm;
    return;
  }
  if (tempo_capture.size() >= MAX_TEMPO_CAPTURE) return;
  COND c;
  c.kind = COND_TEMPO;
  c.time = curtime;
  c.value = bpm;
  tempo_capture.push_back(c);
}

}  // namespace orv

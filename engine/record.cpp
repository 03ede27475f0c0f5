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

// Merges the closed take into track `trk` by the rule in force. False,
// with the track as it was, when it cannot be done.
bool merge_take(int trk, ticks_t end) {
  std::optional<EventList> list = closed_take(end);
  if (!list) return false;
  std::vector<EVENT>& track = patinfo[trk].events;
  const TakeMerge rule = take_merge_in_force();
  // An empty track takes the take as it is, except that a punch keeps only
  // the window's events there too.
  const bool replaces = rule == TakeMerge::Replace || (track.size() == 1 && rule != TakeMerge::Punch);
  // The merged track holds at most one event fewer than both together.
  if ((replaces ? list->size() : track.size() + list->size() - 1) > MAXEVENTS) {
    message_box(MSG_TOO_MANY_EVENTS);
    return false;
  }
  std::optional<EventList> merged;
  if (replaces) merged = std::move(list);
  else if (rule == TakeMerge::Punch) merged = merge_punch(track, *list, seqinfo.punch_in, seqinfo.punch_out);
  else merged = merge_events(track, *list);
  if (!merged) return false;
  // A merge takes over the chains of both inputs; a replacement drops the
  // track's.
  if (replaces) free_sysex_chains(track);
  track = std::move(*merged);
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

// Standard MIDI File layout, as read and written here.
//
// Fixed-size integers are big-endian. A VLQ (variable-length quantity) holds
// 7 bits per byte, most significant group first, bit 7 set on every byte but
// the last; at most four bytes (values up to 0x0FFFFFFF), 0 is one byte 0x00.
//
//   file     := anything "MThd" header chunk...    (bytes before "MThd" skipped)
//   header   := u32 length (>= 6) u16 format u16 chunks u16 division
//               bytes of the header beyond the first 6 are skipped; division
//               bit 15 set means SMPTE frames (refused), else ticks per
//               quarter note (0 is malformed)
//   chunk    := char type[4] u32 length byte data[length]
//               "MTrk" holds events; another type starting with 'M' is
//               skipped by its length; anything else is not a MIDI file
//   event    := VLQ delta (channel | meta | sysex)
//   channel  := [status 0x80..0xEF] data1 [data2]
//               data bytes are below 0x80; without a status byte the last one
//               read in the chunk applies (running status); 0xC0..0xDF carry
//               one data byte, the others two
//   meta     := 0xFF type VLQ length byte data[length]
//               0x03 track name, 0x04 instrument name, 0x20 channel prefix,
//               0x2F end of track, 0x51 set tempo (u24 microseconds per
//               quarter note), 0x58 time signature (numerator, log2 of the
//               denominator, MIDI clocks per click, 32nd notes per quarter)
//   sysex    := 0xF0 VLQ length byte data[length]  a message, ending in 0xF7
//                                                  when it is complete
//             | 0xF7 VLQ length byte data[length]  the continuation of an
//                                                  unfinished message, else
//                                                  an escape (skipped)
//
// Events are read until End of Track or the end of the file, whichever comes
// first: the chunk length does not bound them, and the next chunk starts
// after End of Track. Any other status byte (0xF1..0xFE), a data byte with
// bit 7 set, a data byte before any status byte and a VLQ longer than four
// bytes are malformed: the track ends there, and reading goes on at the end
// of the chunk as its length gives it.
#include "files/midifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <new>

#include "platform/file/cursor.h"
#include "files/safesave.h"
#include "song/conduct.h"
#include "song/storage.h"
#include "song/host.h"
#include "song/seq.h"
#include "song/sysex.h"
#include "song/timebase.h"

namespace orv {
namespace {

constexpr const char* kModule = "midifile";
// Fixed line number of the export's report of a meter change it cannot write.
constexpr int kLineMeterExport = 520;

constexpr std::uint32_t kMaxVlq = 0x0FFFFFFF;
constexpr std::uint32_t kMicrosPerMinute = 60000000;
constexpr std::uint32_t kMaxMicrosPerQuarter = 0xFFFFFF;

constexpr std::uint8_t kMeta = 0xFF;
constexpr std::uint8_t kSysexContinuation = 0xF7;
constexpr std::uint8_t kMetaText = 0x01;
constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaInstrument = 0x04;
constexpr std::uint8_t kMetaChannelPrefix = 0x20;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaTimeSignature = 0x58;

constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kVolumeController = 7;
constexpr std::uint8_t kPanController = 10;

// Channel messages 0xC0..0xDF (program change, channel pressure) carry one
// data byte, the others two.
constexpr bool has_two_data_bytes(std::uint8_t status) { return (status & 0xE0) != 0xC0; }

// ---------------------------------------------------------------------------
// Reading

// The reader's one cursor: every read checks what remains first.
class Cursor {
 public:
  enum class Got { Value, End, Malformed };

  explicit Cursor(std::span<const std::uint8_t> bytes)
      : begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }

  // A reader that has made sure with holds(n) that its next n bytes are
  // there may read them with Checked = false.
  bool holds(std::size_t n) const { return remaining() >= n; }

  template <bool Checked = true>
  bool byte(std::uint8_t& b) {
    if (Checked && p_ == end_) return false;
    b = *p_++;
    return true;
  }
  bool be16(std::uint16_t& v) {
    std::span<const std::uint8_t> b;
    if (!take(2, b)) return false;
    v = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    return true;
  }
  bool be32(std::uint32_t& v) {
    std::span<const std::uint8_t> b;
    if (!take(4, b)) return false;
    v = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    return true;
  }
  template <bool Checked = true>
  Got vlq(std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      if (Checked && p_ == end_) return Got::End;
      const std::uint8_t b = *p_++;
      v = v << 7 | (b & 0x7Fu);
      if (b < 0x80) return Got::Value;
    }
    return Got::Malformed;
  }
  bool take(std::size_t n, std::span<const std::uint8_t>& out) {
    if (n > remaining()) return false;
    out = {p_, n};
    p_ += n;
    return true;
  }
  // Past the end, the cursor stops at the end.
  void skip(std::size_t n) { p_ += std::min(n, remaining()); }
  void seek(std::size_t offset) { p_ = begin_ + std::min(offset, size()); }
  // Moves past the first occurrence of `tag`; false when there is none.
  bool skip_past(std::string_view tag) {
    const auto* t = reinterpret_cast<const std::uint8_t*>(tag.data());
    const std::uint8_t* at = std::search(p_, end_, t, t + tag.size());
    if (at == end_) return false;
    p_ = at + tag.size();
    return true;
  }

 private:
  const std::uint8_t* begin_;
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

enum class Step { Next, EndOfTrack, EndOfFile, Malformed, NoMemory };

Step step_for(Cursor::Got got) { return got == Cursor::Got::End ? Step::EndOfFile : Step::Malformed; }

// A file tick in song ticks: the whole part of t x factor + 0.5.
ticks_t to_song_time(std::uint64_t file_time, bool convert, double factor) {
  if (!convert) return static_cast<ticks_t>(std::min<std::uint64_t>(file_time, MAX_TICKS));
  const double t = static_cast<double>(file_time) * factor + 0.5;
  return t < static_cast<double>(MAX_TICKS) ? static_cast<ticks_t>(t) : MAX_TICKS;
}

void copy_name(char (&dest)[TRACK_NAME_SIZE], std::span<const std::uint8_t> text) {
  const std::size_t n = std::min<std::size_t>(text.size(), TRACK_NAME_SIZE - 1);
  std::memset(dest, 0, sizeof dest);
  std::memcpy(dest, text.data(), n);
}

// One run of the import.
class Importer {
 public:
  // `path` names the file in the messages; empty for bytes from memory.
  Importer(const MidiImportOptions& options, std::string path, MidiImportDrops* drops)
      : options_(options), path_(std::move(path)), drops_(drops ? *drops : own_drops_) {}

  int run(std::span<const std::uint8_t> bytes) {
    if (!options_.merge) song_reset();
    read(bytes);
    finish();
    return failed_ ? 0 : 1;
  }

 private:
  void read(std::span<const std::uint8_t> bytes) {
    Cursor in(bytes);
    std::uint32_t header_length = 0;
    std::uint16_t format = 0, chunks = 0, division = 0;
    if (!in.skip_past("MThd") || !in.be32(header_length) || header_length < 6 || !in.be16(format) ||
        !in.be16(chunks) || !in.be16(division)) {
      report(MSG_NOT_A_MIDI_FILE);
      return;
    }
    in.skip(header_length - 6);
    if (division & 0x8000) return report(MSG_SMPTE_UNSUPPORTED);
    if (format > 1) return report(MSG_UNSUPPORTED_MIDI_FILE);
    if (division == 0) return report(MSG_NOT_A_MIDI_FILE);

    convert_ = seqinfo.resolution != division;
    factor_ = static_cast<double>(seqinfo.resolution) / division;
    // A new song fills from track 1 on, whatever the selection kept.
    if (options_.merge)
      for (int k = 0; k < MAXTRACKS; ++k)
        if (is_track_selected(k)) {
          base_ = k;
          break;
        }
    prev_tempo_ = start_tempo();

    for (std::uint32_t i = 0; i < chunks; ++i) {
      std::span<const std::uint8_t> type;
      std::uint32_t length = 0;
      if (!in.take(4, type) || !in.be32(length)) return report(MSG_NOT_A_MIDI_FILE);
      if (std::memcmp(type.data(), "MTrk", 4) != 0) {
        if (type[0] != 'M') return report(MSG_NOT_A_MIDI_FILE);
        in.skip(length);
        continue;
      }
      const std::uint32_t index = format == 0 ? 1 : i;
      int trk = -1;  // the conductor chunk fills no track
      if (index >= 1) {
        trk = base_ + static_cast<int>(index) - 1;
        // Neither this chunk nor any after it has a track to fill.
        if (trk >= MAXTRACKS) return report(MSG_EXTRA_TRACKS);
      }
      const std::size_t start = in.offset();
      switch (read_chunk(in, trk, length)) {
        case Step::NoMemory:
          return;
        case Step::Malformed:
          // The events so far stay; the chunk length says where the next
          // chunk may start.
          report(MSG_NOT_A_MIDI_FILE);
          if (length > in.size() - start) return;
          in.seek(start + length);
          break;
        default:
          break;
      }
    }
  }

  // Reads one chunk's events; trk < 0 reads the meta events only. The
  // events go straight into the track's new array.
  Step read_chunk(Cursor& in, int trk, std::uint32_t length) {
    storing_ = trk >= 0;
    track_ = trk;
    count_ = 0;
    if (storing_) {
      try {
        // Each event takes at least two bytes (a delta and a data byte), so
        // for a chunk as long as it says this is room for all its events and
        // the end marker; a chunk that runs on past its length gets more.
        events_.clear();
        events_.reserve(room_for(std::min<std::size_t>(length, in.remaining())));
        events_.resize(std::min(events_.capacity(), kRoomStep));
      } catch (const std::bad_alloc&) {
        give_empty_track(trk);
        return Step::NoMemory;
      }
    }
    std::uint64_t time = 0;
    Step end = read_events(in, trk, time);
    if (!close_sysex() && end != Step::NoMemory) end = Step::NoMemory;
    if (storing_) commit(trk, song_time(time));
    return end;
  }

  // Places for the events of `bytes` more bytes after those stored, and for
  // the end marker.
  std::size_t room_for(std::size_t bytes) const {
    return std::min<std::size_t>(MAXEVENTS, count_ + bytes / 2 + 2);
  }

  // The hot loop: one pass, channel messages stored straight into the new
  // array. Its state lives in locals: the events are bytes, and a store
  // through them could otherwise change any member as far as the compiler
  // knows. While the longest channel message (a four-byte delta and three
  // bytes) still fits, its bytes are read without a check each.
  Step read_events(Cursor& cursor, int trk, std::uint64_t& end_time) {
    constexpr std::size_t kLongestMessage = 4 + 3;
    Cursor in = cursor;
    EVENT* out = nullptr;
    std::uint32_t room = 0;  // events that fit before the end marker's place
    std::uint32_t count = 0;
    std::uint64_t time = 0;
    std::uint8_t running = 0;
    bool sysex_open = false;
    const bool convert = convert_;
    const double factor = factor_;
    const auto refresh = [&] {
      count = count_;
      sysex_open = open_sysex_.has_value();
      out = storing_ ? events_.data() : nullptr;
      room = storing_ ? static_cast<std::uint32_t>(events_.size() - 1) : 0;
    };
    // The members the rare paths work on are brought up to date around them.
    const auto rare = [&](auto&& work) {
      count_ = count;
      const Step s = work();
      refresh();
      return s;
    };
    refresh();
    const auto next = [&]<bool Checked>() {
      std::uint32_t delta = 0;
      if (const auto got = in.vlq<Checked>(delta); got != Cursor::Got::Value) return step_for(got);
      time += delta;
      std::uint8_t b = 0, status = 0, data1 = 0, data2 = 0;
      if (!in.byte<Checked>(b)) return Step::EndOfFile;
      if (b < 0x80) {
        if (running == 0) return Step::Malformed;
        status = running;
        data1 = b;
      } else if (b < 0xF0) {
        status = running = b;
        if (!in.byte<Checked>(data1)) return Step::EndOfFile;
        if (data1 >= 0x80) return Step::Malformed;
      } else {
        std::uint8_t type = 0;
        std::uint32_t length = 0;
        std::span<const std::uint8_t> data;
        if (b == kMeta && !in.byte(type)) return Step::EndOfFile;
        if (b != kMeta && b != SYSEX && b != kSysexContinuation) return Step::Malformed;
        if (const auto got = in.vlq(length); got != Cursor::Got::Value) return step_for(got);
        if (!in.take(length, data)) return Step::EndOfFile;
        if (b == kMeta) return rare([&] { return close_sysex() ? meta(type, data, time, trk) : Step::NoMemory; });
        return rare([&] { return sysex(b, data, time, in.remaining()); });
      }
      if (has_two_data_bytes(status)) {
        if (!in.byte<Checked>(data2)) return Step::EndOfFile;
        if (data2 >= 0x80) return Step::Malformed;
      }
      if (sysex_open) {
        if (const Step s = rare([&] { return close_sysex() ? Step::Next : Step::NoMemory; }); s != Step::Next)
          return s;
      }
      if (!out) return Step::Next;
      if (count == room) {
        if (const Step s = rare([&] { return make_room(in.remaining()); }); s != Step::Next) return s;
        if (count == room) return Step::Next;  // the track is full
      }
      out[count++] = make_event(status, to_song_time(time, convert, factor), data1, data2);
      return Step::Next;
    };
    Step step = Step::Next;
    while (step == Step::Next)
      step = in.holds(kLongestMessage) ? next.template operator()<false>() : next.template operator()<true>();
    cursor = in;
    count_ = count;
    end_time = time;
    return step;
  }

  // Room for more events, unless the track holds MAXEVENTS - 1 already
  // (reported, and the event is dropped). The places are made a step at a
  // time inside the room reserved, so each is made (and brought into the
  // cache) shortly before an event fills it.
  Step make_room(std::size_t remaining) {
    if (events_.size() >= MAXEVENTS) {
      report(MSG_TOO_MANY_EVENTS, track_ + 1);
      return Step::Next;
    }
    try {
      if (events_.size() == events_.capacity()) events_.reserve(room_for(remaining));
      events_.resize(std::min(events_.capacity(), events_.size() + kRoomStep));
    } catch (const std::bad_alloc&) {
      no_memory();
      return Step::NoMemory;
    }
    return Step::Next;
  }

  Step meta(std::uint8_t type, std::span<const std::uint8_t> data, std::uint64_t time, int trk) {
    switch (type) {
      case kMetaEndOfTrack:
        return Step::EndOfTrack;
      case kMetaTrackName:
        if (trk >= 0) copy_name(trkinfo[trk].name, data);
        break;
      case kMetaInstrument:
        if (trk >= 0) copy_name(trkinfo[trk].instrument, data);
        break;
      case kMetaChannelPrefix:
        // Kept as the track's chan, 1..16 with 0 for none, as export writes it.
        if (trk >= 0 && !data.empty() && data[0] <= 16) trkinfo[trk].chan = data[0];
        break;
      case kMetaTempo:
        if (data.size() >= 3) tempo(time, std::uint32_t{data[0]} << 16 | std::uint32_t{data[1]} << 8 | data[2]);
        break;
      case kMetaTimeSignature:
        if (data.size() >= 2) time_signature(time, data[0], data[1]);
        break;
      default:
        break;
    }
    return Step::Next;
  }

  // An 0xF0 packet starts a message; 0xF7 packets continue an unfinished
  // one. The event is stored at once, and gets its chain when the message
  // is complete or the next other event (or the end of the chunk) cuts it
  // short.
  Step sysex(std::uint8_t kind, std::span<const std::uint8_t> data, std::uint64_t time, std::size_t remaining) {
    if (kind == SYSEX) {
      if (!close_sysex()) return Step::NoMemory;
      if (!storing_) return Step::Next;
      if (count_ + 1 >= events_.size()) {
        if (const Step s = make_room(remaining); s != Step::Next) return s;
        if (count_ + 1 >= events_.size()) return Step::Next;  // the track is full
      }
      open_sysex_ = count_;
      events_[count_++] = make_event(SYSEX, song_time(time));
      pending_.clear();
    } else if (!open_sysex_) {
      return Step::Next;
    }
    const bool complete = !data.empty() && data.back() == kSysexContinuation;
    try {
      pending_.insert(pending_.end(), data.begin(), complete ? data.end() - 1 : data.end());
    } catch (const std::bad_alloc&) {
      count_ = *open_sysex_;
      open_sysex_.reset();
      no_memory();
      return Step::NoMemory;
    }
    return complete && !close_sysex() ? Step::NoMemory : Step::Next;
  }

  // Gives the open message its chain; without room for one, the event is
  // dropped (it is the last one stored) and false returned.
  bool close_sysex() {
    if (!open_sysex_) return true;
    const std::uint32_t at = *open_sysex_;
    open_sysex_.reset();
    if (const std::uint16_t ref = sysex_create(pending_)) {
      events_[at].set_sysex_ref(ref);
      return true;
    }
    count_ = at;
    no_memory();
    return false;
  }

  // The chunk's events, with the end marker at the chunk's end, replace the
  // track's. Nothing here allocates: the array shrinks in place, and gives
  // back its room only when it took far more than it needed.
  void commit(int trk, ticks_t end_time) {
    events_.resize(count_ + 1);
    events_[count_] = make_event(DATA_END, end_time);
    if (events_.capacity() > 2 * events_.size() + 1024) events_.shrink_to_fit();
    events_.swap(patinfo[trk].events);
    free_sysex_chains(events_);  // the track's old events
    events_.clear();
    curevent[static_cast<std::size_t>(trk)] = 0;
    filled_[static_cast<std::size_t>(trk)] = true;
  }

  void give_empty_track(int trk) {
    std::vector<EVENT>& events = patinfo[trk].events;
    free_sysex_chains(events);
    events.assign(1, EVENT{});  // reuses the old block
    curevent[static_cast<std::size_t>(trk)] = 0;
    no_memory();
  }

  void tempo(std::uint64_t time, std::uint32_t micros) {
    if (micros == 0) {
      if (options_.keep_tempo) ++drops_.zero_tempos;
      return;
    }
    const auto bpm = static_cast<std::uint16_t>(std::min<std::uint32_t>(kMicrosPerMinute / micros, UINT16_MAX));
    if (options_.keep_tempo) {
      if (const ticks_t t = song_time(time); t == 0) {
        set_start_tempo(bpm);
        set_tempo(bpm);
      } else {
        // The previous tempo holds up to the tick before the change.
        if (!conductor_insert(t - 1, COND_TEMPO, prev_tempo_) || !conductor_insert(t, COND_TEMPO, bpm))
          report(MSG_CONDUCTOR_FULL);
        tempo_points_added_ = true;
      }
    }
    prev_tempo_ = bpm;
  }

  void time_signature(std::uint64_t time, std::uint8_t num, std::uint8_t power) {
    if (!options_.keep_meter) return;
    const auto den = static_cast<std::uint16_t>(1u << std::min<std::uint8_t>(power, 15));
    if (power > 5 || !is_valid_meter(num, den)) {
      ++drops_.unusable_meters;
      return;
    }
    const std::uint32_t bar = time_to_bbt(song_time(time)).bar;
    if (bar == 1) {
      set_meter(num, den);
      set_start_meter(num, den);
      return;
    }
    // A bar the meter map cannot number lies some hundred hours into the song.
    if (bar > UINT16_MAX) {
      ++drops_.unusable_meters;
      return;
    }
    for (int i = 1; i < num_meters; ++i)
      if (metermap[i].bar == bar) {
        // Files often repeat a time signature in several chunks.
        if (metermap[i].num != num || metermap[i].den != den) report(MSG_BAR_DEFINED);
        return;
      }
    if (num_meters >= MAXMETERS) return report(MSG_MAP_FULL);
    // It reports a full conductor itself.
    if (!meter_map_insert(static_cast<std::uint16_t>(bar), num, den)) failed_ = true;
  }

  ticks_t song_time(std::uint64_t file_time) const { return to_song_time(file_time, convert_, factor_); }

  // End markers go to the bar after each filled track's last event, under
  // the meter map the whole file built.
  void finish() {
    for (int k = 0; k < MAXTRACKS; ++k)
      if (filled_[static_cast<std::size_t>(k)]) update_end_marker(k);
    if (tempo_points_added_ && !recompute_intermediate_tempos()) report(MSG_CONDUCTOR_FULL);
    mark_song_changed();
  }

  // Each message is shown once per import ("Too many events." once per
  // track), naming the file and the track it concerns.
  void report(int id, int track = 0) {
    failed_ = true;
    if (id == MSG_TOO_MANY_EVENTS && track > 0) {
      if (too_many_shown_.test(static_cast<std::size_t>(track - 1))) return;
      too_many_shown_.set(static_cast<std::size_t>(track - 1));
    } else {
      if (shown_.test(static_cast<std::size_t>(id))) return;
      shown_.set(static_cast<std::size_t>(id));
    }
    file_message_box(id, path_, 0, track);
  }
  void no_memory() {
    failed_ = true;
    if (out_of_memory_shown_) return;
    out_of_memory_shown_ = true;
    out_of_memory();
  }

  const MidiImportOptions& options_;
  const std::string path_;
  MidiImportDrops own_drops_;
  MidiImportDrops& drops_;
  bool convert_ = false;
  double factor_ = 1.0;
  int base_ = 0;
  std::uint16_t prev_tempo_ = 0;
  bool tempo_points_added_ = false;

  static constexpr std::size_t kRoomStep = 4096;
  std::vector<EVENT> events_;  // the chunk being read: count_ events, then room
  std::uint32_t count_ = 0;
  bool storing_ = false;
  int track_ = -1;  // the track the chunk being read fills; -1 for none
  std::optional<std::uint32_t> open_sysex_;  // index of the unfinished message
  std::vector<std::uint8_t> pending_;         // its bytes so far
  std::bitset<MAXTRACKS> filled_;

  bool failed_ = false;
  std::bitset<128> shown_;
  std::bitset<MAXTRACKS> too_many_shown_;
  bool out_of_memory_shown_ = false;
};

// ---------------------------------------------------------------------------
// Writing

std::uint8_t* put_vlq(std::uint8_t* p, std::uint32_t v) {
  if (v < 0x80) {
    *p++ = static_cast<std::uint8_t>(v);
    return p;
  }
  std::uint8_t groups[4];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n > 1) *p++ = static_cast<std::uint8_t>(groups[--n] | 0x80);
  *p++ = groups[0];
  return p;
}

std::uint8_t* put_bytes(std::uint8_t* p, std::span<const std::uint8_t> bytes) {
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  return p + bytes.size();
}

// A growing block of output. Writers ask for room, write through the
// pointer they get (a local, so that the compiler keeps it in a register
// however many bytes go through it) and hand back where they ended.
class Writer {
 public:
  explicit Writer(std::size_t estimate) : buf_(estimate) {}

  std::uint8_t* room(std::size_t k) {
    if (buf_.size() - n_ < k) buf_.resize(std::max(buf_.size() * 2, n_ + k));
    return buf_.data() + n_;
  }
  void done(const std::uint8_t* end) { n_ = static_cast<std::size_t>(end - buf_.data()); }

  // "MTrk" and a length that end_chunk fills in; returns where the data starts.
  std::size_t begin_chunk() {
    static constexpr std::uint8_t tag[8] = {'M', 'T', 'r', 'k'};
    done(put_bytes(room(8), tag));
    return n_;
  }
  void end_chunk(std::size_t data_start) {
    const auto length = static_cast<std::uint32_t>(n_ - data_start);
    for (std::size_t i = 0; i < 4; ++i) buf_[data_start - 4 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  }

  std::vector<std::uint8_t> take() {
    buf_.resize(n_);
    return std::move(buf_);
  }

 private:
  std::vector<std::uint8_t> buf_;
  std::size_t n_ = 0;
};

// The events of one chunk: delta times from the last event written, and
// running status by the events' stored status.
class ChunkWriter {
 public:
  static constexpr std::size_t kMaxEventBytes = 4 + 3;

  explicit ChunkWriter(Writer& w) : w_(w), start_(w.begin_chunk()) {}

  void meta(std::uint64_t time, std::uint8_t type, std::span<const std::uint8_t> data) {
    std::uint8_t* p = delta(time, 2 + 4 + data.size());
    *p++ = kMeta;
    *p++ = type;
    p = put_vlq(p, static_cast<std::uint32_t>(data.size()));
    w_.done(put_bytes(p, data));
  }

  // A message written with its status, outside running status.
  void message(std::uint64_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    std::uint8_t* p = delta(time, 3);
    *p++ = status;
    *p++ = data1 & 0x7F;
    *p++ = data2 & 0x7F;
    w_.done(p);
  }

  // Writes a track's events (up to its end marker) shifted by `offset`.
  // `chan` 1..16 replaces the channel of channel messages; 0 keeps it.
  // Only channel messages and system exclusive have a place in a file.
  //
  // The hot loop keeps its state in locals and writes channel messages
  // through a local pointer into room it takes ahead in blocks; the written
  // bytes could otherwise alias any member as far as the compiler knows.
  void events(std::span<const EVENT> events, std::uint64_t offset, unsigned chan) {
    constexpr std::size_t kBlock = 1 << 16;
    std::uint8_t* p = w_.room(kBlock);
    std::uint8_t* block_end = p + kBlock;
    std::uint64_t last = last_;
    std::uint8_t running = running_;
    // The general way, for everything but a channel message with a short delta.
    const auto aside = [&](auto&& work) {
      w_.done(p);
      last_ = last;
      running_ = running;
      work();
      last = last_;
      running = running_;
      p = w_.room(kBlock);
      block_end = p + kBlock;
    };
    for (const EVENT& e : events) {
      if (e.is_end()) break;
      const std::uint64_t time = offset + e.time;
      const std::uint8_t status = e.status;
      if (!e.is_channel_message()) {
        if (e.is_sysex()) aside([&] { sysex(time, e.sysex_ref()); });
        continue;
      }
      if (time > last + kMaxVlq) aside([&] { bridge(time); });
      if (static_cast<std::size_t>(block_end - p) < kMaxEventBytes) aside([] {});
      p = put_vlq(p, time > last ? static_cast<std::uint32_t>(time - last) : 0);
      last = std::max(last, time);
      if (status != running) {
        running = status;
        *p++ = chan ? static_cast<std::uint8_t>((status & 0xF0) | ((chan - 1) & 0x0F)) : status;
      }
      *p++ = e.data1 & 0x7F;
      if (has_two_data_bytes(status)) *p++ = e.data2 & 0x7F;
    }
    aside([] {});
  }

  void finish(std::uint64_t end_time) {
    meta(end_time, kMetaEndOfTrack, {});
    w_.end_chunk(start_);
  }

 private:
  void sysex(std::uint64_t time, std::uint16_t ref) {
    const std::size_t length = sysex_length(ref);
    std::uint8_t* p = delta(time, 1 + 5 + length + 1);
    *p++ = SYSEX;
    p = put_vlq(p, static_cast<std::uint32_t>(length + 1));
    for (const SYSEX_BLOCK* b = sysex_block(ref); b; b = sysex_block(b->next))
      p = put_bytes(p, std::span(b->data, std::min<std::size_t>(b->count, SYSEX_BLOCK_DATA)));
    *p++ = kSysexContinuation;
    w_.done(p);
    running_ = SYSEX;
  }

  // A gap longer than a VLQ holds is bridged by empty text events, after
  // which the status is written again.
  void bridge(std::uint64_t time) {
    while (time > last_ + kMaxVlq) {
      std::uint8_t* p = put_vlq(w_.room(4 + 3), kMaxVlq);
      *p++ = kMeta;
      *p++ = kMetaText;
      *p++ = 0;
      w_.done(p);
      last_ += kMaxVlq;
      running_ = 0;
    }
  }

  // Writes the delta to `time` with room for the `following` bytes after
  // it, and returns where they go.
  std::uint8_t* delta(std::uint64_t time, std::size_t following) {
    bridge(time);
    const std::uint64_t d = time > last_ ? time - last_ : 0;
    last_ = std::max(last_, time);
    return put_vlq(w_.room(4 + following), static_cast<std::uint32_t>(d));
  }

  Writer& w_;
  std::size_t start_;
  std::uint64_t last_ = 0;
  std::uint8_t running_ = 0;  // stored status of the last event written
};

std::span<const std::uint8_t> name_bytes(const char (&name)[TRACK_NAME_SIZE]) {
  return {reinterpret_cast<const std::uint8_t*>(name), strnlen(name, TRACK_NAME_SIZE)};
}

// Denominator power of a time signature from a beat length in 1920ths of a
// whole note; -1 when it gives no denominator 1..32.
int denominator_power(std::uint16_t beat_length) {
  if (beat_length == 0) return -1;
  const unsigned den = WHOLE_NOTE_1920 / beat_length;
  for (int power = 0; power <= 5; ++power)
    if (den == 1u << power) return power;
  return -1;
}

void write_conductor(Writer& w, const MidiExportOptions& options) {
  ChunkWriter c(w);
  const COND* e = conductor();
  int i = 0;
  for (; i < num_cond && e[i].kind != COND_END; ++i) {
    const COND& entry = e[i];
    if ((entry.kind == COND_TEMPO || entry.kind == COND_RAMP) && options.save_tempo && entry.value != 0) {
      const std::uint32_t micros = std::min(kMicrosPerMinute / entry.value, kMaxMicrosPerQuarter);
      const std::uint8_t data[3] = {static_cast<std::uint8_t>(micros >> 16), static_cast<std::uint8_t>(micros >> 8),
                                    static_cast<std::uint8_t>(micros)};
      c.meta(entry.time, kMetaTempo, data);
    } else if (entry.kind == COND_METER_NUM && options.save_meter) {
      const int power = i + 1 < num_cond && e[i + 1].kind == COND_BEAT_LENGTH ? denominator_power(e[i + 1].value) : -1;
      if (power < 0) {
        internal_error(kModule, kLineMeterExport);
        continue;
      }
      ++i;
      // The conductor holds a meter change one tick before its bar line.
      const std::uint64_t at = entry.time == 0 ? 0 : std::uint64_t{entry.time} + 1;
      const std::uint8_t data[4] = {static_cast<std::uint8_t>(entry.value), static_cast<std::uint8_t>(power),
                                    static_cast<std::uint8_t>(96 >> power), 8};
      c.meta(at, kMetaTimeSignature, data);
    }
  }
  c.finish(i < num_cond ? ticks_t{e[i].time} : 0);
}

// Writes the events of track `k` shifted by `offset`; returns the offset
// after it.
std::uint64_t write_events(ChunkWriter& c, int k, std::uint64_t offset, unsigned chan) {
  c.events(patinfo[k].events, offset, chan);
  return offset + track_length(k);
}

// A track chunk: the names and channel settings of `info`, then what
// `body` (ChunkWriter&, channel) writes, up to the end time it returns.
template <typename Body>
void write_track(Writer& w, const TRKINFO& info, Body body) {
  ChunkWriter c(w);
  c.meta(0, kMetaTrackName, name_bytes(info.name));
  c.meta(0, kMetaInstrument, name_bytes(info.instrument));
  const unsigned chan = info.chan;
  if (chan != 0) {
    const std::uint8_t prefix[1] = {static_cast<std::uint8_t>(chan)};
    c.meta(0, kMetaChannelPrefix, prefix);
    const auto cc = static_cast<std::uint8_t>(kControlChange | ((chan - 1) & 0x0F));
    if (info.vol != 0) c.message(0, cc, kVolumeController, static_cast<std::uint8_t>(info.vol - 1));
    c.message(0, cc, kPanController, static_cast<std::uint8_t>(info.pan));
  }
  c.finish(body(c, chan));
}

void write_song_track(Writer& w, int trk) {
  const TRKINFO& info = trkinfo[trk];
  write_track(w, info, [&](ChunkWriter& c, unsigned chan) {
    std::uint64_t end = 0;
    if (info.mode != MODE_LINK) return write_events(c, trk, 0, chan);
    // The linked tracks one after another, each from where the one before ended.
    for (const le_u16& link : info.links) {
      if (link == 0) break;
      if (link <= MAXTRACKS) end = write_events(c, link - 1, end, chan);
    }
    return end;
  });
}

// A whole file: the header, the conductor chunk, then the `chunks` track
// chunks `write_tracks` writes, of about `events` events in all.
template <typename Tracks>
std::optional<std::vector<std::uint8_t>> midi_file_bytes(std::size_t chunks, std::size_t events,
                                                         const MidiExportOptions& options, Tracks write_tracks) {
  try {
    Writer w(64 + 4 * events + 16 * static_cast<std::size_t>(num_cond));
    const auto count = static_cast<std::uint16_t>(chunks + 1);
    const std::uint16_t division = seqinfo.resolution;
    const std::uint8_t header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1,
                                     static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count),
                                     static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)};
    w.done(put_bytes(w.room(sizeof header), header));
    write_conductor(w, options);
    write_tracks(w);
    return w.take();
  } catch (const std::bad_alloc&) {
    out_of_memory();
    return std::nullopt;
  }
}

bool is_exported(int k, const MidiExportOptions& options) {
  return is_track_selected(k) || (options.tracks == TrackChoice::All && patinfo[k].num_events() > 1);
}

}  // namespace

int import_midi_data(std::span<const std::uint8_t> bytes, const MidiImportOptions& options,
                     MidiImportDrops* drops) {
  return Importer(options, {}, drops).run(bytes);
}

MidiImportOptions midi_import_options;
MidiExportOptions midi_export_options;

MidiImport import_midi_file(const std::string& path, const MidiImportOptions& options, MidiImportDrops* drops) {
  WaitCursor wait;
  // Not held up by a named pipe that nothing writes: only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st{};
  const int error = fd < 0 || ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (fd < 0 || error != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    file_message_box(MSG_CANT_OPEN_FILE, path, error);
    return MidiImport::Untouched;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::vector<std::uint8_t> bytes;
  bool got = false;
  try {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    ReadCursor in(fd, bytes.size());
    got = in.read(bytes.data(), bytes.size());
  } catch (const std::bad_alloc&) {
    ::close(fd);
    out_of_memory();
    return MidiImport::Untouched;
  }
  ::close(fd);
  if (!got) {
    file_message_box(MSG_READ_PROBLEM, path);
    return MidiImport::Untouched;
  }
  return Importer(options, path, drops).run(bytes) ? MidiImport::Loaded : MidiImport::NotLoaded;
}

std::optional<std::vector<std::uint8_t>> export_midi_data(const MidiExportOptions& options) {
  std::size_t exported = 0, events = 0;
  for (int k = 0; k < MAXTRACKS; ++k)
    if (is_exported(k, options)) {
      ++exported;
      events += patinfo[k].num_events();
    }
  return midi_file_bytes(exported, events, options, [&](Writer& w) {
    for (int k = 0; k < MAXTRACKS; ++k)
      if (is_exported(k, options)) write_song_track(w, k);
  });
}

std::optional<std::vector<std::uint8_t>> midi_data_of_tracks(std::span<const TrackImage> tracks) {
  std::size_t events = 0;
  for (const TrackImage& t : tracks) events += t.events.size();
  return midi_file_bytes(tracks.size(), events, MidiExportOptions{}, [&](Writer& w) {
    for (const TrackImage& t : tracks)
      write_track(w, t.settings, [&](ChunkWriter& c, unsigned chan) {
        c.events(t.events, 0, chan);
        return std::uint64_t{t.events.back().time};
      });
  });
}

int export_midi_file(const std::string& path, const MidiExportOptions& options) {
  WaitCursor wait;
  const std::optional<std::vector<std::uint8_t>> bytes = export_midi_data(options);
  if (!bytes) return 0;
  const SaveOutcome saved =
      save_file_safely(path, [&](ByteSink& out) { return out.write(bytes->data(), bytes->size()); });
  return report_save_outcome(saved, path) ? 1 : 0;
}

}  // namespace orv

// What the song model asks of the layers above it.
//
// The model is plain C++ and knows nothing of windows, of the MIDI port
// driver or of the editing scope. It reaches them through four small
// interfaces, each installed by the layer that owns it and each with a
// stand-in that is in place from the start:
//
//   DriverLink  the port driver's parameters. The stand-in answers the
//               driver's documented defaults and keeps what is set.
//   Reporter    messages by number, "Out of Memory", internal errors,
//               assertions, file errors, questions and the wait cursor.
//               The stand-in records every report so that tests can read
//               them.
//   EditScope   whether an event lies in a marked region and passes the
//               event filter. The stand-in marks and passes everything.
//   SongEvents  news the model gives: a tempo change while recording, a song
//               reset, an undo point. The stand-in ignores them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song/seq.h"

namespace orv {

// Port driver parameter numbers.
enum DriverParam : int {
  PARAM_INPUTS = 0,
  PARAM_OUTPUTS = 1,
  PARAM_SYNC = 3,
  PARAM_ECHO = 5,
  PARAM_POSITION = 6,
  PARAM_RUNNING = 7,
  PARAM_TEMPO = 8,
  PARAM_BEATS_PER_BAR = 9,
  PARAM_CLICK = 10,
  PARAM_ACCENT = 18,
  PARAM_LEADIN = 27,
  PARAM_LEADIN_BEATS = 28,
  PARAM_SPEED = 31,
  PARAM_BEAT_LENGTH = 33,  // in 1920ths of a whole note
  PARAM_CLICK_SOURCE = 34,
  PARAM_SMPTE_ABSOLUTE = 37,
  PARAM_SMPTE_RELATIVE = 38,
};

inline constexpr int SYNC_MTC = 2;

class DriverLink {
 public:
  virtual ~DriverLink() = default;
  virtual bool is_open() const = 0;
  virtual std::int32_t get_parameter(int number) const = 0;
  virtual void set_parameter(int number, std::int32_t value) = 0;
};

// The value a freshly opened driver gives parameter `number`: 120 bpm, 4
// beats of a quarter note, accent on, MIDI click, 4 lead-in beats, echo on,
// normal speed, one input and one output; 0 for the rest.
std::int32_t default_driver_parameter(int number);

// Answers the driver's defaults until a real driver is installed. It
// reports itself open so that the model pushes its settings to it.
class DriverDefaults : public DriverLink {
 public:
  DriverDefaults();
  bool is_open() const override { return open_; }
  std::int32_t get_parameter(int number) const override;
  void set_parameter(int number, std::int32_t value) override;
  void set_open(bool open) { open_ = open; }

 private:
  bool open_ = true;
  std::int32_t params_[64]{};
};

// A report shown to the user. `id` is the string-table number of a message
// and `text` what follows it on lines of its own (a message in words of
// the program's own has no number: id 0, all in `text`). A message may name
// the file it is about, with the reason and the track where there is one.
// A file error names the failed file and the operating system's error code;
// a question is a text and the buttons to answer it with.
enum class ReportKind { Message, Warning, OutOfMemory, InternalError, Assertion, FileError, Question };

enum class Buttons { YesNo, YesNoCancel };

struct Report {
  ReportKind kind = ReportKind::Message;
  int id = 0;
  std::string expression;  // assertions only
  std::string module;      // internal errors and assertions
  int line = 0;
  int error = 0;           // file errors, messages: errno of the failed call, 0 for none
  std::string path;        // file errors, messages: the full path of the file concerned
  int track = 0;           // messages: the track concerned, 1-based; 0 for none
  std::string text;        // messages: what follows the numbered text; questions
  Buttons buttons = Buttons::YesNo;  // questions
};

// Platform button numbers returned by message boxes.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class Reporter {
 public:
  virtual ~Reporter() = default;
  // Shows the report and returns the button pressed.
  virtual int show(const Report& report) = 0;
  virtual void begin_wait() {}
  virtual void end_wait() {}
};

// Keeps every report; answers OK.
class RecordingReporter : public Reporter {
 public:
  int show(const Report& report) override {
    reports.push_back(report);
    return IDOK;
  }
  void begin_wait() override { ++wait_depth; ++wait_count; }
  void end_wait() override { --wait_depth; }

  std::vector<Report> reports;
  int wait_depth = 0;
  int wait_count = 0;
};

class EditScope {
 public:
  virtual ~EditScope() = default;
  virtual bool event_in_marked_region(const EVENT& event) const = 0;
  virtual bool event_passes_filter(const EVENT* event) const = 0;
};

class EverythingInScope : public EditScope {
 public:
  bool event_in_marked_region(const EVENT&) const override { return true; }
  bool event_passes_filter(const EVENT*) const override { return true; }
};

class SongEvents {
 public:
  virtual ~SongEvents() = default;
  // The recorder keeps tempo changes made while it runs.
  virtual bool recording() const { return false; }
  virtual void tempo_changed_while_recording(std::uint16_t /*bpm*/) {}
  // An edit of the conductor is about to change the song: keep it for undo.
  virtual void save_undo(const char* /*name*/) {}
  // After a song reset: prepare playback from 0, reset the driver, clear the
  // bookmarks and regions, redraw the views.
  virtual void song_was_reset() {}
};

// The installed interfaces. Installing nullptr restores the stand-in.
DriverLink& driver();
Reporter& reporter();
const EditScope& edit_scope();
SongEvents& song_events();
void install_driver(DriverLink* link);
void install_reporter(Reporter* r);
void install_edit_scope(const EditScope* scope);
void install_song_events(SongEvents* events);

// The stand-ins themselves, for tests that read what they kept.
DriverDefaults& driver_defaults();
RecordingReporter& recorded_reports();

// Reporting helpers used throughout the model.
int message_box(int id);
// Message `id`, then `detail` on lines of its own; id 0 shows `detail` alone.
int message_box(int id, const std::string& detail);
void out_of_memory();
void internal_error(const char* module, int line);
void assertion_failed(const char* expression, const char* module, int line);

// Message `id` about the file at `path`: the reason (an errno, 0 when there
// is none to give) and the 1-based track it concerns (0 for none).
int file_message_box(int id, const std::string& path, int error = 0, int track = 0);

// The file error box: "%s: %s" of the error's text and the full path.
inline int file_error_box(int error, const std::string& path) {
  Report r;
  r.kind = ReportKind::FileError;
  r.error = error;
  r.path = path;
  return reporter().show(r);
}

// A printf-style text, whatever its length.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A question titled "Orvanta"; returns IDYES, IDNO or IDCANCEL (a reporter
// that cannot ask answers something else, which callers take as the safe
// choice).
inline int ask_question(const std::string& text, Buttons buttons) {
  Report r;
  r.kind = ReportKind::Question;
  r.text = text;
  r.buttons = buttons;
  return reporter().show(r);
}

// Brackets a long operation with the wait cursor, on every way out.
class WaitCursor {
 public:
  WaitCursor() { reporter().begin_wait(); }
  ~WaitCursor() { reporter().end_wait(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// String-table numbers the model reports.
inline constexpr int MSG_NOTE_TOO_HIGH = 1;
inline constexpr int MSG_WRITE_FAILED = 2;
inline constexpr int MSG_NOT_A_MIDI_FILE = 3;
inline constexpr int MSG_READ_PROBLEM = 4;
inline constexpr int MSG_NOT_A_SONG_FILE = 7;
inline constexpr int MSG_HOLE_NEEDS_ONE_REGION = 14;
inline constexpr int MSG_TOO_MANY_EVENTS = 15;
inline constexpr int MSG_CANT_FIT_TEMPO = 16;
inline constexpr int MSG_OUT_OF_RANGE = 17;
inline constexpr int MSG_INVALID_ENTRY = 23;
inline constexpr int MSG_MAP_FULL = 25;
inline constexpr int MSG_CONDUCTOR_FULL = 27;
inline constexpr int MSG_UNSUPPORTED_MIDI_FILE = 34;
inline constexpr int MSG_SMPTE_UNSUPPORTED = 35;
inline constexpr int MSG_EXTRA_TRACKS = 36;
inline constexpr int MSG_BAR_DEFINED = 40;
inline constexpr int MSG_CANT_SHIFT_BACK = 41;
inline constexpr int MSG_CANT_OPEN_FILE = 42;
inline constexpr int MSG_NOTHING_TO_PASTE = 47;

}  // namespace orv

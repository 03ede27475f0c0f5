/*
 * Routes the model's requests to the installed driver, reporter, edit scope and event listener.
 * Each accessor tests its pointer on every call and falls back to a built-in object while it is
 * null, so callers need no null check. The pointers are borrowed: an owner must install nullptr or
 * a replacement before its object dies. The reporting helpers fill a Report and pass it to the
 * current reporter.
 */
#include "song/host.h"

#include <cstdarg>
#include <cstdio>

namespace orv {
namespace {

EverythingInScope everything_in_scope;
DriverLink* installed_driver = nullptr;
Reporter* installed_reporter = nullptr;
const EditScope* installed_scope = nullptr;
SongEvents* installed_events = nullptr;

SongEvents& quiet_song_events() {
  static SongEvents events;
  return events;
}

}  // namespace

std::int32_t default_driver_parameter(int number) {
  switch (number) {
    case PARAM_INPUTS:
    case PARAM_OUTPUTS:
    case PARAM_ECHO:
    case PARAM_ACCENT:
    case PARAM_CLICK_SOURCE:  // MIDI
    case PARAM_SPEED:         // normal
      return 1;
    case PARAM_TEMPO: return 120;
    case PARAM_BEATS_PER_BAR:
    case PARAM_LEADIN_BEATS: return 4;
    case PARAM_BEAT_LENGTH: return 480;  // a quarter note
    default: return 0;
  }
}

DriverDefaults::DriverDefaults() {
  // Filled through the same switch, so the table agrees with default_driver_parameter until a
  // value is set.
  for (int n = 0; n < 64; ++n) params_[n] = default_driver_parameter(n);
}

// Numbers outside 0..63 read as 0 here and are ignored by set_parameter, so neither indexes past
// the table.
std::int32_t DriverDefaults::get_parameter(int number) const {
  return number >= 0 && number < 64 ? params_[number] : 0;
}

void DriverDefaults::set_parameter(int number, std::int32_t value) {
  if (number >= 0 && number < 64) params_[number] = value;
}

DriverDefaults& driver_defaults() {
  static DriverDefaults defaults;
  return defaults;
}

RecordingReporter& recorded_reports() {
  static RecordingReporter recorder;
  return recorder;
}

DriverLink& driver() { return installed_driver ? *installed_driver : driver_defaults(); }
Reporter& reporter() { return installed_reporter ? *installed_reporter : recorded_reports(); }
const EditScope& edit_scope() { return installed_scope ? *installed_scope : everything_in_scope; }
SongEvents& song_events() { return installed_events ? *installed_events : quiet_song_events(); }

void install_driver(DriverLink* link) { installed_driver = link; }
void install_reporter(Reporter* r) { installed_reporter = r; }
void install_edit_scope(const EditScope* scope) { installed_scope = scope; }
void install_song_events(SongEvents* events) { installed_events = events; }

int message_box(int id) { return message_box(id, {}); }

int message_box(int id, const std::string& detail) {
  Report r;
  r.kind = ReportKind::Message;
  r.id = id;
  r.text = detail;
  return reporter().show(r);
}

int file_message_box(int id, const std::string& path, int error, int track) {
  Report r;
  r.kind = ReportKind::Message;
  r.id = id;
  r.path = path;
  r.error = error;
  r.track = track;
  return reporter().show(r);
}

void out_of_memory() {
  Report r;
  r.kind = ReportKind::OutOfMemory;
  reporter().show(r);
}

void internal_error(const char* module, int line) {
  Report r;
  r.kind = ReportKind::InternalError;
  r.module = module;
  r.line = line;
  reporter().show(r);
}

void assertion_failed(const char* expression, const char* module, int line) {
  Report r;
  r.kind = ReportKind::Assertion;
  r.expression = expression;
  r.module = module;
  r.line = line;
  reporter().show(r);
}

std::string format_text(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // The measuring pass below uses up args, so the writing pass needs its own copy.
  std::va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // n leaves out the terminator. A negative n, which signals a formatting error, gives an empty
  // string and skips the second pass.
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  // The limit counts the terminator, which lands on the one the string already keeps after its
  // last character: for "ab", n is 2 and the limit 3.
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace orv

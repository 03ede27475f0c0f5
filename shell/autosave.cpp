/*
 * Runs a small state machine on the frame's timer that decides when a recovery copy of the song is
 * started, and holds all of its state in one static record. Each tick first collects the result of
 * an earlier write, then drops the left-over copy if the song has no changes, then sets or checks
 * the due time. Starting a write and learning how it ended are therefore separate ticks, linked by
 * the recovery writer.
 */
#include "shell/autosave.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "engine/port.h"
#include "files/recovery.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "shell/settings.h"
#include "song/host.h"
#include "song/seq.h"

namespace orv {
namespace {

constexpr const char* kSettingKey = "autosave";
// The frame's timer.
constexpr std::uint32_t kTickMs = 100;
// The radio buttons of "AUTOSAVE", one per choice, in order.
constexpr int FIRST_CHOICE = 101;

struct Autosave {
  int minutes = DEFAULT_AUTOSAVE_MINUTES;
  // Empty while no write is scheduled, which is the case when autosave is off or the song is
  // unchanged.
  std::optional<std::uint32_t> due;  // on the window layer's clock
  bool failure_said = false;
  std::string taken_over;  // the left-over copy the song came from
};

Autosave& state() {
  static Autosave a;
  return a;
}

// The whole text must be a number: "5" gives 5, while "5 min", "+5" and an empty text give
// nothing.
std::optional<int> number_of(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The environment value wins even over an interval of 0 minutes; one that is malformed or outside
// 1 to 86400 seconds is ignored.
std::uint32_t interval_ms() {
  if (const char* seconds = std::getenv("ORV_AUTOSAVE_SECONDS"))
    if (const auto s = number_of(seconds); s && *s > 0 && *s <= 24 * 3600) return static_cast<std::uint32_t>(*s) * 1000;
  return static_cast<std::uint32_t>(state().minutes) * 60 * 1000;
}

void discard_taken_over() {
  Autosave& a = state();
  if (a.taken_over.empty()) return;
  discard_recovery_copy(a.taken_over);
  a.taken_over.clear();
}

void take_outcome(const RecoveryWriter::Outcome& outcome) {
  Autosave& a = state();
  if (outcome.written) {
    a.failure_said = false;
    discard_taken_over();
    return;
  }
  if (outcome.saved.ok()) return;  // the song was as in the copy
  // Due at once, so a retry does not wait out another interval.
  a.due = win::get_tick_count();
  if (a.failure_said) return;
  // Said before it shows: the timer goes on ticking under the message.
  a.failure_said = true;
  message_box(0, "The recovery copy of the song could not be written:\n" + outcome.copy + ": " +
             std::strerror(outcome.saved.error) +
             ".\nThe song itself is unchanged; save it to keep your work. Orvanta keeps trying.");
}

}  // namespace

int autosave_minutes() { return state().minutes; }

bool set_autosave_minutes(int minutes) {
  state().minutes = minutes;
  // The next tick that finds unsaved changes counts the new interval from then.
  state().due.reset();
  if (minutes == 0) recovery_writer().remove_copy();
  return write_setting(kSettingKey, std::to_string(minutes));
}

void read_autosave_setting() {
  const std::optional<std::string> text = read_setting(kSettingKey);
  const std::optional<int> minutes = text ? number_of(*text) : std::nullopt;
  // A number that is not offered, such as 3, falls back to the default.
  const bool known = minutes && std::find(AUTOSAVE_MINUTES.begin(), AUTOSAVE_MINUTES.end(), *minutes) !=
                                    AUTOSAVE_MINUTES.end();
  state().minutes = known ? *minutes : DEFAULT_AUTOSAVE_MINUTES;
}

void autosave_tick() {
  Autosave& a = state();
  RecoveryWriter& writer = recovery_writer();
  if (const auto outcome = writer.finished()) take_outcome(*outcome);
  if (!song_changed) discard_taken_over();
  const std::uint32_t interval = interval_ms();
  if (interval == 0 || !song_changed) {
    a.due.reset();
    return;
  }
  const std::uint32_t now = win::get_tick_count();
  // The change came up to a tick before the tick that sees it.
  if (!a.due) a.due = now + interval - kTickMs;
  // The signed difference survives the wrap of the 32-bit clock: now 50 and due 4294967290 give
  // 56, so the copy is due.
  if (static_cast<std::int32_t>(now - *a.due) < 0 || is_running() || writer.busy()) return;
  // If the start is refused, the due time stays in the past and the next tick asks again.
  if (writer.start()) a.due = now + interval;
}

void end_autosave() {
  recovery_writer().remove_copy();
  discard_taken_over();
  // The reset clears the schedule and the failure flag, but the chosen interval must outlive the
  // song.
  const int minutes = state().minutes;
  state() = Autosave{};
  state().minutes = minutes;
}

void take_over_copy(const std::string& copy) {
  state().taken_over = copy;
  // The old copy is kept until take_outcome sees the new one written, so a failed write loses
  // nothing.
  if (interval_ms() != 0) recovery_writer().start();
}

void autosave_dialog(win::HWND owner) {
  const auto at = std::find(AUTOSAVE_MINUTES.begin(), AUTOSAVE_MINUTES.end(), autosave_minutes());
  // An index into AUTOSAVE_MINUTES, not minutes: 5 minutes is index 3, button 104. An unlisted
  // interval preselects index 1.
  int choice = static_cast<int>(at == AUTOSAVE_MINUTES.end() ? 1 : at - AUTOSAVE_MINUTES.begin());
  DLGDESC d;
  d.template_name = "AUTOSAVE";
  const int last = FIRST_CHOICE + static_cast<int>(AUTOSAVE_MINUTES.size()) - 1;
  for (int id = FIRST_CHOICE; id <= last; ++id) d.controls.push_back(dlg_radio(id, &choice, FIRST_CHOICE, last));
  if (run_dialog(d, owner) != DLG_STORED) return;
  const int minutes = AUTOSAVE_MINUTES[static_cast<std::size_t>(choice)];
  if (minutes != autosave_minutes()) set_autosave_minutes(minutes);
}

}  // namespace orv

// The note editor in the running program (Qt's offscreen platform, the
// virtual backend), three measures shown, six octaves.
//
// Redraw: the whole view painted again (erased first) on a track of 128,000
// events, 64 notes in every one of its 999 measures, against the same
// redraw on a track of 1,000 events that holds the same notes in the
// measures shown and a few hundred more spread over the song. A paint finds
// the first visible event by binary search and visits only the events
// inside the view, so the two take about as long; the target is at most
// 1.5x.
//
// Move drag: a note of the big track grabbed with the pencil and moved
// across the view in 200 mouse moves; for each move, the time from the
// move's message until the queue and every paint it caused are done (the
// focus rectangle, the Mouse fields, the audition). The worst of the 200
// against the 16 ms frame budget; the goal is at most half of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/fastest.h"
#include "editors/noteedit.h"
#include "engine/transport.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/registry.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "tests/shell/program_start.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kBigEvents = 128000;
constexpr std::uint32_t kSmallEvents = 1000;
constexpr int kNotesPerMeasure = 64;
constexpr std::uint32_t kShownMeasure = 500;  // the view: measures 500..502
constexpr int kMoves = 200;
constexpr double kFrameMs = 16.0;

win::HWND frame() {
  static const win::HWND f = [] {
    const win::HWND started = test::start_program("", 1000, 700);
    return started;
  }();
  return f;
}

// Measure `m`'s notes: four-note chords on every sixteenth, pitches from
// octaves 3..8, each a sixteenth long.
void add_measure(std::vector<EVENT>& events, std::uint32_t m) {
  const ticks_t start = bar_start(m);
  const ticks_t sixteenth = 120;
  for (int i = 0; i < kNotesPerMeasure; ++i) {
    const auto pitch = static_cast<std::uint8_t>(36 + (i * 7 + static_cast<int>(m)) % 72);
    events.push_back(make_event(0x90, start + static_cast<ticks_t>(i / 4) * sixteenth, pitch, 100));
  }
}

// A track of about `count` events: every measure (big) or only the shown
// ones and a note now and then (small); sorted, with its end marker.
void fill_track(int trk, std::uint32_t count) {
  std::vector<EVENT> ons;
  const bool everywhere = count == kBigEvents;
  for (std::uint32_t m = 1; m <= 999; ++m) {
    if (everywhere || (m >= kShownMeasure && m < kShownMeasure + 3)) add_measure(ons, m);
  }
  for (std::uint32_t m = 1; !everywhere && ons.size() * 2 + 2 < count; m += 3)
    if (m < kShownMeasure || m >= kShownMeasure + 3) ons.push_back(make_event(0x90, bar_start(m), 60, 100));
  std::vector<EVENT> events;
  for (const EVENT& on : ons) {
    events.push_back(on);
    EVENT off = on;
    off.time = on.time + 119;
    off.data2 = 0;
    events.push_back(off);
  }
  events.push_back(make_event(DATA_END, 0));
  patinfo[trk].events = events;
  sort_track(trk);
}

// A note editor on `trk` at the shown measures.
win::HWND editor_on(int trk) {
  select_only_track(trk);
  curtime = bar_start(kShownMeasure);
  single_track_index_set = false;
  set_play_indices();
  const win::HWND e = new_editor_window(KIND_NOTE_EDITOR);
  win::move_window(e, 0, 0, 960, 480);
  win::testing::pump();
  return e;
}

void redraw(benchmark::State& state, std::uint32_t events) {
  frame();
  song_reset();
  fill_track(0, events);
  const win::HWND e = editor_on(0);
  state.counters["events"] = patinfo[0].num_events();
  for (auto _ : state) {
    win::invalidate_rect(e, nullptr, true);
    win::update_window(e);
  }
  win::destroy_window(e);
  song_changed = false;
}

void BM_RedrawSmallTrack(benchmark::State& state) { redraw(state, kSmallEvents); }
void BM_RedrawBigTrack(benchmark::State& state) { redraw(state, kBigEvents); }
BENCHMARK(BM_RedrawSmallTrack)->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);
BENCHMARK(BM_RedrawBigTrack)->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);

double best_worst_move_ms = 0;

bool note_at_start(std::uint8_t note, ticks_t t) {
  const PATINFO& track = patinfo[0];
  for (std::uint32_t i = find_index_at_time(track.begaddr(), track.num_events(), t); track.begaddr()[i].time == t; ++i)
    if (track.begaddr()[i].is_note_on() && track.begaddr()[i].note() == note) return true;
  return false;
}

void BM_MoveDrag(benchmark::State& state) {
  frame();
  song_reset();
  fill_track(0, kBigEvents);
  const win::HWND e = editor_on(0);
  NoteEditorView v;
  note_editor_view(e, v);
  // The note at the view's first tick with the lowest pitch there.
  const EVENT* grabbed = patinfo[0].begaddr() + visible_events(patinfo[0], v.time).first;
  const std::uint8_t grabbed_note = grabbed->note();
  const ticks_t grabbed_time = grabbed->time;
  const int x0 = v.note_area.left + static_cast<int>(v.time.x_of(grabbed->time)) + 2;
  const int y0 = v.note_area.top + (v.pitch.note_top(grabbed->note()) + v.pitch.note_bottom(grabbed->note())) / 2;
  const std::uint32_t events = patinfo[0].num_events();
  for (auto _ : state) {
    win::testing::mouse(e, win::WM_LBUTTONDOWN, x0, y0, win::MK_LBUTTON);
    if (patinfo[0].num_events() != events) {
      state.SkipWithError("the press missed the note and drew a new one");
      break;
    }
    double worst = 0;
    for (int i = 1; i <= kMoves; ++i) {
      const int x = x0 + i * (v.note_area.right - v.note_area.left - 80) / kMoves;
      const int y = y0 + (i % 20 - 10) * v.pitch.key_h / 2;
      const auto start = Clock::now();
      win::testing::mouse(e, win::WM_MOUSEMOVE, x, y, win::MK_LBUTTON);
      worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // Back to where it was, so the release leaves the note in place.
    win::testing::mouse(e, win::WM_MOUSEMOVE, x0, y0, win::MK_LBUTTON);
    win::testing::mouse(e, win::WM_LBUTTONUP, x0, y0, 0);
    if (patinfo[0].num_events() != events || !note_at_start(grabbed_note, grabbed_time)) {
      state.SkipWithError("the drag did not leave the note where it was");
      break;
    }
    state.counters["worst_ms"] = worst;
    if (best_worst_move_ms == 0 || worst < best_worst_move_ms) best_worst_move_ms = worst;
  }
  win::destroy_window(e);
  song_changed = false;
}
BENCHMARK(BM_MoveDrag)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(orv::bench::kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  orv::bench::FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double small = reporter.seconds("BM_RedrawSmallTrack"), big = reporter.seconds("BM_RedrawBigTrack");
  if (small > 0 && big > 0)
    std::printf("\nnote editor redraw, 3 measures: 128,000 events %.1f us / 1,000 events %.1f us = %.2fx (target: at most 1.5x)\n",
                big * 1e6, small * 1e6, big / small);
  if (best_worst_move_ms > 0)
    std::printf("note editor move drag, 128,000 events: worst of %d moves %.2f ms = %.2f of the %.0f ms frame (goal: at most 0.5)\n",
                kMoves, best_worst_move_ms, best_worst_move_ms / kFrameMs, kFrameMs);
  benchmark::Shutdown();
  return 0;
}

// The event list in the running program (Qt's offscreen platform, the
// virtual backend), showing 50 lines.
//
// Repaint: a full repaint of the window at the middle of a track of
// 128,000 events against the same repaint on a track of 1,000, measured in
// the same run. The first line comes from the track's curevent (a binary
// search), never from a walk over the track, so the two take about as
// long; the target is at most 1.5x.
//
// Down at the last line: the lines' picture moves up a line and only the
// new last line is drawn, with the marker, the song position and the
// transport's position read-out that follow the step; the target is at
// most 0.5x of a full repaint. Down inside the window moves the marker
// only. Both steps are reported against a 16 ms frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/fastest.h"
#include "editors/evntlist.h"
#include "engine/transport.h"
#include "platform/portdrv/virtual/virtual.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/orvanta.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/storage.h"

namespace {

using namespace orv;

constexpr std::uint32_t kBigTrack = MAXEVENTS;
constexpr std::uint32_t kSmallTrack = 1000;
constexpr int kRows = EVLIST_MAX_ROWS;

// A track of `count` events, the end marker included: notes with their
// note-offs, a controller and a pitch bend between them, 60 ticks apart.
void fill_track(int trk, std::uint32_t count) {
  std::vector<EVENT>& events = patinfo[trk].events;
  events.clear();
  events.reserve(count);
  for (std::uint32_t i = 0; i + 1 < count; ++i) {
    const ticks_t t = i * 60;
    const auto note = static_cast<std::uint8_t>(40 + (i / 4) % 48);
    switch (i % 4) {
      case 0: events.push_back(make_event(0x90, t, note, 100)); break;
      case 1: events.push_back(make_event(0xB0, t, 7, static_cast<std::uint8_t>(i % 128))); break;
      case 2: events.push_back(make_event(0x90, t, note, 0)); break;
      default: events.push_back(make_event(0xE0, t, 0, 64)); break;
    }
  }
  events.push_back(make_event(DATA_END, count * 60));
}

struct Program {
  win::HWND frame;
  win::HWND list;
};

Program& program() {
  static Program p = [] {
    win::testing::init_for_tests();
    StartOptions options;
    options.backend = std::make_unique<portdrv::VirtualBackend>();
    Program started;
    started.frame = start_orvanta(std::move(options));
    win::testing::pump();
    fill_track(0, kBigTrack);
    fill_track(1, kSmallTrack);
    song_changed = false;
    started.list = new_editor_window(KIND_EVENT_LIST);
    win::move_window(started.list, 0, 0, 1000, (kRows + 4) * line_height);
    win::testing::pump();
    return started;
  }();
  return p;
}

// The list on track `trk` from the middle of the track on.
const EVLISTWIN* show_middle(int trk) {
  const Program& p = program();
  const PATINFO& track = patinfo[trk];
  curtime = track.events[track.num_events() / 2].time;
  set_play_indices();
  win::send_message(p.list, win::WM_COMMAND, CMD_FOLLOW_TRACK, trk);
  win::testing::pump();
  const EVLISTWIN* w = event_list_lines(p.list);
  return w && w->rows == kRows ? w : nullptr;
}

void repaint(benchmark::State& state, int trk) {
  if (!show_middle(trk)) {
    state.SkipWithError("the list does not show 50 lines");
    return;
  }
  const win::HWND list = program().list;
  for (auto _ : state) {
    win::invalidate_rect(list, nullptr, true);
    win::update_window(list);
  }
}

void BM_RepaintSmallTrack(benchmark::State& state) { repaint(state, 1); }
void BM_RepaintBigTrack(benchmark::State& state) { repaint(state, 0); }
BENCHMARK(BM_RepaintSmallTrack)->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);
BENCHMARK(BM_RepaintBigTrack)->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);

// One Down key as the window gets it, and whatever it left to paint.
void down(win::HWND list) {
  win::send_message(list, win::WM_KEYDOWN, win::VK_DOWN);
  win::update_window(list);
}

// Down with the selection on the last line: every step scrolls.
void BM_DownAtTheLastLine(benchmark::State& state) {
  const EVLISTWIN* w = show_middle(0);
  if (!w) {
    state.SkipWithError("the list does not show 50 lines");
    return;
  }
  const win::HWND list = program().list;
  const std::uint32_t last = patinfo[0].num_events() - 2 * kRows;
  for (int i = 0; i < kRows; ++i) down(list);
  for (auto _ : state) {
    if (w->row_event[kRows - 1] > last) {
      state.PauseTiming();
      show_middle(0);
      for (int i = 0; i < kRows; ++i) down(list);
      state.ResumeTiming();
    }
    down(list);
  }
}
BENCHMARK(BM_DownAtTheLastLine)->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);

// Down inside the window: the marker moves a line.
void BM_DownInsideTheWindow(benchmark::State& state) {
  const EVLISTWIN* w = show_middle(0);
  if (!w) {
    state.SkipWithError("the list does not show 50 lines");
    return;
  }
  const win::HWND list = program().list;
  for (auto _ : state) {
    if (w->sel_row == kRows - 1) {
      state.PauseTiming();
      show_middle(0);
      state.ResumeTiming();
    }
    down(list);
  }
}
BENCHMARK(BM_DownInsideTheWindow)->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  orv::bench::FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double small = reporter.seconds("BM_RepaintSmallTrack"), big = reporter.seconds("BM_RepaintBigTrack");
  const double scroll = reporter.seconds("BM_DownAtTheLastLine"), marker = reporter.seconds("BM_DownInsideTheWindow");
  if (small > 0 && big > 0)
    std::printf("\nevent list repaint, 50 lines: 128,000 events %.1f us / 1,000 events %.1f us = %.2fx "
                "(target: at most 1.5x)\n",
                big * 1e6, small * 1e6, big / small);
  if (big > 0 && scroll > 0)
    std::printf("Down at the last line %.1f us / full repaint %.1f us = %.2fx (target: at most 0.5x)\n", scroll * 1e6,
                big * 1e6, scroll / big);
  if (scroll > 0 && marker > 0)
    std::printf("paint per selection step: %.3f ms scrolling, %.3f ms inside the window (frame: 16 ms)\n",
                scroll * 1e3, marker * 1e3);
  benchmark::Shutdown();
  return 0;
}

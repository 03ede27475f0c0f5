// The continuous-data editors in the running program (Qt's offscreen
// platform, the virtual backend), three measures shown in a window of
// 960 x 360.
//
// Redraw: for each of the four editors the whole view painted again (erased
// first) on a track of 128,000 events of its kind (notes and their
// note-offs for velocity), 128 in each of its 999 measures, against the
// same redraw on a track of 1,000 events that holds the same events in the
// measures shown and the rest spread over the song. A paint finds the first
// event of the view by binary search and visits only the view's events, so
// the two take about as long; the target is at most 1.5x.
//
// Pencil: a stroke across the whole view of the big controller track in
// 200 mouse moves; for each move, the time from the move's message until
// every column it set is drawn. The worst of the 200 against the 16 ms
// frame budget; the goal is at most half of it.
//
// Region tools: each of the seven tools of the controller editor over the
// whole big controller track (no region marked), its undo snapshot
// included, against one memcpy of the track's 128,000 events in the same
// run; the target is at most 3x. (Smooth runs on a third of the track, with
// a region over the whole song, against a memcpy of that.) The
// undo snapshot alone (the track written to the undo file, kept on a memory
// file system as the runtime directory is) is timed too: it is most of
// each tool's time.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/fastest.h"
#include "edit/curves.h"
#include "edit/region.h"
#include "edit/undo.h"
#include "editors/curvedit.h"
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
constexpr std::uint32_t kPerMeasure = 128;
constexpr std::uint32_t kShownMeasure = 500;  // the view: measures 500..502
constexpr int kMoves = 200;
constexpr double kFrameMs = 16.0;

// Where the undo file goes: a memory file system, as the user's runtime
// directory is on a desktop, where the program keeps it.
std::filesystem::path undo_tmpfs() {
  const std::filesystem::path shm = "/dev/shm";
  return std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
}

// The run's own directory for the undo file, removed at the end.
std::string undo_dir;

win::HWND frame() {
  static const win::HWND f = [] {
    const win::HWND started = test::start_program("", 1000, 700);
    undo_dir = (undo_tmpfs() / "orvanta-curvedit-bench-XXXXXX").string();
    if (!::mkdtemp(undo_dir.data())) std::abort();
    set_undo_directory(undo_dir + "/orvanta");
    return started;
  }();
  return f;
}

const CurveTarget kTargets[] = {
    {0, CurveKind::Velocity, 0, 1},
    {0, CurveKind::Controller, 0, 1},
    {0, CurveKind::AfterTouch, 0, 1},
    {0, CurveKind::PitchBend, 0, 1},
};
constexpr int kOpen[] = {1112, 1115, 1113, 1114};  // the Window menu's commands
constexpr const char* kNames[] = {"velocity", "controller", "after touch", "pitch bend"};

// The curve's events of measure `m`: kPerMeasure values rising and falling
// (notes come as a note-on and its note-off, kPerMeasure events in all).
void add_measure(std::vector<EVENT>& events, const CurveTarget& t, std::uint32_t m) {
  const ticks_t start = bar_start(m);
  const ticks_t step = 1920 / kPerMeasure;
  for (std::uint32_t i = 0; i < kPerMeasure; ++i) {
    const int wave = static_cast<int>((i * 7 + m) % 120);
    if (t.kind == CurveKind::Velocity) {
      if (i % 2 == 1) continue;
      events.push_back(make_event(0x90, start + i * step, static_cast<std::uint8_t>(40 + i % 40),
                                  static_cast<std::uint8_t>(wave + 1)));
      events.push_back(make_event(0x90, start + (i + 1) * step, static_cast<std::uint8_t>(40 + i % 40), 0));
      continue;
    }
    const int value = t.kind == CurveKind::PitchBend ? wave * 130 - 7800 : wave;
    events.push_back(curve_event(t, start + i * step, value));
  }
}

// A track of about `count` events of the curve: every measure (big) or
// only the shown ones and an event now and then (small).
void fill_track(const CurveTarget& t, std::uint32_t count) {
  std::vector<EVENT> events;
  const bool everywhere = count == kBigEvents;
  for (std::uint32_t m = 1; m <= 999; ++m)
    if (everywhere || (m >= kShownMeasure && m < kShownMeasure + 3)) add_measure(events, t, m);
  for (std::uint32_t m = 1; !everywhere && events.size() + 3 < count; m += 1)
    if (m < kShownMeasure || m >= kShownMeasure + 3)
      events.push_back(t.kind == CurveKind::Velocity ? make_event(0x90, bar_start(m), 60, 0)
                                                     : curve_event(t, bar_start(m), 0));
  events.push_back(make_event(DATA_END, 0));
  patinfo[0].events = events;
  sort_track(0);
}

win::HWND editor_on(int kind) {
  // What a song reset posted (the driver's locate to 0) goes first.
  win::testing::pump();
  select_only_track(0);
  curtime = bar_start(kShownMeasure);
  single_track_index_set = false;
  set_play_indices();
  win::send_message(frame(), win::WM_COMMAND, static_cast<win::WPARAM>(kOpen[kind]));
  win::testing::pump();
  const win::HWND e = win::handle_from<win::HWND>(win::send_message(hwnd_mdi_client, win::WM_MDIGETACTIVE));
  win::move_window(e, 0, 0, 960, 360);
  win::testing::pump();
  return e;
}

void close(win::HWND editor) {
  win::send_message(hwnd_mdi_client, win::WM_MDIDESTROY, editor.id);
  win::testing::pump();
  song_changed = false;
}

void BM_Redraw(benchmark::State& state) {
  frame();
  const int kind = static_cast<int>(state.range(0));
  song_reset();
  fill_track(kTargets[kind], static_cast<std::uint32_t>(state.range(1)));
  const win::HWND e = editor_on(kind);
  state.counters["events"] = patinfo[0].num_events();
  for (auto _ : state) {
    win::invalidate_rect(e, nullptr, true);
    win::update_window(e);
  }
  close(e);
}
BENCHMARK(BM_Redraw)
    ->ArgsProduct({{0, 1, 2, 3}, {kSmallEvents, kBigEvents}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(orv::bench::kRepetitions);

double best_worst_move_ms = 0;

void BM_PencilStroke(benchmark::State& state) {
  frame();
  song_reset();
  fill_track(kTargets[1], kBigEvents);
  const std::vector<EVENT> track = patinfo[0].events;
  const win::HWND e = editor_on(1);
  CurveEditorView v;
  curve_editor_view(e, v);
  const int top = v.graph.top + 10, bottom = v.graph.bottom - 10;
  for (auto _ : state) {
    state.PauseTiming();
    patinfo[0].events = track;
    win::invalidate_rect(e, nullptr, true);
    win::testing::pump();
    state.ResumeTiming();
    win::testing::mouse(e, win::WM_LBUTTONDOWN, v.graph.left, top, win::MK_LBUTTON);
    double worst = 0;
    for (int i = 1; i <= kMoves; ++i) {
      const int x = v.graph.left + i * (v.graph.right - v.graph.left - 1) / kMoves;
      const int y = i % 2 ? top : bottom;
      const auto start = Clock::now();
      win::testing::mouse(e, win::WM_MOUSEMOVE, x, y, win::MK_LBUTTON);
      worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    win::testing::mouse(e, win::WM_LBUTTONUP, v.graph.right - 1, top, 0);
    state.counters["worst_ms"] = worst;
    if (best_worst_move_ms == 0 || worst < best_worst_move_ms) best_worst_move_ms = worst;
  }
  close(e);
}
BENCHMARK(BM_PencilStroke)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(orv::bench::kRepetitions);

// The big controller track, made once; each run starts from a copy.
const std::vector<EVENT>& big_controller_track() {
  static const std::vector<EVENT> track = [] {
    frame();
    song_reset();
    fill_track(kTargets[1], kBigEvents);
    return patinfo[0].events;
  }();
  return track;
}

// Smooth writes about two events for each it smooths on a curve as dense as
// this one, so over the whole big track it is refused ("Too many events.").
// It runs over the whole of the track's first third instead, on its own.
const std::vector<EVENT>& smooth_track() {
  static const std::vector<EVENT> track = [] {
    const std::vector<EVENT>& big = big_controller_track();
    std::vector<EVENT> third(big.begin(), big.begin() + static_cast<std::ptrdiff_t>(big.size() / 3));
    third.push_back(big.back());
    return third;
  }();
  return track;
}

constexpr int kSmooth = 5;

void BM_Memcpy(benchmark::State& state) {
  const std::vector<EVENT>& track = state.range(0) == kSmooth ? smooth_track() : big_controller_track();
  std::vector<EVENT> copy(track.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), track.data(), track.size() * sizeof(EVENT));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(kSmooth)->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);

constexpr const char* kTools[] = {"Invert", "Shift", "Scale", "Limit", "Thin", "Smooth", "Delete", "undo snapshot"};

bool run_tool(int tool) {
  const CurveTarget& t = kTargets[1];
  switch (tool) {
    case 0: return curve_invert(t) != 0;
    case 1: return curve_shift({t, 5}) != 0;
    case 2: return curve_scale({t, 80}) != 0;
    case 3: return curve_limit({t, 20, 100}) != 0;
    case 4: return curve_thin(t) != 0;
    case kSmooth: return curve_smooth(t) == SmoothResult::Smoothed;
    case 6: return curve_delete(t) != 0;
    default: return save_undo_for_track("Bench", 0) != 0;
  }
}

void BM_RegionTool(benchmark::State& state) {
  const int tool = static_cast<int>(state.range(0));
  const std::vector<EVENT>& track = tool == kSmooth ? smooth_track() : big_controller_track();
  clear_regions();
  if (tool == kSmooth) add_region(0, SONG_END);
  for (auto _ : state) {
    state.PauseTiming();
    patinfo[0].events = track;
    state.ResumeTiming();
    if (!run_tool(tool)) state.SkipWithError("the tool refused");
  }
  clear_regions();
  song_changed = false;
}
BENCHMARK(BM_RegionTool)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  orv::bench::FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (int kind = 0; kind < 4; ++kind) {
    const std::string args = std::to_string(kind) + "/";
    const double small = reporter.seconds("BM_Redraw/" + args + std::to_string(kSmallEvents));
    const double big = reporter.seconds("BM_Redraw/" + args + std::to_string(kBigEvents));
    if (small > 0 && big > 0)
      std::printf("%s editor redraw, 3 measures: 128,000 events %.1f us / 1,000 events %.1f us = %.2fx (target: at most 1.5x)\n",
                  kNames[kind], big * 1e6, small * 1e6, big / small);
  }
  if (best_worst_move_ms > 0)
    std::printf("controller pencil, 128,000 events: worst of %d moves %.3f ms = %.3f of the %.0f ms frame (goal: at most 0.5)\n",
                kMoves, best_worst_move_ms, best_worst_move_ms / kFrameMs, kFrameMs);
  const double copy = reporter.seconds("BM_Memcpy/0");
  const double undo = reporter.seconds("BM_RegionTool/7");
  if (copy > 0) {
    std::printf("memcpy of the 128,000-event track: %.1f us", copy * 1e6);
    if (undo > 0) std::printf("; its undo snapshot alone %.1f us = %.1fx", undo * 1e6, undo / copy);
    std::printf("\n");
    for (int tool = 0; tool < 7; ++tool) {
      const double s = reporter.seconds("BM_RegionTool/" + std::to_string(tool));
      if (s > 0 && tool != kSmooth)
        std::printf("  %-7s %8.1f us = %5.1fx memcpy (target: at most 3x)\n", kTools[tool], s * 1e6, s / copy);
    }
  }
  const double smooth_copy = reporter.seconds("BM_Memcpy/" + std::to_string(kSmooth));
  const double smooth = reporter.seconds("BM_RegionTool/" + std::to_string(kSmooth));
  if (smooth_copy > 0 && smooth > 0)
    std::printf("  Smooth over the first third (%zu events): %.1f us = %.1fx its memcpy of %.1f us, snapshot included\n",
                smooth_track().size(), smooth * 1e6, smooth / smooth_copy, smooth_copy * 1e6);
  discard_undo();
  if (!undo_dir.empty()) std::filesystem::remove_all(undo_dir);
  benchmark::Shutdown();
  return 0;
}

// The track sheet and the transport bar in the running program (Qt's
// offscreen platform, the virtual backend).
//
// Repaint: a full repaint of the track sheet showing all 64 rows, for a
// song of 64 named tracks with instruments and 100,000 events each,
// against the same repaint of the empty song. The sheet reads each track's
// event count and never walks its events, so the two take about as long;
// the target is at most 1.5x.
//
// Song editor redraw: a full redraw of the song editor's grid (which
// measures each row starts a note in, found again, and every cell drawn)
// with 64 rows and 37 measures shown, for a song of 64 tracks of 1,000
// measures viewed from measure 950, against the same redraw of a song of
// 10 measures viewed from measure 1, in the same window. Only the cells
// shown are found, each by a binary search on its track's times, so the
// song's length hardly counts; the target is at most 1.5x.
//
// Position notifications: the densest song of the song corpus
// (fuzz/corpus/song and the demo) plays on the virtual clock with the
// song editor, the tempo map and an editor of each kind open. For every
// 10 ms step of the clock that brought one position notification, the
// time from taking it off the queue until the queue and every paint it
// caused are done: the transport's read-outs, the windows that follow the
// position, and the feed between them. Worst case and 99th percentile; the
// target is at most 8 ms (half a 60 Hz frame), so drawing leaves room for
// the feed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/fastest.h"
#include "engine/port.h"
#include "engine/transport.h"
#include "files/filehost.h"
#include "files/loadfile.h"
#include "platform/portdrv/driver.h"
#include "platform/portdrv/virtual/virtual.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/orvanta.h"
#include "shell/registry.h"
#include "song/timebase.h"
#include "views/songedit_rules.h"
#include "views/trksheet.h"
#include "views/trksheet_rules.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kEvents = 100000;

struct Program {
  win::HWND frame;
  portdrv::VirtualBackend* backend = nullptr;
};

Program& program() {
  static Program p = [] {
    win::testing::init_for_tests();
    StartOptions options;
    auto backend = std::make_unique<portdrv::VirtualBackend>();
    Program started;
    started.backend = backend.get();
    options.backend = std::move(backend);
    started.frame = start_orvanta(std::move(options));
    win::testing::pump();
    return started;
  }();
  return p;
}

void empty_song() {
  song_reset();
  song_changed = false;
}

void big_song() {
  song_reset();
  for (int k = 0; k < MAXTRACKS; ++k) {
    std::vector<EVENT>& events = patinfo[k].events;
    events.clear();
    events.reserve(kEvents);
    for (std::uint32_t i = 0; i + 1 < kEvents; ++i)
      events.push_back(make_event(0x90, i * 60, static_cast<std::uint8_t>(40 + i % 48), i % 2 ? 0 : 100));
    events.push_back(make_event(DATA_END, kEvents * 60));
    std::snprintf(trkinfo[k].name, sizeof trkinfo[k].name, "Track number %d", k + 1);
    std::snprintf(trkinfo[k].instrument, sizeof trkinfo[k].instrument, "Grand Piano %d", k + 1);
    trkinfo[k].chan = static_cast<std::uint16_t>(k % 16 + 1);
    trkinfo[k].patch = static_cast<std::uint16_t>(k + 1);
    trkinfo[k].selected = k % 3 == 0;
  }
  song_changed = false;
}

// The sheet tall enough for every track.
bool show_all_rows() {
  const win::HWND sheet_window = hwnd_trksheet;
  win::show_window(sheet_window, win::SW_RESTORE);
  const int lh = trksheet_line_height();
  for (int extra = 0; extra < 200 && sheet.visible_rows < MAXTRACKS; extra += 10) {
    win::move_window(sheet_window, 0, 0, 900, (MAXTRACKS + 2) * lh + extra);
    win::testing::pump();
  }
  return sheet.visible_rows == MAXTRACKS;
}

void repaint(benchmark::State& state, void (*song)()) {
  program();
  song();
  if (!show_all_rows()) {
    state.SkipWithError("the sheet does not show 64 rows");
    return;
  }
  for (auto _ : state) {
    win::invalidate_rect(hwnd_trksheet, nullptr, true);
    win::update_window(hwnd_trksheet);
  }
}

void BM_RepaintEmptySong(benchmark::State& state) { repaint(state, empty_song); }
void BM_RepaintBigSong(benchmark::State& state) { repaint(state, big_song); }
BENCHMARK(BM_RepaintEmptySong)->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);
BENCHMARK(BM_RepaintBigSong)->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);

// ---- song editor redraw ------------------------------------------------------------------

// 64 tracks of `measures` measures: a quarter-note on each beat of two
// measures out of three, so that rows hold used and empty cells.
void song_of_measures(int measures) {
  song_reset();
  const ticks_t beat = seqinfo.resolution;
  for (int k = 0; k < MAXTRACKS; ++k) {
    std::vector<EVENT>& events = patinfo[k].events;
    events.clear();
    for (int m = 1; m <= measures; ++m) {
      if ((m + k) % 3 == 0) continue;
      const ticks_t start = bar_start(static_cast<std::uint32_t>(m));
      for (ticks_t b = 0; b < 4; ++b) {
        const auto note = static_cast<std::uint8_t>(48 + (m + k) % 24);
        events.push_back(make_event(0x90, start + b * beat, note, 100));
        events.push_back(make_event(0x90, start + b * beat + beat / 2, note, 0));
      }
    }
    events.push_back(make_event(DATA_END, bar_start(static_cast<std::uint32_t>(measures + 1))));
  }
  song_changed = false;
}

// The song editor large enough for 64 rows and 37 measures.
bool show_whole_grid() {
  win::show_window(hwnd_songedit, win::SW_RESTORE);
  for (int extra = 0; extra < 400 && (song_editor.rows < MAXTRACKS || song_editor.measures < SONG_COLUMNS);
       extra += 20) {
    win::move_window(hwnd_songedit, 0, 0, 800 + extra, 1100 + extra);
    win::testing::pump();
  }
  return song_editor.rows == MAXTRACKS && song_editor.measures == SONG_COLUMNS;
}

void song_editor_redraw(benchmark::State& state, int measures, int first_measure) {
  program();
  song_of_measures(measures);
  if (!show_whole_grid()) {
    state.SkipWithError("the song editor does not show 64 rows of 37 measures");
    return;
  }
  curtime = bar_start(static_cast<std::uint32_t>(first_measure));
  win::send_message(hwnd_songedit, win::WM_COMMAND, CMD_REDRAW, win::make_lparam(0, 1));
  win::update_window(hwnd_songedit);
  if (song_editor.first_measure != first_measure) {
    state.SkipWithError("the song editor does not show the measure asked for");
    return;
  }
  for (auto _ : state) {
    win::send_message(hwnd_songedit, win::WM_COMMAND, CMD_REDRAW, 0);
    win::invalidate_rect(hwnd_songedit, nullptr, true);  // every cell drawn again
    win::update_window(hwnd_songedit);
  }
}

void BM_SongEditorRedraw10Measures(benchmark::State& state) { song_editor_redraw(state, 10, 1); }
void BM_SongEditorRedraw1000Measures(benchmark::State& state) { song_editor_redraw(state, 1000, 950); }
BENCHMARK(BM_SongEditorRedraw10Measures)->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);
BENCHMARK(BM_SongEditorRedraw1000Measures)->Unit(benchmark::kMicrosecond)->Repetitions(orv::bench::kRepetitions);

// ---- position notifications -------------------------------------------------------------

// Events per tick of the song's length.
double density() {
  std::uint64_t events = 0;
  ticks_t length = 1;
  for (const PATINFO& p : patinfo) {
    events += p.num_events() - 1;
    length = std::max(length, ticks_t{p.last().time});
  }
  return static_cast<double>(events) / length;
}

std::string densest_song() {
  std::vector<std::string> songs{std::string(ORV_SOURCE_DIR) + "/resources/demo/DEMO.SNG"};
  for (const auto& entry : std::filesystem::directory_iterator(std::string(ORV_SOURCE_DIR) + "/fuzz/corpus/song"))
    songs.push_back(entry.path().string());
  std::sort(songs.begin(), songs.end());
  std::string best;
  double most = -1;
  for (const std::string& path : songs) {
    if (!load_song_file(path)) continue;
    if (const double d = density(); d > most) {
      most = d;
      best = path;
    }
  }
  return best;
}

struct Figures {
  double worst_ms = 0, p99_ms = 0;
  std::size_t count = 0;
  std::string song;
};
Figures best_figures;

void BM_PositionNotifications(benchmark::State& state) {
  Program& p = program();
  const std::string song = densest_song();
  if (song.empty() || !load_song_file(song)) {
    state.SkipWithError("no song of the corpus loads");
    return;
  }
  file_host().song_replaced();
  for (const win::HWND h : {hwnd_songedit, hwnd_tempo}) win::show_window(h, win::SW_RESTORE);
  for (int kind = KIND_PITCH_BEND; kind <= KIND_NOTE_EDITOR; ++kind) new_editor_window(kind);
  tile_windows();
  win::testing::pump();

  for (auto _ : state) {
    std::vector<double> ms;
    transport_key(TransportKey::Rewind);
    win::testing::pump();
    transport_key(TransportKey::Play);
    win::testing::pump();
    for (int step = 0; step < 6000 && is_running(); ++step) {
      p.backend->advance(portdrv::Nanos::from_ms(10));
      int positions = 0;
      const auto start = Clock::now();
      win::MSG msg;
      while (win::peek_message(msg, true)) {
        positions += msg.message == portdrv::NOTIFY_POSITION;
        win::process_message(msg);
      }
      if (positions == 1) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (step % 100 == 0) p.backend->clear_sent();
    }
    transport_key(TransportKey::Stop);
    win::testing::pump();
    if (ms.empty()) {
      state.SkipWithError("no position notification came");
      return;
    }
    std::sort(ms.begin(), ms.end());
    const Figures f{ms.back(), ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.size(), song};
    if (best_figures.count == 0 || f.worst_ms < best_figures.worst_ms) best_figures = f;
    state.counters["worst_ms"] = f.worst_ms;
    state.counters["p99_ms"] = f.p99_ms;
  }
}
BENCHMARK(BM_PositionNotifications)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(orv::bench::kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  orv::bench::FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double empty = reporter.seconds("BM_RepaintEmptySong"), big = reporter.seconds("BM_RepaintBigSong");
  if (empty > 0 && big > 0)
    std::printf("\ntrack sheet repaint, 64 rows: big song %.1f us / empty song %.1f us = %.2fx (target: at most 1.5x)\n",
                big * 1e6, empty * 1e6, big / empty);
  const double short_song = reporter.seconds("BM_SongEditorRedraw10Measures");
  const double long_song = reporter.seconds("BM_SongEditorRedraw1000Measures");
  if (short_song > 0 && long_song > 0)
    std::printf("song editor redraw, 64 x 37 cells: 1,000 measures at 950 %.1f us / 10 measures %.1f us = %.2fx "
                "(target: at most 1.5x)\n",
                long_song * 1e6, short_song * 1e6, long_song / short_song);
  if (best_figures.count > 0)
    std::printf("position notifications of %s: %zu, worst %.2f ms, 99th percentile %.2f ms (target: at most 8 ms)\n",
                std::filesystem::path(best_figures.song).filename().c_str(), best_figures.count,
                best_figures.worst_ms, best_figures.p99_ms);
  benchmark::Shutdown();
  return 0;
}

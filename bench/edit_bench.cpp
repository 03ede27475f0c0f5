// The Edit menu's commands on a full song: 64 tracks of 100,000 events
// (overlapping notes and controllers, about 51 MB), every track selected,
// one region over the middle half of the song.
//
// Cut, paste (merge and insert of the cut middle half, back at the start of
// the hole it left) and undo are each set against a memcpy of the bytes
// they produce: the song's events for cut and undo, the pasted tracks'
// events for paste. (A track holds at most 128,000 events, so the half is
// pasted into the cut tracks rather than into whole ones.) save_undo is set
// against a plain write of the same number of bytes into a file in the same
// directory. The ratios are printed last, from the fastest repetition of
// each; the targets are 3x for the commands and 2x for save_undo, and 20x
// for the song editor's Insert of a measure at bar 2 against a memmove of
// the song's events.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/fastest.h"
#include "edit/cutpaste.h"
#include "edit/measures.h"
#include "edit/region.h"
#include "edit/scope.h"
#include "edit/undo.h"
#include "song/host.h"
#include "song/seq.h"

namespace {

using namespace orv;

constexpr std::size_t kEvents = 100000;

class Quiet : public Reporter {
 public:
  int show(const Report&) override { return IDOK; }
};

struct Song {
  std::vector<std::vector<EVENT>> tracks;
  ticks_t length = 0;
  std::size_t event_bytes = 0;
  std::string dir;
};

Song& song() {
  static Song s;
  return s;
}

// Notes of 60 to 420 ticks (so that they overlap the ones after them) and a
// controller now and then, in time order, with the end marker.
std::vector<EVENT> make_track(unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<EVENT> events;
  events.reserve(kEvents + 2);
  ticks_t time = 0;
  while (events.size() + 1 < kEvents) {
    time += 40 + static_cast<ticks_t>(rng() % 80);
    const auto note = static_cast<std::uint8_t>(36 + rng() % 48);
    events.push_back(make_event(0x90, time, note, 100));
    events.push_back(make_event(0x90, time + 60 + static_cast<ticks_t>(rng() % 360), note, 0));
    if (rng() % 4 == 0) events.push_back(make_event(0xB0, time + 10, 7, static_cast<std::uint8_t>(rng() % 128)));
  }
  std::stable_sort(events.begin(), events.end(), [](const EVENT& a, const EVENT& b) { return a.time < b.time; });
  events.resize(kEvents - 1);
  events.push_back(make_event(DATA_END, events.back().time + 1920));
  return events;
}

void restore(const std::vector<std::vector<EVENT>>& tracks) {
  for (int k = 0; k < MAXTRACKS; ++k) patinfo[k].events = tracks[k];
}
void restore_song() { restore(song().tracks); }

void mark_middle_half() {
  clear_regions();
  add_region(song().length / 4, song().length * 3 / 4);
}

void build_song() {
  static Quiet quiet;
  install_reporter(&quiet);
  install_edit_scope(&marked_scope());
  build_seqdefault();
  song_reset();
  Song& s = song();
  for (int k = 0; k < MAXTRACKS; ++k) {
    s.tracks.push_back(make_track(static_cast<unsigned>(k + 1)));
    s.length = std::max<ticks_t>(s.length, s.tracks.back().back().time);
    s.event_bytes += s.tracks.back().size() * sizeof(EVENT);
    trkinfo[k].selected = 1;
  }
  std::string dir = (std::filesystem::temp_directory_path() / "orvanta-edit-bench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) std::abort();
  s.dir = dir;
  set_undo_directory(dir + "/orvanta");
  restore_song();
}

std::size_t song_event_bytes() {
  std::size_t n = 0;
  for (const PATINFO& p : patinfo) n += p.num_events() * sizeof(EVENT);
  return n;
}

void BM_Cut(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    restore_song();
    mark_middle_half();
    state.ResumeTiming();
    if (!remove_marked(Hole::Leave, Clip::Copy)) state.SkipWithError("cut failed");
  }
}

// The tracks after cutting the middle half, which the clipboard holds.
const std::vector<std::vector<EVENT>>& cut_song() {
  static const std::vector<std::vector<EVENT>> tracks = [] {
    restore_song();
    mark_middle_half();
    remove_marked(Hole::Leave, Clip::Copy);
    clear_regions();
    std::vector<std::vector<EVENT>> cut;
    for (const PATINFO& p : patinfo) cut.push_back(p.events);
    return cut;
  }();
  return tracks;
}

void paste(benchmark::State& state, PasteMode mode) {
  const auto& cut = cut_song();
  for (auto _ : state) {
    state.PauseTiming();
    restore(cut);
    state.ResumeTiming();
    if (!paste_clipboard(song().length / 4, mode, 1)) state.SkipWithError("paste failed");
  }
}
void BM_PasteMerge(benchmark::State& state) { paste(state, PasteMode::Merge); }
void BM_PasteInsert(benchmark::State& state) { paste(state, PasteMode::Insert); }

void BM_SaveUndo(benchmark::State& state) {
  restore_song();
  for (auto _ : state)
    if (!save_undo("Cut")) state.SkipWithError("save_undo failed");
}

void BM_Undo(benchmark::State& state) {
  restore_song();
  for (auto _ : state) {
    state.PauseTiming();
    if (!save_undo("Cut")) state.SkipWithError("save_undo failed");
    state.ResumeTiming();
    if (!undo_last()) state.SkipWithError("undo failed");
  }
}

// The song editor's Insert at bar 2 (measure 2 marked alone first), undo
// state included, and the move it makes alone: every event from bar 2 on
// a bar later, the note-offs of the notes that began before staying where
// they are, in Sort track's order. Both are set against a memmove of the
// song's events by one event, as opening a gap in place would move them.
void BM_InsertMeasures(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    restore_song();
    state.ResumeTiming();
    if (!insert_measures({2, 1})) state.SkipWithError("insert failed");
  }
}

void BM_ShiftEvents(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    restore_song();
    state.ResumeTiming();
    if (!shift_events(1920, 1920)) state.SkipWithError("shift failed");
  }
}

void BM_Memmove(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  std::vector<char> buffer(bytes + sizeof(EVENT), 'x');
  for (auto _ : state) {
    std::memmove(buffer.data() + sizeof(EVENT), buffer.data(), bytes);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}

std::size_t undo_file_bytes() { return std::filesystem::file_size(undo_file_path()); }

void BM_Memcpy(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  std::vector<char> from(bytes, 'x'), to(bytes, 'y');
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

void BM_PlainWrite(benchmark::State& state) {
  const std::vector<char> bytes(static_cast<std::size_t>(state.range(0)), 'x');
  const std::string path = song().dir + "/orvanta/plain";
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      state.SkipWithError("write failed");
    ::close(fd);
  }
  std::filesystem::remove(path);
}

void whole_song_runs(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(orv::bench::kRepetitions);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  build_song();
  const auto song_bytes = static_cast<std::int64_t>(song().event_bytes);
  // The pasted tracks hold the song once more.
  restore(cut_song());
  paste_clipboard(song().length / 4, PasteMode::Merge, 1);
  const auto pasted_bytes = static_cast<std::int64_t>(song_event_bytes());
  restore_song();
  save_undo("Cut");
  const auto undo_bytes = static_cast<std::int64_t>(undo_file_bytes());

  benchmark::RegisterBenchmark("BM_Cut", BM_Cut)->Apply(whole_song_runs);
  benchmark::RegisterBenchmark("BM_PasteMerge", BM_PasteMerge)->Apply(whole_song_runs);
  benchmark::RegisterBenchmark("BM_PasteInsert", BM_PasteInsert)->Apply(whole_song_runs);
  benchmark::RegisterBenchmark("BM_Undo", BM_Undo)->Apply(whole_song_runs);
  benchmark::RegisterBenchmark("BM_SaveUndo", BM_SaveUndo)->Apply(whole_song_runs);
  for (const std::int64_t bytes : {song_bytes, pasted_bytes, undo_bytes})
    benchmark::RegisterBenchmark("BM_Memcpy", BM_Memcpy)->Arg(bytes)->Apply(whole_song_runs);
  benchmark::RegisterBenchmark("BM_PlainWrite", BM_PlainWrite)->Arg(undo_bytes)->Apply(whole_song_runs);
  benchmark::RegisterBenchmark("BM_InsertMeasures", BM_InsertMeasures)->Apply(whole_song_runs);
  benchmark::RegisterBenchmark("BM_ShiftEvents", BM_ShiftEvents)->Apply(whole_song_runs);
  benchmark::RegisterBenchmark("BM_Memmove", BM_Memmove)->Arg(song_bytes)->Apply(whole_song_runs);

  orv::bench::FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto memcpy_of = [&](std::int64_t bytes) { return "BM_Memcpy/" + std::to_string(bytes); };
  const auto ratio = [&](const std::string& a, const std::string& b, double target) {
    const double x = reporter.seconds(a), y = reporter.seconds(b);
    if (x > 0 && y > 0) std::printf("%-15s / %-22s = %.2fx (target %.0fx)\n", a.c_str(), b.c_str(), x / y, target);
  };
  std::printf("\n64 tracks x %zu events, %lld bytes of events, the middle half marked\n", kEvents,
              static_cast<long long>(song_bytes));
  ratio("BM_Cut", memcpy_of(song_bytes), 3);
  ratio("BM_PasteMerge", memcpy_of(pasted_bytes), 3);
  ratio("BM_PasteInsert", memcpy_of(pasted_bytes), 3);
  ratio("BM_Undo", memcpy_of(undo_bytes), 3);
  ratio("BM_SaveUndo", "BM_PlainWrite/" + std::to_string(undo_bytes), 2);
  ratio("BM_InsertMeasures", "BM_Memmove/" + std::to_string(song_bytes), 20);
  ratio("BM_ShiftEvents", "BM_Memmove/" + std::to_string(song_bytes), 20);
  discard_undo();
  clear_clipboard();
  std::filesystem::remove_all(song().dir);
  benchmark::Shutdown();
  return 0;
}

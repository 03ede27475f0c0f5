// orv-dialog-screens OUT_DIR: pictures of the dialogs as their procedures
// fill them on a small song, one PNG per template, for the documentation.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "edit/filter.h"
#include "edit/region.h"
#include "platform/window/window.h"
#include "shell/conductdlg.h"
#include "shell/editdlg.h"
#include "files/loadfile.h"
#include "files/recovery.h"
#include "shell/autosave.h"
#include "shell/eventdlg.h"
#include "shell/filterdlg.h"
#include "shell/midioptdlg.h"
#include "shell/recoverdlg.h"
#include "shell/trackdlg.h"
#include "shell/transformdlg.h"
#include "song/conduct.h"
#include "song/storage.h"
#include "song/seq.h"
#include "song/timebase.h"

namespace {

// A recovery copy of the song in memory as a program that has ended wrote
// it `age` seconds ago, named as the song `name` at `path`.
void write_left_over_copy(const std::string& name, const std::string& path, std::int64_t age) {
  using namespace orv;
  set_song_file(path, name);
  RecoverySnapshot s;
  if (!take_recovery_snapshot(s)) return;
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  s.program = {gone, 0, s.program.boot};
  s.taken -= age;
  write_recovery_copy(recovery_copy_path(s), s);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orv;
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-dialog-screens OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  win::testing::init_for_tests();
  build_seqdefault();
  song_reset();
  insert_event(0, make_event(0x92, 1440, 64, 96), 720);
  insert_event(0, make_event(0xB2, 1920, 7, 100), 0);
  meter_map_insert(9, 3, 4);
  meter_map_insert(17, 6, 8);
  std::strcpy(trkinfo[0].name, "Piano");

  bool ok = true;
  // Names for the next pictures, instead of their templates'.
  std::deque<std::string> names;
  // What to do in a dialog after its picture, before it is closed.
  std::function<void(win::HWND)> then;
  win::testing::set_modal_handler([&](win::HWND dlg, const std::string& name) {
    std::string file = name;
    if (!names.empty()) {
      file = names.front();
      names.pop_front();
    }
    const std::string path = dir + "/" + file + ".png";
    win::testing::pump();  // the spin arrows paint themselves
    if (!win::render_to_png(dlg, path)) {
      std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
      ok = false;
    }
    if (then) std::exchange(then, nullptr)(dlg);
    win::end_dialog(dlg, win::IDCANCEL);
  });
  edit_event_dialog(win::HWND{}, 0, 0);
  edit_event_dialog(win::HWND{}, 0, 1);
  meter_map_dialog(win::HWND{});
  run_midi_options_dialog(win::HWND{});
  run_export_dialog(win::HWND{});

  // The Edit menu's dialogs: two regions, the second selected and edited.
  add_region(bar_start(3), bar_start(5) - 1);
  add_region(bar_start(9), SONG_END);
  names = {"region-edit", "edit-region"};
  then = [](win::HWND dlg) {
    win::send_dlg_item_message(dlg, 387, win::LB_SETCURSEL, 0);
    win::send_message(dlg, win::WM_COMMAND, 10, 0);
  };
  region_edit_dialog(win::HWND{});
  event_filter.kind = FilterKind::Notes;
  event_filter.cond_data1 = Condition::Inside;
  event_filter.data1_low = 60;
  event_filter.data1_high = 72;
  event_filter.cond_channel = Condition::Equal;
  event_filter.chan_low = 3;
  names = {"event-filter-notes"};
  event_filter_dialog(win::HWND{});
  event_filter = EventFilter{};
  event_filter.kind = FilterKind::PitchBend;
  event_filter.cond_data1 = Condition::Greater;
  event_filter.data1_low = 0;
  event_filter.data1_high = 8191;
  event_filter.beat_on = true;
  names = {"event-filter-pitchbend"};
  event_filter_dialog(win::HWND{});
  curtime = bar_start(5);
  names = {"paste"};
  paste_dialog(win::HWND{});
  // The offer at start, over copies in a state directory of its own: two
  // whole, one damaged.
  std::string state = (std::filesystem::temp_directory_path() / "orvanta-screens-XXXXXX").string();
  if (!::mkdtemp(state.data())) return 1;
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  write_left_over_copy("BALLAD.SNG", "/home/me/songs/BALLAD.SNG", 3 * 3600);
  write_left_over_copy("", "", 600);
  write_left_over_copy("GROOVE.SNG", "/home/me/songs/GROOVE.SNG", 60);
  const auto copies = list_recovery_copies(WhichCopies::LeftOver);
  if (copies.size() == 3) std::filesystem::resize_file(copies[2].copy, 20000);
  offer_recovery(win::HWND{});
  std::filesystem::remove_all(state);
  autosave_dialog(win::HWND{});

  // The transformations as they open; Transpose also from one range to another.
  const std::pair<int, const char*> transformations[] = {{207, "quantize"},  {216, "humanize"}, {208, "slide"},
                                                         {209, "length"},    {210, "rechannel"}, {212, "transpose"},
                                                         {213, "remap"}};
  for (const auto& [command, file] : transformations) {
    names = {file};
    if (command == 212)
      then = [&](win::HWND dlg) {
        win::send_message(dlg, win::WM_COMMAND, 441, 0);
        win::set_dlg_item_text(dlg, 456, "C3");
        win::set_dlg_item_text(dlg, 450, "C4");
        win::set_dlg_item_text(dlg, 459, "C4");
        win::set_dlg_item_text(dlg, 453, "C3");
        if (!win::render_to_png(dlg, dir + "/transpose-range.png")) ok = false;
      };
    transform_command(win::HWND{}, command);
  }
  return ok ? 0 : 1;
}

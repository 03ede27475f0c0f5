// orv-views-screens OUT_DIR: pictures of the system exclusive editor over a
// message longer than its grid, the bookmark list and its edit dialog, and
// the comments window, as their procedures fill them, for the
// documentation.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "song/bookmarks.h"
#include "song/comments.h"
#include "song/seq.h"
#include "song/sysex.h"
#include "song/timebase.h"
#include "tests/shell/picture_program.h"
#include "views/bookmarkdlg.h"
#include "views/notepad.h"
#include "views/sysexedit.h"

namespace {

using namespace orv;
namespace t = win::testing;

using test::shoot;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-views-screens OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  t::init_for_tests();
  build_seqdefault();
  song_reset();

  // A dump of 300 bytes, scrolled one row down, the caret in a field.
  std::vector<std::uint8_t> dump = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00};
  for (std::size_t i = dump.size(); i < 300; ++i) dump.push_back(static_cast<std::uint8_t>((i * 37) & 0x7F));
  EVENT e = make_event(SYSEX, bar_start(2) + 240);
  e.set_sysex_ref(sysex_create(dump));

  bookmark_add("Intro", 0);
  bookmark_add("Verse 1", bar_start(9));
  bookmark_add("Chorus", bar_start(17) + 480);
  bookmark_add("Guitar solo", bar_start(41));
  bookmark_add("Coda", bar_start(1200));

  t::set_modal_handler([&](win::HWND dlg, const std::string& name) {
    if (name == "SYSEXEDIT") {
      t::scroll(win::get_dlg_item(dlg, 231), win::SB_LINEDOWN);
      win::set_focus(win::get_dlg_item(dlg, 100 + 16 + 5));
      shoot(dlg, dir + "/SYSEXEDIT.png");
      win::end_dialog(dlg, 0);
    } else if (name == "EDITBOOKMARKS") {
      t::select_item(win::get_dlg_item(dlg, 387), 2);
      shoot(dlg, dir + "/EDITBOOKMARKS.png");
      win::send_message(dlg, win::WM_COMMAND, 10);  // Edit
      win::end_dialog(dlg, 0);
    } else {
      shoot(dlg, dir + "/" + name + ".png");
      win::end_dialog(dlg, 0);
    }
  });
  edit_sysex({}, e);
  sysex_free(e.sysex_ref());
  bookmark_dialog({});

  comments_set("Take 3 is the keeper.\n\nBass: redo bars 12-16 with the P-bass.\n"
               "Strings come in softer at the second chorus.\n"
               "Send the dump on track 16 before playing: it sets the reverb.");
  open_comments_window({});
  t::pump();
  shoot(comments_window(), dir + "/COMMENTS.png");
  win::destroy_window(comments_window());
  return test::all_pictures_saved ? 0 : 1;
}

// orv-noteedit-screens SONG OUT_DIR: pictures of the note editor for the
// documentation, taken in the running program (virtual backend) and driven
// by the mouse and the keyboard as a user does: the first track of SONG with
// the notes of its second and third added (the demo's melody, bass and
// chords) over five octaves, with a marked region and a current note
// (note-editor.png),
// one and nine measures (note-editor-zoom1.png, note-editor-zoom9.png), the
// tools window (note-tools.png), and the dialogs it and Enter open
// (note-dialog.png, set-channel.png, set-velocity.png). Run it under a real
// X server (scripts/editors-screens.sh) or Qt's offscreen platform.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/registry.h"
#include "song/seq.h"
#include "song/storage.h"
#include "song/timebase.h"
#include "tests/editors/note_driver.h"
#include "tests/shell/picture_program.h"
#include "views/palette.h"

namespace {

using namespace orv;
namespace t = win::testing;

using test::shoot;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orv-noteedit-screens SONG OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[2];
  const win::HWND frame = test::start_program(argv[1], 960, 720);
  if (!frame) return 1;

  // The melody with the bass and the chords under it, on one track.
  for (const int trk : {1, 2})
    for (const EVENT& e : std::vector<EVENT>(patinfo[trk].events))
      if (e.is_note_on()) insert_event(0, e, static_cast<ticks_t>(note_duration(&e)));
  song_changed = false;

  const test::NoteDriver note = test::open_note_editor(frame, 0, 880, 370);  // five octaves
  note.show_octave(2);
  const win::HWND editor = note.window();

  // The select tool marks the second measure and makes a note current.
  note.use_tool(0);
  const int y = note.view().pitch.nh() / 2;
  note.drag(note.at(bar_start(2), y), note.at(bar_start(3) - 1, y));
  note.click(note.note_point(bar_start(2) + 480, 76));
  shoot(editor, dir + "/note-editor.png");

  note.key(win::VK_ADD);
  shoot(editor, dir + "/note-editor-zoom1.png");
  note.key(win::VK_SUBTRACT);
  note.key(win::VK_SUBTRACT);
  shoot(editor, dir + "/note-editor-zoom9.png");
  note.key(win::VK_ADD);

  note.right_click({note.view().note_area.left + 200, note.view().note_area.top + 20});
  shoot(palette_window(), dir + "/note-tools.png");

  t::set_modal_handler([&](win::HWND dlg, const std::string& name) {
    const char* file = name == "NOTE" ? "note-dialog.png" : name == "CHANNEL" ? "set-channel.png" : "set-velocity.png";
    shoot(dlg, dir + "/" + file);
    win::end_dialog(dlg, 0);
  });
  note.tool(3);  // Set Channel, which closes the window
  note.use_tool(4);
  note.key(win::VK_RETURN);
  song_changed = false;
  win::destroy_window(frame);
  t::pump();
  return test::all_pictures_saved ? 0 : 1;
}

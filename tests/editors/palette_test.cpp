// The tool palette: its window and buttons for any editor (a stand-in owner
// here), and the note editor's tools window on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/region.h"
#include "editors/noteedit.h"
#include "engine/record.h"
#include "platform/window/draw.h"
#include "shell/messages.h"
#include "shell/registry.h"
#include "song/storage.h"
#include "tests/editors/note_driver.h"
#include "tests/shell/frame_fixture.h"
#include "views/palette.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

// An editor that keeps what reaches it.
std::vector<win::UINT> editor_messages;
// Logs key-downs and note-on commands, the two kinds the palette is expected to hand on. Each
// message still gets default handling, so logging does not change how the window behaves.
win::LRESULT RECORDINGEDITOR(HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  if (msg == win::WM_KEYDOWN || (msg == win::WM_COMMAND && win::loword(wp) == CMD_INPUT_NOTE_ON)) editor_messages.push_back(msg);
  return win::def_window_proc(hwnd, msg, wp, lp);
}

// Writes the palette's callbacks into one log in the order they arrive, so a test can compare a
// whole sequence at once. The keep flag is what the palette gets when it asks whether to stay open
// after a click.
struct Owner : PaletteOwner {
  std::vector<std::string> log;
  bool keep = false;
  void button_pressed(int id) override { log.push_back("press " + std::to_string(id)); }
  void button_released(int id) override { log.push_back("release " + std::to_string(id)); }
  bool keep_open() const override { return keep; }
  void palette_closed() override { log.push_back("closed"); }
};

// A button's place in this array is its control id and its index in states_. The entries marked
// true, ids 2 and 3, are the ones that stay gray until a region is marked.
constexpr PaletteButton BUTTONS[] = {{'T'}, {'S'}, {'F', true}, {'D', true}, {'J'}};

class PaletteTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    start();
    // A window class stays registered for the life of the process, so a second test in the same
    // run must not register it again.
    if (!win::class_exists("RecordingEditor")) {
      win::WNDCLASS wc;
      wc.name = "RecordingEditor";
      wc.proc = RECORDINGEDITOR;
      win::register_class(wc);
    }
    editor_ = win::create_window("RecordingEditor", "", win::WS_POPUP, 0, 0, 100, 100, {});
    // The message list is global to the file, so entries from an earlier test have to be dropped
    // here.
    editor_messages.clear();
  }
  // The palette goes first because it still refers to the editor window, states_ and an owner. The
  // editor follows, and the frame underneath both goes last.
  void TearDown() override {
    close_palette();
    win::destroy_window(editor_);
    FrameTest::TearDown();
  }
  // Opens a two-column palette with its client corner at screen point 300, 200. The pump lets
  // posted messages run, so a palette that this one replaces is fully gone on return.
  HWND open(Owner& by) {
    PaletteDesc desc;
    desc.button_class = "TestToolButton";
    desc.buttons = BUTTONS;
    desc.columns = 2;
    desc.margin = 2;
    const HWND p = open_palette(editor_, desc, states_, by, {300, 200});
    t::pump();
    return p;
  }
  // Counts client pixels that match a colour exactly. The drawing tests use it to tell a label's
  // state by its colour, without depending on the shape of the letter.
  static int count(HWND button, win::COLORREF colour) {
    const win::RECT r = win::get_client_rect(button);
    int n = 0;
    for (int x = 0; x < r.right; ++x)
      for (int y = 0; y < r.bottom; ++y) n += t::pixel(button, x, y) == colour;
    return n;
  }
  static void left_click(HWND button) {
    t::mouse(button, win::WM_LBUTTONDOWN, 4, 4, win::MK_LBUTTON);
    t::mouse(button, win::WM_LBUTTONUP, 4, 4, 0);
    t::pump();
  }

  HWND editor_;
  // One state per button, written by the palette itself: pressing button 0 sets states_[0] to 1.
  std::array<std::int16_t, 5> states_{};
  // Owners outlive the palette: TearDown closes it first.
  Owner owner, other;
};

TEST_F(PaletteTest, ButtonsSitByColumnsOnTheScreenClassesPictures) {
  const HWND p = open(owner);
  ASSERT_TRUE(p);
  EXPECT_EQ(win::get_class_name(p), "ToolClass");
  EXPECT_EQ(win::get_window_text(p), "Tools");
  EXPECT_EQ(palette_editor(), editor_);
  const std::vector<HWND> buttons = win::get_children(p);
  ASSERT_EQ(buttons.size(), 5u);
  // A 1024 x 768 screen is of class 6: the 32 x 32 pictures.
  const win::POINT origin = win::client_to_screen(p, {0, 0});
  EXPECT_EQ(origin, (win::POINT{300, 200}));
  for (int k = 0; k < 5; ++k) {
    const HWND b = buttons[static_cast<std::size_t>(k)];
    EXPECT_EQ(win::get_class_name(b), "TestToolButton");
    EXPECT_EQ(win::get_dlg_ctrl_id(b), k);
    const win::POINT at = win::screen_to_client(p, win::client_to_screen(b, {0, 0}));
    // Ids fill a row before starting the next. Button 3 is in column 1 of row 1, so it sits at 2 +
    // 32 = 34 both across and down.
    EXPECT_EQ(at, (win::POINT{2 + (k % 2) * 32, 2 + (k / 2) * 32})) << k;
    EXPECT_EQ(win::get_client_rect(b).right, 32);
  }
  // Two 32-pixel columns and a margin of 2 on each side make 68. Five buttons need three rows, so
  // the height is 100.
  EXPECT_EQ(win::get_client_rect(p).right, 2 * 32 + 4);
  EXPECT_EQ(win::get_client_rect(p).bottom, 3 * 32 + 4);
  // A second palette replaces the first.
  open(other);
  // The replaced palette tells its own owner that it closed, with no press or release before it.
  EXPECT_EQ(owner.log, std::vector<std::string>{"closed"});
  EXPECT_FALSE(win::is_window(p));
}

TEST_F(PaletteTest, AClickPressesReleasesAndClosesUnlessKeptOpen) {
  HWND p = open(owner);
  const HWND first = win::get_dlg_item(p, 0);
  t::mouse(first, win::WM_LBUTTONDOWN, 4, 4, win::MK_LBUTTON);
  EXPECT_EQ(states_[0], 1);
  EXPECT_EQ(owner.log, std::vector<std::string>{"press 0"});
  // Down: the label in dark red.
  EXPECT_GT(count(first, win::rgb(128, 0, 0)), 0);
  t::mouse(first, win::WM_LBUTTONUP, 4, 4, 0);
  t::pump();
  // The release is reported before the closing, so an owner can act on the button while its
  // palette is still known to be open.
  EXPECT_EQ(owner.log, (std::vector<std::string>{"press 0", "release 0", "closed"}));
  EXPECT_FALSE(palette_window());

  owner.log.clear();
  owner.keep = true;
  // The first palette closed after its click, so its handle is dead and p has to be taken again.
  p = open(owner);
  // A right click on a button is a press and a release.
  t::mouse(win::get_dlg_item(p, 4), win::WM_RBUTTONDOWN, 4, 4, win::MK_RBUTTON);
  t::mouse(win::get_dlg_item(p, 4), win::WM_RBUTTONUP, 4, 4, 0);
  t::pump();
  EXPECT_EQ(owner.log, (std::vector<std::string>{"press 4", "release 4"}));
  EXPECT_TRUE(palette_window());
}

TEST_F(PaletteTest, ButtonsThatNeedARegionAreGrayUntilOneIsMarked) {
  clear_regions();
  const HWND p = open(owner);
  const HWND limit = win::get_dlg_item(p, 2);
  const HWND select = win::get_dlg_item(p, 0);
  EXPECT_GT(count(limit, win::rgb(127, 127, 127)), 0);
  // Both buttons are gray and carry different letters, so equal black counts mean that neither
  // letter is drawn in black. What black remains belongs to the part they share.
  EXPECT_EQ(count(limit, win::rgb(0, 0, 0)) - count(win::get_dlg_item(p, 3), win::rgb(0, 0, 0)), 0);
  EXPECT_EQ(count(select, win::rgb(127, 127, 127)), 0);
  // Taken while the label is still gray, as the base that the black label must exceed later.
  const int frame_black = count(limit, win::rgb(0, 0, 0));
  add_region(0, 100);  // the frame posts 2002 to the open palette
  t::pump();
  EXPECT_EQ(count(limit, win::rgb(127, 127, 127)), 0);
  EXPECT_GT(count(limit, win::rgb(0, 0, 0)), frame_black);
  clear_regions();
}

TEST_F(PaletteTest, KeysAndMidiInputGoToTheEditor) {
  const HWND p = open(owner);
  win::send_message(p, win::WM_KEYDOWN, win::VK_RIGHT);
  win::send_message(win::get_dlg_item(p, 1), win::WM_KEYDOWN, win::VK_LEFT);
  // The second parameter packs the note number times 256 plus the velocity: here note 60 at
  // velocity 90.
  win::send_message(p, win::WM_COMMAND, CMD_INPUT_NOTE_ON, 60 * 256 + 90);
  EXPECT_EQ(editor_messages, (std::vector<win::UINT>{win::WM_KEYDOWN, win::WM_KEYDOWN, win::WM_COMMAND}));
}

// ---- the note editor's tools window ------------------------------------------------------------

class NoteToolsTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    start();
    // Two notes on track 0, at 480 to 960 and 1920 to 2400. Later tests step back from 1920 to
    // 480, and draw at 2880 where the track is empty.
    load_track(0, {note_on(480, 60), note_off(960, 60), note_on(1920, 64), note_off(2400, 64)}, 3840);
    set_play_indices();
  }
  NoteDriver open(int trk = 0) { return open_note_editor(frame_, trk); }
  // Lists the ids of the buttons that are down in ascending order, so expected lists must be
  // sorted too. It reads the shared tool_state, which is filled even before a tools window opens.
  static std::vector<int> down() {
    std::vector<int> ids;
    for (int k = 0; k < NOTE_TOOL_BUTTONS; ++k)
      if (tool_state[static_cast<std::size_t>(k)]) ids.push_back(k);
    return ids;
  }
};

TEST_F(NoteToolsTest, ARightClickOpensTheToolsOnePerProgram) {
  const NoteDriver a = open();
  EXPECT_EQ(down(), (std::vector<int>{1, 5, 8, 16}));
  a.right_click({300, 100});
  const HWND p = palette_window();
  ASSERT_TRUE(p);
  EXPECT_EQ(palette_editor(), a.window());
  EXPECT_TRUE(a.view().palette_open);
  // The window's client corner lands one pixel right of and below the click at 300, 100.
  EXPECT_EQ(win::client_to_screen(p, {0, 0}), win::client_to_screen(a.window(), {301, 101}));
  const std::vector<HWND> buttons = win::get_children(p);
  ASSERT_EQ(buttons.size(), static_cast<std::size_t>(NOTE_TOOL_BUTTONS));
  for (const HWND b : buttons) EXPECT_EQ(win::get_class_name(b), "NoteToolButton");
  // Three to a row, seven rows.
  EXPECT_EQ(win::get_client_rect(p).right, 3 * win::get_client_rect(buttons[0]).right);
  EXPECT_EQ(win::get_client_rect(p).bottom, 7 * win::get_client_rect(buttons[0]).bottom);
  // A right click in the same editor closes it; in another, the other's opens.
  a.right_click({300, 100});
  EXPECT_FALSE(palette_window());
  EXPECT_FALSE(a.view().palette_open);
  a.right_click({300, 100});
  const NoteDriver b = open();
  b.right_click({200, 100});
  EXPECT_EQ(palette_editor(), b.window());
  EXPECT_FALSE(a.view().palette_open);
  // Closing the editor closes its tools window.
  win::send_message(hwnd_mdi_client, win::WM_MDIDESTROY, b.window().id);
  t::pump();
  EXPECT_FALSE(palette_window());
}

TEST_F(NoteToolsTest, TheButtonsSetTheEditorsOptionsAndStayDownWhileOn) {
  const NoteDriver note = open();
  note.use_tool(0);  // the select tool
  EXPECT_EQ(note.view().tool, 0);
  EXPECT_FALSE(palette_window());  // closed after the click
  note.use_tool(18);                // keep open
  EXPECT_TRUE(palette_window());
  EXPECT_TRUE(note.view().keep_palette);
  struct Step {
    int button;
    std::vector<int> down;
  };
  // The steps build on each other: each row lists every button down after its click, starting from
  // what the row before left. Buttons 0, 5, 8, 16 and 18 are down before the first.
  const Step steps[] = {
      {1, {1, 5, 8, 16, 18}},      // the pencil raises the select tool
      {5, {1, 8, 16, 18}},         // snap off
      {11, {1, 11, 16, 18}},       // thirty-second notes raise the quarter
      {14, {1, 11, 14, 16, 18}},   // dotted
      {15, {1, 11, 15, 16, 18}},   // triplet raises dotted
      {17, {1, 11, 15, 17, 18}},   // half length raises full
      {13, {1, 11, 13, 15, 17, 18}},
      {15, {1, 11, 13, 17, 18}},   // triplet off again
  };
  for (const Step& s : steps) {
    NoteDriver::tool(s.button);
    EXPECT_EQ(down(), s.down) << s.button;
  }
  const NoteEditorView v = note.view();
  EXPECT_EQ(v.tool, 1);
  EXPECT_FALSE(v.snap);
  // The length is kept as the id of its button, and so is the articulation below.
  EXPECT_EQ(v.length_button, 11);
  EXPECT_FALSE(v.dotted);
  EXPECT_FALSE(v.triplet);
  EXPECT_EQ(v.articulation, 17);
  EXPECT_TRUE(v.step_mode);
  // Closed and opened again, the window shows the editor's settings.
  note.right_click({300, 100});
  // The window was kept open, so the first right click closes it and this one opens it afresh.
  note.right_click({300, 100});
  EXPECT_EQ(down(), (std::vector<int>{1, 11, 13, 17, 18}));
  // Pressing 18 again turns keep open off, and that same click then closes the window.
  NoteDriver::tool(18);
  EXPECT_FALSE(palette_window());
}

TEST_F(NoteToolsTest, KeysAndMidiInputReachingTheToolsGoToTheEditor) {
  const NoteDriver note = open();
  note.use_tool(18);
  note.use_tool(13);  // step entry
  const HWND p = palette_window();
  ASSERT_TRUE(p);
  curtime = 1920;
  single_track_index_set = false;
  // The play indices are worked out again after curtime is set by hand, so that the key starts
  // from 1920.
  set_play_indices();
  // The key goes to the window with the focus, so the palette must hold it for this to test the
  // forwarding.
  win::set_focus(p);
  t::key(win::VK_LEFT);  // the previous note: 480
  t::pump();
  EXPECT_EQ(curtime, 480u);
  win::send_message(win::get_dlg_item(p, 4), win::WM_COMMAND, CMD_INPUT_NOTE_ON, 67 * 256 + 70);
  win::send_message(p, win::WM_COMMAND, CMD_INPUT_NOTE_OFF, 67 * 256);
  const EVENT& e = patinfo[0].events[find_index_at_time(patinfo[0].begaddr(), patinfo[0].num_events(), 480)];
  EXPECT_EQ(e.note(), 67);
  // Step entry put note 67 at 480, and the release moved the time on by a quarter, 480 ticks, to
  // 960.
  EXPECT_EQ(curtime, 960u);
}

TEST_F(NoteToolsTest, ChannelVelocityAndTrackComeFromTheirDialogs) {
  const NoteDriver note = open();
  // The script for a dialog is set up before the button that opens it is pressed.
  on("CHANNEL", [](HWND dlg) {
    type_into(dlg, 210, "17");  // out of range: refused, the dialog stays
    click(dlg, win::IDOK);
    type_into(dlg, 210, "5");
    click(dlg, win::IDOK);
  });
  note.use_tool(3);
  // The dialog counts channels from 1 and the editor from 0, so 5 is stored as 4.
  EXPECT_EQ(note.view().pencil_chan, 4);
  // Button 3 opens a dialog and does not stay down afterwards.
  EXPECT_EQ(tool_state[3], 0);
  on("VELOCITY", [](HWND dlg) {
    win::set_focus(win::get_dlg_item(dlg, 197));
    midi(dlg, CMD_INPUT_NOTE_ON, 60 * 256 + 101);  // learnt from the keyboard
    click(dlg, win::IDOK);
  });
  note.use_tool(4);
  EXPECT_EQ(note.view().pencil_vel, 101);
  on("VELOCITY", [](HWND dlg) {
    type_into(dlg, 197, "20");
    click(dlg, win::IDCANCEL);
  });
  note.use_tool(4);
  // Cancel drops the typed 20 and keeps the velocity learnt before.
  EXPECT_EQ(note.view().pencil_vel, 101);
  // The pencil draws on that channel at that velocity.
  const NoteEditorView v = note.view();
  // One pixel right of time 2880, at the height of note 70.
  note.click({note.at(2880, 0).x + 1, note.note_point(2880, 70).y});
  const EVENT& e = patinfo[0].events[find_index_at_time(patinfo[0].begaddr(), patinfo[0].num_events(), 2880)];
  // A note-on status is 0x90 plus the channel counted from 0, so channel 4 gives 0x94.
  EXPECT_EQ(e.status, 0x94);
  EXPECT_EQ(e.velocity(), 101);
  EXPECT_EQ(e.note(), 70);

  // Track Select shows another track; without follow_track the selection stays.
  std::snprintf(trkinfo[2].name, sizeof trkinfo[2].name, "Pads");
  on("TRKSELECT", [](HWND dlg) {
    t::select_item(win::get_dlg_item(dlg, 100), 2);
    click(dlg, win::IDOK);
  });
  note.use_tool(2);
  EXPECT_EQ(note.view().track, 2);
  // The title counts tracks from 1, so track index 2 shows as 3.
  EXPECT_EQ(win::get_window_text(note.window()), editor_title("Note Editor", 3, "Pads", false));
  EXPECT_EQ(curtrack(), 0);
  seqinfo.follow_track = 1;
  on("TRKSELECT", [](HWND dlg) {
    t::select_item(win::get_dlg_item(dlg, 100), 5);
    click(dlg, win::IDOK);
  });
  note.use_tool(2);
  EXPECT_EQ(note.view().track, 5);
  EXPECT_EQ(curtrack(), 5);
  // This setting is global, so it is put back for the tests that follow.
  seqinfo.follow_track = 0;
  EXPECT_TRUE(unexpected_.empty());
  // The view v was taken before the track changes, so it still holds track 0: a view is a copy,
  // not a live look at the editor.
  EXPECT_EQ(v.track, 0);
}

}  // namespace
}  // namespace orv::test

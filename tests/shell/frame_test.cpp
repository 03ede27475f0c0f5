// The frame window, its start-up, the command dispatcher and the window
// registry, with the program started in-process on the virtual backend and
// the test clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/getdata.h"
#include "engine/port.h"
#include "engine/record.h"
#include "engine/transport.h"
#include "files/filemenu.h"
#include "files/loadfile.h"
#include "platform/portdrv/virtual/virtual.h"
#include "platform/window/menu.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "shell/commands.h"
#include "shell/messages.h"
#include "shell/orvanta.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/bookmarks.h"
#include "song/comments.h"
#include "song/conduct.h"
#include "song/storage.h"
#include "song/seq.h"
#include "song/timebase.h"
#include "tests/shell/frame_fixture.h"
#include "views/notepad.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

const std::string DEMO = std::string(ORV_TEST_DIR) + "/../../resources/demo/DEMO.SNG";

// Commands a window received, by a procedure put in front of its own.
struct CommandLog {
  // The members are static because a window procedure is a plain function without an object. There
  // is one log and one saved procedure, so only one window can be watched at a time.
  static inline std::vector<int> commands;
  static inline win::WNDPROC previous = nullptr;
  static win::LRESULT record(HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
    if (msg == win::WM_COMMAND) commands.push_back(win::loword(wp));
    // Passing the message on keeps the window working normally while it is watched.
    return win::call_window_proc(previous, h, msg, wp, lp);
  }
  // Records and swallows: the command's action does not run.
  static win::LRESULT swallow(HWND, win::UINT msg, win::WPARAM wp, win::LPARAM) {
    if (msg == win::WM_COMMAND) commands.push_back(win::loword(wp));
    return 0;
  }
  // A test must put previous back with set_window_proc before it attaches to another window, since
  // attaching overwrites the saved procedure. Old entries are dropped here, so the log starts
  // empty.
  static void attach(HWND h, win::WNDPROC proc) {
    commands.clear();
    previous = win::set_window_proc(h, proc);
  }
};

TEST_F(FrameTest, StartUpShowsTheFrameTransportAndPermanentWindows) {
  start();
  EXPECT_EQ(win::get_window_text(frame_), "Orvanta - (untitled)");
  EXPECT_EQ(win::get_class_name(frame_), "Orvanta");
  EXPECT_TRUE(port_is_open());
  EXPECT_TRUE(program_ready);

  // The transport strip along the top, the MDI client below it.
  ASSERT_EQ(win::get_dlg_item(frame_, ID_TRANSPORT), hwnd_transport);
  EXPECT_EQ(win::get_class_name(hwnd_transport), "Transport");
  const win::RECT transport = win::get_window_rect(hwnd_transport);
  // The window is one pixel taller than transport_height, while the MDI client gives up exactly
  // transport_height below. A change to either sum shifts the layout.
  EXPECT_EQ(transport.bottom - transport.top, transport_height + 1);
  ASSERT_EQ(win::get_dlg_item(frame_, ID_MDI_CLIENT), hwnd_mdi_client);
  const win::RECT frame_client = win::get_client_rect(frame_);
  const win::RECT client = win::get_client_rect(hwnd_mdi_client);
  EXPECT_EQ(client.bottom, frame_client.bottom - transport_height);

  // The permanent windows in order, then the focus on the track sheet.
  const std::vector<HWND> windows = enumerate_windows();
  ASSERT_EQ(windows.size(), 3u);
  const std::pair<const char*, const char*> expected[] = {
      {"Track Sheet", "TrkSheet"}, {"Song Editor", "SongEdit"}, {"Tempo Map", "Tempo"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(win::get_window_text(windows[i]), expected[i].first);
    EXPECT_EQ(win::get_class_name(windows[i]), expected[i].second);
    // Only the track sheet opens at normal size; the other two start as icons.
    EXPECT_EQ(win::is_iconic(windows[i]), i != 0) << expected[i].first;
  }
  EXPECT_EQ(win::handle_from<HWND>(win::send_message(hwnd_mdi_client, win::WM_MDIGETACTIVE)), hwnd_trksheet);
  EXPECT_EQ(keyboard_window, hwnd_trksheet);

  // The menu bar: its seventh pop-up is the Window menu.
  const win::HMENU menu = win::get_menu(frame_);
  ASSERT_EQ(win::get_menu_item_count(menu), 8);
  EXPECT_EQ(win::get_menu_string(menu, WINDOW_MENU_POSITION, win::MF_BYPOSITION), "&Window");

  // The 100 ms timer rebuilds the stream eight ticks after a change.
  curtime = bar_start(3);
  mark_dirty();
  // Seven timer ticks are not enough for the rebuild, so the stream is still dirty. The next 200
  // ms take the count past eight.
  clock_->advance(700);
  EXPECT_TRUE(play_dirty);
  clock_->advance(200);
  EXPECT_FALSE(play_dirty);
  EXPECT_TRUE(t::message_boxes().empty());
}

TEST_F(FrameTest, TheCommandLineSongIsOpenedTitledAndPlays) {
  start(DEMO);
  EXPECT_EQ(win::get_window_text(frame_), "Orvanta - " + DEMO);
  EXPECT_STREQ(track_name(0), "Melody");
  EXPECT_STREQ(track_name(3), "Drums");
  // Loading a song must not count as a change, or closing would ask to save a file nobody touched.
  EXPECT_FALSE(song_changed);

  // p in the track sheet plays: note-ons go out as the clock runs.
  win::set_focus(hwnd_trksheet);
  t::key('P');
  EXPECT_TRUE(is_running());
  // One second is played in 50 ms slices. The messages are pumped after each slice, so the program
  // can react while the clock runs.
  for (int i = 0; i < 20; ++i) {
    backend_->advance(portdrv::Nanos::from_ms(50));
    t::pump();
  }
  int notes = 0;
  // A note-on with velocity 0 is a note-off in MIDI, so it is left out of the count.
  for (const auto& s : backend_->sent()) notes += (s.bytes[0] & 0xF0) == 0x90 && s.bytes[2] != 0;
  EXPECT_GT(notes, 4);
  EXPECT_GT(curtime, 0u);
  t::key('S');
  EXPECT_FALSE(is_running());
}

// Screen sizes and the art set each gets. 1024 x 768 is class 6 and shares
// the 800 x 600 set; a size in no class takes the largest set.
TEST_F(FrameTest, ScreenClassesChooseTheFontsAndTheTransportHeight) {
  start();
  // In every row the character width is the screen width divided by 80 and rounded down: 1024
  // gives 12 and 1920 gives 24.
  struct Case {
    const char* size;
    int cls;
    int transport;
    int notes_height;
    int char_width;
  } cases[] = {
      {"640x350", 1, 25, -18, 8},  {"640x480", 2, 36, -20, 8},   {"720x348", 3, 25, -18, 9},
      {"720x540", 4, 36, -20, 9},  {"800x600", 5, 44, -20, 10},  {"1024x768", 6, 44, -20, 12},
      {"1920x1080", 6, 44, -20, 24},
  };
  for (const Case& c : cases) {
    setenv("ORV_SCREEN_SIZE", c.size, 1);
    // The layout is computed again from the environment variable on each call, so one running
    // frame can go through all the sizes. The fixture's TearDown sets the variable back to
    // 1024x768.
    compute_layout(frame_);
    EXPECT_EQ(display_class, c.cls) << c.size;
    EXPECT_EQ(font_set(display_class).notes_height, c.notes_height) << c.size;
    EXPECT_EQ(transport_height, c.transport) << c.size;
    EXPECT_EQ(char_width, c.char_width) << c.size;
    EXPECT_GT(line_height, 0);
  }
  // A frame started on a 640 x 480 screen lays out a 36-pixel transport.
  win::destroy_window(frame_);
  t::pump();
  setenv("ORV_SCREEN_SIZE", "640x480", 1);
  start();
  EXPECT_EQ(transport_height, 36);
  const win::RECT transport = win::get_window_rect(hwnd_transport);
  EXPECT_EQ(transport.bottom - transport.top, 37);
}

TEST_F(FrameTest, MenusAreGreyedWhileTheTransportRuns) {
  start();
  // Each of these is checked three times: available at rest, greyed while command 150 plays, and
  // available again after 152 stops.
  const int greyed_while_running[] = {100, 101, 111, 405, 609, 607, 802, 804, 805, 501, 502, 808};
  for (int id : greyed_while_running) EXPECT_FALSE(greyed(id)) << id;
  command(150);
  ASSERT_TRUE(is_running());
  for (int id : greyed_while_running) EXPECT_TRUE(greyed(id)) << id;
  // Not everything is locked during playback: these two entries stay available.
  EXPECT_FALSE(greyed(102));
  EXPECT_FALSE(greyed(400));
  command(152);
  ASSERT_FALSE(is_running());
  for (int id : greyed_while_running) EXPECT_FALSE(greyed(id)) << id;

  // Zoom needs an editor that can zoom.
  EXPECT_TRUE(greyed(309));
  new_editor_window(KIND_NOTE_EDITOR);
  t::pump();
  EXPECT_FALSE(greyed(309));
  // The note editor is still open, but the event list is now the active window. The active one
  // decides whether zoom is offered.
  new_editor_window(KIND_EVENT_LIST);
  t::pump();
  EXPECT_TRUE(greyed(310));
}

TEST_F(FrameTest, ToggleCommandsFollowTheirCheckMarks) {
  start();
  // Each command is given twice and compared with the state found first, so the test does not
  // depend on the defaults and leaves the settings as they were.
  const int toggles[] = {603, 604, 607, 609, 311};
  for (int id : toggles) {
    const bool before = checked(id);
    command(id);
    EXPECT_NE(checked(id), before) << id;
    command(id);
    EXPECT_EQ(checked(id), before) << id;
  }
  // This one is also known to start unchecked, so its state is checked outright.
  EXPECT_FALSE(checked(400));
  command(400);
  EXPECT_TRUE(checked(400));
  command(400);
  EXPECT_FALSE(checked(400));
}

TEST_F(FrameTest, AcceleratorsReachTheirCommands) {
  start();
  // The commands are swallowed because running them would open dialogs, start playback or close
  // the frame in the middle of the table.
  CommandLog::attach(frame_, CommandLog::swallow);
  using t::ALT;
  using t::CONTROL;
  using t::SHIFT;
  struct Row {
    int vk;
    unsigned mods;
    int command;
  } rows[] = {
      {win::VK_BACK, ALT, 200},        {win::VK_F1 + 1, 0, 150},      {win::VK_F1 + 2, 0, 151},
      {win::VK_F1 + 3, 0, 152},        {win::VK_F1 + 4, 0, 153},      {win::VK_F1 + 5, 0, 154},
      {win::VK_F1 + 10, 0, 1110},      {win::VK_F12, 0, 1111},        {win::VK_F1 + 10, SHIFT, 1112},
      {win::VK_F1 + 10, CONTROL, 1113}, {win::VK_F12, CONTROL, 1114}, {win::VK_F12, SHIFT, 1115},
      {'N', CONTROL, 100},             {'O', CONTROL, 101},           {'S', CONTROL, 102},
      {'Q', CONTROL, 207},             {'X', ALT, 111},               {win::VK_F1, 0, 900},
      {win::VK_INSERT, SHIFT, 203},    {win::VK_INSERT, CONTROL, 202}, {win::VK_DELETE, SHIFT, 201},
      {win::VK_F1 + 3, SHIFT, 1004},   {win::VK_F1 + 4, SHIFT, 1001}, {win::VK_F1 + 6, 0, 704},
      {win::VK_F1 + 7, 0, 705},        {win::VK_F1 + 8, 0, 706},
  };
  for (const Row& r : rows) {
    CommandLog::commands.clear();
    // The modifier state comes from input, as a pointer move carries it.
    t::mouse(frame_, win::WM_MOUSEMOVE, 0, 0,
             ((r.mods & SHIFT) ? win::MK_SHIFT : 0) | ((r.mods & CONTROL) ? win::MK_CONTROL : 0));
    win::MSG msg;
    // The key is addressed to the track sheet, a child window, yet the command has to arrive at
    // the frame.
    msg.hwnd = hwnd_trksheet;
    // Alt has no flag in the pointer state set above; a key pressed with it arrives as
    // WM_SYSKEYDOWN instead.
    msg.message = (r.mods & ALT) ? win::WM_SYSKEYDOWN : win::WM_KEYDOWN;
    msg.wparam = static_cast<win::WPARAM>(r.vk);
    EXPECT_TRUE(win::translate_accelerator(frame_, frame_accel, msg)) << r.command;
    EXPECT_EQ(CommandLog::commands, std::vector<int>{r.command});
  }
  // The frame needs its own procedure again before TearDown destroys it, or its clean-up would be
  // swallowed too.
  win::set_window_proc(frame_, CommandLog::previous);
}

TEST_F(FrameTest, ClosingAsksToSaveChanges) {
  start();
  const std::string path = ::testing::TempDir() + "frame_close.sng";
  std::filesystem::remove(path);
  // The song gets a file name up front, so that answering Yes can save directly.
  set_song_file(path, "FRAME_CLOSE.SNG");
  insert_event(0, make_event(0x90, 0, 60, 100), 240);
  song_changed = true;

  // Cancel keeps the program running and the song unsaved; so does the
  // end of the session.
  t::script_replies({win::IDCANCEL, win::IDCANCEL});
  win::send_message(frame_, win::WM_CLOSE);
  t::pump();
  EXPECT_TRUE(win::is_window(frame_));
  // A result of 0 refuses the end of the session.
  EXPECT_EQ(win::send_message(frame_, win::WM_QUERYENDSESSION), 0);
  ASSERT_EQ(t::message_boxes().size(), 2u);
  EXPECT_NE(t::message_boxes()[0].text.find("Save current changes"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path));

  // Ctrl+N's question: Cancel keeps the song.
  t::script_replies({win::IDCANCEL});
  command(100);
  // The one inserted note makes three events: note-on, note-off and end marker.
  EXPECT_EQ(patinfo[0].num_events(), 3u);

  // Yes saves first, then the frame goes.
  t::script_replies({win::IDYES});
  win::send_message(frame_, win::WM_CLOSE);
  t::pump();
  // Saving comes before destruction: the file below has content by the time the window is gone,
  // and the MIDI port is closed with the frame.
  EXPECT_FALSE(win::is_window(frame_));
  EXPECT_GT(std::filesystem::file_size(path), 0u);
  EXPECT_FALSE(port_is_open());
}

// Rows of the program's own tile: k the largest with k * k <= n, n / k rows,
// the last n % k rows one wider (5: k 2, rows 2, one extra: 2 + 3).
TEST_F(FrameTest, TileRows) {
  // For 11, k is 3, which gives 11 / 3 = 3 rows and 11 % 3 = 2 wider ones: 3 + 4 + 4. For 3, k is
  // 1, so three rows of one window each.
  const std::pair<int, std::vector<int>> cases[] = {
      {0, {}}, {1, {1}}, {2, {1, 1}}, {3, {1, 1, 1}}, {4, {2, 2}}, {5, {2, 3}},
      {7, {2, 2, 3}}, {9, {3, 3, 3}}, {11, {3, 4, 4}},
  };
  for (const auto& [n, rows] : cases) EXPECT_EQ(tile_rows(n), rows) << n;
}

TEST_F(FrameTest, TilingFiveWindowsGivesRowsOfTwoAndThree) {
  start();
  // This command turns the permanent windows into icons, so that only the five editors opened next
  // take part in the tiling.
  command(1003);
  std::vector<HWND> open;
  for (int i = 0; i < 5; ++i) open.push_back(new_editor_window(KIND_NOTE_EDITOR));
  t::pump();
  command(1004);
  const win::RECT client = win::get_client_rect(hwnd_mdi_client);
  // The row height is measured on the first window, not worked out here; the checks only ask that
  // two such rows fit into the client.
  const int row = in_client(open[0]).bottom - in_client(open[0]).top;
  EXPECT_GT(row, 0);
  EXPECT_LE(2 * row, client.bottom);
  // The widths use whole-number division, so up to two pixels may stay free at the right of a row
  // of three.
  const int widths[] = {client.right / 2, client.right / 2, client.right / 3, client.right / 3, client.right / 3};
  const int xs[] = {0, client.right / 2, 0, client.right / 3, 2 * (client.right / 3)};
  const int ys[] = {0, 0, row, row, row};
  for (int i = 0; i < 5; ++i) {
    const win::RECT r = in_client(open[i]);
    EXPECT_EQ(r.left, xs[i]) << i;
    EXPECT_EQ(r.top, ys[i]) << i;
    EXPECT_EQ(r.right - r.left, widths[i]) << i;
  }
}

TEST_F(FrameTest, TheRegistryKeepsFiftyWindows) {
  start();
  // The titles checked below carry this track's number and name, so the track is chosen and named
  // before any editor opens.
  select_only_track(0);  // editors open on the current track
  std::strcpy(trkinfo[0].name, "Piano");
  std::vector<HWND> open;
  const int kinds[] = {KIND_PITCH_BEND, KIND_AFTER_TOUCH, KIND_CONTROLLERS, KIND_VELOCITY,
                       KIND_EVENT_LIST, KIND_NOTE_EDITOR, KIND_FADERS};
  const int flags[] = {0x101, 0x102, 0x103, 0x304, 0x305, 0x306, 0x007};
  for (std::size_t i = 0; i < 7; ++i) {
    open.push_back(new_editor_window(kinds[i]));
    // The flags have to be set as soon as the window is created: no messages are pumped before
    // they are read.
    EXPECT_EQ(registered_flags(open.back()), flags[i]);
  }
  EXPECT_EQ(win::get_window_text(open[5]), editor_title("Note Editor", 1, "Piano", false));
  EXPECT_EQ(win::get_window_text(open[2]), editor_title("Controllers", 1, 1, "Piano", false));
  EXPECT_EQ(win::get_window_text(open[6]), "Faders");
  while (open.size() < MAXWINDOWS) open.push_back(new_editor_window(KIND_EVENT_LIST));
  // One window beyond MAXWINDOWS still opens, but finds no free entry. Its flags read 0, and it
  // misses the notifications sent to registered windows.
  const HWND extra = new_editor_window(KIND_EVENT_LIST);
  t::pump();
  EXPECT_TRUE(win::is_window(extra));
  EXPECT_EQ(registered_flags(extra), 0);

  // Notifications reach registered windows only.
  CommandLog::attach(extra, CommandLog::record);
  notify_stream_rebuilt();
  notify_located();
  EXPECT_TRUE(CommandLog::commands.empty());
  // The procedure is restored before the log moves to open[4]; attaching there first would lose
  // the one that belongs to extra.
  win::set_window_proc(extra, CommandLog::previous);
  CommandLog::attach(open[4], CommandLog::record);
  notify_stream_rebuilt();
  EXPECT_EQ(CommandLog::commands, std::vector<int>{CMD_STREAM_REBUILT});
  win::set_window_proc(open[4], CommandLog::previous);

  // A closed window frees its entry for the next.
  win::send_message(hwnd_mdi_client, win::WM_MDIDESTROY, open[10].id);
  t::pump();
  const HWND next = new_editor_window(KIND_VELOCITY);
  // The new window takes the freed entry 10, while the unregistered extra window, though still
  // open, is not moved into it.
  EXPECT_EQ(window_registry[10].window, next);
}

TEST_F(FrameTest, CloseAllMinimisesThePermanentWindows) {
  start();
  const HWND a = new_editor_window(KIND_NOTE_EDITOR);
  const HWND b = new_editor_window(KIND_FADERS);
  t::pump();
  command(1003);
  EXPECT_FALSE(win::is_window(a));
  EXPECT_FALSE(win::is_window(b));
  // The whole registry is empty although three windows remain: the permanent ones are not kept in
  // it.
  for (const WindowEntry& e : window_registry) EXPECT_FALSE(e.window);
  for (HWND h : {hwnd_trksheet, hwnd_songedit, hwnd_tempo}) EXPECT_TRUE(win::is_iconic(h));
  EXPECT_EQ(enumerate_windows().size(), 3u);
}

TEST_F(FrameTest, NextAndPreviousMeasure) {
  start();
  // From 3:2:100 the previous-measure command goes to bar 2, not to the start of bar 3. In bar 1
  // it stops at 1:1:0, as there is no earlier bar.
  struct Case {
    BarBeatTick from;
    int command;
    BarBeatTick to;
  } cases[] = {
      {{3, 2, 100}, 805, {4, 1, 0}},
      {{3, 2, 100}, 804, {2, 1, 0}},
      {{1, 3, 0}, 804, {1, 1, 0}},
      {{1, 1, 0}, 805, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    curtime = bbt_to_time(c.from);
    command(c.command);
    EXPECT_EQ(time_to_bbt(curtime), c.to) << c.command;
    // Moving the position must mark the stream for a rebuild, since what is to be played next has
    // changed.
    EXPECT_TRUE(play_dirty);
  }
  // Not while running.
  command(150);
  ASSERT_TRUE(is_running());
  const ticks_t at = curtime;
  command(805);
  // The clock is not advanced between the two readings, so any difference could only come from the
  // command.
  EXPECT_EQ(curtime, at);
  command(152);
}

// A MIDI name goes through its options dialog: Continue writes or reads
// the file, closing the dialog without it leaves the file alone.
TEST_F(FrameTest, MidiFilesGoThroughTheirOptionsDialogs) {
  start();
  const std::string path = ::testing::TempDir() + "frame_song.mid";
  std::filesystem::remove(path);
  set_song_file(path, "FRAME_SONG.MID");
  insert_event(0, make_event(0x90, 0, 60, 100), 240);

  // Closing the dialog this way must neither write the file nor clear the changed mark, or the
  // edit could be lost without a question.
  on("EXPORT", [](HWND dlg) { win::send_message(dlg, win::WM_COMMAND, win::IDCANCEL); });
  command(102);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(song_changed);

  on("EXPORT", [](HWND dlg) { click(dlg, 1); });
  command(102);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(song_changed);

  // The song is emptied first, so the note found below can only come from the file.
  song_reset();
  on("MIDI_FILE_OPTIONS", [](HWND dlg) { click(dlg, 1); });
  EXPECT_TRUE(open_chosen_song({"FRAME_SONG.MID", path, true}));
  ASSERT_EQ(patinfo[0].num_events(), 3u);
  EXPECT_EQ(patinfo[0].begaddr()[0].note(), 60);
  // Both saves asked for options, the cancelled one as well, and each dialog opened exactly once
  // per attempt.
  EXPECT_EQ(opened_, (std::vector<std::string>{"EXPORT", "EXPORT", "MIDI_FILE_OPTIONS"}));
  EXPECT_TRUE(unexpected_.empty());
}

TEST_F(FrameTest, UnknownCommandsReachTheActiveEditor) {
  start();
  const HWND editor = new_editor_window(KIND_NOTE_EDITOR);
  t::pump();
  ASSERT_EQ(win::handle_from<HWND>(win::send_message(hwnd_mdi_client, win::WM_MDIGETACTIVE)), editor);
  CommandLog::attach(editor, CommandLog::record);
  command(4321);
  // Id 1102 is passed on whole: it must not be taken for the frame's own command 102.
  command(102 + 1000);
  EXPECT_EQ(CommandLog::commands, (std::vector<int>{4321, 1102}));
  win::set_window_proc(editor, CommandLog::previous);
}

// MIDI input while stopped reaches the active editor as note commands.
TEST_F(FrameTest, MidiInputReachesTheActiveEditor) {
  start();
  const HWND editor = new_editor_window(KIND_NOTE_EDITOR);
  t::pump();
  CommandLog::attach(editor, CommandLog::record);
  // The injected bytes reach the program only when the backend's clock advances, and the editor
  // sees them only after the pump.
  backend_->inject(0, {0x90, 60, 100});
  backend_->advance(portdrv::Nanos::from_ms(5));
  t::pump();
  EXPECT_EQ(CommandLog::commands, std::vector<int>{CMD_INPUT_NOTE_ON});
  win::set_window_proc(editor, CommandLog::previous);
}

TEST_F(FrameTest, ZoomStaysBetweenOneAndNineMeasures) {
  start();
  ASSERT_EQ(edit_measures, 3);
  // Each step multiplies or divides by three and stops at the ends: 3, 1, 1, 3, 9, 9, 3. The
  // repeated commands at 1 and 9 prove the limits.
  const std::pair<int, int> steps[] = {{309, 1}, {309, 1}, {310, 3}, {310, 9}, {310, 9}, {309, 3}};
  for (const auto& [cmd, measures] : steps) {
    command(cmd);
    EXPECT_EQ(edit_measures, measures) << cmd;
  }
}

// Erase empties the selected tracks and keeps their settings; Kill also
// gives them the defaults. No keeps everything.
TEST_F(FrameTest, EraseAndKillClearTheSelectedTracks) {
  start();
  // Both tracks get the same content, so track 2 can show that erasing leaves an unselected track
  // alone before it is killed itself.
  for (int trk : {1, 2}) {
    insert_event(trk, make_event(0x90, 0, 60, 100), 240);
    std::strcpy(trkinfo[trk].name, "Keep");
    trkinfo[trk].chan = 5;
  }
  select_only_track(1);
  // The replies are used up in order: No for the first Erase, Yes for the second, Yes for Kill.
  t::script_replies({win::IDNO, win::IDYES, win::IDYES});
  command(501);
  EXPECT_EQ(patinfo[1].num_events(), 3u);
  command(501);
  // The one event left is the end marker; an emptied track still has it.
  EXPECT_EQ(patinfo[1].num_events(), 1u);
  EXPECT_STREQ(track_name(1), "Keep");
  EXPECT_EQ(trkinfo[1].chan, 5);
  EXPECT_EQ(patinfo[2].num_events(), 3u);
  EXPECT_TRUE(song_changed);
  select_only_track(2);
  command(502);
  EXPECT_EQ(patinfo[2].num_events(), 1u);
  EXPECT_STREQ(track_name(2), "");
  EXPECT_EQ(trkinfo[2].chan, 0);
  EXPECT_EQ(t::message_boxes().size(), 3u);
}

TEST_F(FrameTest, HelpSetupAndTempoMapCommands) {
  start();
  command(900);
  command(901);
  // The fixture's program starter only records the program with its first argument, so nothing is
  // really launched.
  ASSERT_EQ(started_.size(), 2u);
  EXPECT_EQ(started_[0], "xdg-open file://" + help_file_name());
  EXPECT_EQ(started_[1], "xdg-open file://" + help_file_name() + "#keys");
  EXPECT_TRUE(std::filesystem::exists(help_file_name()));

  // The driver's setup program beside the program is started; without it
  // the command says so.
  const std::string setup = file_beside_program(DRIVER_SETUP_PROGRAM);
  command(601);
  // Either branch may run, depending on whether the setup program lies beside the test program, so
  // both outcomes are checked.
  if (std::filesystem::exists(setup)) {
    ASSERT_EQ(started_.size(), 3u);
    EXPECT_EQ(started_[2], setup);
    EXPECT_TRUE(t::message_boxes().empty());
  } else {
    ASSERT_EQ(t::message_boxes().size(), 1u);
    EXPECT_NE(t::message_boxes()[0].text.find(DRIVER_SETUP_PROGRAM), std::string::npos);
    EXPECT_EQ(started_.size(), 2u);
  }
  t::reset_records();

  // Kill Tempo Map asks first; No keeps the tempo change.
  conductor_insert(bar_start(3), COND_TEMPO, 140);
  // The count is taken after the tempo change was inserted, so the later drop shows that this
  // change went.
  const int entries = num_cond;
  t::script_replies({win::IDNO, win::IDYES});
  command(405);
  EXPECT_EQ(num_cond, entries);
  command(405);
  EXPECT_LT(num_cond, entries);
  ASSERT_EQ(t::message_boxes().size(), 2u);
  EXPECT_EQ(t::message_boxes()[1].style & win::MB_ICONMASK, win::MB_ICONSTOP);
}

TEST_F(FrameTest, CommentsAndBookmarkCommands) {
  start();
  command(702);
  const win::HWND comments = comments_window();
  ASSERT_TRUE(comments);
  EXPECT_EQ(win::get_owner(comments), frame_);
  command(702);
  EXPECT_EQ(comments_window(), comments);
  // A new song: the open window shows its comments, and its typing is not stored into them.
  win::send_message(win::get_dlg_item(comments, 1), win::WM_SETTEXT, 0,
                    reinterpret_cast<win::LPARAM>("for the old song"));
  // Cleared so that command 100 starts the new song without asking to save; the empty box list
  // below confirms it.
  song_changed = false;
  command(100);
  EXPECT_EQ(win::get_window_text(win::get_dlg_item(comments, 1)), "");
  win::send_message(comments, win::WM_CLOSE);
  t::pump();
  EXPECT_FALSE(comments_window());
  // Checked after the window has closed, since that is when leftover text could still be written
  // into the new song.
  EXPECT_STREQ(comments_buffer, "");
  EXPECT_TRUE(t::message_boxes().empty());

  // Goto in the bookmark list locates the driver there.
  bookmark_add("Chorus", bar_start(5));
  on("EDITBOOKMARKS", [](win::HWND dlg) {
    t::select_item(win::get_dlg_item(dlg, 387), 0);
    click(dlg, 11);
  });
  command(808);
  // The goto takes effect once the timer has run, so the clock is moved on before the position is
  // read.
  clock_->advance(100);
  EXPECT_EQ(curtime, bar_start(5));
  // The program's time and the driver's own position have to agree; checking curtime alone would
  // miss a driver that never moved.
  EXPECT_EQ(ticks_of_driver_position(static_cast<std::uint64_t>(port_driver().get_parameter(PARAM_POSITION))),
            bar_start(5));
  // Not while the transport runs.
  command(150);
  ASSERT_TRUE(is_running());
  command(808);
  command(807);
  command(152);
  // The list still holds only the opening made at rest, so neither command given during playback
  // opened a dialog.
  EXPECT_EQ(opened_, std::vector<std::string>{"EDITBOOKMARKS"});
}

}  // namespace
}  // namespace orv::test

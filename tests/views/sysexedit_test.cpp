// The system exclusive editor driven through its controls: typing bytes,
// Trim, scrolling over block boundaries, the time, OK, Cancel and the
// close question, Export and Import through the file dialogs.
#include "views/sysexedit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/sysexfile.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "song/timebase.h"
#include "tests/views/views_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

// Control numbers in the editor's dialog. The 128 byte fields run from 100 to 227, right up to the
// bar field at 228. BAR is a field here, not a length in ticks as in the other view tests.
constexpr int FIRST_BYTE = 100, BAR = 228, BEAT = 229, TICK = 230, SCROLL = 231, LENGTH = 400;
// FILE_NAME is a field of the file dialog, so it goes with the handle that a FILEOPEN handler
// receives, not with the editor's.
constexpr int EXPORT = 14, IMPORT = 15, TRIM = 16, FILE_NAME = 490;

// Values repeat every 128 bytes, which is one full page of the grid. Two full pages exactly 128
// apart therefore look alike, and the scroll tests also read the row labels or the thumb to tell
// them apart.
std::vector<std::uint8_t> counting(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i & 0x7F);
  return bytes;
}

// The 128 fields as the grid shows them.
std::vector<std::string> grid(HWND dlg) {
  std::vector<std::string> texts;
  for (int i = 0; i < 128; ++i) texts.push_back(win::get_dlg_item_text(dlg, FIRST_BYTE + i));
  return texts;
}
// What the grid shows for `n` bytes of `bytes` from `from` on, the rest empty.
std::vector<std::string> shown(const std::vector<std::uint8_t>& bytes, std::size_t from) {
  // Fields past the end of the message keep the empty string, so a `from` at or beyond the size
  // gives an entirely empty grid. Digits are lower case and padded to two, as the editor writes
  // them.
  std::vector<std::string> texts(128);
  for (std::size_t i = 0; i < 128 && from + i < bytes.size(); ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", bytes[from + i]);
    texts[i] = hex;
  }
  return texts;
}
// Each label is the offset of its row's first byte, in five hexadecimal digits; rows are 16 bytes
// apart.
std::vector<std::string> row_labels(HWND dlg) {
  std::vector<std::string> labels;
  for (int r = 0; r < 8; ++r) labels.push_back(win::get_dlg_item_text(dlg, 300 + r));
  return labels;
}
// The position counts rows of 16 bytes, not bytes: offset 400 is thumb 25.
int thumb(HWND dlg) { return win::get_scroll_pos(win::get_dlg_item(dlg, SCROLL), win::SB_CTL); }
int scroll_max(HWND dlg) {
  int lo = 0, hi = 0;
  win::get_scroll_range(win::get_dlg_item(dlg, SCROLL), win::SB_CTL, &lo, &hi);
  return hi;
}
void scroll(HWND dlg, int code) { t::scroll(win::get_dlg_item(dlg, SCROLL), code); }

class SysexEditorTest : public ViewsTest {
 protected:
  // A 0xF0 event in track 0 at `time`, holding `bytes`.
  static EVENT& sysex_event(const std::vector<std::uint8_t>& bytes, ticks_t time = 0) {
    // The event carries only a reference into the sysex store; the bytes live there. The returned
    // reference points into the track's event vector, so loading the track again or inserting
    // events can leave it dangling.
    EVENT e = make_event(SYSEX, time);
    e.set_sysex_ref(sysex_create(bytes));
    load_track(0, {e}, 1920);
    return patinfo[0].events[0];
  }
  static std::vector<std::uint8_t> bytes_of(const EVENT& e) { return sysex_bytes(e.sysex_ref()); }
};

TEST_F(SysexEditorTest, OpensWithTheBytesTheOffsetsTheLengthAndTheTime) {
  const std::vector<std::uint8_t> bytes = counting(200);
  // In 4/4 at 480 this is 3840 + 480 + 17 = 4337. Bars and beats are shown counting from 1 and
  // ticks from 0, hence 3, 2 and 17 below.
  EVENT& e = sysex_event(bytes, bar_start(3) + 480 + 17);
  // The handler has to be registered before edit_sysex, which runs the dialog to its end and
  // returns 1 for OK or 0 for Cancel. Capturing locals by reference works because they outlive
  // that call.
  on("SYSEXEDIT", [&](HWND dlg) {
    EXPECT_EQ(win::get_window_text(dlg), "System Exclusive Editor");
    EXPECT_EQ(grid(dlg), shown(bytes, 0));
    EXPECT_EQ(row_labels(dlg), (std::vector<std::string>{"00000", "00010", "00020", "00030", "00040", "00050",
                                                         "00060", "00070"}));
    EXPECT_EQ(win::get_dlg_item_text(dlg, LENGTH), "000c8 Hex (200 Dec)");
    EXPECT_EQ(win::get_dlg_item_text(dlg, BAR), "3");
    EXPECT_EQ(win::get_dlg_item_text(dlg, BEAT), "2");
    EXPECT_EQ(win::get_dlg_item_text(dlg, TICK), "17");
    EXPECT_EQ(thumb(dlg), 0);
    // 200 / 16 + 16 = 28: the whole rows of the message and 16 rows of room after it.
    EXPECT_EQ(scroll_max(dlg), 200 / 16 + 16);
    EXPECT_EQ(focus_id(), FIRST_BYTE);
    click(dlg, win::IDOK);
  });
  const ticks_t time = e.time;
  const std::uint16_t ref = e.sysex_ref();
  EXPECT_EQ(edit_sysex({}, e), 1);
  // OK without changes leaves the event alone and takes no undo point.
  EXPECT_EQ(e.sysex_ref(), ref);
  EXPECT_EQ(e.time, time);
  EXPECT_TRUE(undo_points_.empty());
}

TEST_F(SysexEditorTest, TypingGrowsTheMessageUpToTheFieldAndOkKeepsIt) {
  EVENT& e = sysex_event({});
  on("SYSEXEDIT", [&](HWND dlg) {
    type_into(dlg, FIRST_BYTE, "7e");
    EXPECT_EQ(win::get_dlg_item_text(dlg, LENGTH), "00001 Hex (1 Dec)");
    // Typing in the sixth field of a one-byte message makes the length 6; the fields skipped over
    // become part of the message.
    type_into(dlg, FIRST_BYTE + 5, "41");
    EXPECT_EQ(win::get_dlg_item_text(dlg, LENGTH), "00006 Hex (6 Dec)");
    // Bytes 1..4 show what the fresh block holds.
    const std::vector<std::string> all = grid(dlg);
    const std::vector<std::string> start(all.begin(), all.begin() + 7);
    EXPECT_EQ(start, (std::vector<std::string>{"7e", "00", "00", "00", "00", "41", ""}));
    // Text that is no hexadecimal byte changes nothing; bit 7 may be set.
    type_into(dlg, FIRST_BYTE + 2, "zz");
    type_into(dlg, FIRST_BYTE + 3, "F7");
    type_into(dlg, BAR, "2");
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(edit_sysex({}, e), 1);
  // Byte 2 is still 0 because "zz" was refused, and byte 3 took the upper-case F7. All the typing
  // and the new bar together make one undo point.
  EXPECT_EQ(bytes_of(e), (std::vector<std::uint8_t>{0x7E, 0, 0, 0xF7, 0, 0x41}));
  EXPECT_EQ(e.time, bar_start(2));
  EXPECT_EQ(undo_points_, std::vector<std::string>{"Edit"});
  EXPECT_TRUE(song_changed);
}

TEST_F(SysexEditorTest, TrimEndsTheMessageAtTheLastFocusedByteField) {
  EVENT& e = sysex_event(counting(40));
  on("SYSEXEDIT", [&](HWND dlg) {
    // The fourth field; a time field that takes the focus afterwards does not count.
    win::set_focus(win::get_dlg_item(dlg, FIRST_BYTE + 3));
    win::set_focus(win::get_dlg_item(dlg, TICK));
    t::pump();
    click(dlg, TRIM);
    EXPECT_EQ(win::get_dlg_item_text(dlg, LENGTH), "00003 Hex (3 Dec)");
    EXPECT_EQ(grid(dlg), shown(counting(3), 0));
    // The focus returns to the byte field that set the cut, not to the tick field that had it
    // last.
    EXPECT_EQ(focus_id(), FIRST_BYTE + 3);
    // Past the end nothing changes.
    win::set_focus(win::get_dlg_item(dlg, FIRST_BYTE + 20));
    click(dlg, TRIM);
    EXPECT_EQ(win::get_dlg_item_text(dlg, LENGTH), "00003 Hex (3 Dec)");
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(edit_sysex({}, e), 1);
  EXPECT_EQ(bytes_of(e), counting(3));
}

TEST_F(SysexEditorTest, ScrollingRunsOverBlockBoundariesWithoutGaps) {
  const std::vector<std::uint8_t> bytes = counting(1100);
  EVENT& e = sysex_event(bytes);
  on("SYSEXEDIT", [&](HWND dlg) {
    EXPECT_EQ(scroll_max(dlg), 1100 / 16 + 16);
    scroll(dlg, win::SB_PAGEDOWN);
    scroll(dlg, win::SB_PAGEDOWN);
    scroll(dlg, win::SB_PAGEDOWN);
    scroll(dlg, win::SB_LINEDOWN);
    // 3 x 128 + 16 = 400: the rows run from 400 over the boundary at 512 to 527.
    EXPECT_EQ(grid(dlg), shown(bytes, 400));
    EXPECT_EQ(row_labels(dlg).front(), "00190");
    // 0x200 is 512, so the last visible row is the first one of the second block, while the seven
    // rows above it come from the first.
    EXPECT_EQ(row_labels(dlg).back(), "00200");
    EXPECT_EQ(thumb(dlg), 400 / 16);
    // Thumb 64 is offset 64 x 16 = 1024, the start of the third block, which holds 1100 - 1024 =
    // 76 bytes.
    t::drag_thumb(win::get_dlg_item(dlg, SCROLL), 64);
    EXPECT_EQ(grid(dlg), shown(bytes, 1024));  // the last 76 bytes, then empty fields
    scroll(dlg, win::SB_PAGEUP);
    scroll(dlg, win::SB_LINEUP);
    EXPECT_EQ(grid(dlg), shown(bytes, 1024 - 128 - 16));
    // From offset 880 seven pages up would already pass the start; the extra ones check that the
    // position stops at 0.
    for (int i = 0; i < 20; ++i) scroll(dlg, win::SB_PAGEUP);
    EXPECT_EQ(thumb(dlg), 0);
    EXPECT_EQ(grid(dlg), shown(bytes, 0));
    // Past the end: empty rows, as far as 16 rows after the message.
    for (int i = 0; i < 20; ++i) scroll(dlg, win::SB_PAGEDOWN);
    EXPECT_EQ(thumb(dlg), scroll_max(dlg));
    EXPECT_EQ(grid(dlg), std::vector<std::string>(128));
    click(dlg, win::IDCANCEL);
  });
  EXPECT_EQ(edit_sysex({}, e), 0);
}

TEST_F(SysexEditorTest, TypingGoesOnPastAFullBlock) {
  EVENT& e = sysex_event(counting(512));
  on("SYSEXEDIT", [&](HWND dlg) {
    // Four pages of 128 bytes reach offset 512, exactly the end of the message, so the first byte
    // typed has to go into a new block.
    for (int i = 0; i < 4; ++i) scroll(dlg, win::SB_PAGEDOWN);  // rows from 512
    type_into(dlg, FIRST_BYTE, "12");
    type_into(dlg, FIRST_BYTE + 1, "34");
    EXPECT_EQ(win::get_dlg_item_text(dlg, LENGTH), "00202 Hex (514 Dec)");
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(edit_sysex({}, e), 1);
  std::vector<std::uint8_t> expected = counting(512);
  expected.push_back(0x12);
  expected.push_back(0x34);
  EXPECT_EQ(bytes_of(e), expected);
}

TEST_F(SysexEditorTest, CancelAndNoToTheCloseQuestionChangeNothing) {
  EVENT& e = sysex_event(counting(40), 960);
  const auto edit_then = [&](std::function<void(HWND)> close) {
    // Captured by copy, because the handler runs inside a later edit_sysex, when edit_then has
    // returned and its parameter `close` is gone.
    on("SYSEXEDIT", [=](HWND dlg) {
      type_into(dlg, FIRST_BYTE, "55");
      win::set_focus(win::get_dlg_item(dlg, FIRST_BYTE + 10));
      // With the focus on offset 10 the working copy shrinks to ten bytes, so each way of closing
      // has a changed byte, length and time to discard or keep.
      click(dlg, TRIM);
      type_into(dlg, BEAT, "4");  // from beat 3
      close(dlg);
    });
  };
  edit_then([](HWND dlg) { click(dlg, win::IDCANCEL); });
  EXPECT_EQ(edit_sysex({}, e), 0);
  edit_then([](HWND) { t::key(win::VK_ESCAPE); });
  EXPECT_EQ(edit_sysex({}, e), 0);
  // The reply is queued before the dialog opens, since the question comes up while edit_sysex is
  // still running.
  t::script_replies({win::IDNO});
  edit_then([](HWND dlg) { win::send_message(dlg, win::WM_CLOSE); });
  EXPECT_EQ(edit_sysex({}, e), 0);
  EXPECT_EQ(bytes_of(e), counting(40));
  EXPECT_EQ(e.time, 960u);
  EXPECT_TRUE(undo_points_.empty());
  // Three closings but one box: Cancel and Escape discard without asking, and only closing the
  // window puts the question.
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Save Changes?"});
  EXPECT_EQ(t::message_boxes().front().caption, "Orvanta");

  // Yes keeps the changes, as OK does; without changes closing asks nothing.
  t::script_replies({win::IDYES});
  edit_then([](HWND dlg) { win::send_message(dlg, win::WM_CLOSE); });
  EXPECT_EQ(edit_sysex({}, e), 1);
  EXPECT_EQ(bytes_of(e), (std::vector<std::uint8_t>{0x55, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(e.time, 960u + 480);
  on("SYSEXEDIT", [](HWND dlg) { win::send_message(dlg, win::WM_CLOSE); });
  EXPECT_EQ(edit_sysex({}, e), 0);
  // The count stays at two, one question for the No and one for the Yes.
  EXPECT_EQ(box_texts().size(), 2u);
}

TEST_F(SysexEditorTest, TimesOutsideTheMeterAreOutOfRangeAndKeepTheDialogOpen) {
  EVENT& e = sysex_event(counting(4));
  const struct {
    int field;
    const char* text;
  } wrong[] = {{BAR, "0"}, {BAR, "x"}, {BEAT, "0"}, {BEAT, "5"}, {TICK, "480"}, {TICK, "-1"}};
  on("SYSEXEDIT", [&](HWND dlg) {
    type_into(dlg, FIRST_BYTE, "01");
    for (const auto& w : wrong) {
      type_into(dlg, w.field, w.text);
      click(dlg, win::IDOK);
      EXPECT_TRUE(win::is_window_visible(dlg)) << w.text;
      EXPECT_EQ(focus_id(), w.field) << w.text;
      // Putting back a valid value leaves one wrong field at a time, so the focus check names the
      // field under test. After the loop all three time fields hold 1.
      type_into(dlg, w.field, "1");
    }
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(edit_sysex({}, e), 1);
  EXPECT_EQ(box_texts(), std::vector<std::string>(std::size(wrong), "Out of Range."));
  EXPECT_EQ(e.time, bbt_to_time({1, 1, 1}));
  // The six refused attempts take no undo point; only the final OK does.
  EXPECT_EQ(undo_points_, std::vector<std::string>{"Edit"});
}

TEST_F(SysexEditorTest, ExportAndImportGoThroughTheFileDialogs) {
  EVENT& e = sysex_event(counting(20));
  const std::string file = dir() + "/dump.sxd";
  on("SYSEXEDIT", [&](HWND dlg) {
    // Registered from inside the editor's handler, as the file dialog opens on top of the editor
    // while that is still running.
    on("FILEOPEN", [](HWND files) {
      EXPECT_EQ(win::get_window_text(files), "Save Sys. Ex. File");
      // Typed without an extension; the file is written as dump.sxd, which the second export then
      // finds in its way.
      type_into(files, FILE_NAME, "dump");
      t::key(win::VK_RETURN);
    });
    click(dlg, EXPORT);
    // Exporting again asks before replacing.
    on("FILEOPEN", [](HWND files) {
      type_into(files, FILE_NAME, "dump.sxd");
      t::key(win::VK_RETURN);
    });
    t::script_replies({win::IDNO});
    click(dlg, EXPORT);

    // The temporary stream closes at the end of the statement, so the file is complete before
    // Import reads it. F0 and F7 only frame the data and the line break merely separates values,
    // which leaves three bytes.
    std::ofstream(file, std::ios::binary) << "F0 01 02\r\n03 F7";
    on("FILEOPEN", [](HWND files) {
      EXPECT_EQ(win::get_window_text(files), "Open Sys. Ex. File");
      type_into(files, FILE_NAME, "dump.sxd");
      t::key(win::VK_RETURN);
    });
    click(dlg, IMPORT);
    EXPECT_EQ(win::get_dlg_item_text(dlg, LENGTH), "00003 Hex (3 Dec)");
    EXPECT_EQ(grid(dlg), shown({1, 2, 3}, 0));
    // A damaged file is refused with a message and changes nothing.
    std::ofstream(file, std::ios::binary) << "F0 01 0g F7";
    on("FILEOPEN", [](HWND files) {
      type_into(files, FILE_NAME, "dump.sxd");
      t::key(win::VK_RETURN);
    });
    click(dlg, IMPORT);
    EXPECT_EQ(win::get_dlg_item_text(dlg, LENGTH), "00003 Hex (3 Dec)");
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(edit_sysex({}, e), 1);
  EXPECT_EQ(bytes_of(e), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"Replace existing dump.sxd",
                                                   file + ", line 1: \"0g\" is not a hexadecimal number."}));
  EXPECT_EQ(sysex_dir, dir());
}

TEST_F(SysexEditorTest, TheExportedTextIsExact) {
  EVENT& e = sysex_event(counting(20));
  on("SYSEXEDIT", [&](HWND dlg) {
    on("FILEOPEN", [](HWND files) {
      type_into(files, FILE_NAME, "twenty.sxd");
      t::key(win::VK_RETURN);
    });
    click(dlg, EXPORT);
    click(dlg, win::IDCANCEL);
  });
  EXPECT_EQ(edit_sysex({}, e), 0);
  // Binary mode keeps the carriage returns, which are part of the expected text.
  std::ifstream in(dir() + "/twenty.sxd", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // F0 counts as the first of the 16 values on a line, so the line breaks after byte 0e, the
  // fifteenth data byte. Two spaces stand before the closing F7.
  EXPECT_EQ(text.str(), "F0 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e \r\n0f 10 11 12 13  F7");
}

TEST_F(SysexEditorTest, KeysMoveAndScrollTheGrid) {
  const std::vector<std::uint8_t> bytes = counting(600);
  EVENT& e = sysex_event(bytes);
  on("SYSEXEDIT", [&](HWND dlg) {
    win::set_focus(win::get_dlg_item(dlg, FIRST_BYTE + 2));
    t::key(win::VK_NEXT);
    EXPECT_EQ(row_labels(dlg).front(), "00080");
    t::key(win::VK_DOWN);
    EXPECT_EQ(focus_id(), FIRST_BYTE + 18);
    // From field 18 six presses reach 114 in the last row; the seventh keeps the focus there and
    // scrolls one row, from 0x80 to 0x90.
    for (int i = 0; i < 7; ++i) t::key(win::VK_DOWN);  // the last row, then one line on
    EXPECT_EQ(focus_id(), FIRST_BYTE + 114);
    EXPECT_EQ(row_labels(dlg).front(), "00090");
    t::key(win::VK_PRIOR);
    // The first page up goes from offset 144 to 16, the second stops at 0. Field 114 then stands
    // for byte 114, the one typed into below.
    t::key(win::VK_PRIOR);
    EXPECT_EQ(row_labels(dlg).front(), "00000");
    // Tab reaches the next field, as a user fills a row.
    t::type("7f");
    t::key(win::VK_TAB);
    EXPECT_EQ(focus_id(), FIRST_BYTE + 115);
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(edit_sysex({}, e), 1);
  EXPECT_EQ(bytes_of(e)[114], 0x7F);
}

TEST_F(SysexEditorTest, WithoutRoomForTheCopyTheGridStaysEmptyAndTheEventAsItWas) {
  EVENT& e = sysex_event(counting(40));
  // Takes all the remaining blocks after the event's own bytes are stored, so the editor can't get
  // any for its working copy.
  const std::uint16_t hog = sysex_create(std::vector<std::uint8_t>(sysex_blocks_free() * SYSEX_BLOCK_DATA, 1));
  ASSERT_EQ(sysex_blocks_free(), 0u);
  on("SYSEXEDIT", [&](HWND dlg) {
    EXPECT_EQ(grid(dlg), std::vector<std::string>(128));
    type_into(dlg, FIRST_BYTE, "12");
    EXPECT_EQ(win::get_dlg_item_text(dlg, LENGTH), "00000 Hex (0 Dec)");
    click(dlg, win::IDOK);
  });
  // OK still returns 1, yet the event keeps its 40 bytes instead of the empty grid's contents.
  EXPECT_EQ(edit_sysex({}, e), 1);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Out of Memory"});
  EXPECT_EQ(bytes_of(e), counting(40));
  // No event refers to these blocks, so the test has to give them back itself.
  sysex_free(hog);
}

TEST_F(SysexEditorTest, TheEventListsWaysInInsertOnOkAndFreeOnCancel) {
  load_track(0, {note_on(0, 60), note_off(960, 60)}, 1920);
  curtime = 480;
  on("SYSEXEDIT", [](HWND dlg) { click(dlg, win::IDCANCEL); });
  EXPECT_EQ(insert_sysex_dialog({}, 0), 0);
  // Two events were loaded but the track counts three, so an insertion makes four.
  EXPECT_EQ(patinfo[0].num_events(), 3u);
  // Cancelling must also release whatever the dialog stored, or each cancelled insertion would use
  // up blocks.
  EXPECT_EQ(sysex_blocks_in_use(), 0u);
  on("SYSEXEDIT", [](HWND dlg) {
    EXPECT_EQ(win::get_dlg_item_text(dlg, BEAT), "2");
    type_into(dlg, FIRST_BYTE, "43");
    click(dlg, win::IDOK);
  });
  EXPECT_EQ(insert_sysex_dialog({}, 0), 1);
  ASSERT_EQ(patinfo[0].num_events(), 4u);
  EXPECT_EQ(bytes_of(patinfo[0].events[1]), std::vector<std::uint8_t>{0x43});
  EXPECT_EQ(patinfo[0].events[1].time, 480u);
  // Moving it after the note-off: the track is sorted again.
  on("SYSEXEDIT", [](HWND dlg) {
    type_into(dlg, BAR, "2");
    type_into(dlg, BEAT, "1");
    click(dlg, win::IDOK);
  });
  // The new time is 1920, behind the note-off at 960, so the event moves from index 1 to 2.
  // Indices or references taken before the edit no longer fit.
  EXPECT_EQ(edit_sysex_event({}, 0, 1), 1);
  EXPECT_TRUE(patinfo[0].events[2].is_sysex());
  EXPECT_EQ(patinfo[0].events[2].time, 1920u);
  EXPECT_EQ(edit_sysex_event({}, 0, 0), 0);  // a note opens no editor
  // Four calls leave two redraws, as many as were accepted with OK.
  EXPECT_EQ(redraws_, (std::vector<int>{-1, 0}));
}

}  // namespace
}  // namespace orv::test

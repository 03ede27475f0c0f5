// The comments window: where it opens, its edit, the limit of 1024 bytes
// and the question when it closes.
#include "views/notepad.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "files/loadfile.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "song/comments.h"
#include "tests/views/views_fixture.h"

namespace orv::test {
namespace {

namespace t = win::testing;
using win::HWND;

// Checks the comments window from opening to closing: its place and size, the edit that fills it,
// the byte limit, and the question that decides whether the edited text reaches `comments_buffer`.
// The window and the comments are global, so the fixture clears the comments around each test and
// destroys a window left open. Closing is handled synchronously, so a test that has changed the
// text must script the reply before it closes the window.
class CommentsWindowTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    comments_clear();
  }
  void TearDown() override {
    // Destroyed directly rather than closed, so changed text cannot bring up a question here.
    if (const HWND w = comments_window()) win::destroy_window(w);
    comments_clear();
    ViewsTest::TearDown();
  }
  static HWND edit() { return win::get_dlg_item(comments_window(), 1); }
  static std::string text() { return win::get_window_text(edit()); }
  static void close() {
    win::send_message(comments_window(), win::WM_CLOSE);
    t::pump();
  }
  static void type_at_end(const std::string& s) {
    win::set_focus(edit());
    // A position far past the limit of the text puts the caret at its end.
    win::send_message(edit(), win::EM_SETSEL, 100000, 100000);
    t::type(s);
  }
};

TEST_F(CommentsWindowTest, OpensAQuarterOfTheScreenInWithTheCommentsAndOneWindowAtATime) {
  comments_set("Take 3 is the keeper.\nBass: redo bar 12.");
  open_comments_window({});
  t::pump();
  const HWND w = comments_window();
  ASSERT_TRUE(w);
  EXPECT_EQ(win::get_window_text(w), "Comments");
  EXPECT_EQ(win::get_class_name(w), "NotepadClass");
  const win::RECT r = win::get_window_rect(w);
  // On the 1024 by 768 test screen this gives a window at 256, 192 that is 512 wide and 384 high.
  EXPECT_EQ(r.left, 1024 / 4);
  EXPECT_EQ(r.top, 768 / 4);
  EXPECT_EQ(r.width(), 1024 / 2);
  EXPECT_EQ(r.height(), 768 / 2);
  EXPECT_EQ(text(), "Take 3 is the keeper.\nBass: redo bar 12.");
  EXPECT_EQ(win::get_focus(), edit());
  // The edit fills the client area and follows it.
  EXPECT_EQ(win::get_client_rect(edit()), win::get_client_rect(w));
  win::move_window(w, 10, 10, 300, 200);
  t::pump();
  EXPECT_EQ(win::get_client_rect(edit()), win::get_client_rect(w));
  // The command again activates the open window.
  open_comments_window({});
  EXPECT_EQ(comments_window(), w);
  EXPECT_EQ(win::get_active_window(), w);
  // Closing without a change asks nothing.
  close();
  EXPECT_FALSE(comments_window());
  EXPECT_TRUE(box_texts().empty());
}

TEST_F(CommentsWindowTest, YesStoresTheTextAndNoLeavesTheCommentsAsTheyWere) {
  comments_set("old");
  open_comments_window({});
  type_at_end(" and new");
  t::script_replies({win::IDNO});
  // VK_F1 + 3 is F4. The edit has the focus, so the key must get from there to the window.
  t::key(win::VK_F1 + 3, t::ALT);  // Alt+F4 from the edit closes the window
  t::pump();
  EXPECT_FALSE(comments_window());
  EXPECT_STREQ(comments_buffer, "old");
  EXPECT_FALSE(song_changed);

  open_comments_window({});
  type_at_end(" and new");
  t::script_replies({win::IDYES});
  close();
  EXPECT_STREQ(comments_buffer, "old and new");
  EXPECT_TRUE(song_changed);
  // The song's save writes them beside it.
  ASSERT_TRUE(save_song_file(dir() + "/song.sng"));
  std::ifstream in(dir() + "/song.txt", std::ios::binary);
  std::ostringstream saved;
  saved << in.rdbuf();
  // The file holds the whole buffer, not just the text: 11 bytes of "old and new", then zero bytes
  // up to COMMENTS_SIZE.
  EXPECT_EQ(saved.str(), "old and new" + std::string(COMMENTS_SIZE - 11, '\0'));
  // One question for each of the two closes, since the text was changed both times.
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"Save Changes?", "Save Changes?"}));
  EXPECT_EQ(t::message_boxes().back().caption, "Orvanta");
}

TEST_F(CommentsWindowTest, TypingStopsAt1024BytesWithABeep) {
  comments_set(std::string(1022, 'a'));
  open_comments_window({});
  const int beeps = t::beep_count();
  // This makes 1023 bytes. The two-byte letter would make 1025 and is refused, "c" fills the last
  // byte, and "d" is refused: two beeps in all.
  type_at_end("b");
  // A two-byte letter would pass the limit: it is refused whole.
  win::send_message(edit(), win::EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>("\u00e9"));
  type_at_end("cd");
  EXPECT_EQ(text(), std::string(1022, 'a') + "bc");
  EXPECT_EQ(t::beep_count(), beeps + 2);
  t::script_replies({win::IDYES});
  close();
  EXPECT_EQ(std::string(comments_buffer), std::string(1022, 'a') + "bc");
}

}  // namespace
}  // namespace orv::test

// Directory listings in list boxes, and texts beyond ASCII in the controls
// (file names are UTF-8).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/resource.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"

namespace {

using namespace orv::win;
namespace t = orv::win::testing;
namespace fs = std::filesystem;

constexpr const char* kScript = R"(
DIRLIST DIALOG 0, 0, 200, 120
STYLE WS_POPUP | WS_CAPTION | WS_VISIBLE
BEGIN
  LISTBOX 10, 4, 4, 90, 90, LBS_STANDARD
  LISTBOX 11, 100, 4, 90, 90, LBS_STANDARD
  LTEXT   "", 12, 4, 100, 190, 8, SS_NOPREFIX
  EDITTEXT 13, 4, 108, 190, 12
END)";

// The tests fill and read the controls themselves, so the dialog handles no commands; 1 answers
// WM_INITDIALOG and 0 leaves the rest unhandled.
LRESULT quiet_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? 1 : 0; }

// Pairs a scratch directory with a modeless dialog holding two list boxes (10 and 11), a static
// text (12) and an edit field (13). The tests list the directory into the boxes and read the
// result back through messages.
class DirList : public ::testing::Test {
 protected:
  void SetUp() override {
    t::init_for_tests();
    t::reset_records();
    std::string error;
    ASSERT_TRUE(resources().parse(kScript, "dirlist.rc", "/tmp", error)) << error;
    // The process id keeps test processes running side by side out of each other's directory;
    // leftovers under a reused id are removed next.
    dir_ = fs::temp_directory_path() / ("orv-dirlist-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The script spells the name DIRLIST; template names match without regard to case.
    dlg_ = create_dialog("DirList", HWND{}, quiet_proc);
    ASSERT_TRUE(dlg_);
  }
  void TearDown() override {
    destroy_window(dlg_);
    t::pump();
    std::error_code ec;
    // A directory without permissions cannot be opened by remove_all, so they are given back
    // first. In tests that made no "locked" the call fails harmlessly into ec.
    fs::permissions(dir_ / "locked", fs::perms::owner_all, ec);
    fs::remove_all(dir_);
  }
  void touch(const std::string& name) const { std::ofstream(dir_ / name) << "x"; }
  std::vector<std::string> items(int id) const {
    std::vector<std::string> out;
    const auto n = send_dlg_item_message(dlg_, id, LB_GETCOUNT);
    for (int i = 0; i < n; ++i) {
      // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT writes, hence one byte more; the
      // resize to the returned length then drops it again.
      std::string s(static_cast<std::size_t>(send_dlg_item_message(dlg_, id, LB_GETTEXTLEN, i)) + 1, '\0');
      s.resize(static_cast<std::size_t>(send_dlg_item_message(dlg_, id, LB_GETTEXT, i, reinterpret_cast<LPARAM>(s.data()))));
      out.push_back(s);
    }
    return out;
  }

  fs::path dir_;
  HWND dlg_;
};

TEST_F(DirList, FilesMatchIgnoringCaseAndDirectoriesFollowTheParent) {
  for (const char* f : {"b.sng", "A.SNG", "c.mid", ".hidden.sng", "d e é.Sng"}) touch(f);
  std::ofstream(dir_ / std::string("bad\xff.sng")) << "x";  // not UTF-8: cannot be shown
  // "x.sng" fits the file pattern, so it shows that directories stay out of a file listing; ".git"
  // is hidden like a dot file.
  for (const char* d : {"zeta", "Alpha", "#hash", ".git", "x.sng"}) fs::create_directory(dir_ / d);
  fs::create_directory_symlink(dir_ / "zeta", dir_ / "link");

  ASSERT_TRUE(dlg_dir_list(dlg_, dir_.string(), "*.SNG", 10, 0, DDL_FILES));
  EXPECT_EQ(items(10), (std::vector<std::string>{"A.SNG", "b.sng", "d e é.Sng"}));

  ASSERT_TRUE(dlg_dir_list(dlg_, dir_.string(), "", 11, 12, DDL_DIRECTORIES));
  // The symbolic link is listed as a directory because its target is one.
  EXPECT_EQ(items(11), (std::vector<std::string>{"../", "#hash/", "Alpha/", "link/", "x.sng/", "zeta/"}));
  EXPECT_EQ(get_dlg_item_text(dlg_, 12), dir_.string());

  // A pattern that starts with "." shows the hidden names.
  ASSERT_TRUE(dlg_dir_list(dlg_, dir_.string(), ".*", 10, 0, DDL_FILES));
  EXPECT_EQ(items(10), std::vector<std::string>{".hidden.sng"});
}

TEST_F(DirList, RootHasNoParentAndAnUnreadableDirectoryChangesNothing) {
  ASSERT_TRUE(dlg_dir_list(dlg_, "/", "", 11, 12, DDL_DIRECTORIES));
  const auto root = items(11);
  ASSERT_FALSE(root.empty());
  EXPECT_NE(root.front(), "../");

  EXPECT_FALSE(dlg_dir_list(dlg_, (dir_ / "missing").string(), "", 11, 12, DDL_DIRECTORIES));
  // A failed listing must leave both the box and the path text as the listing of "/" filled them.
  EXPECT_EQ(items(11), root);
  EXPECT_EQ(get_dlg_item_text(dlg_, 12), "/");
  if (::geteuid() != 0) {  // root reads every directory
    fs::create_directory(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::none);
    EXPECT_FALSE(dlg_dir_list(dlg_, (dir_ / "locked").string(), "", 11, 12, DDL_DIRECTORIES));
  }
}

TEST_F(DirList, SelectGivesTheEntryAsShown) {
  touch("one.sng");
  fs::create_directory(dir_ / "sub dir");
  dlg_dir_list(dlg_, dir_.string(), "*", 10, 0, DDL_FILES);
  dlg_dir_list(dlg_, dir_.string(), "", 11, 0, DDL_DIRECTORIES);
  // Nothing is selected yet, which gives an empty string instead of the first entry.
  EXPECT_EQ(dlg_dir_select(dlg_, 11), "");
  // Item 0 is "../", so the subdirectory is item 1.
  t::select_item(get_dlg_item(dlg_, 11), 1);
  EXPECT_EQ(dlg_dir_select(dlg_, 11), "sub dir/");
  t::select_item(get_dlg_item(dlg_, 10), 0);
  EXPECT_EQ(dlg_dir_select(dlg_, 10), "one.sng");
}

TEST_F(DirList, ControlTextsAreUtf8BothWays) {
  const std::string name = "Ünïcödé 日本.sng";
  set_dlg_item_text(dlg_, 13, name);
  EXPECT_EQ(get_dlg_item_text(dlg_, 13), name);
  // A buffer too small for the whole text never cuts a character in two:
  // "Ü" and "ï" take two bytes each, so four bytes hold "Ün" (3), not "Ünï" (5).
  char small[5];
  EXPECT_EQ(get_dlg_item_text(dlg_, 13, small, sizeof small), 3);
  EXPECT_STREQ(small, "Ün");

  // Typed as a user would, the characters beyond ASCII included.
  set_dlg_item_text(dlg_, 13, "");
  set_focus(get_dlg_item(dlg_, 13));
  t::type("é 日.mid");
  EXPECT_EQ(get_dlg_item_text(dlg_, 13), "é 日.mid");

  send_dlg_item_message(dlg_, 10, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  // Box 10 was empty before, so its last entry is the one just added.
  EXPECT_EQ(items(10).back(), name);
}

}  // namespace

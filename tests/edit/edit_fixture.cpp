/*
 * Puts the editing layer's shared state back to its start around each test, so that marks, filter,
 * clipboard and undo points do not pass from one test to the next.
 */
#include "tests/edit/edit_fixture.h"

#include <stdlib.h>

#include <filesystem>

#include "edit/cutpaste.h"
#include "edit/filter.h"
#include "edit/region.h"
#include "edit/scope.h"
#include "edit/undo.h"

namespace orv::test {

void EditingTest::SetUp() {
  SongTest::SetUp();
  install_edit_scope(&marked_scope());
  cursor_track = 0;  // as at start; Undo makes it current again
  clear_regions();
  event_filter = EventFilter{};
  clear_clipboard();
  discard_undo();
  std::string dir = ::testing::TempDir() + "orvanta-edit-XXXXXX";
  ASSERT_TRUE(::mkdtemp(dir.data()));
  // Built after mkdtemp, which writes the unique name over the X's in dir itself.
  undo_dir_ = dir + "/orvanta";
  set_undo_directory(undo_dir_);
}

void EditingTest::TearDown() {
  clear_clipboard();
  discard_undo();
  set_undo_directory("");
  // undo_dir_ lies inside the directory mkdtemp made, so the parent is what has to go.
  std::filesystem::remove_all(std::filesystem::path(undo_dir_).parent_path());
  install_edit_scope(nullptr);
  SongTest::TearDown();
}

void EditingTest::select(std::initializer_list<int> tracks) {
  for (TRKINFO& t : trkinfo) t.selected = 0;
  for (int k : tracks) trkinfo[k].selected = 1;
}

std::vector<int> EditingTest::message_ids() const {
  std::vector<int> ids;
  for (const Report& r : reports()) ids.push_back(r.id);
  return ids;
}

}  // namespace orv::test

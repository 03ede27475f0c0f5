/*
 * Gives each view test a scratch directory and a message-box reporter, and withdraws both before
 * the shell fixture below it is torn down.
 */
#include "tests/views/views_fixture.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/window/testing.h"
#include "views/sysexedit.h"

namespace orv::test {

namespace t = win::testing;

void ViewsTest::SetUp() {
  ShellTest::SetUp();
  install_reporter(&boxes_);
  std::string templ = (std::filesystem::temp_directory_path() / "orvanta-views-XXXXXX").string();
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  // Canonical, so that a temporary directory reached through a symbolic link still compares equal
  // to resolved paths.
  dir_ = std::filesystem::canonical(templ).string();
  sysex_dir = dir_;
}

void ViewsTest::TearDown() {
  install_reporter(nullptr);
  sysex_dir.clear();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
  ShellTest::TearDown();
}

std::vector<std::string> ViewsTest::box_texts() {
  std::vector<std::string> texts;
  for (const auto& b : t::message_boxes()) texts.push_back(b.text);
  return texts;
}

}  // namespace orv::test

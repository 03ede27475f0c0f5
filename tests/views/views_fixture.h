// The views and their dialogs under Qt's offscreen platform, on a fresh
// song: the shell's test fixture with the program's own message boxes
// (recorded, answered from a script) and a scratch directory that the
// file dialogs start in.
#pragma once

#include <string>
#include <vector>

#include "shell/messages.h"
#include "tests/shell/shell_fixture.h"

namespace orv::test {

class ViewsTest : public ShellTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::string& dir() const { return dir_; }
  // The texts of the message boxes shown since SetUp.
  static std::vector<std::string> box_texts();

 private:
  BoxReporter boxes_;
  std::string dir_;
};

}  // namespace orv::test

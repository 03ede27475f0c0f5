// orvanta-tool run as a user runs it: songs built in the model are saved to
// a scratch directory of the test's own, and the tool is run there.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/loadfile.h"
#include "tests/song/fixture.h"

namespace orv::test {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ToolTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("orvanta-tool-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    SongTest::TearDown();
  }

  // The song in the model as dir/name.
  std::string save(const std::string& name) {
    const std::string path = (dir / name).string();
    EXPECT_TRUE(save_song_file(path));
    return path;
  }
  // The tool's exit status; what it printed is kept in `output` and `errors`.
  int tool(const std::string& args) {
    const std::string cmd = std::string(ORV_TOOL) + " " + args + " >" + (dir / "stdout").string() + " 2>" +
                            (dir / "stderr").string();
    const int status = std::system(cmd.c_str());
    output = read_file(dir / "stdout");
    errors = read_file(dir / "stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path dir;
  std::string output, errors;
};

}  // namespace orv::test

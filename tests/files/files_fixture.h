// A fresh song and a private scratch directory for every test, with the
// user's configuration directory inside it ("config", not made), and a host
// and a reporter that the test scripts: answers to questions, the choices
// of the file dialogs, and a record of what the commands asked for.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/filehost.h"
#include "tests/song/fixture.h"

namespace orv::test {

class ScriptedReporter : public RecordingReporter {
 public:
  int show(const Report& report) override {
    RecordingReporter::show(report);
    if (report.kind != ReportKind::Question || answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<int> answers;
};

class ScriptedHost : public FileHost {
 public:
  std::optional<FileChoice> song_open_dialog(const std::string& pattern) override {
    dialogs.push_back("open " + pattern);
    return next_choice();
  }
  std::optional<FileChoice> song_save_dialog(const std::string& pattern, const std::string& caption,
                                             const std::string& name) override {
    dialogs.push_back("save " + pattern + " \"" + caption + "\" " + name);
    return next_choice();
  }
  void song_replaced() override { ++replaced; }
  void title_changed(const std::string& text) override { title = text; }
  void load_instrument_database(const std::string& name) override { databases.push_back(name); }

  std::deque<std::optional<FileChoice>> choices;
  std::vector<std::string> dialogs;
  int replaced = 0;
  std::string title;
  std::vector<std::string> databases;  // the names loaded, in order

 private:
  std::optional<FileChoice> next_choice() {
    if (choices.empty()) return std::nullopt;
    auto c = choices.front();
    choices.pop_front();
    return c;
  }
};

// Runs `body` in a child process and returns its exit status, or 100 plus
// the signal that ended it; the child gets its own limits, identity and
// mounts without touching the test's.
int in_child(const std::function<int()>& body);
// In a child: root passes every permission check, so it becomes nobody to
// meet them.
void become_unprivileged();
// Runs `body` in a child that has a disk of its own of `bytes` (a tmpfs,
// seen by that child only) mounted on the existing directory `dir`; the
// status kNoMount when this machine lets no test mount one.
inline constexpr int kNoMount = 77;
int on_small_disk(const std::string& dir, std::size_t bytes, const std::function<int()>& body);

class FilesTest : public SongTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string config_file(const std::string& name) const { return path("config/orvanta/" + name); }
  static std::vector<std::uint8_t> read_file(const std::string& path);
  static void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
  // The names in the scratch directory, sorted.
  std::vector<std::string> directory_listing() const;
  // The bytes save_song_file writes for the song in the model.
  static std::vector<std::uint8_t> song_bytes();
  // Whether the model holds a new, untitled, empty song.
  static bool song_is_new_and_untitled();
  bool reported(ReportKind kind, int id = 0) const;

  ScriptedReporter reporter_;
  ScriptedHost host_;

 private:
  std::string dir_;
  std::optional<std::string> config_home_;  // XDG_CONFIG_HOME before the test
};

}  // namespace orv::test

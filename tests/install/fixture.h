// What the installer's tests share: a private scratch folder, files
// written and read back whole, compression with Debian's mscompress, the
// XDG folders pointed into the scratch folder, and a host that records
// what the steps show and answers from a script.
#pragma once

#include <sys/types.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "install/host.h"

namespace orv::install::test {

class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& dir() const { return dir_; }
  std::string operator/(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

void write_file(const std::string& path, const std::string& bytes, mode_t mode = 0644);
std::string read_file(const std::string& path);
bool exists(const std::string& path);
// The names in a folder, sorted ("" for none), hidden ones included.
std::vector<std::string> names_in(const std::string& dir);
// Bytes that compress, a few hundred K of them by default.
std::string sample_bytes(std::size_t size = 300000, unsigned seed = 1);
// Compresses `path` with mscompress into `packed` (the original stays);
// files under 16 bytes are beyond it.
void compress(const std::string& path, const std::string& packed);

// Files may grow to `bytes` only while it lives: a write beyond fails with
// EFBIG ("File too large"), as a full disk fails with ENOSPC.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// HOME, XDG_CONFIG_HOME and XDG_DATA_HOME under the scratch folder for the
// test's life.
class XdgHome {
 public:
  explicit XdgHome(const Scratch& scratch);
  ~XdgHome();
  XdgHome(const XdgHome&) = delete;
  XdgHome& operator=(const XdgHome&) = delete;
  std::string home, config, data;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Records what the steps show and answers from its queues; an empty queue
// answers Yes, Retry-or-Cancel with Cancel, the destination with quit and a
// disk with cancel.
class RecordingHost : public Host {
 public:
  Reply show(const Message& message, Buttons buttons) override;
  void log(const std::string& text) override { logs.push_back(text); }
  std::optional<std::string> destination(const std::string& proposed) override;
  void status(bool visible) override { status_shown = visible; }
  void step(const std::string& text) override { steps.push_back(text); }
  void item(const std::string& text) override { items.push_back(text); }
  void parts(int count) override { parts_set.push_back(count); }
  void completed(int count) override { completed_set.push_back(count); }
  bool cancelled() override { return cancel_after >= 0 && checks++ >= cancel_after; }
  std::optional<std::string> insert_disk(const std::string& label, const std::string& source_dir) override;
  void offer_readme(const std::string& path) override { readmes.push_back(path); }

  // The message numbers shown, in order.
  std::vector<int> numbers() const;

  std::deque<Reply> replies;
  std::deque<std::optional<std::string>> destinations, disks;
  int cancel_after = -1;  // cancelled from this check on; -1: never
  int checks = 0;

  std::vector<Message> shown;
  std::vector<std::string> logs, steps, items, readmes, proposals, disk_labels;
  std::vector<int> parts_set, completed_set;
  bool status_shown = false;
};

}  // namespace orv::install::test

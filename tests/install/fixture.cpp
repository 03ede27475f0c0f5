/*
 * Gives the installer's tests a disposable world: a temporary folder removed with its object,
 * files and packed copies made in it, and process settings changed for a while. The scoped objects
 * save the old state in their constructors and put it back in their destructors, so nested ones
 * must end in reverse order, as locals do. Environment, signal handling and size limit belong to
 * the whole process. The recording host takes the user's place, answering from queues that a test
 * fills beforehand.
 */
#include "tests/install/fixture.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace orv::install::test {

Scratch::Scratch() {
  // mkdtemp replaces the X's in this very string, so it has to be writable and holds the real name
  // afterwards.
  std::string templ = (std::filesystem::temp_directory_path() / "orvanta-install-XXXXXX").string();
  if (!::mkdtemp(templ.data())) throw std::runtime_error("no scratch folder");
  dir_ = templ;
}

Scratch::~Scratch() {
  // Folders a test made unwritable are opened again so they can go.
  std::error_code ec;
  // The walk enters a folder only on the increment, after its mode has been opened. Links are
  // passed over because chmod would follow them out of the scratch folder. The error codes keep
  // the destructor from throwing.
  for (auto it = std::filesystem::recursive_directory_iterator(dir_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
  std::filesystem::remove_all(dir_, ec);
}

void write_file(const std::string& path, const std::string& bytes, mode_t mode) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are written before the
  // mode is set. The mode is set separately because the umask would trim it at creation.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ::chmod(path.c_str(), mode);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) {
  struct stat st;
  // lstat looks at the name itself, so a link whose target is gone still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string sample_bytes(std::size_t size, unsigned seed) {
  // Words from a small vocabulary with random bytes between them: runs
  // that repeat and runs that do not, as in real programs and documents.
  static const std::string_view kWords[] = {"note ",    "track ", "tempo ", "\x90\x3c\x64", "measure ",
                                            {"\0\0\0\0", 4}, "velocity "};
  // The standard fixes this generator's sequence, so a seed gives the same bytes on each run.
  std::mt19937 gen(seed);
  std::string out;
  while (out.size() < size) {
    out += kWords[gen() % 7];
    if (gen() % 3 == 0) out += static_cast<char>(gen() & 0xFF);
  }
  // The last word may overshoot the size; the surplus is cut off.
  out.resize(size);
  return out;
}

void compress(const std::string& path, const std::string& packed) {
  std::filesystem::create_directories(std::filesystem::path(packed).parent_path());
  // mscompress writes wrong data for files under 16 bytes; msexpand, an
  // expander of its own, catches that, so no test rests on such a file.
  const std::string command = "mscompress '" + path + "' && mv '" + path + "_' '" + packed + "' && msexpand < '" +
                              packed + "' | cmp -s - '" + path + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("mscompress cannot compress " + path);
}

struct FileSizeLimit::Saved {
  struct sigaction signal {};
  rlimit limit{};
};

FileSizeLimit::FileSizeLimit(unsigned long bytes) : saved_(std::make_unique<Saved>()) {
  struct sigaction ignore {};
  // By default SIGXFSZ ends the process. Ignored, it lets the write return EFBIG to the code under
  // test.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &saved_->signal);
  ::getrlimit(RLIMIT_FSIZE, &saved_->limit);
  rlimit limit = saved_->limit;
  // Only the soft limit is lowered; with the hard one untouched, the old value can be restored
  // without privileges.
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &saved_->limit);
  ::sigaction(SIGXFSZ, &saved_->signal, nullptr);
}

XdgHome::XdgHome(const Scratch& scratch)
    : home(scratch / "home"), config(scratch / "home/.config"), data(scratch / "home/.local/share") {
  for (const auto& [name, value] : {std::pair{"HOME", home}, {"XDG_CONFIG_HOME", config}, {"XDG_DATA_HOME", data}}) {
    const char* old = std::getenv(name);
    // Copied, since setenv may invalidate the pointer. An unset variable is stored as nullopt, so
    // that the destructor removes it and does not leave it empty.
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv(name, value.c_str(), 1);
  }
  std::filesystem::create_directories(home);
}

XdgHome::~XdgHome() {
  for (const auto& [name, value] : saved_) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
}

Reply RecordingHost::show(const Message& message, Buttons buttons) {
  shown.push_back(message);
  // A plain OK box takes nothing from the queue, so a test lists replies for real questions only.
  if (buttons == Buttons::Ok) return Reply::Ok;
  if (!replies.empty()) {
    const Reply r = replies.front();
    replies.pop_front();
    return r;
  }
  return buttons == Buttons::YesNo ? Reply::Yes : Reply::Cancel;
}

std::optional<std::string> RecordingHost::destination(const std::string& proposed) {
  proposals.push_back(proposed);
  // An empty queue and a queued nullopt both mean that the user quits.
  if (destinations.empty()) return std::nullopt;
  auto d = destinations.front();
  destinations.pop_front();
  return d;
}

std::optional<std::string> RecordingHost::insert_disk(const std::string& label, const std::string&) {
  disk_labels.push_back(label);
  if (disks.empty()) return std::nullopt;
  auto d = disks.front();
  disks.pop_front();
  return d;
}

std::vector<int> RecordingHost::numbers() const {
  std::vector<int> n;
  for (const Message& m : shown) n.push_back(m.number);
  return n;
}

}  // namespace orv::install::test

#include "tests/files/files_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/file/cursor.h"
#include "files/loadfile.h"
#include "song/comments.h"

namespace orv::test {

void FilesTest::SetUp() {
  SongTest::SetUp();
  comments_clear();
  make_untitled();
  install_reporter(&reporter_);
  install_file_host(&host_);
  std::string templ = (std::filesystem::temp_directory_path() / "orvanta-files-XXXXXX").string();
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  dir_ = templ;
}

void FilesTest::TearDown() {
  install_file_host(nullptr);
  install_reporter(nullptr);
  make_untitled();
  std::error_code ignored;
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(dir_, ignored);
  SongTest::TearDown();
}

std::vector<std::uint8_t> FilesTest::read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void FilesTest::write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> FilesTest::directory_listing() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> FilesTest::song_bytes() {
  MemorySink sink;
  write_song(sink);
  return sink.bytes;
}

bool FilesTest::song_is_new_and_untitled() {
  for (const PATINFO& p : patinfo)
    if (p.num_events() != 1 || !p.last().is_end()) return false;
  return current_song_path.empty() && frame_title() == "Orvanta - (untitled)" && num_bookmarks == 0 &&
         num_cond == 4 && num_meters == 1;
}

bool FilesTest::reported(ReportKind kind, int id) const {
  return std::any_of(reporter_.reports.begin(), reporter_.reports.end(),
                     [&](const Report& r) { return r.kind == kind && r.id == id; });
}

}  // namespace orv::test

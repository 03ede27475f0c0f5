// Directory listings for list boxes.
#include <QtCore/QString>

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <strings.h>
#include <system_error>
#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/window.h"

namespace orv::win {
namespace {

namespace fs = std::filesystem;

// Fills a list box with the entries of a directory and reads the chosen one back. dlg_dir_list
// gathers and sorts the names first and touches the controls only afterwards, so a directory that
// cannot be opened leaves them as they were.
constexpr const char* kParent = "../";

bool shows_as_utf8(const std::string& name) {
  // Invalid bytes turn into replacement characters, so such a name does not survive the round
  // trip.
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toStdString() == name;
}

bool matches(const std::string& pattern, const std::string& name) {
  // FNM_PERIOD makes a leading dot match only a dot written in the pattern.
  return ::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD | FNM_CASEFOLD) == 0;
}

}  // namespace

bool dlg_dir_list(HWND dialog, const std::string& directory, const std::string& pattern, int list_id,
                  int static_id, UINT kinds) {
  std::error_code ec;
  fs::directory_iterator it(directory, ec);
  if (ec) return false;
  std::vector<std::string> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (!shows_as_utf8(name)) continue;
    // A separate error code, so one entry whose kind cannot be read is skipped without ending the
    // scan.
    std::error_code kind_ec;
    if (it->is_directory(kind_ec)) {
      if ((kinds & DDL_DIRECTORIES) && name[0] != '.') entries.push_back(name + "/");
    } else if (it->is_regular_file(kind_ec)) {
      if ((kinds & DDL_FILES) && matches(pattern, name)) entries.push_back(name);
    }
  }
  std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    const int c = ::strcasecmp(a.c_str(), b.c_str());
    // Names equal but for case are ordered by their bytes, which keeps the order definite.
    return c != 0 ? c < 0 : a < b;
  });

  send_dlg_item_message(dialog, list_id, LB_RESETCONTENT);
  for (const std::string& e : entries)
    send_dlg_item_message(dialog, list_id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
  // The root has no relative path and so gets no "../". Inserting at 0 after the other entries
  // puts it first.
  if ((kinds & DDL_DIRECTORIES) && fs::path(directory).has_relative_path())
    send_dlg_item_message(dialog, list_id, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(kParent));
  if (static_id) set_dlg_item_text(dialog, static_id, directory);
  return true;
}

std::string dlg_dir_select(HWND dialog, int list_id) {
  const auto index = send_dlg_item_message(dialog, list_id, LB_GETCURSEL);
  if (index == LB_ERR) return {};
  const auto length = send_dlg_item_message(dialog, list_id, LB_GETTEXTLEN, static_cast<WPARAM>(index));
  if (length <= 0) return {};
  // One byte extra for the terminating zero, cut off again below.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  send_dlg_item_message(dialog, list_id, LB_GETTEXT, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace orv::win

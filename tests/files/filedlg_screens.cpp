// orv-file-dialog-screens OUT_DIR: a picture of the song open dialog over
// a small song directory, with a file picked, for the documentation.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "files/dialogdirs.h"
#include "files/filedlg.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace orv;
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-file-dialog-screens OUT_DIR\n");
    return 2;
  }
  const std::string out_dir = argv[1];
  // A fixed place, so that the picture shows the same directory every time.
  const fs::path root = fs::temp_directory_path() / "orvanta-screens";
  const fs::path songs = root / "Songs";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(songs / "Drafts", ec);
  fs::create_directories(songs / "Live at the Club", ec);
  for (const char* name : {"Blues in F.sng", "demo.SNG", "Étude 3.sng", "Waltz.sng", "groove.mid"})
    std::ofstream(songs / name) << "x";
  song_dir = songs.string();

  win::testing::init_for_tests();
  bool ok = true;
  win::testing::set_modal_handler([&](win::HWND dlg, const std::string& name) {
    win::testing::select_item(win::get_dlg_item(dlg, 470), 0);
    const std::string path = out_dir + "/" + name + ".png";
    if (!win::render_to_png(dlg, path)) {
      std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
      ok = false;
    }
    win::end_dialog(dlg, 0);
  });
  song_open_dialog({});
  fs::remove_all(root, ec);
  return ok ? 0 : 1;
}

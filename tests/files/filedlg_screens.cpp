// orv-file-dialog-screens OUT_DIR: pictures of the song open dialog over a
// small song directory, with a file picked, and of the dialogs of the
// setup, layout and mute map commands, for the documentation.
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
  const fs::path settings = root / "Settings";
  fs::create_directories(settings, ec);
  for (const char* name : {"ORVANTA.CFG", "live.cfg", "studio.cfg", "Editing.LAY", "mixing.lay", "verse.mut",
                           "chorus only.MUT"})
    std::ofstream(settings / name) << "x";
  std::string settings_dir = settings.string();

  win::testing::init_for_tests();
  bool ok = true;
  std::string picture;
  win::testing::set_modal_handler([&](win::HWND dlg, const std::string&) {
    win::testing::select_item(win::get_dlg_item(dlg, 470), 0);
    const std::string path = out_dir + "/" + picture + ".png";
    if (!win::render_to_png(dlg, path)) {
      std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
      ok = false;
    }
    win::end_dialog(dlg, 0);
  });
  picture = "SONGOPEN";
  song_open_dialog({});
  picture = "SETUP";
  file_save_dialog({}, "*.CFG", "Write Configuration File", "ORVANTA.CFG", settings_dir);
  picture = "LAYOUT";
  file_open_dialog({}, "*.LAY", "Open Screen Layout File", settings_dir);
  picture = "MUTEMAP";
  file_save_dialog({}, "*.MUT", "Save Mute Map", "", settings_dir);
  fs::remove_all(root, ec);
  return ok ? 0 : 1;
}

#include "shell/orvanta.h"

#include <cstdio>
#include <string>
#include <vector>

#include "edit/commands.h"
#include "edit/region.h"
#include "edit/scope.h"
#include "edit/undo.h"
#include "engine/getdata.h"
#include "engine/port.h"
#include "engine/record.h"
#include "engine/transport.h"
#include "files/configdir.h"
#include "files/dialogdirs.h"
#include "files/filedlg.h"
#include "files/filemenu.h"
#include "files/instruments.h"
#include "files/loadfile.h"
#include "files/takefile.h"
#include "files/setupfile.h"
#include "platform/portdrv/driver.h"
#include "platform/window/dialog.h"
#include "platform/window/draw.h"
#include "platform/window/menu.h"
#include "platform/window/window.h"
#include "shell/autosave.h"
#include "shell/commands.h"
#include "shell/conductdlg.h"
#include "shell/messages.h"
#include "shell/midioptdlg.h"
#include "shell/recoverdlg.h"
#include "shell/redraw.h"
#include "shell/registry.h"
#include "shell/screen.h"
#include "song/conduct.h"
#include "song/host.h"
#include "song/seq.h"
#include "views/transport.h"
#include "views/trksheet_rules.h"
#include "views/notepad.h"

namespace orv {

win::HWND hwnd_frame;
win::HWND hwnd_transport;
win::HWND keyboard_window;
win::HACCEL frame_accel;

namespace {

using namespace win;

// ---- the seams the engine and the file commands call -------------------------------------

// Driver notifications arrive on the driver's thread and are posted to the
// frame, which hands them to the engine on the program's thread.
class FrameSink : public portdrv::NotificationSink {
 public:
  void post(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) override {
    post_message(frame, msg, wparam, lparam);
  }
  HWND frame;
};

// Without its resources the program has no menu, dialogs or strings to work
// with: it says so, on the terminal and on the screen, and does not start.
bool resources_found() {
  if (!resource_directory().empty()) return true;
  const std::vector<std::string> places = resource_places();
  const std::string text = "Orvanta cannot find its resources (menu, dialogs, fonts, help) in\n" +
                           places.front() + " or\n" + places.back() +
                           ".\nInstall Orvanta again, or set ORV_RESOURCES to the directory that holds them.";
  std::fprintf(stderr, "%s\n", text.c_str());
  message_box(HWND{}, text, "Orvanta", MB_OK | MB_ICONSTOP);
  return false;
}

class ShellViews : public TransportViews {
 public:
  void show_pressed(TransportButton b) override { set_transport_state(transport_state_of(b)); }
  void redraw_transport() override { redraw_counters(); }
  void redraw_position() override { redraw_running_readouts(); }
  void show_beat(std::int32_t beat) override { show_beat_count(beat); }
  void redraw_tempo() override {
    redraw_tempo_readout();
    refresh_tempo_dialog();
  }
  void redraw_meter() override { redraw_meter_readout(); }
  void redraw_sync() override { redraw_sync_readout(); }
  void refresh_position_windows() override { notify_position(HWND{}, -1); }
  void refresh_time_windows() override { notify_located(); }
  // The song editor's marker and the tempo map's line follow the position.
  void redraw_tempo_window() override { post_message(hwnd_tempo, WM_COMMAND, CMD_POSITION_CHANGED, -1); }
  void redraw_song_editor() override { post_message(hwnd_songedit, WM_COMMAND, CMD_POSITION_CHANGED, -1); }
  void redraw_track_sheet() override { post_message(hwnd_trksheet, WM_COMMAND, CMD_REDRAW, 0); }
  void stream_rebuilt() override { notify_stream_rebuilt(); }
  void follow_track(int trk) override { notify_follow_track(trk); }
  void beep() override { message_beep(); }
};

// MIDI input while not recording goes to the active window: a dialog that
// learns a value, or else the active editor window.
class ShellRecordViews : public RecordViews {
 public:
  void input_command(int command, std::uint16_t value) override {
    HWND target = get_active_window();
    if (!target || target == hwnd_frame) target = handle_from<HWND>(send_message(hwnd_mdi_client, WM_MDIGETACTIVE));
    if (target) send_message(target, WM_COMMAND, static_cast<WPARAM>(command), value);
  }
  void take_finished(int trk) override { refresh_all_views(trk); }
  std::string keep_take_aside(std::span<const TrackImage> tracks) override {
    return save_take_file(current_song_path, tracks);
  }
};

class FrameTimer : public PreviewTimer {
 public:
  void start(int ms) override { set_timer(hwnd_frame, TIMER_NOTE, static_cast<UINT>(ms)); }
  void stop() override { kill_timer(hwnd_frame, TIMER_NOTE); }
};

// The song's news: the engine's and the editing layer's (undo for the
// conductor's edits, the regions emptied by a reset), and after a reset
// every view redrawn.
class ShellSongEvents : public EditingSongEvents {
 public:
  bool recording() const override { return engine_song_events().recording(); }
  void tempo_changed_while_recording(std::uint16_t bpm) override {
    engine_song_events().tempo_changed_while_recording(bpm);
  }
  void song_was_reset() override {
    EditingSongEvents::song_was_reset();
    engine_song_events().song_was_reset();
    reset_trksheet();
    refresh_all_views(-1);
  }
};

// The file commands' dialogs, and what follows a load, on the frame.
class ShellFileHost : public DialogFileHost {
 public:
  bool transport_running() const override { return is_running(); }
  void song_load_starting() override { clear_regions(); }
  void send_track_settings() override {
    if (port_is_open()) orv::send_track_settings(SettingsChoice::All);
  }
  void song_replaced() override {
    // No undo reaches across a song that replaced another.
    discard_undo();
    if (!is_running()) {
      curtime = 0;
      mark_dirty();
    }
    reset_trksheet();
    refresh_all_views(-1);
    redraw_counters();
    reload_comments_window();
  }
  void title_changed(const std::string& title) override { set_window_text(hwnd_frame, title); }
  void load_instrument_database(const std::string&) override {
    free_instruments();
    read_instruments();
  }
  // A MIDI file is read or written after its options dialog; closing that
  // dialog without Continue leaves the file alone.
  MidiImport import_midi_file(const std::string& path) override {
    return run_midi_options_dialog(hwnd_frame) ? FileHost::import_midi_file(path) : MidiImport::Untouched;
  }
  int export_midi_file(const std::string& path) override {
    return run_export_dialog(hwnd_frame) ? FileHost::export_midi_file(path) : 0;
  }
};

struct Program {
  std::unique_ptr<portdrv::Driver> driver;
  FrameSink sink;
  ShellViews views;
  ShellRecordViews record_views;
  FrameTimer note_timer;
  ShellSongEvents song_events;
  ShellFileHost file_host;
  BoxReporter reporter;
};

// ---- window classes ---------------------------------------------------------------------

bool register_frame_classes() {
  if (!class_exists("Orvanta")) {
    WNDCLASS wc;
    wc.name = "Orvanta";
    wc.proc = ORVANTAWNDPROC;
    wc.class_extra = 2;
    wc.background = get_sys_color_brush(COLOR_APPWORKSPACE);
    wc.cursor = load_cursor(IDC_ARROW);
    wc.icon = "OrvIcon";
    wc.menu_name = "Orvanta";
    if (!register_class(wc)) return false;
  }
  return register_transport_classes() && register_editor_classes();
}

void frame_create(HWND hwnd) {
  frame_accel = load_accelerators("OrvantaMenu");
  compute_layout(hwnd);
  load_fonts();
  CLIENTCREATESTRUCT ccs;
  ccs.window_menu = get_sub_menu(get_menu(hwnd), WINDOW_MENU_POSITION);
  ccs.first_child_id = FIRST_CHILD_ID;
  const UINT style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL;
  hwnd_mdi_client =
      create_window("MDIClient", "", style, 0, 0, 0, 0, hwnd, ID_MDI_CLIENT, reinterpret_cast<LPARAM>(&ccs));
  show_window(hwnd_mdi_client, SW_SHOW);
}

void frame_destroy() {
  kill_timer(hwnd_frame, TIMER_REBUILD);
  end_autosave();
  kill_timer(hwnd_frame, TIMER_NOTE);
  program_ready = false;
  port_close();
  install_transport_views(nullptr);
  install_record_views(nullptr);
  install_preview_timer(nullptr);
  install_redraw_handler(nullptr);
  install_file_host(nullptr);
  install_regions_listener(nullptr);
  install_edit_scope(nullptr);
  install_song_events(nullptr);
  install_reporter(nullptr);
  free_instruments();
  free_fonts();
  forget_windows();
  hwnd_frame = hwnd_transport = keyboard_window = HWND{};
  post_quit_message(0);
}

void frame_size(int width, int height) {
  move_window(hwnd_mdi_client, 0, transport_height, width, std::max(0, height - transport_height));
  move_window(hwnd_transport, -1, -1, width + 2, transport_height + 1);
  send_message(hwnd_mdi_client, WM_MDIICONARRANGE);
}

}  // namespace

bool transport_key_down(int vk) {
  std::optional<TransportKey> key;
  if (vk >= VK_F1 && vk <= VK_F12) key = transport_key_for_function(vk - VK_F1 + 1);
  else if (vk < 0x80) key = transport_key_for_char(vk);
  if (!key) return false;
  transport_key(*key);
  return true;
}

LRESULT ORVANTAWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (handle_notification(msg, wp, lp)) return 0;
  switch (msg) {
    case WM_CREATE: frame_create(hwnd); return 0;
    case WM_DESTROY: frame_destroy(); return 0;
    case WM_SIZE: frame_size(point_x(lp), point_y(lp)); return 0;
    case WM_ACTIVATE:
      if (wp && port_is_open()) own_tempo_map = port_driver().attach_conductor(seq_handle(), &tempobuf);
      return def_frame_proc(hwnd, hwnd_mdi_client, msg, wp, lp);
    case WM_CLOSE:
      if (ask_to_save()) destroy_window(hwnd);
      return 0;
    case WM_QUERYENDSESSION: return ask_to_save() ? 1 : 0;
    case WM_KEYDOWN:
      if (is_window(keyboard_window)) send_message(keyboard_window, msg, wp, lp);
      else transport_key_down(static_cast<int>(wp));
      return 0;
    case WM_TIMER:
      if (wp == TIMER_REBUILD) {
        if (!disable_playback) timer_tick();
        autosave_tick();
      }
      if (wp == TIMER_NOTE) {
        kill_timer(hwnd, TIMER_NOTE);
        note_timer_fired();
      }
      return 0;
    case WM_INITMENU: init_menu(get_menu(hwnd)); return 0;
    // Each pop-up shows the items as they are when it opens.
    case WM_INITMENUPOPUP:
      init_menu(get_menu(hwnd));
      return def_frame_proc(hwnd, hwnd_mdi_client, msg, wp, lp);
    case WM_OFFER_RECOVERY: offer_recovery(hwnd); return 0;
    case WM_COMMAND:
      switch (dispatch_command(hwnd, loword(wp))) {
        case Dispatch::Handled: return 0;
        case Dispatch::HandledThenDefault: return def_window_proc(hwnd, msg, wp, lp);
        case Dispatch::Unknown: return def_frame_proc(hwnd, hwnd_mdi_client, msg, wp, lp);
      }
      return 0;
    default: return def_frame_proc(hwnd, hwnd_mdi_client, msg, wp, lp);
  }
}

HWND start_orvanta(StartOptions options) {
  static Program program;
  init_window_layer();
  if (!resources_found() || !register_frame_classes()) return {};

  hwnd_frame = create_window("Orvanta", "Orvanta - (untitled)", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, HWND{}, 0, 0, load_menu("Orvanta"));
  if (!hwnd_frame) return {};
  // Wide enough for the whole transport bar.
  if (const RECT r = get_window_rect(hwnd_frame); r.width() < transport_bar_width())
    move_window(hwnd_frame, r.left, r.top, transport_bar_width(), r.height());

  install_reporter(&program.reporter);
  program.sink.frame = hwnd_frame;
  portdrv::DriverOptions driver_options;
  driver_options.config = portdrv::read_config(portdrv::default_config_path());
  driver_options.backend = std::move(options.backend);
  program.driver = std::make_unique<portdrv::Driver>(std::move(driver_options));
  const bool driver_open = port_open(*program.driver, program.sink);
  announce_backend();

  build_seqdefault();
  install_song_events(&program.song_events);
  install_edit_scope(&marked_scope());
  install_regions_listener(notify_regions_changed);
  install_transport_views(&program.views);
  install_record_views(&program.record_views);
  install_preview_timer(&program.note_timer);
  install_redraw_handler(refresh_all_views);
  program.file_host.set_owner(hwnd_frame);
  install_file_host(&program.file_host);
  song_reset();
  song_changed = false;
  make_untitled();

  // The dialogs start in the current directory, except that setups live
  // in the program's directory; what comes with the program lies beside it.
  song_dir.clear();
  layout_dir.clear();
  mute_dir.clear();
  setup_dir = user_config_dir();
  program_files_dir = file_beside_program("resources");
  FileRefusal unread;
  const bool database_opened = read_instruments(&unread) || unread.message != 0;

  hwnd_transport = create_window("Transport", "Transport", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, hwnd_frame,
                                 ID_TRANSPORT);
  show_window(hwnd_frame, options.show);
  const RECT rc = get_client_rect(hwnd_frame);
  frame_size(rc.right, rc.bottom);
  update_window(hwnd_frame);

  create_permanent_windows(hwnd_mdi_client);
  program_ready = true;
  read_setup(STARTUP_SETUP);

  if (!options.song.empty()) open_startup_file(options.song);
  reset_trksheet();
  set_window_text(hwnd_frame, frame_title());

  curtime = 0;
  if (port_is_open()) port_driver().reset();
  mark_dirty();
  prepare();
  post_message(hwnd_trksheet, WM_COMMAND, CMD_REDRAW, 0);

  set_timer(hwnd_frame, TIMER_REBUILD, 100);
  read_autosave_setting();
  // Without the driver, or with a database that exists but cannot be
  // opened, the program ends once the loop starts.
  const bool starting = driver_open && database_opened;
  if (!starting) post_quit_message(1);
  tile_windows();
  // Said over the whole frame, once it shows.
  report_backend_failures();
  // From the message loop, once the frame stands; a program that is about
  // to end keeps the copies for the next start.
  if (starting) post_message(hwnd_frame, WM_OFFER_RECOVERY);
  return hwnd_frame;
}

int run_orvanta() { return run_message_loop(hwnd_frame, frame_accel); }

}  // namespace orv

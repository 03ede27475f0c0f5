/*
 * Creates the MDI child windows, remembers the open editors in a fixed table of slots and passes
 * change notices to them. KINDS ties an editor's kind to its window class, title and flags;
 * new_editor_window builds from that row and stores the flags in a slot, and the notify functions
 * pick receivers by those flags. The track sheet, song editor and tempo map have their own handles
 * outside the table, so code that must reach them names them separately. create_permanent_windows
 * sets the MDI client, so it must run before an editor is opened.
 */
#include "shell/registry.h"

#include <algorithm>
#include <string>

#include "editors/curvedit.h"
#include "editors/evntlist.h"
#include "editors/faders.h"
#include "editors/noteedit.h"
#include "platform/window/draw.h"
#include "platform/window/window.h"
#include "shell/messages.h"
#include "shell/orvanta.h"
#include "shell/screen.h"
#include "song/seq.h"
#include "song/timebase.h"
#include "views/songedit.h"
#include "views/tempo.h"
#include "views/trksheet.h"

namespace orv {

// A slot whose window is null is free; slots are reused, so the order is not the order of opening.
std::array<WindowEntry, MAXWINDOWS> window_registry;
win::HWND hwnd_mdi_client;
win::HWND hwnd_trksheet;
win::HWND hwnd_songedit;
win::HWND hwnd_tempo;
// Measures a zooming editor shows: 1, 3 or 9, moved by factors of three in zoom_in and zoom_out.
int edit_measures = 3;

namespace {

using namespace win;

struct KindInfo {
  int kind;
  const char* class_name;
  const char* base;  // the title's base name
  const char* icon;
  UINT style;
  // The value kept in the registry slot: the kind under KIND_MASK, together with bits such as
  // FOLLOWS_POSITION and NOTE_LIST that select which notices the window gets.
  int flags;
  bool zooms;        // a time-based editor
  bool channel;      // titled with the channel too
};

// The class name is also the key by which a window finds its row again, so it must differ from row
// to row.
constexpr KindInfo KINDS[] = {
    {KIND_PITCH_BEND, "PitchBend", "Pitch Bend", "Guitar", 0, 0x101, true, true},
    {KIND_AFTER_TOUCH, "AfterTouch", "After Touch", "hand", 0, 0x102, true, true},
    {KIND_CONTROLLERS, "Controller", "Controllers", "Controls", 0, 0x103, true, true},
    {KIND_VELOCITY, "Velocity", "Velocity", "velocity", 0, 0x304, true, false},
    {KIND_EVENT_LIST, "EvList", "Event List", "evntlist", CS_DBLCLKS, 0x305, false, false},
    {KIND_NOTE_EDITOR, "NoteEdit", "Note Editor", "noteedit", CS_DBLCLKS, 0x306, true, false},
    {KIND_FADERS, "Faders", "Faders", "Faders", 0, 0x007, false, false},
};

const KindInfo* kind_info(int kind) {
  for (const KindInfo& k : KINDS)
    if (k.kind == kind) return &k;
  return nullptr;
}

const KindInfo* kind_of_class(const std::string& class_name) {
  for (const KindInfo& k : KINDS)
    if (class_name == k.class_name) return &k;
  return nullptr;
}

// The window word that keeps the track an editor shows.
constexpr int WORD_TRACK = 0;

// `channel` 1..16 for the editors of one channel; 0 takes the track's own
// (channel 1 for a track of mixed channels).
void set_editor_title(HWND hwnd, const KindInfo& k, int trk, int channel = 0) {
  // The faders belong to no single track, so their title stays as created.
  if (k.kind == KIND_FADERS) return;
  const bool iconic = is_iconic(hwnd);
  // Tracks count from 0 here and from 1 in titles: track 0 with chan 0 is titled as track 1,
  // channel 1.
  if (channel == 0) channel = trkinfo[trk].chan ? int{trkinfo[trk].chan} : 1;
  const std::string title = k.channel ? editor_title(k.base, trk + 1, channel, track_name(trk), iconic)
                                      : editor_title(k.base, trk + 1, track_name(trk), iconic);
  set_window_text(hwnd, title);
}

void draw_lines(HWND hwnd, const std::vector<std::string>& lines) {
  PAINTSTRUCT ps;
  const HDC dc = begin_paint(hwnd, ps);
  set_bk_mode(dc, TRANSPARENT);
  select_object(dc, get_stock_font(SYSTEM_FIXED_FONT));
  int y = line_height / 2;
  for (const std::string& line : lines) {
    text_out(dc, char_width, y, line);
    y += line_height;
  }
  end_paint(hwnd, ps);
}

// What every editor window does alike until its own procedure takes over:
// a notification redraws it, activation makes it the keyboard window, and
// the transport keys work in it. True when the message was one of those.
bool common_child_message(HWND hwnd, UINT msg, WPARAM wp) {
  switch (msg) {
    case WM_COMMAND:
      // The notification commands are taken as one unbroken range, so a new one must be numbered
      // between these two ends to be redrawn here.
      if (loword(wp) < CMD_POSITION_CHANGED || loword(wp) > CMD_FOLLOW_TRACK) return false;
      invalidate_rect(hwnd, nullptr, true);
      return true;
    case WM_MDIACTIVATE:
      if (wp) keyboard_window = hwnd;
      // Returning false lets the caller still pass the activation on to the default MDI handling.
      return false;
    case WM_KEYDOWN: return transport_key_down(static_cast<int>(wp));
    default: return false;
  }
}

// The on-demand editors show what they are until their own content is
// built.
LRESULT EDITORWNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const KindInfo* k = kind_of_class(get_class_name(hwnd));
  // The title is renewed before common_child_message, which ends the handling of a notification by
  // returning true.
  if (k && msg == WM_COMMAND && loword(wp) == CMD_TRACK_RENAMED && get_window_word(hwnd, WORD_TRACK) == lp)
    set_editor_title(hwnd, *k, get_window_word(hwnd, WORD_TRACK));
  if (common_child_message(hwnd, msg, wp)) return 0;
  switch (msg) {
    case WM_CREATE:
      if (k) {
        const int trk = curtrack() >= 0 ? curtrack() : 0;
        set_window_word(hwnd, WORD_TRACK, static_cast<std::uint16_t>(trk));
        set_editor_title(hwnd, *k, trk);
      }
      return 0;
    case WM_SIZE:
      // A change of size may mean minimized or restored, and the title is built differently for an
      // icon.
      if (k) set_editor_title(hwnd, *k, get_window_word(hwnd, WORD_TRACK));
      return def_mdi_child_proc(hwnd, msg, wp, lp);
    case WM_DESTROY:
      unregister_window(hwnd);
      // Without this, keys reaching the frame would still be forwarded to a destroyed window.
      if (keyboard_window == hwnd) keyboard_window = HWND{};
      return 0;
    case WM_PAINT: {
      std::vector<std::string> lines{get_window_text(hwnd)};
      if (k && k->zooms) lines.push_back("Shows " + std::to_string(edit_measures) + " measures.");
      lines.push_back("Position " + format_position(curtime));
      draw_lines(hwnd, lines);
      return 0;
    }
    default: return def_mdi_child_proc(hwnd, msg, wp, lp);
  }
}

// The procedure of each kind's window; the kinds still to be built share
// EDITORWNDPROC.
WNDPROC editor_proc(int kind) {
  switch (kind) {
    case KIND_EVENT_LIST: return EVLISTWNDPROC;
    case KIND_FADERS: return FADERSWNDPROC;
    case KIND_NOTE_EDITOR: return NOTEEDITWNDPROC;
    case KIND_VELOCITY: return VELOCITYWNDPROC;
    case KIND_CONTROLLERS: return CONTROLLERWNDPROC;
    case KIND_AFTER_TOUCH: return AFTERTOUCHWNDPROC;
    case KIND_PITCH_BEND: return PITCHBENDWNDPROC;
    default: return EDITORWNDPROC;
  }
}

bool register_one(const std::string& name, WNDPROC proc, UINT style, const std::string& icon, int extra) {
  // A class that already exists counts as success and keeps its first settings, so registering
  // twice does no harm.
  if (class_exists(name)) return true;
  WNDCLASS wc;
  wc.name = name;
  wc.proc = proc;
  wc.style = style | CS_HREDRAW | CS_VREDRAW;
  wc.window_extra = extra;
  wc.background = get_stock_brush(WHITE_BRUSH);
  wc.cursor = load_cursor(IDC_ARROW);
  wc.icon = icon;
  return register_class(wc);
}

template <class F>
void for_registered(F&& f) {
  // is_window passes over free slots as well as handles whose window has gone without being
  // unregistered.
  for (const WindowEntry& e : window_registry)
    if (is_window(e.window)) f(e.window, e.flags);
}

HWND create_child(const std::string& class_name, const std::string& title, UINT style) {
  MDICREATESTRUCT cs;
  cs.class_name = class_name;
  cs.title = title;
  cs.style = style;
  return mdi_create_child(hwnd_mdi_client, cs);
}

// The message is queued and handled later from the message loop; callers that need the window to
// react before they go on use send_message instead.
void post_command(HWND hwnd, int command, LPARAM value) { post_message(hwnd, WM_COMMAND, command, value); }

}  // namespace

bool register_editor_classes() {
  bool ok = register_one("TrkSheet", TRKSHEETWNDPROC, CS_DBLCLKS, "trksheet", 0) &&
            register_one("SongEdit", SONGEDITWNDPROC, CS_DBLCLKS, "songedit", 0) &&
            register_one("Tempo", TEMPOWNDPROC, 0, "tempo", 0);
  // The 2 extra bytes hold the window word at WORD_TRACK. After a failure the remaining classes
  // are not tried.
  for (const KindInfo& k : KINDS) ok = ok && register_one(k.class_name, editor_proc(k.kind), k.style, k.icon, 2);
  return ok;
}

void create_permanent_windows(HWND client) {
  // Set first, because create_child takes its parent from this variable.
  hwnd_mdi_client = client;
  hwnd_trksheet = create_child("TrkSheet", "Track Sheet", 0);
  hwnd_songedit = create_child("SongEdit", "Song Editor", WS_MINIMIZE);
  hwnd_tempo = create_child("Tempo", "Tempo Map", WS_MINIMIZE);
  show_window(hwnd_songedit, SW_SHOWMINIMIZED);
  show_window(hwnd_tempo, SW_SHOWMINIMIZED);
  // Activation comes after the other two windows are made and minimized, so that the track sheet
  // ends up in front with the focus.
  send_message(client, WM_MDIACTIVATE, hwnd_trksheet.id);
  set_focus(hwnd_trksheet);
}

// Drops the handles without destroying a window; the windows themselves must be closed elsewhere.
void forget_windows() {
  window_registry = {};
  hwnd_mdi_client = hwnd_trksheet = hwnd_songedit = hwnd_tempo = HWND{};
}

void retitle_editor(HWND hwnd, int track) {
  if (const KindInfo* k = kind_of_class(get_class_name(hwnd))) set_editor_title(hwnd, *k, track);
}

void retitle_editor(HWND hwnd, int track, int channel) {
  if (const KindInfo* k = kind_of_class(get_class_name(hwnd))) set_editor_title(hwnd, *k, track, channel);
}

int kind_flags(int kind) {
  const KindInfo* k = kind_info(kind);
  return k ? k->flags : 0;
}

HWND new_editor_window(int kind) {
  const KindInfo* k = kind_info(kind);
  if (!k || !is_window(hwnd_mdi_client)) return {};
  const std::string title = kind == KIND_FADERS ? k->base : std::string(k->base) + ":1";
  const HWND hwnd = create_child(k->class_name, title, 0);
  // The slot is filled after creation, so while the window handles WM_CREATE it is not yet in the
  // registry and gets no notices.
  if (hwnd) register_window(hwnd, k->flags);
  return hwnd;
}

// Takes the first free slot and returns false when none is left. A window already present is not
// looked for, so a second call would give it a second slot.
bool register_window(HWND window, int flags) {
  for (WindowEntry& e : window_registry) {
    if (!e.window) {
      e = {window, flags};
      return true;
    }
  }
  return false;
}

void unregister_window(HWND window) {
  for (WindowEntry& e : window_registry)
    if (e.window == window) e = {};
}

int registered_flags(HWND window) {
  // Free slots hold a null handle, so a null argument must be ruled out or it would match one of
  // them.
  for (const WindowEntry& e : window_registry)
    if (window && e.window == window) return e.flags;
  return 0;
}

std::vector<HWND> enumerate_windows() {
  std::vector<HWND> all;
  for (HWND h : {hwnd_trksheet, hwnd_songedit, hwnd_tempo})
    if (is_window(h)) all.push_back(h);
  for_registered([&](HWND h, int) { all.push_back(h); });
  return all;
}

void close_all_windows() {
  for (HWND h : {hwnd_trksheet, hwnd_songedit, hwnd_tempo}) show_window(h, SW_MINIMIZE);
  // The handles are copied first because destroying an editor can clear its slot while the
  // registry is being walked.
  std::vector<HWND> open;
  for_registered([&](HWND h, int) { open.push_back(h); });
  for (HWND h : open) send_message(hwnd_mdi_client, WM_MDIDESTROY, h.id);
}

// Splits n windows into rows of nearly equal length. k ends as the whole part of the square root
// of n, and n / k rows get k windows each. For n = 7, k is 2, giving 3 rows with 1 left over, so
// the result is {2, 2, 3}. Zero or fewer windows give no rows.
std::vector<int> tile_rows(int n) {
  if (n <= 0) return {};
  int k = 2;
  while (k * k <= n) ++k;
  --k;
  const int rows = n / k;
  int extra = n % k;
  std::vector<int> counts;
  for (int i = 0; i < rows; ++i) {
    // The left-over windows go to the last rows, one each. They always fit, since extra is below k
    // and there are at least k rows.
    if (extra >= rows - i) {
      counts.push_back(k + 1);
      --extra;
    } else {
      counts.push_back(k);
    }
  }
  return counts;
}

void tile_windows() {
  // The icons are arranged before they are measured, and the tallest decides how much height is
  // kept free for them.
  send_message(hwnd_mdi_client, WM_MDIICONARRANGE);
  // The icons take one row along the bottom.
  int icons = 0;
  std::vector<HWND> open;
  for (HWND h : enumerate_windows()) {
    if (is_iconic(h)) {
      const RECT r = get_window_rect(h);
      icons = std::max(icons, r.bottom - r.top);
      continue;
    }
    // A maximized window is restored first so that the size given below takes effect.
    if (is_zoomed(h)) show_window(h, SW_RESTORE);
    open.push_back(h);
  }
  const std::vector<int> rows = tile_rows(static_cast<int>(open.size()));
  if (rows.empty()) return;
  const RECT client = get_client_rect(hwnd_mdi_client);
  const int height = client.bottom - icons;
  if (height <= 0) return;
  const int row_height = height / static_cast<int>(rows.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Whole division leaves a few pixels unused: 1000 across 3 windows gives 333 each and 1 left
    // at the right.
    const int width = client.right / rows[i];
    for (int j = 0; j < rows[i]; ++j, ++next)
      move_window(open[next], j * width, static_cast<int>(i) * row_height, width, row_height);
  }
}

bool can_zoom(HWND window) {
  // The tempo map has no slot and so no flags, yet it zooms like the time-based editors.
  if (window && window == hwnd_tempo) return true;
  const KindInfo* k = kind_info(registered_flags(window) & KIND_MASK);
  return k && k->zooms;
}

namespace {

void redraw_after_zoom() {
  for_registered([](HWND h, int flags) {
    if ((flags & KIND_MASK) & 3) invalidate_rect(h, nullptr, true);
  });
  // Packed as in notify_redraw: -1 in the low half stands for no particular track, 1 in the high
  // half asks for scrolling.
  const LPARAM scroll = make_lparam(-1, 1);
  for_registered([&](HWND h, int flags) {
    if (flags & FOLLOWS_POSITION) post_command(h, CMD_REDRAW, scroll);
  });
  post_command(hwnd_tempo, CMD_REDRAW, scroll);
  post_command(hwnd_songedit, CMD_REDRAW, scroll);
}

}  // namespace

void zoom_in() {
  // Another division would turn 1 into 0 measures, so zooming in stops here.
  if (edit_measures == 1) return;
  edit_measures /= 3;
  redraw_after_zoom();
}

void zoom_out() {
  if (edit_measures >= 9) return;
  edit_measures *= 3;
  redraw_after_zoom();
}

// Posted to editors that follow the position, leaving out minimized ones and the sender, which has
// its own position up to date already.
void notify_position(HWND sender, int track) {
  for_registered([&](HWND h, int flags) {
    if ((flags & FOLLOWS_POSITION) && !is_iconic(h) && h != sender) post_command(h, CMD_POSITION_CHANGED, track);
  });
}

// Sent rather than posted, so the editors have handled the new position when this returns;
// minimized ones are told too.
void notify_located() {
  for_registered([](HWND h, int flags) {
    if (flags & KIND_MASK) send_message(h, WM_COMMAND, CMD_POSITION_CHANGED, -1);
  });
}

namespace {

// The track lists, then the note lists, that a redraw reaches.
void redraw_registered(HWND sender, LPARAM value) {
  for_registered([&](HWND h, int flags) {
    // Note lists are left to the second pass, which reaches them even when minimized.
    if ((flags & FOLLOWS_POSITION) && !(flags & NOTE_LIST) && !is_iconic(h) && h != sender)
      post_command(h, CMD_REDRAW, value);
  });
  for_registered([&](HWND h, int flags) {
    if ((flags & NOTE_LIST) && h != sender) post_command(h, CMD_REDRAW, value);
  });
}

}  // namespace

// Posts the redraw requests and returns before they are handled. The sender is spared among the
// registered editors only; the three permanent windows are told regardless. The track sheet gets 0
// in place of the packed track and scroll flag.
void notify_redraw(HWND sender, int track, bool scroll) {
  const LPARAM value = make_lparam(track, scroll ? 1 : 0);
  post_command(hwnd_trksheet, CMD_REDRAW, 0);
  post_command(hwnd_songedit, CMD_REDRAW, value);
  post_command(hwnd_tempo, CMD_REDRAW, value);
  redraw_registered(sender, value);
}

void notify_track_renamed(int track) {
  for_registered([&](HWND h, int flags) {
    // The track travels in lParam, so an editor can compare it with its own and leave its title
    // alone when they differ.
    if (flags & FOLLOWS_POSITION) send_message(h, WM_COMMAND, CMD_TRACK_RENAMED, track);
  });
}

void notify_stream_rebuilt() {
  for_registered([](HWND h, int flags) {
    if (flags & KIND_MASK) send_message(h, WM_COMMAND, CMD_STREAM_REBUILT, 0);
  });
}

void notify_follow_track(int track) {
  if (!seqinfo.follow_track) return;
  for_registered([&](HWND h, int flags) {
    if (flags & FOLLOWS_POSITION) send_message(h, WM_COMMAND, CMD_FOLLOW_TRACK, track);
  });
}

void refresh_all_views(int track) {
  const LPARAM value = make_lparam(track, 0);
  post_command(hwnd_trksheet, CMD_REDRAW, 0);
  post_command(hwnd_songedit, CMD_REDRAW, value);
  // The empty handle stands for no sender, so no open editor is left out on that account.
  redraw_registered(HWND{}, value);
  post_command(hwnd_tempo, CMD_REDRAW, value);
  // This one is sent, so the editors handle it before the redraws still waiting in the queue.
  notify_stream_rebuilt();
}

namespace {

std::vector<HWND>& tool_palettes() {
  static std::vector<HWND> palettes;
  return palettes;
}

}  // namespace

void register_tool_palette(HWND palette) {
  // A palette registered twice is kept once, so it gets a single message for each change.
  if (std::find(tool_palettes().begin(), tool_palettes().end(), palette) == tool_palettes().end())
    tool_palettes().push_back(palette);
}

void unregister_tool_palette(HWND palette) { std::erase(tool_palettes(), palette); }

void notify_regions_changed(int count) {
  // Palettes whose window is gone are passed over but stay listed until they are unregistered.
  for (HWND palette : tool_palettes())
    if (is_window(palette)) post_command(palette, CMD_REGIONS_CHANGED, count);
}

}  // namespace orv

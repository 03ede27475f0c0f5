/*
 * Runs the dialogs for the meter map, the start meter, the tempo and the SMPTE display. A meter is
 * copied into a MeterFields, edited through the table-driven run_dialog() and handed to the meter
 * map functions only when that returns DLG_STORED; the list is then refilled from the map. The
 * tempo dialog outlives the call that opens it, so tempo_dlg and tempo_owner keep its state
 * between calls, and typed and scrolled values both end in apply_tempo().
 */
#include "shell/conductdlg.h"

#include <algorithm>

#include "platform/window/dialog.h"
#include "platform/window/menu.h"
#include "platform/window/window.h"
#include "shell/dlghandler.h"
#include "shell/redraw.h"
#include "song/conduct.h"
#include "song/host.h"
#include "song/smpte.h"

namespace orv {
namespace {

using namespace win;

inline constexpr int METER_LIST = 372;
inline constexpr int BTN_DELETE = 9;
inline constexpr int BTN_EDIT = 10;
inline constexpr int BTN_ADD = 12;
inline constexpr int BTN_NEW = 13;
inline constexpr int TEMPO_EDIT = 397;
inline constexpr int TEMPO_BAR = 398;
inline constexpr int MAX_BAR = 999;

// ---- meter -----------------------------------------------------------------------
// The variables of "METER" and "METERMAPEDIT"; the beat length is the
// index of the checked radio button, the beat unit being 1 << index.
struct MeterFields {
  int bar = 2;
  int num = 4;
  int unit = 2;
};

// Finds the first power of two that is not below `den`: for 4 it passes 1 and 2 and stops at index
// 2. A value between two powers goes up (6 gives index 3, an 8), and anything above 32 ends at 5,
// the last of the six buttons.
int unit_index(std::uint16_t den) {
  int i = 0;
  while (i < 5 && (1 << i) < den) ++i;
  return i;
}
std::uint16_t unit_den(int index) { return static_cast<std::uint16_t>(1 << index); }

// Beats with their spin pair, then the six beat-length buttons 375..380.
void add_meter_controls(DLGDESC& d, MeterFields& f) {
  // The spin pair must follow its field directly, up before down, because the dialog handler finds
  // the field by counting back in the table. A control pushed in between would be stepped instead.
  d.controls.push_back(dlg_field(132, DLG_INT, &f.num, 1, 32));
  d.controls.push_back(dlg_spin(373, DLG_SPIN_UP));
  d.controls.push_back(dlg_spin(374, DLG_SPIN_DOWN));
  for (int id = 375; id <= 380; ++id) d.controls.push_back(dlg_radio(id, &f.unit, 375, 380));
}

// "METERMAPEDIT": the bar first, then the meter.
bool edit_meter_entry(HWND owner, MeterFields& f) {
  DLGDESC d;
  d.template_name = "METERMAPEDIT";
  // The lower bound is 2 because bar 1 belongs to the first entry, which meter_dialog() edits.
  d.controls.push_back(dlg_field(131, DLG_INT, &f.bar, 2, MAX_BAR));
  d.controls.push_back(dlg_spin(381, DLG_SPIN_UP));
  d.controls.push_back(dlg_spin(382, DLG_SPIN_DOWN));
  add_meter_controls(d, f);
  return run_dialog(d, owner) == DLG_STORED;
}

// ---- meter map -------------------------------------------------------------------
void fill_meter_list(HWND dlg, int select) {
  send_dlg_item_message(dlg, METER_LIST, LB_RESETCONTENT);
  for (int i = 0; i < num_meters; ++i) {
    const std::string line = meter_list_line(i);
    send_dlg_item_message(dlg, METER_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  // The clamp lets callers name a row that no longer exists. It counts on at least one entry in
  // the map, since the upper bound would otherwise lie below the lower one.
  send_dlg_item_message(dlg, METER_LIST, LB_SETCURSEL, static_cast<WPARAM>(std::clamp(select, 0, num_meters - 1)));
}

// Finds the row again after the map has changed, as a new or moved entry can land elsewhere in the
// list. A bar that is not found gives row 0.
int meter_index_of_bar(int bar) {
  for (int i = 0; i < num_meters; ++i)
    if (metermap[i].bar == bar) return i;
  return 0;
}

void edit_entry(HWND dlg) {
  const LRESULT sel = send_dlg_item_message(dlg, METER_LIST, LB_GETCURSEL);
  if (sel == LB_ERR) {
    message_beep();
    return;
  }
  const int index = static_cast<int>(sel);
  if (index == 0) {
    meter_dialog(dlg);
    fill_meter_list(dlg, 0);
    return;
  }
  MeterFields f{metermap[index].bar, metermap[index].num, unit_index(metermap[index].den)};
  if (!edit_meter_entry(dlg, f)) return;
  meter_map_edit(index, static_cast<std::uint16_t>(f.bar), static_cast<std::uint16_t>(f.num), unit_den(f.unit));
  fill_meter_list(dlg, meter_index_of_bar(f.bar));
}

void add_entry(HWND dlg) {
  if (num_meters >= MAXMETERS) {
    message_box(MSG_MAP_FULL);
    return;
  }
  MeterFields f{2, seqinfo.meter_num, unit_index(seqinfo.meter_den)};
  if (!edit_meter_entry(dlg, f)) return;
  if (meter_map_insert(static_cast<std::uint16_t>(f.bar), static_cast<std::uint16_t>(f.num), unit_den(f.unit)))
    fill_meter_list(dlg, meter_index_of_bar(f.bar));
}

void delete_entry(HWND dlg) {
  const LRESULT sel = send_dlg_item_message(dlg, METER_LIST, LB_GETCURSEL);
  if (sel == LB_ERR || sel == 0) {
    message_beep();
    return;
  }
  meter_map_delete(static_cast<int>(sel));
  // Selects the row above the deleted one: deleting row 3 leaves row 2 selected. Row 0 was refused
  // above, so the argument is at least 0.
  fill_meter_list(dlg, static_cast<int>(sel) - 1);
}

// The list box keeps the letter keys for itself; these four still work the
// buttons.
WNDPROC list_proc = nullptr;

LRESULT METERLISTPROC(HWND list, UINT msg, WPARAM wp, LPARAM lp) {
  // get_key_state() is negative while a key is down, so a letter pressed with Ctrl is left to the
  // list box. WM_KEYDOWN carries the key and not the character, so the capitals below match with
  // or without Shift.
  if (msg == WM_KEYDOWN && get_key_state(VK_CONTROL) >= 0) {
    int button = 0;
    switch (static_cast<int>(wp)) {
      case 'A': button = BTN_ADD; break;
      case 'D': button = BTN_DELETE; break;
      case 'E': button = BTN_EDIT; break;
      case 'N': button = BTN_NEW; break;
      default: break;
    }
    if (button) {
      const HWND dlg = get_parent(list);
      send_message(dlg, WM_COMMAND, make_long(static_cast<std::uint32_t>(button), BN_CLICKED),
                   handle_param(get_dlg_item(dlg, button)));
      return 0;
    }
  }
  return call_window_proc(list_proc, list, msg, wp, lp);
}

// ---- tempo -----------------------------------------------------------------------
HWND tempo_dlg;
// Kept because the menu item to uncheck belongs to the owner, and the dialog procedure, which can
// also close the dialog, is not given the owner.
HWND tempo_owner;

void show_tempo(HWND dlg) {
  set_dlg_item_int(dlg, TEMPO_EDIT, seqinfo.tempo);
  set_scroll_pos(get_dlg_item(dlg, TEMPO_BAR), SB_CTL, seqinfo.tempo);
}

// Limits the value once and gives the same one to the current and the start tempo. With a maximum
// of 250, a page step from 245 asks for 255 and 250 is set. show_tempo() comes last so that it
// reads the tempo after the change.
void apply_tempo(HWND dlg, int bpm) {
  const auto v = static_cast<std::uint16_t>(std::clamp<int>(bpm, seqinfo.min_tempo, seqinfo.max_tempo));
  set_tempo(v);
  set_start_tempo(v);
  redraw_views();
  show_tempo(dlg);
}

// tempo_dlg is emptied before the window is destroyed, so messages sent during the destruction no
// longer find an open dialog. The window leaves the navigation list while its handle is still
// valid.
void close_tempo_dialog() {
  const HWND dlg = tempo_dlg;
  tempo_dlg = {};
  remove_navigation_dialog(dlg);
  check_menu_item(get_menu(tempo_owner), CMD_TEMPO_DIALOG, MF_BYCOMMAND | MF_UNCHECKED);
  destroy_window(dlg);
}

// Works out the tempo a scroll code asks for, without limiting it; apply_tempo() does that.
// TEMPODLGPROC takes a negative result as no change.
int scrolled_tempo(int code, int thumb) {
  const int bpm = seqinfo.tempo;
  switch (code) {
    case SB_LINELEFT: return bpm - 1;
    case SB_LINERIGHT: return bpm + 1;
    case SB_PAGELEFT: return bpm - 10;
    case SB_PAGERIGHT: return bpm + 10;
    case SB_LEFT: return seqinfo.min_tempo;
    case SB_RIGHT: return seqinfo.max_tempo;
    case SB_THUMBPOSITION: return thumb;
    default: return -1;  // tracking and the end of a scroll change nothing
  }
}

}  // namespace

LRESULT METERMAPDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      fill_meter_list(dlg, 0);
      const WNDPROC old = set_window_proc(get_dlg_item(dlg, METER_LIST), METERLISTPROC);
      // If the list box already has METERLISTPROC, list_proc must keep the earlier procedure:
      // storing METERLISTPROC there would make it call itself without end.
      if (old != METERLISTPROC) list_proc = old;
      return 1;
    }
    case WM_COMMAND:
      switch (loword(wp)) {
        case BTN_EDIT: edit_entry(dlg); return 1;
        case BTN_ADD: add_entry(dlg); return 1;
        case BTN_DELETE: delete_entry(dlg); return 1;
        case BTN_NEW:
          meter_map_new();
          fill_meter_list(dlg, 0);
          return 1;
        case METER_LIST:
          if (hiword(wp) == LBN_DBLCLK) {
            const int def = loword(static_cast<std::uintptr_t>(send_message(dlg, DM_GETDEFID)));
            send_message(dlg, WM_COMMAND, make_long(static_cast<std::uint32_t>(def), BN_CLICKED),
                         handle_param(get_dlg_item(dlg, def)));
          }
          return 1;
        case win::IDOK:
        case win::IDCANCEL:
          redraw_views();
          mark_song_changed();
          end_dialog(dlg, DLG_STORED);
          return 1;
        default: return 0;
      }
    default: return 0;
  }
}

LRESULT TEMPODLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      set_scroll_range(get_dlg_item(dlg, TEMPO_BAR), SB_CTL, seqinfo.min_tempo, seqinfo.max_tempo);
      show_tempo(dlg);
      return 1;
    case WM_HSCROLL:
      if (const int bpm = scrolled_tempo(loword(wp), hiword(wp)); bpm >= 0) apply_tempo(dlg, bpm);
      return 1;
    case WM_COMMAND:
      if (loword(wp) == win::IDOK) {
        bool ok = false;
        const int bpm = get_dlg_item_int(dlg, TEMPO_EDIT, &ok);
        // A typed value outside the limits is refused, not clamped as a scrolled one is, and the
        // text stays in the field to be corrected.
        if (ok && bpm >= seqinfo.min_tempo && bpm <= seqinfo.max_tempo)
          apply_tempo(dlg, bpm);
        else
          message_beep();
        return 1;
      }
      if (loword(wp) == win::IDCANCEL) {
        if (dlg == tempo_dlg) close_tempo_dialog();
        return 1;
      }
      return 0;
    default: return 0;
  }
}

int meter_map_dialog(HWND owner) {
  return dialog_box("METERMAP", owner, METERMAPDLGPROC) == DLG_STORED ? 1 : 0;
}

int meter_dialog(HWND owner) {
  MeterFields f{1, metermap[0].num, unit_index(metermap[0].den)};
  DLGDESC d;
  d.template_name = "METER";
  add_meter_controls(d, f);
  if (run_dialog(d, owner) != DLG_STORED) return 0;
  // Bar 1 is passed as a constant because "METER" has no bar field; f.bar is not read here.
  const int done = meter_map_edit(0, 1, static_cast<std::uint16_t>(f.num), unit_den(f.unit));
  redraw_views();
  return done;
}

int smpte_dialog(HWND owner) {
  int rate = smpte_settings.rate, format = smpte_settings.format;
  DLGDESC d;
  d.template_name = "SMPTE";
  for (int id = 101; id <= 103; ++id) d.controls.push_back(dlg_radio(id, &rate, 101, 103));
  for (int id = 105; id <= 106; ++id) d.controls.push_back(dlg_radio(id, &format, 105, 106));
  if (run_dialog(d, owner) != DLG_STORED) return 0;
  smpte_settings.rate = frame_rate_of_choice(rate);
  smpte_settings.format = format == SMPTE_ABSOLUTE ? SMPTE_ABSOLUTE : SMPTE_RELATIVE;
  redraw_views();
  return 1;
}

void toggle_tempo_dialog(HWND owner) {
  if (is_window(tempo_dlg)) {
    close_tempo_dialog();
    return;
  }
  tempo_owner = owner;
  tempo_dlg = create_dialog("TEMPO", owner, TEMPODLGPROC);
  if (!tempo_dlg) return;
  add_navigation_dialog(tempo_dlg);
  check_menu_item(get_menu(owner), CMD_TEMPO_DIALOG, MF_BYCOMMAND | MF_CHECKED);
}

// The handle is tested because a window destroyed by other means than close_tempo_dialog() would
// leave it set.
HWND tempo_dialog() { return is_window(tempo_dlg) ? tempo_dlg : HWND{}; }

void refresh_tempo_dialog() {
  if (is_window(tempo_dlg)) show_tempo(tempo_dlg);
}

}  // namespace orv

/*
 * Edits one system exclusive event's data bytes and its time in a modal dialog. edit_sysex keeps a
 * SysexEditor on its stack, and the dialog procedure reaches it through the window data while the
 * dialog runs. Typing, trimming and importing act on the working copy, and show writes the grid
 * back from it. The filling flag tells those writes from typing, since both raise EN_CHANGE.
 * finish_ok hands a changed copy to the event, finish_cancel frees it, and both zero the handle so
 * that the chain has one owner.
 */
#include "views/sysexedit.h"

#include <algorithm>
#include <optional>

#include "files/filedlg.h"
#include "files/sysexfile.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"
#include "shell/redraw.h"
#include "song/host.h"
#include "song/storage.h"
#include "song/sysex.h"
#include "song/timebase.h"

namespace orv {

std::string sysex_dir;

namespace {

using namespace win;

// Byte fields are numbered row by row from 100 to 227, so field 100 + 16 * r + c shows column c of
// row r, and a step of 16 moves one row.
inline constexpr int FIRST_BYTE = 100;
inline constexpr int ROWS = 8;
inline constexpr int COLUMNS = 16;
inline constexpr int FIELDS = ROWS * COLUMNS;
inline constexpr int LAST_BYTE = FIRST_BYTE + FIELDS - 1;
inline constexpr int BAR_FIELD = 228;
inline constexpr int BEAT_FIELD = 229;
inline constexpr int TICK_FIELD = 230;
inline constexpr int SCROLL_BAR = 231;
inline constexpr int FIRST_ROW_LABEL = 300;
inline constexpr int LENGTH_LABEL = 400;
inline constexpr int BTN_EXPORT = 14;
inline constexpr int BTN_IMPORT = 15;
inline constexpr int BTN_TRIM = 16;
inline constexpr int MAX_SCROLL = 0x7FFF;  // what a 15-bit scroll range holds

struct SysexEditor {
  EVENT* event = nullptr;
  std::uint16_t copy = 0;     // the working copy of the chain; 0 when it could not be made
  std::uint32_t offset = 0;   // of the first byte shown, a multiple of 16
  bool changed = false;
  int trim_field = FIRST_BYTE;  // the byte field that last had the focus
  bool filling = false;         // the program is writing the fields
};

// The pointer arrives as WM_INITDIALOG's lParam, so this works only once that message has stored
// it.
SysexEditor& editor_of(HWND dlg) { return *reinterpret_cast<SysexEditor*>(get_window_data(dlg)); }

bool is_byte_field(int id) { return id >= FIRST_BYTE && id <= LAST_BYTE; }

// Sets a field only when its text differs, so a field being typed in keeps
// its caret and selection.
void set_text(HWND dlg, int id, const std::string& text) {
  if (get_dlg_item_text(dlg, id) != text) set_dlg_item_text(dlg, id, text);
}

// Rows a scroll can reach: the message and 16 empty rows after it.
std::uint64_t reachable_rows(const SysexEditor& ed) { return sysex_length(ed.copy) / COLUMNS + 16; }

// The grid from the offset on, the row offsets, the length and the scroll
// bar. Showing rows past a full last block adds an empty block, so that
// typing can go on there. The field being typed in keeps its text.
void show(HWND dlg, SysexEditor& ed, int typing = 0) {
  // Held until the end, so that the EN_CHANGE messages these writes raise are not taken for
  // typing.
  ed.filling = true;
  std::uint8_t bytes[FIELDS];
  std::size_t n = 0;
  if (ed.copy) {
    sysex_make_room(ed.copy, ed.offset + std::size_t{FIELDS});
    n = sysex_read(ed.copy, ed.offset, bytes);
  }
  // Fields past the n bytes read are blank; the test on n also keeps the unset part of bytes from
  // being read.
  for (int i = 0; i < FIELDS; ++i)
    if (FIRST_BYTE + i != typing)
      set_text(dlg, FIRST_BYTE + i, static_cast<std::size_t>(i) < n ? format_text("%02x", bytes[i]) : std::string());
  // With offset 32, row 3 is labelled 32 + 48 = 80, shown as 00050.
  for (int r = 0; r < ROWS; ++r)
    set_dlg_item_text(dlg, FIRST_ROW_LABEL + r, format_text("%05lX", static_cast<unsigned long>(ed.offset) + 16ul * r));
  const std::size_t length = sysex_length(ed.copy);
  set_dlg_item_text(dlg, LENGTH_LABEL, format_text("%05lx Hex (%ld Dec)", static_cast<unsigned long>(length),
                                              static_cast<long>(length)));
  const HWND bar = get_dlg_item(dlg, SCROLL_BAR);
  // The bar counts rows, not bytes: a 40-byte message gives 40 / 16 + 16 = 18 as its highest
  // position.
  set_scroll_range(bar, SB_CTL, 0, static_cast<int>(std::min<std::uint64_t>(reachable_rows(ed), MAX_SCROLL)));
  set_scroll_pos(bar, SB_CTL, static_cast<int>(std::min<std::uint32_t>(ed.offset / COLUMNS, MAX_SCROLL)));
  ed.filling = false;
}

void scroll(HWND dlg, SysexEditor& ed, int code, int thumb) {
  // Signed and wider than the stored offset, so that a page up from 16 gives -112, which is
  // clamped to 0 and does not wrap.
  std::int64_t offset = ed.offset;
  switch (code) {
    case SB_LINEUP: offset -= COLUMNS; break;
    case SB_LINEDOWN: offset += COLUMNS; break;
    case SB_PAGEUP: offset -= FIELDS; break;
    case SB_PAGEDOWN: offset += FIELDS; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: offset = std::int64_t{thumb} * COLUMNS; break;
    default: return;
  }
  // This limit and every step are whole rows, which keeps the offset a multiple of 16.
  const auto last = static_cast<std::int64_t>(reachable_rows(ed) * COLUMNS);
  ed.offset = static_cast<std::uint32_t>(std::clamp<std::int64_t>(offset, 0, last));
  show(dlg, ed);
}

// Writes a typed byte through to the copy at once: with offset 32, field 105 is byte 37. Text that
// hex_byte refuses leaves the copy alone, and the field gets its true text back when it loses the
// focus.
void byte_typed(HWND dlg, SysexEditor& ed, int field) {
  const std::optional<std::uint8_t> value = hex_byte(get_dlg_item_text(dlg, field));
  if (!value || !ed.copy) return;
  const std::size_t before = sysex_length(ed.copy);
  if (!sysex_set_byte(ed.copy, ed.offset + std::size_t(field - FIRST_BYTE), *value)) return;
  ed.changed = true;
  // Growth alters more than this field: the bytes up to the new end, the length and the scroll
  // range. The field is passed on so that its text stays as typed.
  if (sysex_length(ed.copy) != before) show(dlg, ed, field);
}

// The byte in trim_field is the first one dropped: with offset 32 and field 105, bytes 0 to 36
// stay.
void trim(HWND dlg, SysexEditor& ed) {
  if (ed.copy && sysex_trim(ed.copy, ed.offset + std::size_t(ed.trim_field - FIRST_BYTE))) {
    ed.changed = true;
    show(dlg, ed);
  }
  // Clicking the button took the focus away; this returns it to the field where the message was
  // cut.
  set_focus(get_dlg_item(dlg, ed.trim_field));
}

void export_bytes(HWND dlg, const SysexEditor& ed) {
  const std::optional<FileChoice> choice = file_save_dialog(dlg, "*.sxd", "Save Sys. Ex. File", "", sysex_dir);
  if (!choice) return;
  if (choice->exists && ask_question("Replace existing " + choice->name, Buttons::YesNo) != win::IDYES) return;
  write_sxd_file(choice->path, ed.copy);
}

void import_bytes(HWND dlg, SysexEditor& ed) {
  const std::optional<FileChoice> choice = file_open_dialog(dlg, "*.sxd", "Open Sys. Ex. File", sysex_dir);
  if (!choice) return;
  // Read before the old copy is released, so a failed read leaves the editor as it was.
  const std::uint16_t chain = read_sxd_file(choice->path);
  if (!chain) return;
  sysex_free(ed.copy);
  ed.copy = chain;
  ed.offset = 0;
  ed.changed = true;
  show(dlg, ed);
}

// The time fields as a position; the first field that is out of range
// gets "Out of Range." and the focus.
std::optional<BarBeatTick> typed_time(HWND dlg) {
  bool ok[3];
  const BarBeatTick p{static_cast<std::uint32_t>(get_dlg_item_int(dlg, BAR_FIELD, &ok[0], false)),
                      static_cast<std::uint32_t>(get_dlg_item_int(dlg, BEAT_FIELD, &ok[1], false)),
                      static_cast<std::uint32_t>(get_dlg_item_int(dlg, TICK_FIELD, &ok[2], false))};
  int wrong = 0;
  // The order matters, because the limits for beat and tick depend on the bar, which must be valid
  // first. Bars and beats count from 1 but ticks from 0, so a beat of 120 ticks takes 0 to 119.
  if (!ok[0] || p.bar < 1) wrong = BAR_FIELD;
  else if (!ok[1] || p.beat < 1 || p.beat > beats_at_bar(p.bar)) wrong = BEAT_FIELD;
  else if (!ok[2] || p.tick >= beat_length_at_bar(p.bar)) wrong = TICK_FIELD;
  if (!wrong) return p;
  message_box(MSG_OUT_OF_RANGE);
  set_focus(get_dlg_item(dlg, wrong));
  send_dlg_item_message(dlg, wrong, EM_SETSEL, 0, -1);
  return std::nullopt;
}

void finish_ok(HWND dlg, SysexEditor& ed) {
  if (ed.changed) {
    // Checked before anything is altered: the early return leaves the dialog open, with the event
    // and the copy untouched.
    const std::optional<BarBeatTick> time = typed_time(dlg);
    if (!time) return;
    // The undo point has to hold the event as it was, so it comes before the time and the chain
    // are replaced.
    song_events().save_undo("Edit");
    ed.event->time = bbt_to_time(*time);
    sysex_free(ed.event->sysex_ref());
    ed.event->set_sysex_ref(ed.copy);
    // The event owns the chain from here on. Without the zero, the release below would free it
    // under the event.
    ed.copy = 0;
    mark_song_changed();
  }
  sysex_free(ed.copy);
  ed.copy = 0;
  end_dialog(dlg, 1);
}

void finish_cancel(HWND dlg, SysexEditor& ed) {
  sysex_free(ed.copy);
  ed.copy = 0;
  end_dialog(dlg, 0);
}

// Page Up and Page Down scroll a page; Up and Down move a row, scrolling
// at the grid's top and bottom rows. The field that has the focus afterwards has its text selected, so that
// the next two digits replace it.
WNDPROC field_proc = nullptr;

// Stands in front of the byte fields' own window procedure, kept in field_proc. Keys handled here
// are not passed on to it.
LRESULT BYTEFIELDPROC(HWND field, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_KEYDOWN) return call_window_proc(field_proc, field, msg, wp, lp);
  const HWND dlg = get_parent(field);
  const int id = get_dlg_ctrl_id(field);
  int code = -1;
  int to = id;
  switch (static_cast<int>(wp)) {
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_UP:
      // Field 117 moves up to 101; field 105 would land on 89, above the grid, so the grid scrolls
      // and the focus stays.
      if (id - COLUMNS >= FIRST_BYTE) to = id - COLUMNS;
      else code = SB_LINEUP;
      break;
    case VK_DOWN:
      // Field 211 moves down to 227, the last one; from 212 on the grid scrolls.
      if (id + COLUMNS <= LAST_BYTE) to = id + COLUMNS;
      else code = SB_LINEDOWN;
      break;
    default: return call_window_proc(field_proc, field, msg, wp, lp);
  }
  // Sent, not posted, so the grid already shows its new bytes when the text is selected below.
  if (code >= 0)
    send_message(dlg, WM_VSCROLL, make_long(static_cast<std::uint32_t>(code), 0),
                 handle_param(get_dlg_item(dlg, SCROLL_BAR)));
  set_focus(get_dlg_item(dlg, to));
  send_dlg_item_message(dlg, to, EM_SETSEL, 0, -1);
  return 0;
}

void init(HWND dlg, SysexEditor& ed) {
  // Covers the time fields too, whose first values would otherwise count as a change. show clears
  // the flag.
  ed.filling = true;
  for (int id = FIRST_BYTE; id <= LAST_BYTE; ++id) {
    const HWND field = get_dlg_item(dlg, id);
    send_message(field, EM_LIMITTEXT, 2);
    const WNDPROC old = set_window_proc(field, BYTEFIELDPROC);
    // If field_proc were ever BYTEFIELDPROC itself, passing a message on would call it again
    // without end.
    if (old != BYTEFIELDPROC) field_proc = old;
  }
  ed.copy = sysex_duplicate(ed.event->sysex_ref());
  if (!ed.copy) out_of_memory();
  const BarBeatTick t = time_to_bbt(ed.event->time);
  set_dlg_item_int(dlg, BAR_FIELD, static_cast<int>(t.bar), false);
  set_dlg_item_int(dlg, BEAT_FIELD, static_cast<int>(t.beat), false);
  set_dlg_item_int(dlg, TICK_FIELD, static_cast<int>(t.tick), false);
  show(dlg, ed);
}

}  // namespace

LRESULT SYSEXEDITWNDPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      // Stored first, because filling the fields sends WM_COMMAND back here, where editor_of is
      // needed.
      set_window_data(dlg, lp);
      init(dlg, editor_of(dlg));
      return 1;
    case WM_VSCROLL:
      scroll(dlg, editor_of(dlg), loword(wp), hiword(wp));
      return 1;
    case WM_CLOSE: {
      SysexEditor& ed = editor_of(dlg);
      // With a time out of range finish_ok does not end the dialog, so answering Yes can leave it
      // open.
      if (ed.changed && ask_question("Save Changes?", Buttons::YesNo) == win::IDYES) finish_ok(dlg, ed);
      else finish_cancel(dlg, ed);
      return 1;
    }
    case WM_COMMAND: {
      SysexEditor& ed = editor_of(dlg);
      const int id = loword(wp);
      const int code = hiword(wp);
      if (is_byte_field(id) || id == BAR_FIELD || id == BEAT_FIELD || id == TICK_FIELD) {
        if (code == EN_SETFOCUS && is_byte_field(id)) ed.trim_field = id;
        if (code == EN_KILLFOCUS && is_byte_field(id)) show(dlg, ed);  // the field as the byte reads
        if (code != EN_CHANGE || ed.filling) return 1;
        if (is_byte_field(id)) byte_typed(dlg, ed, id);
        else ed.changed = true;
        return 1;
      }
      switch (id) {
        case win::IDOK: finish_ok(dlg, ed); return 1;
        case win::IDCANCEL: finish_cancel(dlg, ed); return 1;
        case BTN_TRIM: trim(dlg, ed); return 1;
        case BTN_EXPORT: export_bytes(dlg, ed); return 1;
        case BTN_IMPORT: import_bytes(dlg, ed); return 1;
        default: return 0;
      }
    }
    default: return 0;
  }
}

int edit_sysex(HWND parent, EVENT& event) {
  SysexEditor ed;
  ed.event = &event;
  const LRESULT result = dialog_box("SYSEXEDIT", parent, SYSEXEDITWNDPROC, reinterpret_cast<LPARAM>(&ed));
  sysex_free(ed.copy);  // a dialog ended from outside leaves its copy
  return result == 1 ? 1 : 0;
}

int edit_sysex_event(HWND owner, int trk, std::uint32_t index) {
  // The track's last event is refused too: with 10 events, only 0 to 8 can be edited.
  if (trk < 0 || trk >= MAXTRACKS || index >= patinfo[trk].num_events() - 1) return 0;
  EVENT& e = patinfo[trk].events[index];
  if (!e.is_sysex()) return 0;
  const int done = edit_sysex(owner, e);
  if (done) {
    sort_track(trk);
    redraw_views(trk);
  }
  return done;
}

int insert_sysex_dialog(HWND owner, int trk) {
  EVENT e = make_event(SYSEX, curtime);
  e.set_sysex_ref(sysex_create({}));
  if (!e.sysex_ref()) {
    out_of_memory();
    return 0;
  }
  const int done = edit_sysex(owner, e);
  // Until insert_event succeeds, the chain belongs to this function. Its reference is read from e
  // again for the release, because OK may have put the editor's copy in place of the first chain.
  if (!done || !insert_event(trk, e, 0)) {
    sysex_free(e.sysex_ref());
    return 0;
  }
  redraw_views();
  return 1;
}

}  // namespace orv

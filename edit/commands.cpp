/*
 * Passes the editing commands on to the clipboard and undo code. Cut, Clear, Delete and Paste hand
 * over a callback that saves the undo state, so the callee can finish its checks before running
 * it.
 */
#include "edit/commands.h"

#include "edit/region.h"
#include "edit/undo.h"

namespace orv {
namespace {

PasteMode paste_mode = PasteMode::Insert;

BeforeChange saving_undo(const char* name) {
  return [name] { save_undo(name); };
}

}  // namespace

int edit_undo() { return undo_available() ? undo_last() : 0; }

int edit_cut() { return remove_marked(Hole::Leave, Clip::Copy, saving_undo("Cut")); }

int edit_copy() { return copy_marked(); }

int edit_clear() { return remove_marked(Hole::Leave, Clip::Skip, saving_undo("Clear")); }

int edit_delete() { return remove_marked(Hole::Close, Clip::Skip, saving_undo("Delete")); }

int edit_paste(const PasteOptions& options) {
  paste_mode = options.mode;
  return paste_clipboard(options.at, options.mode, options.repeats, saving_undo("Paste"));
}

PasteMode last_paste_mode() { return paste_mode; }

std::optional<ticks_t> dialog_position(BarBeatTick p) {
  const std::uint32_t beats = seqinfo.meter_num;
  // At resolution 480 in 6/8 a beat is 480 * 4 / 8 = 240 ticks, so ticks 0 to 239 pass; a zero
  // denominator counts as 1.
  const std::uint32_t ticks = seqinfo.resolution * 4u / std::max<std::uint32_t>(seqinfo.meter_den, 1);
  if (p.bar < 1 || p.bar > MAX_MARKED_BAR || p.beat < 1 || p.beat > beats || p.tick >= ticks) {
    message_box(MSG_OUT_OF_RANGE);
    return std::nullopt;
  }
  return bbt_to_time(p);
}

void EditingSongEvents::save_undo(const char* name) { orv::save_undo(name); }

void EditingSongEvents::song_was_reset() { clear_regions(); }

}  // namespace orv

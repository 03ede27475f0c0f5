// The editing commands: one function each, called alike by the Edit menu,
// its keys and dialogs, and `orvanta-tool edit` (edit/verbs.h).
//
// A command takes its options as a small struct (the dialog's fields, the
// tool's name=value words), checks everything it can refuse, saves the
// undo state under its name just before it changes the song, and returns 1
// when done or 0 when refused, after saying why (song/host.h). A refused
// command therefore keeps the undo state of the edit before it. The caller
// redraws the windows after a 1.
//
// To add a command: its options struct and function here (or in the
// module of its subject), then a verb with its parser in edit/verbs.cpp,
// then the menu item in the shell's dispatcher.
#pragma once

#include <optional>

#include "edit/cutpaste.h"
#include "song/host.h"
#include "song/timebase.h"

namespace orv {

int edit_undo();    // Undo (200): nothing to undo is a refusal without a message
int edit_cut();     // Cut (201)
int edit_copy();    // Copy (202): saves no undo state
int edit_clear();   // Clear (204)
int edit_delete();  // Delete (215)

struct PasteOptions {
  ticks_t at = 0;
  PasteMode mode = PasteMode::Insert;
  int repeats = 1;  // 1..999
};
int edit_paste(const PasteOptions& options);  // Paste (203)
// The Paste dialog's Merge is kept from the last paste, and starts off.
PasteMode last_paste_mode();

// A position as the editing dialogs take one (Edit Region, Paste): bar
// 1..999, beat 1 to the song's starting numerator, tick within the
// starting meter's beat. In ticks, or nothing after "Out of Range.".
std::optional<ticks_t> dialog_position(BarBeatTick position);

// The editing layer's part of the song model's news: conductor edits save
// to the undo file, and a song reset empties the region table.
class EditingSongEvents : public SongEvents {
 public:
  void save_undo(const char* name) override;
  void song_was_reset() override;
};

}  // namespace orv

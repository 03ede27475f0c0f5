// The clipboard, and cut, copy, clear, delete and paste.
//
// The clipboard holds one slot per track; slot k is filled from track k.
// A slot is its events in time order without a DATA_END, their times
// relative to the reference time of the copy (marked_start, 0 when no
// region is defined); a system exclusive event in a slot owns its own
// duplicate chain. Every Copy and Cut replaces the clipboard as a whole;
// New, Open and Undo leave it alone.
//
// The events taken are the marked events of the selected tracks
// (edit/scope.h). A note-on takes its note-off along (the first later
// note-off of its channel and note not yet taken), wherever that lies; a
// note-off is never taken on its own. Removing works in place: the events
// are marked by clearing bit 7 of their status, then the track is compacted.
//
// Paste puts the filled slots into tracks from the first selected one on:
// the first filled slot into the first selected track, each later slot
// into the track as far after it as the slot is after the first slot
// (empty slots leave their tracks alone), up to track 64. Each copy of a
// repeated paste starts on a bar: the next after the previous copy's last
// event, or that event's own bar when it lies on the bar's first tick.
// Merge keeps the track's events where they are (on equal times they come
// before the pasted ones); insert moves every event from the paste
// position on by the pasted length, except the note-offs of notes that
// began before it. A paste at or after a track's end always merges.
//
// Every operation checks everything it can refuse before it changes a
// track, so a refusal leaves the song as it was; each reports its own
// messages (song/host.h) and returns 1 when done, 0 when refused.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "song/seq.h"

namespace orv {

inline constexpr int MAXREPEATS = 999;

// Called once every check has passed, just before the first change: where
// a command saves its undo state.
using BeforeChange = std::function<void()>;

// Slot k, empty or its events.
std::span<const EVENT> clipboard_slot(int k);
bool clipboard_has_data();
// Empties every slot, freeing the chains the slots own.
void clear_clipboard();

// Copy: replaces the clipboard with the marked events of the selected
// tracks. Finding nothing is not a failure: it warns that nothing was
// copied.
int copy_marked();

// What removing does with the span it empties, and with the clipboard.
enum class Hole { Leave, Close };
enum class Clip { Copy, Skip };
// Cut (Leave, Copy), Clear (Leave, Skip) and Delete (Close, Skip). Closing
// the hole moves every later event back by the marked span (both ends
// included) and is refused when more than one region is defined.
int remove_marked(Hole hole, Clip clip, const BeforeChange& before_change = {});

enum class PasteMode { Insert, Merge };
// Pastes the clipboard `repeats` times (1..999) at `time`.
int paste_clipboard(ticks_t time, PasteMode mode, int repeats, const BeforeChange& before_change = {});

}  // namespace orv

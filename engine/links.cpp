/*
 * Edits a private copy of one track's link list, which reaches the song only through store(). The
 * constructor copies the entries up to the first 0 and adds a closing 0 line; add() and remove()
 * keep that line last.
 */
#include "engine/links.h"

#include <algorithm>

#include "engine/transport.h"
#include "song/seq.h"

namespace orv {

LinksModel::LinksModel(int trk) : trk_(trk) {
  const TRKINFO& t = trkinfo[trk];
  // A file may fill all 64 entries without a terminator; the list keeps
  // room for its empty line.
  for (int i = 0; i < LINKS_MAX_LINES - 1 && t.links[i] != 0; ++i) lines_.push_back(t.links[i]);
  lines_.push_back(0);
  selected_ = static_cast<int>(lines_.size()) - 1;
}

void LinksModel::select(int line) {
  selected_ = std::clamp(line, 0, static_cast<int>(lines_.size()) - 1);
}

LinksResult LinksModel::add(int number) {
  if (static_cast<int>(lines_.size()) >= LINKS_MAX_LINES || number < 1 || number > MAXTRACKS)
    return LinksResult::Beep;
  lines_.insert(lines_.begin() + selected_, static_cast<std::uint16_t>(number));
  ++selected_;
  return LinksResult::Done;
}

LinksResult LinksModel::remove() {
  if (selected_ == static_cast<int>(lines_.size()) - 1) return LinksResult::Beep;
  // The index now names the entry that followed.
  lines_.erase(lines_.begin() + selected_);
  return LinksResult::Done;
}

std::array<int, LINKS_VISIBLE_LINES> LinksModel::line_numbers(int top) {
  std::array<int, LINKS_VISIBLE_LINES> numbers{};
  for (int i = 0; i < LINKS_VISIBLE_LINES; ++i) numbers[i] = top + i + 1;
  return numbers;
}

void LinksModel::store() const {
  TRKINFO& t = trkinfo[trk_];
  for (int i = 0; i < MAXTRACKS; ++i)
    t.links[i] = i < static_cast<int>(lines_.size()) ? lines_[i] : std::uint16_t{0};
  mark_song_changed();
  prepare();
}

}  // namespace orv

// The pattern list of a Link track, as the "LINKS" dialog edits it.
//
// A Link track plays the tracks named in its TRKINFO `links` one after the
// other (1-based numbers, 0 ends the list). The dialog shows the entries up
// to the first 0, one number per line, followed by one empty line that
// stands for the 0; new numbers are inserted before the selected line, so
// with the empty line selected they are appended. The list never holds more
// than 64 lines, the empty one included, so that what OK stores always fits
// the 64 entries of `links` with its terminating 0.
//
// This model holds the lines, the selection and the rules; the dialog window
// shows them and forwards its commands here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace orv {

inline constexpr int LINKS_MAX_LINES = 64;
inline constexpr int LINKS_VISIBLE_LINES = 10;  // numbered by the static texts beside the list

enum class LinksResult { Done, Beep };

class LinksModel {
 public:
  // The links of track `trk` (0-based), with the empty line selected.
  explicit LinksModel(int trk);

  int track() const { return trk_; }
  // One entry per line; the last line is the empty one and reads 0.
  const std::vector<std::uint16_t>& lines() const { return lines_; }
  int selected() const { return selected_; }
  void select(int line);

  // Inserts track number `number` before the selected line and selects the
  // line after it. Beeps when the list is full or the number is not 1..64.
  LinksResult add(int number);
  // Removes the selected line; the empty line cannot be removed.
  LinksResult remove();

  // The numbers shown beside the visible lines when line `top` is the first
  // one in view.
  static std::array<int, LINKS_VISIBLE_LINES> line_numbers(int top);

  // OK: stores the lines in `links` (the empty line as the terminating 0,
  // the entries after it cleared), marks the song changed and prepares
  // playback again.
  void store() const;

 private:
  int trk_;
  std::vector<std::uint16_t> lines_;
  int selected_ = 0;
};

}  // namespace orv

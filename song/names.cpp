/*
 * Builds the note and controller name tables and searches such tables for a typed name. Each table
 * is made once, on the first call that needs it, and then handed out by const reference, so a
 * reference stays good until the program's statics are destroyed. The search takes any span of
 * strings, not just these tables.
 */
#include "song/names.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "song/seq.h"

namespace orv {
namespace {

constexpr const char* sharp_classes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr const char* flat_classes[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

NoteNames make_note_names(const char* const (&classes)[12]) {
  NoteNames names;
  // Note 61 has class 61 % 12 = 1 and octave 61 / 12 - 2 = 3, so it reads "C#3" or "Db3". The last
  // entry, 139, has class 7 and reads "G?".
  for (int n = 0; n < NOTE_NAME_COUNT; ++n)
    names[n] = std::string(classes[n % 12]) + (n < 128 ? std::to_string(n / 12 - 2) : "?");
  return names;
}

ControllerNames make_controller_names() {
  ControllerNames names;
  // Every slot gets the generic name first; the list below then overwrites those it names, so
  // number 3, absent there, keeps its generic text.
  for (int n = 0; n < CONTROLLER_COUNT; ++n) names[n] = "CONTROL CHANGE   " + std::to_string(n);
  const std::pair<int, const char*> named[] = {
      {0, "BANK SELECT"},        {1, "MODULATION WHEEL"},   {2, "BREATH CONTROLLER"},
      {4, "FOOT CONTROLLER"},    {5, "PORTAMENTO TIME"},    {6, "DATA ENTRY MSB"},
      {7, "VOLUME"},             {8, "BALANCE"},            {10, "PAN"},
      {11, "EXPRESSION CONT."},  {16, "G.P. CONTROLLER 1"}, {17, "G.P. CONTROLLER 2"},
      {18, "G.P. CONTROLLER 3"}, {19, "G.P. CONTROLLER 4"}, {64, "SUSTAIN PEDAL"},
      {65, "PORTAMENTO"},        {66, "SOSTENUTO"},         {67, "SOFT PEDAL"},
      {69, "HOLD 2"},            {80, "G.P. CONTROLLER 5"}, {81, "G.P. CONTROLLER 6"},
      {82, "G.P. CONTROLLER 7"}, {83, "G.P. CONTROLLER 8"}, {91, "EXT. EFFECTS DEPTH"},
      {92, "TREMELO DEPTH"},     {93, "CHORUS DEPTH"},      {94, "CELESTE DEPTH"},
      {95, "PHASER DEPTH"},      {96, "DATA INCREMENT"},    {97, "DATA DECREMENT"},
      {98, "N.R. PARAM NO. LSB"}, {99, "N.R. PARAM NO. MSB"}, {100, "REG. PARAM NO. LSB"},
      {101, "REG. PARAM NO. MSB"}, {121, "RESET ALL CONTROLLERS"}, {122, "LOCAL CONTROL"},
      {123, "ALL NOTES OFF"},    {124, "OMNI OFF"},         {125, "OMNI ON"},
      {126, "MONO ON (POLY OFF)"}, {127, "POLY ON (MONO OFF)"},
  };
  for (const auto& [n, name] : named) names[n] = name;
  return names;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter where char is signed: toupper is undefined for negative values other than
  // EOF.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

const NoteNames& note_names(Spelling spelling) {
  static const NoteNames sharps = make_note_names(sharp_classes);
  static const NoteNames flats = make_note_names(flat_classes);
  return spelling == Spelling::Flats ? flats : sharps;
}

const NoteNames& note_names() { return note_names(seqinfo.key_flats ? Spelling::Flats : Spelling::Sharps); }

const ControllerNames& controller_names() {
  static const ControllerNames names = make_controller_names();
  return names;
}

int find_name(std::span<const std::string> names, int max_index, std::string_view text) {
  // Clamping keeps a max_index beyond the table in bounds. An empty span or a negative max_index
  // makes last negative, so the loop is skipped and the result is -1. Among equal names the lowest
  // index wins.
  const int last = std::min(max_index, static_cast<int>(names.size()) - 1);
  for (int i = 0; i <= last; ++i)
    if (equal_ignoring_case(names[i], text)) return i;
  return -1;
}

}  // namespace orv

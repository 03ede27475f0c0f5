/*
 * Turns the words of each file verb into a command in two stages. A parser reads the options into
 * a plain struct, marks the Options object failed on a bad or absent value, and returns an error
 * if it is not ok. Otherwise it returns a closure that does the work when the command runs. The
 * table at the end ties each verb's name and help to its parser, and file_verbs hands that table
 * out.
 */
#include "tools/file_verbs.h"

#include <string>

#include "edit/words.h"
#include "files/commentsfile.h"
#include "files/instruments.h"
#include "files/sysexfile.h"
#include "song/host.h"

namespace orv::tool {
namespace {

// Export and import differ only in `verb`, which heads the error text, and `run`, whose nonzero
// result counts as success.
ParsedCommand parse_sysex_file(Words words, const char* verb, int (*run)(const SysexFileOptions&)) {
  Options o(words, {"track", "event", "file"});
  SysexFileOptions options;
  track_and_event(o, options.track, options.event);
  if (const std::string* v = o.get("file")) options.file = *v;
  else o.fail("file= is needed");
  if (!o.ok()) return wrong(std::string(verb) + ": " + o.error());
  // Captured by value, since the local options are gone once the parser returns.
  return command([options, run](VerbOutput&) { return run(options) != 0; });
}

ParsedCommand parse_sysex_export(Words w) { return parse_sysex_file(w, "sysex-export", sysex_export_command); }
ParsedCommand parse_sysex_import(Words w) { return parse_sysex_file(w, "sysex-import", sysex_import_command); }

ParsedCommand parse_sysex_insert(Words words) {
  Options o(words, {"track", "at", "file"});
  SysexInsertOptions options;
  if (const auto k = track_option(o)) options.track = *k;
  const std::string* at = o.get("at");
  const std::optional<PositionWord> position = at ? position_word(*at) : std::nullopt;
  // An absent `at`, an unreadable one and the song's end all end here; the null test must come
  // first, before `position` is dereferenced.
  if (!position || position->song_end) o.fail("at takes a position BAR:BEAT:TICK");
  else options.at = position->at;
  if (const std::string* v = o.get("file")) options.file = *v;
  else o.fail("file= is needed");
  if (!o.ok()) return wrong("sysex-insert: " + o.error());
  return command([options](VerbOutput&) { return sysex_insert_command(options) != 0; });
}

ParsedCommand parse_comments(Words words) {
  Options o(words, {"file"});
  CommentsOptions options;
  if (const std::string* v = o.get("file")) options.file = *v;
  else o.fail("file= is needed");
  if (!o.ok()) return wrong("comments: " + o.error());
  return command([options](VerbOutput&) { return comments_command(options) != 0; });
}

// port=P, chan=C, bank=B, patch=PA as the Instrument Name dialog shows
// them; `none` for a box left unchecked.
ParsedCommand parse_instrument(Words words) {
  Options o(words, {"name", "port", "chan", "bank", "patch"});
  InstrumentChoice choice;
  if (const std::string* v = o.get("name")) choice.name = *v;
  else o.fail("name= is needed");
  // Presence counts, not value: `chan=none` alone still makes this true, so the database is not
  // consulted and the boxes stay empty.
  const bool values_given = o.get("port") || o.get("chan") || o.get("bank") || o.get("patch");
  if (const std::string* v = o.get("port")) {
    // Clamped before narrowing, so a huge number cannot wrap into a plausible port: 5000000000
    // becomes 1048576, and -7 becomes -1.
    if (const auto n = integer(*v)) choice.port = static_cast<int>(std::clamp<long long>(*n, -1, 1 << 20));
    else o.fail("port takes a number");
  }
  // The pointers lead into `choice`, so the loop below fills its fields directly.
  const std::pair<const char*, std::optional<int>*> boxes[] = {
      {"chan", &choice.chan}, {"bank", &choice.bank}, {"patch", &choice.patch}};
  for (const auto& [name, value] : boxes) {
    const std::string* v = o.get(name);
    if (!v || *v == "none") continue;
    if (const auto n = integer(*v)) *value = static_cast<int>(std::clamp<long long>(*n, -1, 1 << 20));
    else o.fail(std::string(name) + " takes a number or none");
  }
  if (!o.ok()) return wrong("instrument: " + o.error());
  return command([choice, values_given](VerbOutput&) {
    // The captured copy is const inside the lambda, so a recorded choice needs a variable of its
    // own to replace it.
    InstrumentChoice chosen = choice;
    if (!values_given) {
      const std::optional<InstrumentChoice> recorded = recorded_choice(choice.name);
      if (!recorded) {
        message_box(0, "There is no instrument called \"" + choice.name + "\" in the database.");
        return false;
      }
      chosen = *recorded;
    }
    // At least one output is assumed, even when the driver reports 0.
    const int outputs = std::max(1, static_cast<int>(driver().get_parameter(PARAM_OUTPUTS)));
    if (assign_instrument(chosen, outputs) == InstrumentField::None) return true;
    message_box(MSG_OUT_OF_RANGE);
    return false;
  });
}

constexpr EditVerb kFileVerbs[] = {
    {"sysex-export", "sysex-export track=K event=I file=PATH", "writes the .sxd text of that 0xF0 event",
     parse_sysex_export},
    {"sysex-import", "sysex-import track=K event=I file=PATH", "its bytes become the file's, as Import then OK",
     parse_sysex_import},
    {"sysex-insert", "sysex-insert track=K at=BAR:BEAT:TICK file=PATH", "a new 0xF0 event with the file's bytes",
     parse_sysex_insert},
    {"comments", "comments file=PATH", "the comments become the file's text", parse_comments},
    {"instrument", "instrument name=NAME [port=P chan=C bank=B patch=PA]",
     "the selected tracks take the instrument, as the Instrument Name dialog's OK", parse_instrument},
};

}  // namespace

// The table has static storage, so the span stays valid after the return.
std::span<const EditVerb> file_verbs() { return kFileVerbs; }

}  // namespace orv::tool

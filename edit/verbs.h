// The verbs of `orvanta-tool edit`: one table of every verb with its usage,
// its meaning and its parser, from which the tool's --help, the error for a
// wrong verb and the verb list of docs/orvanta-tool.md all come.
//
// A command is one text: the verb, then its words separated by blanks.
// Positional words come first where a verb has them (`mark FROM TO`),
// options are name=value words in any order. A parser turns the words into
// the options struct of the verb's edit function (edit/commands.h) and
// hands back a runnable command; a wrong word gives the error text instead
// and nothing runs, so a script with a wrong command changes nothing.
// Running calls the same function the menu command calls and says true
// when it succeeded; its messages go through the song model's reporter.
//
// Words (edit/words.h): a position is BAR:BEAT:TICK under the song's meter map, or `end`
// (the end of the song); a track list is `all`, `none`, or numbers and
// ranges separated by commas (`1,3-5`).
#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Where a command prints what it reports (the `regions` listing).
struct VerbOutput {
  std::FILE* out = stdout;
};

using VerbCommand = std::function<bool(VerbOutput&)>;

struct ParsedCommand {
  VerbCommand run;    // set when the words were right
  std::string error;  // otherwise what was wrong with them
};

struct EditVerb {
  std::string_view name;
  std::string_view usage;    // the verb and its words, as --help shows them
  std::string_view meaning;  // one line
  ParsedCommand (*parse)(std::span<const std::string> words);
};

// The editing layer's verbs. The layers above add tables of their own
// (the tool's verbs of files, tools/file_verbs.h); a command is parsed
// against, and the help lists, the whole list it is given.
std::span<const EditVerb> edit_verbs();
// The verb of `command` and its words; a command with no verb, or a verb
// not in the list, gives an error that lists the verbs. A word may hold
// blanks within double quotes (name="Verse 2"); the quotes are not kept.
ParsedCommand parse_edit_command(std::string_view command, std::span<const EditVerb> verbs = edit_verbs());
// The verbs, one "  USAGE  MEANING" line each, and what the words mean.
std::string edit_verbs_help(std::span<const EditVerb> verbs = edit_verbs());
// The first word of a command.
std::string verb_of(std::string_view command);

}  // namespace orv

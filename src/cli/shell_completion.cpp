/*
 * Builds a bash completion script from the command table. Each command becomes one case branch
 * listing its flags and value options. Each command's usage text is parsed for option values
 * written with '|', and those values become a second case keyed by the previous word. A value
 * option with no listed choices falls back to file names. The command cases and the value cases
 * are spliced into one fixed bash function.
 */
#include "cli/shell_completion.hpp"

#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "cli/commands.hpp"
#include "manual/help_text.hpp"

namespace tesselink {
namespace {

// Splits on runs of whitespace; empty or blank text gives no words.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// "--sheet png|webp" in a synopsis or a term: the literal values an option takes (names of
// values, such as X,Y,WxH, are not offered).
void AddListedValues(std::string_view line, std::map<std::string, std::set<std::string>>& values) {
  const std::vector<std::string> words = Words(line);
  // Each word is paired with the one after it, so "--sheet png|webp" is read as the option
  // "--sheet" with the list "png|webp". A text of fewer than two words yields no pair.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    std::string option = words[i];
    // An optional option in brackets, as in "[--sheet png|webp]", loses its "[" here and its "]"
    // on the next step.
    if (option.starts_with('[')) option.erase(0, 1);
    std::string list = words[i + 1];
    while (!list.empty() && (list.back() == ']' || list.back() == ',')) list.pop_back();
    // Only a word starting with "--" and followed by a word holding '|' counts, so "--at X,Y"
    // lists no choices.
    if (!option.starts_with("--") || list.find('|') == std::string::npos) continue;
    std::istringstream choices(list);
    for (std::string choice; std::getline(choices, choice, '|');) {
      // Only choices that start with a lowercase letter are kept, which leaves out names of values
      // such as "WxH". The set drops a value listed by several synopses.
      if (!choice.empty() && std::islower(static_cast<unsigned char>(choice.front()))) {
        values[option].insert(choice);
      }
    }
  }
}

// Joins the words in the set's sorted order with single spaces; an empty set gives "".
std::string Joined(const std::set<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace

std::string BashCompletionScript() {
  std::set<std::string> commandNames;
  std::ostringstream cases;
  std::map<std::string, std::set<std::string>> listed;
  for (const CommandSpec& command : AllCommands()) {
    commandNames.emplace(command.name);
    std::set<std::string> valueOptions = command.valueOptions;
    // Wherever "--output" takes a value, "-o" is completed in the same way.
    if (valueOptions.contains("--output")) valueOptions.insert("-o");
    std::set<std::string> options = command.flags;
    options.insert(valueOptions.begin(), valueOptions.end());
    options.insert("--help");
    // For unpack, whose only value option is "--output", this writes: unpack) options="--help
    // --output -o" values="--output -o" ;;
    cases << "    " << command.name << ") options=\"" << Joined(options) << "\" values=\""
          << Joined(valueOptions) << "\" ;;\n";
    // Listed values go into one map keyed by option name across all commands, so an option with
    // the same name in two commands gets the union of their choices.
    const HelpText usage = ParseHelpText(command.usage);
    for (const std::string& synopsis : usage.synopses) AddListedValues(synopsis, listed);
    for (const HelpBlock& block : usage.blocks) {
      for (const HelpEntry& entry : block.entries) AddListedValues(entry.term, listed);
    }
  }
  std::ostringstream choices;
  for (const auto& [option, values] : listed) {
    choices << "        " << option << ") COMPREPLY=($(compgen -W \"" << Joined(values)
            << "\" -- \"$cur\")) ;;\n";
  }

  std::ostringstream script;
  // The first word completes to command names or the two tool options. After a value option, its
  // listed choices or else file names are offered. Any other word starting with "-" completes to
  // the command's options, and the rest to file names. The test pads $values and $prev with spaces
  // so that only a whole word matches.
  script << "# bash completion for tesselink-cli, written from the tool's command table\n"
            "_tesselink_cli() {\n"
            "  local cur prev words cword\n"
            "  _init_completion || return\n"
            "  if ((cword == 1)); then\n"
            "    COMPREPLY=($(compgen -W \""
         << Joined(commandNames)
         << " --help --version\" -- \"$cur\"))\n"
            "    return\n"
            "  fi\n"
            "  local options=\"\" values=\"\"\n"
            "  case ${words[1]} in\n"
         << cases.str()
         << "    *) return ;;\n"
            "  esac\n"
            "  if [[ \" $values \" == *\" $prev \"* ]]; then\n"
            "    case $prev in\n"
         << choices.str()
         << "        *) _filedir ;;\n"
            "    esac\n"
            "    return\n"
            "  fi\n"
            "  if [[ $cur == -* ]]; then\n"
            "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
            "  else\n"
            "    _filedir\n"
            "  fi\n"
            "}\n"
            "complete -F _tesselink_cli tesselink-cli\n";
  return script.str();
}

}  // namespace tesselink

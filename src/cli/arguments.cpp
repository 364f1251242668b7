/*
 * Splits a command's words into positional words, option values and flags in one left-to-right
 * pass, and reads bounded integers for options; both report bad input as a UsageError.
 */
#include "cli/arguments.hpp"

#include <charconv>

#include "cli/cli_errors.hpp"

namespace tesselink {

std::optional<std::string> ParsedArguments::Value(const std::string& option) const {
  const auto found = values_.find(option);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

ParsedArguments ParseArguments(const std::vector<std::string>& words,
                               const std::set<std::string>& valueOptions,
                               const std::set<std::string>& flags) {
  ParsedArguments parsed;
  bool onlyPositional = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Empty words, "-" and words not starting with '-' are positional, as is every word after
    // "--".
    if (onlyPositional || word.empty() || word[0] != '-' || word == "-") {
      parsed.positional_.push_back(word);
      continue;
    }
    if (word == "--") {
      onlyPositional = true;
      continue;
    }
    if (word == "--help" || word == "-h") {
      parsed.flags_.insert("--help");
      continue;
    }
    std::string name = word;
    std::optional<std::string> inlineValue;
    // Only long options split at '='; "-o=x" keeps its whole text as the name and so is an unknown
    // option.
    if (const auto equals = word.find('='); equals != std::string::npos && word.starts_with("--")) {
      name = word.substr(0, equals);
      inlineValue = word.substr(equals + 1);
    }
    if (valueOptions.contains(name)) {
      if (inlineValue) {
        // A repeated option keeps its last value.
        parsed.values_[name] = *inlineValue;
      } else if (i + 1 < words.size()) {
        // The next word is taken even when it starts with '-', so "-o --help" sets -o to "--help".
        parsed.values_[name] = words[++i];
      } else {
        throw UsageError("option " + name + " needs a value");
      }
    } else if (flags.contains(name) && !inlineValue) {
      parsed.flags_.insert(name);
    } else {
      throw UsageError("unknown option " + word);
    }
  }
  return parsed;
}

int IntegerOption(const std::string& option, const std::string& text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects empty text, trailing text ("12x") and values outside [low, high]; from_chars also
  // fails on overflow and on a leading '+'.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    throw UsageError(option + " takes a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + text + "\"");
  }
  return value;
}

}  // namespace tesselink

#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tesselink {

// The words after the command name, split into positional words, options with a value
// ("--name VALUE" or "--name=VALUE") and flags ("--name"). "--help" and "-h" are always flags.
class ParsedArguments {
 public:
  const std::vector<std::string>& Positional() const { return positional_; }
  bool Has(const std::string& flag) const { return flags_.contains(flag); }
  std::optional<std::string> Value(const std::string& option) const;
  bool HelpRequested() const { return Has("--help"); }

 private:
  friend ParsedArguments ParseArguments(const std::vector<std::string>&,
                                        const std::set<std::string>&, const std::set<std::string>&);
  std::vector<std::string> positional_;
  std::map<std::string, std::string> values_;
  std::set<std::string> flags_;
};

// Raises a UsageError for an option that is neither in `valueOptions` nor in `flags`, or an
// option that lacks its value. "-o" is accepted as a value option where "-o" is listed.
ParsedArguments ParseArguments(const std::vector<std::string>& words,
                               const std::set<std::string>& valueOptions,
                               const std::set<std::string>& flags);

// Reads a whole number in [low, high] given for an option; a UsageError otherwise.
int IntegerOption(const std::string& option, const std::string& text, int low, int high);

}  // namespace tesselink

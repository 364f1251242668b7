#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.hpp"

namespace tesselink {

// "generate INPUT -o PAGE.html": turns a recording into the animation files.
CommandSpec GenerateCommand();

// The options that the web animation and the exports share, read the same way: the speed list
// as the usage shows it ("0.4 0.5 ... 3.0"), --speed (one of it) and --smoothing (0 to 10);
// a UsageError names what is allowed.
std::string SpeedList();
std::optional<std::string> SpeedOption(const ParsedArguments& arguments);
std::optional<int> SmoothingOption(const ParsedArguments& arguments);

// The animation id given with --id: 1 to 16 hexadecimal digits in either case, written in
// upper case without leading zeros; a UsageError otherwise.
std::string NormalisedAnimationId(std::string_view text);

}  // namespace tesselink

#pragma once

#include <string>
#include <string_view>

#include "cli/commands.hpp"

namespace tesselink {

// "generate INPUT -o PAGE.html": turns a recording into the animation files.
CommandSpec GenerateCommand();

// The animation id given with --id: 1 to 16 hexadecimal digits in either case, written in
// upper case without leading zeros; a UsageError otherwise.
std::string NormalisedAnimationId(std::string_view text);

}  // namespace tesselink

#pragma once

#include <string>

namespace tesselink {

// The bash completion of tesselink-cli, written from the command table: the commands, each
// command's options, the values an option lists in its usage ("--sheet png|webp"), and file
// names elsewhere. It uses the helpers of the bash-completion package, which loads it.
std::string BashCompletionScript();

}  // namespace tesselink

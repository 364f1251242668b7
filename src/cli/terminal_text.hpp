#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tesselink {

// Text from a file (a title, a file name inside a message) made safe to print on a terminal:
// control characters cannot reach the terminal as commands (an escape sequence could retitle
// the terminal, clear it or move the cursor), so they are shown escaped, as C writes them:
// "\n", "\t", "\e" for ESC, "\x7f", "\u009b" for the C1 controls, and "\u202e" for the
// controls that reverse the direction of text. Bytes that are not UTF-8 are shown as "\xNN",
// and a backslash as "\\", so that what is shown tells the text apart from its escapes.
// Everything else passes unchanged.
std::string TerminalSafe(std::string_view text);

// A count with its noun, singular for one: "1 frame", "0 frames", "12 output frames".
std::string CountOf(std::uint64_t count, std::string_view noun);

}  // namespace tesselink

#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "manual/man_page.hpp"

namespace tesselink {

// The window's --help, laid out as manual/help_text.hpp reads it: the manual page tesselink(1)
// is written from the same text.
std::string_view WindowUsage();

// "--help" (or "-h") and "--version", anywhere on the command line, print the usage or the
// version on `out` and return true: the program then ends without reaching the window system,
// so that both work without a display. Any other argument is left to the toolkit and the window.
bool AnsweredWithoutWindow(int argc, const char* const* argv, std::ostream& out);

// tesselink(1).
ManualPage WindowManualPage(const std::string& releaseDate);

}  // namespace tesselink

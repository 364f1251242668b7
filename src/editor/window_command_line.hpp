#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "manual/man_page.hpp"

namespace tesselink {

// The window's --help, laid out as manual/help_text.hpp reads it: the manual page tesselink(1)
// is written from the same text.
std::string_view WindowUsage();

// "--help" (or "-h") and "--version", anywhere on the command line, print the usage or the
// version on `out` and return true: the program then ends without reaching the window system,
// so that both work without a display. Any other argument is left to the toolkit and the window.
bool AnsweredWithoutWindow(int argc, const char* const* argv, std::ostream& out);

// A command line the window cannot follow; the message says what is wrong, for "tesselink: ...".
class WindowUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The project named on the command line, from the arguments after the program's name that the
// toolkit has left (it takes its own options out first): none, or one file, made absolute
// against the working folder. "-demo" as the first argument is the demo switch. Throws
// WindowUsageError for an option the window does not know and for a second file.
std::optional<std::filesystem::path> ProjectToOpen(const std::vector<std::string>& arguments);

// tesselink(1).
ManualPage WindowManualPage(const std::string& releaseDate);

}  // namespace tesselink

#pragma once

#include <iosfwd>
#include <string_view>

namespace tesselink {

// What tesselink-cli says about itself, apart from its commands' usage texts. Every text is laid
// out as manual/help_text.hpp reads it: --help prints them, the manual page is written from them.

// "tesselink-cli COMMAND [OPTIONS]" and the other ways to call the tool.
inline constexpr std::string_view kToolSynopsis =
    "usage: tesselink-cli COMMAND [OPTIONS]\n"
    "       tesselink-cli --help | --version\n";
inline constexpr std::string_view kToolSummary =
    "Turns screen recordings into lightweight web animations: only the changed rectangles of\n"
    "each frame are kept, packed into one tile sheet, and a small JavaScript player redraws\n"
    "them on a canvas.\n";
// The options that stand in place of a command.
inline constexpr std::string_view kToolOptions =
    "-h, --help  show this help; after a command, that command's options\n"
    "--version   show the version\n";
inline constexpr std::string_view kToolExitStatus =
    "0    done\n"
    "1    failure: the message names the file and the reason\n"
    "2    the command line is wrong: the message is followed by the command's usage\n"
    "130  generate was interrupted (Ctrl-C, SIGTERM, SIGHUP); no file was written\n";

// The tool's --help: the synopsis, the summary, one line per command, the options and the exit
// statuses.
void PrintToolHelp(std::ostream& out);

// "tesselink-cli 0.1.0".
void PrintToolVersion(std::ostream& out);

}  // namespace tesselink

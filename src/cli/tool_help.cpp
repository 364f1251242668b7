/*
 * Prints the tool's --help and --version text. The help gives the synopsis and summary, then one
 * aligned line per command from the command table, then the options and exit-status tables
 * indented under their headings.
 */
#include "cli/tool_help.hpp"

#include <algorithm>
#include <ostream>

#include "cli/commands.hpp"
#include "manual/program_version.hpp"

namespace tesselink {
namespace {

// A table of the layout, indented under its heading.
void PrintIndented(std::ostream& out, std::string_view heading, std::string_view table) {
  out << heading << ":\n";
  while (!table.empty()) {
    // Each line gets a two-space indent. A last line without '\n' still ends with one, and a
    // trailing '\n' ends the loop without printing an empty line.
    const auto end = table.find('\n');
    out << "  " << table.substr(0, end) << "\n";
    table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
  }
}

}  // namespace

void PrintToolHelp(std::ostream& out) {
  out << kToolSynopsis << "\n" << kToolSummary << "\ncommands:\n";
  for (const CommandSpec& command : AllCommands()) {
    out << "  " << command.name
        << std::string(10 - std::min<std::size_t>(9, command.name.size()), ' ') << command.summary
        << "\n";
  }
  out << "\n";
  PrintIndented(out, "options", kToolOptions);
  out << "\n";
  PrintIndented(out, "exit status", kToolExitStatus);
  out << "\nRun 'tesselink-cli COMMAND --help' for the options of a command.\n";
}

void PrintToolVersion(std::ostream& out) {
  out << kToolName << " " << kProgramVersion << "\n";
}

}  // namespace tesselink

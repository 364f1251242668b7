#pragma once

#include <filesystem>
#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.hpp"

namespace tesselink {

// The tool's name, also its application title when it is started without one.
inline constexpr const char* kToolName = "tesselink-cli";

// What a command may use besides its arguments.
struct CommandContext {
  std::ostream& out;
  std::ostream& err;
  // Progress bars are drawn only on a terminal.
  bool errIsTerminal = false;
  // The program's name without folder and extension.
  std::string applicationTitle = kToolName;
};

// One command of the tool: its name, a one-line summary for the tool's help, the usage text
// shown by "--help" and after a usage error, its options and what it does.
// The table of commands is the one source of the tool's documentation: the manual page and the
// shell completion are written from it at build time, so a command added here appears in both.
// Its usage text follows the layout of manual/help_text.hpp ("usage:" lines, paragraphs, and
// tables of "TERM  meaning" rows), and every option it accepts is a term of one of its tables
// (the tests check both).
struct CommandSpec {
  std::string_view name;
  std::string_view summary;
  std::string_view usage;
  std::set<std::string> valueOptions;
  std::set<std::string> flags;
  int (*run)(const ParsedArguments& arguments, CommandContext& context);
};

const std::vector<CommandSpec>& AllCommands();

// Runs a command line; returns the exit status (0 done, 1 failure, 2 usage error).
int Run(const std::vector<std::string>& words, CommandContext& context);
// The same for main(): arguments from the process, output on stdout and stderr.
int Run(int argc, char** argv);

// The commands, one per file.
CommandSpec InfoCommand();
CommandSpec PackCommand();
CommandSpec UnpackCommand();
CommandSpec SampleCommand();
CommandSpec RecordCommand();
CommandSpec ExportCommand();
CommandSpec RecoverCommand();

// The one positional INPUT of a command, or a UsageError.
std::string SingleInput(const ParsedArguments& arguments);
// The value of -o/--output, or a UsageError.
std::string OutputPath(const ParsedArguments& arguments);
// Creates the folders that lead to an output file, when missing.
void CreateFolderOf(const std::filesystem::path& file);

}  // namespace tesselink

/*
 * Dispatches a command line to one entry of the command table. Tool-wide words (help, --version)
 * are handled first; then the named command's options are parsed and its run function is called. A
 * UsageError gives status 2 with the command's usage, and any other std::exception gives status 1;
 * every message passes through TerminalSafe. The helpers give commands their single input, their
 * output path and their output folder.
 */
#include "cli/commands.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "cli/cli_errors.hpp"
#include "cli/generate_command.hpp"
#include "cli/terminal_text.hpp"
#include "cli/tool_help.hpp"
#include "project/work_folder.hpp"

namespace tesselink {
namespace {

// What a command printed must have reached its reader: a full disk or a closed pipe behind
// standard output would otherwise end the tool with success and a truncated result.
void CheckOutputWritten(std::ostream& out) {
  out.flush();
  if (!out) throw std::runtime_error("cannot write to standard output");
}

}  // namespace

const std::vector<CommandSpec>& AllCommands() {
  // Built once on the first call; its order is the order of the commands in the manual page's
  // synopsis and Commands section.
  static const std::vector<CommandSpec> commands = {
      SampleCommand(),   InfoCommand(),   PackCommand(),   UnpackCommand(),
      GenerateCommand(), ExportCommand(), RecordCommand(), RecoverCommand(),
  };
  return commands;
}

std::string SingleInput(const ParsedArguments& arguments) {
  const auto& positional = arguments.Positional();
  if (positional.empty()) throw UsageError("INPUT is missing");
  if (positional.size() > 1) throw UsageError("unexpected argument \"" + positional[1] + "\"");
  return positional[0];
}

std::string OutputPath(const ParsedArguments& arguments) {
  auto output = arguments.Value("-o");
  // -o wins when both are given; an empty value counts as missing.
  if (!output) output = arguments.Value("--output");
  if (!output || output->empty()) throw UsageError("the output (-o PATH) is missing");
  return *output;
}

void CreateFolderOf(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  // A bare file name has no folder to create.
  if (folder.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw std::runtime_error("Cannot create the folder " + folder.string() + ": " +
                             error.message());
  }
}

int Run(const std::vector<std::string>& words, CommandContext& context) {
  // No command at all is a usage error: help goes to stderr with status 2.
  if (words.empty()) {
    PrintToolHelp(context.err);
    return 2;
  }
  if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    PrintToolHelp(context.out);
    return 0;
  }
  if (words[0] == "--version") {
    PrintToolVersion(context.out);
    return 0;
  }
  const auto& commands = AllCommands();
  const auto command = std::find_if(commands.begin(), commands.end(),
                                    [&](const CommandSpec& c) { return c.name == words[0]; });
  if (command == commands.end()) {
    context.err << "tesselink-cli: unknown command \"" << words[0] << "\"\n\n";
    PrintToolHelp(context.err);
    return 2;
  }

  try {
    std::set<std::string> valueOptions = command->valueOptions;
    // Any command with --output also takes -o, so command tables need not list it.
    if (valueOptions.contains("--output")) valueOptions.insert("-o");
    ParsedArguments arguments =
        ParseArguments({words.begin() + 1, words.end()}, valueOptions, command->flags);
    // --help among the command's words prints its usage and skips running, unless it was taken as
    // an option's value.
    if (arguments.HelpRequested()) {
      context.out << command->usage;
      return 0;
    }
    const int status = command->run(arguments, context);
    // Checked after run returns, whatever its status; a write failure throws and is reported below
    // with status 1.
    CheckOutputWritten(context.out);
    return status;
  } catch (const UsageError& e) {
    context.err << "tesselink-cli " << command->name << ": " << TerminalSafe(e.what()) << "\n\n"
                << command->usage;
    return 2;
  } catch (const std::exception& e) {
    // Messages name files and quote what they hold, which must not act on the terminal.
    context.err << "tesselink-cli " << command->name << ": " << TerminalSafe(e.what()) << "\n";
    return 1;
  }
}

int Run(int argc, char** argv) {
  // Progress drawing depends on stderr being a terminal; with no argv[0] the title falls back to
  // the tool name.
  CommandContext context{std::cout, std::cerr, isatty(STDERR_FILENO) == 1,
                         argc > 0 ? ApplicationTitle(argv[0]) : kToolName};
  std::vector<std::string> words(argv + 1, argv + argc);
  return Run(words, context);
}

}  // namespace tesselink

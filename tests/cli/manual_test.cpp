/*
 * Checks that the command table from AllCommands drives the tool's documentation. Each command's
 * usage text must parse into a synopsis and rows that cover every option the command accepts. The
 * groff-rendered manual page must show every section, and each command's options inside its own
 * subsection. The bash completion script must offer the expected commands, options and listed
 * values, and --version must print the build's version. AcceptedOptions supplies the option set
 * that both the usage check and the page check compare against.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "cli/cli_manual.hpp"
#include "cli/commands.hpp"
#include "cli/shell_completion.hpp"
#include "manual/program_version.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

// Merges a command's flags and value options into one sorted set. A command taking --output is
// also held to its short form -o, so both must appear. For example, flags {--list} with value
// options {--output} give {--list, --output, -o}.
std::set<std::string> AcceptedOptions(const CommandSpec& command) {
  std::set<std::string> options = command.flags;
  options.insert(command.valueOptions.begin(), command.valueOptions.end());
  if (options.contains("--output")) options.insert("-o");
  return options;
}

// The command table is the one source of the manual page and the completion, so each command's
// usage must read as the layout says, and name every option the command takes.
TEST(CliManual, EveryCommandDocumentsEachOptionItTakes) {
  for (const CommandSpec& command : AllCommands()) {
    const HelpText usage = ParseHelpText(command.usage);
    // An ASSERT ends the whole test here, since synopses[0] below would otherwise index an empty
    // vector.
    ASSERT_FALSE(usage.synopses.empty()) << command.name;
    EXPECT_TRUE(usage.synopses[0].starts_with("tesselink-cli " + std::string(command.name)))
        << usage.synopses[0];
    std::set<std::string> documented;
    for (const HelpBlock& block : usage.blocks) {
      for (const HelpEntry& entry : block.entries) {
        EXPECT_NE(entry.text, "") << command.name << ": " << entry.term << " has no meaning";
        // Every name OptionNames draws from a row's term counts as documented, so one row can
        // cover several spellings.
        for (const std::string& name : OptionNames(entry.term)) documented.insert(name);
      }
    }
    // Only one direction is checked: a documented option the command does not accept is not
    // reported.
    for (const std::string& option : AcceptedOptions(command)) {
      EXPECT_TRUE(documented.contains(option))
          << command.name << " takes " << option << " but its usage has no row for it";
    }
  }
}

TEST(CliManual, PageShowsEveryCommandWithItsOptions) {
  const TempDir folder;
  // A fixed library folder and date are passed so that the FILES text can be searched for that
  // folder below.
  WriteFileText(
      folder / "tesselink-cli.1",
      ManPageSource(CliManualPage({"/usr/lib/x86_64-linux-gnu/tesselink"}, "2026-12-15")));
  // With -ww any groff warning lands on stderr, which must stay empty. -P-cbou passes grotty
  // options that drop bold, underline and overstrike, so headings and names can be found as plain
  // text.
  const auto rendered = RunCommand("groff -man -Tutf8 -ww -rLL=120n -P-cbou " +
                                   ShellQuote((folder / "tesselink-cli.1").string()));
  ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
  EXPECT_EQ(rendered.err, "");
  const std::string& text = rendered.out;
  for (const char* section : {"SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "EXIT STATUS",
                              "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"}) {
    // A heading counts only as a whole line of its own, not as a word inside a paragraph.
    EXPECT_NE(text.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
  }
  EXPECT_NE(text.find("Tesselink " + std::string(kProgramVersion)), std::string::npos);
  EXPECT_NE(text.find("/usr/lib/x86_64-linux-gnu/tesselink/"), std::string::npos);
  // Each command's subsection, up to the next one (the last up to OPTIONS), names its options.
  const auto& commands = AllCommands();
  std::vector<std::size_t> starts;
  for (const CommandSpec& command : commands) {
    // A command's subsection begins with its name alone on a line, indented by three spaces.
    starts.push_back(text.find("\n   " + std::string(command.name) + "\n"));
    ASSERT_NE(starts.back(), std::string::npos) << command.name << "\n" << text;
  }
  // The OPTIONS heading closes the last command's span, so starts holds one entry more than
  // commands and starts[i + 1] always exists.
  starts.push_back(text.find("\nOPTIONS\n"));
  for (std::size_t i = 0; i < commands.size(); ++i) {
    // Subsections must appear in the table's order; this also keeps the substr length below from
    // wrapping around.
    ASSERT_LT(starts[i], starts[i + 1]) << commands[i].name;
    const std::string part = text.substr(starts[i], starts[i + 1] - starts[i]);
    for (const std::string& option : AcceptedOptions(commands[i])) {
      EXPECT_NE(part.find(option), std::string::npos) << commands[i].name << ": " << option;
    }
  }
}

// Completions as bash offers them, with the bash-completion package's helpers loaded.
TEST(CliManual, BashCompletesCommandsOptionsAndListedValues) {
  const TempDir folder;
  WriteFileText(folder / "tesselink-cli", BashCompletionScript());
  WriteFileText(folder / "file.tln", "");
  // Each case pairs a typed line with the exact reply bash should give, joined by spaces in the
  // completer's order. An empty expected string means no suggestion.
  const struct {
    const char* line;
    const char* expected;
  } cases[] = {
      {"tesselink-cli ", "export generate info pack record recover sample unpack --help --version"},
      {"tesselink-cli ge", "generate"},
      {"tesselink-cli recover --l", "--list"},
      {"tesselink-cli generate x --sh", "--sheet"},
      {"tesselink-cli generate x --sheet ", "png webp"},
      {"tesselink-cli generate x --effort ", "default fast max"},
      {"tesselink-cli record --area ", "desktop window"},
      {"tesselink-cli record --i", "--idle-skip --interval"},
      {"tesselink-cli pack fi", "file.tln"},
      {"tesselink-cli frobnicate --", ""},
  };
  for (const auto& c : cases) {
    // Sets COMP_LINE, COMP_POINT, COMP_WORDS and COMP_CWORD as bash does for a tab at the end of
    // the line. A trailing space appends an empty word, so the completer sees a new word starting.
    // The cd into folder is what lets "pack fi" complete to file.tln.
    const std::string script =
        "cd " + ShellQuote(folder.Path().string()) +
        " && source /usr/share/bash-completion/bash_completion && source ./tesselink-cli && "
        "COMP_LINE=" +
        ShellQuote(c.line) +
        "; COMP_POINT=${#COMP_LINE}; read -ra COMP_WORDS <<<\"$COMP_LINE\"; "
        "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
        "_tesselink_cli; echo \"${COMPREPLY[*]}\"";
    const auto result = RunCommand("bash -c " + ShellQuote(script));
    EXPECT_EQ(result.exitCode, 0) << c.line << ": " << result.err;
    EXPECT_EQ(result.out, std::string(c.expected) + "\n") << c.line;
  }
}

TEST(CliManual, VersionIsTheBuildsVersion) {
  const auto result = RunCli("--version");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "tesselink-cli " + std::string(kProgramVersion) + "\n");
  // Guards against an empty version, which would still let the exact comparison above pass.
  EXPECT_NE(std::string(kProgramVersion), "");
}

}  // namespace
}  // namespace tesselink

/*
 * Tests the window program's command line. The cases cover which arguments are answered by
 * printing the version or the help before any window opens, and which single project a run may
 * name. Refused argument lists must give exact messages, and the manual page rendered by groff
 * must show the options the help lists. The manual test runs groff through a shell command, so
 * groff must be installed.
 */
#include "editor/window_command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "manual/program_version.hpp"
#include "support/test_support.hpp"

namespace tesselink {
namespace {

TEST(WindowCommandLine, HelpAndVersionAnswerWithoutAWindow) {
  // The version answer is exactly the program name, the version constant and one newline.
  const std::string version = "tesselink " + std::string(kProgramVersion) + "\n";
  const struct {
    std::vector<const char*> arguments;
    bool answered;
    std::string printed;
  } cases[] = {
      {{"tesselink"}, false, ""},
      {{"tesselink", "-demo"}, false, ""},
      {{"tesselink", "-platform", "offscreen"}, false, ""},
      {{"tesselink", "--version"}, true, version},
      {{"tesselink", "-demo", "--version"}, true, version},
      {{"tesselink", "--help"}, true, std::string(WindowUsage())},
      {{"tesselink", "-h"}, true, std::string(WindowUsage())},
      {{"tesselink", "--versions"}, false, ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    // The vector starts with the program name, as main receives it; a near miss such as --versions
    // is not answered and prints nothing.
    EXPECT_EQ(AnsweredWithoutWindow(static_cast<int>(c.arguments.size()), c.arguments.data(), out),
              c.answered)
        << c.arguments.back();
    EXPECT_EQ(out.str(), c.printed) << c.arguments.back();
  }
}

TEST(WindowCommandLine, OneProjectMayBeNamedToOpen) {
  // A relative project name is expected back joined to the current directory, an absolute one
  // unchanged.
  const std::filesystem::path here = std::filesystem::current_path();
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::filesystem::path> project;
  } cases[] = {
      {{}, std::nullopt},
      {{"-demo"}, std::nullopt},
      {{"demo.tln"}, here / "demo.tln"},
      {{"-demo", "/home/ann/Videos/demo.tln"}, "/home/ann/Videos/demo.tln"},
      {{"-"}, here / "-"},  // a file called "-", as a file manager would pass it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProjectToOpen(c.arguments), c.project) << ::testing::PrintToString(c.arguments);
  }
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } faults[] = {
      {{"--versions"}, "unknown option --versions (tesselink --help lists them)"},
      {{"a.tln", "-demo"}, "unknown option -demo (tesselink --help lists them)"},
      {{"a.tln", "b.tln"}, "one project at a time, not b.tln as well"},
      {{""}, "an empty project name"},
  };
  for (const auto& f : faults) {
    // Each refused list must throw WindowUsageError with exactly the listed message; returning
    // normally counts as a failure.
    try {
      ProjectToOpen(f.arguments);
      ADD_FAILURE() << "accepted " << ::testing::PrintToString(f.arguments);
    } catch (const WindowUsageError& e) {
      EXPECT_EQ(std::string(e.what()), f.message);
    }
  }
}

TEST(WindowCommandLine, ManualPageShowsTheOptionsOfTheHelp) {
  const TempDir folder;
  WriteFileText(folder / "tesselink.1", ManPageSource(WindowManualPage("2026-12-15")));
  // -ww turns on all groff warnings, so the empty error output checked below means the page gives
  // none; -P-cbou asks for plain text without bold, underline or overstriking, so plain find calls
  // can match it.
  const auto rendered =
      RunCommand("groff -man -Tutf8 -ww -rLL=120n -P-cbou " + QuotePath(folder / "tesselink.1"));
  ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
  EXPECT_EQ(rendered.err, "");
  const std::string& text = rendered.out;
  // Options are looked for only after the OPTIONS heading, so a match in the synopsis does not
  // count.
  const auto options = text.find("\nOPTIONS\n");
  ASSERT_NE(options, std::string::npos) << text;
  for (const char* option : {"-demo", "PROJECT.tln", "-h, --help", "--version", "-platform NAME"}) {
    EXPECT_NE(text.find(option, options), std::string::npos) << option << "\n" << text;
  }
  for (const char* expected :
       {"tesselink [-demo] [TOOLKIT-OPTIONS]", "tesselink --help | --version",
        "\nDESCRIPTION\n       Opens the Tesselink window", "$XDG_RUNTIME_DIR/tesselink-XXXXXX/",
        "tesselink-cli(1)"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

}  // namespace
}  // namespace tesselink

/*
 * Runs the built CLI through RunCommand, after the optional environment assignments.
 */
#include "support/cli_runner.hpp"

namespace tesselink {

CommandResult RunCli(const std::string& arguments, const std::string& environment) {
  return RunCommand((environment.empty() ? "" : environment + " ") +
                    ShellQuote(TESSELINK_CLI_PATH) + " " + arguments);
}

}  // namespace tesselink

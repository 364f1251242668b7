#pragma once

#include <string>

#include "support/test_support.hpp"

namespace tesselink {

// Runs the built tesselink-cli with these arguments (quoted for the shell where needed);
// `environment` ("NAME=value ...") is set for that run only.
CommandResult RunCli(const std::string& arguments, const std::string& environment = "");

}  // namespace tesselink

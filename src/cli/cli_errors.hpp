#pragma once

#include <stdexcept>
#include <string>

namespace tesselink {

// The command line itself is wrong: exit status 2 with the command's usage text.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The input cannot be used: exit status 1 with a message that names the file and the reason.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tesselink

#include "cli/commands.hpp"

#include <iostream>

namespace tesselink::cli {

int Run(int, char**) {
  std::cerr << "usage: tesselink-cli COMMAND\n";
  return 2;
}

}  // namespace tesselink::cli

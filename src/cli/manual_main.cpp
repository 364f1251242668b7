// Build tool: writes the manual page and the bash completion of tesselink-cli from its command
// table, so that neither can drift from what --help shows.
// Usage: tesselink-cli-manual MAN_PAGE BASH_COMPLETION MODULE_FOLDER RELEASE_DATE

#include <fstream>
#include <iostream>

#include "cli/cli_manual.hpp"
#include "cli/shell_completion.hpp"

namespace {

bool WriteText(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::cerr << "tesselink-cli-manual: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tesselink;
  if (argc != 5) {
    std::cerr << "usage: tesselink-cli-manual MAN_PAGE BASH_COMPLETION MODULE_FOLDER "
                 "RELEASE_DATE\n";
    return 2;
  }
  const ManualPage page = CliManualPage({.moduleFolder = argv[3]}, argv[4]);
  return WriteText(argv[1], ManPageSource(page)) && WriteText(argv[2], BashCompletionScript()) ? 0
                                                                                               : 1;
}

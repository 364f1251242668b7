// Build tool: writes the manual page of the window program from its --help text.
// Usage: tesselink-manual MAN_PAGE RELEASE_DATE

#include <fstream>
#include <iostream>

#include "editor/window_command_line.hpp"

int main(int argc, char** argv) {
  using namespace tesselink;
  if (argc != 3) {
    std::cerr << "usage: tesselink-manual MAN_PAGE RELEASE_DATE\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << ManPageSource(WindowManualPage(argv[2]));
  out.close();
  if (!out) {
    std::cerr << "tesselink-manual: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}

#include "cli/commands.hpp"

int main(int argc, char** argv) {
  return tesselink::cli::Run(argc, argv);
}

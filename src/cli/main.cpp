/*
 * Entry point: passes the arguments to tesselink::Run and returns its exit status.
 */
#include "cli/commands.hpp"

int main(int argc, char** argv) {
  return tesselink::Run(argc, argv);
}

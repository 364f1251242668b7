#pragma once

namespace tesselink::cli {

// Runs the command line; returns the process exit status (0 done, 1 failure, 2 usage error).
int Run(int argc, char** argv);

}  // namespace tesselink::cli

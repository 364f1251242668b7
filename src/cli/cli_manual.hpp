#pragma once

#include <string>

#include "manual/man_page.hpp"

namespace tesselink {

// Where the installed programs keep what the manual page names in FILES.
struct InstalledPlaces {
  std::string moduleFolder;  // "/usr/lib/x86_64-linux-gnu/tesselink"
};

// tesselink-cli(1): the tool's own texts and every command of the command table, each with its
// synopsis, its text and its options as --help shows them.
ManualPage CliManualPage(const InstalledPlaces& places, const std::string& releaseDate);

}  // namespace tesselink

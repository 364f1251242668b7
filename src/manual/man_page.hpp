#pragma once

#include <string>
#include <vector>

#include "manual/help_text.hpp"

namespace tesselink {

// A part of a manual page: a heading ("COMMANDS", or a command's name in a subsection), the
// command lines it shows first (bold, in the synopsis style), and its text.
struct ManualPart {
  std::string heading;
  std::vector<std::string> synopses;
  std::vector<HelpBlock> blocks;
  std::vector<ManualPart> subsections;

  static ManualPart Of(std::string heading, std::vector<HelpBlock> blocks,
                       std::vector<std::string> synopses = {});
};

// A manual page of section 1, written from the programs' own help texts.
struct ManualPage {
  std::string name;     // "tesselink-cli"
  std::string summary;  // the NAME line's words after the dash
  std::string source;   // the footer's package and version: "Tesselink 0.1.0"
  std::string date;     // the release date, "2025-05-01": the same text for the same release
  std::vector<std::string> synopses;
  std::vector<ManualPart> sections;  // after NAME and SYNOPSIS, in this order
};

// The page as man(7) source. Option names and values are set in bold, the upper-case names of
// values in italics; every text is escaped, so that no help text can act as a roff request.
std::string ManPageSource(const ManualPage& page);

}  // namespace tesselink
